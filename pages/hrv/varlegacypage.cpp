// The time-domain sub-page: the parameter table beside the NN trend.

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

#include "dialogs/common/drawngrid.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "gui/hinttext.h"
#include "gui/paint/colormath.h"
#include "gui/paint/drawutils.h"
#include "gui/chartwidget.h"
#include "pages/hrv/varcontrols.h"
#include "pages/hrv/varframe.h"
#include "pages/hrv/varlegacypage.h"
#include "pages/hrv/varperiods.h"
#include "render/trend/trendpicture.h"
#include "render/trend/trendview.h"
#include "study/research/research.h"
#include "widgets/controls/classicpaint.h"
#include "widgets/controls/paintbox.h"
#include "widgets/kit/gridviewport.h"

namespace {

// The least width of the table panel; buildView widens it when the font needs more room.
constexpr int kLegacyGridWidth = 334;
constexpr int kLegacyRowHeight = 12;

QFrame* legacyLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedWidth(1);
    return line;
}

} // namespace

TVarLegacyPage::TVarLegacyPage(TVarFrame& frame)
    : TVarSubPage(frame)
    , m_legacy(m_study, m_profile, m_context.Vrs, m_periods)
{
    buildView();
    // LegacyPanel exists only after buildView has run, so the assignment must follow it.
    m_view = LegacyPanel;
}

// Defaulted here and not in the header, where TTrendView and TTrendDesc are only declared:
// unique_ptr needs the complete types to delete them.
TVarLegacyPage::~TVarLegacyPage() = default;

// The arrow keys are caught on their way to the grid, so the grid has to hold the focus for them
// to work.
QWidget* TVarLegacyPage::Focus() const
{
    return LegacyGrid;
}

// Creates the trend's data and its view. The view keeps a plain pointer to the data, so the data
// comes first and must live as long as the view uses it. Until this has run both pointers are
// null, which the other methods test for.
void TVarLegacyPage::Initialize()
{
    m_trendDesc = std::make_unique<TTrendDesc>(true);
    m_trendDesc->FixedMin = 0;
    m_trendDesc->FixedMax = 1666;
    m_trendView = std::make_unique<TTrendView>(m_context.Colors);
    m_trendView->Series = m_trendDesc.get();
    m_trendView->SetLeftCaption(QStringLiteral("Интервал NN (среднее значение и размах)"));
    // Returning true tells the view that the colour was set; on false it is left untouched.
    m_trendView->OnColumnColor = [this](std::int32_t sample, TColor& color) {
        if (!m_legacy.TrendColumnShade(sample))
            return false;
        color = m_context.Colors.Color(color::Unmarked);
        return true;
    };
}

// The view goes first because it points to the data. Afterwards both are null again, and painting
// and mouse handling skip the trend.
void TVarLegacyPage::SaveState()
{
    m_trendView.reset();
    m_trendDesc.reset();
}

void TVarLegacyPage::ApplyColors()
{
    if (m_trendDesc)
        m_trendDesc->Color = m_context.Colors.Color(color::ClassNormal);
    // The view paints into a buffer of its own, so new colours show only after the buffer is
    // marked for redrawing.
    if (m_trendView)
        m_trendView->Dirty = true;
    LegacyPaint->update();
}

// The view is not marked dirty here: the position line is drawn over the finished buffer in
// paintTrend, so moving it costs only a repaint of the widget.
void TVarLegacyPage::PositionChanged()
{
    if (m_trendView)
        m_trendView->Position = m_frame.Position();
    LegacyPaint->update();
}

// The trend's columns are computed for the plot width, so a new size needs a new computation and
// not just a repaint. While the frame is inactive the work is put off by marking it for a rebuild.
void TVarLegacyPage::ViewResized()
{
    if (!current())
        return;
    if (m_frame.Active())
        Recompute(false);
    else
        m_frame.MarkForRebuild();
}

// Mouse moves arrive at the grid's viewport and key presses at the grid itself, which is why the
// filter is installed on both. A consumed key returns true and so never reaches the grid's own
// arrow handling; a mouse move is passed on after its hint is shown.
bool TVarLegacyPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove && watched == LegacyGrid->viewport()) {
        const int y = static_cast<int>(static_cast<QMouseEvent*>(event)->position().y());
        ShowWidgetHint(LegacyGrid->viewport(), LegacyGridHint(LegacyGrid->rowAt(y)));
    } else if (event->type() == QEvent::KeyPress && watched == LegacyGrid) {
        if (LegacyGridKeyDown(static_cast<QKeyEvent*>(event)->key()))
            return true;
    }
    return TVarSubPage::eventFilter(watched, event);
}

