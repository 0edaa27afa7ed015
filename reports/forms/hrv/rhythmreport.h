#pragma once

#include "reports/mechanics/itemforms.h"
#include "reports/forms/hrv/rhythmreportmodel.h"
#include "study/signal/timebase.h"
#include "reports/mechanics/headedform.h"

namespace gui {
class ReportImage;
class ReportMemo;
} // namespace gui

// "Фрагменты ритмограммы": the rhythmogram fragments picked on the HRV page, each cut into strips
// as wide as the page (TRhythmReportModel), one strip a data band, the fragment's note under its
// last strip. The strips are fitted to the pages by TItemPageFit; the items are the study's.
class TRhythmReport : public THeadedForm
{
public:
    explicit TRhythmReport(const TReportEnvironment& environment);

    static constexpr int ScaleTop = 1990; // ms, the top of the bars' scale

    gui::ReportImage* AtomImage = nullptr;
    gui::ReportMemo* NoteMemo = nullptr;

    void PreparePass() override;
    void QuickRepAfterPrint();
    void DataBandBeforePrint();
    // The bars of the study's complexes in this pass's colour mode.
    void BarInfo(int index, TAtomBar& bar) const;

    const TRhythmReportModel& Model() const { return m_model; }
    const TItemPageFit& Fit() const { return m_fit; }

private:
    // The height the memo of a strip takes with its spacing (0 when the strip shows no note).
    double noteSpace(const RhythmStrip& strip);
    const TRhythmSite& siteOf(const RhythmStrip& strip) const;

    TRhythmReportModel m_model;
    TItemPageFit m_fit;
    TTimeBase m_time;
};
