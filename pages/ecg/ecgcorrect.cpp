/*
 * Lets the user move the four markers of one selected beat and carries the result over to the
 * whole selection. UpdateCorrectPanel places the markers and has to run before the mouse methods
 * use them. MouseMove arms a marker, MouseDown copies the shown beat into the drag state, further
 * moves change only that copy, and MouseUp writes it to the beat list. The current index is the
 * page's own variable, held by reference, so stepping and clamping here move it for the page too.
 */
#include "pages/ecg/ecgcorrect.h"

#include <algorithm>
#include <vector>

#include "pages/ecg/ecgedit.h"
#include "pages/ecg/ecgsims.h"
#include "render/small/smallview.h"
#include "study/recognize/beats/selector.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "widgets/pagepieces/pagecontext.h"

namespace {

constexpr std::int32_t kJPointDelay = 8; // samples from the QRS end to the J point
constexpr int kFirstOnsetReach = 60; // pixels before R at the start of the beat list
constexpr int kLastTEndReach = 160; // pixels after R at its end
// The largest distance in pixels, to either side of a drawn marker, at which the pointer arms it.
constexpr int kGrabDistance = 2;
constexpr int kPaintBorder = 2;

} // namespace

// The study, the dialogs and the index are kept by reference and must outlive the model.
TEcgCorrectModel::TEcgCorrectModel(TResearch& study, IDialogHost& dialogs, int& currentIndex)
    : m_study(study)
    , m_dialogs(dialogs)
    , m_currentIndex(currentIndex)
{
}

std::array<std::int32_t, 4> TEcgCorrectModel::MarkerSamples(const TComplex& c)
{
    const std::int32_t p = c.Position;
    // A zero offset counts as not set, so the T end falls back to the QRS end and then to R
    // itself. With Position 1000, QrsEnd 12 and TEnd 80, the J point is at 1020 and the T end at
    // 1080.
    const std::int32_t tEnd = c.TEnd != 0 ? p + c.TEnd : c.QrsEnd != 0 ? p + c.QrsEnd : p;
    return { formats::ComplexStart(c), p, p + c.QrsEnd + kJPointDelay, tEnd };
}

QString TEcgCorrectModel::MarkerHint(int marker)
{
    switch (marker) {
    case 0:
        return QStringLiteral("Начало QRS|");
    case 1:
        return QStringLiteral("Вершина зубца R|");
    case 2:
        return QStringLiteral("Точка J|");
    case 3:
        return QStringLiteral("Конец зубца T|");
    default:
        return {};
    }
}

// The current index counts within the selection, while the result is an index into the beat list:
// with beats 4, 7 and 9 selected, current index 1 gives 7. Both are checked, since either list may
// have shrunk since the index was set.
std::int32_t TEcgCorrectModel::ShownIndex() const
{
    const std::vector<std::int32_t>& selected = m_study.Selection->Complexes;
    if (m_currentIndex < 0 || m_currentIndex >= static_cast<int>(selected.size()))
        return -1;
    const std::int32_t index = selected[static_cast<std::size_t>(m_currentIndex)];
    return m_study.Results->Complexes.At(index) != nullptr ? index : -1;
}

TCorrectPanelState TEcgCorrectModel::UpdateCorrectPanel()
{
    TCorrectPanelState state;
    const auto k = static_cast<int>(m_study.Selection->Complexes.size());
    // Pulls the index back after the selection became shorter, and turns -1 into 0 once something
    // is selected.
    if (k > 0)
        m_currentIndex = std::clamp(m_currentIndex, 0, k - 1);
    const TComplex* shown = m_study.Results->Complexes.At(ShownIndex());
    if (k > 0 && shown != nullptr) {
        state.Label = QString::number(m_currentIndex + 1) + QLatin1Char('/') + QString::number(k);
        state.ButtonsEnabled = true;
        state.ClassButton = EcgClassItem(shown->Class);
        state.UpDownEnabled = k > 1;
        if (View != nullptr) {
            View->SetLabel(0, state.Label);
            View->SetPosition(shown->Position);
            const std::array<std::int32_t, 4> samples = MarkerSamples(*shown);
            for (std::size_t m = 0; m < samples.size(); ++m)
                MarkerX[m] = View->SampleToX(samples[m]);
        }
        return state;
    }
    // Reached when nothing is selected or the current entry names no beat. The returned state
    // keeps its defaults, and the view is told to show no position.
    m_currentIndex = -1;
    if (View != nullptr) {
        View->SetLabel(0, state.Label);
        View->SetPosition(-1);
    }
    return state;
}

