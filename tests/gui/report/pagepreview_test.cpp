#include "gui/report/pagepreview.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "gui/report/pagecommands.h"
#include "gui/report/pagestore.h"
#include "gui/report/preparedreport.h"
#include "gui/report/reportunits.h"
#include "tests/gui/report/commandbytes.h"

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

// Runs the window's events until the painting under way has been taken in.
void AwaitPainting(PagePreview& preview)
{
    QEventLoop loop;
    QObject::connect(&preview, &PagePreview::PagePainted, &loop, &QEventLoop::quit);
    if (preview.Painting())
        loop.exec();
}

// Runs the window's events until the part of the page in view, once the window's layout has
// settled, is painted. A scroll bar shown or hidden by a zoom is laid out on a queued call, so the
// viewport may grow after the first repaint and rightly ask for a painting of its new part.
void AwaitPartInViewPainted(PagePreview& preview)
{
    for (;;) {
        QCoreApplication::sendPostedEvents();
        preview.viewport()->grab();
        if (!preview.Painting())
            return;
        AwaitPainting(preview);
    }
}

// A page read from a file is painted away from the window: a repaint returns at once with the
// painting under way, and the page then shows as it was prepared, whole.
TEST_F(PagePreviewTest, PageReadFromAFileIsPaintedAwayFromTheWindow)
{
    PageStore read;
    ASSERT_TRUE(ParsePreparedReport(PreparedReportBytes(pages), read));
    preview.SetPages(&read);
    preview.show();
    preview.ZoomToFit();
    preview.viewport()->grab();
    EXPECT_TRUE(preview.Painting());
    AwaitPartInViewPainted(preview);
    EXPECT_TRUE(preview.DrawnWhole());
    const QImage shot = preview.viewport()->grab().toImage();
    EXPECT_FALSE(preview.Painting()); // the part in view is painted already
    const QSize page = preview.PagePixels();
    const QPoint origin((shot.width() - page.width()) / 2, (shot.height() - page.height()) / 2);
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::gray));
    EXPECT_EQ(shot.pixelColor(origin + QPoint(page.width() / 2, page.height() / 20)), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(origin + QPoint(page.width() / 2, page.height() / 2)), QColor(Qt::white));
}

// A page whose replay is stopped at a command limit shows what was drawn by then, under a note
// that it is not whole, at the zoom that makes it slowest; turning the page abandons a painting
// under way, and so does closing the window.
TEST_F(PagePreviewTest, PageStoppedAtItsCommandLimitShowsANoteAndTurningThePageAbandonsIt)
{
    std::vector<uint8_t> plain = PageCommandBytes(pages.Page(0).Picture);
    PageStore read;
    ASSERT_TRUE(ParsePreparedReport(PreparedFileOf({ FontChangePerLetterPage(FontChangesWithinBoundBytes), plain,
                                        FontChangePerLetterPage(FontChangesWithinBoundBytes) }),
        read));
    preview.SetPages(&read);
    // Half of the first page's commands: how far a replay gets by its deadline depends on the
    // machine, and this page's replay is cut short on any.
    preview.SetReplayCommandLimit(FontChangesWithinBoundBytes / FontChangeBytes);
    preview.show();
    preview.SetZoom(PagePreview::MaxZoom);
    preview.viewport()->grab();
    ASSERT_TRUE(preview.Painting());
    int painted = 0;
    bool whole = false;
    QObject::connect(&preview, &PagePreview::PagePainted, [&](bool w) {
        ++painted;
        whole = w;
    });
    AwaitPainting(preview);
    EXPECT_EQ(painted, 1);
    EXPECT_FALSE(whole);
    EXPECT_FALSE(preview.DrawnWhole());
    const QImage shot = preview.viewport()->grab().toImage();
    const QPoint inNote(PagePreview::PageMargin + 2, PagePreview::PageMargin + 2);
    EXPECT_EQ(shot.pixelColor(inNote), QColor(255, 255, 225));
    // Some letters were drawn before the deadline, below the note.
    int dark = 0;
    for (int y = shot.height() / 3; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 64;
    EXPECT_GT(dark, 0);

    // The third page starts painting, the second is turned to before it ends: only the second is
    // taken in, whole.
    preview.SetPageNumber(3);
    preview.viewport()->grab();
    ASSERT_TRUE(preview.Painting());
    preview.SetPageNumber(2);
    preview.viewport()->grab();
    AwaitPainting(preview);
    EXPECT_EQ(painted, 2);
    EXPECT_TRUE(whole);

    // A window closed while a page paints leaves the painting to end by itself.
    auto closing = std::make_unique<PagePreview>();
    closing->resize(600, 500);
    closing->SetPages(&read);
    closing->show();
    closing->viewport()->grab();
    EXPECT_TRUE(closing->Painting());
    closing.reset();
}

// The replay's clock as a test moves it: each reading is `g_clockStep` later than the one before.
std::atomic<std::int64_t> g_clockMs { 0 };
std::atomic<std::int64_t> g_clockStep { 0 };

std::chrono::steady_clock::time_point SteppingClock()
{
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(g_clockMs.fetch_add(g_clockStep)));
}

// The deadline itself, on a clock the test moves: a page whose replay outlasts PageReplayDeadline
// there shows the note over what was drawn; one that never reaches it is drawn whole, without it.
TEST_F(PagePreviewTest, PageWhoseReplayOutlastsItsDeadlineShowsANote)
{
    PageStore read;
    ASSERT_TRUE(ParsePreparedReport(PreparedFileOf({ FontChangePerLetterPage(200 * FontChangeBytes) }), read));
    const auto deadline = std::chrono::duration_cast<std::chrono::milliseconds>(PageReplayDeadline).count();
    const struct
    {
        const char* what;
        std::int64_t step;
        bool whole;
    } cases[] = {
        { "the clock stands still", 0, true },
        { "each command a tenth of the deadline", deadline / 10, false },
        { "each command past the deadline", deadline + 1, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_clockMs = 0;
        g_clockStep = c.step;
        PagePreview shown;
        shown.resize(600, 500);
        shown.SetReplayClock(&SteppingClock);
        shown.SetPages(&read);
        shown.show();
        bool whole = !c.whole;
        QObject::connect(&shown, &PagePreview::PagePainted, [&](bool w) { whole = w; });
        shown.viewport()->grab();
        ASSERT_TRUE(shown.Painting());
        AwaitPainting(shown);
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(shown.DrawnWhole(), c.whole);
        const QImage shot = shown.viewport()->grab().toImage();
        const QPoint inNote(PagePreview::PageMargin + 2, PagePreview::PageMargin + 2);
        EXPECT_EQ(shot.pixelColor(inNote) == QColor(255, 255, 225), !c.whole);
    }
}

} // namespace
} // namespace gui
