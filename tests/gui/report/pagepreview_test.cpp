#include "gui/report/pagepreview.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "gui/report/pagestore.h"
#include "gui/report/reportunits.h"

namespace gui {
namespace {

// Pages drawn at 300 dpi, each with a black band across its top tenth.
PageStore MakePages(int count)
{
    PageStore store;
    for (int i = 0; i < count; ++i) {
        StoredPage page;
        page.Size = QSizeF(kA4Width, kA4Height);
        page.Dpi = 300;
        QPainter painter(&page.Picture);
        painter.fillRect(QRectF(0, 0, ToDevice(kA4Width, 300), ToDevice(kA4Height / 10, 300)), Qt::black);
        painter.end();
        store.Add(std::move(page));
    }
    return store;
}

class PagePreviewTest : public ::testing::Test
{
protected:
    PageStore pages = MakePages(3);
    PagePreview preview;

    void SetUp() override
    {
        preview.resize(600, 500);
        preview.SetPages(&pages);
    }
};

TEST_F(PagePreviewTest, PageNumbersOutsideTheReportAreIgnored)
{
    int changes = 0;
    QObject::connect(&preview, &PagePreview::PageChanged, [&changes] { ++changes; });
    EXPECT_EQ(preview.PageNumber(), 1);
    preview.SetPageNumber(3);
    EXPECT_EQ(preview.PageNumber(), 3);
    for (int number : { 0, -1, 4, 100 }) {
        preview.SetPageNumber(number);
        EXPECT_EQ(preview.PageNumber(), 3) << number;
    }
    EXPECT_EQ(changes, 1);

    // Fewer pages keep a number they still have and drop one they do not.
    PageStore two = MakePages(2);
    preview.SetPages(&two);
    EXPECT_EQ(preview.PageNumber(), 1);
    preview.SetPageNumber(2);
    preview.SetPages(&pages);
    EXPECT_EQ(preview.PageNumber(), 2);
    preview.SetPages(nullptr);
    EXPECT_EQ(preview.PageNumber(), 0);
    EXPECT_EQ(preview.PageCount(), 0);
}

TEST_F(PagePreviewTest, HundredPerCentIsThePaperSizeOnTheScreen)
{
    const double dpi = preview.viewport()->logicalDpiX();
    preview.SetZoom(100);
    EXPECT_NEAR(preview.PagePixels().width(), kA4Width / kNativePerInch * dpi, 1);
    EXPECT_NEAR(preview.PagePixels().height(), kA4Height / kNativePerInch * dpi, 1);
    preview.SetZoom(50);
    EXPECT_NEAR(preview.PagePixels().width(), kA4Width / kNativePerInch * dpi / 2, 1);
    preview.SetZoom(100000);
    EXPECT_EQ(preview.Zoom(), PagePreview::MaxZoom);
    preview.SetZoom(0);
    EXPECT_EQ(preview.Zoom(), PagePreview::MinZoom);
}

TEST_F(PagePreviewTest, ZoomToWidthAndToPageFitTheView)
{
    preview.show();
    preview.ZoomToWidth();
    QApplication::processEvents();
    const int barWidth = preview.verticalScrollBar()->sizeHint().width();
    const int room = preview.maximumViewportSize().width() - barWidth - 2 * PagePreview::PageMargin;
    EXPECT_LE(preview.PagePixels().width(), room);
    EXPECT_GT(preview.PagePixels().width(), room - room / 50); // one per cent less would be too small
    EXPECT_EQ(preview.horizontalScrollBar()->maximum(), 0);

    preview.ZoomToFit();
    QApplication::processEvents(); // the bars the fitted page no longer needs go
    const QSize view = preview.maximumViewportSize();
    EXPECT_LE(preview.PagePixels().height(), view.height() - 2 * PagePreview::PageMargin);
    EXPECT_LE(preview.PagePixels().width(), view.width() - 2 * PagePreview::PageMargin);
    EXPECT_EQ(preview.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(preview.horizontalScrollBar()->maximum(), 0);
}

TEST_F(PagePreviewTest, ScrollsByIncrementsOf24)
{
    preview.show();
    preview.SetZoom(100);
    QScrollBar* bar = preview.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    EXPECT_EQ(bar->singleStep(), 24);
    EXPECT_EQ(preview.horizontalScrollBar()->singleStep(), 24);

    // One wheel notch down scrolls forward by one increment, one up scrolls back.
    const QPointF at(100, 100);
    QWheelEvent down(
        at, preview.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(preview.viewport(), &down);
    EXPECT_EQ(bar->value(), 24);
    QWheelEvent up(
        at, preview.mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(preview.viewport(), &up);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(PagePreviewTest, DrawsThePageOnGrey)
{
    preview.show();
    preview.ZoomToFit();
    const QImage shot = preview.viewport()->grab().toImage();
    const QSize page = preview.PagePixels();
    const QPoint origin((shot.width() - page.width()) / 2, (shot.height() - page.height()) / 2);
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::gray));
    // The band across the top tenth is black, the paper below it white.
    EXPECT_EQ(shot.pixelColor(origin + QPoint(page.width() / 2, page.height() / 20)), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(origin + QPoint(page.width() / 2, page.height() / 2)), QColor(Qt::white));
    // Without pages the view is grey only.
    preview.SetPages(nullptr);
    const QImage empty = preview.viewport()->grab().toImage();
    EXPECT_EQ(empty.pixelColor(empty.width() / 2, empty.height() / 2), QColor(Qt::gray));
}

} // namespace
} // namespace gui
