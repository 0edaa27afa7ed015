#pragma once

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

    QComboBox* GridCombo = nullptr;
    TNumericEdit* GridEdit = nullptr;
    QCheckBox* HrateCheck = nullptr;
    QCheckBox* HintCheck = nullptr;
    QCheckBox* ShowQrsCheck = nullptr;
    QCheckBox* HideLeadCheck = nullptr;
    QCheckBox* HollowCheck = nullptr;
    QComboBox* CompAmplCombo = nullptr;
    QComboBox* CompSpeedCombo = nullptr;
    TNumericEdit* CompColsEdit = nullptr;
    TNumericEdit* ImposeDepthEdit = nullptr;
    QComboBox* VioAmplCombo = nullptr;
    QComboBox* VioSpeedCombo = nullptr;
    TNumericEdit* VioColsEdit = nullptr;
    QComboBox* QuantAmplCombo = nullptr;
    QComboBox* QuantSpeedCombo = nullptr;
    TColorFrame* ColorFrame = nullptr;

private:
    void FormCreate();
    void ButtonOkClick();
    void showModel();

    TColorTable& m_colors;
    TSettingsStore& m_store;
};
