#include "gui/report/reportform.h"

#include <algorithm>

#include <QPainter>

#include <cmath>

#include <gtest/gtest.h>

#include "gui/report/pagestore.h"
#include "support/textrecorder.h"

namespace gui {
namespace {

// A small form whose bands write "page:name" into a log as they print.
struct LoggedForm
{
    ReportForm form;
    std::vector<std::string> log;

    LoggedForm()
    {
        ReportBand& header = band(BandKind::PageHeader, "header", 200);
        header.Frame = { SidesAll, 2, 0 };
        ReportBand& footer = band(BandKind::PageFooter, "footer", 60);
        footer.Frame = { SideTop, 2, 0 };
    }

    ReportBand& band(BandKind kind, const char* name, double height)
    {
        ReportBand& b = form.AddBand(kind, QString::fromLatin1(name));
        b.Height = height;
        b.AfterPrint = [this](ReportBand& printed) {
            std::string entry = std::to_string(form.PageNumber()) + ":" + printed.Name.toStdString();
            if (printed.CurrentLine() >= 0)
                entry += "#" + std::to_string(printed.CurrentLine());
            log.push_back(entry);
        };
        return b;
    }

    int prepare(double dpi = 300)
    {
        PageStore store;
        form.Prepare(dpi, store);
        return store.PageCount();
    }
};

std::vector<std::string> onPage(const std::vector<std::string>& log, int page)
{
    std::vector<std::string> out;
    const std::string prefix = std::to_string(page) + ":";
    for (const std::string& e : log)
        if (e.rfind(prefix, 0) == 0)
            out.push_back(e.substr(prefix.size()));
    return out;
}

// The body between header and footer of A4 with 10 mm margins: 2970 - 100 - 100 - 200 - 60.
constexpr double Body = 2510;

TEST(ReportForm, TitleOnTheFirstPageColumnHeaderOnEveryPageDetailOnce)
{
    LoggedForm f;
    f.band(BandKind::Title, "title", 100);
    f.band(BandKind::ColumnHeader, "columns", 50);
    f.band(BandKind::Detail, "detail", 300);
    ReportBand& rows = f.band(BandKind::Strings, "rows", 400);
    for (int i = 0; i < 12; ++i)
        rows.Lines.push_back({ QString::number(i), i });
    // 150 + 300 + 5 x 400 fill page 1 (2450 of 2510); 6 rows a page after the column header.
    EXPECT_EQ(f.prepare(), 3);
    EXPECT_EQ(onPage(f.log, 1),
        (std::vector<std::string> {
            "header", "title", "columns", "detail", "rows#0", "rows#1", "rows#2", "rows#3", "rows#4", "footer" }));
    EXPECT_EQ(onPage(f.log, 2),
        (std::vector<std::string> {
            "header", "columns", "rows#5", "rows#6", "rows#7", "rows#8", "rows#9", "rows#10", "footer" }));
    EXPECT_EQ(onPage(f.log, 3), (std::vector<std::string> { "header", "columns", "rows#11", "footer" }));

    // A second pass of the same form starts again at page 1 with its title.
    f.log.clear();
    EXPECT_EQ(f.prepare(600), 3);
    EXPECT_EQ(onPage(f.log, 1).at(1), "title");
}

TEST(ReportForm, AStartPageHandlerTurnsTitleAndColumnHeaderIntoADisabledDetailFromPageTwo)
{
    LoggedForm f;
    ReportBand& title = f.band(BandKind::Title, "title", 100);
    ReportBand& columns = f.band(BandKind::ColumnHeader, "columns", 50);
    ReportBand& rows = f.band(BandKind::Strings, "rows", 1000);
    for (int i = 0; i < 5; ++i)
        rows.Lines.push_back({ QString::number(i), {} });
    f.form.StartPage = [&](ReportForm& form) {
        const bool first = form.PageNumber() == 1;
        title.Kind = first ? BandKind::Title : BandKind::Detail;
        columns.Kind = first ? BandKind::ColumnHeader : BandKind::Detail;
        title.Enabled = columns.Enabled = first;
    };
    EXPECT_EQ(f.prepare(), 3);
    EXPECT_EQ(
        onPage(f.log, 1), (std::vector<std::string> { "header", "title", "columns", "rows#0", "rows#1", "footer" }));
    EXPECT_EQ(onPage(f.log, 2), (std::vector<std::string> { "header", "rows#2", "rows#3", "footer" }));
    EXPECT_EQ(onPage(f.log, 3), (std::vector<std::string> { "header", "rows#4", "footer" }));
}

// A handler that stops the pass at a page start (the user cancelled) ends the pass there: the page
// under way gets its header and footer, no further body band or line prints, nor the rest of a
// memo split over pages; the next pass starts afresh.
TEST(ReportForm, AStopAtAPageStartEndsThePassOnThatPage)
{
    LoggedForm f;
    ReportBand& rows = f.band(BandKind::Strings, "rows", 1000);
    for (int i = 0; i < 6; ++i)
        rows.Lines.push_back({ QString::number(i), {} });
    f.band(BandKind::Detail, "after", 100);
    ReportBand& notes = f.band(BandKind::Detail, "notes", 100);
    auto& memo = notes.Add<ReportMemo>();
    memo.SetBounds(0, 0, 1000, 100);
    memo.Stretch = true;
    for (int i = 0; i < 400; ++i)
        memo.Lines.append(QStringLiteral("line %1").arg(i));
    int stopAt = 2;
    f.form.StartPage = [&](ReportForm& form) { form.StopPass = form.PageNumber() == stopAt; };

    EXPECT_EQ(f.prepare(), 2);
    EXPECT_EQ(onPage(f.log, 1), (std::vector<std::string> { "header", "rows#0", "rows#1", "footer" }));
    EXPECT_EQ(onPage(f.log, 2), (std::vector<std::string> { "header", "footer" }));

    // Stopped while the memo goes on over its pages.
    f.log.clear();
    stopAt = 5;
    EXPECT_EQ(f.prepare(), 5);
    EXPECT_EQ(onPage(f.log, 3), (std::vector<std::string> { "header", "rows#4", "rows#5", "after", "footer" }));
    EXPECT_EQ(onPage(f.log, 5), (std::vector<std::string> { "header", "footer" }));
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "5:notes"), 0);

