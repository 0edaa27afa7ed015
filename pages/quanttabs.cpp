/*
 * Builds the trend, quantum and correlation tabs of a quantum page and handles its episode grid;
 * each class works on the frame it holds by reference. The Build methods create the widgets on the
 * frame's panels, and Connect has to follow them, as it hands those widgets to the object that
 * runs the tab and joins the signals to it. Describe then packs the tab's title, views, captions,
 * consoles and focus for the frame to show. From there a click or a menu item goes to that object,
 * or back to the frame through hooks such as stepQuantum and selectOnEcg.
 */
#include "pages/quanttabs.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <tuple>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "pages/corrtab.h"
#include "pages/quantframe.h"
#include "pages/quanttrends.h"
#include "pages/reportpanel.h"
#include "render/complex/avgcomplexview.h"
#include "render/trend/trendview.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/controltimer.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/paintbox.h"
#include "widgets/controls/slider.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/episodegrid.h"
#include "widgets/pagepieces/quantpages.h"
#include "widgets/pagepieces/quantplayer.h"
#include "widgets/pagepieces/viotrendgrid.h"

// ---- the trend tab -------------------------------------------------------------------------------

TQuantTrendsTab::TQuantTrendsTab(TQuantFrame& frame)
    : m_frame(frame)
    , m_painters(static_cast<int>(frame.m_traits.TrendTitles.size()))
{
}

TQuantTrendsTab::~TQuantTrendsTab() = default;

// TrendsPanel must exist by now. The controls made here are read by Connect, FitColumn and the
// popup's handlers, so this comes before them.
void TQuantTrendsTab::BuildParams(int top)
{
    Params = MakeQuantTrendParams(TrendsPanel, top);
}

void TQuantTrendsTab::BuildViews(const char* caption, const char* captionName)
{
    QWidget* header = m_frame.HeaderPanel;
    TrendLabel = MakeQuantLabel(header, caption, captionName);
    MeansTitle = MakeQuantLabel(header, "Усреднение трендов: ", "MeansTitle");
    MeansLabel = MakeQuantLabel(header, "", "MeansLabel");

    TrendGrid = new TVioTrendGrid(m_frame.ViewPanel);
    TrendGrid->setObjectName(QStringLiteral("TrendGrid"));
    // Tells Qt not to erase the background before a paint, so the grid's own painting has to cover
    // its whole area.
    TrendGrid->setAttribute(Qt::WA_OpaquePaintEvent);

    ScrollPanel = new QWidget(m_frame.ViewPanel);
    ScrollPanel->setObjectName(QStringLiteral("ScrollPanel"));
    ScrollBar = new QScrollBar(Qt::Horizontal, ScrollPanel);
    ScrollBar->setObjectName(QStringLiteral("ScrollBar"));
    ScrollBar->setPageStep(16);
    ScrollBar->setSingleStep(4);
    // An empty range leaves nothing to scroll until somebody sets a real one.
    ScrollBar->setRange(0, 0);
    // The bar lies in no layout; its geometry comes from ScrollPanelResize alone, so the frame has
    // to see the panel's events.
    ScrollPanel->installEventFilter(&m_frame);
}

// The items must stand in the order of MeanCombo's entries: a click passes the item's position on
// as the combo's index, and SyncPopupMeans ticks by position. With `separated` a line is drawn
// both above and below the submenu.
void TQuantTrendsTab::BuildPopupMeans(bool separated)
{
    if (separated)
        TrendPopup->addSeparator();
    PopupMeans = TrendPopup->addMenu(QStringLiteral("Усреднение трендов"));
    int index = 0;
    for (const char* text : { "По квантам", "1 минута", "2 минуты", "Автоматическое" }) {
        QAction* action = PopupMeans->addAction(QString::fromUtf8(text));
        action->setCheckable(true);
        // The index is captured by value, so each item keeps its own number: 0 for "По квантам", 3
        // for "Автоматическое".
        QObject::connect(action, &QAction::triggered, &m_frame, [this, index] { PopupMeansClick(index); });
        ++index;
    }
    if (separated)
        TrendPopup->addSeparator();
    PopupFixHrt = TrendPopup->addAction(QStringLiteral("Зафиксировать тренд ЧСС"));
    PopupFixHrt->setCheckable(true);
    // Clicking the box itself runs whatever the box's own click runs. The box holds the state; the
    // item's tick is only a copy that SyncPopupMeans sets.
    QObject::connect(PopupFixHrt, &QAction::triggered, &m_frame, [this] { Params.FixHrtCheck->click(); });
}

