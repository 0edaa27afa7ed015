/*
 * Turns a pointer position on the ECG strip into a highlight rectangle, a hovered sample and hint
 * text. TrackPointer maps the point to a sample, looks for a recognised complex there and, failing
 * that, has findCandidate search the signal near the pointer for a peak. Both paths place the
 * rectangle with the view's coordinate conversions, so it fits the strip only until the view
 * scrolls or rescales. The highlight fields carry over between calls, and TrackPointer compares
 * old with new to tell the caller whether to repaint.
 */
#include "pages/ecg/ecgpointer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "widgets/kit/controlutils.h"
#include "core/format.h"
#include "gui/qtext.h"
#include "render/strip/ecgview.h"
#include "study/recognize/beats/selector.h"
#include "study/research/research.h"

namespace {

constexpr int kSearchPixels = 4;
constexpr int kReach = 16; // candidate peaks nearer than this, summed pixels
constexpr int kSquare = 16;

using gui::Qs;

} // namespace

QString HintDateTime(const TResearch& study, std::int32_t sample)
{
    const TDateTime at = SampleToDateTime(study.TimeBase(), sample);
    return Qs(study.Loaded ? core::FormatDateTime("ddddd tt", at) : core::TimeToStr(at));
}

// Both references are kept, so the study and the view must outlive this object.
TEcgPointer::TEcgPointer(TResearch& study, const render::TEcgView& view)
    : m_study(study)
    , m_view(view)
{
}

// y matters only in the disclosure view, where it picks the row; otherwise x alone gives the
// sample.
std::int32_t TEcgPointer::SampleAt(int x, int y) const
{
    return m_view.Disclosure ? m_view.PointToSampleFolded(x, y) : m_view.XToSample(x);
}

QString TEcgPointer::PositionHint(std::int32_t sample) const
{
    return QStringLiteral("|Позиция указателя: ") + HintDateTime(m_study, sample)
        + QStringLiteral("     <Shift> - прокрутка     <Ctrl> - измеритель     <Alt> - увеличение");
}

// HighlightRect keeps its last value here, so read it only while Highlighted is set.
bool TEcgPointer::ClearHighlight()
{
    const bool was = Highlighted;
    Highlighted = false;
    Candidate = false;
    return was;
}

bool TEcgPointer::TrackPointer(int x, int y, bool tooltips, bool blocked)
{
    // Saved before the flags are reset and the rectangle is replaced, because the return value
    // compares the old state with the new.
    const bool wasShown = Highlighted;
    const QRect wasRect = HighlightRect;
    const std::int32_t sample = SampleAt(x, y);
    Hint = PositionHint(sample);
    HintShown = false;

    const TRecognize& results = *m_study.Results;
    const TComplex* complex = results.FindComplex(sample);
    OverComplex = complex != nullptr;
    Highlighted = false;
    Candidate = false;
    const TSelector& selection = *m_study.Selection;
    const bool open = m_view.Tools().ToolMode == 0 && selection.Intervals.empty() && !blocked;
    if (open && complex != nullptr) {
        Highlighted = true;
        HighlightRect = ComplexRect(*complex, x);
        HoverSample = complex->Position;
        if (tooltips) {
            Hint = DetailsText(*complex);
            HintShown = true;
        }
    } else if (open && results.Complexes.Count() > 0 && sample >= 0
        && sample < render::TSignalFrames(m_study.Signal.get()).Count) {
        // Reached only off a complex, with at least one complex recognised and the sample inside
        // the signal. On failure both flags end up false and the old rectangle stays unused.
        Highlighted = Candidate = findCandidate(x, y);
    }

    // The quick-menu key is offered over a candidate peak, over a highlighted complex, or,
    // wherever the pointer is, when complexes are selected and a selected interval is in view.
    const bool insertion = !OverComplex && Candidate && selection.Intervals.empty();
    const bool retype = (Highlighted && !Candidate)
        || (results.Complexes.Count() > 0 && !selection.Complexes.empty() && SelectionInView());
    if (insertion || retype)
        Hint += QStringLiteral("     <Пробел> - быстрое меню");
    return Highlighted != wasShown || (Highlighted && HighlightRect != wasRect);
}