    f.log.clear();
    stopAt = 0;
    const int pages = f.prepare();
    EXPECT_GT(pages, 5);
    EXPECT_EQ(onPage(f.log, pages), (std::vector<std::string> { "header", "notes", "footer" }));
    EXPECT_FALSE(f.form.StopPass);
}

TEST(ReportForm, StringsBandsPrintOneAfterTheOtherWithTheirLinesAndObjects)
{
    LoggedForm f;
    ReportBand& data = f.band(BandKind::Strings, "data", 100);
    ReportBand& hours = f.band(BandKind::Strings, "hours", 100);
    data.Lines = { { "a", 10 }, { "b", 20 } };
    hours.Lines = { { "h", std::string("object") } };
    std::vector<std::string> seen;
    data.BeforePrint = [&](ReportBand& b, bool&) {
        seen.push_back(
            b.CurrentItem()->Text.toStdString() + std::to_string(std::any_cast<int>(b.CurrentItem()->Object)));
    };
    hours.BeforePrint
        = [&](ReportBand& b, bool&) { seen.push_back(std::any_cast<std::string>(b.CurrentItem()->Object)); };
    EXPECT_EQ(f.prepare(), 1);
    EXPECT_EQ(onPage(f.log, 1), (std::vector<std::string> { "header", "data#0", "data#1", "hours#0", "footer" }));
    EXPECT_EQ(seen, (std::vector<std::string> { "a10", "b20", "object" }));
    EXPECT_EQ(data.CurrentLine(), -1);
}

