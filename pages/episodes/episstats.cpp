/*
 * Draws the statistics table and turns mouse positions into its rows. Drawing, hit test and needed
 * width rest on the same row height and count width, so a change to one of these sizes reaches all
 * three. The widget keeps no table data: each paint reads the texts from the model, and mouse
 * events leave through two closures that may be unset. Nothing here asks for a repaint when the
 * model changes, so that request has to come from outside.
 */
#include "pages/episodes/episstats.h"

#include <algorithm>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "gui/paint/drawutils.h"
#include "pages/episodes/episnames.h"
#include "pages/episodes/epismodel.h"

namespace {

constexpr int kRowHeight = 12;
constexpr int kCountWidth = 34;
constexpr int kRows = kEpisodeStatRows + 1;

// Left edges of the three columns and the end of the last, grid lines between them.
std::array<int, 4> columnEdges(int width)
{
    // A width of 200 gives first = 130 and the edges 0, 131, 166 and 201, so the cells are 130, 34
    // and 34 pixels wide with one pixel between them for the grid line. At 70 pixels or less
    // column 0 has no width left.
    const int first = std::max(width - 2 * kCountWidth - 2, 0);
    return { 0, first + 1, first + 1 + kCountWidth + 1, first + 1 + 2 * (kCountWidth + 1) };
}

} // namespace

int EpisStatRowAt(int y)
{
    // Integer division truncates toward zero, so without this test y = -5 would count as row 0.
    if (y < 0)
        return -1;
    // The grid line under a row belongs to that row: y 0 to 12 is row 0, and 260 is already past
    // row 19.
    const int row = y / (kRowHeight + 1);
    return row < kRows ? row : -1;
}

int EpisStatGridWidthNeeded(const QFontMetrics& metrics)
{
    int captions = 0;
    for (const TEpisodeStatName& name : EpisodeStatNames)
        captions = std::max(captions, metrics.horizontalAdvance(QString::fromUtf8(name.Caption)));
    // A caption stands a pixel into its cell and is drawn whole while it is narrower than the cell.
    return captions + 2 + 2 * (kCountWidth + 1);
}

void DrawEpisStatGrid(QPainter& painter, const QSize& size, const TEpisModel& model, const QPalette& palette)
{
    painter.fillRect(QRect(QPoint(0, 0), size), palette.color(QPalette::Window));
    const std::array<int, 4> edges = columnEdges(size.width());
    const QColor lines = palette.color(QPalette::Mid);
    for (int row = 0; row < kRows; ++row) {
        const int top = row * (kRowHeight + 1);
        for (int column = 0; column < 3; ++column) {
            // The cell leaves out the line pixel before the next edge; the lines below and to the
            // right are drawn just outside it.
            const QRect cell(edges[column], top, edges[column + 1] - edges[column] - 1, kRowHeight);
            const QString text = QString::fromStdString(model.StatText(row, column));
            const int alignment = column == 0 && row > 0 ? kAlignLeft : kAlignCenter;
            if (row == 0) {
                // The raised heading covers the grid lines around it; from column 1 on its left
                // edge stays one pixel right so that the frames of two cells do not overlap.
                QRect raised = cell.adjusted(column == 0 ? -1 : 0, -1, 1, 1);
                painter.fillRect(raised, palette.color(QPalette::Button));
                DrawLineColored(
                    painter, raised.left(), raised.top(), raised.right(), raised.top(), palette.color(QPalette::Light));
                DrawLineColored(painter, raised.left(), raised.top(), raised.left(), raised.bottom(),
                    palette.color(QPalette::Light));
                DrawLineColored(painter, raised.left(), raised.bottom(), raised.right(), raised.bottom(),
                    palette.color(QPalette::Dark));
                DrawLineColored(painter, raised.right(), raised.top(), raised.right(), raised.bottom(),
                    palette.color(QPalette::Dark));
                painter.setPen(palette.color(QPalette::ButtonText));
            } else {
                DrawLineColored(painter, cell.left(), cell.bottom() + 1, cell.right() + 1, cell.bottom() + 1, lines);
                DrawLineColored(painter, cell.right() + 1, cell.top(), cell.right() + 1, cell.bottom() + 1, lines);
                painter.setPen(model.StatRowActive(row) ? palette.color(QPalette::WindowText)
                                                        : palette.color(QPalette::Disabled, QPalette::WindowText));
            }
            DrawTextInRect(painter, cell, text, alignment);
        }
    }
}

TEpisStatGrid::TEpisStatGrid(const TEpisModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    // Without tracking Qt sends move events only while a button is held, and hovering would report
    // nothing.
    setMouseTracking(true);
    // Qt no longer clears the background for this widget, so the drawing has to cover its whole
    // area, which it does with its first fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TEpisStatGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawEpisStatGrid(painter, size(), m_model, palette());
}

void TEpisStatGrid::mousePressEvent(QMouseEvent* event)
{
    // The row can also be 0 for the heading or -1 below the table, so the receiver must expect
    // both.
    if (OnRowPress)
        OnRowPress(EpisStatRowAt(event->position().toPoint().y()));
}

void TEpisStatGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (OnRowHover)
        OnRowHover(EpisStatRowAt(event->position().toPoint().y()));
}

void TEpisStatGrid::leaveEvent(QEvent* event)
{
    // No move event follows once the mouse has left, so the last hovered row has to be withdrawn
    // here.
    if (OnRowHover)
        OnRowHover(-1);
    QWidget::leaveEvent(event);
}
