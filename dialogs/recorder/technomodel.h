#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/datetime.h"

class TResearch;
struct TdvxDesktopInfo;
struct TdvxDeviceInfo;

// The seven technical facts of a recording, as texts for the technical details window: from the
// open study or from a recorder's device information and set-up.

inline constexpr int kTechnoRows = 7;
using TTechnoTexts = std::array<std::string, kTechnoRows>;

// The row titles in their order.
const TTechnoTexts& TechnoTitles();

// " отведение" for 1, " отведений" for more than 4, " отведения" otherwise (0 and 2 to 4): not the
// Russian plural of the count, so 21 gives " отведений".
std::string LeadWord(std::int32_t count);

// What the study mode reads of the open study.
struct TTechnoStudy
{
    std::uint32_t Kind = 0;
    std::int32_t CableAttachments = 0;
    std::int32_t PacingChannelRate = 0;
    TDateTime ModifiedTime = 0;
    std::int32_t SourceSampleRate = 0; // 0: 250
    std::int32_t AdcBits = 0;
    std::int32_t SourceLeadCount = 0; // 0: channels less auxiliary channels
    std::int32_t Channels = 0;
    std::int32_t AuxChannels = 0;
    double BpSignalRate = 0;
};
TTechnoStudy TechnoStudyOf(const TResearch& study);

TTechnoTexts StudyDetailsTexts(const TTechnoStudy& study);
TTechnoTexts DeviceDetailsTexts(const TdvxDeviceInfo& device, const TdvxDesktopInfo& desktop);
