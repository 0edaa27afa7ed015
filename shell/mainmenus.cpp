#include "shell/mainmenus.h"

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

QAction* AddItem(QMenu* menu, const QString& caption, const char* name, const QString& hint = QString(),
    const QKeySequence& shortcut = QKeySequence())
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    if (!hint.isEmpty())
        TMainMenus::SetHint(action, hint);
    return action;
}

QIcon StandardIcon(QStyle::StandardPixmap pixmap)
{
    return QApplication::style()->standardIcon(pixmap);
}

} // namespace

void TMainMenus::SetHint(QAction* action, const QString& hint)
{
    // A hint that begins with "|" shows only in the status line.
    action->setToolTip(ShortHint(hint));
    action->setStatusTip(LongHint(hint));
}

void TMainMenus::Build(QMainWindow* window)
{
    QMenuBar* bar = window->menuBar();
    MenuMonitor = bar->addMenu(QStringLiteral("Монитор"));
    MenuResearch = bar->addMenu(QStringLiteral("Исследование"));
    MenuAnalysis = bar->addMenu(QStringLiteral("Анализ"));
    MenuReport = bar->addMenu(QStringLiteral("Отчет"));
    MenuUtilities = bar->addMenu(QStringLiteral("Утилиты"));
    MenuSetup = bar->addMenu(QStringLiteral("Настройка"));
    MenuHelp = bar->addMenu(QStringLiteral("Справка"));

    // The registered utilities go above the separator (the main window fills them in).
    MenuSeparatorUtils = MenuUtilities->addSeparator();
    MenuUtilsSetup = AddItem(MenuUtilities, QStringLiteral("Настройка внешних утилит..."), "MenuUtilsSetup");

    MenuTransmitData = AddItem(MenuMonitor, QStringLiteral("Инициализация монитора..."), "MenuTransmitData",
        QStringLiteral("Инициализация монитора|Подготовка монитора к новому исследованию"));
    MenuReceiveData = AddItem(MenuMonitor, QStringLiteral("Прием данных из монитора..."), "MenuReceiveData",
        QStringLiteral("Прием данных|Прием данных исследования из монитора"));
    MenuFuncProbe = AddItem(MenuMonitor, QStringLiteral("Функциональная проба..."), "MenuFuncProbe",
        QStringLiteral("Функциональная проба|Проведение функциональной пробы"));
    MenuMonitor->addSeparator();
    MenuClearMem = AddItem(MenuMonitor, QStringLiteral("Очистка памяти..."), "MenuClearMem");
    MenuSetTime = AddItem(MenuMonitor, QStringLiteral("Установка времени..."), "MenuSetTime");
    MenuMonitor->addSeparator();
    MenuCloseApp = AddItem(MenuMonitor, QStringLiteral("Выход"), "MenuCloseApp", QString(), QKeySequence(QStringLiteral("Alt+F4")));

    MenuOpenData = AddItem(MenuResearch, QStringLiteral("Открыть исследование..."), "MenuOpenData",
        QStringLiteral("Открыть|Открыть исследование из базы данных"), QKeySequence(QStringLiteral("Ctrl+O")));
    MenuSaveData = AddItem(MenuResearch, QStringLiteral("Сохранить исследование"), "MenuSaveData",
        QStringLiteral("Сохранить|Сохранить текущее исследование"), QKeySequence(QStringLiteral("Ctrl+S")));
    MenuCloseData = AddItem(MenuResearch, QStringLiteral("Закрыть исследование"), "MenuCloseData");
    MenuDeleteData = AddItem(MenuResearch, QStringLiteral("Удалить исследование..."), "MenuDeleteData");
    MenuResearch->addSeparator();
    MenuSplitData = AddItem(MenuResearch, QStringLiteral("Разделить по суткам..."), "MenuSplitData");
    MenuSaveSelected = AddItem(MenuResearch, QStringLiteral("Сохранить фрагмент..."), "MenuSaveSelected");
    MenuOpenAllRsh = AddItem(MenuResearch, QStringLiteral("Все исследования пациента..."), "MenuOpenAllRsh");
    MenuResearch->addSeparator();
    MenuPatientData = AddItem(MenuResearch, QStringLiteral("Данные пациента..."), "MenuPatientData",
        QStringLiteral("Данные пациента|Данные пациента и исследования"), QKeySequence(QStringLiteral("Ctrl+D")));
    MenuLabels = AddItem(MenuResearch, QStringLiteral("Метки пациента..."), "MenuLabels",
        QStringLiteral("Метки пациента|Метки дневника пациента"));
    MenuPatientDiary = AddItem(MenuResearch, QStringLiteral("Дневник пациента..."), "MenuPatientDiary");
    MenuScreening = AddItem(MenuResearch, QStringLiteral("Скрининг-диагностика..."), "MenuScreening");
    MenuResearch->addSeparator();
    MenuImportData = AddItem(MenuResearch, QStringLiteral("Импорт исследования..."), "MenuImportData");
    MenuExportData = AddItem(MenuResearch, QStringLiteral("Экспорт исследования..."), "MenuExportData");
    MenuEmailData = AddItem(MenuResearch, QStringLiteral("Отправить по E-mail..."), "MenuEmailData");

    MenuRunAnalysis = AddItem(MenuAnalysis, QStringLiteral("Автоматический анализ ЭКГ..."), "MenuRunAnalysis",
        QStringLiteral("Автоматический анализ|Автоматический анализ ЭКГ"));
    MenuEcgParam = AddItem(MenuAnalysis, QStringLiteral("Параметры анализа ЭКГ..."), "MenuEcgParam",
        QStringLiteral("Параметры анализа|Параметры автоматического анализа ЭКГ"));
    MenuUndo = AddItem(MenuAnalysis, QStringLiteral("Отменить коррекцию ЭКГ"), "MenuUndo",
        QStringLiteral("Отменить коррекцию|Отменить последнюю коррекцию ЭКГ"), QKeySequence(QStringLiteral("Ctrl+Z")));
    MenuAnalysis->addSeparator();
    MenuFlatBase = AddItem(MenuAnalysis, QStringLiteral("Выравнивание базовой линии"), "MenuFlatBase",
        QStringLiteral("Выравнивание базовой линии|Выравнивание базовой линии ЭКГ"));
    MenuFlatBase->setCheckable(true);
    MenuEcg12 = AddItem(MenuAnalysis, QStringLiteral("Просмотр ЭКГ в 12 отведениях..."), "MenuEcg12",
        QStringLiteral("Просмотр ЭКГ в 12 отведениях|Просмотр ЭКГ в 12 отведениях и выбор отведений для дальнейшего анализа"));
    MenuAnalysis->addSeparator();
    const QString profileHint = QStringLiteral("Профиль анализа|Выбор профиля автоматического анализа");
    MenuAnalysisProfile = MenuAnalysis->addMenu(QStringLiteral("Профиль анализа"));
    MenuAnalysisProfile->setObjectName(QStringLiteral("MenuAnalysisProfile"));
    SetHint(MenuAnalysisProfile->menuAction(), profileHint);
    MenuSeparator35 = MenuAnalysisProfile->addSeparator();
    MenuSeparator35->setObjectName(QStringLiteral("MenuSeparator35"));
    MenuProfileSetup = AddItem(MenuAnalysisProfile, QStringLiteral("Настройка профилей..."), "MenuProfileSetup",
        QStringLiteral("Настройка профилей|Настройка профилей автоматического анализа ЭКГ и АД"));
    MenuEpisodeSetup = AddItem(MenuAnalysis, QStringLiteral("Настройка эпизодов..."), "MenuEpisodeSetup");
    // The registered plug-ins go between these two separators (the main window fills them in).
    MenuAnalysis->addSeparator();
    MenuSeparatorPlugins = MenuAnalysis->addSeparator();
    MenuPluginsSetup = AddItem(MenuAnalysis, QStringLiteral("Дополнительные модули..."), "MenuPluginsSetup");

    MenuPreviewReport = AddItem(MenuReport, QStringLiteral("Предварительный просмотр"), "MenuPreviewReport",
        QStringLiteral("Просмотр отчета|Предварительный просмотр отчета"));
    MenuPrintReport = AddItem(MenuReport, QStringLiteral("Печать..."), "MenuPrintReport",
        QStringLiteral("Печать отчета|Печать отчета"), QKeySequence(QStringLiteral("Ctrl+P")));
    MenuSaveReport = AddItem(MenuReport, QStringLiteral("Сохранить как файл..."), "MenuSaveReport");
    MenuLoadReport = AddItem(MenuReport, QStringLiteral("Загрузить из файла..."), "MenuLoadReport");
    MenuReport->addSeparator();
    MenuReportCast = AddItem(MenuReport, QStringLiteral("Структура отчета..."), "MenuReportCast");
    MenuReport->addSeparator();
    MenuSendReport = AddItem(MenuReport, QStringLiteral("Отправить по E-mail..."), "MenuSendReport");
    MenuSendToHIS = AddItem(MenuReport, QStringLiteral("Передать в ГИС..."), "MenuSendToHIS");
    MenuPrintDiary = AddItem(MenuReport, QStringLiteral("Печать дневника пациента..."), "MenuPrintDiary");

    MenuLinkSetup = AddItem(MenuSetup, QStringLiteral("Параметры обмена с монитором..."), "MenuLinkSetup");
    MenuAddProfileSetup = AddItem(MenuSetup, QStringLiteral("Профили анализа ЭКГ..."), "MenuAddProfileSetup");
    MenuDatabase = AddItem(MenuSetup, QStringLiteral("База данных..."), "MenuDatabase");
    MenuAppearance = AddItem(MenuSetup, QStringLiteral("Внешний вид..."), "MenuAppearance");
    MenuHIS = AddItem(MenuSetup, QStringLiteral("Параметры интеграции в ГИС..."), "MenuHIS");

    MenuHelpContent = AddItem(MenuHelp, QStringLiteral("Руководство пользователя..."), "MenuHelpContent");
    MenuShowLegend = AddItem(MenuHelp, QStringLiteral("Легенда..."), "MenuShowLegend",
        QStringLiteral("Легенда|Цветовая легенда"), QKeySequence(Qt::Key_F1));
    MenuHelp->addSeparator();
    MenuUpdates = AddItem(MenuHelp, QStringLiteral("Проверка обновлений..."), "MenuUpdates");
    MenuAboutApp = AddItem(MenuHelp, QStringLiteral("О программе..."), "MenuAboutApp");

    MenuTransmitData->setIcon(StandardIcon(QStyle::SP_ArrowUp));
    MenuReceiveData->setIcon(StandardIcon(QStyle::SP_ArrowDown));
    MenuFuncProbe->setIcon(StandardIcon(QStyle::SP_MediaPlay));
    MenuOpenData->setIcon(StandardIcon(QStyle::SP_DialogOpenButton));
    MenuSaveData->setIcon(StandardIcon(QStyle::SP_DialogSaveButton));
    MenuPatientData->setIcon(StandardIcon(QStyle::SP_FileDialogInfoView));
    MenuLabels->setIcon(StandardIcon(QStyle::SP_FileDialogDetailedView));
    MenuRunAnalysis->setIcon(StandardIcon(QStyle::SP_CommandLink));
    MenuEcgParam->setIcon(StandardIcon(QStyle::SP_FileDialogContentsView));
    MenuUndo->setIcon(StandardIcon(QStyle::SP_ArrowBack));
    MenuEcg12->setIcon(StandardIcon(QStyle::SP_DesktopIcon));
    MenuFlatBase->setIcon(StandardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
    MenuPreviewReport->setIcon(StandardIcon(QStyle::SP_FileDialogStart));
    MenuPrintReport->setIcon(StandardIcon(QStyle::SP_DriveFDIcon));
    MenuShowLegend->setIcon(StandardIcon(QStyle::SP_MessageBoxInformation));

    ToolBar = window->addToolBar(QStringLiteral("ToolBar"));
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar->addAction(MenuTransmitData);
    ToolBar->addAction(MenuReceiveData);
    ToolBar->addSeparator();
    ToolBar->addAction(MenuFuncProbe);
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
    ToolBar->addAction(MenuEcg12);
    ToolBar->addAction(MenuFlatBase);
    ToolBar->addSeparator();
    ToolProfileLabel = new QLabel(QStringLiteral(" Профиль анализа "), ToolBar);
    ToolBar->addWidget(ToolProfileLabel);
    ToolProfileBox = new QComboBox(ToolBar);
    ToolProfileBox->setObjectName(QStringLiteral("ToolProfileBox"));
    ToolProfileBox->setFixedWidth(126);
    ToolProfileBox->setFocusPolicy(Qt::NoFocus);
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
    ToolPosEdit->SetFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    ToolPosEdit->SetParseInput(false);
    ToolPosEdit->setFocusPolicy(Qt::ClickFocus);
    ToolPosEdit->setFixedWidth(126);
    ToolBar->addWidget(ToolPosEdit);
    ToolGotoButton = ToolBar->addAction(StandardIcon(QStyle::SP_ArrowRight), QString());
    ToolGotoButton->setObjectName(QStringLiteral("ToolGotoButton"));
    SetHint(ToolGotoButton, QStringLiteral("Перейти|Переход на указанную позицию"));
    ToolBar->addSeparator();
    ToolBar->addAction(MenuPreviewReport);
    ToolBar->addAction(MenuPrintReport);
    ToolBar->addSeparator();
    ToolBar->addAction(MenuShowLegend);
    ToolBar->addSeparator();
}
