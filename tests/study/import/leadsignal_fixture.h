#pragma once

// Signal files of any layout built in code: the prefix as the program's writers make it, and the
// frames of a recording of more leads, or another rate, than the analysis takes, as the
// lead-conversion tests of the study and of the main window import them.

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/datetime.h"
#include "formats/studyfileprefix.h"

namespace importtest {

using Bytes = std::vector<std::uint8_t>;

inline const TDateTime kStart = core::EncodeDateTime(2024, 3, 5, 9, 15, 0, 0);

// A prefix of a signal file of `channels` channels (`aux` of them auxiliary) at 250 per second.
inline formats::StudyPrefixContent SignalPrefix(int channels = 3, int aux = 0)
{
    formats::StudyPrefixContent c;
    c.Rate = 250;
    c.Channels = channels;
    c.AuxChannels = aux;
    c.LeadsTextCount = channels - aux;
    c.AdcBits = 10;
    c.Surname = "Петров";
    c.FirstName = "Пётр";
    c.Patronymic = "Петрович";
    c.SexLetter = "М";
    c.Start = kStart;
    return c;
}

inline Bytes PrefixBytes(const formats::StudyPrefixContent& content)
{
    const formats::TStudyFilePrefix prefix = formats::WriteStudyPrefix(content, formats::SignalWriterPrefixOptions());
    return Bytes(prefix.Bytes().begin(), prefix.Bytes().end());
}

// A signal file of `leads` leads and `aux` auxiliary channels at `rate`, lead system `letter`, 12
// bits, its upright samples `value` coded as the program's writers code them (offset binary and
// inverted for up to 3 leads and one auxiliary channel, plain signed values otherwise).
inline Bytes LeadSignalBytes(int rate, int leads, int aux, char letter, std::int64_t frames,
    const std::function<int(std::int64_t frame, int channel)>& value)
{
    formats::StudyPrefixContent c = SignalPrefix(leads + aux, aux);
    c.Rate = rate;
    c.LeadSystem = letter;
    c.AdcBits = 12;
    Bytes bytes = PrefixBytes(c);
    const bool offsetBinary = leads <= 3 && aux <= 1;
    for (std::int64_t f = 0; f < frames; ++f)
        for (int ch = 0; ch < leads + aux; ++ch) {
            const int v = value(f, ch);
            const auto code = static_cast<std::uint16_t>(offsetBinary ? 2048 - v : v);
            bytes.push_back(static_cast<std::uint8_t>(code & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(code >> 8));
        }
    return bytes;
}

// Slow waves, one per lead, that the conversion's low-pass passes unchanged but for the rounding.
inline int SlowWave(std::int64_t frame, int channel)
{
    return static_cast<int>(std::lround(300 * std::sin(0.004 * static_cast<double>(frame) * (channel + 1)) + 20 * channel));
}

// Ten seconds of an eight-lead recording at 500 per second (I, II, V1..V6, as the recorders and
// the synthetic generator write it).
inline Bytes EightLeadRecording()
{
    return LeadSignalBytes(500, 8, 0, 0, 5000, SlowWave);
}

} // namespace importtest
