// The rhythmogram's sub-page: the rhythmogram, the base-rhythm strip under it, their popups and the
// two statistics tables of the rhythmogram's console.

#include <algorithm>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>

#include "dialogs/common/drawngrid.h"
#include "dialogs/studybase/comparewnd.h"
#include "foundation/colortable.h"
#include "foundation/profile.h"
#include "gui/hinttext.h"
#include "gui/paint/colormath.h"
#include "gui/paint/drawutils.h"
#include "gui/qtext.h"
#include "pages/hrv/rhythmscroll.h"
#include "pages/hrv/varcontrols.h"
#include "pages/hrv/varframe.h"
#include "pages/hrv/varrhythmpage.h"
#include "render/graph/graphview.h"
#include "render/trend/trendpaint.h"
#include "study/recognize/events/violatelists.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/controltimer.h"
#include "widgets/controls/paintbox.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/gridviewport.h"
#include "widgets/pagepieces/menuitem.h"

namespace {

constexpr int kStripHeight = 20;
// Interval between two steps of drag scrolling. A step moves the bar by its single step of 16
// beats, so the rhythmogram runs by at up to 800 beats a second.
constexpr int kMouseTimerMs = 20;

} // namespace

// The console and the splitter belong to the frame and must exist before this page is made, since
// the widgets built here become their children. The timer comes from the page options when they
// supply a maker, otherwise from MakeControlTimer.
TVarRhythmPage::TVarRhythmPage(TVarFrame& frame)
    : TVarSubPage(frame)
{
    buildConsole();
    buildView();
    buildMenus();
    const TVarPageOptions& options = frame.Options();
    m_mouseTimer = options.MakeTimer ? options.MakeTimer() : MakeControlTimer();
    m_mouseTimer->SetHandler([this] { MouseTimerTimer(); });
}

TVarRhythmPage::~TVarRhythmPage()
{
    // The timer's handler works on this page, so it is stopped before the members go.
    m_mouseTimer->Stop();
}

void TVarRhythmPage::Recompute(bool)
{
    UpdateBaseRhythmStats();
}

// Builds the console's two tables. They hold no cell texts: DrawStatCell draws from m_baseTable
// and m_selectionRows, so a table is updated by replacing those rows and repainting its viewport.
void TVarRhythmPage::buildConsole()
{
    TCollapsePanel* console = m_frame.RhythmConsole;
    QLabel* rhythmLabel = VarLabel(console, "Статистика базового ритма", "RhythmLabel");
    rhythmLabel->move(8, 22);
    // The callback reads RhythmGrid through this when a cell is drawn, by which time the
    // assignment has been made. DrawStatCell compares the pointer to tell the two tables apart.
    RhythmGrid = VarGrid(console, 0, 2, "RhythmGrid", [this](QPainter& painter, const QRect& cell, int row, int col) {
        DrawStatCell(RhythmGrid, painter, cell, row, col);
    });
    RhythmGrid->setFocusPolicy(Qt::NoFocus);
    RhythmGrid->setGeometry(8, 38, 180, 105);
    // Qt delivers mouse events of a table to its viewport, so the filter that shows the row hints
    // has to sit there and not on the table itself.
    RhythmGrid->viewport()->installEventFilter(this);
    connect(RhythmGrid, &QTableWidget::cellPressed, this, [this](int row, int) { RhythmGridClick(row); });
    QLabel* selectLabel = VarLabel(console, "Выделенный участок", "SelectLabel");
    selectLabel->move(8, 148);
    SelectGrid = VarGrid(console, static_cast<int>(SelectionRowCount), 2, "SelectGrid",
        [this](QPainter& painter, const QRect& cell, int row, int col) {
            DrawStatCell(SelectGrid, painter, cell, row, col);
        });
    SelectGrid->setFocusPolicy(Qt::NoFocus);
    SelectGrid->setGeometry(8, 164, 180, static_cast<int>(SelectionRowCount) * (VarGridRow + 1) + 2);
    SelectGrid->viewport()->installEventFilter(this);
    connect(SelectGrid, &QTableWidget::cellPressed, this, [this](int row, int) { SelectGridClick(row); });
    VarPlainConsoleControls(console, m_frame.ControlPanel->font());
    // Both tables' rows as tall as the console's font needs; the selection's table grows to hold
    // its rows, and the console, which scrolls in the control column, to hold the table.
    FitDrawnGridRowsInConsole(console, SelectGrid, VarGridRow);
    // RhythmGrid has no rows yet, so the height goes in as the default for those to come.
    // fillRhythmGrid also divides by it to find how many rows fit.
    RhythmGrid->verticalHeader()->setDefaultSectionSize(SelectGrid->rowHeight(0));
}

void TVarRhythmPage::buildView()
{
    m_view = new QWidget(m_frame.FunctionSplit);
    m_view->setObjectName(QStringLiteral("RhythmPanel"));
    m_view->setMinimumHeight(60);
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->setAttribute(Qt::WA_OpaquePaintEvent);
    buildPaintBoxes();
    auto* rhythm = new QVBoxLayout(m_view);
    rhythm->setContentsMargins(0, 0, 0, 0);
    rhythm->setSpacing(0);
    // The stretch of 1 gives the rhythmogram all spare height; the strip and the scroll bar keep
    // their own.
    rhythm->addWidget(RhythmPaint, 1);
    rhythm->addWidget(BaseNvPaint);
    rhythm->addWidget(RhythmScroll);
}

// Creates the view that draws the rhythmogram. Before this call, and again after SaveState,
// m_rhythmView is null, so the handlers test it first; prepareRhythmView leaves that test to its
// callers.
void TVarRhythmPage::Initialize()
{
    m_rhythmView = std::make_unique<TAtomView>(m_context.Colors);
    m_rhythmView->RangeMin = 0;
    m_rhythmView->RangeMax = 2000;
    // The callback reads the study's beat list at the moment of the call, so no copy of the beats
    // has to be renewed here after an analysis.
    m_rhythmView->OnValue = [this](int index, void*, TAtomItem& item) {
        RhythmogramValue(m_study.Results->Complexes, index, m_context.Colors, item);
    };
}