std::int32_t TVarLegacyPage::complexCount() const
{
    return m_study.Results->Complexes.Count();
}

void TVarLegacyPage::buildView()
{
    LegacyPanel = new QWidget(m_frame.FunctionPanel);
    LegacyPanel->setObjectName(QStringLiteral("LegacyPanel"));
    auto* panel = new QHBoxLayout(LegacyPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);

    LegTrendPanel = new QWidget(LegacyPanel);
    LegTrendPanel->setObjectName(QStringLiteral("LegTrendPanel"));
    auto* trend = new QHBoxLayout(LegTrendPanel);
    trend->setContentsMargins(0, 0, 0, 0);
    trend->setSpacing(0);
    LegacyPaint = new TPaintBox(QStringLiteral("LegacyPaint"), LegTrendPanel);
    LegacyPaint->setContextMenuPolicy(Qt::CustomContextMenu);
    // The paint box has no drawing or mouse logic of its own; these callbacks bring its events
    // back to the page.
    LegacyPaint->Paint = [this](QPainter& painter) { paintTrend(painter); };
    LegacyPaint->Down = [this](Qt::MouseButton button, int x, int y) { LegacyPaintMouseDown(button, x, y); };
    LegacyPaint->Moved = [this](Qt::MouseButtons, int x, int y) { LegacyPaintMouseMove(x, y); };
    trend->addWidget(LegacyPaint, 1);
    trend->addWidget(legacyLine(LegTrendPanel));

    LegGridPanel = new QWidget(LegacyPanel);
    LegGridPanel->setObjectName(QStringLiteral("LegGridPanel"));
    LegGridPanel->setFixedWidth(kLegacyGridWidth);
    auto* grid = new QHBoxLayout(LegGridPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(legacyLine(LegGridPanel));
    LegacyGrid = VarRowsGrid(LegGridPanel, LegacyRowCount, 2, kLegacyRowHeight, "LegacyGrid",
        [this](QPainter& painter, const QRect& cell, int row, int column) {
            LegacyGridDrawCell(painter, cell, row, column);
        });
    LegacyGrid->setFrameShape(QFrame::NoFrame);
    LegacyGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The section title stands on one raised band across both columns, two pixels taller than a
    // plain row.
    LegacyGrid->setRowHeight(LegacySectionRow, kLegacyRowHeight + 2);
    LegacyGrid->setSpan(LegacySectionRow, 0, 1, 2);
    // The titles and the values whole at the grid's font (a title stands two pixels into its cell,
    // a value is centred, each drawn whole while narrower than its cell; the widest value is the
    // period's name and times): the table is wider than designed where they need it.
    const QFontMetrics metrics(LegacyGrid->font());
    // The title column is never narrower than 150 pixels. A widest title of 160 makes it 163.
    int titles = 150;
    for (const std::string& title : TLegacyView::RowTitles())
        titles = std::max(titles, metrics.horizontalAdvance(QString::fromStdString(title)) + 3);
    int values = 0;
    for (const std::string& form : TVarPeriods::PeriodCellForms())
        values = std::max(values, metrics.horizontalAdvance(QString::fromStdString(form)) + 2);
    LegacyGrid->setColumnWidth(0, titles);
    // Adds up the separator line, the titles, the values, one spare pixel and the scroll bar.
    // Titles of 163, values of 200 and a bar of 17 give 382, which replaces the 334 of the
    // constant; titles of 150 and values of 140 give 309, and 334 stays.
    LegGridPanel->setFixedWidth(std::max(kLegacyGridWidth,
        1 + titles + values + 1 + LegacyGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, LegacyGrid)));
    // Without tracking, Qt sends mouse moves only while a button is held, and the row hints would
    // not follow the pointer.
    LegacyGrid->setMouseTracking(true);
    LegacyGrid->viewport()->setMouseTracking(true);
    LegacyGrid->viewport()->installEventFilter(this);
    LegacyGrid->installEventFilter(this);
    LegacyGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LegacyGrid, &QTableWidget::cellPressed, this, [this](int row, int) { LegacyGridClick(row); });
    grid->addWidget(LegacyGrid, 1);
    for (QWidget* view : { static_cast<QWidget*>(LegacyPaint), static_cast<QWidget*>(LegacyGrid) })
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            m_frame.ExecPopup(nullptr, QPoint(), view->mapToGlobal(at));
        });

    // The table panel has a fixed width, so the stretch gives all remaining width to the trend.
    panel->addWidget(LegTrendPanel, 1);
    panel->addWidget(LegGridPanel);
    LegacyPanel->hide();
}

