/*
 * Builds the painters' view of a study and of its raw signal, and derives the ADC scale and zero
 * value from the resolution. The view holds pointers into the study, while TSignalFrames copies
 * the signal's layout fields and points at its data.
 */
#include "render/strip/stripstudy.h"

#include <algorithm>

#include "abpm/bpanalysis.h"
#include "abpm/bpmeasure.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"
#include "study/signal/ecgsource.h"

namespace render {

TStripStudy StripStudyOf(TResearch& study)
{
    TStripStudy view;
    view.Signal = study.Signal.get();
    view.Complexes = &study.Results->Complexes;
    view.Violates = &study.Results->Violates;
    view.Selector = study.Selection.get();
    view.HeartRate = study.Results->HeartRateSettings();
    view.LeadsUsed = { study.Lead1Used, study.Lead2Used, study.Lead3Used };
    if ((study.Kind & StudyKindBp) != 0) {
        // The study is captured by reference and its pressure data looked up at each call, so the
        // text follows a study that has been refilled.
        view.BpMarkText = [&study](std::int32_t sample, std::int32_t rate) -> std::string {
            const TBpAnalysis& pressure = *study.Pressure;
            const int nearest = pressure.FindNearest(SampleToDateTime(study.TimeBase(), sample), true);
            const TBpMeasure* measure = nearest >= 0 ? pressure.Measure(nearest) : nullptr;
            return measure != nullptr ? FormatBpMark(*measure, rate) : std::string();
        };
    }
    return view;
}

TSignalFrames::TSignalFrames(const TEcgSource* source)
{
    if (source == nullptr)
        return;
    // Set before the checks for data, so an unmapped signal still gives its own scale and zero
    // value.
    AdcBits = source->AdcBits;
    if (source->Data == nullptr || source->SampleCount <= 0 || source->Channels <= 0)
        return;
    Data = source->Data;
    Channels = source->Channels;
    Count = source->SampleCount;
    Leads = std::clamp(source->Channels - std::max(source->AuxChannels, 0), 0, source->Channels);
    PacerChannel = source->AuxChannels > 0 ? source->Channels - 1 : -1;
}

double AdcScaleOf(int adcBits)
{
    const int b = std::clamp(adcBits, 1, 16);
    // Split in two because a negative shift is undefined: 12 bits give 4000, 8 bits 250. Right
    // shifts drop fractions, so 6 bits give 62; the clamp keeps the result at 1 or more.
    return b < 10 ? static_cast<double>(1000 >> (10 - b)) : static_cast<double>(1000 << (b - 10));
}

std::int32_t AdcZeroOf(int adcBits)
{
    const int b = std::clamp(adcBits, 1, 16);
    return (1 << (b - 1)) - 1;
}

} // namespace render
