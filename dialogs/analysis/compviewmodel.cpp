/*
 * Keeps a reviewed list of beat positions in step with the study while marked items are retyped or
 * deleted. Commands take the marked indexes from the grid, turn them into positions and look the
 * beats up afresh in the results. The change callback fires once the study and the list are both
 * edited, and only after that is the grid resized to a shortened list.
 */
#include "dialogs/analysis/compviewmodel.h"

#include <algorithm>

#include "study/research/research.h"

std::string TBeatReviewModel::CornerLetter(int index) const
{
    const TComplex* beat = Study().Results->FindComplex(PositionAt(index));
    return beat != nullptr ? std::string(1, beat->Class) : std::string("—");
}

std::vector<int> TBeatReviewModel::deleteMarkedBeats()
{
    const std::vector<int> marked = Grid.MarkedIndexes();
    for (auto it = marked.rbegin(); it != marked.rend(); ++it)
        Study().Results->DeleteComplexAt(PositionAt(*it));
    return marked;
}

TCompViewModel::TCompViewModel(TResearch& study)
    : TBeatReviewModel(study)
{
}

int TCompViewModel::OpenIndex() const
{
    // A target inside a listed beat opens at that beat; a beat that is not listed gives 0, and a
    // target no beat covers keeps CurrentIndex.
    const TComplex* beat = Study().Results->FindComplex(TargetPosition);
    if (beat == nullptr)
        return CurrentIndex;
    const auto it = std::find(Complexes.begin(), Complexes.end(), beat->Position);
    return it != Complexes.end() ? static_cast<int>(it - Complexes.begin()) : 0;
}

bool TCompViewModel::Retype(char letter)
{
    TRecognize& results = *Study().Results;
    const std::vector<int> marked = Grid.MarkedIndexes();
    bool changed = false;
    bool removed = false;
    // Going from the last index down keeps the smaller marked indexes valid after an erase: with 2
    // and 5 marked, erasing 5 leaves item 2 in place.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
        const std::int32_t index = results.FindComplexIndex(PositionAt(*it));
        if (index < 0)
            continue;
        TComplex copy = *results.Complexes[index];
        if (copy.Class == letter)
            continue;
        copy.Class = letter;
        results.ReplaceComplex(index, copy);
        changed = true;
        if (ClassLetter != 0 && ClassLetter != letter) {
            Complexes.erase(Complexes.begin() + *it);
            removed = true;
        }
    }
    if (!changed)
        return false;
    Changed();
    if (removed)
        rebuild();
    return true;
}

bool TCompViewModel::DeleteMarked()
{
    // Complexes must stay whole until this returns, because the deletion resolves each marked
    // index through PositionAt.
    const std::vector<int> marked = deleteMarkedBeats();
    if (marked.empty())
        return false;
    for (auto it = marked.rbegin(); it != marked.rend(); ++it)
        Complexes.erase(Complexes.begin() + *it);
    Changed();
    rebuild();
    return true;
}

void TCompViewModel::rebuild()
{
    // With 2 and 5 removed from 8 items, 2 is still the first mark and now names the former item
    // 3.
    const int first = Grid.FirstMarked();
    const int index = first >= 0 ? first : Grid.Current();
    Grid.SetCount(Count());
    Grid.ResetTo(index);
}

TCompViewModel::TButtons TCompViewModel::Buttons() const
{
    TButtons b;
    const bool any = Count() > 0;
    for (std::size_t i = 0; i < Letters.size(); ++i) {
        b.LetterVisible[i] = Letters[i] != ClassLetter;
        b.LetterEnabled[i] = b.LetterVisible[i] && any;
    }
    b.Delete = any;
    b.Go = GoEnabled();
    return b;
}

bool TCompViewModel::AllMarkedAre(char letter) const
{
    const std::vector<int> marked = Grid.MarkedIndexes();
    if (marked.empty())
        return false;
    for (const int i : marked) {
        const TComplex* beat = Study().Results->FindComplex(PositionAt(i));
        if (beat == nullptr || beat->Class != letter)
            return false;
    }
    return true;
}

std::array<int, 5> LetterButtonLefts(int deleteLeft, int deleteWidth, const std::array<bool, 5>& visible)
{
    const int c = deleteWidth + 1;
    std::array<int, 5> lefts {};
    // With delete at 300 and width 23, c is 24: the rightmost visible letter goes to 253, the next
    // one to 229.
    int x = deleteLeft - 2 * c + 1;
    for (int i = 4; i >= 0; --i) {
        lefts[i] = x;
        if (visible[i])
            x -= c;
    }
    return lefts;
}
