#pragma once

#include <QString>

class QAction;
class QComboBox;
class QMainWindow;
class QMenu;
class QToolBar;
class QLabel;
class TDateTimeEdit;

// The main window's menu bar and tool bar. Each tool button shares the caption, hint and action of
// its menu item, so enabling, checking and hiding an item does the same to its button. Hints have
// the form "short|long": the short part is the tooltip, the long part goes to the status line.
struct TMainMenus
{
    // Builds the seven menus and the tool bar into the window.
    void Build(QMainWindow* window);

    // Sets the action's hint in the "short|long" form.
    static void SetHint(QAction* action, const QString& hint);

    QMenu* MenuMonitor = nullptr; // "Монитор"
    QMenu* MenuResearch = nullptr; // "Исследование"
    QMenu* MenuAnalysis = nullptr; // "Анализ"
    QMenu* MenuReport = nullptr; // "Отчет"
    // "Утилиты": the registered utilities (filled by the main window), then MenuSeparatorUtils and
    // MenuUtilsSetup, which stay its last two items.
    QMenu* MenuUtilities = nullptr;
    QMenu* MenuSetup = nullptr; // "Настройка"
    QMenu* MenuHelp = nullptr; // "Справка"
    // "Профиль анализа": the profile entries (filled by the main window), then MenuSeparator35 and
    // MenuProfileSetup, which stay its last two items.
    QMenu* MenuAnalysisProfile = nullptr;
    QAction* MenuSeparator35 = nullptr;
    QAction* MenuSeparatorUtils = nullptr;
    QAction* MenuUtilsSetup = nullptr; // "Настройка внешних утилит..."

    QAction* MenuTransmitData = nullptr;
    QAction* MenuReceiveData = nullptr;
    QAction* MenuFuncProbe = nullptr;
    QAction* MenuClearMem = nullptr;
    QAction* MenuSetTime = nullptr;
    QAction* MenuCloseApp = nullptr;

    QAction* MenuOpenData = nullptr;
    QAction* MenuSaveData = nullptr;
    QAction* MenuCloseData = nullptr;
    QAction* MenuDeleteData = nullptr;
    QAction* MenuSplitData = nullptr;
    QAction* MenuSaveSelected = nullptr;
    QAction* MenuOpenAllRsh = nullptr;
    QAction* MenuPatientData = nullptr;
    QAction* MenuLabels = nullptr;
    QAction* MenuPatientDiary = nullptr;
    QAction* MenuScreening = nullptr;
    QAction* MenuImportData = nullptr;
    QAction* MenuExportData = nullptr;
    QAction* MenuEmailData = nullptr;

    QAction* MenuRunAnalysis = nullptr;
    QAction* MenuEcgParam = nullptr;
    QAction* MenuUndo = nullptr;
    QAction* MenuFlatBase = nullptr;
    QAction* MenuEcg12 = nullptr;
    QAction* MenuEpisodeSetup = nullptr;
    // "Анализ" ends with two separators and MenuPluginsSetup; the registered plug-ins (filled by
    // the main window) go between the separators, before MenuSeparatorPlugins.
    QAction* MenuSeparatorPlugins = nullptr;

    QAction* MenuPreviewReport = nullptr;
    QAction* MenuPrintReport = nullptr;
    QAction* MenuSaveReport = nullptr;
    QAction* MenuLoadReport = nullptr;
    QAction* MenuReportCast = nullptr;
    QAction* MenuSendReport = nullptr;
    QAction* MenuSendToHIS = nullptr;
    QAction* MenuPrintDiary = nullptr;

    QAction* MenuLinkSetup = nullptr;
    QAction* MenuProfileSetup = nullptr; // "Настройка профилей..." in "Профиль анализа"
    QAction* MenuAddProfileSetup = nullptr; // "Профили анализа ЭКГ..." in "Настройка"
    QAction* MenuDatabase = nullptr;
    QAction* MenuAppearance = nullptr;
    QAction* MenuHIS = nullptr; // "Параметры интеграции в ГИС..."
    QAction* MenuPluginsSetup = nullptr; // "Дополнительные модули..." at the end of "Анализ"

    QAction* MenuHelpContent = nullptr;
    QAction* MenuShowLegend = nullptr;
    QAction* MenuUpdates = nullptr;
    QAction* MenuAboutApp = nullptr;

    QToolBar* ToolBar = nullptr;
    QAction* ToolSeparator2 = nullptr;
    QComboBox* ToolProfileBox = nullptr; // the same profiles as "Профиль анализа"
    QLabel* ToolPosLabel = nullptr;
    TDateTimeEdit* ToolPosEdit = nullptr;
    QAction* ToolGotoButton = nullptr;
};
