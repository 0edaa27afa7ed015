#pragma once

class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;
class TNumericEdit;
class TSlider;

// The trend controls of a page's "Параметры" panel, alike on the trends and the violations pages:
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
};

// Makes the controls on `panel`; `ticks` marks the scale slider every 10.
TTrendParamControls MakeTrendParamControls(QWidget* panel, bool ticks);