// Gives the lowest and highest x the marker may take. The neighbours are found through DragIndex,
// so this is meaningful only during a drag, and View must not be null.
std::array<int, 2> TEcgCorrectModel::bounds(int marker) const
{
    const TComplexList& beats = m_study.Results->Complexes;
    const TComplex* previous = beats.At(DragIndex - 1);
    const TComplex* next = beats.At(DragIndex + 1);
    switch (marker) {
    case 0: {
        const int lower = previous != nullptr ? View->SampleToX(formats::ComplexEnd(*previous)) + 1
                                              : MarkerX[1] - kFirstOnsetReach;
        // With R at x 200 and no previous beat the range is 140 to 199. With R at 50 the lower end
        // would be -10 and is raised to 4.
        return { std::max(lower, 4), MarkerX[1] - 1 };
    }
    case 1:
        return { MarkerX[0] + 1, MarkerX[2] - 1 };
    case 2:
        return { MarkerX[1] + 1, MarkerX[3] - 1 };
    default: {
        const int upper
            = next != nullptr ? View->SampleToX(formats::ComplexStart(*next)) - 1 : MarkerX[1] + kLastTEndReach;
        return { MarkerX[2] + 1, std::min(upper, PaintWidth - 9) };
    }
    }
}

// Works in two modes: without a press it only chooses the armed marker, and during a drag it moves
// that marker and updates DragCopy. The beat list is not touched in either.
bool TEcgCorrectModel::MouseMove(int x)
{
    if (View == nullptr || m_currentIndex < 0)
        return false;
    if (!MarkerDragging) {
        int nearest = 0;
        for (int m = 1; m < 4; ++m)
            if (std::abs(x - (MarkerX[m] + kPaintBorder)) < std::abs(x - (MarkerX[nearest] + kPaintBorder)))
                nearest = m;
        // The drawing border is added because the pointer is compared with the marker as drawn: a
        // marker at 100 appears at 102 and is armed from 100 to 104.
        const int armed = std::abs(x - (MarkerX[nearest] + kPaintBorder)) <= kGrabDistance ? nearest : -1;
        const bool changed = armed != DragMarker;
        DragMarker = armed;
        return changed;
    }
    if (DragMarker < 0)
        return false;
    const std::array<int, 2> range = bounds(DragMarker);
    // The lower bound is applied last, so it wins if the neighbours leave no room between the
    // bounds.
    MarkerX[DragMarker] = std::max(std::min(x + GrabOffset, range[1]), range[0]);
    // The offsets are relative to R, so all of them are derived again on each move. Dragging R
    // alone therefore changes every offset while the other three points keep their places.
    const std::int32_t position = View->XToSample(MarkerX[1]);
    DragCopy.Position = position;
    DragCopy.POffset = static_cast<std::int16_t>(View->XToSample(MarkerX[0]) - position);
    // The J marker stands 8 samples after the QRS end, so the delay is taken off again: J at 1020
    // with R at 1000 gives QrsEnd 12.
    DragCopy.QrsEnd = static_cast<std::int16_t>(View->XToSample(MarkerX[2]) - kJPointDelay - position);
    DragCopy.TEnd = static_cast<std::int16_t>(View->XToSample(MarkerX[3]) - position);
    return true;
}

void TEcgCorrectModel::MouseDown(int x)
{
    if (DragMarker < 0)
        return;
    DragIndex = ShownIndex();
    const TComplex* shown = m_study.Results->Complexes.At(DragIndex);
    if (shown == nullptr)
        return;
    DragCopy = *shown;
    DragOrigin = shown->Position;
    MarkerDragging = true;
    // Keeps the marker from jumping to the pointer: pressing at 103 on a marker at 100 gives -3,
    // and moving to 110 puts the marker at 107.
    GrabOffset = MarkerX[DragMarker] - x;
}

void TEcgCorrectModel::resetDrag()
{
    DragIndex = -1;
    DragMarker = -1;
    MarkerDragging = false;
    DragOrigin = 0;
}

void TEcgCorrectModel::MouseUp()
{
    if (!MarkerDragging)
        return;
    TRecognize& results = *m_study.Results;
    if (results.Complexes.At(DragIndex) != nullptr) {
        // The other beats move by the same number of samples, not to the same place: R dragged
        // from 1000 to 1004 shifts each selected beat by 4.
        const std::int32_t shift = DragOrigin != 0 ? DragCopy.Position - DragOrigin : 0;
        const std::vector<std::int32_t> selected = m_study.Selection->Complexes;
        for (auto at = selected.rbegin(); at != selected.rend(); ++at) {
            const TComplex* complex = results.Complexes.At(*at);
            if (complex == nullptr)
                continue;
            TComplex copy = *complex;
            copy.Position += shift;
            copy.POffset = DragCopy.POffset;
            copy.QrsEnd = DragCopy.QrsEnd;
            copy.TEnd = DragCopy.TEnd;
            // The new start of the extent may now lie after the old QRS onset, which is then moved
            // up to it: POffset -20 turns an onset of -30 into -20.
            copy.QrsOnset = std::max(copy.QrsOnset, copy.POffset);
            // A J marker dragged closer to R than the delay gives a QrsEnd below 1, for instance 5
            // - 8 = -3, which is raised to 1. The limit by TEnd comes second and so has the last
            // word.
            copy.QrsEnd = std::max<std::int16_t>(copy.QrsEnd, 1);
            copy.QrsEnd = std::min(copy.QrsEnd, copy.TEnd);
            results.ReplaceComplex(*at, copy);
        }
        m_study.Selection->IntervalsFromComplexes();
    }
    // The drag ends before the callbacks run, so a panel update started by them finds no marker
    // armed.
    resetDrag();
    if (Repaint)
        Repaint();
    if (ComplexesChanged)
        ComplexesChanged(0);
}

