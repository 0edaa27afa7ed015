#pragma once

#include <array>

#include "widgets/kit/fixeddialog.h"
#include "dialogs/setup/hissetupmodel.h"
#include "widgets/kit/filedialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TNumericEdit;
class TSettingsStore;

// The modal dialog "Интеграция в госпитальную информационную систему": the GDT file exchange, the
// HL7 server and the shared export folder, one page each. Nothing is stored before Ok; Ok refuses
// a folder that does not exist and is not created on the user's word (the dialog stays open on
// that page), and otherwise takes the values into the settings, writes them and answers 1.
class THISSetupWnd : public TFixedDialog
{
public:
    THISSetupWnd(TGdtSettings& gdt, TAppSettings& settings, TSettingsStore& store, QWidget* parent = nullptr);
    ~THISSetupWnd() override;

    // The folder browser; the program's unless a test puts its own.
    FileDialogShow ShowFileDialog;

    // The values the controls hold now.
    THisSetupValues Values() const;

    void ButtonBrowseClick(QToolButton* button);
    void CheckInPortClick();
    // An address edit left: its number clamped to 0..255.
    void EditIPExit(QLineEdit* edit);
    void ButtonOkClick() override;

    QTabWidget* PageControl = nullptr;

    QWidget* TabGDT = nullptr;
    QLabel* LabelSyncPath = nullptr;
    QComboBox* EditSyncPath = nullptr;
    QToolButton* ButtonBrowse = nullptr;
    QComboBox* EditRemoteName = nullptr;
    QComboBox* EditRemoteId = nullptr;
    QComboBox* EditLocalName = nullptr;
    QComboBox* EditLocalId = nullptr;

    std::array<QLineEdit*, 4> EditIP {};
    TNumericEdit* EditOutPort = nullptr;
    QCheckBox* CheckAECG = nullptr;
    QCheckBox* CheckInPort = nullptr;
    TNumericEdit* EditInPort = nullptr;

    QWidget* TabShare = nullptr;
    QLabel* LabelSharePath = nullptr;
    QComboBox* EditSharePath = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createGdtPage();
    void createHl7Page();
    void createSharePage();

    TGdtSettings& m_gdt;
    TSettingsStore& m_store;
};
