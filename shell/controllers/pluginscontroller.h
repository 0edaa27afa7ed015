#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/setup/pluginsmodel.h"
#include "dialogs/setup/utilitiesmodel.h"
#include "formats/plugindata.h"
#include "shell/controllers/shellhost.h"

class QAction;
class QMenu;
struct TComplex;

// What the plug-ins, the utilities and the command interface ask of the main window beyond the
// shell's common calls.
class IPluginsHost : public IPagesShellHost
{
public:
    virtual void BringStQtResultsUpToDate() = 0;
    // The table of the host operations handed to every outside module.
    virtual const THostInterface* HostTable() const = 0;
    virtual void SetModified() = 0;
    // The check mark of "Выравнивание базовой линии".
    virtual void SetFlatBaseChecked(bool checked) = 0;
};

// The analysis plug-ins of "Анализ" and the patient diary of "Отчет" (section "Plugins"), the
// external utilities of "Утилиты" (section "Utilities"), and the beat and baseline operations that
// outside modules reach through the host table.
class TPluginsController
{
public:
    TPluginsController(TResearch* research, IPluginsHost& host);
    ~TPluginsController();
    TPluginsController(const TPluginsController&) = delete;
    TPluginsController& operator=(const TPluginsController&) = delete;

    // The plug-in items, rebuilt from the settings into `menu` before `before`; and their removal.
    void BuildPluginMenu(QMenu& menu, QAction* before);
    void ClearPluginMenu();
    // Each plug-in item is enabled as its plug-in answers while a study is open; with no study
    // every item is disabled and no plug-in is loaded.
    void EnablePluginItems();
    // Runs the plug-in of the item at `index`; the position it leaves is applied; a failure shows
    // "Ошибка запуска дополнительного модуля".
    void RunPlugin(int index);
    // The diary item is enabled as the diary library answers.
    void EnableDiaryItem(QAction& item);
    // The diary library run; its position is not applied and a failure shows nothing.
    void PrintDiary();
    // "Дополнительные модули...": the set-up dialog, then the items rebuilt after Ok.
    void SetupPlugins();

    // The utility items, rebuilt from the settings into `menu` before `before`, each with its title
    // and the icon theme's icon named after its program; and their removal.
    void BuildUtilitiesMenu(QMenu& menu, QAction* before);
    void ClearUtilitiesMenu();
    // Starts the utility of the item at `index`; "Ошибка запуска внешней утилиты" when it fails.
    void RunUtility(int index);
    // "Настройка внешних утилит...": the dialog, then the items rebuilt after Ok.
    void SetupUtilities();

    // The host operations (results as THostInterface states them).
    int32_t SetBaselineCorrection(bool on);
    int32_t AddComplex(const TComplex* record);
    int32_t ReplaceComplex(int32_t index, const TComplex* record);
    int32_t DeleteComplex(int32_t index);

private:
    // Items of a menu made from the settings, standing before one of its actions.
    struct TMenuItems
    {
        QMenu* Menu = nullptr;
        QAction* Before = nullptr;
        std::vector<QAction*> Actions; // in menu order, as the records
    };
    static void clearItems(TMenuItems& items);
    // The items of `records` (by their titles) before `before` in `menu`, each running `run` with
    // its index.
    template <class Record>
    void fillItems(TMenuItems& items, QMenu& menu, QAction* before, const std::vector<Record>& records,
        const QString& hint, void (TPluginsController::*run)(int));
    TResearch* openResearch() const;

    TResearch* m_research;
    IPluginsHost& m_host;
    TMenuItems m_pluginItems;
    std::vector<TPlugins> m_plugins; // the records of the plug-in items
    TMenuItems m_utilityItems;
    std::vector<TUtilities> m_utilities; // the records of the utility items
};
