#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "study/recognize/heartrate/heartrate.h"

class TEcgSource;
class TComplexList;
class TViolateLists;
class TSelector;
class TResearch;

namespace render {

// What the ECG painters read of a study. The owner fills it from the open study (or a test from
// a synthetic signal); the painters keep no other way into a study, so several studies can be
// shown side by side. Pointers are not owned and may be null: a null part reads as empty.
struct TStripStudy
{
    const TEcgSource* Signal = nullptr; // the mapped signal; unmapped or null: nothing to draw
    const TComplexList* Complexes = nullptr; // the beats, sorted by position
    const TViolateLists* Violates = nullptr; // the rhythm events (colours of the gaps)
    TSelector* Selector = nullptr; // the selection, shown and changed by the strip tools
    THeartRateSettings HeartRate; // averaging interval of the heart-rate box
    std::array<bool, 3> LeadsUsed { true, true, true }; // leads switched on for analysis
    // For a study with blood-pressure data (kind bits 0xF0): the text of the valid measurement
    // nearest in time to the sample, given the heart rate there; empty when there is none. Not
    // set for a study without blood pressure, which never looks for measurements.
    std::function<std::string(std::int32_t sample, std::int32_t rate)> BpMarkText;
};

// The painters' view of a study: its signal, beats, events, selection, heart-rate settings and
// analysed-lead flags, and for a study with blood pressure the text of the valid measurement
// nearest in time (FindNearest, FormatBpMark). The view points into the study, which must outlive
// it; its members are never replaced, so the view stays good while the study is cleared and
// filled again.
TStripStudy StripStudyOf(TResearch& study);

// The signal as the painters read it: the number of ECG leads, the pacemaker channel (the last
// channel when the signal has an auxiliary channel) and the ADC resolution. Reading is bounded by
// the frame: a channel the signal lacks is never read.
struct TSignalFrames
{
    const std::int16_t* Data = nullptr;
    std::int32_t Channels = 0;
    std::int32_t Leads = 0; // ECG leads (channels less the auxiliary channels)
    std::int32_t PacerChannel = -1; // -1 when there is none
    std::int64_t Count = 0; // samples (frames)
    std::int32_t AdcBits = 10;

    explicit TSignalFrames(const TEcgSource* source);
    bool Empty() const { return Data == nullptr || Count <= 0 || Channels <= 0; }
    bool HasLead(int lead) const { return lead >= 0 && lead < Leads && lead < 3; }
    // The value of a channel at a sample; the caller keeps the sample in 0 .. Count - 1.
    std::int32_t Value(std::int64_t sample, int channel) const { return Data[sample * Channels + channel]; }
};

// ADC units per 10 mV, 1000 x 2^(bits - 10), and the zero line 2^(bits - 1) - 1; bits outside
// 1..16 are taken as the nearest end.
double AdcScaleOf(int adcBits);
std::int32_t AdcZeroOf(int adcBits);

} // namespace render