// Needs BuildParams and BuildViews done. `frame` is a local reference, but the closures capture
// the frame object it names, so they stay valid after this method returns.
void TQuantTrendsTab::Connect()
{
    TQuantFrame& frame = m_frame;
    const TQuantTrendGrid::TControls controls { TrendGrid, ScrollBar, Params, MeansLabel, frame.ViewPanel };
    TQuantTrendGrid::TPage page;
    page.KindCount = static_cast<int>(frame.m_traits.TrendTitles.size());
    page.St = frame.m_traits.St;
    page.Frame = &frame;
    // The kind is not checked here: it must lie from 0 to KindCount - 1. KindCount and the size of
    // m_painters come from the same list of titles, so the three agree.
    page.Title
        = [&frame](int kind) { return QString::fromUtf8(frame.m_traits.TrendTitles[static_cast<std::size_t>(kind)]); };
    page.Painters = &m_painters;
    // The page's hooks are asked at each call and not once here, so the grid gets the values of
    // the study open at that moment.
    page.UnitsPerMv = [&frame] { return frame.trendUnitsPerMv(); };
    page.QuantToShowAt = [&frame](std::int32_t position) { return frame.quantToShowAt(position); };
    page.LayoutHeader = [&frame] { frame.LayoutHeader(); };
    page.Colors = &frame.m_context.Colors;
    m_grid = std::make_unique<TQuantTrendGrid>(controls, std::move(page));
}

// The pointers are copied, so the views and captions must be built before. The last three values
// say that the leading console shows no axes, that the grid takes the focus, and that nothing is
// recomputed when the tab is shown.
TQuantSubPage TQuantTrendsTab::Describe(const char* title) const
{
    return { QString::fromUtf8(title), { TrendGrid, ScrollPanel }, { TrendLabel, MeansLabel, MeansTitle },
        { TrendsPanel }, false, TrendGrid, nullptr };
}

// Uses the averaging chosen at the moment of the call, so it works only after Connect has made
// m_grid. SamplesPerColumn takes the same inputs, which keeps the count and the width of the
// columns in step.
int TQuantTrendsTab::TrendColumnCount() const
{
    return QuantTrendColumnCount(m_frame.m_study, m_grid->Averaging(), m_frame.quantCount());
}

int TQuantTrendsTab::SamplesPerColumn() const
{
    return QuantTrendSamplesPerColumn(m_frame.m_study, m_grid->Averaging(), m_frame.quantCount());
}

void TQuantTrendsTab::MeanControlsChange()
{
    m_grid->MeanControlsChange();
}

// The combo is set by the silent setter and the change is then handled by a direct call. So the
// handler also runs when the chosen item was already the current one.
void TQuantTrendsTab::PopupMeansClick(int index)
{
    SetControlValueSilently(Params.MeanCombo, index);
    MeanControlsChange();
}

// A checkable item flips its own tick when clicked, so choosing the ticked averaging again would
// leave it without one; copying the ticks from the controls puts that right. An index of -1 ticks
// none. setChecked does not emit triggered, so no averaging is applied from here.
void TQuantTrendsTab::SyncPopupMeans()
{
    PopupMeans->setEnabled(Params.MeanCombo->isEnabled());
    const QList<QAction*> means = PopupMeans->actions();
    for (int i = 0; i < means.size(); ++i)
        means[i]->setChecked(Params.MeanCombo->currentIndex() == i);
    PopupFixHrt->setChecked(Params.FixHrtCheck->isChecked());
}

void TQuantTrendsTab::TrendsPanelResize()
{
    Params.Arrange(TrendsPanel->width());
}

// With a panel 800 wide and a bar 17 high the bar gets 783. A panel narrower than the bar's height
// gives 0 instead of a negative width.
void TQuantTrendsTab::ScrollPanelResize()
{
    // The scroll bar fills its panel but for a square at the right end.
    ScrollBar->setGeometry(0, 0, std::max(ScrollPanel->width() - ScrollBar->height(), 0), ScrollPanel->height());
}

