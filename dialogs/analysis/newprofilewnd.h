#pragma once

#include "widgets/kit/fixeddialog.h"
#include "dialogs/analysis/profiles/newprofilemodel.h"

class QComboBox;
class QLineEdit;
struct TAppSettings;

// The modal dialog "Добавить профиль": the name of a new analysis profile and the stored profile
// (or recording set-up, with FromHeaders) it is based on. The caller sets Model.Title,
// Model.BaseName and Model.FromHeaders, shows it, and on 1 reads Model.Title and Model.BaseName.
class TNewProfileWnd : public TFixedDialog
{
public:
    // `files`: the profile files read for the list of bases.
    TNewProfileWnd(const ProfileDataFiles& files, TAppSettings& settings, QWidget* parent = nullptr);

    TNewProfileModel Model;

    // Controls (public for tests).
    QLineEdit* EditTitle = nullptr;
    QComboBox* ComboExists = nullptr;

    void FormShow() override;
    void EditTitleChange();
    void ButtonOkClick() override;

private:
    ProfileDataFiles m_files;
};
