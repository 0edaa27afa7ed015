#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "dialogs/analysis/compviewwnd.h"
#include "dialogs/analysis/simsviewmodel.h"

class QComboBox;
class QTabBar;
class QToolButton;

// The initial size of the similar complexes window: width = C x ((owner window width - 236) div
// C) + 32, height = width x screen height x 0.8884 / screen width (0.6663 without a screen
// width), halves up.
TReviewSize SimsWindowSize(int ownerWidth, int columns, int screenWidth, int screenHeight);

// The modal window "Похожие по форме комплексы QRS и фрагменты ЭКГ" over the results of a shape
// search. The caller sets OnChange, gives the results (SetResultArray copies what it needs, so the
// array may go away afterwards) and the items (AddItem), the lead flags and TargetPosition, runs
// the window, and on modal result 1 moves to TargetPosition. Edits reach the study at once;
// closing does not undo them. The stored state "SimsWndState" keeps the sort order.
class TSimsViewWnd : public TBeatReviewForm
{
public:
    static constexpr std::string_view StateName = "SimsWndState";
    static constexpr QSize MinimumSize { 600, 240 };

    explicit TSimsViewWnd(const TPageContext& context, QWidget* owner = nullptr, const TReviewPlace& place = {});

    TSimsViewModel& Model;
    std::int32_t& TargetPosition;
    std::function<void()>& OnChange;
    void SetResultArray(std::span<const TCorrectionResult> results) { Model.SetResultArray(results); }
    void AddItem(std::int32_t position, int group) { Model.AddItem(position, group); }

    QTabBar* TabControl = nullptr;
    QLabel* TitleSort = nullptr;
    QComboBox* ComboSort = nullptr;
    QToolButton* ButtonUndo = nullptr;
    QAction* MenuUndo = nullptr;
    // Set while the tabs are switched: the grid draws no thumbnail of a half-switched group.
    bool SuppressDraw = false;

    // "Отменить коррекцию": the last group of the window's own edits; the undone item's tab shown.
    void ButtonUndoClick();
    // Shows a group, which keeps its current item, marked alone.
    void TabControlChange(int group);
    void ComboSortChange(int index);
    void PrepareMenu() override;

protected:
    void RefreshButtons() override;
    void ArrangeButtons() override;
    void OpenItems() override;
    int GridTop() const override;
    void AfterCommand() override;

private:
    void showCurrentTab();
    bool m_opening = false;
};
