#include "pages/quantframe.h"

#include <algorithm>
#include <string>
#include <tuple>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "pages/rootframe.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "pages/corrtab.h"
#include "pages/quanttrends.h"
#include "pages/reportpanel.h"
#include "render/complex/avgcomplexview.h"
#include "render/graph/graphview.h"
#include "render/trend/trendview.h"
#include "study/recognize/beats/selector.h"
#include "study/research/research.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/controltimer.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/paintbox.h"
#include "widgets/controls/slider.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/quantpages.h"
#include "widgets/pagepieces/quantplayer.h"

QLabel* MakeQuantLabel(QWidget* parent, const char* text, const char* name)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

void AnalyzeUnderWaitCursor(const std::function<void()>& analyze)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    analyze();
    QApplication::restoreOverrideCursor();
}

TQuantFrame::TQuantFrame(const TPageContext& context, QWidget* parent, TOptions options, const TQuantPageTraits& traits)
    : TRootFrame(parent)
    , m_context(context)
    , m_study(context.Study)
    , m_options(std::move(options))
    , m_traits(traits)
    , m_painters(traits.TrendCount)
{
    setObjectName(QString::fromLatin1(traits.Name));
    StudyTimeBase = [this] { return m_study.TimeBase(); };
}

TQuantFrame::~TQuantFrame()
{
    if (PlayTimer)
        PlayTimer->Stop();
}

std::unique_ptr<ControlTimer> TQuantFrame::makeTimer() const
{
    return m_options.MakeTimer ? m_options.MakeTimer() : MakeControlTimer();
}

// ---- the shared parts of the construction ----------------------------------------------------------

QFont TQuantFrame::plainControlFont()
{
    QFont plain = ViewPanel->font();
    plain.setBold(false);
    ControlPanel->setFont(plain);
    return plain;
}

void TQuantFrame::buildAxisCombos(QWidget* console, int xTop, int yTop, const QStringList& captions, bool itemIds)
{
    for (auto [label, combo, top, axis] :
        { std::tuple { &AxisXLabel, &AxisXCombo, xTop, "X" }, std::tuple { &AxisYLabel, &AxisYCombo, yTop, "Y" } }) {
        *label = MakeQuantLabel(
            console, (std::string("Ось ") + axis).c_str(), (std::string("Axis") + axis + "Label").c_str());
        (*label)->move(8, top + 3);
        *combo = new QComboBox(console);
        (*combo)->setObjectName(QStringLiteral("Axis%1Combo").arg(QLatin1String(axis)));
        (*combo)->setGeometry(43, top, 145, 21);
        (*combo)->setMaxVisibleItems(10);
        for (int id = 0; id < captions.size(); ++id) {
            if (itemIds)
                (*combo)->addItem(captions[id], id);
            else
                (*combo)->addItem(captions[id]);
        }
        (*combo)->setCurrentIndex(-1);
    }
}

void TQuantFrame::buildTrendParams(int top)
{
    const TTrendParamControls trends = MakeQuantTrendParams(TrendsPanel, top);
    MeanLabel = trends.MeanLabel;
    SecsLabel = trends.SecsLabel;
    MeanCombo = trends.MeanCombo;
    MeanEdit = trends.MeanEdit;
    ScaleLabel = trends.ScaleLabel;
    ScaleSlider = trends.ScaleSlider;
    FixHrtCheck = trends.FixHrtCheck;
}

void TQuantFrame::buildReportLists(const char* addName, const char* addHint, const char* delName, const char* delHint)
{
    const TQuantReportControls items
        = MakeQuantReportControls(ReportPanel, "ReportList", addName, addHint, delName, delHint);
    ReportList = items.List;
    AddReportButton = items.Add;
    DelReportButton = items.Del;
    const TQuantReportControls diagrams = MakeQuantReportControls(RegressPanel, "RegressList", "AddRegressButton",
        "Добавить диаграмму в отчет|", "DelRegressButton", "Удалить диаграмму из отчета|");
    RegressList = diagrams.List;
    AddRegressButton = diagrams.Add;
    DelRegressButton = diagrams.Del;
    // Enabled once a study with beats is shown.
    AddReportButton->setEnabled(false);
    AddRegressButton->setEnabled(false);
}