void TVarRhythmPage::StopAutoScroll()
{
    m_mouseTimer->Stop();
}

// Takes the page back to its state before Initialize. Without the view the rhythmogram paints as a
// plain background, and presses on it or on the strip do nothing.
void TVarRhythmPage::SaveState()
{
    m_mouseTimer->Stop();
    m_rhythmView.reset();
}

void TVarRhythmPage::ApplyColors()
{
    // An update alone would copy the old buffer to the screen again. The dirty mark makes
    // prepareRhythmView repaint it first.
    if (m_rhythmView)
        m_rhythmView->Dirty = true;
    RhythmPaint->update();
}

// Follows the frame's position: makes the beat there the current one and scrolls only when that
// beat is out of sight, so that stepping within the visible part does not move the picture.
void TVarRhythmPage::PositionChanged()
{
    if (!m_rhythmView)
        return;
    const TComplexList& beats = m_study.Results->Complexes;
    const std::int32_t count = beats.Count();
    const std::int32_t position = m_frame.Position();
    std::int32_t index = beats.FindComplexSlot(position);
    // When no beat is found for the position, one before the first beat takes beat 0 and any other
    // takes the last. Without beats the index stays negative and is raised to 0 below.
    if (index < 0 && count > 0)
        index = position < beats[0]->Position ? 0 : count - 1;
    m_rhythmView->CurrentIndex = std::max(index, 0);
    m_rhythmView->Dirty = true;
    // The picture is painted for the new current beat before PositionToX is asked whether that
    // beat can be seen.
    prepareRhythmView();
    if (m_rhythmView->PositionToX() < 0 && RhythmScroll->isEnabled()) {
        m_rhythmView->CenterOnPosition();
        // The bar only copies the scroll that CenterOnPosition has chosen. With its signals on,
        // RhythmScrollChange would run as well and call FocusCurrent.
        const QSignalBlocker quiet(RhythmScroll);
        RhythmScroll->setValue(m_rhythmView->Scroll);
    }
    m_rhythmView->Dirty = true;
    RhythmPaint->update();
    BaseNvPaint->update();
}

namespace {

// The room the values of the console's tables take: " 000 00/000 " of the grid's font.
int statValuesWidth(const QTableWidget* grid)
{
    return grid->fontMetrics().horizontalAdvance(QStringLiteral(" 000 00/000 "));
}

} // namespace

// The console width at which no caption of either table is cut. It adds the 8 pixels on each side
// of a table, the table's frame, the widest caption, the value column and a scroll bar. The bar is
// counted even while it is hidden, so the answer does not change with the number of rows.
int TVarRhythmPage::ConsoleWidthNeeded() const
{
    const QFontMetrics metrics = RhythmGrid->fontMetrics();
    // DrawStatCell puts a caption a pixel into its cell, after the colour box on the rhythms'
    // rows, and draws it whole while it is narrower than its room.
    int captions = 0;
    // The 14 is where DrawStatCell starts a caption behind the colour box, so the two must be
    // changed together.
    for (int kind = 0; kind <= UndefinedRhythmKind; ++kind)
        captions = std::max(captions, 14 + metrics.horizontalAdvance(gui::Qs(RhythmName(kind))) + 2);
    // Asked for without a selection, because only the captions are wanted here and not the values.
    for (const THrvStatRow& row : ::UpdateSelectionStats(m_study.Results->Complexes, -1, -1, 0))
        captions = std::max(captions, 1 + metrics.horizontalAdvance(gui::Qs(row.Caption)) + 2);
    const int scrollBar = RhythmGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, RhythmGrid);
    return 16 + 2 * RhythmGrid->frameWidth() + captions + statValuesWidth(RhythmGrid) + scrollBar;
}

void TVarRhythmPage::ConsoleResized(TCollapsePanel* console)
{
    if (console != m_frame.RhythmConsole)
        return;
    const int inner = std::max(console->width() - 16, 0);
    RhythmGrid->resize(inner, RhythmGrid->height());
    SelectGrid->resize(inner, SelectGrid->height());
    // The values take " 000 00/000 " of the grid's font, the captions the rest.
    const int values = statValuesWidth(SelectGrid);
    for (QTableWidget* grid : { RhythmGrid, SelectGrid }) {
        // The value column is set first, so that stretching column 0 afterwards gives it exactly
        // the remaining width.
        grid->setColumnWidth(1, values);
        StretchGridColumn(grid, 0);
    }
    fillRhythmGrid();
}

// Takes the focus frame off the strip once the strip's status tip has no opening bracket in it.
// While the popup is open the frame stays, because BaseNvPopupClick does nothing without it.
void TVarRhythmPage::IdleHandler()
{
    if (BaseNvPaint->isVisible() && m_baseFocusShown && !m_popupShowing) {
        const QString hint = BaseNvPaint->statusTip();
        if (!hint.contains(QLatin1Char('('))) {
            m_baseFocusShown = false;
            BaseNvPaint->update();
        }
    }
}

void TVarRhythmPage::ResetSelection()
{
    // Ends a drag in progress too; otherwise the next mouse move would set SelEnd again.
    m_selecting = false;
    SetSelection(-1, -1);
}

bool TVarRhythmPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        // Below the last row rowAt answers -1, for which both hint methods give an empty text.
        const int y = static_cast<int>(static_cast<QMouseEvent*>(event)->position().y());
        if (watched == RhythmGrid->viewport())
            ShowWidgetHint(RhythmGrid->viewport(), RhythmGridHint(RhythmGrid->rowAt(y)));
        else if (watched == SelectGrid->viewport())
            ShowWidgetHint(SelectGrid->viewport(), SelectGridHint(SelectGrid->rowAt(y)));
    } else if (event->type() == QEvent::Enter && watched == RhythmScroll) {
        m_frame.FocusCurrent();
    }
    return TVarSubPage::eventFilter(watched, event);
}

