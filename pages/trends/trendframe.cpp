/*
 * Runs the trends page: the tree picks the kinds, the model computes their series, the grid shows
 * a row per kind and the histogram follows the current row. A change of tree, filter or averaging
 * goes through ComputeTrends to AfterCompute, which refits rows, averaging field, histogram and
 * scroll bar. One view object paints and hit-tests the rows, so prepareView must load a row into
 * it before each use. That view exists only from Initialize to SaveState, hence the null tests.
 * Values set from code mostly block signals, so that the handlers do not run again.
 */
#include "pages/trends/trendframe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/controls/checktree.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/slider.h"
#include "dialogs/analysis/compviewwnd.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/profile.h"
#include "foundation/settings.h"
#include "gui/paint/colormath.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/textfit.h"
#include "gui/paint/drawutils.h"
#include "gui/hinttext.h"
#include "widgets/pagepieces/trendparams.h"
#include "widgets/pagepieces/resizehook.h"
#include "widgets/pagepieces/menuitem.h"
#include "pages/trends/trendcontrols.h"
#include "pages/trends/trendexport.h"
#include "pages/trends/trendgridview.h"
#include "pages/trends/trendhistochart.h"
#include "pages/trends/trendpage.h"
#include "pages/trends/trendtree.h"
#include "gui/chartwidget.h"
#include "render/trend/trendview.h"
#include "study/hrv/vrslibrary.h"
#include "study/research/research.h"