void TQuantFrame::buildTabSet(const QFont& font)
{
    TabSet = new TTabbedSet(this);
    TabSet->setObjectName(QStringLiteral("TabSet"));
    HangTabsUnderView(TabSet, font);
    connect(TabSet, &TTabbedSet::OnClick, this, [this] { TabSetChange(); });
}

void TQuantFrame::buildViews(
    const char* trendCaption, const char* trendName, const char* quantsCaption, const char* corrCaption)
{
    TrendLabel = MakeQuantLabel(HeaderPanel, trendCaption, trendName);
    QuantsLabel = MakeQuantLabel(HeaderPanel, quantsCaption, "QuantsLabel");
    CorrLabel = MakeQuantLabel(HeaderPanel, corrCaption, "CorrLabel");
    MeansTitle = MakeQuantLabel(HeaderPanel, "Усреднение трендов: ", "MeansTitle");
    MeansLabel = MakeQuantLabel(HeaderPanel, "", "MeansLabel");
    HeaderPanel->installEventFilter(this);

    TrendGrid = new TVioTrendGrid(ViewPanel);
    TrendGrid->setObjectName(QStringLiteral("TrendGrid"));
    TrendGrid->setAttribute(Qt::WA_OpaquePaintEvent);

    buildEpisodeView();
    buildQuantPanel();

    // The correlation tab: CorrGrid 330 pixels wide at the left of a panel in the base colour.
    CorrPanel = new QWidget(ViewPanel);
    CorrPanel->setObjectName(QStringLiteral("CorrPanel"));
    CorrPanel->setAutoFillBackground(true);
    CorrPanel->setBackgroundRole(QPalette::Base);
    CorrGrid = MakeCorrGrid(CorrPanel);
    CorrGrid->setFixedWidth(330);
    auto* corr = new QHBoxLayout(CorrPanel);
    corr->setContentsMargins(0, 0, 0, 0);
    corr->addWidget(CorrGrid);
    corr->addStretch(1);
    CorrPanel->hide();

    ScrollPanel = new QWidget(ViewPanel);
    ScrollPanel->setObjectName(QStringLiteral("ScrollPanel"));
    ScrollBar = new QScrollBar(Qt::Horizontal, ScrollPanel);
    ScrollBar->setObjectName(QStringLiteral("ScrollBar"));
    ScrollBar->setPageStep(16);
    ScrollBar->setSingleStep(4);
    ScrollBar->setRange(0, 0);
    ScrollPanel->installEventFilter(this);

    // The four tabs' views share the view area's height; the scroll bar goes under them.
    auto* layout = static_cast<QVBoxLayout*>(ViewPanel->layout());
    delete layout->takeAt(1); // the base's stretch
    for (QWidget* shown :
        { static_cast<QWidget*>(TrendGrid), static_cast<QWidget*>(EpisodeGrid), QuantPanel, CorrPanel })
        layout->addWidget(shown, 1);
    layout->addWidget(ScrollPanel);
    ViewPanel->installEventFilter(this);
}

void TQuantFrame::buildQuantPanel()
{
    QuantPanel = new QWidget(ViewPanel);
    QuantPanel->setObjectName(QStringLiteral("QuantPanel"));
    QWidget* picture = buildQuantPicture();
    m_quantPaint->Paint = [this](QPainter& painter) {
        PaintQuantView(painter, m_quantPaint, quantView(), palette().color(QPalette::Base));
    };
    m_quantPaint->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_quantPaint, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { QuantPopup->exec(m_quantPaint->mapToGlobal(at)); });

    PlayPanel = new QWidget(QuantPanel);
    PlayPanel->setObjectName(QStringLiteral("PlayPanel"));
    PlayPanel->setFixedWidth(310);
    PlayPanel->installEventFilter(this);
    m_playerControls = MakeQuantPlayerControls(PlayPanel, m_traits.SelQuantHint, m_traits.SelCompHint);
    const TQuantPlayerControls& player = m_playerControls;
    RewindButton = player.Rewind;
    PrevButton = player.Prev;
    StopButton = player.Stop;
    NextButton = player.Next;
    ForwardButton = player.Forward;
    PlayLabel = player.PlayLabel;
    PlaySlider = player.PlaySlider;
    SelQuantCheck = player.SelQuant;
    SelCompCheck = player.SelComp;
    connect(StopButton, &QToolButton::clicked, this, [this] { StopButtonClick(); });
    buildPlayControls();

    auto* layout = new QHBoxLayout(QuantPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picture, 1);
    layout->addWidget(PlayPanel);
    QuantPanel->hide();
}