std::int32_t TVarRhythmPage::complexCount() const
{
    return m_study.Results->Complexes.Count();
}

void TVarRhythmPage::buildPaintBoxes()
{
    RhythmPaint = new TPaintBox(QStringLiteral("RhythmPaint"), m_view);
    RhythmPaint->setContextMenuPolicy(Qt::CustomContextMenu);
    RhythmPaint->Paint = [this](QPainter& painter) { paintRhythm(painter); };
    RhythmPaint->Down = [this](Qt::MouseButton button, int x, int y) { RhythmPaintMouseDown(button, x, y); };
    RhythmPaint->Moved = [this](Qt::MouseButtons buttons, int x, int y) { RhythmPaintMouseMove(buttons, x, y); };
    RhythmPaint->Up = [this](Qt::MouseButton button, int x, int y) { RhythmPaintMouseUp(button, x, y); };
    // The view is 6 pixels smaller than its box each way, which leaves 3 free on every side.
    // paintRhythm therefore draws it at (3, 3), and the mouse handlers take 3 off both coordinates
    // before HitTest.
    RhythmPaint->Resized = [this] {
        if (m_rhythmView)
            m_rhythmView->SetSize(std::max(RhythmPaint->width() - 6, 0), std::max(RhythmPaint->height() - 6, 0));
        UpdateRhythmScroll();
    };
    // The items are enabled just before the menu opens, from the point of the click.
    // RhythmPopupPopup also keeps that point for the handlers of the items.
    connect(RhythmPaint, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        RhythmPopupPopup(at);
        RhythmPopup->exec(RhythmPaint->mapToGlobal(at));
    });

    BaseNvPaint = new TPaintBox(QStringLiteral("BaseNvPaint"), m_view);
    BaseNvPaint->setFixedHeight(kStripHeight);
    BaseNvPaint->setContextMenuPolicy(Qt::CustomContextMenu);
    BaseNvPaint->Paint = [this](QPainter& painter) { paintStrip(painter); };
    BaseNvPaint->Down = [this](Qt::MouseButton button, int x, int y) { BaseNvPaintMouseDown(button, x, y); };
    BaseNvPaint->Moved = [this](Qt::MouseButtons, int x, int y) { BaseNvPaintMouseMove(x, y); };
    connect(BaseNvPaint, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        BaseNvPopupPopup();
        BaseNvPopup->exec(BaseNvPaint->mapToGlobal(at));
        // Cleared only when exec has returned, so the focus frame lasts as long as the menu is
        // open and the chosen item still finds its segment.
        m_popupShowing = false;
    });

    RhythmScroll = new QScrollBar(Qt::Horizontal, m_view);
    RhythmScroll->setObjectName(QStringLiteral("RhythmScroll"));
    // The bar counts beats, and a beat takes one pixel column, so these steps are also distances
    // in pixels.
    RhythmScroll->setSingleStep(16);
    RhythmScroll->setPageStep(64);
    RhythmScroll->setFocusPolicy(Qt::NoFocus);
    // Stays disabled until UpdateRhythmScroll finds more beats than fit. Elsewhere a disabled bar
    // stands for offset 0, whatever its value says.
    RhythmScroll->setEnabled(false);
    RhythmScroll->installEventFilter(this);
    connect(RhythmScroll, &QScrollBar::valueChanged, this, [this] { RhythmScrollChange(); });
}

void TVarRhythmPage::buildMenus()
{
    RhythmPopup = new QMenu(&m_frame);
    RhythmPopup->setObjectName(QStringLiteral("RhythmPopup"));
    const QString baseHint = QStringLiteral("Изменить базовый ритм на выделенном участке ритмограммы");
    RhythmPopupBase = RhythmPopup->addMenu(QStringLiteral("Базовый ритм"));
    RhythmPopupBase->menuAction()->setStatusTip(baseHint);
    for (int kind = 0; kind < NoBaseRhythmKind; ++kind) {
        QAction* choice = AddMenuItem(RhythmPopupBase, gui::Qs(RhythmName(kind)), baseHint);
        choice->setData(kind);
        connect(choice, &QAction::triggered, this, [this, kind] { RhythmPopupBaseClick(kind); });
    }
    // An action without data reads as 0 through toInt, which is the first rhythm kind, so the
    // separator carries -1.
    RhythmPopupBase->addSeparator()->setData(-1);
    QAction* undefined = AddMenuItem(RhythmPopupBase, gui::Qs(RhythmName(NoBaseRhythmKind)), baseHint);
    undefined->setData(NoBaseRhythmKind);
    connect(undefined, &QAction::triggered, this, [this] { RhythmPopupBaseClick(NoBaseRhythmKind); });
    RhythmPopup->addSeparator();
    RhythmPopupBegin = AddMenuItem(RhythmPopup, QStringLiteral("Начать выделение"), QString());
    connect(RhythmPopupBegin, &QAction::triggered, this, [this] { RhythmPopupBeginClick(); });
    // Adds an item that needs a selection. RhythmPopupPopup walks m_selectionItems to enable or
    // disable them together, so a new item of this sort has to be added through this helper.
    const auto selectionItem = [this](const QString& text, std::function<void()> click) {
        QAction* item = AddMenuItem(RhythmPopup, text, QString());
        connect(item, &QAction::triggered, this, std::move(click));
        m_selectionItems.push_back(item);
    };
    selectionItem(QStringLiteral("Завершить выделение"), [this] { RhythmPopupEndClick(); });
    selectionItem(QStringLiteral("Снять выделение"), [this] { RhythmPopupClearClick(); });
    selectionItem(QStringLiteral("Выделить в окне ЭКГ"), [this] { RhythmPopupEcgClick(); });
    selectionItem(QStringLiteral("Сравнить выделение..."), [this] { RhythmPopupCompareClick(); });
    RhythmPopup->addSeparator();
    RhythmPopupShow = AddMenuItem(RhythmPopup, QStringLiteral("Показать позицию"), QString());
    connect(RhythmPopupShow, &QAction::triggered, this, [this] { RhythmPopupShowClick(); });
    RhythmPopup->addSeparator();
    selectionItem(QStringLiteral("Добавить в отчет..."), [this] { m_frame.AddRepButtonClick(); });

    BaseNvPopup = new QMenu(&m_frame);
    BaseNvPopup->setObjectName(QStringLiteral("BaseNvPopup"));
    const QString stripHint = QStringLiteral("Изменить базовый ритм на текущем участке");
    for (int kind = 0; kind < NoBaseRhythmKind; ++kind) {
        QAction* choice = AddMenuItem(BaseNvPopup, gui::Qs(RhythmName(kind)), stripHint);
        choice->setData(kind);
        // The check mark shows the hovered segment's present rhythm; BaseNvPopupPopup sets it anew
        // at each opening.
        choice->setCheckable(true);
        connect(choice, &QAction::triggered, this, [this, kind] { BaseNvPopupClick(kind); });
    }
    BaseNvPopup->addSeparator();
    QAction* remove = AddMenuItem(BaseNvPopup, gui::Qs(RhythmName(NoBaseRhythmKind)), stripHint);
    // The caption is the same as in the other popup, but SetSegmentBaseRhythm gets
    // DeleteSegmentTag here and not NoBaseRhythmKind.
    remove->setData(DeleteSegmentTag);
    remove->setCheckable(true);
    connect(remove, &QAction::triggered, this, [this] { BaseNvPopupClick(DeleteSegmentTag); });
}

