#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dvxlink/signal/filterhighpass.h"
#include "dvxlink/kit/geometry.h"
#include "dvxlink/drivers/transfer/probestore.h"
#include "dvxlink/signal/realtimefilter.h"

// The later-generation recorders' live probe records, decoded and filtered: per layout channel a
// baseline high-pass (a 10-second moving average) and, when the Filtration setting asks for it,
// the real-time filter; the respiration and second extra channels get their own high-pass and
// low-pass. The driver configures it when a probe starts and resets it when the probe stops.
//
// Records (start byte, then samples signed and sign-extended from their width, in the byte order
// of the configuration, then an 8-bit sum of the record's bytes unless the configuration says
// the records carry none):
//   0xF1, 0xF3  full: ECG 3 bytes (bits 21-22 lead-off bits), pace 2 bytes per layout channel;
//               respiration 3 bytes; second extra 3 bytes; three 2-byte values; status byte
//   0xF2, 0xF4  difference: 2 bytes per layout channel (ECG: the change since the last sample);
//               respiration 2 bytes of change (options A bit 18) or 3 absolute; the rest as above
//   0xF5        short: 2 bytes per layout channel (ECG absolute); the status byte; always summed
// Eight leads with the respiration embedded (Embedded(): options A bit 19) carry no respiration
// slot: the respiration is the fourth ECG channel's slot (3 absolute bytes, or 2 of change).
// The decoded record is out[]: the ECG channels in layout order, then the pace values, then
// respiration, second extra, the three values and the status byte plus 1 as configured, then the
// 32-bit lead-off word (two bits per ECG channel) as two 16-bit halves, low half first.
namespace DVX {

struct TH12ProbeConfig
{
    double Rate = 0; // Hz
    double LeadScale = 1; // gain of the ECG high-passes
    double SecondScale = 1;
    std::int32_t EcgChannels = 0;
    std::int32_t PaceChannels = 0;
    std::uint8_t Respiration = 0;
    std::uint8_t SecondExtra = 0;
    std::uint8_t LayoutOption = 0; // the mode passed to FindBlockLayout
    std::uint8_t BigEndian = 0;
    std::uint8_t StatusByte = 0;
    std::uint8_t Hardware = 0;
    std::uint64_t OptionsA = 0;
    std::uint64_t OptionsB = 0;
    std::uint8_t NoChecksum = 0;
};

class TH12Probe : public TProbeStore
{
public:
    static constexpr int OutputSize = 84; // 16-bit values of one decoded record

    TH12Probe() = default;
    ~TH12Probe() override { Reset(); }

    // Empties the store and drops every filter and the layout.
    void Reset();
    // Makes the filters of a probe; without a layout for the channel counts nothing is made and
    // DecodeRecord decodes nothing.
    void Configure(const TH12ProbeConfig& config);

    // The oldest complete record with a good sum into out[OutputSize] (consumed); stray bytes and
    // damaged records are skipped; an incomplete record waits for more bytes. False when none.
    bool DecodeRecord(std::int16_t* out);
    // The oldest valid 0xFE blood-pressure frame, whole (11 bytes).
    bool TakeBpFrame(std::uint8_t* frame);
    // The baseline (the high-pass's running mean) of each ECG channel in layout order, then of the
    // respiration and second extra channels when present. False without filters.
    bool GetSteady(int* out) const;

    int FullLength() const;
    int DifferenceLength() const;
    int ShortLength() const;
    bool HasDifferenceRecord() const { return Length() >= DifferenceLength(); }
    int BufferSpan() const { return FullLength() + 32 * DifferenceLength(); }
    bool Embedded() const { return m_embedded; }
    std::uint32_t LeadOff() const { return m_leadOff; }

private:
    int value(const std::uint8_t* p, int bytes) const;
    int leadOffSample(int sample, int ecgIndex);
    int filterEcg(int channel, int sample);
    int filterAux(int which, int sample);

    const TBlockLayout* m_layout = nullptr;
    TH12ProbeConfig m_config;
    std::vector<int> m_last; // layout channels, then respiration and second extra
    std::uint32_t m_leadOff = 0;
    std::vector<TFilterHighpass> m_highpass;
    std::vector<RealTimeFilter> m_notch;
    std::unique_ptr<TFilterHighpass> m_auxHighpass[2]; // respiration, second extra
    std::unique_ptr<ReoFilter> m_auxLowpass[2];
    bool m_embedded = false;
};

} // namespace DVX
