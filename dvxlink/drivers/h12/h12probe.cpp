/*
 * Turns the bytes collected in the probe store into records of filtered 16-bit samples. Configure
 * must come first: it picks the block layout and makes the filters, and the record lengths follow
 * from that layout and the configuration. DecodeRecord then looks for a start byte, checks size
 * and sum, and passes each sample through value, the lead-off split where it applies, and the
 * channel's filters. Unfiltered samples stay in m_last between calls, because difference records
 * build on them. TakeBpFrame reads the same store, so each of the two drops whatever bytes it
 * passes over on the way to its own match.
 */
#include "dvxlink/drivers/h12/h12probe.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dvxlink/kit/config.h"
#include "dvxlink/kit/modeltable.h"

namespace DVX {

namespace {

bool optionBit(std::uint64_t v, int n)
{
    return ((v >> n) & 1) != 0;
}

// What full and difference records alike add to their length: six bytes with options A bit 20,
// the status byte, and one byte less from a recorder that sends no checksum.
int recordTail(const TH12ProbeConfig& config)
{
    // The length formulas count the sum in their constant 2, so a recorder without one takes a
    // byte back here.
    return (optionBit(config.OptionsA, 20) ? 6 : 0) + (config.StatusByte ? 1 : 0) - (config.NoChecksum ? 1 : 0);
}

std::int16_t clip16(int v)
{
    // Saturates, so that 40000 becomes 32767 and does not wrap to a negative value.
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

} // namespace

// A null layout makes the three lengths 0, and an empty m_highpass makes DecodeRecord and
// GetSteady return false; m_config keeps its old values, which then go unread.
void TH12Probe::Reset()
{
    TProbeStore::Reset();
    m_layout = nullptr;
    m_last.clear();
    m_leadOff = 0;
    m_highpass.clear();
    m_notch.clear();
    for (int i = 0; i < 2; ++i) {
        m_auxHighpass[i].reset();
        m_auxLowpass[i].reset();
    }
    m_embedded = false;
}

// Starts from Reset, so bytes already stored are lost as well. The configuration is taken over
// only once a layout is found.
void TH12Probe::Configure(const TH12ProbeConfig& config)
{
    Reset();
    m_layout = FindBlockLayout(config.EcgChannels, config.PaceChannels, config.LayoutOption);
    if (!m_layout)
        return;
    m_config = config;
    const std::uint32_t filtration = Config().Filtration();
    // Pace channels get a filter too, though their samples bypass it, so that the layout channel
    // number can index m_highpass directly.
    for (int c = 0; c < m_layout->ChannelCount; ++c) {
        m_highpass.emplace_back(optionBit(filtration, 9));
        m_highpass.back().Setup(config.Rate, 0.0512, config.LeadScale);
    }
    if (optionBit(filtration, 1) || optionBit(filtration, 5)) {
        RealTimeFilter notch;
        notch.Mode
            = static_cast<std::uint8_t>((optionBit(filtration, 1) ? 0x01 : 0) | (optionBit(filtration, 5) ? 0x10 : 0));
        notch.SetRate(250);
        notch.SetRate(static_cast<int>(std::lround(config.Rate)));
        notch.Gain = 1.0f;
        // Each channel needs a filter of its own, as the samples of one channel must not run into
        // another's. When neither bit is set the vector stays empty, which filterEcg reads as no
        // such filter.
        m_notch.assign(static_cast<std::size_t>(m_layout->ChannelCount), notch);
    }
    const bool present[2] = { config.Respiration != 0, config.SecondExtra != 0 };
    for (int i = 0; i < 2; ++i) {
        if (!present[i])
            continue;
        // This bit works the other way round: when set, it leaves the high-pass out, and filterAux
        // limits the sample to 16 bits instead.
        if (!optionBit(filtration, 15)) {
            m_auxHighpass[i] = std::make_unique<TFilterHighpass>(optionBit(filtration, 11));
            m_auxHighpass[i]->Setup(config.Rate, 0.04, 1.0);
        }
        if (optionBit(filtration, 17))
            m_auxLowpass[i] = std::make_unique<ReoFilter>();
    }
    // The two places after the layout channels are the respiration's and the second extra
    // channel's; all start at 0, the base for a difference record that comes before any full one.
    m_last.assign(static_cast<std::size_t>(m_layout->ChannelCount) + 2, 0);
    m_embedded = config.EcgChannels == 8 && config.Respiration && optionBit(config.OptionsA, 19);
}

int TH12Probe::FullLength() const
{
    if (!m_layout)
        return 0;
    const int e = m_layout->EcgChannelCount();
    const int p = m_layout->PaceChannelCount();
    const int r = m_config.Respiration && !m_embedded ? 1 : 0;
    // The 2 is the start byte and the sum. Eight ECG channels, one pace channel and respiration in
    // its own slot give 24 + 2 + 2 + 3 = 31 bytes.
    return 3 * e + 2 * p + 2 + 3 * r + 3 * (m_config.SecondExtra ? 1 : 0) + recordTail(m_config);
}

int TH12Probe::DifferenceLength() const
{
    if (!m_layout)
        return 0;
    const int e = m_layout->EcgChannelCount();
    const int p = m_layout->PaceChannelCount();
    const int r = m_config.Respiration && !m_embedded ? (optionBit(m_config.OptionsA, 18) ? 2 : 3) : 0;
    // The same eight ECG channels, one pace channel and respiration take 16 + 2 + 2 + 2 = 22 bytes
    // with options A bit 18, or 23 when respiration is sent whole.
    return 2 * e + 2 * p + 2 + r + 2 * (m_config.SecondExtra ? 1 : 0) + recordTail(m_config);
}

int TH12Probe::ShortLength() const
{
    if (!m_layout)
        return 0;
    const int e = m_layout->EcgChannelCount();
    const int p = m_layout->PaceChannelCount();
    // The -1 inside and the +4 outside leave two bytes for the start byte and the sum. recordTail
    // is not used, since NoChecksum does not shorten this record.
    return 2 * (e + p - 1 + (m_config.Respiration ? 1 : 0)) + 4 + 2 * (m_config.SecondExtra ? 1 : 0)
        + (m_config.StatusByte ? 1 : 0);
}

// Gathers the bytes from the most significant down, then shifts the top one up to bit 31 and back
// to copy its sign: FF FE in big-endian order gives -2. The width must be 1 to 4 bytes, as 0 would
// shift by 32.
int TH12Probe::value(const std::uint8_t* p, int bytes) const
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        const int at = m_config.BigEndian ? i : bytes - 1 - i;
        v = v << 8 | p[at];
    }
    const int shift = 32 - 8 * bytes;
    return static_cast<int>(v << shift) >> shift;
}