// ---- the rhythmogram -----------------------------------------------------------------------------

namespace {

// The painter's header height, which is its plot's left margin; known exactly only after a paint.
int rhythmMargin(const TAtomView* view)
{
    if (view != nullptr && view->TextHeight > 0)
        return view->GetHeaderHeight();
    // Before the first paint the text height is not known yet, so the header is estimated from the
    // trend font.
    return QFontMetrics(render::TrendFont()).height() + 5;
}

} // namespace

// Gathers the geometry that turns pixels into beats and back, one pixel column to a beat. With a
// box 500 wide and a margin of 20, 474 beats are visible; at offset 100 the last of them is 100 +
// 474 - 1 = 573, or Count - 1 if the recording ends sooner. Without beats LastVisible is -1.
TRhythmColumns TVarRhythmPage::Columns() const
{
    TRhythmColumns columns;
    columns.Margin = rhythmMargin(m_rhythmView.get());
    columns.Offset = RhythmScroll->isEnabled() ? RhythmScroll->value() : 0;
    columns.Count = complexCount();
    const int visible = std::max(RhythmPaint->width() - columns.Margin - 6, 0);
    columns.LastVisible = std::min(columns.Offset + visible - 1, columns.Count - 1);
    if (m_rhythmView) {
        columns.PlotLeft = m_rhythmView->PlotRect.left;
        columns.PlotRight = m_rhythmView->PlotRect.right;
    }
    // A view that has not been painted has an empty plot, so its edges are then worked out from
    // the margin and the visible width.
    if (columns.PlotRight <= columns.PlotLeft) {
        columns.PlotLeft = columns.Margin;
        columns.PlotRight = columns.Margin + visible;
    }
    return columns;
}

std::int32_t TVarRhythmPage::indexAt(int x) const
{
    return RhythmIndexAt(x, Columns());
}

// Fits the bar to the present box width and beat count. The free function of the same name does
// the arithmetic from the bar's old state; this method only carries the values in and out and
// marks the view for repainting.
void TVarRhythmPage::UpdateRhythmScroll()
{
    TRhythmScroll old;
    old.Enabled = RhythmScroll->isEnabled();
    old.Max = RhythmScroll->maximum();
    old.Position = RhythmScroll->value();
    const TRhythmScroll bar
        = ::UpdateRhythmScroll(old, complexCount(), RhythmPaint->width(), rhythmMargin(m_rhythmView.get()));
    {
        const QSignalBlocker quiet(RhythmScroll);
        RhythmScroll->setEnabled(bar.Enabled);
        // A disabled bar keeps its old range and value, which is why Columns and prepareRhythmView
        // ask isEnabled before they use the value.
        if (bar.Enabled) {
            RhythmScroll->setRange(0, bar.Max);
            RhythmScroll->setValue(bar.Position);
        }
    }
    if (m_rhythmView) {
        m_rhythmView->Count = complexCount();
        m_rhythmView->Dirty = true;
    }
    RhythmPaint->update();
}

// Brings the view in line with the scroll bar, the beat count and the box size, then repaints its
// buffer if it is dirty. Painting and PositionChanged go through here, so a change made elsewhere
// only has to set Dirty.
void TVarRhythmPage::prepareRhythmView()
{
    TAtomView& view = *m_rhythmView;
    const int scroll = RhythmScroll->isEnabled() ? RhythmScroll->value() : 0;
    if (view.Scroll != scroll || view.Count != complexCount()) {
        view.Scroll = scroll;
        view.Count = complexCount();
        view.Dirty = true;
    }
    const QSize size(std::max(RhythmPaint->width() - 6, 0), std::max(RhythmPaint->height() - 6, 0));
    if (view.Buffer.size() != size)
        view.SetSize(size.width(), size.height());
    // The view keeps a pointer to the time base, so it has to point to a member and not to a local
    // copy, which would be gone after this call.
    m_timeBase = m_study.TimeBase();
    view.Study = &m_timeBase;
    // The probes answer from the last picture's plot, so the picture is brought up to date first.
    if (view.Dirty)
        view.Paint();
}