void TQuantFrame::buildPopups()
{
    TrendPopup = new QMenu(this);
    TrendPopup->setObjectName(QStringLiteral("TrendPopup"));
    QuantPopup = new QMenu(this);
    QuantPopup->setObjectName(QStringLiteral("QuantPopup"));
    RegressPopup = new QMenu(this);
    RegressPopup->setObjectName(QStringLiteral("RegressPopup"));
    RegressPopupAxisX = RegressPopup->addMenu(QStringLiteral("Ось X"));
    RegressPopupAxisY = RegressPopup->addMenu(QStringLiteral("Ось Y"));
}

void TQuantFrame::buildTrendPopupMeans(bool separated)
{
    if (separated)
        TrendPopup->addSeparator();
    PopupMeans = TrendPopup->addMenu(QStringLiteral("Усреднение трендов"));
    int index = 0;
    for (const char* text : { "По квантам", "1 минута", "2 минуты", "Автоматическое" }) {
        QAction* action = PopupMeans->addAction(QString::fromUtf8(text));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, index] { PopupMeansClick(index); });
        ++index;
    }
    if (separated)
        TrendPopup->addSeparator();
    PopupFixHrt = TrendPopup->addAction(QStringLiteral("Зафиксировать тренд ЧСС"));
    PopupFixHrt->setCheckable(true);
    connect(PopupFixHrt, &QAction::triggered, this, [this] { FixHrtCheck->click(); });
}