void TQuantTrendsTab::FitColumn()
{
    // The trend grid's column follows the width; the automatic averaging over computed trends is
    // computed again for it.
    const int scrollWidth = m_frame.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A grid 600 wide with a scroll bar of 17 gets a column of 582. The lower limit of 1 keeps the
    // width positive while the grid is still narrower than its scroll bar.
    TrendGrid->SetColumnWidth(std::max(TrendGrid->width() - scrollWidth - 1, 1));
    // TrendView is null until the painters have been made, and then there is nothing to compute
    // again. A page that is not active is only marked, so resizing it costs no computation.
    if (m_painters.TrendView && Params.MeanCombo->currentIndex() == qmAutomatic) {
        if (m_frame.Active())
            m_frame.Rebuild();
        else
            m_frame.MarkForRebuild();
    } else {
        // For the other averagings a repaint at the new width is enough.
        TrendGrid->viewport()->update();
    }
}

// ---- the quantum tab -----------------------------------------------------------------------------

TQuantQuantumTab::TQuantQuantumTab(TQuantFrame& frame)
    : m_frame(frame)
{
}

// The player was given this timer, so it is stopped before the members are destroyed and no tick
// can reach a player that is going away. The pointer may still be null if no timer was set.
TQuantQuantumTab::~TQuantQuantumTab()
{
    if (PlayTimer)
        PlayTimer->Stop();
}

