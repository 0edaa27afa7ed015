#include "widgets/pagepieces/thumbgridview.h"

#include <vector>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include "foundation/colortable.h"
#include "gui/paint/colormath.h"
#include "widgets/pagepieces/navstripview.h"

namespace {

// A shown grid of four columns over `count` items, laid out in a window `height` pixels tall.
struct ShownGrid
{
    ShownGrid(int count, int height)
    {
        view.SetColumns(4);
        view.SetCount(count);
        view.resize(420, height);
        view.show();
        view.Relayout();
    }

    thumbs::TThumbGrid grid { thumbs::ReviewWindowShape() };
    TThumbGridView view { grid };
};

TEST(ThumbGridView, PaintsOnlyTheVisibleCellsAndFramesTheMarkedOnes)
{
    ShownGrid shown(1000, 300);
    TThumbGridView& view = shown.view;
    const thumbs::TCellSize cell = view.CellSize();
    ASSERT_GT(cell.Height, 0);
    QImage thumbPicture(cell.ThumbWidth, cell.ThumbHeight, QImage::Format_RGB32);
    thumbPicture.fill(Qt::black);
    std::vector<int> drawn;
    view.Thumb = [&](int index) {
        drawn.push_back(index);
        return &thumbPicture;
    };
    view.ResetTo(5); // row 2, column 2
    QImage target(view.viewport()->size(), QImage::Format_RGB32);
    QPainter painter(&target);
    view.viewport()->render(&painter);
    painter.end();

    // Whole rows and the part-row below them, never the hundreds of items out of sight.
    const int rows = view.VisibleRows();
    EXPECT_GE(static_cast<int>(drawn.size()), rows * 4);
    EXPECT_LE(static_cast<int>(drawn.size()), (rows + 1) * 4);
    EXPECT_EQ(drawn.front(), 0);

    // A marked cell: one window-coloured pixel, then highlight; an unmarked one window colour
    // over its 3-pixel border, the thumbnail inside.
    const QColor window = view.palette().color(QPalette::Window);
    const QColor highlight = view.palette().color(QPalette::Highlight);
    const QRect marked = view.CellRect(5);
    EXPECT_EQ(target.pixelColor(marked.left(), marked.center().y()), window);
    EXPECT_EQ(target.pixelColor(marked.left() + 1, marked.center().y()), highlight);
    EXPECT_EQ(target.pixelColor(marked.left() + 2, marked.center().y()), highlight);
    EXPECT_EQ(target.pixelColor(marked.left() + 3, marked.center().y()), QColor(Qt::black));
    const QRect plain = view.CellRect(6);
    EXPECT_EQ(target.pixelColor(plain.left() + 2, plain.center().y()), window);
    EXPECT_EQ(target.pixelColor(plain.left() + 3, plain.center().y()), QColor(Qt::black));
}

void click(QWidget* target, const QPoint& at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), button, button, modifiers);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), button, Qt::NoButton, modifiers);
    QApplication::sendEvent(target, &release);
}

TEST(ThumbGridView, LeftClicksMarkAndTheRightButtonKeepsTheMarks)
{
    ShownGrid shown(10, 400);
    thumbs::TThumbGrid& grid = shown.grid;
    TThumbGridView& view = shown.view;
    view.ResetTo(1);
    int selections = 0;
    view.OnSelected = [&] { ++selections; };
    click(view.viewport(), view.CellRect(3).center(), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(grid.MarkedIndexes(), (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(grid.Shift(), thumbs::TShift::None) << "released";
    click(view.viewport(), view.CellRect(6).center(), Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(grid.MarkedCount(), 3);
    EXPECT_EQ(grid.Current(), 3);
    click(view.viewport(), view.CellRect(6).center(), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(grid.MarkedIndexes(), (std::vector<int> { 1, 2, 3, 6 }));
    // The empty cells after the last item take no click.
    click(view.viewport(), view.CellRect(11).center(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(grid.MarkedCount(), 4);
    EXPECT_EQ(selections, 2);
}

TEST(NavStripPicture, BarTicksAndMarks)
{
    const TColorTable colors;
    thumbs::TNavStrip strip(4);
    strip.SetStudyLength(1001);
    strip.SetWidth(108); // 10 samples a pixel from x = 4
    const std::vector<std::int32_t> positions { 100, 500 }; // x 14 and 54
    strip.SetPositions(positions);
    QImage picture(108, 20, QImage::Format_RGB32);
    const QColor window(Qt::lightGray);
    {
        QPainter painter(&picture);
        DrawNavStrip(painter, picture.size(), strip, colors, window);
    }
    const QColor divider = ToQColor(colors.Color(color::Divider));
    const QColor background = ToQColor(colors.Color(color::NavigatorBackground));
    const QColor marks = ToQColor(colors.Color(color::NavigatorMarks));
    EXPECT_EQ(picture.pixelColor(50, 0), window);
    EXPECT_EQ(picture.pixelColor(50, 1), divider);
    EXPECT_EQ(picture.pixelColor(3, 10), divider); // the frame's left edge at m - 1
    EXPECT_EQ(picture.pixelColor(104, 10), divider); // and its right edge at W - m
    EXPECT_EQ(picture.pixelColor(105, 10), window);
    EXPECT_EQ(picture.pixelColor(20, 10), background);
    EXPECT_EQ(picture.pixelColor(14, 5), marks);
    EXPECT_EQ(picture.pixelColor(54, 17), marks); // to H - 3
    EXPECT_EQ(picture.pixelColor(54, 18), window); // the end pixel not drawn; the frame ends above

    // The current mark inverts what lies under it.
    const QImage back = picture;
    {
        QPainter painter(&picture);
        DrawNavMarks(painter, 20, 30, -1);
    }
    const QRgb before = back.pixel(30, 10);
    EXPECT_EQ(picture.pixel(30, 10) & 0xFFFFFF, ~before & 0xFFFFFF);
    EXPECT_EQ(picture.pixel(30, 1), back.pixel(30, 1)); // from y = 2 down
}

} // namespace