void TQuantFrame::finishBuilding()
{
    const TQuantTrendGrid::TControls controls { TrendGrid, ScrollBar, MeanCombo, MeanEdit, ScaleSlider, FixHrtCheck,
        MeansLabel, ViewPanel };
    TQuantTrendGrid::TPage page;
    page.KindCount = m_traits.TrendCount;
    page.St = m_traits.St;
    page.Frame = this;
    page.Title = [this](int kind) { return trendTitle(kind); };
    page.Painters = &m_painters;
    page.UnitsPerMv = [this] { return trendUnitsPerMv(); };
    page.QuantToShowAt = [this](std::int32_t position) { return quantToShowAt(position); };
    page.LayoutHeader = [this] { LayoutHeader(); };
    page.Colors = &m_context.Colors;
    m_trendTab = std::make_unique<TQuantTrendGrid>(controls, std::move(page));

    m_player = std::make_unique<TQuantPlayer>(this, m_playerControls, *PlayTimer, PlayDirection);
    m_player->FocusTarget = QuantGrid;
    m_player->Step = [this](int direction) {
        if (direction < 0)
            PrevButtonClick();
        else
            NextButtonClick();
    };
    connect(SelQuantCheck, &QCheckBox::clicked, this, [this] { SelQuantCheckClick(); });
    connect(SelCompCheck, &QCheckBox::clicked, this, [this] { SelCompCheckClick(); });

    const auto moveTo = [this](std::int32_t position) { SetPosition(position); };
    m_reportPanel = std::make_unique<TQuantReportPanel>(
        m_context, m_traits.ReportKind, ReportList, AddReportButton, DelReportButton, [this] { notifyModified(); },
        moveTo);
    connect(AddReportButton, &QToolButton::clicked, this, [this] { AddReportButtonClick(); });
    connect(DelReportButton, &QToolButton::clicked, this, [this] { DelReportButtonClick(); });
    connect(ReportList, &QListWidget::itemClicked, this, [this] { ReportListClick(); });

    TCorrTabWidgets widgets;
    widgets.CorrPanel = CorrPanel;
    widgets.CorrGrid = CorrGrid;
    widgets.AxisXCombo = AxisXCombo;
    widgets.AxisYCombo = AxisYCombo;
    widgets.RegressList = RegressList;
    widgets.AddRegressButton = AddRegressButton;
    widgets.DelRegressButton = DelRegressButton;
    widgets.RegressPopup = RegressPopup;
    m_corrTab = std::make_unique<TCorrTab>(
        m_context, m_traits.CorrPage, widgets, [this] { notifyModified(); }, moveTo);
    InfoPanel = m_corrTab->InfoPanel;
    ChartPanel = m_corrTab->ChartPanel;
    CorrChart = m_corrTab->CorrChart;
    connect(AddRegressButton, &QToolButton::clicked, this, [this] { AddRegressButtonClick(); });
    connect(DelRegressButton, &QToolButton::clicked, this, [this] { DelRegressButtonClick(); });
    for (QComboBox* combo : { AxisXCombo, AxisYCombo })
        connect(combo, &QComboBox::activated, this, [this] { AxisComboChange(); });

    for (auto [menu, tip] :
        { std::pair { RegressPopupAxisX, m_traits.AxisXTip }, std::pair { RegressPopupAxisY, m_traits.AxisYTip } }) {
        menu->menuAction()->setStatusTip(QString::fromUtf8(tip));
        for (QAction* item : menu->actions())
            item->setStatusTip(QString::fromUtf8(tip));
    }
    connect(RegressPopupAxisX, &QMenu::triggered, this,
        [this](QAction* item) { RegressPopupAxisXClick(item->data().isValid() ? item->data().toInt() : -1); });
    connect(RegressPopupAxisY, &QMenu::triggered, this,
        [this](QAction* item) { RegressPopupAxisYClick(item->data().isValid() ? item->data().toInt() : -1); });
    RegressPopup->addSeparator();
    RegressPopupChange = RegressPopup->addAction(QStringLiteral("Поменять оси местами"));
    RegressPopupChange->setStatusTip(QString::fromUtf8(m_traits.SwapTip));
    connect(RegressPopupChange, &QAction::triggered, this, [this] { RegressPopupChangeClick(); });
    RegressPopup->addSeparator();
    RegressPopupReport = RegressPopup->addAction(QStringLiteral("Добавить в отчет..."));
    RegressPopupReport->setStatusTip(QStringLiteral("Добавить текущую диаграмму в отчет"));
    connect(RegressPopupReport, &QAction::triggered, this, [this] { RegressPopupReportClick(); });
    connect(RegressPopup, &QMenu::aboutToShow, this, [this] { RegressPopupPopup(); });

    ReportPopup = MakeReportPopup(this, [this] {
        if (ActiveTab == QuantCorrPage)
            return TReportPopupTarget { RegressList, AddRegressButton, DelRegressButton,
                [this] { m_corrTab->DeleteAllRegress(); } };
        return TReportPopupTarget { ReportList, AddReportButton, DelReportButton,
            [this] { ReportPopupDelAllClick(); } };
    });
    for (QListWidget* list : { ReportList, RegressList }) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint& at) { ReportPopup->exec(list->viewport()->mapToGlobal(at)); });
    }

    m_subPages = DescribeSubPages();
    QStringList titles;
    for (const TQuantSubPage& subPage : m_subPages)
        titles << subPage.Title;
    // The first tab is shown by the page's Update, not while the page is being built.
    const QSignalBlocker quiet(TabSet);
    TabSet->SetTabList(titles);
}

TQuantSubPages TQuantFrame::standardSubPages(const char* trends, const char* episodes, const char* quanta)
{
    TQuantSubPages pages;
    pages[QuantTrendsPage] = { QString::fromUtf8(trends), { TrendGrid, ScrollPanel },
        { TrendLabel, MeansLabel, MeansTitle }, { TrendsPanel }, false, TrendGrid, nullptr };
    pages[QuantEpisodesPage] = { QString::fromUtf8(episodes), { EpisodeGrid }, {}, {}, false, EpisodeGrid, nullptr };
    pages[QuantQuantaPage]
        = { QString::fromUtf8(quanta), { QuantPanel }, { QuantsLabel }, { ReportPanel }, false, QuantGrid, nullptr };
    pages[QuantCorrPage] = { QStringLiteral("Корреляционный анализ"), { CorrPanel }, { CorrLabel }, { RegressPanel },
        true, CorrGrid, [this] {
            if (CorrDirty)
                RebuildCorrelation();
        } };
    return pages;
}

