#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "widgets/pagepieces/reviewmodel.h"

// What the review windows that edit beats share (the complex review window and the similar
// complexes window): the five class letters of the buttons, the change closure, the corner letter
// of an item (the class of the beat covering its position) and the two commands on the marked
// items, which the window runs under the hourglass.
class TBeatReviewModel : public TReviewModel
{
public:
    static constexpr std::array<char, 5> Letters { 'N', 'V', 'P', 'A', 'U' };

    using TReviewModel::TReviewModel;

    std::function<void()> OnChange; // after each command that changed the study

    // The class letter of the beat covering the item's position, "—" when none does.
    std::string CornerLetter(int index) const override;

    // Retypes the marked items to the letter; true when the study changed, OnChange then fired once.
    virtual bool Retype(char letter) = 0;
    // Deletes the beats of the marked items; true when there was one, OnChange then fired once.
    virtual bool DeleteMarked() = 0;

protected:
    void Changed() const
    {
        if (OnChange)
            OnChange();
    }
    // Deletes the beats of the marked items from the study, the last first, and returns the
    // marked indexes in ascending order (none marked: nothing deleted).
    std::vector<int> deleteMarkedBeats();
};

// The rules of the complex review window: a list of complexes chosen by the caller, given as the
// sample positions of the beats, reviewed as thumbnails, retyped to one of the five classes or
// deleted. Each command looks the beats up in the study again, so the list stays right when the
// caller re-runs the analysis (through OnChange) between two commands. Only this window removes
// items from its list: a complex leaves it when it is deleted, or retyped out of ClassLetter.
class TCompViewModel : public TBeatReviewModel
{
public:
    explicit TCompViewModel(TResearch& study);

    std::vector<std::int32_t> Complexes; // positions of the beats shown, in display order
    char ClassLetter = 0; // the class every listed complex has, 0 when mixed

    int Count() const override { return static_cast<int>(Complexes.size()); }
    std::int32_t PositionAt(int index) const override { return Complexes[static_cast<std::size_t>(index)]; }
    std::span<const std::int32_t> Positions() const override { return Complexes; }

    // Retypes every marked complex, from the last index to the first, whose beat has another
    // class; a complex leaves the list when ClassLetter is set and differs from the letter. True
    // when the study changed; then OnChange has fired once and, when the list became shorter,
    // the grid is rebuilt.
    bool Retype(char letter) override;
    // Deletes the beats of the marked complexes, from the last index to the first, and takes them
    // out of the list (the window asks first when there are several). True when anything was
    // deleted; then OnChange has fired once and the grid is rebuilt.
    bool DeleteMarked() override;

    struct TButtons
    {
        std::array<bool, 5> LetterVisible {};
        std::array<bool, 5> LetterEnabled {};
        bool Delete = false;
        bool Go = false;
    };
    TButtons Buttons() const;
    // The menu's check mark of a class: every marked complex has it.
    bool AllMarkedAre(char letter) const;

protected:
    int OpenIndex() const override;

private:
    // After removals: the first marked item (now the one after the removed ones), else the
    // current one, clamped, alone marked.
    void rebuild();
};

// Where the letter buttons go, right to left from the delete button: with c = the delete
// button's width + 1, the rightmost visible one at delete's left - 2c + 1, each next visible one
// c further left; a hidden button takes no room (it gets the place the next one takes).
std::array<int, 5> LetterButtonLefts(int deleteLeft, int deleteWidth, const std::array<bool, 5>& visible);
