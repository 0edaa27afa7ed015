#pragma once

// Recordings and lead masks built in code, for the tests of the lead-conversion library and its
// 12-lead view.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "formats/studyfileprefix.h"
#include "core/datetime.h"

using Bytes = std::vector<std::uint8_t>;

// A recording built in code: `value` gives the upright sample of a channel at a frame.
struct SplicorRecording
{
    int Rate = 250;
    int Leads = 3;
    int Aux = 0;
    int Bits = 10;
    char Letter = 0;
    bool OffsetBinary = false; // how the samples are coded in the file
    std::int64_t Frames = 1000;
    std::function<int(std::int64_t frame, int channel)> Value = [](std::int64_t, int) { return 0; };

    Bytes Build() const
    {
        formats::StudyPrefixContent c;
        c.Rate = Rate;
        c.Channels = Leads + Aux;
        c.AuxChannels = Aux;
        c.LeadSystem = Letter;
        c.LeadsTextCount = Leads;
        c.AdcBits = Bits;
        c.Surname = "Иванов";
        c.Start = core::EncodeDateTime(2025, 6, 7, 8, 9, 10, 0);
        const auto prefix = formats::WriteStudyPrefix(c, formats::SignalWriterPrefixOptions());
        Bytes bytes(prefix.Bytes().begin(), prefix.Bytes().end());
        const int zero = 1 << (Bits - 1);
        for (std::int64_t f = 0; f < Frames; ++f)
            for (int ch = 0; ch < Leads + Aux; ++ch) {
                const int v = Value(f, ch);
                const auto code = static_cast<std::uint16_t>(OffsetBinary ? zero - v : v);
                bytes.push_back(static_cast<std::uint8_t>(code & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>(code >> 8));
            }
        return bytes;
    }
};

// The mask of the leads numbered from 1 (standard leads I .. V6, or the file's leads).
inline constexpr std::int32_t maskOf(std::initializer_list<int> leads)
{
    std::int32_t mask = 0;
    for (const int lead : leads)
        mask |= 1 << (lead - 1);
    return mask;
}

// Standard lead numbers from 1.
enum StandardLead
{
    LeadI = 1,
    LeadII,
    LeadIII,
    LeadAvr,
    LeadAvl,
    LeadAvf,
    LeadV1,
    LeadV2,
    LeadV3,
    LeadV4,
    LeadV5,
    LeadV6
};
inline constexpr std::int32_t kDefaultStandardMask = maskOf({ LeadAvf, LeadV1, LeadV5 });
