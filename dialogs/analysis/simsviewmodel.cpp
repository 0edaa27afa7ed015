/*
 * Holds the found positions in three groups and applies the window's commands to the study's
 * complexes. The grid works on the shown group through the overridden position methods, so the
 * code that switches groups or reorders items saves the grid's current index into that group first
 * and calls Open afterwards. Items are added before Show, which records their order and the undo
 * depth that Sort and Undo rely on later. Edits go through the study's results and end in Changed,
 * while the item lists keep their positions.
 */
#include "dialogs/analysis/simsviewmodel.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "outside/vantarfix/vantarfix.h"
#include "study/research/research.h"

namespace {

// Limits an offset to the 16-bit range instead of letting the cast wrap: 40000 becomes 32767, not
// -25536.
std::int16_t toOffset(std::int64_t offset)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(
        offset, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

} // namespace

TSimsViewModel::TSimsViewModel(TResearch& study)
    : TBeatReviewModel(study)
{
    Grid = thumbs::TThumbGrid(thumbs::SimilarWindowShape());
}

void TSimsViewModel::SetResultArray(std::span<const TCorrectionResult> results)
{
    m_results.clear();
    m_results.reserve(results.size());
    for (const TCorrectionResult& r : results)
        m_results.push_back(TResultBounds { r.Position, r.QrsOnset, r.QrsEnd, r.TEnd });
}

void TSimsViewModel::AddItem(std::int32_t position, int group)
{
    // The fallback picks between groups 0 and 1; an item reaches group 2 when the caller names it.
    if (group < 0 || group >= GroupCount)
        group = Study().Results->FindComplex(position) != nullptr ? 0 : 1;
    m_groups[static_cast<std::size_t>(group)].ItemPositions.push_back(position);
}

bool TSimsViewModel::nearest(std::int32_t position, int& group, int& index) const
{
    std::int64_t best = -1;
    for (int g = 0; g < GroupCount; ++g) {
        const std::vector<std::int32_t>& items = Group(g).ItemPositions;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Widening to 64 bits keeps the subtraction from overflowing. The strict comparison
            // below lets the first of several equally near items win.
            const std::int64_t distance = std::llabs(std::int64_t { items[i] } - position);
            if (best < 0 || distance < best) {
                best = distance;
                group = g;
                index = static_cast<int>(i);
            }
        }
    }
    return best >= 0;
}

void TSimsViewModel::showAt(int group, int index)
{
    // Saves the place in the group being left. This comes before the new index is written, so the
    // requested index wins when both groups are the same, and before m_shown changes, because
    // shown() depends on it.
    if (Grid.Current() >= 0)
        shown().Current = Grid.Current();
    m_groups[static_cast<std::size_t>(group)].Current = index;
    m_shown = group;
    Open();
}

void TSimsViewModel::Show(int sortOrder)
{
    int group = 0;
    int index = 0;
    if (TargetPosition >= 0 && nearest(TargetPosition, group, index)) {
        m_groups[static_cast<std::size_t>(group)].Current = index;
        m_shown = group;
    }
    for (TGroup& g : m_groups)
        g.AddedOrder = g.ItemPositions;
    // The journal may already hold edits made before the window opened. Its present depth is the
    // floor below which Undo does not go.
    m_undoBase = Study().Results->Journal.Undo().size();
    // Opening precedes sorting because Sort starts by copying the grid's current index into the
    // shown group.
    Open();
    if (sortOrder != 0)
        Sort(sortOrder);
}

void TSimsViewModel::ShowGroup(int group)
{
    if (group >= 0 && group < GroupCount)
        showAt(group, Group(group).Current);
}

void TSimsViewModel::Sort(int sortOrder)
{
    if (Grid.Current() >= 0)
        shown().Current = Grid.Current();
    for (TGroup& g : m_groups) {
        const bool hasCurrent = g.Current >= 0 && g.Current < static_cast<int>(g.ItemPositions.size());
        // Sorting moves items, so the current one is remembered by its position and looked up
        // again afterwards. Among duplicates of that position the first becomes current.
        const std::int32_t current = hasCurrent ? g.ItemPositions[static_cast<std::size_t>(g.Current)] : 0;
        if (sortOrder == 0)
            g.ItemPositions = g.AddedOrder;
        else
            std::stable_sort(g.ItemPositions.begin(), g.ItemPositions.end(),
                [](std::int32_t a, std::int32_t b) { return std::llabs(a) < std::llabs(b); });
        if (hasCurrent) {
            const auto it = std::find(g.ItemPositions.begin(), g.ItemPositions.end(), current);
            g.Current = static_cast<int>(it - g.ItemPositions.begin());
        }
    }
    Open();
}

