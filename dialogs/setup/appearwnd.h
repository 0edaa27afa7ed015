#pragma once

#include <utility>
#include <vector>

#include "widgets/kit/fixeddialog.h"

#include "dialogs/setup/appearmodel.h"

class QCheckBox;
class QComboBox;
class TColorFrame;
class TColorTable;
class TNumericEdit;
class TSettingsStore;
struct TAppSettings;

// The modal dialog "Внешний вид": the display settings of the ECG panels, of the complexes,
// violations and quantum panels, and the colour scheme. Ok stores the sixteen display values and
// the scheme (settings, colour table and section "Preference") and answers 1; "Отмена" changes
// nothing. The opener then applies the colours to the pages.
class TAppearWnd : public TFixedDialog
{
public:
    TAppearWnd(TAppSettings& settings, TColorTable& colors, TSettingsStore& store, QWidget* parent = nullptr);

    TAppearModel Model;

    void GridComboChange(int type);

    // The controls the grid rule reaches; the others are named children ("HrateCheck",
    // "CompAmplCombo", "CompColsEdit", ...).
    QComboBox* GridCombo = nullptr;
    TNumericEdit* GridEdit = nullptr;
    TColorFrame* ColorFrame = nullptr;

private:
    void FormCreate();
    void ButtonOkClick();
    void showModel();

    TColorTable& m_colors;
    TSettingsStore& m_store;
    // Each control beside the model value it shows and takes back on Ok.
    std::vector<std::pair<QWidget*, int TAppearModel::*>> m_numbers;
    std::vector<std::pair<QCheckBox*, bool TAppearModel::*>> m_flags;
};
