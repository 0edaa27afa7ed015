#include "shell/appmainwnd.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QResizeEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/appsettings.h"
#include "foundation/progress.h"
#include "foundation/fileutils.h"
#include "foundation/initglobals.h"
#include "study/analysis/analysisrun.h"
#include "study/hrv/vrslibrary.h"
#include "foundation/profile.h"
#include "widgets/kit/helpmenu.h"
#include "widgets/kit/placement.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/datetimeedit.h"
#include "widgets/controls/fontdefence.h"
#include "dialogs/common/progresswnd.h"
#include "foundation/colortable.h"
#include "widgets/pagepieces/dialoghost.h"
#include "pages/complexes/compframe.h"
#include "pages/ecg/ecgframe.h"
#include "pages/rootframe.h"
#include "pages/tabsheet.h"
#include "pages/violations/vioframe.h"
#include "reports/engine/report.h"
#include "reports/forms/rhythm/tablereport.h"
#include "shell/fatalerror.h"
#include "shell/holterapplication.h"
#include "shell/logownd.h"
#include "shell/pagecontrol.h"
#include "shell/studycommands.h"
#include "study/research/research.h"

namespace {

QIcon ExpandGlyph(int index)
{
    // Image 0 expands, image 1 restores.
    return QApplication::style()->standardIcon(index == 0 ? QStyle::SP_TitleBarMaxButton : QStyle::SP_TitleBarNormalButton);
}

} // namespace

TAppMainWnd::TAppMainWnd(IStudyCommands& study, QWidget* parent)
    : TAppMainWnd(study, TOptions(), parent)
{
}

TAppMainWnd::TAppMainWnd(IStudyCommands& study, TOptions options, QWidget* parent)
    : QMainWindow(parent)
    , m_study(study)
    , m_options(std::move(options))
    , m_research(m_options.Research)
    , m_pages(study, m_research, *this)
    , m_files(study, m_research, *this)
    , m_analysis(m_research, *this)
    , m_exchange(study, m_research, *this)
    , m_plugins(m_research, *this)
{
    setObjectName(QStringLiteral("AppMainWnd"));
    setWindowTitle(ApplicationTitle());
    setMinimumSize(kMainMinWidth, kMainMinHeight);
    resize(891, 559);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    new TFontDefence(this);

    TimerLogo.setInterval(500);
    TimerLogo.setSingleShot(true);
    TimerFocus.setInterval(1000);
    TimerFocus.setSingleShot(true);
    TimerSave.setInterval(60'000);
    connect(&TimerLogo, &QTimer::timeout, this, [this] { TimerLogoTimer(); });
    connect(&TimerFocus, &QTimer::timeout, this, [this] { TimerFocusTimer(); });
    connect(&TimerSave, &QTimer::timeout, this, [this] { TimerSaveTimer(); });

    FormCreate();
    m_reports = std::make_unique<TReportsController>(
        study, m_research, *this, ProgressWnd(), printers(), m_pageContext->Settings, m_pageContext->Defaults,
        m_pageContext->Vrs);
    // The rhythm table of the report prints the violations page's hour table as the page keeps it.
    if (auto* violations = dynamic_cast<TVioFrame*>(Frame(VioPage)))
        if (auto* table = dynamic_cast<TTableReport*>(
                &m_reports->Report().Form(ReportFormRow(&TReportOptions::VioTablePage))))
            table->Grid = &violations->HourTable();

    // The idle handler runs whenever the event loop is about to wait for the next event.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        m_idleConnection
            = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ApplicationEventsIdle(); });
    // The window sees every key before the focused control does.
    qApp->installEventFilter(this);
}

TAppMainWnd::~TAppMainWnd()
{
    qApp->removeEventFilter(this);
    disconnect(m_idleConnection);
    FormDestroy();
}