// Composes the picture in an image and puts it on the screen in one go. The selection band, the
// position line and the focus frame are laid over a copy of the view's buffer and not drawn into
// it, so moving them needs no new painting by the view.
void TVarRhythmPage::paintRhythm(QPainter& painter)
{
    QImage buffer(RhythmPaint->size(), QImage::Format_RGB32);
    const QPalette& colors = m_frame.palette();
    buffer.fill(colors.color(QPalette::Base));
    if (m_rhythmView && hasComplexes()) {
        QPainter into(&buffer);
        TAtomView& view = *m_rhythmView;
        prepareRhythmView();
        into.drawImage(3, 3, view.Buffer);
        // Taken after prepareRhythmView, which may have repainted the view and so changed the plot
        // that Columns reads.
        const TRhythmColumns columns = Columns();
        const QColor highlight = colors.color(QPalette::Highlight);
        if (m_periods.HasSelection()) {
            const TBandExtent band = SelectionBand(m_periods.SelBegin, m_periods.SelEnd, columns);
            if (band.Shown())
                NotXorFillRect(into,
                    QRect(band.Left, 3, band.Right - band.Left,
                        std::max(RhythmPaint->height() - columns.Margin + 1 - 3, 0)),
                    highlight);
        }
        const int x = view.PositionToX();
        if (x >= 0) {
            // Without a selection IsOutsideSelection is true, so the line has the highlight
            // colour. Inside the band that colour is already combined with the picture, and the
            // line takes the text colour to stand out.
            const bool outside = m_periods.IsOutsideSelection(view.CurrentIndex);
            NotXorVerticalLine(into, x + 3, 3, RhythmPaint->height() - columns.Margin + 1,
                outside ? highlight : colors.color(QPalette::WindowText));
        }
        if (m_rhythmFocusShown)
            XorFocusRect(into, m_rhythmFocus);
    }
    painter.drawImage(0, 0, buffer);
    // The strip uses the same scroll offset and position line, so it has to follow whenever the
    // rhythmogram is repainted.
    if (BaseNvPaint->isVisible())
        BaseNvPaint->update();
}

// Writes to the periods object that the whole page shares. UpdateSelectionStats then passes the
// change on to the tables, the report button and the analyses of a fragment.
void TVarRhythmPage::SetSelection(std::int32_t begin, std::int32_t end)
{
    m_periods.SelBegin = begin;
    m_periods.SelEnd = end;
    UpdateSelectionStats();
    RhythmPaint->update();
}

// Begins a selection. The beat pressed becomes SelBegin, and SelEnd stays -1 until the pointer
// moves, so a plain click removes the old selection and only sets the position.
void TVarRhythmPage::RhythmPaintMouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton || !hasComplexes() || !m_rhythmView)
        return;
    const bool had = m_periods.HasSelection();
    m_periods.SelBegin = indexAt(x);
    m_periods.SelEnd = -1;
    // Without a former selection the tables already show none, so there is nothing to renew.
    if (had)
        UpdateSelectionStats();
    const std::int32_t sample = m_rhythmView->HitTest(x - 3, y - 3).Sample;
    // With the position unchanged the box is repainted from here, so that the band of the old
    // selection disappears.
    if (sample < 0 || sample == m_frame.Position())
        RhythmPaint->update();
    else
        m_frame.SetPosition(sample);
    m_selecting = true;
}

// Serves both real mouse moves and the repeated call from the timer. It stops the timer at once
// and starts it again only during a drag for which DragScrolls still answers true, so the
// scrolling ends by itself when the pointer comes back.
void TVarRhythmPage::RhythmPaintMouseMove(Qt::MouseButtons buttons, int x, int y)
{
    m_mouseTimer->Stop();
    if (!m_rhythmView || !hasComplexes())
        return;
    const bool wasShown = m_rhythmFocusShown;
    m_rhythmFocusShown = false;
    const TAtomView::THit hit = m_rhythmView->HitTest(x - 3, y - 3);
    if (hit.Sample >= 0) {
        const QString hint = gui::Qs(RhythmPointerHint(m_study, hit.Sample, hit.Value));
        if (hint != m_rhythmHint) {
            m_rhythmHint = hint;
            ShowWidgetHint(RhythmPaint, hint);
        }
        // No beat is framed during a drag, where the band already shows what is being chosen.
        if (hit.Hit && !m_selecting) {
            m_rhythmFocus
                = QRect(QPoint(hit.Hint.left + 3, hit.Hint.top + 3), QPoint(hit.Hint.right + 3, hit.Hint.bottom + 3));
            m_rhythmFocusShown = true;
        }
    }
    if ((buttons & Qt::LeftButton) != 0 && m_selecting) {
        const TRhythmColumns columns = Columns();
        m_periods.SelEnd = RhythmSelectIndexAt(x, columns);
        UpdateSelectionStats();
        m_scrollDirection = DragDirection(x, columns);
        if (DragScrolls(x, RhythmPaint->width(), columns))
            m_mouseTimer->Start(kMouseTimerMs);
    }
    // A frame that has just gone needs a repaint as much as a new one, hence wasShown.
    if (wasShown || m_rhythmFocusShown || (buttons & Qt::LeftButton) != 0)
        RhythmPaint->update();
}

// The button is not looked at: any release ends the drag and its scrolling. SelEnd keeps what the
// last move gave it, and the tables are renewed once more for it.
void TVarRhythmPage::RhythmPaintMouseUp(Qt::MouseButton, int, int)
{
    m_mouseTimer->Stop();
    if (m_selecting)
        UpdateSelectionStats();
    m_selecting = false;
}

// One step of drag scrolling. It moves the bar, passes the new offset to the view and then replays
// a mouse move, which extends the selection and decides whether the timer runs on.
void TVarRhythmPage::MouseTimerTimer()
{
    if (!RhythmScroll->isEnabled() || !m_rhythmView)
        return;
    {
        // RhythmScrollChange would call FocusCurrent at every tick, so the signal is blocked and
        // the view is updated below. setValue keeps to the bar's range: from 10 a step of -16 ends
        // at 0.
        const QSignalBlocker quiet(RhythmScroll);
        RhythmScroll->setValue(RhythmScroll->value() + m_scrollDirection * RhythmScroll->singleStep());
    }
    m_rhythmView->Scroll = RhythmScroll->value();
    m_rhythmView->Dirty = true;
    // The selection follows the pointer where it now stands over the scrolled rhythmogram.
    const QPoint at = RhythmPaint->mapFromGlobal(QCursor::pos());
    RhythmPaintMouseMove(Qt::LeftButton, at.x(), at.y());
}

