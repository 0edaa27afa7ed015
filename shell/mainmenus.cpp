/*
 * Builds the main window's menu bar and tool bar and fills the TMainMenus pointers through which
 * the rest of the window reaches them. Build creates the top menus, lets AddItems work through the
 * first table, makes the profile submenu by hand and then runs the second table, whose first row
 * goes into that submenu. The tool bar comes last because it reuses the actions of the menus:
 * enabling, checking or rewording one of them changes the menu entry and the button together.
 * Nothing is connected to handlers here, and the pointers can be used only after Build has run.
 */
#include "shell/mainmenus.h"

#include <span>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

#include "widgets/controls/datetimeedit.h"
#include "gui/hinttext.h"

namespace {

// One item of the menu bar: where it goes, its caption, its "short|long" hint, its shortcut and
// the icon it shows on the tool bar (SP_CustomBase: none). `Separators` go before it; the last of
// them is kept in `KeptSeparator` where the main window inserts its own entries above it. The
// object name, the member's name, is what handlers and tests find the item by.
struct TMenuItem
{
    // A pointer to member, because the tables are constants that exist apart from any TMainMenus;
    // AddItems applies it to the object being built and stores the new action there.
    QAction* TMainMenus::*Item;
    // Read as Latin-1, so it has to stay plain ASCII. It must be kept equal to the member's name
    // by hand, as nothing checks it.
    const char* Name;
    // The menu this names must already be created when AddItems reaches the row, since the pointer
    // is followed unchecked.
    QMenu* TMainMenus::*Menu;
    // Decoded as UTF-8, so this source has to be compiled with UTF-8 string literals.
    const char* Caption;
    // When empty, no hint is set: Qt then makes the tool tip from the caption, and the status line
    // gets no text.
    const char* Hint = "";
    // Written in the form QKeySequence parses, such as "Ctrl+O"; an empty string means no
    // shortcut.
    const char* Shortcut = "";
    // Counts the lines drawn directly above the item: 0 for an item that continues its group, 2
    // for MenuPluginsSetup, which leaves a gap for inserted entries.
    int Separators = 0;
    // Null when nobody needs the separator later. It has an effect only if Separators is at least
    // 1.
    QAction* TMainMenus::*KeptSeparator = nullptr;
    // SP_CustomBase begins the range that Qt leaves to custom styles and is no built-in picture,
    // so it can serve as "none".
    QStyle::StandardPixmap Icon = QStyle::SP_CustomBase;
};

// The items above the analysis profiles' submenu, menu by menu.
const TMenuItem kItemsAboveProfiles[] = {
    { &TMainMenus::MenuUtilsSetup, "MenuUtilsSetup", &TMainMenus::MenuUtilities, "Настройка внешних утилит...", "", "",
        1, &TMainMenus::MenuSeparatorUtils },
    { &TMainMenus::MenuTransmitData, "MenuTransmitData", &TMainMenus::MenuMonitor, "Инициализация монитора...",
        "Инициализация монитора|Подготовка монитора к новому исследованию", "", 0, nullptr, QStyle::SP_ArrowUp },
    { &TMainMenus::MenuReceiveData, "MenuReceiveData", &TMainMenus::MenuMonitor, "Прием данных из монитора...",
        "Прием данных|Прием данных исследования из монитора", "", 0, nullptr, QStyle::SP_ArrowDown },
    { &TMainMenus::MenuFuncProbe, "MenuFuncProbe", &TMainMenus::MenuMonitor, "Функциональная проба...",
        "Функциональная проба|Проведение функциональной пробы", "", 0, nullptr, QStyle::SP_MediaPlay },
    { &TMainMenus::MenuClearMem, "MenuClearMem", &TMainMenus::MenuMonitor, "Очистка памяти...", "", "", 1 },
    { &TMainMenus::MenuSetTime, "MenuSetTime", &TMainMenus::MenuMonitor, "Установка времени..." },
    { &TMainMenus::MenuCloseApp, "MenuCloseApp", &TMainMenus::MenuMonitor, "Выход", "", "Alt+F4", 1 },
    { &TMainMenus::MenuOpenData, "MenuOpenData", &TMainMenus::MenuResearch, "Открыть исследование...",
        "Открыть|Открыть исследование из базы данных", "Ctrl+O", 0, nullptr, QStyle::SP_DialogOpenButton },
    { &TMainMenus::MenuSaveData, "MenuSaveData", &TMainMenus::MenuResearch, "Сохранить исследование",
        "Сохранить|Сохранить текущее исследование", "Ctrl+S", 0, nullptr, QStyle::SP_DialogSaveButton },
    { &TMainMenus::MenuCloseData, "MenuCloseData", &TMainMenus::MenuResearch, "Закрыть исследование" },
    { &TMainMenus::MenuDeleteData, "MenuDeleteData", &TMainMenus::MenuResearch, "Удалить исследование..." },
    { &TMainMenus::MenuSplitData, "MenuSplitData", &TMainMenus::MenuResearch, "Разделить по суткам...", "", "", 1 },
    { &TMainMenus::MenuSaveSelected, "MenuSaveSelected", &TMainMenus::MenuResearch, "Сохранить фрагмент..." },
    { &TMainMenus::MenuOpenAllRsh, "MenuOpenAllRsh", &TMainMenus::MenuResearch, "Все исследования пациента..." },
    { &TMainMenus::MenuPatientData, "MenuPatientData", &TMainMenus::MenuResearch, "Данные пациента...",
        "Данные пациента|Данные пациента и исследования", "Ctrl+D", 1, nullptr, QStyle::SP_FileDialogInfoView },
    { &TMainMenus::MenuLabels, "MenuLabels", &TMainMenus::MenuResearch, "Метки пациента...",
        "Метки пациента|Метки дневника пациента", "", 0, nullptr, QStyle::SP_FileDialogDetailedView },
    { &TMainMenus::MenuPatientDiary, "MenuPatientDiary", &TMainMenus::MenuResearch, "Дневник пациента..." },
    { &TMainMenus::MenuScreening, "MenuScreening", &TMainMenus::MenuResearch, "Скрининг-диагностика..." },
    { &TMainMenus::MenuImportData, "MenuImportData", &TMainMenus::MenuResearch, "Импорт исследования...", "", "", 1 },
    { &TMainMenus::MenuExportData, "MenuExportData", &TMainMenus::MenuResearch, "Экспорт исследования..." },
    { &TMainMenus::MenuEmailData, "MenuEmailData", &TMainMenus::MenuResearch, "Отправить по E-mail..." },
    { &TMainMenus::MenuRunAnalysis, "MenuRunAnalysis", &TMainMenus::MenuAnalysis, "Автоматический анализ ЭКГ...",
        "Автоматический анализ|Автоматический анализ ЭКГ", "", 0, nullptr, QStyle::SP_CommandLink },
    { &TMainMenus::MenuEcgParam, "MenuEcgParam", &TMainMenus::MenuAnalysis, "Параметры анализа ЭКГ...",
        "Параметры анализа|Параметры автоматического анализа ЭКГ", "", 0, nullptr, QStyle::SP_FileDialogContentsView },
    { &TMainMenus::MenuUndo, "MenuUndo", &TMainMenus::MenuAnalysis, "Отменить коррекцию ЭКГ",
        "Отменить коррекцию|Отменить последнюю коррекцию ЭКГ", "Ctrl+Z", 0, nullptr, QStyle::SP_ArrowBack },
    { &TMainMenus::MenuFlatBase, "MenuFlatBase", &TMainMenus::MenuAnalysis, "Выравнивание базовой линии",
        "Выравнивание базовой линии|Выравнивание базовой линии ЭКГ", "", 1, nullptr,
        QStyle::SP_ToolBarHorizontalExtensionButton },
    { &TMainMenus::MenuEcg12, "MenuEcg12", &TMainMenus::MenuAnalysis, "Просмотр ЭКГ в 12 отведениях...",
        "Просмотр ЭКГ в 12 отведениях|Просмотр ЭКГ в 12 отведениях и выбор отведений для дальнейшего анализа", "", 0,
        nullptr, QStyle::SP_DesktopIcon },
};

// The profiles' own item and the items after the submenu.
const TMenuItem kItemsFromProfiles[] = {
    { &TMainMenus::MenuProfileSetup, "MenuProfileSetup", &TMainMenus::MenuAnalysisProfile, "Настройка профилей...",
        "Настройка профилей|Настройка профилей автоматического анализа ЭКГ и АД", "", 1, &TMainMenus::MenuSeparator35 },
    { &TMainMenus::MenuEpisodeSetup, "MenuEpisodeSetup", &TMainMenus::MenuAnalysis, "Настройка эпизодов..." },
    { &TMainMenus::MenuPluginsSetup, "MenuPluginsSetup", &TMainMenus::MenuAnalysis, "Дополнительные модули...", "", "",
        2, &TMainMenus::MenuSeparatorPlugins },
    { &TMainMenus::MenuPreviewReport, "MenuPreviewReport", &TMainMenus::MenuReport, "Предварительный просмотр",
        "Просмотр отчета|Предварительный просмотр отчета", "", 0, nullptr, QStyle::SP_FileDialogStart },
    { &TMainMenus::MenuPrintReport, "MenuPrintReport", &TMainMenus::MenuReport, "Печать...",
        "Печать отчета|Печать отчета", "Ctrl+P", 0, nullptr, QStyle::SP_DriveFDIcon },
    { &TMainMenus::MenuSaveReport, "MenuSaveReport", &TMainMenus::MenuReport, "Сохранить как файл..." },
    { &TMainMenus::MenuLoadReport, "MenuLoadReport", &TMainMenus::MenuReport, "Загрузить из файла..." },
    { &TMainMenus::MenuReportCast, "MenuReportCast", &TMainMenus::MenuReport, "Структура отчета...", "", "", 1 },
    { &TMainMenus::MenuSendReport, "MenuSendReport", &TMainMenus::MenuReport, "Отправить по E-mail...", "", "", 1 },
    { &TMainMenus::MenuSendToHIS, "MenuSendToHIS", &TMainMenus::MenuReport, "Передать в ГИС..." },
    { &TMainMenus::MenuPrintDiary, "MenuPrintDiary", &TMainMenus::MenuReport, "Печать дневника пациента..." },
    { &TMainMenus::MenuLinkSetup, "MenuLinkSetup", &TMainMenus::MenuSetup, "Параметры обмена с монитором..." },
    { &TMainMenus::MenuAddProfileSetup, "MenuAddProfileSetup", &TMainMenus::MenuSetup, "Профили анализа ЭКГ..." },
    { &TMainMenus::MenuDatabase, "MenuDatabase", &TMainMenus::MenuSetup, "База данных..." },
    { &TMainMenus::MenuAppearance, "MenuAppearance", &TMainMenus::MenuSetup, "Внешний вид..." },
    { &TMainMenus::MenuHIS, "MenuHIS", &TMainMenus::MenuSetup, "Параметры интеграции в ГИС..." },
    { &TMainMenus::MenuHelpContent, "MenuHelpContent", &TMainMenus::MenuHelp, "Руководство пользователя..." },
    { &TMainMenus::MenuShowLegend, "MenuShowLegend", &TMainMenus::MenuHelp, "Легенда...", "Легенда|Цветовая легенда",
        "F1", 0, nullptr, QStyle::SP_MessageBoxInformation },
    { &TMainMenus::MenuUpdates, "MenuUpdates", &TMainMenus::MenuHelp, "Проверка обновлений...", "", "", 1 },
    { &TMainMenus::MenuAboutApp, "MenuAboutApp", &TMainMenus::MenuHelp, "О программе..." },
};

// Takes the picture from the style in force when the menus are built, so a QApplication must
// exist. A later change of style doesn't replace icons already set.
QIcon StandardIcon(QStyle::StandardPixmap pixmap)
{
    return QApplication::style()->standardIcon(pixmap);
}

// Appends each row to the end of its menu, so the order of the rows is the order on screen. Rows
// of different menus may be mixed freely; only the order within one menu matters.
void AddItems(TMainMenus& menus, std::span<const TMenuItem> items)
{
    for (const TMenuItem& item : items) {
        QMenu* menu = menus.*item.Menu;
        for (int i = 0; i < item.Separators; ++i) {
            QAction* separator = menu->addSeparator();
            // Each pass overwrites the pointer, so the separator nearest the item remains. For
            // MenuPluginsSetup the second of two is kept, and entries inserted above it fall
            // between the two lines.
            if (item.KeptSeparator != nullptr)
                menus.*item.KeptSeparator = separator;
        }
        // The menu is the parent of the action and deletes it; TMainMenus only points to it.
        QAction* action = menu->addAction(QString::fromUtf8(item.Caption));
        action->setObjectName(QString::fromLatin1(item.Name));
        if (*item.Shortcut != 0)
            action->setShortcut(QKeySequence(QString::fromLatin1(item.Shortcut)));
        if (*item.Hint != 0)
            TMainMenus::SetHint(action, QString::fromUtf8(item.Hint));
        if (item.Icon != QStyle::SP_CustomBase)
            action->setIcon(StandardIcon(item.Icon));
        // From here on the member is usable. Build depends on this when it puts the actions on the
        // tool bar.
        menus.*item.Item = action;
    }
}

} // namespace