// Bits 21-22 of an ECG sample are the channel's lead-off bits; the sample keeps its sign.
int TH12Probe::leadOffSample(int sample, int ecgIndex)
{
    constexpr int mask = 3 << 21;
    // A negative sample carries its status inverted, so that plain sign bits mean 0: -5 gives
    // status 0 and stays -5. A positive 0x200005 gives status 1 and sample 5.
    std::uint32_t status = static_cast<std::uint32_t>(sample >> 21) & 3;
    if (sample < 0) {
        status = ~status & 3;
        sample |= mask;
    } else {
        sample &= ~mask;
    }
    // The 32-bit word has room for 16 channels of two bits; a higher index would shift past its
    // end.
    if (ecgIndex < 16) {
        m_leadOff &= ~(3u << (2 * ecgIndex));
        m_leadOff |= status << (2 * ecgIndex);
    }
    return sample;
}

int TH12Probe::filterEcg(int channel, int sample)
{
    TFilterHighpass& hp = m_highpass[static_cast<std::size_t>(channel)];
    hp.Push(sample);
    int v = hp.Output();
    if (!m_notch.empty())
        v = m_notch[static_cast<std::size_t>(channel)].Apply(v);
    return v;
}

int TH12Probe::filterAux(int which, int sample)
{
    int v = sample;
    if (m_auxHighpass[which]) {
        m_auxHighpass[which]->Push(v);
        v = m_auxHighpass[which]->Output();
    } else {
        // Stands in for the missing high-pass stage, so the low-pass still gets a value within 16
        // bits.
        v = clip16(v);
    }
    if (m_auxLowpass[which])
        v = m_auxLowpass[which]->Apply(v);
    return v;
}

