#pragma once

#include "dialogs/analysis/profiles/addagemodel.h"
#include "widgets/kit/fixeddialog.h"

class QLabel;
class TNumericEdit;
struct TAppSettings;

// The modal dialog "Возрастная категория": the upper age bound of a new age category. The caller
// sets Model.LowerAge, shows it, and on 1 reads Model.NewAge.
class TAddAgeWnd : public TFixedDialog
{
public:
    explicit TAddAgeWnd(TAppSettings& settings, QWidget* parent = nullptr);

    TAddAgeModel Model;

    // Controls (public for tests).
    QLabel* LabelMin = nullptr;
    TNumericEdit* EditAge = nullptr;

    void FormShow() override;
    void EditAgeChange();
    void ButtonOkClick() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