// Runs for the user's scrolling and for SelectGridClick. UpdateRhythmScroll, PositionChanged and
// the timer block the signal and bring the view up to date themselves.
void TVarRhythmPage::RhythmScrollChange()
{
    if (m_rhythmView) {
        m_rhythmView->Scroll = RhythmScroll->value();
        m_rhythmView->Dirty = true;
    }
    RhythmPaint->update();
    m_frame.FocusCurrent();
}

// ---- the base-rhythm strip -----------------------------------------------------------------------

void TVarRhythmPage::paintStrip(QPainter& painter)
{
    const QPalette& colors = m_frame.palette();
    const QRect box = BaseNvPaint->rect();
    QImage buffer(box.size(), QImage::Format_RGB32);
    buffer.fill(colors.color(QPalette::Base));
    {
        QPainter into(&buffer);
        // Using the rhythmogram's own columns keeps each segment exactly under its beats.
        const TRhythmColumns columns = Columns();
        into.setPen(ToQColor(m_context.Colors.Color(1)));
        into.drawLine(0, 0, box.width() - 1, 0);
        into.setPen(ToQColor(m_context.Colors.Color(2)));
        into.setFont(render::TrendFont());
        into.drawText(QRect(0, 0, std::max(columns.Margin - 3, 0), box.height()), Qt::AlignCenter, QStringLiteral("R"));
        const QRect area(QPoint(columns.Margin - 3, 4), QPoint(box.width() - 4, box.height() - 5));
        into.fillRect(area, ToQColor(m_context.Colors.Color(3)));
        into.setPen(ToQColor(m_context.Colors.Color(1)));
        into.drawRect(area);
        if (hasComplexes()) {
            const TViolateLists& violates = m_study.Results->Violates;
            const TComplexList& beats = m_study.Results->Complexes;
            const auto segments = static_cast<std::int32_t>(violates.BaseRhythms.size());
            // Only the segments from the one under the first visible beat to the one under the
            // last are walked. Where no segment is found, the walk starts at 0 or ends at the last
            // one, and the test of Shown passes over bands with nothing to draw. With no segments
            // at all, last becomes -1 and the loop does not run.
            std::int32_t first = violates.FindBaseRhythmIndex(beats[std::max(columns.Offset, 0)]->Position);
            // In a box too narrow for a single column LastVisible is -1 at offset 0, so it is
            // raised to an index that exists.
            std::int32_t last = violates.FindBaseRhythmIndex(beats[std::max(columns.LastVisible, 0)]->Position);
            if (first < 0)
                first = 0;
            if (last < 0)
                last = segments - 1;
            for (std::int32_t i = first; i <= last && i < segments; ++i) {
                const TViolate& segment = violates.BaseRhythms[static_cast<std::size_t>(i)];
                const TBandExtent band = SegmentBand(segment, beats, columns);
                if (!band.Shown())
                    continue;
                into.fillRect(QRect(band.Left, area.top() + 1, band.Right - band.Left, area.height() - 1),
                    ToQColor(RhythmColor(segment.Type, m_context.Colors)));
            }
            if (m_rhythmView) {
                const int x = m_rhythmView->PositionToX();
                if (x >= 0)
                    NotXorVerticalLine(into, x + 3, 1, box.height() - 1, colors.color(QPalette::Highlight));
            }
            if (m_baseFocusShown)
                XorFocusRect(into, m_baseFocus);
        }
    }
    painter.drawImage(0, 0, buffer);
}

// The strip has no hit test of its own. Its columns lie under those of the rhythmogram, so the
// rhythmogram's view is asked for the sample.
void TVarRhythmPage::BaseNvPaintMouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton || !m_rhythmView || !hasComplexes())
        return;
    const std::int32_t sample = m_rhythmView->HitTest(x - 3, y - 3).Sample;
    if (sample >= 0)
        m_frame.SetPosition(sample);
}

// Finds the segment under the pointer by way of the beat in that column. The result stays in
// m_hoverSegment, and the strip's popup later acts on it, so m_baseFocusShown and m_hoverSegment
// belong together.
void TVarRhythmPage::BaseNvPaintMouseMove(int x, int)
{
    const bool wasShown = m_baseFocusShown;
    m_baseFocusShown = false;
    m_popupShowing = false;
    // Has to come before the beat list is indexed below. A frame left over from earlier beats is
    // wiped here.
    if (!hasComplexes()) {
        if (wasShown)
            BaseNvPaint->update();
        return;
    }
    const TRhythmColumns columns = Columns();
    const std::int32_t index = RhythmSelectIndexAt(x, columns);
    const TComplexList& beats = m_study.Results->Complexes;
    const TViolateLists& violates = m_study.Results->Violates;
    const std::int32_t sample = beats[index]->Position;
    QString hint = gui::Qs(StripPointerHint(m_study, sample));
    m_hoverSegment = violates.FindBaseRhythmIndex(sample);
    if (m_hoverSegment >= 0) {
        const TViolate& segment = violates.BaseRhythms[static_cast<std::size_t>(m_hoverSegment)];
        const QString described = AlignTextColumns(
            gui::Qs(SegmentDescription(m_study, segment, THeartRateSettings::FromProfile(m_profile))), false);
        hint = gui::Qs(SegmentHint(described.toStdString(), hint.toStdString(), segment.Type));
        const TBandExtent band = SegmentBand(segment, beats, columns);
        m_baseFocus = QRect(QPoint(band.Left, 5), QPoint(band.Right, BaseNvPaint->height() - 5)).adjusted(-3, -3, 3, 3);
        m_baseFocusShown = true;
    }
    // The hint is renewed whenever its text changes, which can happen from beat to beat within one
    // segment. The tooltip pops up only on entering another segment. Leaving the segments resets
    // m_hintSegment, so that coming back to the same one shows the tooltip again.
    if (hint != m_stripHint) {
        if (m_hoverSegment < 0)
            m_hintSegment = -1;
        m_stripHint = hint;
        ShowWidgetHint(BaseNvPaint, hint);
        if (m_hoverSegment >= 0 && m_hoverSegment != m_hintSegment) {
            m_hintSegment = m_hoverSegment;
            QToolTip::showText(QCursor::pos(), ShortHint(hint), BaseNvPaint);
        }
    }
    if (wasShown || m_baseFocusShown)
        BaseNvPaint->update();
}