void TQuantFrame::showStoredControls(const TQuantControlsHead& stored, QAction* view3D)
{
    SetControlValueSilently(FixHrtCheck, stored.FixHrtCheck ? 1 : 0);
    SetControlValueSilently(ScaleSlider, stored.ScaleSlider);
    SetControlValueSilently(MeanCombo, stored.MeanCombo);
    SetControlValueSilently(MeanEdit, stored.MeanEdit);
    SetControlValueSilently(PlaySlider, stored.PlaySlider);
    view3D->setChecked(stored.QuantView3D);
}

void TQuantFrame::takeShownControls(TQuantControlsHead& shown, const QAction* view3D) const
{
    shown.FixHrtCheck = FixHrtCheck->isChecked();
    shown.MeanCombo = MeanCombo->currentIndex();
    shown.MeanEdit = static_cast<std::int32_t>(MeanEdit->GetValue());
    shown.ScaleSlider = ScaleSlider->value();
    shown.PlaySlider = PlaySlider->value();
    shown.QuantView3D = view3D->isChecked();
}

void TQuantFrame::createPainters(int measureKind, int measureMax, std::function<void(int, int, TAtomItem&)> value)
{
    m_painters.TimeBase = m_study.TimeBase();
    m_painters.Create(m_context.Colors, measureKind, measureMax, std::move(value));
}

// ---- the page protocol ---------------------------------------------------------------------------

void TQuantFrame::RestoreLayout()
{
    const QList<TCollapsePanel*> consoles = CollapsiblePanels();
    for (TCollapsePanel* console : consoles)
        resizeConsole(console);
    ViewPanelResize();
    ScrollPanelResize();
    ScaleSliderChange();
    for (TCollapsePanel* console : consoles)
        console->SetQuickCollapse(false);
}

void TQuantFrame::SaveState()
{
    StopButtonClick();
    writeControls();
    WriteQuantGridWidths(EpisodeGrid, m_context.Store, m_traits.EpisodeGridName);
    m_painters.Free();
    m_quantView.reset();
}

void TQuantFrame::prepareLayout()
{
    ScrollPanel->setFixedHeight(ScrollBar->sizeHint().height());
    TrendGrid->SetDefaultRowHeight(ScaleSlider->value());
    for (TCollapsePanel* console : CollapsiblePanels())
        console->SetQuickCollapse(true);
}

void TQuantFrame::Rebuild()
{
    if (hasBeats() && analysisDirty())
        analyze();
    refillBeforeTrends();
    ComputeTrends();
    FillEpisodeGrid();
    UpdateQuantum();
    if (ActiveTab == QuantCorrPage)
        RebuildCorrelation();
    else
        CorrDirty = true;
}

void TQuantFrame::ApplyColors(TTabSheet*)
{
    // The trend series in colour entry 19, the averaging's caption in entry 2.
    TrendTab().ApplyColors(m_context.Colors.Color(19), m_context.Colors.Color(2));
    if (m_quantView)
        ApplyQuantViewSettings(*m_quantView, m_context.Settings);
    m_quantPaint->update();
    if (m_corrTab)
        m_corrTab->ApplyColors();
}

void TQuantFrame::PositionChanged()
{
    m_trendTab->FollowPosition();
    if (Active()) {
        TrendGrid->viewport()->repaint();
        UpdateQuantum();
        ReportList->setCurrentRow(-1);
    }
}

void TQuantFrame::ActiveChanged()
{
    if (Active())
        PositionChanged();
    else if (PlayTimer->IsActive())
        StopButtonClick();
}

void TQuantFrame::enableForStudy(bool beats, std::initializer_list<QWidget*> own)
{
    for (QWidget* control : { static_cast<QWidget*>(MeanCombo), static_cast<QWidget*>(ScaleSlider),
             static_cast<QWidget*>(FixHrtCheck), static_cast<QWidget*>(ReportList), static_cast<QWidget*>(RegressList),
             static_cast<QWidget*>(AddReportButton), static_cast<QWidget*>(AddRegressButton),
             static_cast<QWidget*>(RewindButton), static_cast<QWidget*>(PrevButton), static_cast<QWidget*>(StopButton),
             static_cast<QWidget*>(NextButton), static_cast<QWidget*>(ForwardButton), static_cast<QWidget*>(PlaySlider),
             static_cast<QWidget*>(SelQuantCheck), static_cast<QWidget*>(SelCompCheck) })
        control->setEnabled(beats);
    for (QWidget* control : own)
        control->setEnabled(beats);
    MeanEdit->setEnabled(beats && MeanCombo->currentIndex() == qmCustom);
    if (beats) {
        FillReportList();
        FillRegressList();
        return;
    }
    ReportList->clear();
    RegressList->clear();
    for (QWidget* control : { static_cast<QWidget*>(DelReportButton), static_cast<QWidget*>(DelRegressButton),
             static_cast<QWidget*>(ScrollBar) })
        control->setEnabled(false);
    if (m_quantView) {
        m_quantView->Quantum = nullptr;
        m_quantView->NeedsRedraw = true;
    }
}

