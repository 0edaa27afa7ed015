#pragma once

#include <functional>
#include <string>

#include "widgets/kit/fixeddialog.h"
#include "dialogs/setup/utilitiesmodel.h"
#include "widgets/kit/filedialogs.h"

class QLineEdit;
class QListWidget;
class QToolButton;
class TSettingsStore;

// The modal dialog "Внешние утилиты": the registered utilities with their title, program file,
// command line and working folder. Nothing is stored before Ok, which refuses a utility without
// a title (it is selected and the user asked for one) and otherwise writes section "Utilities"
// again in list order and answers 1.
class TUtilitiesWnd : public TFixedDialog
{
public:
    TUtilitiesWnd(TAppSettings& settings, TSettingsStore& store, QWidget* parent = nullptr);

    TUtilitiesModel Model;

    // Seams: the file and folder dialogs and the description of a program file; the program's
    // unless a test puts its own.
    FileDialogShow ShowFileDialog;
    std::function<std::string(const std::string& file)> FileDescription;

    void ListBoxClick();
    void ButtonModuleClick();
    void ButtonPathClick();
    void ButtonAppendClick();
    void ButtonDeleteClick();
    void ButtonUpClick();
    void ButtonDnClick();
    void ButtonOkClick();

    QLineEdit* EditTitle = nullptr;
    QLineEdit* EditModule = nullptr;
    QToolButton* ButtonModule = nullptr;
    QLineEdit* EditParams = nullptr;
    QLineEdit* EditPath = nullptr;
    QToolButton* ButtonPath = nullptr;
    QListWidget* ListBox = nullptr;
    QToolButton* ButtonUp = nullptr;
    QToolButton* ButtonDn = nullptr;
    QToolButton* ButtonDelete = nullptr;

private:
    void EnableEditors(bool on);
    void EditsChange(QLineEdit* changed);
    bool chooseProgram(std::string& fileName, const std::string& initialFolder);
    void fillList();
    void select(int line);

    TSettingsStore& m_store;
};
