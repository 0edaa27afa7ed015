#pragma once

#include <array>
#include <memory>
#include <string>

#include "reports/mechanics/trendpages.h"
#include "render/trend/trendkinds.h"

class IVrsLibrary;
class TResearch;
class TSumReportItems;
class TTrendDesc;
struct TProfileV27;

// The comparative trends report's name of a trend kind 0..54, its caption over the picture (not
// the trends page's: the per-lead kinds name their lead in the other caption); empty outside.
std::string SumReportKindName(int kind);
// Whether an event of `type` counts for the event kind (2..19).
bool EventMatchesKind(int type, int kind);
// Whether the study's single, group or tachycardia/bradycardia lists hold an event of the kind.
bool HasKindEvents(const TResearch& study, int kind);
// The step the value labels of a kind are rounded to: 100 ms for the RR, NN and QT-family
// intervals (1, 20, 33-43), a tenth of a millisecond for the NN difference (21); 0 (the picture's
// own) for every other kind.
int SumReportLabelStep(int kind);

// Everything the comparative trends report prints for one study, built at print time: the
// averaging, the lines (every ticked kind the study has data for, in kind order, with the
// repeated heart rate), and the series of all of them filled in one pass of TTrendFill, so that
// the variability kinds share one whole-study run of the library and one run per column.
class TSumReportModel
{
public:
    TSumReportModel();
    ~TSumReportModel();

    // `repeatHeartRate` is the preference "RepHrtTrend". The library is only used during the call.
    void Build(const TResearch& study, const TProfileV27& profile, const TSumReportItems& selection,
        bool repeatHeartRate, IVrsLibrary& vrs);

    const TTrendPageAveraging& Averaging() const { return m_averaging; }
    TTrendPageLines& Lines() { return m_lines; }
    const TTrendPageLines& Lines() const { return m_lines; }
    // The filled series of a kind of the lines (an empty one for any other).
    const TTrendDesc& Series(int kind) const;
    // The caption beside the name: the mean heart rate, the events' total, the whole study's
    // variability and blood-pressure means, the lead of an ST or T-amplitude trend; empty for the
    // other kinds.
    std::string Caption(int kind) const;
    // The signal's resolution beyond 10 bits, and the signal units of a millivolt that the labels
    // of the ST and T-amplitude trends divide by: 100 x 2^AdcShift.
    int AdcShift() const { return m_adcShift; }
    double LabelDivisor() const;

private:
    TTrendPageAveraging m_averaging;
    TTrendPageLines m_lines;
    int m_adcShift = 0;
    std::array<std::unique_ptr<TTrendDesc>, TrendKindCount> m_series;
};