void TAppMainWnd::FormCreate()
{
    if (m_options.CheckUpdates)
        LoadUpdater();
    if (m_options.ShowSplash) {
        m_logo = new TLogoWnd(this);
        m_logo->show();
        QCoreApplication::processEvents();
    }

    Menus.Build(this);
    ConnectCommands();
    Menus.ToolPosEdit->installEventFilter(this);

    Menus.MenuPrintDiary->setVisible(IsDllLoadable("Dnevix.dll"));

    m_progress = new TProgressWnd(this);
    SetProgressWnd(m_progress);
    HookStudy();

    // The lead-conversion library may come without its 12-lead view: no command that does nothing.
    Menus.MenuEcg12->setVisible(DllHasEntry("Splicor.dll", "_EcgView"));
    const TAppSettings& settings = AppSettings();
    Menus.MenuPluginsSetup->setVisible(settings.PluginMenu);
    Menus.MenuEmailData->setVisible(settings.EmailMenu);
    if (settings.HideFuncProbe) {
        Menus.MenuFuncProbe->setVisible(false);
        Menus.ToolSeparator2->setVisible(false);
    }
    FillHelpMenu(Menus.MenuHelpContent);

    const int autoSave = m_options.AutoSave >= 0 ? m_options.AutoSave : settings.AutoSave;
    if (autoSave > 10) {
        TimerSave.setInterval(autoSave * 1000);
        TimerSave.start();
    }

    CreatePages();
    CreateStatusBar();
    for (int page = 0; page < PageCount; ++page) {
        Frame(static_cast<TPage>(page))->Initialize();
        AssignClosures(static_cast<TPage>(page));
    }
    if (auto* ecg = qobject_cast<TEcgFrame*>(Frame(EcgPage)))
        ecg->ResetLeadChecks();

    UpperExpanded = false;
    LowerExpanded = false;
    AnalysisRunning = false;
    for (QToolButton* button : { UpExpButton, DnExpButton }) {
        button->setIcon(ExpandGlyph(0));
        button->setToolTip(QStringLiteral("Развернуть"));
    }

    LoadDesktop();
    FillProfileMenu();
    BuildUtilitiesMenu();
    if (auto* complexes = qobject_cast<TCompFrame*>(Frame(CompPage)))
        complexes->HostTable = HostTable();
    BuildPluginMenu();
    ApplyColors(false);
}

void TAppMainWnd::CreatePages()
{
    struct SheetDesign
    {
        const char* sheet;
        const char* frame;
        const char* caption;
    };
    static const SheetDesign design[PageCount] = {
        { "NavTab", "NavFrame", "Навигатор" },
        { "CompTab", "CompFrame", "Комплексы" },
        { "VioTab", "VioFrame", "Нарушения" },
        { "EpisTab", "EpisFrame", "Эпизоды" },
        { "VarTab", "VarFrame", "Вариабельность" },
        { "StTab", "StFrame", "Сегмент ST" },
        { "QtTab", "QtFrame", "Интервал QT" },
        { "TrendTab", "TrendFrame", "Тренды" },
        { "EcgTab", "EcgFrame", "      ЭКГ      " },
        { "NoteTab", "NoteFrame", "Заключение" },
    };

    QFont tabFont = font();
    tabFont.setBold(true);
    auto makePanel = [&](TPageControl*& control, QToolButton*& button, const char* name, const char* buttonName) {
        auto* panel = new QWidget;
        panel->setObjectName(QString::fromLatin1(name));
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(1, 1, 1, 1);
        control = new TPageControl(panel);
        control->setFont(tabFont);
        layout->addWidget(control);
        button = new QToolButton(control);
        button->setObjectName(QString::fromLatin1(buttonName));
        button->setAutoRaise(true);
        button->setFixedSize(19, 18);
        button->setFocusPolicy(Qt::NoFocus);
        control->setCornerWidget(button, Qt::TopRightCorner);
        return panel;
    };
    UpperPanel = makePanel(UpperPage, UpExpButton, "UpperPanel", "UpExpButton");
    DownPanel = makePanel(DownPage, DnExpButton, "DownPanel", "DnExpButton");
    UpperPanel->setMinimumHeight(kUpperMinHeight);
    m_pages.SetControls(UpperPage, DownPage);
    connect(UpExpButton, &QToolButton::clicked, this, [this] { UpExpButtonClick(); });
    connect(DnExpButton, &QToolButton::clicked, this, [this] { DnExpButtonClick(); });

    if (m_research == nullptr)
        m_pageStudy = std::make_unique<TResearch>();
    m_dialogHost = std::make_unique<TProgramDialogHost>(m_options.ExecModal);
    m_libraries = OurAnalysisLibraries();
    m_pageContext = std::make_unique<TPageContext>(
        TPageContext { m_research != nullptr ? *m_research : *m_pageStudy, AppSettings(), Store(), ColorTable(),
            *m_progress, *m_dialogHost, Defaults(), LinkedVrsLibrary(), m_libraries });

    // Set explicitly: a weight only inherited would take the tabs' bold down into every page.
    QFont pageFont = font();
    pageFont.setBold(false);
    for (int page = 0; page < PageCount; ++page) {
        TPageControl* control = page < EcgPage ? UpperPage : DownPage;
        TTabSheet* sheet = control->AddSheet(QString::fromUtf8(design[page].caption), QString::fromLatin1(design[page].sheet));
        sheet->setFont(pageFont);
        TRootFrame* frame
            = m_options.PageFactory ? m_options.PageFactory(static_cast<TPage>(page), *m_pageContext, sheet) : nullptr;
        if (frame == nullptr)
            frame = new TRootFrame(sheet);
        frame->setParent(sheet);
        frame->setObjectName(QString::fromLatin1(design[page].frame));
        frame->StudyTimeBase = [this] { return m_study.TimeBase(); };
        sheet->layout()->addWidget(frame);
        m_pages.AddPage(static_cast<TPage>(page), sheet, frame);
    }
    UpperPage->setCurrentIndex(0);
    DownPage->setCurrentIndex(0);
    for (TPageControl* control : { UpperPage, DownPage })
        connect(control, &QTabWidget::currentChanged, this, [this, control](int index) {
            if (!m_pages.Switching())
                ActivatePage(control, index);
        });

    Splitter = new QSplitter(Qt::Vertical);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(3);
    Splitter->setChildrenCollapsible(false);
    Splitter->addWidget(UpperPanel);
    Splitter->addWidget(DownPanel);
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    connect(Splitter, &QSplitter::splitterMoved, this, [this] { m_split.Set(UpperPanel->height()); });
    setCentralWidget(Splitter);
}

