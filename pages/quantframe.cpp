#include "pages/quantframe.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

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
#include <QResizeEvent>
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
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/controltimer.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/paintbox.h"
#include "widgets/controls/slider.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/textfit.h"
#include "widgets/pagepieces/quantpages.h"
#include "widgets/pagepieces/quantplayer.h"

QLabel* MakeQuantLabel(QWidget* parent, const char* text, const char* name)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

TQuantFrame::TQuantFrame(const TPageContext& context, QWidget* parent, TOptions options, const TQuantPageTraits& traits)
    : TPageFrame(context, parent)
    , m_options(std::move(options))
    , m_traits(traits)
{
    setObjectName(QString::fromLatin1(traits.Name));
}

TQuantFrame::~TQuantFrame() = default;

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

void TQuantFrame::buildReportLists(const char* addName, const char* addHint, const char* delName, const char* delHint)
{
    m_quantumTab.BuildReportList(addName, addHint, delName, delHint);
    m_correlationTab.BuildReportList();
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
    m_trendsTab.BuildViews(trendCaption, trendName);
    m_quantumTab.QuantsLabel = MakeQuantLabel(HeaderPanel, quantsCaption, "QuantsLabel");
    m_correlationTab.CorrLabel = MakeQuantLabel(HeaderPanel, corrCaption, "CorrLabel");
    HeaderPanel->installEventFilter(this);

    buildEpisodeView();
    m_quantumTab.Build([this] { return buildQuantPicture(); }, [this] { buildPlayControls(); });
    m_quantumTab.QuantGrid->installEventFilter(this);
    m_correlationTab.BuildView();

    // The four tabs' views share the view area's height; the scroll bar goes under them.
    auto* layout = static_cast<QVBoxLayout*>(ViewPanel->layout());
    delete layout->takeAt(1); // the base's stretch
    for (QWidget* shown : { static_cast<QWidget*>(m_trendsTab.TrendGrid), static_cast<QWidget*>(EpisodeGrid),
             m_quantumTab.QuantPanel, m_correlationTab.CorrPanel })
        layout->addWidget(shown, 1);
    layout->addWidget(m_trendsTab.ScrollPanel);
    ViewPanel->installEventFilter(this);
    // The table takes its width from the view's layout only once shown, after the view's own
    // resize (a hidden table is not laid out): its columns follow what it shows them in.
    EpisodeGrid->viewport()->installEventFilter(this);
}

void TQuantFrame::buildPopups()
{
    m_trendsTab.TrendPopup = new QMenu(this);
    m_trendsTab.TrendPopup->setObjectName(QStringLiteral("TrendPopup"));
    m_quantumTab.QuantPopup = new QMenu(this);
    m_quantumTab.QuantPopup->setObjectName(QStringLiteral("QuantPopup"));
    m_correlationTab.BuildPopup();
}