void TQuantFrame::showFirstTab()
{
    {
        const QSignalBlocker quiet(TabSet);
        TabSet->SetTabIndex(QuantTrendsPage);
    }
    TabSetChange();
}

void TQuantFrame::finishUpdate()
{
    if (m_quantView)
        ResetQuantView(*m_quantView, m_study);
    if (Active())
        Rebuild();
    else
        MarkForRebuild();
    TrendGrid->SetCurrentRow(TrendGrid->FixedRows());
}

bool TQuantFrame::hasBeats() const
{
    return m_study.Results->Complexes.Count() > 0;
}

void TQuantFrame::notifyModified()
{
    if (Closures.OnModified)
        Closures.OnModified(this);
}

// ---- tabs, consoles and header -------------------------------------------------------------------

void TQuantFrame::TabSetChange()
{
    const int tab = std::clamp(TabSet->TabIndex(), 0, QuantSubPageCount - 1);
    SubPageIndex = tab;
    StopButtonClick();
    showSubPage(tab);
    ActiveTab = tab;
    ArrangeControlPanels(tab);
    const TQuantSubPage& shown = m_subPages[static_cast<std::size_t>(tab)];
    if (shown.Recompute)
        shown.Recompute();
    focusControl();
}

void TQuantFrame::showSubPage(int tab)
{
    const TQuantSubPage& shown = m_subPages[static_cast<std::size_t>(tab)];
    ViewPanel->setUpdatesEnabled(false);
    for (const TQuantSubPage& subPage : m_subPages)
        if (&subPage != &shown) {
            for (QWidget* view : subPage.Views)
                view->hide();
            for (QWidget* caption : subPage.Captions)
                caption->hide();
        }
    for (QWidget* view : shown.Views)
        view->show();
    for (QWidget* caption : shown.Captions)
        caption->show();
    HeaderPanel->setVisible(!shown.Captions.isEmpty());
    ViewPanel->setUpdatesEnabled(true);
    FocusControl = shown.Focus;
}

void TQuantFrame::ArrangeControlPanels(int tab)
{
    const TQuantSubPage& shown = m_subPages[static_cast<std::size_t>(std::clamp(tab, 0, QuantSubPageCount - 1))];
    ControlBox->setUpdatesEnabled(false);
    for (const TQuantSubPage& subPage : m_subPages)
        for (TCollapsePanel* console : subPage.Consoles)
            console->setVisible(shown.Consoles.contains(console));
    arrangeLeadingConsole(tab, shown.AxisControls);
    ControlBox->setUpdatesEnabled(true);
}