// Width left for the trend's columns: the box less the header and the 3 pixel margin on each side.
// Before the view has a text height, the header is estimated from the trend font. A box of 600
// with a font height of 13 gives 600 - 18 - 6 = 576.
int TVarLegacyPage::trendPlotWidth() const
{
    const int header = m_trendView && m_trendView->TextHeight > 0 ? m_trendView->GetHeaderHeight()
                                                                   : QFontMetrics(render::TrendFont()).height() + 5;
    return LegacyPaint->width() - header - 6;
}

// Computes the table and the trend for the period, then hands the trend's columns to the view's
// data. The plot width goes into the computation, so the layout should have its final size by
// then; ViewResized repeats the call when it changes.
void TVarLegacyPage::Recompute(bool clear)
{
    m_legacy.FillLegacyView(clear, trendPlotWidth());
    // The data and the view are created and released together, so this one test covers both.
    if (m_trendDesc) {
        const TNnTrend& trend = m_legacy.Trend();
        const int count = static_cast<int>(trend.Columns.size());
        // The count is set before the values are written, because the loop addresses the three
        // arrays by index up to count - 1.
        m_trendDesc->SetCount(count);
        for (int i = 0; i < count; ++i) {
            const TNnTrendColumn& column = trend.Columns[static_cast<std::size_t>(i)];
            m_trendDesc->Values[static_cast<std::size_t>(i)] = column.Mean;
            m_trendDesc->Mins[static_cast<std::size_t>(i)] = column.Min;
            m_trendDesc->Maxs[static_cast<std::size_t>(i)] = column.Max;
        }
        m_trendDesc->Period = trend.Window;
        m_trendView->SetRightCaption(QString::fromStdString(trend.RightCaption));
        m_trendView->Dirty = true;
    }
    fillLegacyGrid();
    LegacyPaint->update();
    m_frame.UpdatePeriodHeader();
}

// Example: a client width of 332 and a title column of 163 leave 332 - 163 - 1 = 168. A grid too
// narrow for its titles gives 0, not a negative width.
void TVarLegacyPage::fillLegacyGrid()
{
    // Column 1 takes what column 0 leaves of the client width.
    LegacyGrid->setColumnWidth(1, std::max(GridViewportSize(LegacyGrid).width() - LegacyGrid->columnWidth(0) - 1, 0));
    LegacyGrid->viewport()->update();
}

// Composes the picture in an image and copies it to the widget in one step. The trend comes from
// the view's buffer, and the position line and the focus frame are laid over it, so neither of
// them ever gets into that buffer.
void TVarLegacyPage::paintTrend(QPainter& painter)
{
    const QRect box = LegacyPaint->rect();
    QImage buffer(box.size(), QImage::Format_RGB32);
    const QPalette& colors = m_frame.palette();
    buffer.fill(colors.color(QPalette::Base));
    if (m_trendView && hasComplexes()) {
        QPainter into(&buffer);
        TTrendView& view = *m_trendView;
        // The view keeps the address of the time base after painting ends, so it is stored in a
        // member; the address of a local would dangle.
        m_timeBase = m_study.TimeBase();
        view.Study = &m_timeBase;
        view.Position = m_frame.Position();
        // Leaves a margin of 3 pixels on each side, so a box of 600 by 300 gives a trend of 594 by
        // 294. The mouse handlers subtract the same 3 pixels, and the two must change together.
        const QSize size(std::max(box.width() - 6, 0), std::max(box.height() - 6, 0));
        if (view.Buffer.size() != size)
            view.SetSize(size.width(), size.height());
        // The costly drawing is done only for a dirty view; a moved position or focus frame reuses
        // the buffer.
        if (view.Dirty)
            view.Paint();
        into.drawImage(3, 3, view.Buffer);
        const int x = view.PositionToX();
        // A negative x means there is no place for the line. The added 3 turns the buffer's
        // coordinate into the box's.
        if (x >= 0)
            NotXorVerticalLine(
                into, x + 3, 3, box.height() - view.GetHeaderHeight() + 1, colors.color(QPalette::Highlight));
        if (m_trendFocusShown)
            XorFocusRect(into, m_trendFocus);
    }
    painter.drawImage(0, 0, buffer);
}

void TVarLegacyPage::LegacyPaintMouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton || !m_trendView || !hasComplexes())
        return;
    // The hit test works in buffer coordinates, so the margin is taken off first. A negative
    // sample means the click met no column, and the position stays.
    const std::int32_t sample = m_trendView->HitTest(x - 3, y - 3).Sample;
    if (sample >= 0)
        m_frame.SetPosition(sample);
}