void TQuantFrame::finishBuilding()
{
    m_trendsTab.Connect();
    m_quantumTab.Connect();
    m_correlationTab.Connect();

    TQuantQuantumTab& quantum = m_quantumTab;
    TQuantCorrelationTab& correlation = m_correlationTab;
    ReportPopup = MakeReportPopup(this, [this, &quantum, &correlation] {
        if (ActiveTab == QuantCorrPage)
            return TReportPopupTarget { correlation.Regress.List, correlation.Regress.Add, correlation.Regress.Del,
                [&correlation] { correlation.Model().DeleteAllRegress(); } };
        return TReportPopupTarget { quantum.Report.List, quantum.Report.Add, quantum.Report.Del,
            [&quantum] { quantum.Reports().DeleteAll(); } };
    });
    for (QListWidget* list : { quantum.Report.List, correlation.Regress.List }) {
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
    pages[QuantTrendsPage] = m_trendsTab.Describe(trends);
    pages[QuantEpisodesPage] = { QString::fromUtf8(episodes), { EpisodeGrid }, {}, {}, false, EpisodeGrid, nullptr };
    pages[QuantQuantaPage] = m_quantumTab.Describe(quanta);
    pages[QuantCorrPage] = m_correlationTab.Describe();
    return pages;
}

void TQuantFrame::showStoredControls(const TQuantControlsHead& stored, QAction* view3D)
{
    const TQuantTrendsTab& trends = m_trendsTab;
    SetControlValueSilently(trends.Params.FixHrtCheck, stored.FixHrtCheck ? 1 : 0);
    SetControlValueSilently(trends.Params.ScaleSlider, stored.ScaleSlider);
    SetControlValueSilently(trends.Params.MeanCombo, stored.MeanCombo);
    SetControlValueSilently(trends.Params.MeanEdit, stored.MeanEdit);
    SetControlValueSilently(m_quantumTab.PlayerControls.PlaySlider, stored.PlaySlider);
    view3D->setChecked(stored.QuantView3D);
}

void TQuantFrame::takeShownControls(TQuantControlsHead& shown, const QAction* view3D) const
{
    const TQuantTrendsTab& trends = m_trendsTab;
    shown.FixHrtCheck = trends.Params.FixHrtCheck->isChecked();
    shown.MeanCombo = trends.Params.MeanCombo->currentIndex();
    shown.MeanEdit = static_cast<std::int32_t>(trends.Params.MeanEdit->GetValue());
    shown.ScaleSlider = trends.Params.ScaleSlider->value();
    shown.PlaySlider = m_quantumTab.PlayerControls.PlaySlider->value();
    shown.QuantView3D = view3D->isChecked();
}

void TQuantFrame::createPainters(int measureKind, int measureMax, std::function<void(int, int, TAtomItem&)> value)
{
    TQuantTrendPainters& painters = m_trendsTab.Painters();
    painters.TimeBase = m_study.TimeBase();
    painters.Create(m_context.Colors, measureKind, measureMax, std::move(value));
}

// ---- the page protocol ---------------------------------------------------------------------------

void TQuantFrame::RestoreLayout()
{
    const QList<TCollapsePanel*> consoles = CollapsiblePanels();
    for (TCollapsePanel* console : consoles)
        resizeConsole(console);
    ViewPanelResize();
    m_trendsTab.ScrollPanelResize();
    m_trendsTab.Grid().ScaleSliderChange();
    for (TCollapsePanel* console : consoles)
        console->SetQuickCollapse(false);
}

void TQuantFrame::SaveState()
{
    m_quantumTab.StopButtonClick();
    writeControls();
    WriteQuantGridWidths(EpisodeGrid, m_context.Store, m_traits.EpisodeGridName);
    m_trendsTab.Painters().Free();
    m_quantumTab.View.reset();
}

void TQuantFrame::prepareLayout()
{
    const TQuantTrendsTab& trends = m_trendsTab;
    trends.ScrollPanel->setFixedHeight(trends.ScrollBar->sizeHint().height());
    trends.TrendGrid->SetDefaultRowHeight(trends.Params.ScaleSlider->value());
    for (TCollapsePanel* console : CollapsiblePanels())
        console->SetQuickCollapse(true);
}

void TQuantFrame::analyze()
{
    // The screen painted first, so that the wait cursor stands over what the user sees.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    (m_study.Results.get()->*m_traits.Analyze)();
    QApplication::restoreOverrideCursor();
    if (const TFrameNotify& analyzed = Closures.*m_traits.Analyzed)
        analyzed(this);
}

void TQuantFrame::ComputeTrends()
{
    auto& painters = m_trendsTab.Painters();
    if (!painters.TrendView || !painters.AtomView)
        return;
    painters.TimeBase = m_study.TimeBase();
    const TTrendAveraging averaging = m_trendsTab.Grid().Averaging();
    const int samples = computeTrendSeries(averaging);
    m_trendsTab.Grid().ShowComputed(samples, QuantTrendRows(TrendCounts, trendVisual()));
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
        m_correlationTab.Rebuild();
    else
        m_correlationTab.Dirty = true;
}

void TQuantFrame::ApplyColors(TTabSheet*)
{
    // The trend series in colour entry 19, the averaging's caption in entry 2.
    m_trendsTab.Grid().ApplyColors(m_context.Colors.Color(19), m_context.Colors.Color(2));
    TQuantQuantumTab& quantum = m_quantumTab;
    if (quantum.View)
        ApplyQuantViewSettings(*quantum.View, m_context.Settings);
    quantum.Paint->update();
    m_correlationTab.Model().ApplyColors();
}

void TQuantFrame::PositionChanged()
{
    m_trendsTab.Grid().FollowPosition();
    if (Active()) {
        m_trendsTab.TrendGrid->viewport()->repaint();
        UpdateQuantum();
        m_quantumTab.Report.List->setCurrentRow(-1);
    }
}

void TQuantFrame::ActiveChanged()
{
    if (Active())
        PositionChanged();
    else if (m_quantumTab.PlayTimer->IsActive())
        m_quantumTab.StopButtonClick();
}

void TQuantFrame::enableForStudy(bool beats, std::initializer_list<QWidget*> own)
{
    const TQuantTrendsTab& trends = m_trendsTab;
    TQuantQuantumTab& quantum = m_quantumTab;
    TQuantCorrelationTab& correlation = m_correlationTab;
    for (QWidget* control :
        { static_cast<QWidget*>(trends.Params.MeanCombo), static_cast<QWidget*>(trends.Params.ScaleSlider),
            static_cast<QWidget*>(trends.Params.FixHrtCheck), static_cast<QWidget*>(quantum.Report.List),
            static_cast<QWidget*>(correlation.Regress.List), static_cast<QWidget*>(quantum.Report.Add),
            static_cast<QWidget*>(correlation.Regress.Add), static_cast<QWidget*>(quantum.PlayerControls.RewindButton),
            static_cast<QWidget*>(quantum.PlayerControls.PrevButton),
            static_cast<QWidget*>(quantum.PlayerControls.StopButton),
            static_cast<QWidget*>(quantum.PlayerControls.NextButton),
            static_cast<QWidget*>(quantum.PlayerControls.ForwardButton),
            static_cast<QWidget*>(quantum.PlayerControls.PlaySlider),
            static_cast<QWidget*>(quantum.PlayerControls.SelQuantCheck),
            static_cast<QWidget*>(quantum.PlayerControls.SelCompCheck) })
        control->setEnabled(beats);
    for (QWidget* control : own)
        control->setEnabled(beats);
    trends.Params.MeanEdit->setEnabled(beats && trends.Params.MeanCombo->currentIndex() == qmCustom);
    if (beats) {
        quantum.FillReportList();
        correlation.FillRegressList();
        return;
    }
    quantum.Report.List->clear();
    correlation.Regress.List->clear();
    for (QWidget* control : { static_cast<QWidget*>(quantum.Report.Del), static_cast<QWidget*>(correlation.Regress.Del),
             static_cast<QWidget*>(trends.ScrollBar) })
        control->setEnabled(false);
    if (quantum.View) {
        quantum.View->Quantum = nullptr;
        quantum.View->NeedsRedraw = true;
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
    if (m_quantumTab.View)
        ResetQuantView(*m_quantumTab.View, m_study);
    if (Active())
        Rebuild();
    else
        MarkForRebuild();
    m_trendsTab.TrendGrid->SetCurrentRow(m_trendsTab.TrendGrid->FixedRows());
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
    m_quantumTab.StopButtonClick();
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
    QLabel* trendLabel = m_trendsTab.TrendLabel;
    QLabel* meansTitle = m_trendsTab.MeansTitle;
    QLabel* meansLabel = m_trendsTab.MeansLabel;
    const auto captions = { trendLabel, m_quantumTab.QuantsLabel, m_correlationTab.CorrLabel };
    for (QLabel* label : captions)
        label->adjustSize();
    meansTitle->adjustSize();
    meansLabel->adjustSize();
    for (QLabel* label : captions)
        label->move(6, (height - label->height()) / 2);
    meansLabel->move(HeaderPanel->width() - 6 - meansLabel->width(), (height - meansLabel->height()) / 2);
    meansTitle->move(meansLabel->x() - meansTitle->width(), (height - meansTitle->height()) / 2);
    if (m_traits.FitTrendCaption)
        trendLabel->resize(std::max(meansTitle->x() - trendLabel->x() - 16, 0), trendLabel->height());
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
    m_trendsTab.TrendsPanelResize();
}

void TQuantFrame::ViewPanelResize()
{
    m_trendsTab.FitColumn();
    fitEpisodeColumns();
    LayoutHeader();
}

void TQuantFrame::fitEpisodeColumns()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // No column narrower than its title.
    std::vector<int> least;
    for (int column = 0; column < EpisodeGrid->columnCount(); ++column) {
        const QTableWidgetItem* title = EpisodeGrid->horizontalHeaderItem(column);
        least.push_back(
            HeaderSectionWidthNeeded(EpisodeGrid->horizontalHeader(), title != nullptr ? title->text() : QString()));
    }
    ScaleGridColumns(EpisodeGrid, screen != nullptr ? screen->geometry().width() / 2 : 0, least);
}

void TQuantFrame::resizeConsole(QObject* watched)
{
    if (watched == m_trendsTab.TrendsPanel)
        TrendsPanelResize();
    else if (watched == m_quantumTab.Report.Panel)
        m_quantumTab.ReportPanelResize();
    else if (watched == m_correlationTab.Regress.Panel)
        m_correlationTab.RegressPanelResize();
    else
        resizeOwnConsole(watched);
}

bool TQuantFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The quantum's table sizes its names' column at its font: again when the font changes (as the
    // page takes the window's).
    if (event->type() == QEvent::FontChange && watched == m_quantumTab.QuantGrid)
        PlayPanelResize();
    if (event->type() == QEvent::Resize) {
        if (watched == m_trendsTab.ScrollPanel)
            m_trendsTab.ScrollPanelResize();
        else if (watched == ViewPanel)
            ViewPanelResize();
        else if (watched == EpisodeGrid->viewport()) {
            // Only a new width: a scroll bar across, which a column widened by hand brings, leaves
            // the user's widths alone.
            const auto* resize = static_cast<const QResizeEvent*>(event);
            if (resize->size().width() != resize->oldSize().width())
                fitEpisodeColumns();
        }
        else if (watched == HeaderPanel)
            LayoutHeader();
        else if (watched == m_quantumTab.PlayPanel)
            PlayPanelResize();
        else
            resizeConsole(watched);
    }
    return TRootFrame::eventFilter(watched, event);
}

// ---- keys ----------------------------------------------------------------------------------------

void TQuantFrame::CtrlKeyDown(int key, Qt::KeyboardModifiers)
{
    m_quantumTab.MeterKey(key, true);
}

void TQuantFrame::CtrlKeyUp(int key)
{
    m_quantumTab.MeterKey(key, false);
}

void TQuantFrame::MainKeyDown(QKeyEvent* event)
{
    CtrlKeyDown(event->key(), event->modifiers());
}

void TQuantFrame::MainKeyUp(QKeyEvent* event)
{
    CtrlKeyUp(event->key());
}