// The order matters. QuantPanel exists before buildPicture, which must put Paint on it, as Paint
// is used right after the call. The player's controls exist before buildControls, which places the
// page's own controls under them on PlayPanel.
void TQuantQuantumTab::Build(const std::function<QWidget*()>& buildPicture, const std::function<void()>& buildControls)
{
    TQuantFrame& frame = m_frame;
    QuantPanel = new QWidget(frame.ViewPanel);
    QuantPanel->setObjectName(QStringLiteral("QuantPanel"));
    QWidget* picture = buildPicture();
    // View is read at every paint, so a replaced View shows at the next repaint without setting
    // this closure again.
    Paint->Paint = [this](QPainter& painter) {
        PaintQuantView(painter, Paint, View.get(), m_frame.palette().color(QPalette::Base));
    };
    Paint->setContextMenuPolicy(Qt::CustomContextMenu);
    // QuantPopup is looked up only when the menu is asked for, so it may be built after this
    // method. The point comes in Paint's coordinates, while exec wants screen ones.
    QObject::connect(Paint, &QWidget::customContextMenuRequested, &frame,
        [this](const QPoint& at) { QuantPopup->exec(Paint->mapToGlobal(at)); });

    PlayPanel = new QWidget(QuantPanel);
    PlayPanel->setObjectName(QStringLiteral("PlayPanel"));
    PlayPanel->setFixedWidth(310);
    PlayPanel->installEventFilter(&frame);
    PlayerControls = MakeQuantPlayerControls(PlayPanel, frame.m_traits.SelQuantHint, frame.m_traits.SelCompHint);
    QObject::connect(PlayerControls.StopButton, &QToolButton::clicked, &frame, [this] { StopButtonClick(); });
    buildControls();

    auto* layout = new QHBoxLayout(QuantPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch gives the picture all that the fixed 310 of PlayPanel leaves: 690 of a panel
    // 1000 wide.
    layout->addWidget(picture, 1);
    layout->addWidget(PlayPanel);
    // Stays hidden until the frame shows it as the view of its tab.
    QuantPanel->hide();
}

void TQuantQuantumTab::BuildReportList(
    const char* addName, const char* addHint, const char* delName, const char* delHint)
{
    Report.Build("ReportList", addName, addHint, delName, delHint);
}

// PlayTimer, QuantGrid and the report list must be there: the timer is dereferenced and the grid
// is copied as the focus target. StopButtonClick and PlaySliderChange use the player made here, so
// neither may run earlier.
void TQuantQuantumTab::Connect()
{
    TQuantFrame& frame = m_frame;
    m_player = std::make_unique<TQuantPlayer>(&frame, PlayerControls, *PlayTimer, PlayDirection);
    m_player->FocusTarget = QuantGrid;
    // The player steps by the same methods as the buttons. A negative direction goes back, zero or
    // a positive one goes forward.
    m_player->Step = [this](int direction) {
        if (direction < 0)
            PrevButtonClick();
        else
            NextButtonClick();
    };
    // clicked comes from the user and not from setChecked, so restoring the boxes from code
    // selects nothing on the ECG.
    QObject::connect(PlayerControls.SelQuantCheck, &QCheckBox::clicked, &frame, [this] { SelQuantCheckClick(); });
    QObject::connect(PlayerControls.SelCompCheck, &QCheckBox::clicked, &frame, [this] { SelCompCheckClick(); });

    m_reports = std::make_unique<TQuantReportPanel>(
        frame.m_context, frame.m_traits.ReportKind, Report.List, Report.Add, Report.Del,
        [&frame] { frame.notifyModified(); }, [&frame](std::int32_t position) { frame.SetPosition(position); });
    QObject::connect(Report.Add, &QToolButton::clicked, &frame, [this] { AddReportButtonClick(); });
    QObject::connect(Report.Del, &QToolButton::clicked, &frame, [this] { m_reports->Delete(); });
    QObject::connect(Report.List, &QListWidget::itemClicked, &frame, [this] { m_reports->Click(); });
}

// PlayPanel needs no entry of its own: it is a child of QuantPanel and shows and hides with it.
TQuantSubPage TQuantQuantumTab::Describe(const char* title) const
{
    return { QString::fromUtf8(title), { QuantPanel }, { QuantsLabel }, { Report.Panel }, false, QuantGrid, nullptr };
}

void TQuantQuantumTab::StopButtonClick()
{
    m_player->Stop();
}

void TQuantQuantumTab::PrevButtonClick()
{
    m_frame.stepQuantum(-1);
}

void TQuantQuantumTab::NextButtonClick()
{
    m_frame.stepQuantum(1);
}

void TQuantQuantumTab::PlaySliderChange()
{
    m_player->SliderChange();
}

// The flag tells the page what to select: false for the whole quantum, true, as in
// SelCompCheckClick, for its averaged beats only.
void TQuantQuantumTab::SelQuantCheckClick()
{
    m_frame.selectOnEcg(PlayerControls.SelQuantCheck, false);
}

void TQuantQuantumTab::SelCompCheckClick()
{
    m_frame.selectOnEcg(PlayerControls.SelCompCheck, true);
}

void TQuantQuantumTab::FillReportList()
{
    Report.Add->setEnabled(true);
    m_reports->Fill();
}

void TQuantQuantumTab::AddReportButtonClick()
{
    m_reports->Add(m_frame.Position());
}

void TQuantQuantumTab::ReportPanelResize()
{
    Report.FitPanel();
}

void TQuantQuantumTab::MeterKey(int key, bool pressed)
{
    QuantMeterKey(View.get(), Paint, key, pressed);
}

// ---- the correlation tab -------------------------------------------------------------------------

TQuantCorrelationTab::TQuantCorrelationTab(TQuantFrame& frame)
    : m_frame(frame)
{
}

TQuantCorrelationTab::~TQuantCorrelationTab() = default;

void TQuantCorrelationTab::BuildView()
{
    // CorrGrid 330 pixels wide at the left of a panel in the base colour.
    CorrPanel = new QWidget(m_frame.ViewPanel);
    CorrPanel->setObjectName(QStringLiteral("CorrPanel"));
    // A child widget does not fill its background by default; without this the space right of the
    // grid would show the parent's colour.
    CorrPanel->setAutoFillBackground(true);
    CorrPanel->setBackgroundRole(QPalette::Base);
    CorrGrid = MakeCorrGrid(CorrPanel);
    CorrGrid->setFixedWidth(330);
    auto* corr = new QHBoxLayout(CorrPanel);
    corr->setContentsMargins(0, 0, 0, 0);
    corr->addWidget(CorrGrid);
    corr->addStretch(1);
    CorrPanel->hide();
}

// The loop holds pointers to the members, so each new label and combo lands in AxisX or AxisY. Qt
// selects the first item added to an empty combo, so the index is put back to -1 at the end: no
// axis is chosen yet.
void TQuantCorrelationTab::BuildAxisCombos(
    QWidget* console, int xTop, int yTop, const QStringList& captions, bool itemIds)
{
    for (auto [label, combo, top, axis] : { std::tuple { &AxisX.Label, &AxisX.Combo, xTop, "X" },
             std::tuple { &AxisY.Label, &AxisY.Combo, yTop, "Y" } }) {
        *label = MakeQuantLabel(
            console, (std::string("Ось ") + axis).c_str(), (std::string("Axis") + axis + "Label").c_str());
        (*label)->move(8, top + 3);
        *combo = new QComboBox(console);
        (*combo)->setObjectName(QStringLiteral("Axis%1Combo").arg(QLatin1String(axis)));
        (*combo)->setGeometry(43, top, 145, 21);
        (*combo)->setMaxVisibleItems(10);
        for (int id = 0; id < captions.size(); ++id) {
            // The id is the caption's position. Without `itemIds` the items carry no data, and the
            // position alone tells them apart.
            if (itemIds)
                (*combo)->addItem(captions[id], id);
            else
                (*combo)->addItem(captions[id]);
        }
        (*combo)->setCurrentIndex(-1);
    }
}

// The enabled state counts even while the combos are hidden, as RegressPopupPopup reads it to open
// or close the menu's items. CorrGrid is only disabled here; it is shown and hidden with
// CorrPanel.
void TQuantCorrelationTab::ShowAxisControls(bool shown, bool quanta)
{
    for (QWidget* control : std::initializer_list<QWidget*> { AxisX.Label, AxisX.Combo, AxisY.Label, AxisY.Combo })
        control->setVisible(shown);
    for (QWidget* control : std::initializer_list<QWidget*> { AxisX.Combo, AxisY.Combo, CorrGrid })
        control->setEnabled(shown && quanta);
}

// The 51 is the combo's left edge at 43 and a right margin of 8. A console 196 wide gives 145, the
// width the combos are built with; one narrower than 51 gives 0.
void TQuantCorrelationTab::FitAxisCombos(int consoleWidth)
{
    for (QComboBox* combo : { AxisX.Combo, AxisY.Combo })
        combo->resize(std::max(consoleWidth - 51, 0), combo->height());
}

void TQuantCorrelationTab::BuildReportList()
{
    Regress.Build("RegressList", "AddRegressButton", "Добавить диаграмму в отчет|", "DelRegressButton",
        "Удалить диаграмму из отчета|");
}

// Makes the two axis submenus only. Connect appends the swap and report items later, which puts
// them below.
void TQuantCorrelationTab::BuildPopup()
{
    RegressPopup.Menu = new QMenu(&m_frame);
    RegressPopup.Menu->setObjectName(QStringLiteral("RegressPopup"));
    AxisX.Menu = RegressPopup.Menu->addMenu(QStringLiteral("Ось X"));
    AxisY.Menu = RegressPopup.Menu->addMenu(QStringLiteral("Ось Y"));
}

// The view, the combos, the report list and the popup must all be built, as their pointers are
// gathered here for the model.
void TQuantCorrelationTab::Connect()
{
    TQuantFrame& frame = m_frame;
    const TQuantPageTraits& traits = frame.m_traits;
    const TCorrTabWidgets widgets { CorrPanel, CorrGrid, AxisX, AxisY, Regress, RegressPopup.Menu };
    m_model = std::make_unique<TCorrTab>(
        frame.m_context, traits.CorrPage, widgets, [&frame] { frame.notifyModified(); },
        [&frame](std::int32_t position) { frame.SetPosition(position); });
    QObject::connect(Regress.Add, &QToolButton::clicked, &frame, [this] { m_model->AddRegress(); });
    QObject::connect(Regress.Del, &QToolButton::clicked, &frame, [this] { m_model->DeleteRegress(); });
    // activated comes only from the user's choice, so an index set by code starts no rebuild.
    for (QComboBox* combo : { AxisX.Combo, AxisY.Combo })
        QObject::connect(combo, &QComboBox::activated, &frame, [this] { AxisComboChange(); });

    // The tips go to the items the submenus hold at this moment; an item added later would have
    // none.
    for (auto [menu, tip, axisX] :
        { std::tuple { AxisX.Menu, traits.AxisXTip, true }, std::tuple { AxisY.Menu, traits.AxisYTip, false } }) {
        menu->menuAction()->setStatusTip(QString::fromUtf8(tip));
        for (QAction* item : menu->actions())
            item->setStatusTip(QString::fromUtf8(tip));
        // toInt gives 0 for an item without data, which could pass for a real code, so such an
        // item is sent as -1.
        QObject::connect(menu, &QMenu::triggered, &frame, [this, isX = axisX](QAction* item) {
            AxisMenuClick(isX, item->data().isValid() ? item->data().toInt() : -1);
        });
    }
    RegressPopup.Menu->addSeparator();
    RegressPopup.Change = RegressPopup.Menu->addAction(QStringLiteral("Поменять оси местами"));
    RegressPopup.Change->setStatusTip(QString::fromUtf8(traits.SwapTip));
    QObject::connect(RegressPopup.Change, &QAction::triggered, &frame, [this] { RegressPopupChangeClick(); });
    RegressPopup.Menu->addSeparator();
    RegressPopup.Report = RegressPopup.Menu->addAction(QStringLiteral("Добавить в отчет..."));
    RegressPopup.Report->setStatusTip(QStringLiteral("Добавить текущую диаграмму в отчет"));
    // Goes through the button, so the item does nothing while the button is disabled.
    QObject::connect(RegressPopup.Report, &QAction::triggered, &frame, [this] { Regress.Add->click(); });
    QObject::connect(RegressPopup.Menu, &QMenu::aboutToShow, &frame, [this] { RegressPopupPopup(); });
}

// The closure rebuilds only when the tab is marked Dirty, so turning to an up-to-date tab costs
// nothing. It captures this, so the description must not outlive the tab.
TQuantSubPage TQuantCorrelationTab::Describe()
{
    return { QStringLiteral("Корреляционный анализ"), { CorrPanel }, { CorrLabel }, { Regress.Panel }, true, CorrGrid,
        [this] {
            if (Dirty)
                Rebuild();
        } };
}

void TQuantCorrelationTab::FillRegressList()
{
    Regress.Add->setEnabled(true);
    m_model->FillRegressList();
}

void TQuantCorrelationTab::Rebuild()
{
    // Cleared before the model runs, so a mark set during the rebuild is kept.
    Dirty = false;
    m_model->Rebuild(m_frame.corrUnitsPerMv());
}

// Clearing Dirty counts the click as a rebuild: the next turn to the tab will not compute again
// over the diagram chosen from the list. AxisMenuClick and RegressPopupChangeClick do the same.
void TQuantCorrelationTab::RegressListClick()
{
    m_model->RegressListClick();
    Dirty = false;
}

void TQuantCorrelationTab::AxisComboChange()
{
    // Axes picked by hand need not be those of the selected report entry, so the selection is
    // dropped.
    Regress.List->setCurrentRow(-1);
    Rebuild();
}

// Runs each time the menu is about to open and copies the state of the combos into it. Items are
// matched by position, so each submenu must keep its combo's order; an index of -1 ticks none.
// Swapping and reporting need both axes, so one disabled combo closes both items.
void TQuantCorrelationTab::RegressPopupPopup()
{
    AxisX.Menu->setEnabled(AxisX.Combo->isEnabled());
    AxisY.Menu->setEnabled(AxisY.Combo->isEnabled());
    for (auto [menu, combo] : { std::pair { AxisX.Menu, AxisX.Combo }, std::pair { AxisY.Menu, AxisY.Combo } }) {
        const QList<QAction*> items = menu->actions();
        for (int i = 0; i < items.size(); ++i) {
            items[i]->setCheckable(true);
            items[i]->setChecked(combo->currentIndex() == i);
        }
    }
    const bool both = AxisX.Combo->isEnabled() && AxisY.Combo->isEnabled();
    RegressPopup.Change->setEnabled(both);
    RegressPopup.Report->setEnabled(both);
}

void TQuantCorrelationTab::AxisMenuClick(bool axisX, int code)
{
    m_model->AxisMenuClick(axisX, code);
    Dirty = false;
}

void TQuantCorrelationTab::RegressPopupChangeClick()
{
    m_model->SwapAxes();
    Dirty = false;
}

void TQuantCorrelationTab::RegressPanelResize()
{
    Regress.FitPanel();
}

// ---- the episode tabs ----------------------------------------------------------------------------

TQuantEpisodesTab::TQuantEpisodesTab(TQuantFrame& frame, int reportColumn)
    : m_quantFrame(frame)
    , m_reportColumn(reportColumn)
{
}

// Read from the frame at each call, as the pointer stays null until the page has built its grid.
QTableWidget* TQuantEpisodesTab::grid() const
{
    return m_quantFrame.EpisodeGrid;
}

// Call it after the grid is built. Keys arrive at the table and mouse presses at its viewport,
// hence two hooks. `count` is captured by value because the hook uses it long after this call.
void TQuantEpisodesTab::connectGrid(std::function<int()> count, bool refillWhenEmpty)
{
    SetUpEpisodeGrid(grid(), m_reportColumn, count);
    new TEventHook(grid(), [this](QEvent* event) {
        if (event->type() == QEvent::KeyPress)
            return EpisodeGridKeyDown(static_cast<QKeyEvent*>(event));
        return false;
    });
    new TEventHook(grid()->viewport(), [this, count, refillWhenEmpty](QEvent* event) {
        if (event->type() == QEvent::MouseButtonPress)
            return EpisodeGridMouseDown(static_cast<QMouseEvent*>(event));
        // Only an empty list is filled again on a resize. With even one episode the rows are left
        // alone.
        if (refillWhenEmpty && event->type() == QEvent::Resize && count() == 0)
            Fill();
        return false;
    });
}

// `prepare` runs before the menu opens, so it can set the items for the row under the pointer; it
// must not be empty, as it is called unchecked. The returned items are those that syncEpisodeItems
// takes.
TQuantEpisodesTab::TEpisodeItems TQuantEpisodesTab::connectPopup(QMenu* popup, const QString& goToText,
    std::function<void()> goTo, std::function<void(const QPoint& global)> prepare)
{
    TEpisodeItems items;
    items.GoTo = popup->addAction(goToText);
    QObject::connect(items.GoTo, &QAction::triggered, &m_quantFrame, std::move(goTo));
    items.Report = popup->addAction(QStringLiteral("Включить в отчет"));
    items.Report->setCheckable(true);
    QObject::connect(items.Report, &QAction::triggered, &m_quantFrame, [this] { ToggleCurrentReport(); });
    grid()->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid(), &QWidget::customContextMenuRequested, &m_quantFrame,
        [this, popup, prepare = std::move(prepare)](const QPoint& at) {
            // A table reports the point in the coordinates of its viewport and not of the whole
            // widget, so mapping from the grid would shift the menu by the headers.
            const QPoint global = grid()->viewport()->mapToGlobal(at);
            prepare(global);
            popup->exec(global);
        });
    return items;
}

