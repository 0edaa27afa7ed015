#pragma once

#include "recorder/customexmodel.h"
#include "widgets/kit/fixeddialog.h"

class QCheckBox;
class QComboBox;
class TBevelBox;
struct TPageContext;

// "Дополнительные параметры": the recording options of a new study that only some recorders
// offer. The initialise window sets Model's capabilities, shows the window, and after "Ok" (1)
// reads Model's values; "Отмена" (2) leaves them as they were.
class TCustomExWnd : public TFixedDialog
{
public:
    explicit TCustomExWnd(const TPageContext& context, QWidget* parent = nullptr);

    TCustomExModel Model;

    QComboBox* ComboADCFreq = nullptr;
    QComboBox* ComboPaceFreq = nullptr;
    QCheckBox* CheckPiece = nullptr;
    QComboBox* ComboLimitRec = nullptr;
    TBevelBox* BevelExpress = nullptr;
    QCheckBox* CheckScreening = nullptr;
    QCheckBox* CheckOSD = nullptr;
    TBevelBox* BevelDynamic = nullptr;
    QComboBox* ComboGainOA = nullptr;
    QComboBox* ComboAccRange = nullptr;

    void ButtonOkClick() override;

private:
    void FormShow() override;
    void CheckPieceClick();
    // Puts the model's control state on the screen.
    void showModel();
};