bool TEcgPointer::findCandidate(int x, int y)
{
    const TComplexList& beats = m_study.Results->Complexes;
    // Repeats because complexes may adjoin: stepping past one can land in the next. The loop ends
    // at the first sample outside every complex.
    std::int32_t first = SampleAt(x - kSearchPixels, y);
    for (std::int32_t i = beats.FindComplexIndex(first); i >= 0; i = beats.FindComplexIndex(first))
        first = formats::ComplexEnd(*beats[i]) + 1;
    std::int32_t last = SampleAt(x + kSearchPixels, y);
    for (std::int32_t i = beats.FindComplexIndex(last); i >= 0; i = beats.FindComplexIndex(last))
        last = formats::ComplexStart(*beats[i]) - 1;
    // The two ends cross when complexes leave no free samples around the pointer.
    if (first > last)
        return false;

    const render::TSignalFrames signal(m_study.Signal.get());
    int best = std::numeric_limits<int>::max();
    std::int32_t bestSample = -1;
    QPoint bestPoint;
    // Places a signal value on the strip just as it is drawn, so that distances are measured in
    // pixels to the visible curve. In the disclosure view the sample also decides the row.
    const auto pointOf = [&](int lead, std::int32_t s) {
        const std::int32_t value = signal.Value(s, lead);
        if (!m_view.Disclosure)
            return QPoint(m_view.SampleToX(s), m_view.LeadValueToY(value, lead));
        int px = 0, row = 0;
        m_view.SampleToPointFolded(s, px, row);
        return QPoint(px, m_view.ValueToY(value, row));
    };
    for (int lead = 0; lead < 3; ++lead) {
        if (!signal.HasLead(lead) || (m_view.Disclosure ? lead != m_view.ActiveLead : !m_view.LeadShown(lead)))
            continue;
        std::int32_t high = 0, low = 0;
        FindLeadExtremes(lead, first, last, high, low);
        const QPoint highPoint = pointOf(lead, high);
        const QPoint lowPoint = pointOf(lead, low);
        const int highDistance = std::abs(highPoint.x() - x) + std::abs(highPoint.y() - y);
        const int lowDistance = std::abs(lowPoint.x() - x) + std::abs(lowPoint.y() - y);
        const bool lowWins = lowDistance <= highDistance;
        const int distance = lowWins ? lowDistance : highDistance;
        // The strict comparison lets the earlier lead win when two leads are equally near.
        if (distance < best) {
            best = distance;
            bestSample = lowWins ? low : high;
            bestPoint = lowWins ? lowPoint : highPoint;
        }
    }
    // With the pointer at (100, 50), a peak at (103, 60) is 3 + 10 = 13 away and is taken; one at
    // (106, 60) is 16 away and is refused. With no usable lead, best is still the maximum and the
    // search fails too.
    if (best >= kReach)
        return false;
    HighlightRect = QRect(bestPoint - QPoint(kSquare / 2, kSquare / 2), bestPoint + QPoint(kSquare / 2, kSquare / 2));
    HoverSample = bestSample;
    return true;
}

void TEcgPointer::FindLeadExtremes(
    int lead, std::int32_t first, std::int32_t last, std::int32_t& maxSample, std::int32_t& minSample) const
{
    const render::TSignalFrames signal(m_study.Signal.get());
    // Each step reads both neighbours of s, so the first and last samples of the signal are left
    // out.
    const std::int64_t from = std::max<std::int64_t>(first, 1);
    const std::int64_t to = std::min<std::int64_t>(last, signal.Count - 2);
    // The fallback when the range has no local extreme, as on a steadily rising slope: 100 .. 107
    // gives 103. The sum is 64-bit so that large sample numbers can't overflow.
    maxSample = minSample = static_cast<std::int32_t>((std::int64_t(first) + last) / 2);
    if (signal.Empty() || !signal.HasLead(lead))
        return;
    std::int32_t highest = std::numeric_limits<std::int32_t>::min();
    std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
    for (std::int64_t s = from; s <= to; ++s) {
        const std::int32_t before = signal.Value(s - 1, lead);
        const std::int32_t here = signal.Value(s, lead);
        const std::int32_t after = signal.Value(s + 1, lead);
        // Equal neighbours are allowed, so a flat top counts, while the strict test against
        // highest keeps its first sample: in 3, 5, 5, 4 the first 5 is chosen.
        if (here >= before && here >= after && here > highest) {
            highest = here;
            maxSample = static_cast<std::int32_t>(s);
        }
        if (here <= before && here <= after && here < lowest) {
            lowest = here;
            minSample = static_cast<std::int32_t>(s);
        }
    }
}