void TAppMainWnd::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    bar->setFixedHeight(19 + 4);
    for (int i = 0; i < 3; ++i) {
        m_statusPanels[i] = new QLabel;
        m_statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_statusPanels[i]->setFrameShape(QFrame::Panel);
        m_statusPanels[i]->setFrameShadow(QFrame::Sunken);
    }
    m_statusPanels[0]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_statusPanels[1]->setAlignment(Qt::AlignCenter);
    m_statusPanels[1]->setFixedWidth(200);
    m_statusPanels[2]->setAlignment(Qt::AlignCenter);
    m_statusPanels[2]->setFixedWidth(220);
    // Panel 2 carries a small warning picture while it shows a text.
    auto* panel2 = new QWidget;
    panel2->setFixedWidth(220);
    auto* layout = new QHBoxLayout(panel2);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_statusIcon = new QLabel(m_statusPanels[2]);
    m_statusIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(14, 14));
    m_statusIcon->setGeometry(12, 2, 14, 14);
    m_statusIcon->hide();
    layout->addWidget(m_statusPanels[2]);
    bar->addWidget(m_statusPanels[0], 1);
    bar->addPermanentWidget(m_statusPanels[1]);
    bar->addPermanentWidget(panel2);
}

void TAppMainWnd::SetStatusPanel(int panel, const QString& text)
{
    QLabel* label = m_statusPanels[panel];
    if (label->text() != text)
        label->setText(text);
    if (panel == 2 && m_statusIcon->isHidden() != text.isEmpty())
        m_statusIcon->setVisible(!text.isEmpty());
}

QString TAppMainWnd::StatusText(int panel) const
{
    return panel >= 0 && panel < 3 ? m_statusPanels[panel]->text() : QString();
}

void TAppMainWnd::LoadDesktop()
{
    TSettingsStore& store = Store();
    if (!store.openSection(kDesktopSection, false))
        return;
    std::array<uint8_t, kWindowStateSize> state {};
    m_placementValid = false;
    if (store.readBinary("WindowState", state.data(), state.size())) {
        if (const auto record = DecodeWindowState(state)) {
            m_placement = *record;
            m_placementValid = IsWindowStateValid(*record);
        }
    }
    std::array<uint8_t, kCollapsedSize> collapsed {};
    if (store.readBinary("Collapsed", collapsed.data(), collapsed.size())) {
        m_collapsed = collapsed;
        for (int page = 0; page < PageCount; ++page) {
            const QList<TCollapsePanel*> panels = Frame(static_cast<TPage>(page))->CollapsiblePanels();
            const int first = FirstCollapsedFlag(page);
            for (int i = 0; i < panels.size() && i < kCollapsiblePerPage[page]; ++i)
                panels[i]->SetCollapsed(m_collapsed[first + i] != 0);
        }
    }
    store.closeSection();
}