TComplex TSimsViewModel::MakeComplex(std::int32_t position, char letter) const
{
    TComplex beat;
    beat.Position = position;
    beat.Class = letter;
    const auto it = std::find_if(
        m_results.begin(), m_results.end(), [position](const TResultBounds& r) { return r.Position == position; });
    if (it != m_results.end()) {
        // Results hold absolute samples and a complex holds offsets: an onset of 990 for position
        // 1000 becomes -10. A TEnd of 0 is skipped, as it would otherwise give -1000.
        beat.QrsOnset = toOffset(std::int64_t { it->QrsOnset } - position);
        beat.QrsEnd = toOffset(std::int64_t { it->QrsEnd } - position);
        if (it->TEnd > 0)
            beat.TEnd = toOffset(std::int64_t { it->TEnd } - position);
    }
    return beat;
}

// The bound is set outright, not merely limited, so the caller must pass a complex that really
// reaches over the added one.
void TrimAround(TComplex& covering, const TComplex& added)
{
    if (covering.Position < added.Position) {
        const std::int64_t end = std::int64_t { formats::ComplexStart(added) } - 1 - covering.Position;
        // With covering at 1000 and the added complex starting at 1200, TEnd becomes 199. The
        // floor of 1 keeps the end after the complex's own position.
        covering.TEnd = toOffset(std::max<std::int64_t>(end, 1));
        if (covering.QrsEnd > covering.TEnd)
            covering.QrsEnd = covering.TEnd;
    } else {
        const std::int64_t start = std::int64_t { formats::ComplexEnd(added) } + 1 - covering.Position;
        covering.QrsOnset = toOffset(std::min<std::int64_t>(start, -1));
        // A POffset of 0 is left as it is. With a new onset of -99, a P offset of -50 moves to -99
        // and one of -150 stays.
        if (covering.POffset != 0 && covering.POffset > covering.QrsOnset)
            covering.POffset = covering.QrsOnset;
    }
}

bool TSimsViewModel::Retype(char letter)
{
    TRecognize& results = *Study().Results;
    std::vector<TComplex> added;
    bool changed = false;
    for (const int i : Grid.MarkedIndexes()) {
        const std::int32_t p = PositionAt(i);
        const std::int32_t index = results.FindComplexIndex(p);
        if (index < 0) {
            added.push_back(MakeComplex(p, letter));
            continue;
        }
        // Works on a copy, so the stored complex changes through ReplaceComplex and not behind its
        // back.
        TComplex copy = *results.Complexes[index];
        if (copy.Position == p) {
            if (copy.Class == letter)
                continue;
            copy.Class = letter;
        } else {
            added.push_back(MakeComplex(p, letter));
            TrimAround(copy, added.back());
        }
        results.ReplaceComplex(index, copy);
        changed = true;
    }
    if (!added.empty()) {
        // New complexes are collected and inserted together after the loop, so the lookups above
        // see no complex added by the same command.
        results.InsertComplexes(added);
        changed = true;
    }
    if (changed)
        Changed();
    return changed;
}

bool TSimsViewModel::DeleteMarked()
{
    if (deleteMarkedBeats().empty())
        return false;
    Changed();
    return true;
}

bool TSimsViewModel::CanUndo() const
{
    // Edits made before Show lie at or below the base and do not count.
    return Study().Results->Journal.Undo().size() > m_undoBase;
}

bool TSimsViewModel::Undo()
{
    if (!CanUndo())
        return false;
    const std::int32_t position = Study().Results->UndoLastEdit(m_undoBase);
    Study().Selection->IntervalsFromComplexes();
    int group = 0;
    int index = 0;
    // A negative position means there is no item to go to, so the shown group and its current item
    // stay.
    if (position >= 0 && nearest(position, group, index))
        showAt(group, index);
    Changed();
    return true;
}

TSimsViewModel::TButtons TSimsViewModel::Buttons() const
{
    TButtons b;
    const TRecognize& results = *Study().Results;
    for (const int i : Grid.MarkedIndexes()) {
        const TComplex* beat = results.FindComplex(PositionAt(i));
        const bool atComplex = beat != nullptr && beat->Position == PositionAt(i);
        // A letter is enabled when it would change at least one marked item. One item at a complex
        // enables all letters but its own; two with different letters enable them all. Delete
        // needs a complex exactly at an item, not one merely covering it.
        for (std::size_t l = 0; l < Letters.size(); ++l)
            b.Letter[l] = b.Letter[l] || !atComplex || beat->Class != Letters[l];
        b.Delete = b.Delete || atComplex;
        if (b.Delete && std::all_of(b.Letter.begin(), b.Letter.end(), [](bool on) { return on; }))
            break;
    }
    b.Undo = CanUndo();
    b.Go = GoEnabled();
    return b;
}
