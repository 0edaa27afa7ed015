#pragma once

#include <utility>
#include <vector>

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

    // The boxes the layout shows or moves; the lists and check boxes are named children
    // ("ComboADCFreq", "CheckPiece", ...).
    TBevelBox* BevelExpress = nullptr;
    TBevelBox* BevelDynamic = nullptr;

    void ButtonOkClick() override;

private:
    void FormShow() override;
    void CheckPieceClick();
    // Puts the model's control state on the screen.
    void showModel();

    // Each control beside the model state it shows.
    std::vector<std::pair<QComboBox*, TCustomExModel::TCombo TCustomExModel::*>> m_combos;
    std::vector<std::pair<QCheckBox*, TCustomExModel::TCheck TCustomExModel::*>> m_checks;
};