void TAppMainWnd::SaveDesktop()
{
    TSettingsStore& store = Store();
    store.openSection(kDesktopSection, true);
    TWindowStateRecord record = WindowStateOf(*this);
    record.Extra1 = m_split.UpperHeight();
    const auto bytes = EncodeWindowState(record);
    store.writeBinary("WindowState", bytes.data(), bytes.size());

    // Flags of pages that have no panels (yet) are written back as they were read.
    std::array<uint8_t, kCollapsedSize> collapsed = m_collapsed;
    for (int page = 0; page < PageCount; ++page) {
        const QList<TCollapsePanel*> panels = Frame(static_cast<TPage>(page))->CollapsiblePanels();
        const int first = FirstCollapsedFlag(page);
        for (int i = 0; i < panels.size() && i < kCollapsiblePerPage[page]; ++i)
            collapsed[first + i] = panels[i]->Collapsed() ? 1 : 0;
    }
    std::fill(collapsed.begin() + kCollapsiblePanelCount, collapsed.end(), 0);
    store.writeBinary("Collapsed", collapsed.data(), collapsed.size());
    store.closeSection();
}

void TAppMainWnd::showEvent(QShowEvent* event)
{
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

void TAppMainWnd::FormShow()
{
    int upper = 0;
    if (m_placementValid) {
        ApplyWindowState(*this, m_placement);
        upper = m_placement.Extra1;
    } else {
        const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
        const QRect work = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        setGeometry(DefaultWindowRect(work));
        const int clientHeight = height() - (menuBar() != nullptr ? menuBar()->sizeHint().height() : 0);
        upper = DefaultUpperHeight(clientHeight, Menus.ToolBar->sizeHint().height(), statusBar()->height(),
            screen != nullptr ? screen->geometry().height() : 768);
    }
    m_split.Set(std::max(upper, kUpperMinHeight));
    ApplyUpperHeight();
    for (int page = 0; page < PageCount; ++page)
        Frame(static_cast<TPage>(page))->RestoreLayout();
    m_split.Set(std::max(upper, kUpperMinHeight));

    SetPosition(0);
    StudyChanged(false);
    TimerLogo.start();

    const TStartArguments arguments = ParseStartArguments(m_options.Arguments);
    if (!arguments.FilePath.isEmpty() && QFileInfo::exists(arguments.FilePath) && !TerminationRequested())
        m_files.OpenStartFile(arguments.FilePath, arguments.AskPatientData);
}

void TAppMainWnd::TimerLogoTimer()
{
    TimerLogo.stop();
    if (m_logo != nullptr) {
        m_logo->FadeOut();
        m_logo->close();
        delete m_logo;
        m_logo = nullptr;
    }
    if (m_options.CheckUpdates)
        CheckForUpdates(false, [this] { close(); });
}

void TAppMainWnd::closeEvent(QCloseEvent* event)
{
    const THolterApplication* app = HolterApplication();
    if (app != nullptr && app->FatalErrorHandled()) {
        event->accept();
        return;
    }
    if (!QuerySaveStudy()) {
        event->ignore();
        return;
    }
    SaveDesktop();
    event->accept();
}

void TAppMainWnd::FormDestroy()
{
    if (m_options.CheckUpdates)
        UnloadUpdater();
    for (int page = 0; page < PageCount; ++page)
        if (TRootFrame* frame = Frame(static_cast<TPage>(page)))
            frame->SaveState();
    ClearHelpMenu(Menus.MenuHelpContent);
    ClearUtilitiesMenu();
    ClearPluginMenu();
    ReleaseStudyHooks();
    if (m_progress != nullptr) {
        if (m_progress->isVisible())
            m_progress->Finish();
        if (ProgressWnd() == m_progress)
            SetProgressWnd(nullptr);
        delete m_progress;
        m_progress = nullptr;
    }
}

void TAppMainWnd::resizeEvent(QResizeEvent* event)
{
    // The split keeps its proportion when the window's height changes.
    if (event->oldSize().isValid())
        m_split.WindowResizing(event->size().height(), event->oldSize().height());
    QMainWindow::resizeEvent(event);
    if (!UpperExpanded && !LowerExpanded)
        ApplyUpperHeight();
}

void TAppMainWnd::ApplyUpperHeight()
{
    const int upper = m_split.UpperHeight();
    const int total = std::max(Splitter->height() - Splitter->handleWidth(), upper + 1);
    Splitter->setSizes({ upper, total - upper });
}
