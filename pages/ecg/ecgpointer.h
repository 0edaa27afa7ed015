#pragma once

#include <cstdint>

#include <QRect>
#include <QString>

class TResearch;
struct TComplex;

namespace render {
class TEcgView;
} // namespace render

// What lies under the pointer on the ECG page's strip: the complex whose extent holds the
// pointer's sample, or a candidate R peak for an insertion, with the focus rectangle drawn around
// it and the hints that go with it.
//
// Contract:
// - Geometry is the strip painter's (SampleToX, LeadValueToY, SampleToPointFolded ...) at the
//   time of the call; the study is read anew at every call and nothing of it is kept.
// - A complex's extent is formats::ComplexStart .. ComplexEnd. Over a complex the rectangle spans
//   the extent and the strip's height less 3 pixels at top and bottom; in the disclosure view it
//   is one row high, centred on the row of the extent's start, and an extent that wraps into the
//   next row is drawn on the row under the pointer, running past the strip's edge.
// - The candidate search looks only between the sample 4 pixels left of the pointer (moved right
//   out of any complex) and the sample 4 pixels right of it (moved left out of any complex), on
//   every visible lead (the active lead alone in the disclosure view). The nearest extreme by
//   summed pixel distance wins when below 16 pixels; a minimum wins a tie with a maximum.
// - Nothing is highlighted while a tool is active, while the selection holds intervals, or while
//   `blocked` (a modal window over the main window).
// - Rectangles have their corners as edges (right() and bottom() are the exclusive edges), as
//   XorFocusRect draws them.
// - Hint: the text before "|" is the tooltip, the text after it the status-line text; a hint
//   without "|" is both.
// User-interface thread only.
class TEcgPointer
{
public:
    TEcgPointer(TResearch& study, const render::TEcgView& view);

    bool Highlighted = false;
    QRect HighlightRect;
    bool OverComplex = false; // the pointer's sample lies in a complex
    bool Candidate = false; // the highlight is a candidate peak
    std::int32_t HoverSample = -1; // the highlighted complex's position or candidate's sample; kept
    QString Hint;
    bool HintShown = false; // the hint is to pop up as a tooltip

    // Follows a pointer move to (x, y) on the strip; true when the highlight was shown, hidden or
    // moved, so that the strip is to be repainted.
    bool TrackPointer(int x, int y, bool tooltips, bool blocked);
    // Drops the highlight; true when one was shown.
    bool ClearHighlight();

    // The highest local maximum and the lowest local minimum of a lead between two samples (the
    // range held to 1 .. the last sample but one); both the middle of the range when none.
    void FindLeadExtremes(
        int lead, std::int32_t first, std::int32_t last, std::int32_t& maxSample, std::int32_t& minSample) const;
    // The focus rectangle of a complex's extent, for a pointer at x (the disclosure view's wrap).
    QRect ComplexRect(const TComplex& complex, int pointerX) const;
    // RR, heart rate, PQ, QRS and QT of a complex (with the base rhythm there), aligned at "~".
    QString DetailsText(const TComplex& complex) const;
    // "|Позиция указателя: <date and time>" and the tool keys.
    QString PositionHint(std::int32_t sample) const;
    // Some selected interval overlaps the samples the strip shows.
    bool SelectionInView() const;
    // The sample at a point of the strip (the disclosure view's rows included).
    std::int32_t SampleAt(int x, int y) const;

private:
    bool findCandidate(int x, int y);

    TResearch& m_study;
    const render::TEcgView& m_view;
};

// The date and time of a sample as the page's hints show it ("dd.MM.yyyy hh:mm:ss"); only the
// time of day without a loaded study.
QString HintDateTime(const TResearch& study, std::int32_t sample);