TEST(ReportForm, ChildChainsFollowTheirParentAndASuppressedBandTakesItsChildren)
{
    LoggedForm f;
    ReportBand& data = f.band(BandKind::Detail, "data", 100);
    ReportBand& down = f.band(BandKind::Child, "down", 100);
    ReportBand& stat = f.band(BandKind::Child, "stat", 100);
    data.SetChild(&down);
    down.SetChild(&stat);
    ReportBand& second = f.band(BandKind::Strings, "second", 100);
    ReportBand& secondChild = f.band(BandKind::Child, "secondChild", 100);
    second.SetChild(&secondChild);
    second.Lines = { { "x", {} }, { "y", {} }, { "z", {} } };
    second.BeforePrint = [](ReportBand& b, bool& print) { print = b.CurrentLine() != 1; };
    EXPECT_EQ(f.prepare(), 1);
    EXPECT_EQ(onPage(f.log, 1),
        (std::vector<std::string> {
            "header", "data", "down", "stat", "second#0", "secondChild", "second#2", "secondChild", "footer" }));

    // A disabled child ends the chain there; a suppressed parent prints none of it.
    f.log.clear();
    down.Enabled = false;
    EXPECT_EQ(f.prepare(), 1);
    EXPECT_EQ(onPage(f.log, 1).at(2), "second#0");
    f.log.clear();
    down.Enabled = true;
    data.BeforePrint = [](ReportBand&, bool& print) { print = false; };
    EXPECT_EQ(f.prepare(), 1);
    EXPECT_EQ(onPage(f.log, 1).at(1), "second#0");
}

TEST(ReportForm, ARestOfPageBandEndsThePageAtEveryResolution)
{
    for (double dpi : { 96.0, 300.0, 600.0 }) {
        SCOPED_TRACE(dpi);
        LoggedForm f;
        f.band(BandKind::Detail, "top", 333.3);
        ReportBand& rest = f.band(BandKind::Detail, "rest", 0);
        f.band(BandKind::Detail, "next", 100);
        double seenRest = -1;
        rest.BeforePrint = [&](ReportBand& b, bool&) {
            // The forms' formula: page length - bottom margin - footer height - current position
            // - footer frame width.
            b.Height = f.form.PageLength - f.form.BottomMargin - f.form.PageFooterHeight() - f.form.CurrentY()
                - f.form.PageFooterFrameWidth();
            seenRest = f.form.RestOfPage();
        };
        EXPECT_EQ(f.prepare(dpi), 2);
        EXPECT_NEAR(seenRest, Body - 333.3 - 2, 1e-9);
        EXPECT_EQ(onPage(f.log, 1), (std::vector<std::string> { "header", "top", "rest", "footer" }));
        EXPECT_EQ(onPage(f.log, 2), (std::vector<std::string> { "header", "next", "footer" }));
    }
}

TEST(ReportForm, AStretchingMemoGoesOnOverThePagesWithEveryLineKept)
{
    LoggedForm f;
    ReportBand& band = f.band(BandKind::Detail, "conclusion", 100);
    auto& caption = band.Add<ReportLabel>();
    caption.Text = QStringLiteral("Заключение");
    caption.SetBounds(0, 0, 500, 60);
    auto& memo = band.Add<ReportMemo>();
    memo.SetBounds(0, 60, 1900, 40);
    memo.Stretch = true;
    for (int i = 0; i < 150; ++i)
        memo.Lines.append(QStringLiteral("Строка %1 заключения врача").arg(i + 1, 3, 10, QLatin1Char('0')));
    for (double dpi : { 96.0, 300.0 }) {
        SCOPED_TRACE(dpi);
        f.log.clear();
        PageStore store;
        f.form.Prepare(dpi, store);
        const double lineHeight = memo.LineHeight(f.form.Measure());
        const int perPage = static_cast<int>(Body / lineHeight);
        EXPECT_GE(store.PageCount(), 2);
        EXPECT_LE(store.PageCount(), 150 / (perPage - 3) + 1);
        // Every line is drawn once, in order, and the caption only with the first part.
        QStringList drawn;
        for (int p = 0; p < store.PageCount(); ++p)
            drawn += testing::TextRecorder::Strings(store.Page(p).Picture);
        EXPECT_EQ(drawn.count(QStringLiteral("Заключение")), 1);
        drawn.removeAll(QStringLiteral("Заключение"));
        EXPECT_EQ(drawn, memo.Lines);
    }
}

} // namespace
} // namespace gui