// ---- the popups ----------------------------------------------------------------------------------

void TVarRhythmPage::RhythmPopupPopup(const QPoint& at)
{
    // Kept for the item handlers: when an item is chosen, the pointer is over the menu and no
    // longer over the beat that was clicked.
    m_popupPoint = at;
    const bool selection = m_periods.HasSelection();
    const std::int32_t index = indexAt(at.x());
    // The base rhythm can be changed from here only while the strip that shows it is visible.
    RhythmPopupBase->menuAction()->setVisible(BaseNvPaint->isVisible());
    RhythmPopupBase->setEnabled(selection);
    RhythmPopupShow->setEnabled(index >= 0 && index < complexCount());
    RhythmPopupBegin->setEnabled(hasComplexes());
    for (QAction* action : m_selectionItems)
        action->setEnabled(selection);
}

// This item and the next set the ends of a selection one at a time from the clicked point, so a
// fragment longer than the visible part can be chosen by scrolling between the two clicks.
void TVarRhythmPage::RhythmPopupBeginClick()
{
    BeginSelectionAt(m_periods, indexAt(m_popupPoint.x()), complexCount());
    UpdateSelectionStats();
    RhythmPaint->update();
}

void TVarRhythmPage::RhythmPopupEndClick()
{
    EndSelectionAt(m_periods, indexAt(m_popupPoint.x()));
    UpdateSelectionStats();
    RhythmPaint->update();
}

void TVarRhythmPage::RhythmPopupClearClick()
{
    SetSelection(-1, -1);
}

void TVarRhythmPage::RhythmPopupShowClick()
{
    if (!m_rhythmView)
        return;
    const std::int32_t sample = m_rhythmView->HitTest(m_popupPoint.x() - 3, m_popupPoint.y() - 3).Sample;
    if (sample >= 0)
        m_frame.SetPosition(sample);
}

// The change itself is left to SelectFragmentInEcg; the callback it gets forwards the news to the
// frame's closure, which may be unset.
void TVarRhythmPage::RhythmPopupEcgClick()
{
    SelectFragmentInEcg(m_study, m_periods, [this] {
        if (m_frame.Closures.OnSelectionChanged)
            m_frame.Closures.OnSelectionChanged(&m_frame);
    });
}

void TVarRhythmPage::RhythmPopupCompareClick()
{
    std::int32_t start = 0;
    std::int32_t end = 0;
    // Without a sample range for the selection there is nothing to compare, and no dialog is made.
    if (!SelectionSampleRange(m_periods, m_study.Results->Complexes, start, end))
        return;
    TCompareWnd dialog(m_context, m_frame.window());
    dialog.FragmentStart = start;
    dialog.FragmentEnd = end;
    // The size is known only once the table is built, so it is built before the window is centred.
    dialog.FormShow();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    m_context.Dialogs.ExecModal(dialog);
}

void TVarRhythmPage::rhythmEdited()
{
    // The page's own analysis re-run redraws every page; without one the strip shows the edit.
    if (m_frame.BeatEditAnalysis != nullptr)
        m_frame.RerunAfterBeatEdit(false);
    else
        BaseNvPaint->update();
    // The statistics are computed from the segments just edited, so they are renewed last,
    // whichever branch ran.
    UpdateBaseRhythmStats();
}

void TVarRhythmPage::RhythmPopupBaseClick(int kind)
{
    if (SetFragmentBaseRhythm(*m_study.Results, m_periods, kind))
        rhythmEdited();
}

void TVarRhythmPage::BaseNvPopupPopup()
{
    const TViolateLists& violates = m_study.Results->Violates;
    // The list may have become shorter since the last mouse move, so the index is checked again
    // here. Without a hovered segment the menu still opens, with its items disabled and unchecked.
    const bool hovered
        = m_baseFocusShown && m_hoverSegment >= 0 && m_hoverSegment < static_cast<int>(violates.BaseRhythms.size());
    const int kind = hovered ? violates.BaseRhythms[static_cast<std::size_t>(m_hoverSegment)].Type : -2;
    for (QAction* action : BaseNvPopup->actions()) {
        if (action->isSeparator())
            continue;
        action->setEnabled(hovered);
        action->setChecked(hovered && action->data().toInt() == kind);
    }
    m_popupShowing = true;
}

// The focus frame serves as the sign that m_hoverSegment is still good. It is dropped after a
// change, because the edit can alter the list of segments and the index may then stand for another
// one.
void TVarRhythmPage::BaseNvPopupClick(int tag)
{
    if (!m_baseFocusShown)
        return;
    if (SetSegmentBaseRhythm(m_study.Results->Violates, m_hoverSegment, tag)) {
        m_baseFocusShown = false;
        rhythmEdited();
    }
}

// ---- the statistics tables -----------------------------------------------------------------------

void TVarRhythmPage::UpdateBaseRhythmStats()
{
    UpdateSelectionStats();
    fillRhythmGrid();
}

