#pragma once

#include "dialogs/studybase/databasemodel.h"
#include "widgets/kit/fixeddialog.h"
#include "widgets/kit/filedialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;
class TNumericEdit;
class TSettingsStore;

// The modal dialog "База данных": the data folder, the folder of recorder memory images with the
// switch that keeps those images, and the automatic deletion of outdated recorder set-up
// information after a number of days. Nothing is stored before Ok; Ok refuses an empty or missing
// folder (a missing one may be created on the user's word) with the focus on that field, and
// otherwise takes the values into the settings, writes them and answers 1.
class TDatabaseWnd : public TFixedDialog
{
public:
    TDatabaseWnd(TAppSettings& settings, TSettingsStore& store, QWidget* parent = nullptr);
    ~TDatabaseWnd() override;

    // The folder browser; the program's unless a test puts its own.
    FileDialogShow ShowFileDialog;

    // The values the controls hold now.
    TDatabaseValues Values() const;

    void ButtonPathsClick(QComboBox* edit);
    void CheckAutoDeleteClick();
    void CheckImageSaveClick();
    void ButtonOkClick() override;

    QLabel* LabelDataPath = nullptr;
    QComboBox* EditDataPath = nullptr;
    QCheckBox* CheckAutoDelete = nullptr;
    QLabel* LabelDeleteAge = nullptr;
    QLabel* LabelDeleteAgeUnit = nullptr;
    TNumericEdit* EditDeleteAge = nullptr;
    QCheckBox* CheckImageSave = nullptr;
    QLabel* LabelImagePath = nullptr;
    QComboBox* EditImagePath = nullptr;
    QToolButton* ButtonImagePath = nullptr;

private:
    TSettingsStore& m_store;
};