namespace {

constexpr int kSplitterWidth = 5;

// Grid rows may carry a number that is no kind, so this is tested before such a number is used as
// an index into the kind tables or the model.
bool IsKind(int kind)
{
    return kind >= 0 && kind < TrendKindCount;
}

// A classic rectangle outline: the right and bottom edges exclusive.
void Outline(QPainter& painter, const QRect& rect)
{
    // A one-pixel pen makes drawRect cover one pixel more than the width and height given. Shrunk
    // by 1, a rectangle of 10 by 5 paints columns 0 to 9 and rows 0 to 4.
    if (rect.width() > 0 && rect.height() > 0)
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

} // namespace

TTrendFrame::TTrendFrame(const TPageContext& context, QWidget* parent)
    : TPageFrame(context, parent)
    , m_settings(&context.Settings)
    , m_profile(&context.Defaults.CurrentProfile)
    , m_model(context.Study, context.Vrs, context.Colors)
{
    setObjectName(QStringLiteral("TrendFrame"));
    // The order counts: buildMenus uses Params.FixHrtCheck from buildControls, and FocusControl
    // takes the grid that buildViews creates.
    buildControls();
    buildViews();
    buildMenus();
    FocusControl = TrendGrid;
}

TTrendFrame::~TTrendFrame()
{
    // The tree outlives its rules (the widgets go after the members): no signal may reach them.
    TreeView->disconnect();
}

void TTrendFrame::buildControls()
{
    QFont plain = ViewPanel->font();
    plain.setBold(false);
    ControlPanel->setFont(plain);
    const auto panel = [&](const char* name, const char* caption, int height) {
        return AddConsole(name, QString::fromUtf8(caption), height);
    };
    TrendsPanel = panel("TrendsPanel", "Тренды", 283);
    ParamsPanel = panel("ParamsPanel", "Параметры", 102);
    FinishConsoles();

    TreeView = new TCheckTree(TrendsPanel);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setGeometry(8, 22, 180, 146);
    m_tree = std::make_unique<TTrendTree>(*TreeView, m_study.Report->Sum);
    m_tree->OnChange = [this](QTreeWidgetItem* node) { TreeViewChange(node); };
    TreeView->OnToggle = [this](QTreeWidgetItem* node) { TreeViewToggle(node); };
    auto* filterLabel = new QLabel(QStringLiteral("Фильтрация квантов ST и QT"), TrendsPanel);
    filterLabel->move(8, 172);
    FilterCombo = new QComboBox(TrendsPanel);
    FilterCombo->setObjectName(QStringLiteral("FilterCombo"));
    for (const QString& text : TrendFilterTexts())
        FilterCombo->addItem(text);
    FilterCombo->setGeometry(8, 188, 180, 21);
    // Connected only after the items are in: the first item added changes the current index, which
    // would start a computation before the grid exists.
    connect(FilterCombo, &QComboBox::currentIndexChanged, this, [this] { FilterComboChange(); });
    HystoCheck = new QCheckBox(QStringLiteral("Гистограмма распределения"), TrendsPanel);
    HystoCheck->setObjectName(QStringLiteral("HystoCheck"));
    HystoCheck->setGeometry(8, 214, 180, 17);
    // The signal is clicked, not toggled, so setting the box from code does not call the handler.
    // Code that does so has to call the follow-up itself.
    connect(HystoCheck, &QCheckBox::clicked, this, [this] { HystoCheckClick(); });
    HystoLabel = new QLabel(QStringLiteral("Диапазонов гистограммы"), TrendsPanel);
    HystoLabel->setObjectName(QStringLiteral("HystoLabel"));
    HystoLabel->move(24, 237);
    HystoIntvs = new TNumericEdit(TrendsPanel);
    HystoIntvs->setObjectName(QStringLiteral("HystoIntvs"));
    HystoIntvs->SetMinValue(1);
    HystoIntvs->SetMaxValue(100);
    HystoIntvs->SetIncrement(1);
    // Limits and starting value are set before the connection below, because the change handler
    // reads the grid and the chart.
    HystoIntvs->SetValue(10);
    HystoIntvs->setGeometry(147, 234, 41, 21);
    connect(HystoIntvs, &TNumericEdit::OnChange, this, [this] { HystoIntvsChange(); });
    MarkCheck = new QCheckBox(QStringLiteral("Показать числовые значения"), TrendsPanel);
    MarkCheck->setObjectName(QStringLiteral("MarkCheck"));
    MarkCheck->setGeometry(8, 260, 180, 17);
    MarkCheck->setEnabled(false);
    connect(MarkCheck, &QCheckBox::clicked, this, [this] { MarkCheckClick(); });

    Params = MakeTrendParamControls(ParamsPanel, false);
    // Set before the connections for the same reason as the filter: a change would compute trends
    // for a grid that is not there yet.
    Params.MeanCombo->setCurrentIndex(TTrendAveraging::Automatic);
    connect(Params.MeanCombo, &QComboBox::currentIndexChanged, this, [this] { MeanControlsChange(); });
    connect(Params.MeanEdit, &TNumericEdit::OnChange, this, [this] { MeanControlsChange(); });
    connect(Params.ScaleSlider, &QSlider::valueChanged, this, [this] { ScaleSliderChange(); });
    connect(Params.FixHrtCheck, &QCheckBox::clicked, this, [this] { FixHrtCheckClick(); });

    SetConsoleFonts({ TrendsPanel, ParamsPanel }, plain);
    // The console as wide as its captions need whole at the font in use: the check boxes' texts,
    // and the range count's caption before its field at the panel's right edge.
    const std::array<QString, 3> whole = TrendPanelCaptions(std::numeric_limits<int>::max());
    int consoleWidth = 16 + 180; // the width below which the captions take their short forms
    // The 16 is a margin of 8 on either side, so a check box 200 wide asks for a console of 216.
    for (const auto& [check, text] : { std::pair { HystoCheck, whole[0] }, std::pair { MarkCheck, whole[2] } }) {
        check->setText(text);
        consoleWidth = std::max(consoleWidth, 16 + check->sizeHint().width());
    }
    // The 49 is the place that TrendsPanelResize keeps for the number field, and 2 is the gap
    // before it. A caption of 140 at x 24 needs 24 + 140 + 2 + 49 = 215, more than the least width
    // of 196.
    consoleWidth
        = std::max(consoleWidth, HystoLabel->x() + HystoLabel->fontMetrics().horizontalAdvance(whole[1]) + 2 + 49);
    FitControlColumn(consoleWidth);
    ArrangeOnResize(TrendsPanel, [this] { TrendsPanelResize(); });
    ArrangeOnResize(ParamsPanel, [this] { ParamsPanelResize(); });
}

void TTrendFrame::buildViews()
{
    ActiveLabel = new QLabel(QStringLiteral("Сравнительный анализ трендов"), HeaderPanel);
    ActiveLabel->setObjectName(QStringLiteral("ActiveLabel"));
    DetailTitle = new QLabel(QStringLiteral("Усреднение трендов: "), HeaderPanel);
    DetailTitle->setObjectName(QStringLiteral("DetailTitle"));
    DetailLabel = new QLabel(QStringLiteral("0"), HeaderPanel);
    DetailLabel->setObjectName(QStringLiteral("DetailLabel"));
    ArrangeOnResize(HeaderPanel, [this] { LayoutHeader(); });

    Splitter = new QSplitter(Qt::Horizontal, ViewPanel);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(kSplitterWidth);
    Splitter->setChildrenCollapsible(false);
    GridsPanel = new QWidget(Splitter);
    GridsPanel->setObjectName(QStringLiteral("GridsPanel"));
    GridsPanel->setMinimumWidth(60);
    ArrangeOnResize(GridsPanel, [this] { GridsPanelResize(); });
    TrendGrid = new TTrendGridView(m_grid, GridsPanel);
    TrendGrid->setObjectName(QStringLiteral("TrendGrid"));
    TrendGrid->OnDrawCell = [this](QPainter& painter, int row, const QRect& cell) { drawCell(painter, row, cell); };
    // Repainting or scrolling wipes the inverted mark off the grid. If the flag stayed set, the
    // next mouse move would invert the old place once more and so draw a mark instead of removing
    // one.
    TrendGrid->OnRepaint = [this] { m_focusShown = false; };
    TrendGrid->OnTopLeftChanged = [this] { m_focusShown = false; };
    TrendGrid->OnMouseMove = [this](const QPoint& at) { TrendGridMouseMove(at); };
    TrendGrid->OnMousePress = [this](const QPoint& at, Qt::MouseButton button) { TrendGridMouseDown(at, button); };
    TrendGrid->OnKey = [this](QKeyEvent* event) { return TrendGridKeyDown(event->key()); };
    TrendGrid->OnSelectCell = [this](int row) { TrendGridSelectCell(row); };
    // The menu's checks and enabled states are brought up to date before it opens, since they are
    // not maintained while it is closed.
    TrendGrid->OnContextMenu = [this](const QPoint& at) {
        PopupMenuPopup();
        PopupMenu->exec(at);
    };
    ScrollPanel = new QWidget(GridsPanel);
    ScrollPanel->setObjectName(QStringLiteral("ScrollPanel"));
    ScrollBar = MakeTrendScrollBar(ScrollPanel);
    ArrangeOnResize(ScrollPanel, [this] { FitTrendScrollBar(ScrollBar); });
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this] { ScrollBarChange(); });
    auto* grids = new QVBoxLayout(GridsPanel);
    grids->setContentsMargins(0, 0, 0, 0);
    grids->setSpacing(0);
    grids->addWidget(TrendGrid, 1);
    grids->addWidget(ScrollPanel);

    HystoPanel = new QWidget(Splitter);
    HystoPanel->setObjectName(QStringLiteral("HystoPanel"));
    HystoPanel->setMinimumWidth(60);
    HystoChart = new gui::TChartWidget(HystoPanel);
    HystoChart->setObjectName(QStringLiteral("HystoChart"));
    trendchart::SetUp(HystoChart->Edit(), m_histogram, m_context.Colors);
    HystoChart->OnMouseMove = [this](const QPoint& at) { HystoChartMouseMove(at); };
    HystoChart->OnDoubleClick = [this](const QPoint& at) { HystoChartDblClick(at); };
    HystoChart->OnContextMenu = [this](const QPoint& at, const QPoint& global) {
        // This stores the click point before the menu opens; the menu's first command needs it
        // later.
        HystoPopupPopup(at);
        // exec returns only when the menu has closed, so the flag is true just while it is open.
        m_popupOpen = true;
        HystoPopup->exec(global);
        m_popupOpen = false;
    };
    auto* histo = new QVBoxLayout(HystoPanel);
    histo->setContentsMargins(0, 0, 0, 0);
    histo->addWidget(HystoChart);
    Splitter->addWidget(GridsPanel);
    Splitter->addWidget(HystoPanel);
    // Only the grids get a stretch factor, so a wider window gives its extra room to them and not
    // to the histogram.
    Splitter->setStretchFactor(0, 1);
    connect(Splitter, &QSplitter::splitterMoved, this, [this] { SplitterMoved(); });
    HystoPanel->hide();

    // The cast and the index rely on ViewPanel having a vertical layout whose second item is the
    // stretch. takeAt passes ownership to the caller, hence the delete.
    auto* layout = static_cast<QVBoxLayout*>(ViewPanel->layout());
    delete layout->takeAt(1); // the base's stretch: the graphs take the height
    layout->addWidget(Splitter, 1);
}