void TQuantFrame::focusControl()
{
    QWidget* control = FocusControl;
    if (control != nullptr && control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus();
}

void TQuantFrame::LayoutHeader()
{
    // The captions centred in the header's height, the averaging at its right end.
    const int height = HeaderPanel->height();
    for (QLabel* label : { TrendLabel, QuantsLabel, CorrLabel, MeansTitle, MeansLabel })
        label->adjustSize();
    for (QLabel* label : { TrendLabel, QuantsLabel, CorrLabel })
        label->move(6, (height - label->height()) / 2);
    MeansLabel->move(HeaderPanel->width() - 6 - MeansLabel->width(), (height - MeansLabel->height()) / 2);
    MeansTitle->move(MeansLabel->x() - MeansTitle->width(), (height - MeansTitle->height()) / 2);
    if (m_traits.FitTrendCaption)
        TrendLabel->resize(std::max(MeansTitle->x() - TrendLabel->x() - 16, 0), TrendLabel->height());
}

void TQuantFrame::ShowCurrentQuantClick()
{
    showSpan(currentQuantSpan());
}

void TQuantFrame::showSpan(const std::optional<TQuantSpan>& span)
{
    if (!span)
        return;
    SetPosition(span->Centre);
    m_study.Selection->Clear();
    m_study.Selection->SelectInterval(span->Start, span->End);
    if (Closures.OnSelectionChanged)
        Closures.OnSelectionChanged(this);
}

// ---- resizing ------------------------------------------------------------------------------------

void TQuantFrame::TrendsPanelResize()
{
    const int width = TrendsPanel->width();
    MeanCombo->resize(std::max(width - 74, 0), MeanCombo->height());
    SecsLabel->move(width - 58, SecsLabel->y());
    MeanEdit->move(width - 58, MeanEdit->y());
    ScaleSlider->resize(std::max(width - 58, 0), ScaleSlider->height());
}

namespace {

void resizeReportList(QListWidget* list, QToolButton* add, QToolButton* del, int width)
{
    list->resize(std::max(width - 45, 0), list->height());
    add->move(width - 31, add->y());
    del->move(width - 31, del->y());
}

} // namespace

void TQuantFrame::ReportPanelResize()
{
    resizeReportList(ReportList, AddReportButton, DelReportButton, ReportPanel->width());
}

void TQuantFrame::RegressPanelResize()
{
    resizeReportList(RegressList, AddRegressButton, DelRegressButton, RegressPanel->width());
}

void TQuantFrame::ScrollPanelResize()
{
    // The scroll bar fills its panel but for a square at the right end.
    ScrollBar->setGeometry(0, 0, std::max(ScrollPanel->width() - ScrollBar->height(), 0), ScrollPanel->height());
}

void TQuantFrame::ViewPanelResize()
{
    // The trend grid's column follows the width; the automatic averaging over computed trends is
    // computed again for it.
    const int scrollWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    TrendGrid->SetColumnWidth(std::max(TrendGrid->width() - scrollWidth - 1, 1));
    if (m_painters.TrendView && MeanCombo->currentIndex() == qmAutomatic) {
        if (Active())
            Rebuild();
        else
            MarkForRebuild();
    } else {
        TrendGrid->viewport()->update();
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    ScaleGridColumns(EpisodeGrid, screen != nullptr ? screen->geometry().width() / 2 : 0);
    LayoutHeader();
}

void TQuantFrame::resizeConsole(QObject* watched)
{
    if (watched == TrendsPanel)
        TrendsPanelResize();
    else if (watched == ReportPanel)
        ReportPanelResize();
    else if (watched == RegressPanel)
        RegressPanelResize();
    else
        resizeOwnConsole(watched);
}

bool TQuantFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == ScrollPanel)
            ScrollPanelResize();
        else if (watched == ViewPanel)
            ViewPanelResize();
        else if (watched == HeaderPanel)
            LayoutHeader();
        else if (watched == PlayPanel)
            PlayPanelResize();
        else
            resizeConsole(watched);
    }
    return TRootFrame::eventFilter(watched, event);
}

// ---- the trend tab -------------------------------------------------------------------------------

int TQuantFrame::TrendColumnCount() const
{
    return QuantTrendColumnCount(m_study, m_trendTab->Averaging(), quantCount());
}

int TQuantFrame::SamplesPerColumn() const
{
    return QuantTrendSamplesPerColumn(m_study, m_trendTab->Averaging(), quantCount());
}

void TQuantFrame::MeanControlsChange()
{
    m_trendTab->MeanControlsChange();
}

void TQuantFrame::ScaleSliderChange()
{
    m_trendTab->ScaleSliderChange();
}

void TQuantFrame::FixHrtCheckClick()
{
    m_trendTab->FixHrtCheckClick();
}

void TQuantFrame::ScrollBarChange()
{
    m_trendTab->ScrollBarChange();
}

void TQuantFrame::PopupMeansClick(int index)
{
    SetControlValueSilently(MeanCombo, index);
    MeanControlsChange();
}

void TQuantFrame::syncTrendPopupMeans()
{
    PopupMeans->setEnabled(MeanCombo->isEnabled());
    const QList<QAction*> means = PopupMeans->actions();
    for (int i = 0; i < means.size(); ++i)
        means[i]->setChecked(MeanCombo->currentIndex() == i);
    PopupFixHrt->setChecked(FixHrtCheck->isChecked());
}