// Shows the hint for the column under the pointer and moves the focus frame. The frame is only
// recorded here; paintTrend draws it.
void TVarLegacyPage::LegacyPaintMouseMove(int x, int y)
{
    if (!m_trendView || !hasComplexes())
        return;
    // The earlier state is kept so that a frame which has just vanished still causes one repaint
    // to wipe it. Moves with no frame before or after cause none.
    const bool wasShown = m_trendFocusShown;
    m_trendFocusShown = false;
    const TTrendView::THit hit = m_trendView->HitTest(x - 3, y - 3);
    if (hit.Sample >= 0) {
        const QString hint = QString::fromStdString(m_legacy.TrendHint(hit.Sample, hit.Value));
        // The hint is shown again only when its text changes, not on each mouse move.
        if (hint != m_trendHint) {
            m_trendHint = hint;
            ShowWidgetHint(LegacyPaint, hint);
        }
        // Having a sample is enough for the hint, but the frame also needs Hit. Its corners are
        // shifted by the margin into box coordinates, where paintTrend uses them as they are.
        if (hit.Hit) {
            m_trendFocus = QRect(QPoint(hit.Hint.left + 3, hit.Hint.top + 3), QPoint(hit.Hint.right + 3, hit.Hint.bottom + 3));
            m_trendFocusShown = true;
        }
    }
    if (wasShown || m_trendFocusShown)
        LegacyPaint->update();
}

void TVarLegacyPage::LegacyGridClick(int row)
{
    // A negative target marks a row that leads nowhere; clicking it leaves the position alone.
    const std::int32_t target = m_legacy.GridClickTarget(row);
    if (target >= 0)
        m_frame.SetPosition(target);
}

QString TVarLegacyPage::LegacyGridHint(int row) const
{
    return QString::fromStdString(m_legacy.GridHint(row));
}

// False hands the key back to the grid. That happens for keys other than Left and Right and also
// when ArrowKeyPosition finds no position to go to.
bool TVarLegacyPage::LegacyGridKeyDown(int key)
{
    if (key != Qt::Key_Left && key != Qt::Key_Right)
        return false;
    std::int32_t target = 0;
    if (!m_legacy.ArrowKeyPosition(m_frame.Position(), key == Qt::Key_Right, target))
        return false;
    m_frame.SetPosition(target);
    return true;
}

void TVarLegacyPage::LegacyGridDrawCell(QPainter& painter, const QRect& cell, int row, int column)
{
    QTableWidget* grid = LegacyGrid;
    const QPalette& colors = grid->palette();
    painter.setFont(grid->font());
    // These two rows are drawn as raised headings and return early, so the key and grey colouring
    // below does not touch them.
    if (row == 0 || row == LegacySectionRow) {
        QRect raised = cell.adjusted(column > 0 ? 0 : -1, -1, 1, 1);
        painter.fillRect(cell, colors.color(QPalette::Button));
        Frame3D(painter, raised, colors.color(QPalette::Light), colors.color(QPalette::Dark), 1);
        painter.setPen(colors.color(QPalette::WindowText));
        // The heading's second column shows the first value; the other heading cells take the
        // title of their row.
        const std::size_t at = static_cast<std::size_t>(row);
        const QString text = row == 0 && column > 0 ? QString::fromStdString(m_legacy.Values()[0])
                                                    : QString::fromStdString(TLegacyView::RowTitles()[at]);
        DrawTextInRect(painter, cell, text, kAlignCenter);
        return;
    }
    const bool key = m_context.Settings.PickCategory && TLegacyView::IsKeyRow(row);
    painter.fillRect(
        cell, key ? ToQColor(m_context.Colors.Color(color::NavigatorBackground)) : colors.color(QPalette::Base));
    // The value of row 1 speaks for the whole table: while it is empty, titles and values alike
    // are drawn in the disabled colour.
    const bool grey = !grid->isEnabled() || m_legacy.Values()[1].empty();
    painter.setPen(colors.color(grey ? QPalette::Disabled : QPalette::Active, QPalette::Text));
    if (row < 0 || row >= LegacyRowCount)
        return;
    const std::size_t at = static_cast<std::size_t>(row);
    if (column == 0)
        DrawTextInRect(painter, cell.adjusted(1, 0, 0, 0), QString::fromStdString(TLegacyView::RowTitles()[at]), kAlignLeft);
    else
        DrawTextInRect(painter, cell, QString::fromStdString(m_legacy.Values()[at]), kAlignCenter);
}