void TTrendFrame::buildMenus()
{
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    PopupUnload = AddMenuItem(PopupMenu, QStringLiteral("Выгрузить тренды в файл..."),
        "Создать файл выгрузки по результатам текущего набора трендов");
    connect(PopupUnload, &QAction::triggered, this, [this] { PopupUnloadClick(); });
    PopupMenu->addSeparator();
    PopupFilter = PopupMenu->addMenu(QStringLiteral("Фильтрация квантов ST и QT"));
    PopupFilter->menuAction()->setStatusTip(QStringLiteral("Отфильтровать кванты в трендах ST и QT по качеству"));
    // The tag is at once the index of the text, the action's data and the index in FilterCombo, so
    // the three must keep the same order.
    for (int tag = 0; tag < static_cast<int>(TrendFilterTexts().size()); ++tag) {
        QAction* filter = PopupFilter->addAction(TrendFilterTexts()[static_cast<std::size_t>(tag)]);
        filter->setCheckable(true);
        filter->setData(tag);
        connect(filter, &QAction::triggered, this, [this, tag] { PopupFilterClick(tag); });
        PopupFilters.append(filter);
    }
    PopupMenu->addSeparator();
    PopupItems = AddTrendMenuItems(
        PopupMenu, [this](int mean) { PopupMeansClick(mean); }, Params.FixHrtCheck, [this] { FixHrtCheckClick(); });

    HystoPopup = new QMenu(this);
    HystoPopup->setObjectName(QStringLiteral("HystoPopup"));
    HystoPopupComplexes = AddMenuItem(HystoPopup, QStringLiteral("Показать попадания в диапазон..."),
        "Показать все комплексы с интервалами RR, попавшими в указанный диапазон");
    HystoPopup->setDefaultAction(HystoPopupComplexes);
    // A menu command carries no position, so the double click is replayed at the point saved when
    // the menu opened.
    connect(HystoPopupComplexes, &QAction::triggered, this, [this] { HystoChartDblClick(m_popupPoint); });
    HystoPopup->addSeparator();
    HystoPopupMarks
        = AddMenuItem(HystoPopup, QStringLiteral("Показать числовые значения"), "Показать числовые значения на гистограммах");
    HystoPopupMarks->setCheckable(true);
    connect(HystoPopupMarks, &QAction::triggered, this, [this] {
        // The check box holds the real state and the action only follows it when the menu next
        // opens. setChecked does not emit clicked, so the handler is called by hand.
        MarkCheck->setChecked(!MarkCheck->isChecked());
        MarkCheckClick();
    });
}

// ---- the page protocol ---------------------------------------------------------------------------