// At either end of the selection nothing happens, not even a repaint.
void TEcgCorrectModel::Step(int direction)
{
    const auto k = static_cast<int>(m_study.Selection->Complexes.size());
    if (direction > 0 && m_currentIndex < k - 1)
        ++m_currentIndex;
    else if (direction < 0 && m_currentIndex > 0)
        --m_currentIndex;
    else
        return;
    if (const TComplex* shown = m_study.Results->Complexes.At(ShownIndex()); shown != nullptr && MoveTo)
        MoveTo(shown->Position);
    if (Repaint)
        Repaint();
}

// RunBusy has to finish the work before it returns, because the work passed in refers to the
// caller's local variables.
void TEcgCorrectModel::busy(const std::function<void()>& work)
{
    if (RunBusy)
        RunBusy(work);
    else
        work();
}

void TEcgCorrectModel::Retype(char letter)
{
    TRecognize& results = *m_study.Results;
    busy([&] {
        for (const std::int32_t index : m_study.Selection->Complexes) {
            const TComplex* complex = results.Complexes.At(index);
            // Beats that already have the class are passed over, so no needless replacement is
            // journalled.
            if (complex == nullptr || complex->Class == letter)
                continue;
            TComplex copy = *complex;
            copy.Class = letter;
            results.ReplaceComplex(index, copy);
        }
    });
    if (ComplexesChanged)
        ComplexesChanged(0);
}

void TEcgCorrectModel::Delete()
{
    TSelector& selection = *m_study.Selection;
    if (selection.Complexes.size() != 1
        && m_dialogs.ShowMessage(QStringLiteral("Удалить все выделенные комплексы?"), QStringLiteral("Удаление"), 3)
            != 6)
        return;
    TRecognize& results = *m_study.Results;
    busy([&] {
        // Runs from the last beat to the first, because a deletion moves the later beats down:
        // after deleting 4, index 7 would name the beat that used to be 8.
        const std::vector<std::int32_t> selected = selection.Complexes;
        for (auto at = selected.rbegin(); at != selected.rend(); ++at)
            if (results.Complexes.At(*at) != nullptr)
                results.DeleteComplex(*at);
        selection.Clear();
        // Clear keeps the indexes of a selection without intervals, which now name other beats.
        selection.Complexes.clear();
    });
    if (ComplexesChanged)
        ComplexesChanged(0);
}

void TEcgCorrectModel::ShowAll()
{
    if (ShownIndex() < 0 || CompView == nullptr)
        return;
    const TRecognize& results = *m_study.Results;
    TCompViewRequest request;
    for (const std::int32_t index : m_study.Selection->Complexes)
        if (const TComplex* complex = results.Complexes.At(index))
            request.Positions.push_back(complex->Position);
    request.CurrentIndex = m_currentIndex;
    if (View != nullptr)
        request.Leads = { View->ShowLead1, View->ShowLead2, View->ShowLead3 };
    request.Position = Position;
    // Both start from the current values and are handed to the window to be changed; the choice is
    // taken over only when the result is 1.
    std::int32_t chosen = m_currentIndex;
    std::int32_t target = Position;
    const int result = CompView->Execute(request, chosen, target, [this] {
        if (ComplexesChanged)
            ComplexesChanged(0);
    });
    if (result == 1) {
        m_currentIndex = chosen;
        if (const TComplex* shown = results.Complexes.At(ShownIndex()); shown != nullptr && MoveTo)
            MoveTo(shown->Position);
    }
    resetDrag();
    if (Repaint)
        Repaint();
}

// Relies on UpdateCorrectPanel having set the index to -1 when no beat is shown.
TCorrectMenuState TEcgCorrectModel::MenuRules() const
{
    const bool shown = m_currentIndex >= 0;
    const TSelector& selection = *m_study.Selection;
    return { shown, shown, shown && selection.ComplexMode, shown && !selection.Intervals.empty() };
}

void TEcgCorrectModel::ClearShown()
{
    const TComplex* shown = m_study.Results->Complexes.At(ShownIndex());
    if (!m_study.Selection->ComplexMode || shown == nullptr)
        return;
    // RemoveAt is given the sample of the R peak, not an index.
    m_study.Selection->RemoveAt(shown->Position);
    if (Repaint)
        Repaint();
}