// A start value can also turn up inside sample data, so a failed sum moves the scan on by one byte
// only and not by a whole record. When the result is false, out has not been touched.
bool TH12Probe::DecodeRecord(std::int16_t* out)
{
    if (m_highpass.empty() || !out)
        return false;
    const std::uint8_t* data = Data().data();
    const int length = Length();
    for (int at = 0; at < length; ++at) {
        const std::uint8_t start = data[at];
        int size = 0;
        if (start == 0xF1 || start == 0xF3)
            size = FullLength();
        else if (start == 0xF2 || start == 0xF4)
            size = DifferenceLength();
        else if (start == 0xF5)
            size = ShortLength();
        else
            continue;
        if (size <= 1)
            continue;
        if (at + size > length) {
            // Drops the bytes before the start byte and keeps the rest, so the next call finds
            // this record at the front of the store.
            Consume(at);
            return false;
        }
        const bool summed = start == 0xF5 || !m_config.NoChecksum;
        if (summed && !ChecksumOk(at, size))
            continue;

        std::memset(out, 0, sizeof(std::int16_t) * OutputSize);
        const std::uint8_t* p = data + at + 1;
        const int channels = m_layout->ChannelCount;
        std::vector<std::int16_t> ecg;
        std::vector<std::int16_t> pace;
        int ecgIndex = 0;
        const bool full = start == 0xF1 || start == 0xF3;
        const bool diff = start == 0xF2 || start == 0xF4;
        const std::uint8_t* embeddedAt = nullptr;
        for (int c = 0; c < channels; ++c) {
            // An embedded respiration sample has the slot after the first three ECG samples (and
            // after a pace sample that follows them): the slot of the fourth ECG channel.
            if (ecgIndex == 3 && m_embedded && !embeddedAt)
                embeddedAt = m_layout->IsPaceChannel(c) ? p + 2 : p;
            // Keeps the sample as it was before filtering; adding a change to a filtered value
            // would make the channel drift.
            int& last = m_last[static_cast<std::size_t>(c)];
            if (m_layout->IsPaceChannel(c)) {
                last = value(p, 2);
                p += 2;
                pace.push_back(clip16(last));
                continue;
            }
            if (full) {
                last = leadOffSample(value(p, 3), ecgIndex);
                p += 3;
            } else if (diff) {
                // A lost difference record leaves an offset in the channel until a full or short
                // record sets the sample anew.
                last += value(p, 2);
                p += 2;
            } else {
                // Two bytes extended by sign have only sign copies in bits 21-22, so the status
                // becomes 0 and the sample is unchanged.
                last = leadOffSample(value(p, 2), ecgIndex);
                p += 2;
            }
            ecg.push_back(clip16(filterEcg(c, last)));
            ++ecgIndex;
        }
        std::vector<std::int16_t> values(ecg);
        values.insert(values.end(), pace.begin(), pace.end());
        if (full || diff) {
            int& resp = m_last[static_cast<std::size_t>(channels)];
            int& extra = m_last[static_cast<std::size_t>(channels) + 1];
            // An auxiliary channel's sample in its own slot: absolute in 3 bytes, else its change
            // in 2.
            const auto auxSample = [this, &p](int& last, bool absolute) {
                if (absolute) {
                    last = value(p, 3);
                    p += 3;
                } else {
                    last += value(p, 2);
                    p += 2;
                }
            };
            if (m_config.Respiration) {
                if (m_embedded) {
                    // The slot is an ECG channel's: an absolute sample in a full record, its
                    // change in a difference record.
                    if (embeddedAt)
                        resp = full ? value(embeddedAt, 3) : resp + value(embeddedAt, 2);
                } else {
                    auxSample(resp, full || !optionBit(m_config.OptionsA, 18));
                }
                values.push_back(clip16(filterAux(0, resp)));
            }
            if (m_config.SecondExtra) {
                auxSample(extra, full);
                values.push_back(clip16(filterAux(1, extra)));
            }
            if (optionBit(m_config.OptionsA, 20))
                for (int k = 0; k < 3; ++k, p += 2)
                    values.push_back(static_cast<std::int16_t>(value(p, 2)));
        }
        if (m_config.StatusByte)
            values.push_back(static_cast<std::int16_t>(*p + 1));
        values.push_back(static_cast<std::int16_t>(m_leadOff & 0xFFFF));
        values.push_back(static_cast<std::int16_t>(m_leadOff >> 16));
        // Values beyond OutputSize are cut off; places after the last value keep the zeros set
        // above.
        std::copy_n(values.begin(), std::min<std::size_t>(values.size(), OutputSize), out);
        Consume(at + size);
        return true;
    }
    // An incomplete record has already returned above, so nothing that could still be completed is
    // lost here.
    Consume(length);
    return false;
}

// The caller's frame must have room for 11 bytes. Bytes ahead of the frame are consumed along with
// it.
bool TH12Probe::TakeBpFrame(std::uint8_t* frame)
{
    constexpr int length = 11;
    const std::uint8_t* data = Data().data();
    for (int at = 0; at + length <= Length(); ++at) {
        if (data[at] != 0xFE || !ChecksumOk(at, length))
            continue;
        std::memcpy(frame, data + at, length);
        Consume(at + length);
        return true;
    }
    // The last ten bytes may be the start of a frame still arriving: of 30 bytes without a frame,
    // 20 go and ten stay.
    Consume(Length() - (length - 1));
    return false;
}

// The caller provides room for one value per ECG channel plus two. An auxiliary channel without a
// high-pass is left out and not written as 0, so the number of values depends on the Filtration
// setting.
bool TH12Probe::GetSteady(int* out) const
{
    if (m_highpass.empty() || !out)
        return false;
    int n = 0;
    for (int c = 0; c < m_layout->ChannelCount; ++c)
        if (!m_layout->IsPaceChannel(c))
            out[n++] = m_highpass[static_cast<std::size_t>(c)].Mean();
    for (int i = 0; i < 2; ++i)
        if (m_auxHighpass[i])
            out[n++] = m_auxHighpass[i]->Mean();
    return true;
}

} // namespace DVX
