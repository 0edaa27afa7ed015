/*
 * Paints small scenes whose faults are known beforehand and checks that FindTextMisfits reports
 * those and no others for the texts asked about. A scene reaches the check either as a paint
 * callback with a page size and resolution, or as a page that a ReportForm has prepared into a
 * PageStore. The result is a list of misfits, which KindsOf narrows to one text before it is
 * compared. Painting order, clip and pen are part of what is tested, so moving a call within a
 * scene can change the expected answer.
 */
#include "gui/report/textfit.h"

#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>

#include "gui/report/pagestore.h"
#include "gui/report/reportcomponents.h"
#include "gui/report/reportform.h"

namespace gui {
namespace {

using Kind = TextMisfit::Kind;

// The font is made for this resolution and the callback scenes are checked at it; the two must
// agree, as the scenes' pixel distances rely on the size of the letters.
constexpr double kDpi = 300;
// 210 mm / 25.4 * 300 = 2480.3 and 297 mm / 25.4 * 300 = 3507.9, rounded to whole pixels.
const QSize kPage(2480, 3508); // A4 at 300 dpi

QFont TestFont()
{
    return MakeReportFont(ReportFont {}, kDpi);
}

// Matches the whole text exactly and keeps repeats and order, so a comparison with a one-element
// list also fails when the same misfit is reported twice.
std::vector<Kind> KindsOf(const std::vector<TextMisfit>& misfits, const QString& text)
{
    std::vector<Kind> kinds;
    for (const TextMisfit& misfit : misfits)
        if (misfit.Text == text)
            kinds.push_back(misfit.What);
    return kinds;
}

// Each fixture draws one small scene; the check must name exactly the misfits it holds.
TEST(TextFit, FindsEachKindOfMisfitAndNothingInTextsThatFit)
{
    // The letter "р" reaches below the baseline, which the scenes about descenders need; the short
    // text has no such letter.
    const QString wide = QStringLiteral("Продолжительность");
    const QString fits = QStringLiteral("Начало");
    struct Case
    {
        const char* Name;
        std::function<void(QPainter&)> Paint;
        // Empty means that the text must pass. The short text has no field of its own, because it
        // must pass in every case.
        std::vector<Kind> Wide; // the misfits of `wide`
    };
    // Without a brush only the four edges are painted, so a text meets lines here and not a filled
    // area.
    const auto cell = [](QPainter& p, const QRectF& box) {
        p.setPen(QPen(Qt::black, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
    };
    // Sets font and pen anew on each call, so a scene may change either before it; `at` is the
    // left end of the baseline.
    const auto text = [](QPainter& p, QPointF at, const QString& s) {
        p.setFont(TestFont());
        p.setPen(Qt::black);
        p.drawText(at, s);
    };
    // Written upwards from `at`, as a column's title in a narrow cell.
    const auto turnedText = [&](QPainter& p, QPointF at, const QString& s) {
        // The turn must not outlast the text, since scenes go on to draw cells in page
        // coordinates.
        p.save();
        p.translate(at);
        p.rotate(-90);
        text(p, QPointF(0, 0), s);
        p.restore();
    };
    const Case cases[] = {
        { "a text wider than its cell crosses the cell's edge",
            [&](QPainter& p) {
                // The cell ends at x = 300, leaving 190 pixels from the text's start at 110; the
                // second cell leaves 390 for the short text.
                cell(p, QRectF(100, 100, 200, 80));
                text(p, QPointF(110, 150), wide);
                cell(p, QRectF(100, 300, 400, 80));
                text(p, QPointF(110, 350), fits);
            },
            { Kind::CrossedByLine } },
        { "a text running into the next column's text",
            [&](QPainter& p) {
                // The neighbour starts 150 pixels on. Both texts overlap, but the misfit belongs
                // to the one that runs over, not to the one run into.
                text(p, QPointF(100, 150), wide);
                text(p, QPointF(250, 150), fits);
            },
            { Kind::RunsIntoText } },
        { "a bar painted over its label; a background painted under a text is no misfit",
            [&](QPainter& p) {
                p.fillRect(QRectF(90, 300, 2000, 80), QColor(230, 230, 230));
                text(p, QPointF(100, 350), fits);
                text(p, QPointF(100, 150), wide);
                // Painted after the text, unlike the grey background above, and that order alone
                // makes it a cover.
                p.fillRect(QRectF(200, 110, 100, 60), Qt::blue);
            },
            { Kind::Covered } },
        { "a caption in a box of its own over bars and lines painted before it",
            [&](QPainter& p) {
                p.setPen(QPen(Qt::black, 3));
                p.setBrush(Qt::blue);
                p.drawRect(QRectF(150, 60, 60, 300));
                // The yellow box hides the bar's outlines at x = 150 and 210 before the text is
                // drawn, so they no longer count as crossing it.
                p.fillRect(QRectF(100, 100, 600, 80), Qt::yellow);
                text(p, QPointF(110, 150), wide);
            },
            {} },
        { "a text cut by its clip",
            [&](QPainter& p) {
                p.setClipRect(QRectF(100, 100, 150, 80));
                text(p, QPointF(110, 150), wide);
                // Replaces the former clip instead of narrowing it; an intersection of the two
                // would be empty and would hide the short text.
                p.setClipRect(QRectF(100, 300, 400, 80));
                text(p, QPointF(110, 350), fits);
            },
            { Kind::Cut } },
        { "a text shortened with an ellipsis, and one running off the page",
            [&](QPainter& p) {
                text(p, QPointF(100, 150), QStringLiteral("Продолжи") + QChar(0x2026));
                // Starts at 2480 - 100 = 2380, so only 100 pixels of the page are left for it.
                text(p, QPointF(kPage.width() - 100, 350), wide);
            },
            { Kind::OffPage } },
        { "a turned title longer than its cell is tall",
            [&](QPainter& p) {
                cell(p, QRectF(100, 500, 80, 200));
                // Runs upwards from y = 690 and meets the cell's top edge at 500 after 190 pixels;
                // the title below has 590.
                turnedText(p, QPointF(150, 690), wide);
                cell(p, QRectF(300, 700, 80, 600));
                turnedText(p, QPointF(350, 1290), fits);
            },
            { Kind::CrossedByLine } },
        { "an underlined heading: its underline is its own",
            [&](QPainter& p) {
                // Drawn directly, because the helper would put back the font without the
                // underline.
                QFont font = TestFont();
                font.setUnderline(true);
                p.setFont(font);
                p.drawText(QPointF(110, 150), wide + QStringLiteral(" ру"));
                p.drawText(QPointF(110, 350), wide);
            },
            {} },
        { "lines that only graze the letters",
            [&](QPainter& p) {
                const QRectF ink = QFontMetricsF(TestFont()).tightBoundingRect(wide).translated(110, 150);
                // The edges run 2 pixels outside the ink and the pen reaches 1.5 to each side,
                // which leaves about half a pixel between line and letters.
                cell(p, ink.adjusted(-2, -2, 2, 2));
                text(p, QPointF(110, 150), wide);
            },
            {} },
        { "a rule through the descenders under a text",
            [&](QPainter& p) {
                const QFontMetricsF metrics(TestFont(), p.device());
                // The rectangle is relative to the baseline, so its bottom is the depth of the
                // descenders: with a depth of 12 the rule lies at 150 + 6 = 156.
                const double below = 150 + metrics.tightBoundingRect(wide).bottom() * 0.5;
                text(p, QPointF(110, 150), wide);
                p.setPen(QPen(Qt::black, 3));
                p.drawLine(QPointF(90, below), QPointF(1000, below));
                // A rule clear of the descenders is no misfit.
                text(p, QPointF(110, 350), fits);
                // The helper has set a plain pen one pixel wide, so a rule centred 3 pixels below
                // the ink stays 2.5 clear of it.
                const double clear = 350 + QFontMetricsF(TestFont(), p.device()).tightBoundingRect(fits).bottom() + 3;
                p.drawLine(QPointF(90, clear), QPointF(1000, clear));
            },
            { Kind::CrossedByLine } },
        { "a curve drawn over the tops of a text's letters",
            [&](QPainter& p) {
                const QRectF ink = QFontMetricsF(TestFont(), p.device()).tightBoundingRect(wide).translated(110, 150);
                text(p, QPointF(110, 150), wide);
                p.setPen(QPen(Qt::red, 0));
                // Enters only the top tenth of the ink: with a height of 50, 5 pixels down at the
                // left and 4 at the right.
                p.drawPolyline(QPolygonF({ QPointF(60, ink.top() + 0.1 * ink.height()),
                    QPointF(ink.right() + 40, ink.top() + 0.08 * ink.height()) }));
            },
            { Kind::CrossedByLine } },
        { "a bar drawn over the foot of a text",
            [&](QPainter& p) {
                const QRectF ink = QFontMetricsF(TestFont(), p.device()).tightBoundingRect(wide).translated(110, 150);
                text(p, QPointF(110, 150), wide);
                // Covers just the lowest 8 percent of the ink, 4 pixels of 50, so even a narrow
                // strip over the descenders must be reported.
                p.fillRect(QRectF(ink.left() - 20, ink.bottom() - 0.08 * ink.height(), 400, 60), Qt::blue);
            },
            { Kind::Covered } },
        { "shaded rows outlined in their own colour under a text's descenders",
            [&](QPainter& p) {
                const QRectF ink = QFontMetricsF(TestFont(), p.device()).tightBoundingRect(wide).translated(110, 150);
                // Pen and brush share a colour, so the outline whose top edge runs behind the
                // descenders cannot be told from the fill.
                p.setPen(QPen(QColor(230, 230, 230), 3));
                p.setBrush(QColor(230, 230, 230));
                p.drawRect(QRectF(100, ink.bottom() - 4, 800, 60));
                text(p, QPointF(110, 150), wide);
            },
            {} },
        { "a trace clipped to its cell, running on past it under a caption",
            [&](QPainter& p) {
                text(p, QPointF(110, 150), wide);
                // Set after the text, so it limits only what follows. Unclipped, the line would
                // pass y = 150 at about x = 146, inside the word, and the bar would cover it;
                // clipped, both start at y = 200.
                p.setClipRect(QRectF(100, 200, 800, 400));
                p.setPen(QPen(Qt::black, 3));
                p.drawLine(QPointF(50, 100), QPointF(1200, 700));
                p.fillRect(QRectF(50, 100, 1000, 120), Qt::blue);
            },
            {} },
    };
    for (const Case& c : cases) {
        const std::vector<TextMisfit> misfits = FindTextMisfits(kPage, kDpi, c.Paint);
        EXPECT_EQ(KindsOf(misfits, wide), c.Wide) << c.Name;
        EXPECT_TRUE(KindsOf(misfits, fits).empty()) << c.Name;
    }
    // The ellipsis case names its own text.
    const auto elided = FindTextMisfits(kPage, kDpi, cases[5].Paint);
    // Taken by index, so a case inserted before the ellipsis scene shifts it. The loop cannot see
    // this misfit, as it asks only about the two shared texts.
    EXPECT_EQ(KindsOf(elided, QStringLiteral("Продолжи") + QChar(0x2026)), std::vector<Kind> { Kind::Elided });
}

// A text inside a picture that a page draws stretched into place, as the forms' turned column
// titles are, is checked where it lands on the page.
TEST(TextFit, LooksIntoPicturesDrawnOnThePage)
{
    QPicture picture;
    {
        // The inner block ends this painter, which completes the recording before the picture is
        // replayed.
        QPainter p(&picture);
        p.setFont(TestFont());
        p.drawText(QPointF(0, 40), QStringLiteral("Продолжительность"));
    }
    const auto misfits = FindTextMisfits(kPage, kDpi, [&](QPainter& p) {
        // The word starts at x = 500 on the page, so the rule at x = 600 goes through it.
        p.drawPicture(QPointF(500, 500), picture);
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(QPointF(600, 400), QPointF(600, 700));
    });
    ASSERT_EQ(misfits.size(), 1u);
    EXPECT_EQ(misfits[0].What, Kind::CrossedByLine);
    // In the picture's own coordinates the left edge would be near 0; a value above 450 shows that
    // the box is given in page coordinates.
    EXPECT_GT(misfits[0].Box.left(), 450);
    EXPECT_NE(DescribeTextMisfit(misfits[0], kDpi).indexOf(QStringLiteral("Продолжительность")), -1);
}

// A prepared form's table header: a title that has no place to break stands whole, wider than its
// column, and the page check finds it there at every resolution, as it passes a title that fits;
// the layout is in paper units, so the three resolutions agree.
TEST(TextFit, FindsAHeaderTitleWiderThanItsColumnOnAPreparedPage)
{
    // The two titles differ only in the hyphen, which gives word wrap a place to break.
    for (const QString& title : { QStringLiteral("Идиовентрикулярный"), QStringLiteral("Идиовентри-кулярный") }) {
        ReportForm form;
        ReportBand& band = form.AddBand(BandKind::Title);
        band.Height = 200;
        auto& frame = band.Add<ReportShape>();
        frame.SetBounds(0, 0, 310, 150);
        frame.BrushStyle = Qt::NoBrush;
        frame.PenWidth = 3;
        auto& label = band.Add<ReportLabel>();
        // Leaves 5 units on each side within the frame, 5 + 300 + 5 = 310, so a centred title
        // wider than the frame meets its edges.
        label.SetBounds(5, 10, 300, 0);
        label.AutoSize = false;
        label.WordWrap = true;
        label.Transparent = true;
        label.Alignment = Qt::AlignHCenter;
        label.Text = title;
        for (double dpi : { 110.0, 300.0, 600.0 }) {
            // A new store for each resolution keeps the page count at 1 and page 0 the one just
            // prepared.
            PageStore store;
            form.Prepare(dpi, store);
            ASSERT_EQ(store.PageCount(), 1);
            const auto misfits = FindTextMisfits(store.Page(0), dpi);
            // The message after a passing expectation is not evaluated, so front() is reached only
            // when the list has an element.
            if (title.contains(QLatin1Char('-')))
                EXPECT_TRUE(misfits.empty()) << dpi << ' ' << DescribeTextMisfit(misfits.front(), dpi).toStdString();
            else
                EXPECT_EQ(KindsOf(misfits, title), std::vector<Kind> { Kind::CrossedByLine }) << dpi;
        }
    }
}

} // namespace
} // namespace gui