void TQuantEpisodesTab::PaintEpisodeRow(int row)
{
    RepaintEpisodeRow(grid(), row);
}

// The index arrives unchecked: ToggleCurrentReport passes currentRow, which is -1 without a
// current cell. When toggleIncluded answers false, nothing is refilled and the study is not
// reported as modified.
void TQuantEpisodesTab::toggleReport(int index)
{
    if (!toggleIncluded(index))
        return;
    Fill();
    m_quantFrame.notifyModified();
}

void TQuantEpisodesTab::ToggleCurrentReport()
{
    toggleReport(grid()->currentRow());
}

void TQuantEpisodesTab::syncEpisodeItems(QAction* goTo, QAction* report, bool episode, bool included) const
{
    goTo->setEnabled(episode);
    report->setEnabled(episode);
    // Without an episode the tick is cleared too, so the disabled item does not keep the state of
    // an earlier row.
    report->setChecked(episode && included);
}

bool TQuantEpisodesTab::EpisodeGridKeyDown(QKeyEvent* event)
{
    // The modifiers must be exactly none, so Shift+Space, for one, is left to the grid.
    if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier)
        return false;
    if (grid()->currentColumn() == m_reportColumn)
        toggleReport(grid()->currentRow());
    // A plain space counts as handled in every column, though it toggles only in the report
    // column.
    return true;
}

bool TQuantEpisodesTab::EpisodeGridMouseDown(QMouseEvent* event)
{
    if (IsClickEmulation())
        return false;
    // Counts as handled with no tick changed; the menu comes by way of customContextMenuRequested.
    if (event->button() == Qt::RightButton)
        return true;
    if (event->button() == Qt::LeftButton) {
        // A negative row means the press hit no check box. Either way the method returns false, so
        // the press is not claimed as handled.
        const int row = EpisodeCheckRowAt(grid(), m_reportColumn, event->position().toPoint());
        if (row >= 0)
            toggleReport(row);
    }
    return false;
}
