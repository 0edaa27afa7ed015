#pragma once

#include <array>
#include <cstdint>

#include <QFont>
#include <QString>

#include "render/strip/stripoptions.h"
#include "render/strip/stripscale.h"
#include "reports/pictures/quantprint.h"

namespace render {
struct TStripStudy;
struct TStripWalk;
} // namespace render

// A piece of the study's ECG on millimetre paper for the reports: the strip (the shown channels
// one above the other around CenterSample, with time ticks, beat letters, interval labels,
// pacemaker spikes and boxes) or the disclosure view (one channel folded over rows like lines of
// text, bracketing the strip drawn last by the same object). The picture is the page layout: the
// paper, the traces and their marks are render::TStripPainter's print style at the paper's scale;
// the calibration pulses and boxes are the paper's.
//
// Contract (besides TQuantPaper's):
// - Strip is the caller's study (signal, beats, rhythm events) and is only read; no signal: the
//   paper and the pulses only. Spans and their colours come from render::GetSampleMark.
// - x of sample s = trunc(Speed x (s - CenterSample) x PixelsPerCmX x 4e-5 + W / 2); the sample
//   at x rounds half up. A value above the zero level is drawn below the baseline.
// - StripFirst and StripLast are written by the strip and read by the disclosure view of the same
//   object; -1 in either suppresses the brackets.
// - Capacity answers at Resolution whatever ScreenMode says, so pages cut by it in a counting pass
//   print alike.
class TEcgPrint : public TQuantPaper
{
public:
    TEcgPrint();

    const render::TStripStudy* Strip = nullptr;
    std::int32_t CenterSample = 0;
    std::array<bool, 4> Shown { true, true, true, true }; // leads 1-3, then the pacemaker channel
    int ActiveLead = 0; // disclosure: a lead, or from the lead count up the pacemaker channel
    bool Disclosure = false;
    bool Compact = false;
    bool RRAsHrate = false; // the "RRAsHrate" preference: intervals as heart rates
    std::int32_t StripFirst = -1;
    std::int32_t StripLast = -1;
    int FontSize = 0; // working fields of the set-up
    int SmallFontSize = 0;
    std::int32_t ZeroLevel = 0;

    const QPicture& Render();
    // The samples the picture shows with its fields: the strip's span, or the disclosure view's
    // row walk from the signal's middle (the centre counted twice).
    std::int64_t Capacity();

    // "%d мм/мВ, %1.1f мм/сек" for a speed in tenths that is not a multiple of 10, else
    // "%d мм/мВ, %d мм/сек".
    static QString ScaleText(int amplitude, int speed);

    // After a Render or Capacity: the scales.
    int SampleToX(std::int64_t sample) const;
    std::int64_t XToSample(int x) const;
    // The gap in pixels of an RR interval (samples) less the width of "0", and the interval label
    // that fits it (the rate's raised "-1" not included); empty when none fits or RR is 0 as a rate.
    int IntervalRoom(int rr) const;
    QString IntervalLabel(int rr, bool* raised = nullptr) const;

private:
    bool SetUp();
    void PlaceBaselines();
    int RowCount() const;
    // The paper's scale and the painter's style of the fields as set up.
    render::TStripScale PaperScale() const;
    render::TStripOptions PaperOptions() const;
    QFont SmallFont() const;
    QString SampleTimeText(std::int64_t sample) const;
    // The boxes of the strip and of the disclosure view around what the walk drew.
    void PaintStripBoxes();
    void PaintDisclosureBoxes(const render::TStripWalk& walk, bool pacer);
};