void TTrendFrame::Initialize()
{
    // The saved values come first because the row height below is taken from the slider. They are
    // set silently, so no computation starts here.
    readControls();
    m_view = std::make_unique<TTrendView>(m_context.Colors);
    m_view->ValueScale = m_model.ValueScale();
    ApplyColors(nullptr);
    ScrollPanel->setFixedHeight(style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    m_grid.SetRowHeight(Params.ScaleSlider->value());
    TrendGrid->RowsChanged();
    // Quick collapse is on from here until RestoreLayout switches it off at its end.
    TrendsPanel->SetQuickCollapse(true);
    ParamsPanel->SetQuickCollapse(true);
}

void TTrendFrame::RestoreLayout()
{
    TrendsPanelResize();
    ParamsPanelResize();
    GridsPanelResize();
    // The histogram's width is a share of the splitter's width, so it is worked out again here
    // from the splitter as it now stands.
    ShowHistogramPanel();
    // A square as wide as the panel is high stays free at the right: a panel of 400 by 17 gives a
    // bar of 383.
    ScrollBar->setFixedWidth(std::max(ScrollPanel->width() - ScrollPanel->height(), 0));
    ScaleSliderChange();
    TrendsPanel->SetQuickCollapse(false);
    ParamsPanel->SetQuickCollapse(false);
}

void TTrendFrame::SaveState()
{
    // The controls are saved first; without the view, later position changes and mouse events
    // return early.
    writeControls();
    m_view.reset();
}

void TTrendFrame::ApplyColors(TTabSheet*)
{
    m_model.ApplyColors();
    QPalette detail = DetailLabel->palette();
    detail.setColor(QPalette::WindowText, ToQColor(m_context.Colors.Color(color::Marks)));
    DetailLabel->setPalette(detail);
    trendchart::ApplyColors(HystoChart->Edit(), m_context.Colors);
    TrendGrid->Invalidate();
}

QList<TCollapsePanel*> TTrendFrame::CollapsiblePanels() const
{
    return { TrendsPanel, ParamsPanel };
}

void TTrendFrame::Update()
{
    {
        // The handler of the scroll bar would repaint the grid and take the keyboard focus, which
        // a reset from code must not do.
        const QSignalBlocker quiet(ScrollBar);
        ScrollBar->setValue(0);
    }
    const bool loaded = m_study.Loaded;
    for (QWidget* control : { static_cast<QWidget*>(Params.MeanCombo), static_cast<QWidget*>(Params.ScaleSlider),
             static_cast<QWidget*>(TreeView), static_cast<QWidget*>(HystoCheck) })
        control->setEnabled(loaded);
    // The seconds can be typed only with custom averaging. In the other modes the field just
    // displays what AfterCompute puts there.
    Params.MeanEdit->setEnabled(loaded && Params.MeanCombo->currentIndex() == TTrendAveraging::Custom);
    HystoIntvs->setEnabled(loaded && HystoCheck->isChecked());
    MarkCheck->setEnabled(loaded && HystoCheck->isChecked());
    if (!loaded)
        ScrollBar->setEnabled(false);
    if (m_view)
        m_view->ValueScale = m_model.ValueScale();
    // The old study's nodes go before the rebuild is requested, as Rebuild fills the tree from the
    // kinds the new study offers.
    m_tree->Clear();
    TreeView->collapseAll();
    RebuildWhenShown();
    // The first row below the fixed ones becomes current, and selecting it brings tree and
    // histogram into line.
    m_grid.SetRow(m_grid.FixedRows());
    TrendGrid->RowsChanged();
    TrendGridSelectCell(m_grid.Row());
}

void TTrendFrame::Rebuild()
{
    // Availability has to be found first: the tree is built from it, and only then are the trends
    // computed.
    m_model.FindAvailableKinds();
    m_tree->Rebuild(m_model.Availability());
    ComputeTrends();
}

void TTrendFrame::ActiveChanged()
{
    if (Active())
        PositionChanged();
}

void TTrendFrame::PositionChanged()
{
    if (!m_view)
        return;
    m_view->Position = Position();
    // A negative x means that the position lies outside the columns in view. Without an enabled
    // scroll bar there is nothing to scroll, so the view is left alone.
    if (m_view->PositionToX() < 0 && ScrollBar->isEnabled())
        centreOnPosition();
    if (Active())
        TrendGrid->Invalidate();
}

void TTrendFrame::centreOnPosition()
{
    // The view works out the scroll value and the bar takes it over. With the bar's signal blocked
    // nothing is repainted here; the callers invalidate the grid themselves.
    m_view->CenterOnPosition();
    const QSignalBlocker quiet(ScrollBar);
    ScrollBar->setValue(m_view->Scroll);
}

// ---- computation -----------------------------------------------------------------------------------

TTrendAveraging TTrendFrame::Averaging() const
{
    // The plot width is at least 1, so a grid that is still narrower than its header never yields
    // a zero or negative width.
    return { Params.MeanCombo->currentIndex(), Params.MeanEdit->GetValue(), std::max(PlotWidth(), 1) };
}

int TTrendFrame::PlotWidth() const
{
    // The 6 are the 3 pixels that drawCell leaves on either side of the picture. A viewport of 801
    // with a header of 40 leaves 801 - 1 - 40 - 6 = 754.
    const int columnWidth = TrendGrid->viewport()->width() - 1;
    const int header = m_view ? m_view->GetHeaderHeight() : 0;
    return columnWidth - header - 6;
}

void TTrendFrame::ComputeTrends()
{
    m_model.ComputeTrends(Averaging(), FilterCombo->currentIndex(), *m_profile);
    AfterCompute();
}

void TTrendFrame::AfterCompute()
{
    std::vector<int> kinds;
    for (int kind = 0; kind < TrendKindCount; ++kind)
        if (m_model.KindShown(kind))
            kinds.push_back(kind);
    const bool hasRows = !kinds.empty();
    // The count is the rows that fit into the panel plus 2: 600 high at 109 a row gives 5 + 2 = 7.
    // The lower bound of 1 prevents a division by zero.
    m_grid.Fill(kinds, ViewPanel->height() / std::max(m_grid.RowHeight(), 1) + 2);
    // Only a shown kind 0 can be held fixed. If it is not shown, the box is disabled but keeps its
    // check, so the fixed row returns together with the kind.
    Params.FixHrtCheck->setEnabled(m_model.KindShown(0));
    m_grid.SetFixed(Params.FixHrtCheck->isEnabled() && Params.FixHrtCheck->isChecked());
    TrendGrid->RowsChanged();

    const int item = Params.MeanCombo->currentIndex();
    {
        // Setting the field would otherwise call MeanControlsChange, which computes the trends and
        // comes back here.
        const QSignalBlocker quiet(Params.MeanEdit);
        Params.MeanEdit->SetValue(
            TrendMeanSeconds(item, static_cast<int>(Params.MeanEdit->GetValue()), m_model.GetTrendPeriod()));
    }
    Params.MeanEdit->setEnabled(item == TTrendAveraging::Custom && hasRows);
    DetailLabel->setText(QString::number(static_cast<int>(Params.MeanEdit->GetValue())) + QStringLiteral(" сек"));
    LayoutHeader();

    // The rows may have changed under the current row number, so the histogram is built for the
    // kind that stands there now.
    BuildHistogram(m_grid.Object(m_grid.Row()));

    // The old value and the old maximum go in along with the new column count, so the bar must not
    // be touched before this call.
    const TTrendScroll scroll
        = TrendScrollAfter(ScrollBar->value(), m_scrollMax, m_model.GetTrendCount(), PlotWidth(), hasRows);
    const QSignalBlocker quiet(ScrollBar);
    ScrollBar->setEnabled(scroll.Enabled);
    if (scroll.Enabled) {
        // The bar clamps its value to its range, so the range has to be set before the new
        // position. A maximum of 1000 with a page of 300 gives a range of 0 to 700.
        ScrollBar->setValue(0);
        ScrollBar->setRange(0, scroll.Maximum - scroll.Page);
        ScrollBar->setPageStep(scroll.Page);
        ScrollBar->setValue(scroll.Position);
        // The full maximum is remembered, not the bar's own, which is smaller by a page. While
        // scrolling is disabled the last one is kept.
        m_scrollMax = scroll.Maximum;
    }
}

// ---- the grid --------------------------------------------------------------------------------------

void TTrendFrame::prepareView(int kind, const QRect& cell)
{
    // The view holds a pointer to the time base, so it is stored in a member; a local one would be
    // gone when the view is used after this method.
    m_timeBase = m_study.TimeBase();
    m_view->Study = &m_timeBase;
    m_view->Series = &m_model.Series(kind);
    m_view->Position = Position();
    m_view->ValueScale = m_model.ValueScale();
    // A disabled bar may still have an old value, so the view then starts at the first column.
    m_view->Scroll = ScrollBar->isEnabled() ? ScrollBar->value() : 0;
    m_view->SetLeftCaption(ShortHint(TrendKindNames()[static_cast<std::size_t>(kind)]));
    // The picture is 3 pixels in from the sides and 2 from top and bottom: a cell of 300 by 109
    // takes 294 by 105. It is resized only when that size differs from the present one.
    if (m_view->Buffer.size() != QSize(cell.width() - 6, cell.height() - 4))
        m_view->SetSize(cell.width() - 6, cell.height() - 4);
    // The view has just been given another series, so its buffer must be drawn anew even if the
    // size is the same.
    m_view->Dirty = true;
    m_view->Paint();
}

void TTrendFrame::drawCell(QPainter& painter, int row, const QRect& cell)
{
    // Painting the cell covers an inverted mark, so there is nothing left to remove.
    m_focusShown = false;
    const int kind = m_grid.Object(row);
    if (row == 0 || !IsKind(kind) || !m_view) {
        painter.fillRect(cell, TrendGrid->palette().color(QPalette::Base));
        return;
    }
    prepareView(kind, cell);
    painter.drawImage(cell.left() + 3, cell.top() + 2, m_view->Buffer);
    painter.setBrush(Qt::NoBrush);
    // Two nested outlines in the background colour clear the border around the picture, which the
    // image itself does not cover.
    painter.setPen(TrendGrid->palette().color(QPalette::Base));
    QRect r = cell;
    Outline(painter, r);
    r.adjust(1, 0, -1, 0);
    Outline(painter, r);
    r.adjust(1, 1, -1, -1);
    const int x = m_view->PositionToX();
    const QColor highlight = TrendGrid->palette().color(QPalette::Highlight);
    if (row == m_grid.Row()) {
        painter.setPen(highlight);
        if (x >= 0) {
            // On the current row the position line is drawn by inversion, so the trend stays
            // readable beneath it. Pen and brush are then set again for the frame, whatever the
            // helper leaves in the painter.
            NotXorVerticalLine(painter, cell.left() + x + 3, r.top(), r.top() + r.height(), highlight);
            painter.setPen(highlight);
            painter.setBrush(Qt::NoBrush);
        }
        // The first of the three rings lies just outside the picture, the other two over its
        // outermost pixels.
        for (int i = 0; i < 3; ++i) {
            Outline(painter, r);
            r.adjust(1, 1, -1, -1);
        }
        return;
    }
    // The pen still has the background colour here, so rows other than the current one get no
    // visible frame, only a plain position line.
    Outline(painter, r);
    if (x >= 0) {
        painter.setPen(highlight);
        painter.drawLine(cell.left() + x + 3, r.top() - 1, cell.left() + x + 3, r.bottom() + 1);
    }
    // Below the last row a divider runs over the whole width of the paint device, not just the
    // cell.
    if (row == m_grid.RowCount() - 1) {
        painter.setPen(ToQColor(m_context.Colors.Color(color::Divider)));
        painter.drawLine(0, cell.bottom(), painter.device()->width(), cell.bottom());
    }
}

void TTrendFrame::TrendGridMouseMove(const QPoint& at)
{
    // The mark is drawn by inversion, so drawing the same rectangle a second time removes it. This
    // must come before m_focusRect takes a new value.
    if (m_focusShown) {
        TrendGrid->XorMark(m_focusRect);
        m_focusShown = false;
    }
    QString hint;
    const int row = m_grid.RowAt(at.y(), TrendGrid->viewport()->height());
    const int kind = m_grid.Object(row);
    if (row > 0 && IsKind(kind) && m_view) {
        const QRect cell = TrendGrid->CellRect(row);
        // The view may hold another row from the last painting. Preparing it with the cell's own
        // size makes the hit test agree with what is on screen.
        prepareView(kind, cell);
        // Subtracting 3 and 2 undoes the offset at which drawCell places the picture, since the
        // view counts from the picture's corner.
        const TTrendView::THit hit = m_view->HitTest(at.x() - cell.left() - 3, at.y() - cell.top() - 2);
        hint = TrendPointerHint(kind, hit, m_model.ValueScale(), m_study.TimeBase());
        if (hit.Hit) {
            // The hint's right and bottom are exclusive, while QRect built from two points
            // includes both. Left 10 and right 15 thus become 10 to 14, a width of 5.
            m_focusRect = QRect(QPoint(hit.Hint.left, hit.Hint.top), QPoint(hit.Hint.right - 1, hit.Hint.bottom - 1))
                              .translated(cell.left() + 3, cell.top() + 2);
            TrendGrid->XorMark(m_focusRect);
            m_focusShown = true;
        }
    }
    // The hint is issued only when its text changes, so moving within one column does not show it
    // again.
    if (hint != m_gridHint) {
        m_gridHint = hint;
        ShowWidgetHint(TrendGrid->viewport(), hint);
    }
}

void TTrendFrame::TrendGridMouseDown(const QPoint& at, Qt::MouseButton button)
{
    const int row = m_grid.RowAt(at.y(), TrendGrid->viewport()->height());
    const int kind = m_grid.Object(row);
    if (button != Qt::LeftButton || row <= 0 || !IsKind(kind) || !m_view)
        return;
    const QRect cell = TrendGrid->CellRect(row);
    prepareView(kind, cell);
    const TTrendView::THit hit = m_view->HitTest(at.x() - cell.left() - 3, at.y() - cell.top() - 2);
    std::int32_t p = hit.Sample;
    // A negative sample means that the click met no place in the trend, so the position stays.
    if (p < 0)
        return;
    // For a kind that belongs to an event type the target is sought among the study's events, with
    // the step of one column as a measure; other kinds take the sample under the pointer.
    if (KindToEventType(kind) >= 0)
        p = TrendClickTarget(m_study.Results->Violates, kind, p, stepOfPainter());
    SetPosition(p);
}

std::int32_t TTrendFrame::stepOfPainter() const
{
    // The series is the one that prepareView loaded last: the clicked row's in TrendGridMouseDown,
    // but for the arrow keys that of the row last painted or pointed at.
    const TTrendDesc* series = m_view ? m_view->Series : nullptr;
    const int count = series != nullptr ? series->Count() : 0;
    return TrendStep(GetStudyLength(m_view ? m_view->Study : nullptr), count);
}

bool TTrendFrame::TrendGridKeyDown(int key)
{
    if (key != Qt::Key_Left && key != Qt::Key_Right)
        return false;
    if (m_view && m_view->Series != nullptr && m_view->Series->Count() > 0) {
        const std::int32_t step = stepOfPainter();
        SetPosition(Position() + (key == Qt::Key_Left ? -step : step));
    }
    // Both arrows are reported as handled even when there is no series to step through.
    return true;
}

void TTrendFrame::setCurrentRow(int row)
{
    m_grid.SetRow(row);
    // The row is scrolled into view before RowsChanged, so the grid widget is told about the final
    // state once.
    m_grid.ScrollIntoView(m_grid.Row(), TrendGrid->viewport()->height());
    TrendGrid->RowsChanged();
}

void TTrendFrame::TrendGridSelectCell(int row)
{
    if (!m_grid.Selectable(row))
        return;
    const int kind = m_grid.Object(row);
    selectTreeLeaf(kind);
    // The hint, the caption and the gathered complexes take the current row's kind: the
    // histogram follows the row so that they all belong to the kind it shows.
    BuildHistogram(kind);
}

void TTrendFrame::selectTreeLeaf(int kind)
{
    QTreeWidgetItem* leaf = m_tree->FindLeaf(kind);
    if (leaf == nullptr)
        return;
    // The handler is taken off while the leaf is selected; otherwise it would set the grid's row
    // again and build the histogram a second time. The return for a missing leaf comes earlier, so
    // the handler is never left off.
    const auto change = std::exchange(m_tree->OnChange, nullptr);
    TreeView->setCurrentItem(leaf);
    TreeView->scrollToItem(leaf);
    m_tree->OnChange = change;
}

// ---- the tree --------------------------------------------------------------------------------------

void TTrendFrame::TreeViewToggle(QTreeWidgetItem* node)
{
    if (node == nullptr)
        return;
    // The node's state must change first, because the computation that follows works from the
    // kinds shown.
    m_tree->ToggleNode(node);
    ComputeTrends();
    TreeView->viewport()->update();
    if (Closures.OnModified)
        Closures.OnModified(this);
}

void TTrendFrame::TreeViewChange(QTreeWidgetItem* node)
{
    const int kind = m_tree->KindToShow(node);
    const int row = m_grid.FindRow(kind);
    // A node without a row in the grid finds none, and the fixed rows at the top are not made
    // current from the tree.
    if (row < 0 || row < m_grid.FixedRows())
        return;
    setCurrentRow(row);
    BuildHistogram(kind);
}

// ---- controls --------------------------------------------------------------------------------------

void TTrendFrame::LayoutHeader()
{
    // The labels are placed from the right edge leftwards, after their sizes are adjusted. At a
    // width of 600 with labels 50, 130 and 200 wide they start at 544, 414 and 198. On a narrow
    // page the last one stops at x 4.
    const int right = HeaderPanel->width() - 6;
    DetailLabel->adjustSize();
    DetailTitle->adjustSize();
    ActiveLabel->adjustSize();
    const int y = (HeaderPanel->height() - DetailLabel->height()) / 2;
    DetailLabel->move(right - DetailLabel->width(), y);
    DetailTitle->move(DetailLabel->x() - DetailTitle->width(), y);
    ActiveLabel->move(std::max(DetailTitle->x() - 16 - ActiveLabel->width(), 4), y);
}

void TTrendFrame::TrendsPanelResize()
{
    const int w = TrendsPanel->width();
    for (QWidget* control :
        { static_cast<QWidget*>(TreeView), static_cast<QWidget*>(FilterCombo), static_cast<QWidget*>(HystoCheck) })
        control->resize(w - 16, control->height());
    // The field is 41 wide, so starting it 49 before the edge leaves a margin of 8, the same as at
    // the left.
    HystoIntvs->move(w - 49, HystoIntvs->y());
    const std::array<QString, 3> captions = TrendPanelCaptions(w);
    HystoCheck->setText(captions[0]);
    FitLabelBefore(HystoLabel, captions[1], HystoIntvs);
    MarkCheck->setText(captions[2]);
}

void TTrendFrame::ParamsPanelResize()
{
    Params.Arrange(ParamsPanel->width());
}

void TTrendFrame::GridsPanelResize()
{
    // Automatic averaging depends on the plot width, so a new width needs a new computation; other
    // modes only need a repaint. A page that is not active is marked and computes when it is next
    // shown.
    if (Params.MeanCombo->currentIndex() == TTrendAveraging::Automatic) {
        if (Active())
            ComputeTrends();
        else
            MarkForRebuild();
    } else {
        TrendGrid->Invalidate();
    }
    LayoutHeader();
}

void TTrendFrame::MeanControlsChange()
{
    ComputeTrends();
    // Other averaging means other columns, so the position can leave the view. This is tested
    // after the computation, when the scroll bar has its new range.
    if (m_view && m_view->PositionToX() < 0 && ScrollBar->isEnabled()) {
        centreOnPosition();
        TrendGrid->Invalidate();
    }
}

void TTrendFrame::ScaleSliderChange()
{
    // RestoreLayout calls this without a change of the slider, and then the rows need no update.
    if (m_grid.RowHeight() != Params.ScaleSlider->value()) {
        m_grid.SetRowHeight(Params.ScaleSlider->value());
        TrendGrid->RowsChanged();
    }
    ShowWidgetHint(Params.ScaleSlider,
        TrendSliderHint(Params.ScaleSlider->value(), Params.ScaleSlider->minimum(), Params.ScaleSlider->maximum()));
    // The focus goes back to the grid, so that the arrow keys move the position and not the
    // slider.
    if (TrendGrid->isEnabled() && TrendGrid->isVisible())
        TrendGrid->setFocus();
}

void TTrendFrame::ScrollBarChange()
{
    TrendGrid->Invalidate();
    if (TrendGrid->isVisible())
        TrendGrid->setFocus();
}

void TTrendFrame::FixHrtCheckClick()
{
    // Fixing or releasing the top row can move the current row, so tree and histogram are then
    // matched to whatever row the grid reports.
    m_grid.FixClicked(Params.FixHrtCheck->isChecked());
    TrendGrid->RowsChanged();
    TrendGridSelectCell(m_grid.Row());
}

void TTrendFrame::FilterComboChange()
{
    ComputeTrends();
}

void TTrendFrame::PopupFilterClick(int item)
{
    // The combo box is set without its signal and the computation called directly, so it runs
    // exactly once, even if the item was already chosen.
    SetControlValueSilently(FilterCombo, item);
    ComputeTrends();
}

void TTrendFrame::PopupMeansClick(int item)
{
    {
        const QSignalBlocker quiet(Params.MeanCombo);
        Params.MeanCombo->setCurrentIndex(item);
    }
    // The blocked combo box cannot report its change, so the handler is called here, once for each
    // click.
    MeanControlsChange();
}

void TTrendFrame::PopupMenuPopup()
{
    PopupItems.Follow(Params.MeanCombo, Params.FixHrtCheck);
    PopupFilter->setEnabled(FilterCombo->isEnabled());
    for (QAction* filter : PopupFilters)
        filter->setChecked(filter->data().toInt() == FilterCombo->currentIndex());
    // The loop stops at the first kind shown: one is enough to have something to export.
    bool shown = false;
    for (int kind = 0; kind < TrendKindCount && !shown; ++kind)
        shown = m_model.KindShown(kind);
    PopupUnload->setEnabled(shown);
}

void TTrendFrame::PopupUnloadClick()
{
    // A closure in RunUnload replaces the whole command. Otherwise the leading colons pick the
    // free function, which this method's own name would hide.
    if (RunUnload)
        RunUnload();
    else
        ::PopupUnloadClick(this, m_model, m_context.Store, m_context.Dialogs);
}

// ---- the histogram ---------------------------------------------------------------------------------

void TTrendFrame::BuildHistogram(int kind)
{
    // For a number that is no kind, series 0 is passed just to have a valid reference, and the
    // false beside it says that nothing is shown.
    const bool valid = IsKind(kind);
    m_histogram.Build(kind, valid && m_model.KindShown(kind), m_model.Series(valid ? kind : 0), m_model.ValueScale(),
        static_cast<int>(HystoIntvs->GetValue()));
    trendchart::Show(HystoChart->Edit(), m_histogram, MarkCheck->isChecked());
}

void TTrendFrame::ShowHistogramPanel()
{
    const bool shown = HystoCheck->isChecked();
    HystoPanel->setVisible(shown);
    HystoIntvs->setEnabled(HystoCheck->isEnabled() && shown);
    MarkCheck->setEnabled(HystoCheck->isEnabled() && shown);
    if (!shown)
        return;
    const int room = Splitter->width() - kSplitterWidth;
    // The share is in percent of the room without the handle: a splitter of 805 leaves 800, and 25
    // percent gives 200 to the histogram and 600 to the grids.
    const int width = static_cast<int>(room * m_hystoWidth * 0.01);
    Splitter->setSizes({ room - width, width });
}

void TTrendFrame::SplitterMoved()
{
    const int room = Splitter->width() - kSplitterWidth;
    // This is the reverse of ShowHistogramPanel: 200 of 800 gives 25. The share is kept, not the
    // pixels, so the proportion is restored at any window width. The test above avoids dividing by
    // zero.
    if (room > 0)
        m_hystoWidth = HystoPanel->width() * 100.0 / room;
}

void TTrendFrame::HystoCheckClick()
{
    ShowHistogramPanel();
}

void TTrendFrame::HystoIntvsChange()
{
    if (m_grid.Row() >= 0 && m_grid.Row() < m_grid.RowCount())
        BuildHistogram(m_grid.Object(m_grid.Row()));
}

void TTrendFrame::MarkCheckClick()
{
    trendchart::SetMarks(HystoChart->Edit(), MarkCheck->isChecked());
}

QString TTrendFrame::ChartHint() const
{
    return HystoChart->Hint();
}

void TTrendFrame::HystoChartMouseMove(const QPoint& at)
{
    const int bar = trendchart::BarAt(HystoChart->Chart(), at, trendchart::TReach::Hint);
    const QString hint = bar >= 0 ? m_histogram.Hint(bar, m_grid.Object(m_grid.Row())) : QString();
    if (hint != HystoChart->Hint())
        HystoChart->SetHint(hint);
}

void TTrendFrame::HystoPopupPopup(const QPoint& at)
{
    m_popupPoint = at;
    HystoPopupMarks->setEnabled(MarkCheck->isEnabled());
    HystoPopupMarks->setChecked(MarkCheck->isChecked());
    // The reach that enables the command is not the one that picks a bar, so HystoChartDblClick
    // tests the point again and may still find none.
    HystoPopupComplexes->setEnabled(trendchart::BarAt(HystoChart->Chart(), at, trendchart::TReach::Enable) >= 0);
}

void TTrendFrame::HystoChartDblClick(const QPoint& at)
{
    const int bar = trendchart::BarAt(HystoChart->Chart(), at, trendchart::TReach::Pick);
    const int kind = m_grid.Object(m_grid.Row());
    // Both are needed: the bar chooses the interval and the current row's kind the series it was
    // counted from.
    if (bar < 0 || !IsKind(kind))
        return;
    TCompViewWnd wnd(m_context, window());
    // The window is a local object and exec is modal, so its closure cannot outlive this frame's
    // use of it; edits made in it reach the page while it is open.
    wnd.OnChange = [this] { CompViewChanged(); };
    wnd.setWindowTitle(m_histogram.ReviewCaption(bar, kind));
    wnd.Complexes
        = m_histogram.BarComplexes(bar, kind, m_model.Series(kind), m_model.ValueScale(), m_study.Results->Complexes);
    // With "AllLeads" every recorded lead, otherwise the leads the analysis used.
    const bool all = m_settings->AllLeads;
    const int recorded = m_study.EcgLeadCount();
    wnd.ShowLead1 = all ? recorded >= 1 : m_study.Lead1Used;
    wnd.ShowLead2 = all ? recorded >= 2 : m_study.Lead2Used;
    wnd.ShowLead3 = all ? recorded >= 3 : m_study.Lead3Used;
    // The field works both ways: it carries the present position in and the chosen one out, which
    // is taken only with result 1 and if it is not negative.
    wnd.TargetPosition = Position();
    const int result = m_context.Dialogs.ExecModal(wnd);
    if (result == 1 && wnd.TargetPosition >= 0)
        SetPosition(wnd.TargetPosition);
}

void TTrendFrame::CompViewChanged()
{
    RerunAfterBeatEdit(false);
}

// ---- settings and events ---------------------------------------------------------------------------

void TTrendFrame::readControls()
{
    TTrnControls controls;
    // Without a usable stored value the controls keep the state that buildControls gave them.
    if (!controls.Read(m_context.Store))
        return;
    // Set silently, because the handlers would compute trends once per control, before Initialize
    // has created the view.
    SetControlValueSilently(Params.FixHrtCheck, controls.FixHrt ? 1 : 0);
    SetControlValueSilently(Params.MeanCombo, controls.MeanItem);
    SetControlValueSilently(Params.MeanEdit, controls.MeanSeconds);
    SetControlValueSilently(Params.ScaleSlider, controls.Scale);
    SetControlValueSilently(FilterCombo, controls.Filter);
    SetControlValueSilently(HystoCheck, controls.Hysto ? 1 : 0);
    SetControlValueSilently(MarkCheck, controls.Mark ? 1 : 0);
    SetControlValueSilently(HystoIntvs, controls.HystoIntvs);
    // No control holds this share; it takes effect when ShowHistogramPanel next sizes the
    // splitter.
    m_hystoWidth = controls.HystoWidth;
}

void TTrendFrame::writeControls()
{
    TTrnControls controls;
    controls.FixHrt = Params.FixHrtCheck->isChecked();
    controls.MeanItem = Params.MeanCombo->currentIndex();
    controls.MeanSeconds = static_cast<std::int32_t>(Params.MeanEdit->GetValue());
    controls.Scale = Params.ScaleSlider->value();
    controls.Filter = FilterCombo->currentIndex();
    // Rounded to a whole percent, halves upwards: 33.4 is stored as 33 and 33.5 as 34. Reading
    // takes only 10 to 90, so a stored 95 comes back as the default of 25.
    controls.HystoWidth = static_cast<std::int32_t>(std::floor(m_hystoWidth + 0.5));
    controls.Hysto = HystoCheck->isChecked();
    controls.Mark = MarkCheck->isChecked();
    controls.HystoIntvs = static_cast<std::int32_t>(HystoIntvs->GetValue());
    controls.Write(m_context.Store);
}