QRect TEcgPointer::ComplexRect(const TComplex& complex, int pointerX) const
{
    const std::int32_t start = formats::ComplexStart(complex);
    const std::int32_t end = formats::ComplexEnd(complex);
    if (!m_view.Disclosure) {
        const int left = m_view.SampleToX(start);
        return QRect(QPoint(left, 3), QPoint(m_view.SampleToX(end), m_view.Height - 3));
    }
    int startX = 0, startRow = 0, endX = 0, endRow = 0;
    m_view.SampleToPointFolded(start, startX, startRow);
    m_view.SampleToPointFolded(end, endX, endRow);
    int row = startRow;
    int left = startX, right = endX;
    // The end lying left of the start means the extent wraps to the next row. With a row 1000
    // wide, a start at 980 and an end at 20, a pointer at 990 gets 980 .. 1020 on the start's row,
    // and a pointer at 5 gets -20 .. 20 on the end's row.
    if (endX < startX) {
        const int width = static_cast<int>(m_view.Width * m_view.Zoom);
        if (pointerX > endX) {
            right = endX + width;
        } else {
            row = endRow;
            left = startX - width;
        }
    }
    const int half = m_view.RowPitch / 2;
    return QRect(QPoint(left, row - half), QPoint(right, row + half));
}

QString TEcgPointer::DetailsText(const TComplex& complex) const
{
    TRecognize& results = *m_study.Results;
    std::string rhythm;
    if (const TViolate* base = results.Violates.FindBaseRhythm(complex.Position))
        rhythm = RhythmName(base->Type) + "\n—~\n";
    // Samples are 4 ms apart, so the rate is 60000 / (4 * Rr): an Rr of 200 shows 800 ms and 75
    // beats a minute. A zero Rr shows 0 for both instead of dividing by zero.
    const int rr = complex.Rr * 4;
    const int rate = rr != 0 ? 15000 / complex.Rr : 0;
    const std::string none = "—";
    // A zero onset or offset counts as not measured and shows a dash.
    const std::string pq = complex.QrsOnset != 0 && complex.POffset != 0
        ? core::Format("%d", std::abs(complex.QrsOnset - complex.POffset) * 4)
        : none;
    std::string qrs = none, qt = none;
    if (const QTQuant* quant = results.QtQuantAt(complex.Position); quant != nullptr && quant->Status() != 0) {
        qt = core::Format("%d", quant->Qt * 4);
        // QRS is what remains of QT without JT: a Qt of 100 and a Jt of 76 give 96 ms.
        qrs = core::Format("%d", (quant->Qt - quant->Jt) * 4);
    }
    const std::string text = core::Format("%sИнтервал RR (мс): ~%d\nМгновенная ЧСС (уд/мин): ~%d\nИнтервал PQ (мс): "
                                          "~%s\nДлительность QRS (мс): ~%s\nИнтервал QT (мс): ~%s",
        rhythm.c_str(), rr, rate, pq.c_str(), qrs.c_str(), qt.c_str());
    return AlignTextColumns(Qs(text), false);
}

bool TEcgPointer::SelectionInView() const
{
    const std::int32_t first = m_view.FirstVisible;
    const std::int32_t last = m_view.LastVisible;
    for (const TSelInterval& interval : m_study.Selection->Intervals) {
        // The first two tests catch an interval wider than the view, such as 500 .. 3000 around
        // 1000 .. 2000; the last two catch one lying inside it. Bounds are inclusive.
        const std::int32_t lower = interval.Lower(), upper = interval.Upper();
        if ((first >= lower && first <= upper) || (last >= lower && last <= upper) || (lower >= first && lower <= last)
            || (upper >= first && upper <= last))
            return true;
    }
    return false;
}