void TVarRhythmPage::fillRhythmGrid()
{
    // How many whole rows fit, at least one so that a grid with hardly any height still gets a
    // usable number. A viewport of 103 pixels with rows of 20 gives 5. The free function uses the
    // number when it decides on the scroll bar.
    const int visible
        = std::max(GridViewportSize(RhythmGrid).height() / (RhythmGrid->verticalHeader()->defaultSectionSize()), 1);
    const TTimeBase base = m_study.TimeBase();
    m_baseTable = ::UpdateBaseRhythmStats(
        m_study.Results->Violates.BaseRhythms, complexCount(), GetStudyLength(&base), visible);
    // The rows were replaced before the count is set, because DrawStatCell takes its texts from
    // m_baseTable as soon as a cell is painted.
    RhythmGrid->setRowCount(static_cast<int>(m_baseTable.Rows.size()));
    RhythmGrid->setVerticalScrollBarPolicy(m_baseTable.ScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    RhythmGrid->viewport()->update();
}

void TVarRhythmPage::UpdateSelectionStats()
{
    // The table is kept where it shows; the fragment's analyses follow the selection everywhere.
    if (SelectionStatsShown(m_frame.SubPageIndex)) {
        m_selectionRows = ::UpdateSelectionStats(
            m_study.Results->Complexes, m_periods.SelBegin, m_periods.SelEnd, m_profile.MaxPause);
        SelectGrid->viewport()->update();
    }
    // A new selection belongs to no stored item, so the chosen entry is dropped. The list widget's
    // row and the report's Selected are two copies of one state and have to be reset together.
    if (m_frame.SubPageIndex == vsRhythm) {
        m_frame.AddRepButton->setEnabled(m_periods.HasSelection());
        m_frame.ReportList->setCurrentRow(-1);
        m_frame.Report().Selected = -1;
    }
    // Some sub-page may depend on the selection when the fragment is the period. A negative answer
    // means that none has to be computed again.
    const int page = SelectionRecomputeSubPage(m_frame.SubPageIndex, m_periods.Period == vpFragment);
    if (page >= 0)
        m_frame.RecomputeSubPage(page, false);
}

// Draws a cell of either table. The grid decides which rows are read, and a row beyond them is
// left as plain background.
void TVarRhythmPage::DrawStatCell(QTableWidget* grid, QPainter& painter, const QRect& cell, int row, int column)
{
    const QPalette& colors = grid->palette();
    const THrvStatRow* line = nullptr;
    if (grid == RhythmGrid && row >= 0 && row < static_cast<int>(m_baseTable.Rows.size()))
        line = &m_baseTable.Rows[static_cast<std::size_t>(row)];
    else if (grid != RhythmGrid && row >= 0 && row < static_cast<int>(m_selectionRows.size()))
        line = &m_selectionRows[static_cast<std::size_t>(row)];
    painter.fillRect(cell, colors.color(QPalette::Base));
    if (line == nullptr)
        return;
    // A row without a value is greyed as a whole, its caption included.
    const bool grey = line->Value.empty() || line->Value == LegacyMissing;
    painter.setPen(colors.color(grey ? QPalette::Disabled : QPalette::Active, QPalette::Text));
    painter.setFont(grid->font());
    QRect text = cell;
    if (column == 0) {
        text.adjust(1, 0, 0, 0);
        // Object is a rhythm kind only in RhythmGrid. A negative one has no colour box, and its
        // caption starts at the left edge.
        if (grid == RhythmGrid && line->Object >= 0) {
            const TColor fill = line->Object == UndefinedRhythmKind ? m_context.Colors.Color(color::NavigatorBackground)
                                                                    : RhythmColor(line->Object, m_context.Colors);
            const QRect box(cell.left() + 2, cell.top() + 1, 11, cell.height() - 2);
            painter.fillRect(box, ToQColor(fill));
            painter.save();
            painter.setPen(Qt::black);
            // An outline drawn with a one-pixel pen reaches one pixel beyond the rectangle's width
            // and height, so the box is made smaller to keep the outline on the filled area.
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            painter.restore();
            // The box begins at 2 and is 11 wide, which leaves one free pixel before the caption.
            text.setLeft(cell.left() + 14);
        }
        DrawTextInRect(painter, text, gui::Qs(line->Caption), kAlignLeft);
    } else {
        DrawTextInRect(painter, text, gui::Qs(line->Value), kAlignCenter);
    }
}

void TVarRhythmPage::RhythmGridClick(int row)
{
    if (row < 0 || row >= static_cast<int>(m_baseTable.Rows.size()))
        return;
    const std::int32_t target = BaseRhythmRowTarget(m_baseTable.Rows[static_cast<std::size_t>(row)].Object,
        m_frame.Position(), m_study.Results->Violates, m_study.Results->Complexes);
    if (target >= 0)
        m_frame.SetPosition(target);
    m_frame.FocusCurrent();
}

QString TVarRhythmPage::RhythmGridHint(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_baseTable.Rows.size()))
        return QString();
    return gui::Qs(BaseRhythmRowHint(m_baseTable.Rows[static_cast<std::size_t>(row)].Object));
}

// A row that has a place of its own in the recording moves the position there. Any other row
// brings the selection back into sight.
void TVarRhythmPage::SelectGridClick(int row)
{
    if (row < 0)
        return;
    const std::int32_t target = SelectionRowTarget(static_cast<std::size_t>(row), m_selectionRows);
    if (target >= 1) {
        m_frame.SetPosition(target);
        return;
    }
    if (!m_periods.HasSelection() || !RhythmScroll->isEnabled())
        return;
    const TRhythmColumns columns = Columns();
    const std::int32_t lo = std::min(m_periods.SelBegin, m_periods.SelEnd);
    const std::int32_t hi = std::max(m_periods.SelBegin, m_periods.SelEnd);
    // Scrolls only when no beat of the selection is visible; one that reaches into the picture at
    // either edge stays where it is.
    if (lo > columns.LastVisible || hi < columns.Offset) {
        const int visible = columns.LastVisible - columns.Offset + 1;
        // Puts the middle of the selection in the middle of the picture. For the ends 400 and 600
        // with 300 visible beats that is 500 - 150 = 350, which shows the beats 350 to 649. Near
        // the ends of the recording the bar keeps the value within its range.
        RhythmScroll->setValue((m_periods.SelBegin + m_periods.SelEnd) / 2 - visible / 2);
    }
}

QString TVarRhythmPage::SelectGridHint(int row) const
{
    if (row < 0)
        return QString();
    return gui::Qs(SelectionRowHint(static_cast<std::size_t>(row), m_selectionRows, m_study.TimeBase()));
}
