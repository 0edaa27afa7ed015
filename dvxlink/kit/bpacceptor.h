#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dvxlink/api/callbacks.h"
#include "dvxlink/kit/recorderdesktop.h"
#include "formats/studyfileprefix.h"

// The blood-pressure measurement file (".ad", or ".bpx" in the newer form) of the drivers that
// collect a study's measurements one by one: each a result record of the recorder and the samples
// of the pressure signal around it. Layout (little-endian):
//
//   0             1024        study file prefix
//   1024          1024        header: u16 0 segment number, u16 2 0x55AA, u8 4 hardware code,
//                             u8 5 flags, u64 6 option set A, u64 14 option set B, u8 27 firmware
//                             sub-version, u16 28 and 30 set-up words 10 and 12, u16 34 the
//                             number n of measurements, u16 36 the BP signal rate, bytes 38-67
//                             the study block's fields, u32 512 the header offset of the first
//                             sample record
//   2048          n x 1024    each measurement's 836-byte result record, zero-padded; its bytes
//                             0-3 hold the header offset just past its last sample record
//   (older form)  1024        0xFF bytes, which end the list of results for every reader
//   then          8 x k_i     the sample records of measurement 1..n (four u16 words each)
//   end           4098        zeros (an empty table of unreadable blocks)
namespace DVX {

inline constexpr std::size_t BpResultSize = 836;
inline constexpr std::size_t BpBlockSize = 1024;
inline constexpr std::size_t BpSampleRecordSize = 8;
inline constexpr std::size_t BpTrailerSize = 4098;
inline constexpr std::uint16_t BpHeaderSignature = 0x55AA;
inline constexpr std::uint16_t BpFailedResult = 150; // a result word at 22 of this or more: failed

// One data record as a driver hands it over.
struct TBpData
{
    std::int32_t Pressure = 0; // cuff pressure
    std::int32_t Second = 0; // second signal
    std::int32_t Sound = 0; // pulse-wave or microphone signal
    std::uint8_t Tag = 0; // 3 more bits per channel: bits 6-7 pressure, 3-5 second, 0-2 sound
};

// One measurement being collected or collected.
class TMeasureKeeper
{
public:
    void Clear();

    std::unique_ptr<std::array<std::uint8_t, BpResultSize>> Result; // null until the measurement is closed
    std::vector<TBpData> Samples;
    int Kind = 0;
};

class TBpAcceptor
{
public:
    // Keeps copies of the prefix, the recorder's set-up sector and the callback (may be null), and
    // forgets every collected measurement.
    void Begin(const formats::TStudyFilePrefix& prefix, const TRecorderDesktop& setUp, TdvxProgressCallback callback);

    // Opens a measurement of this kind when none is open, and appends the data record to it.
    void AddMeasureData(int kind, std::int32_t pressure, std::int32_t second, std::int32_t sound, std::uint8_t tag);

    // Closes the open measurement with the recorder's result record (its first 836 bytes; a shorter
    // one is padded with zeros). An empty `result` deletes the open measurement instead. A failed
    // measurement (result word 22 >= 150) keeps no samples; without an open measurement an empty
    // one is made. The result's bytes 4-7 become the kind when that is not 0.
    void EndMeasurement(std::span<const std::uint8_t> result);

    void Clear();

    // Writes the file: the older form (".ad", with the 0xFF block) when `legacy`, else the newer.
    // The file is written under a temporary name in its folder and renamed into place; an existing
    // file is first kept as a backup when the setting BackupCopy is on. False when the file cannot
    // be created, a write fails or the callback answers false. A write that fails (a full disk)
    // leaves the earlier file as it was; a save the callback stopped keeps the file with the
    // samples written so far and its trailer, and Stopped() says so. Progress goes to the callback
    // with kind 1.
    bool SaveToFile(const std::string& path, bool legacy);
    // The same in the form the setting BpmLegacy chooses.
    bool SaveToFile(const std::string& path);

    const std::vector<std::unique_ptr<TMeasureKeeper>>& Measurements() const { return m_measurements; }
    bool HasOpenMeasurement() const { return m_current != nullptr; }
    // After SaveToFile: the callback stopped it.
    bool Stopped() const { return m_stopped; }

    // The 1024-byte header for n measurements.
    std::vector<std::uint8_t> BuildHeader(std::uint16_t count, bool legacy) const;
    // The sample records of one measurement.
    std::vector<std::uint8_t> BuildSamples(
        const TMeasureKeeper& measurement, int rate, int micDivider, int plwDivider) const;

private:
    TdvxProgressCallback m_callback = nullptr;
    formats::TStudyFilePrefix m_prefix;
    TRecorderDesktop m_setUp;
    std::vector<std::unique_ptr<TMeasureKeeper>> m_measurements;
    std::unique_ptr<TMeasureKeeper> m_current;
    bool m_stopped = false;
};

} // namespace DVX
