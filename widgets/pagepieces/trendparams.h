#pragma once

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QScrollBar;
class QWidget;
class TNumericEdit;
class TSlider;

// The trend controls of a page's "Параметры" panel, alike on the trends, violations, ST and QT pages:
// the averaging (its choice and the seconds of "Произвольное"), the row scale and the fixed
// heart-rate row, laid out at the panel's fixed places. The page connects them to its own handlers.
struct TTrendParamControls
{
    QLabel* MeanLabel = nullptr;
    QLabel* SecsLabel = nullptr;
    QComboBox* MeanCombo = nullptr; // index = TTrendAveraging; "Автоматическое" at first
    TNumericEdit* MeanEdit = nullptr; // 10..3600 seconds, 120 at first
    QLabel* ScaleLabel = nullptr;
    TSlider* ScaleSlider = nullptr; // 50..200, 109 at first
    QCheckBox* FixHrtCheck = nullptr;

    // Follows the panel's width: the averaging box and the slider stretch, the seconds keep to the
    // right edge.
    void Arrange(int panelWidth) const;
};

// Makes the controls on `panel`; `ticks` marks the scale slider every 10.
TTrendParamControls MakeTrendParamControls(QWidget* panel, bool ticks);

// The horizontal scroll bar of a page's trend rows ("ScrollBar") on `panel`: steps of 4 and 16
// points, never taking the focus.
QScrollBar* MakeTrendScrollBar(QWidget* panel);
// The scroll bar over its panel's height and width but for a square at the right end.
void FitTrendScrollBar(QScrollBar* bar);

// The items of a page's trend popup that go with these controls: the submenu "Усреднение трендов"
// with the fixed averagings (1 and 2 minutes, automatic: the first three of MeanCombo) and, after
// a separator, the check item "Зафиксировать тренд ЧСС".
struct TTrendMenuItems
{
    QMenu* Means = nullptr;
    std::array<QAction*, 3> Mean {};
    QAction* FixHrt = nullptr;

    // As the popup opens: the items show the controls' states.
    void Follow(const QComboBox* meanCombo, const QCheckBox* fixHrtCheck) const;
};

// Appends the items to `menu`. A fixed averaging chosen goes to `meanChosen` with its MeanCombo
// index; the check item turns `fixHrtCheck` over and then calls `fixHrtClicked`, as a click on
// the box would.
TTrendMenuItems AddTrendMenuItems(QMenu* menu, std::function<void(int meanItem)> meanChosen, QCheckBox* fixHrtCheck,
    std::function<void()> fixHrtClicked);
