#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "dialogs/compviewmodel.h"
#include "pages/common/reviewform.h"

class QToolButton;

// The modal complex review window: the complexes a caller chose, as thumbnails, to retype to one
// of the five classes, delete, or go to. The caller sets the caption, OnChange, Complexes (beat
// positions), ClassLetter, the lead flags, TargetPosition and, when it wants, CurrentIndex, runs
// the window, and on modal result 1 moves to TargetPosition (or takes CurrentIndex). Edits reach
// the study at once; OnChange fires once per command that changed it.
class TCompViewWnd : public TReviewForm
{
public:
    explicit TCompViewWnd(TResearch& study, QWidget* owner = nullptr, const TReviewContext& context = {});

    TCompViewModel& Model;
    std::vector<std::int32_t>& Complexes;
    char& ClassLetter;
    std::int32_t& TargetPosition;
    std::int32_t& CurrentIndex;
    std::function<void()>& OnChange;

    std::array<QToolButton*, 5> LetterButtons {}; // ButtonN, ButtonV, ButtonP, ButtonA, ButtonU
    QToolButton* ButtonDel = nullptr;
    std::array<QAction*, 5> MenuLetters {};
    QAction* MenuDelete = nullptr;

    // Retypes the marked complexes to the letter of tag 0-4 ("N", "V", "P", "A", "U").
    void ButtonTypeClick(int tag);
    // Deletes the marked complexes; more than one asks "Удалить все выделенные комплексы?" first.
    void ButtonDelClick();
    void PrepareMenu() override;

protected:
    void RefreshButtons() override;
    void ArrangeButtons() override;
    bool HotKey(QKeyEvent* event) override;

private:
    void afterCommand();
};
