#pragma once

#include <cstdint>

#include "widgets/kit/fixeddialog.h"
#include "dialogs/setup/userscalemodel.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class TNumericEdit;
class TSettingsStore;
class TSlider;

// The modal dialog "Масштаб панели ЭКГ": an amplitude or a speed of the ECG strip that is not
// among the offered ones, optionally kept as a user value, and the user values to delete. The
// caller sets AmplitudeMode and Value (mm/mV, or tenths of mm/s), shows the dialog and after
// result 1 reads Value and rebuilds its lists from the settings' value lists.
class TUserScaleWnd : public TFixedDialog
{
public:
    TUserScaleWnd(TAppSettings& settings, TSettingsStore& store, QWidget* parent = nullptr);

    bool AmplitudeMode = true;
    int32_t Value = 0;

    TUserScaleModel Model;

    void FormShow() override;
    void DelButtonClick();
    void ButtonOkClick();

    QLabel* KindLabel = nullptr;
    TNumericEdit* ValueEdit = nullptr;
    TSlider* Slider = nullptr;
    QCheckBox* SaveCheck = nullptr;
    QListWidget* ListBox = nullptr;
    QToolButton* DelButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillList();

    TSettingsStore& m_store;
};