// ---- the quantum tab -----------------------------------------------------------------------------

void TQuantFrame::StopButtonClick()
{
    m_player->Stop();
}

void TQuantFrame::PrevButtonClick()
{
    stepQuantum(-1);
}

void TQuantFrame::NextButtonClick()
{
    stepQuantum(1);
}

void TQuantFrame::PlaySliderChange()
{
    m_player->SliderChange();
}

void TQuantFrame::SelQuantCheckClick()
{
    selectOnEcg(SelQuantCheck, false);
}

void TQuantFrame::SelCompCheckClick()
{
    selectOnEcg(SelCompCheck, true);
}

void TQuantFrame::CtrlKeyDown(int key, Qt::KeyboardModifiers)
{
    QuantMeterKey(m_quantView.get(), m_quantPaint, key, true);
}

void TQuantFrame::CtrlKeyUp(int key)
{
    QuantMeterKey(m_quantView.get(), m_quantPaint, key, false);
}

void TQuantFrame::MainKeyDown(QKeyEvent* event)
{
    CtrlKeyDown(event->key(), event->modifiers());
}

void TQuantFrame::MainKeyUp(QKeyEvent* event)
{
    CtrlKeyUp(event->key());
}

// ---- the report lists and the correlation tab ------------------------------------------------------

void TQuantFrame::FillReportList()
{
    AddReportButton->setEnabled(true);
    m_reportPanel->Fill();
}

void TQuantFrame::AddReportButtonClick()
{
    m_reportPanel->Add(Position());
}

void TQuantFrame::DelReportButtonClick()
{
    m_reportPanel->Delete();
}

void TQuantFrame::ReportListClick()
{
    m_reportPanel->Click();
}

void TQuantFrame::ReportPopupDelAllClick()
{
    m_reportPanel->DeleteAll();
}

void TQuantFrame::FillRegressList()
{
    AddRegressButton->setEnabled(true);
    m_corrTab->FillRegressList();
}

void TQuantFrame::RebuildCorrelation()
{
    CorrDirty = false;
    m_corrTab->Rebuild(corrUnitsPerMv());
}

void TQuantFrame::AddRegressButtonClick()
{
    m_corrTab->AddRegress();
}

void TQuantFrame::DelRegressButtonClick()
{
    m_corrTab->DeleteRegress();
}

void TQuantFrame::RegressListClick()
{
    m_corrTab->RegressListClick();
    CorrDirty = false;
}

void TQuantFrame::AxisComboChange()
{
    RegressList->setCurrentRow(-1);
    RebuildCorrelation();
}

void TQuantFrame::RegressPopupPopup()
{
    RegressPopupAxisX->setEnabled(AxisXCombo->isEnabled());
    RegressPopupAxisY->setEnabled(AxisYCombo->isEnabled());
    for (auto [menu, combo] :
        { std::pair { RegressPopupAxisX, AxisXCombo }, std::pair { RegressPopupAxisY, AxisYCombo } }) {
        const QList<QAction*> items = menu->actions();
        for (int i = 0; i < items.size(); ++i) {
            items[i]->setCheckable(true);
            items[i]->setChecked(combo->currentIndex() == i);
        }
    }
    const bool both = AxisXCombo->isEnabled() && AxisYCombo->isEnabled();
    RegressPopupChange->setEnabled(both);
    RegressPopupReport->setEnabled(both);
}

void TQuantFrame::RegressPopupAxisXClick(int tag)
{
    m_corrTab->AxisMenuClick(true, tag);
    CorrDirty = false;
}

void TQuantFrame::RegressPopupAxisYClick(int tag)
{
    m_corrTab->AxisMenuClick(false, tag);
    CorrDirty = false;
}

void TQuantFrame::RegressPopupChangeClick()
{
    m_corrTab->SwapAxes();
    CorrDirty = false;
}

void TQuantFrame::RegressPopupReportClick()
{
    AddRegressButton->click();
}

void TQuantFrame::CorrChartMouseMove(const QPoint& at)
{
    m_corrTab->MouseMove(at);
}

void TQuantFrame::CorrChartClick(const QPoint& at)
{
    m_corrTab->Click(at);
}

void TQuantFrame::InfoPanelResize()
{
    m_corrTab->InfoPanelResize();
}