// Splits "short|long": "Открыть|Открыть исследование из базы данных" gives the tool tip "Открыть",
// and the rest becomes the status tip, which TAppMainWnd::event writes to the first status panel.
void TMainMenus::SetHint(QAction* action, const QString& hint)
{
    // A hint that begins with "|" shows only in the status line.
    action->setToolTip(ShortHint(hint));
    action->setStatusTip(LongHint(hint));
}

// Meant to run once per window: a second call would add all menus and buttons again and leave the
// members pointing at the new ones.
void TMainMenus::Build(QMainWindow* window)
{
    // QMainWindow creates the menu bar on the first request and owns it.
    QMenuBar* bar = window->menuBar();
    // The order of these calls is the order of the menus from left to right. All seven must exist
    // before the first table is used.
    MenuMonitor = bar->addMenu(QStringLiteral("Монитор"));
    MenuResearch = bar->addMenu(QStringLiteral("Исследование"));
    MenuAnalysis = bar->addMenu(QStringLiteral("Анализ"));
    MenuReport = bar->addMenu(QStringLiteral("Отчет"));
    MenuUtilities = bar->addMenu(QStringLiteral("Утилиты"));
    MenuSetup = bar->addMenu(QStringLiteral("Настройка"));
    MenuHelp = bar->addMenu(QStringLiteral("Справка"));

    AddItems(*this, kItemsAboveProfiles);
    // The tables have no field for this. SetFlatBaseChecked and UpdateCaptionAndCommands show the
    // state of the baseline filter by the mark, which needs a checkable action.
    MenuFlatBase->setCheckable(true);
    MenuAnalysis->addSeparator();
    const QString profileHint = QStringLiteral("Профиль анализа|Выбор профиля автоматического анализа");
    // Made between the two tables so that it stands after MenuEcg12 and before MenuEpisodeSetup. A
    // row moved from one table to the other changes sides of this submenu.
    MenuAnalysisProfile = MenuAnalysis->addMenu(QStringLiteral("Профиль анализа"));
    MenuAnalysisProfile->setObjectName(QStringLiteral("MenuAnalysisProfile"));
    // A submenu has its hint on menuAction(), the action that stands for it in the parent menu.
    SetHint(MenuAnalysisProfile->menuAction(), profileHint);
    AddItems(*this, kItemsFromProfiles);
    // AddItems names the items but not the separators, so this one gets its name here, after the
    // second table has set the pointer.
    MenuSeparator35->setObjectName(QStringLiteral("MenuSeparator35"));

    ToolBar = window->addToolBar(QStringLiteral("ToolBar"));
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(16, 16));
    // Stops the right click from reaching QMainWindow, whose standard menu would let the user hide
    // the tool bar.
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar->addAction(MenuTransmitData);
    ToolBar->addAction(MenuReceiveData);
    ToolBar->addSeparator();
    ToolBar->addAction(MenuFuncProbe);
    // Closes the group of three monitor buttons. It is the one tool bar separator kept in a
    // member, so it can still be reached after Build.
    ToolSeparator2 = ToolBar->addSeparator();
    ToolBar->addAction(MenuOpenData);
    ToolBar->addAction(MenuSaveData);
    ToolBar->addSeparator();
    ToolBar->addAction(MenuPatientData);
    ToolBar->addAction(MenuLabels);
    ToolBar->addSeparator();
    ToolBar->addAction(MenuRunAnalysis);
    ToolBar->addAction(MenuEcgParam);
    ToolBar->addAction(MenuUndo);
    ToolBar->addSeparator();
    // UpdateCaptionAndCommands rewords this action to suit the study, and the button's tool tip
    // follows.
    ToolBar->addAction(MenuEcg12);
    ToolBar->addAction(MenuFlatBase);
    ToolBar->addSeparator();
    // Needs no member, as nothing changes it later; ToolPosLabel is kept because it is enabled and
    // disabled along with its edit.
    auto* toolProfileLabel = new QLabel(QStringLiteral(" Профиль анализа "), ToolBar);
    ToolBar->addWidget(toolProfileLabel);
    ToolProfileBox = new QComboBox(ToolBar);
    ToolProfileBox->setObjectName(QStringLiteral("ToolProfileBox"));
    ToolProfileBox->setFixedWidth(126);
    // The box can be used with the mouse but never takes the keyboard focus, so keys keep going to
    // the control that had it.
    ToolProfileBox->setFocusPolicy(Qt::NoFocus);
    // SetHint takes only actions, so the hint is cut at the "|" by hand: the tool tip becomes
    // "Профиль анализа" and the status tip the text after the bar. Without a bar both would get
    // the whole text.
    ToolProfileBox->setToolTip(profileHint.left(profileHint.indexOf(QLatin1Char('|'))));
    ToolProfileBox->setStatusTip(profileHint.mid(profileHint.indexOf(QLatin1Char('|')) + 1));
    ToolBar->addWidget(ToolProfileBox);
    ToolBar->addSeparator();
    ToolPosLabel = new QLabel(QStringLiteral(" Позиция "), ToolBar);
    ToolPosLabel->setObjectName(QStringLiteral("ToolPosLabel"));
    ToolBar->addWidget(ToolPosLabel);
    ToolPosEdit = new TDateTimeEdit(ToolBar);
    ToolPosEdit->setObjectName(QStringLiteral("ToolPosEdit"));
    ToolPosEdit->SetKind(TDateTimeEdit::dtkTime);
    ToolPosEdit->SetDateMode(TDateTimeEdit::dmUpDown);
    // Only the starting format: UpdateCaptionAndCommands switches between this one and the time
    // alone as studies are opened and closed.
    ToolPosEdit->SetFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    ToolPosEdit->SetParseInput(false);
    // A click gives it the focus, so a position can be entered, but Tab passes it by.
    ToolPosEdit->setFocusPolicy(Qt::ClickFocus);
    ToolPosEdit->setFixedWidth(126);
    ToolBar->addWidget(ToolPosEdit);
    // Exists only on the tool bar and has no row in the tables. Its text is empty, so the hint set
    // below is the only wording the user sees.
    ToolGotoButton = ToolBar->addAction(StandardIcon(QStyle::SP_ArrowRight), QString());
    ToolGotoButton->setObjectName(QStringLiteral("ToolGotoButton"));
    SetHint(ToolGotoButton, QStringLiteral("Перейти|Переход на указанную позицию"));
    ToolBar->addSeparator();
    // These two are enabled together with the other report items, once the study has complexes or
    // pressure measurements.
    ToolBar->addAction(MenuPreviewReport);
    ToolBar->addAction(MenuPrintReport);
    ToolBar->addSeparator();
    ToolBar->addAction(MenuShowLegend);
    ToolBar->addSeparator();
}
