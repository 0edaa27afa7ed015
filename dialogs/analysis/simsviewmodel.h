#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "dialogs/analysis/compviewmodel.h"

struct TComplex;
struct TCorrectionResult;

// The rules of the similar complexes window, without a widget: the items a shape search found,
// as sample positions in three groups (at existing complexes, on unmarked ECG, possible R on T),
// one group shown at a time in the grid; retyping the marked items (an item without a complex
// becomes one), deleting their complexes, undoing the window's own edits, and sorting. The
// window never adds or removes items: an item whose complex was deleted stays, showing "—".
class TSimsViewModel : public TBeatReviewModel
{
public:
    static constexpr int GroupCount = 3;

    // The bounds the search gave for an item, in absolute samples (TEnd meaningful above 0).
    struct TResultBounds
    {
        std::int32_t Position = 0;
        std::int32_t QrsOnset = 0;
        std::int32_t QrsEnd = 0;
        std::int32_t TEnd = 0;
    };

    struct TGroup
    {
        std::vector<std::int32_t> ItemPositions; // display order
        std::vector<std::int32_t> AddedOrder; // order of addition, taken when the window opens
        int Current = 0; // the group's current item
    };

    explicit TSimsViewModel(TResearch& study);

    // Copies the bounds of the search's results: the caller may free its array afterwards.
    void SetResultArray(std::span<const TCorrectionResult> results);
    const std::vector<TResultBounds>& Results() const { return m_results; }
    // Appends a position to group 0-2; any other group: 0 when a complex covers it, else 1.
    void AddItem(std::int32_t position, int group);

    const TGroup& Group(int group) const { return m_groups[static_cast<std::size_t>(group)]; }
    int ShownGroup() const { return m_shown; }

    int Count() const override { return static_cast<int>(shown().ItemPositions.size()); }
    std::int32_t PositionAt(int index) const override { return shown().ItemPositions[static_cast<std::size_t>(index)]; }
    std::span<const std::int32_t> Positions() const override { return shown().ItemPositions; }

    // Showing: the item nearest TargetPosition over all groups (the first on ties, groups in
    // order) current and its group shown; AddedOrder copied; the undo base taken; the sort
    // applied when it is by time.
    void Show(int sortOrder);
    // Shows another group, each group keeping its current item, marked alone.
    void ShowGroup(int group);
    // 0: by similarity (the order of addition), 1: by time; every group keeps its current item.
    void Sort(int sortOrder);

    // Retypes the marked items in index order: an item without a complex becomes a new one
    // (bounds from the results), a complex at the item gets the letter, a complex reaching over
    // the item from elsewhere is trimmed to make room for the new one. True when the study
    // changed; OnChange has then fired once.
    bool Retype(char letter) override;
    // Deletes the complex covering each marked item, from the last index down. True when there
    // was a marked item; OnChange has then fired.
    bool DeleteMarked() override;
    // Undo is offered only for the edits made since the window was shown.
    bool CanUndo() const;
    // Takes back the last group of the window's edits; the item nearest the undone position
    // becomes current with its group shown. True when undone; OnChange has then fired.
    bool Undo();
    std::size_t UndoBase() const { return m_undoBase; }

    struct TButtons
    {
        std::array<bool, 5> Letter {};
        bool Delete = false;
        bool Undo = false;
        bool Go = false;
    };
    TButtons Buttons() const;

    // A complex for an item: zero but position and letter, bounds from the first result at it.
    TComplex MakeComplex(std::int32_t position, char letter) const;

protected:
    int OpenIndex() const override { return shown().Current; }

private:
    TGroup& shown() { return m_groups[static_cast<std::size_t>(m_shown)]; }
    const TGroup& shown() const { return m_groups[static_cast<std::size_t>(m_shown)]; }
    // The group and index of the item nearest the position; false without items.
    bool nearest(std::int32_t position, int& group, int& index) const;
    void showAt(int group, int index);

    std::array<TGroup, GroupCount> m_groups;
    std::vector<TResultBounds> m_results;
    int m_shown = 0;
    std::size_t m_undoBase = 0;
};

// Trims a complex `covering` that reaches over the new complex `added` so that the two no longer
// overlap: lying before, its T end (and QRS end beyond it) ends one sample before `added`
// starts; lying after, its QRS onset (and a P wave after it) starts one sample after `added` ends.
void TrimAround(TComplex& covering, const TComplex& added);