namespace gui {
namespace {

QImage renderPage(const StoredPage& page)
{
    QImage image(static_cast<int>(ToDevice(page.Size.width(), page.Dpi)),
        static_cast<int>(ToDevice(page.Size.height(), page.Dpi)), QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(std::lround(page.Dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(page.Dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawStoredPage(painter, page, page.Dpi);
    return image;
}

// Components stand where their native geometry says at any resolution: a chart gets its
// rectangle in device pixels and the pass's resolution, a picture is stretched over its
// rectangle, a horizontal line runs across the middle of its shape, a band is filled with its
// colour.
TEST(ReportForm, ComponentsDrawInTheirRectanglesAtThePassResolution)
{
    for (double dpi : { 96.0, 300.0 }) {
        SCOPED_TRACE(dpi);
        ReportForm form;
        ReportBand& band = form.AddBand(BandKind::Detail);
        band.Height = 1000;
        band.Color = 0xE3E3E3;
        auto& chart = band.Add<ReportChart>();
        chart.SetBounds(100, 50, 1000, 500);
        QRectF target;
        double chartDpi = 0;
        chart.PaintChart = [&](QPainter& p, const QRectF& r, double d) {
            target = r;
            chartDpi = d;
            p.fillRect(r, Qt::blue);
            p.setPen(Qt::red); // left changed: the engine puts the painter back
        };
        auto& image = band.Add<ReportImage>();
        image.SetBounds(1200, 50, 400, 200); // 40 x 20 mm
        image.PictureSize = QSize(10, 10);
        {
            QPainter p(&image.Picture);
            p.fillRect(QRect(0, 0, 5, 10), Qt::green);
        }
        auto& line = band.Add<ReportShape>();
        line.Kind = ShapeKind::HorizontalLine;
        line.SetBounds(0, 700, 1900, 100);
        line.PenWidth = 3;
        PageStore store;
        form.Prepare(dpi, store);
        ASSERT_EQ(store.PageCount(), 1);
        const double mm = dpi / 25.4;
        EXPECT_NEAR(target.left(), 20 * mm, 0.01);
        EXPECT_NEAR(target.top(), 15 * mm, 0.01);
        EXPECT_NEAR(target.width(), 100 * mm, 0.01);
        EXPECT_EQ(chartDpi, dpi);
        const QImage page = renderPage(store.Page(0));
        auto at = [&](double xMm, double yMm) { return QColor(page.pixel(int(xMm * mm), int(yMm * mm))); };
        EXPECT_EQ(at(50, 30), QColor(Qt::blue));
        EXPECT_EQ(at(140, 20), QColor(Qt::green)); // left half of the picture, stretched
        EXPECT_EQ(at(155, 20), QColor(0xE3, 0xE3, 0xE3)); // right half: the band's colour
        EXPECT_EQ(at(100, 85), QColor(Qt::black)); // the line across the middle
        EXPECT_EQ(at(100, 81), QColor(0xE3, 0xE3, 0xE3));
    }
}

} // namespace
} // namespace gui

#include "gui/chart.h"

namespace gui {
namespace {

// A chart of the chart layer printed in a band: drawn inside its rectangle at the pass's
// resolution, the same millimetres at 96 and 300 dpi.
TEST(ReportForm, AChartPrintsInsideItsRectangle)
{
    TChart chart;
    TChartSeries& bars = chart.AddSeries(TSeriesKind::Bar);
    for (double v : { 3.0, 5.0, 2.0, 7.0 })
        bars.Add(v, {}, 0x0000FF);
    ReportForm form;
    ReportBand& band = form.AddBand(BandKind::Detail);
    band.Height = 900;
    auto& component = band.Add<ReportChart>();
    component.SetBounds(100, 100, 1200, 700); // 20 to 140 mm across, 20 to 90 mm down on the page
    component.SetChart(chart);
    for (double dpi : { 96.0, 300.0 }) {
        SCOPED_TRACE(dpi);
        PageStore store;
        form.Prepare(dpi, store);
        const QImage page = renderPage(store.Page(0));
        const double mm = dpi / 25.4;
        int red = 0, outside = 0;
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2) {
                const QColor c(page.pixel(x, y));
                if (c == QColor(Qt::white))
                    continue;
                const bool inside = x >= 20 * mm - 1 && x <= 140 * mm + 1 && y >= 20 * mm - 1 && y <= 90 * mm + 1;
                outside += inside ? 0 : 1;
                red += c.red() > 200 && c.green() < 80 ? 1 : 0;
            }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(red, 0); // the bars (TColor 0x0000FF is red)
    }
}

} // namespace
} // namespace gui
