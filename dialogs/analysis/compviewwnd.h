#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "dialogs/analysis/compviewmodel.h"
#include "widgets/pagepieces/reviewform.h"

class QToolButton;

// The form of the review windows that edit beats (the complex review window and the similar
// complexes window): the letter buttons "N" to "U" in the colours of their classes, the delete
// button, their context-menu entries, and the keys N, V, P, A, U and Delete (with "EcgHotKeys"),
// each running the model's command under the hourglass and then refreshing the window.
class TBeatReviewForm : public TReviewForm
{
public:
    std::array<QToolButton*, 5> LetterButtons {}; // ButtonN, ButtonV, ButtonP, ButtonA, ButtonU
    QToolButton* ButtonDel = nullptr;
    std::array<QAction*, 5> MenuLetters {};
    QAction* MenuDelete = nullptr;

    // Retypes the marked items to the letter of tag 0-4 ("N", "V", "P", "A", "U").
    void ButtonTypeClick(int tag);
    // Deletes the beats of the marked items; more than one asks "Удалить все выделенные комплексы?".
    void ButtonDelClick();

protected:
    // Adds the letter and delete buttons and, to the context menu, the letter entries, a separator
    // and "Удалить"; the subclass adds what follows.
    TBeatReviewForm(std::unique_ptr<TBeatReviewModel> model, const QString& countTitle, QWidget* owner,
        const TPageContext& context, const TReviewPlace& place, const TReviewFrame& frame = {});

    TBeatReviewModel& EditModel() { return static_cast<TBeatReviewModel&>(BaseModel()); }
    // A small button of the button row (23 x 22) with its hint.
    QToolButton* SmallButton(const QString& hint);
    // After a command that changed the study: the grid reloaded, labels, buttons and strip.
    virtual void AfterCommand();
    bool HotKey(QKeyEvent* event) override;
};

// The modal complex review window: the complexes a caller chose, as thumbnails, to retype to one
// of the five classes, delete, or go to. The caller sets the caption, OnChange, Complexes (beat
// positions), ClassLetter, the lead flags, TargetPosition and, when it wants, CurrentIndex, runs
// the window, and on modal result 1 moves to TargetPosition (or takes CurrentIndex). Edits reach
// the study at once; OnChange fires once per command that changed it.
class TCompViewWnd : public TBeatReviewForm
{
public:
    explicit TCompViewWnd(const TPageContext& context, QWidget* owner = nullptr, const TReviewPlace& place = {});

    TCompViewModel& Model;
    std::vector<std::int32_t>& Complexes;
    char& ClassLetter;
    std::int32_t& TargetPosition;
    std::int32_t& CurrentIndex;
    std::function<void()>& OnChange;

    void PrepareMenu() override;

protected:
    void RefreshButtons() override;
    void ArrangeButtons() override;
};
