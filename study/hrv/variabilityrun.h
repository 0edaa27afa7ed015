#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "outside/hevra/hevra.h"
#include "study/hrv/analysisspan.h"

class IVrsLibrary;
class TRecognize;
struct TProfileV27;

// The time-domain variability of one analysis period through the variability library: the
// parameter record of each span (the profile's RR ranges and values, the span's beats and events)
// and the call order of the library's header. The library reads the study's beat and single-event
// pointer arrays in place, so the results must not change while a run lasts.
// How much of a period the variability tables' values leave out: the share of the time from beat
// to beat that no NN interval covers (ectopic beats and their neighbours, pauses, artefacts,
// signal losses, atrial fibrillation and flutter), "N%", followed by the share of
// fibrillation and flutter when there was any, " (ФП/ТП N%)"; a share above 0 that rounds to 0
// reads "<1%". Empty when the period has no interval.
std::string LeftOutText(const _vrs_responce_struct& response);

// A period whose NN intervals are too few to stand for it (VrsTooFewNn) shows no figure measured
// from them: zeroes the time-domain ones (SDNN .. triangular index, the mean, shortest and longest
// NN with their positions) and the short-segment variation (ВКРМ, sdВКР, n and prs of every range,
// СВВР), so that each cell shows "—" as for a period without value and nothing is graded or drawn,
// while the count of NN intervals and the share left out stay. `nnIntervals` is the number of NN
// intervals (the library's NnCountWord plus one). True when it withheld them.
bool WithholdScantFigures(_vrs_responce_struct& response, std::int64_t nnIntervals);

// The spans of a period built from its hours, each analysed alone beforehand, that stand for
// themselves: `hour` is added after the last span of `spans`, or joins it when their beats meet
// or overlap (hours cut from one stretch share the beat at their border), so that a period whose
// every hour stands is analysed over the same beats as a whole. A span without beats is left out.
void JoinHourSpan(std::vector<TAnalysisSpan>& spans, const TAnalysisSpan& hour);

class TVariabilityRun
{
public:
    // Keeps references to all three; the single-event pointer array is built here, once.
    TVariabilityRun(IVrsLibrary& library, const TRecognize& results, const TProfileV27& profile);

    // One span with the profile's ranges: ContinueVRSAnal when `continued`, else VRSInit and VRSRun;
    // then VRSGetResponce into `response`. Answers VRSGetResponce's result.
    int RunVariability(std::int32_t firstComplex, std::int32_t complexCount, std::int32_t firstEvent,
        std::int32_t eventCount, bool continued, _vrs_responce_struct& response);

    // One span with the caller's ranges (count, its count - 1 bounds, its values): a new analysis,
    // or ContinueVRSAnal when `continued`. A count outside 0..16 is clamped; missing bounds or
    // values are zero.
    int RunVariabilityWithRanges(std::int32_t firstComplex, std::int32_t complexCount, std::int32_t firstEvent,
        std::int32_t eventCount, std::int32_t rangeCount, std::span<const std::int32_t> bounds,
        std::span<const std::int32_t> values, _vrs_responce_struct& response, bool continued = false);

    // A period of several spans is one analysis: the first span that holds beats starts it, every
    // later one with beats continues it, and a span without beats calls nothing (its response is
    // left as it is). True when the library was called.
    void StartPeriod() { m_started = false; }
    bool RunPeriodSpan(const TAnalysisSpan& span, _vrs_responce_struct& response);
    bool PeriodStarted() const { return m_started; }
    // A whole period (HrvWindowRun): `response` zeroed, then every span as RunPeriodSpan takes it,
    // so that it ends holding the period's results (zeros when no span held beats). Answers the
    // beats of all the spans.
    std::int64_t HrvWindowRun(std::span<const TAnalysisSpan> spans, _vrs_responce_struct& response);

private:
    _vrs_init_struct record(std::int32_t firstComplex, std::int32_t complexCount, std::int32_t firstEvent,
        std::int32_t eventCount, std::int32_t rangeCount, std::span<const std::int32_t> bounds,
        std::span<const std::int32_t> values) const;
    int call(const _vrs_init_struct& params, bool continued, _vrs_responce_struct& response);

    IVrsLibrary& m_library;
    const TRecognize& m_results;
    const TProfileV27& m_profile;
    std::vector<const TViolate*> m_singles;
    bool m_started = false;
};
