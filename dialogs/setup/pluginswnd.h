#pragma once

#include "widgets/kit/fixeddialog.h"
#include "dialogs/setup/pluginsmodel.h"
#include "widgets/kit/filedialogs.h"

class QListWidget;
class QToolButton;
class TSettingsStore;

// The modal dialog "Дополнительные модули анализа": the registered plug-ins by title, added from a
// ".plg" file (which must answer as a plug-in under a title not yet registered), removed and
// reordered. Nothing is stored before Ok, which writes section "Plugins" again, numbered 0 ..
// count - 1 in list order, and answers 1; Отмена answers 2 and stores nothing.
class TPluginsWnd : public TFixedDialog
{
public:
    // `probe` asks a file for its title (PluginProbe).
    TPluginsWnd(TAppSettings& settings, TSettingsStore& store, TPluginProbe probe, QWidget* parent = nullptr);

    TPluginsModel Model;

    // The file dialog; the program's unless a test puts its own.
    FileDialogShow ShowFileDialog;

    void ListBoxClick();
    void ButtonAppendClick();
    void ButtonDeleteClick();
    void ButtonUpClick();
    void ButtonDnClick();
    void ButtonOkClick() override;

    QListWidget* ListBox = nullptr;
    QToolButton* ButtonUp = nullptr;
    QToolButton* ButtonDn = nullptr;
    QToolButton* ButtonDelete = nullptr;

private:
    void fillList();
    void moveSelected(int direction);

    TSettingsStore& m_store;
    TPluginProbe m_probe;
};
