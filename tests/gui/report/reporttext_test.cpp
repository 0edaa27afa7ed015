#include "gui/report/reporttext.h"

#include <QFontInfo>
#include <QPainter>

#include <cmath>

#include <gtest/gtest.h>

#include "gui/report/pagestore.h"
#include "gui/report/reportform.h"

namespace gui {
namespace {

TEST(ReportText, TheFormsFamiliesResolveToTheirMetricCompatibleFonts)
{
    struct Case
    {
        const char* family;
        const char* resolved;
    };
    for (const Case& c : { Case { "Times New Roman", "Liberation Serif" }, Case { "Arial", "Liberation Sans" },
             Case { "Arial Narrow", "Liberation Sans Narrow" } }) {
        ReportFont spec;
        spec.Family = QString::fromLatin1(c.family);
        EXPECT_EQ(QFontInfo(MakeReportFont(spec, 300)).family().toStdString(), c.resolved) << c.family;
    }
}

TEST(ReportText, FontSizesArePixelsAtTheResolutionWhateverTheDesktop)
{
    ReportFont spec;
    spec.Points = 12;
    EXPECT_EQ(MakeReportFont(spec, 600).pixelSize(), 100);
    EXPECT_EQ(MakeReportFont(spec, 96).pixelSize(), 16);
    EXPECT_EQ(MakeReportFont(spec, 300).pixelSize(), 50);
}

TEST(ReportText, WrapKeepsEveryWordAndItsLinesWithinTheWidth)
{
    const TextMeasure measure(300);
    const QFont font = MakeReportFont(ReportFont {}, 300);
    const QString text = QStringLiteral("Ритм синусовый, регулярный; ЧСС в пределах нормы.\nНаджелудочковая эктопия");
    const double width = measure.Width(font, QStringLiteral("Ритм синусовый, регулярный;"));
    const QStringList lines = measure.Wrap(font, text, width);
    ASSERT_GE(lines.size(), 3);
    for (const QString& line : lines)
        EXPECT_LE(measure.Width(font, line), width + 1e-6) << line.toStdString();
    EXPECT_EQ(lines.join(QLatin1Char(' ')).simplified(), QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    EXPECT_EQ(lines.back(), QStringLiteral("Наджелудочковая эктопия"));

    EXPECT_EQ(measure.Wrap(font, QString(), 100), QStringList { QString() });
}

// A word is broken only where it may be, with the hyphen shown: after its own hyphen or at a soft
// hyphen. Anywhere else it stands whole, wider than its room, rather than lose its end to the next
// line unmarked ("Продолжи-те" over "льность").
TEST(ReportText, WrapBreaksAWordOnlyAtItsHyphens)
{
    const TextMeasure measure(300);
    const QFont font = MakeReportFont(ReportFont {}, 300);
    const QString soft(QChar(0x00AD));
    struct Case
    {
        QString Text;
        QString Room; // the line is as wide as this text
        QStringList Lines;
    };
    const Case cases[] = {
        { QStringLiteral("Продолжи-тельность"), QStringLiteral("Продолжи-тел"),
            { QStringLiteral("Продолжи-"), QStringLiteral("тельность") } },
        { QStringLiteral("Идиовентри") + soft + QStringLiteral("кулярный ритм"), QStringLiteral("Идиовентри-к"),
            { QStringLiteral("Идиовентри-"), QStringLiteral("кулярный"), QStringLiteral("ритм") } },
        // The soft hyphen prints nothing where the line does not end on it.
        { QStringLiteral("Идиовентри") + soft + QStringLiteral("кулярный"), QStringLiteral("Идиовентрикулярный"),
            { QStringLiteral("Идиовентрикулярный") } },
        // A line filled up to a hyphen before the word's rest goes down.
        { QStringLiteral("Общая продол-жительность"), QStringLiteral("Общая продол-ж"),
            { QStringLiteral("Общая продол-"), QStringLiteral("жительность") } },
        { QStringLiteral("Идиовентрикулярный ритм"), QStringLiteral("Идиовентрикул"),
            { QStringLiteral("Идиовентрикулярный"), QStringLiteral("ритм") } },
        // A dash between blanks and a minus are not places inside a word.
        { QStringLiteral("09:00 - 08:59"), QStringLiteral("09:00 -"),
            { QStringLiteral("09:00 -"), QStringLiteral("08:59") } },
        { QStringLiteral("-12345"), QStringLiteral("-12"), { QStringLiteral("-12345") } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(measure.Wrap(font, c.Text, measure.Width(font, c.Room)), c.Lines) << c.Text.toStdString();
}

// The ink of a page rendered at `dpi`: left and right edges of the first dark pixels, in mm.
std::pair<double, double> inkSpanMm(const StoredPage& page, double dpi)
{
    QImage image(static_cast<int>(ToDevice(page.Size.width(), dpi)),
        static_cast<int>(ToDevice(page.Size.height(), dpi)), QImage::Format_RGB32);
    // The image says its resolution as a printer does, so the page must not be played at the
    // screen's.
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawStoredPage(painter, page, dpi);
    painter.end();
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qGray(row[x]) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    }
    return { left * 25.4 / dpi, (right + 1) * 25.4 / dpi };
}

TEST(ReportText, ALabelSpansTheSameMillimetresAt96And600Dpi)
{
    ReportForm form;
    ReportBand& band = form.AddBand(BandKind::Detail);
    band.Height = 100;
    auto& label = band.Add<ReportLabel>();
    label.Text = QStringLiteral("Результаты холтеровского мониторирования ЭКГ");
    label.Font.Points = 12;
    label.Font.Bold = true;
    label.SetBounds(200, 10, 0, 60);
    std::pair<double, double> spans[2];
    const double dpis[2] = { 96, 600 };
    for (int i = 0; i < 2; ++i) {
        PageStore store;
        form.Prepare(dpis[i], store);
        ASSERT_EQ(store.PageCount(), 1);
        spans[i] = inkSpanMm(store.Page(0), dpis[i]);
    }
    const double wide = spans[1].second - spans[1].first;
    ASSERT_GT(wide, 80); // about 100 mm of text
    EXPECT_NEAR(spans[0].second - spans[0].first, wide, 0.01 * wide);
    EXPECT_NEAR(spans[0].first, 30.0, 0.5); // 10 mm margin + 20 mm
    EXPECT_NEAR(spans[1].first, 30.0, 0.5);
}

// A form whose rows wrap by measured width: a counting pass and a printing pass at one
// resolution give one page count, since both measure on the same device.
TEST(ReportText, CountingAndPrintingPassesAgreeOnThePages)
{
    ReportForm form;
    ReportBand& rows = form.AddBand(BandKind::Strings, QStringLiteral("rows"));
    auto& text = rows.Add<ReportMemo>();
    text.SetBounds(0, 0, 900, 40);
    text.Stretch = true;
    for (int i = 0; i < 60; ++i)
        rows.Lines.push_back(
            { QStringLiteral("Эпизод %1: желудочковая тахикардия с частотой %2 в минуту, длительность %3 с")
                    .arg(i + 1)
                    .arg(150 + i)
                    .arg(3 + i % 7),
                {} });
    rows.BeforePrint = [&](ReportBand& b, bool&) { text.Lines = QStringList { b.CurrentItem()->Text }; };
    for (double dpi : { 96.0, 300.0, 600.0 }) {
        PageStore counting, printing;
        form.Prepare(dpi, counting);
        form.Prepare(dpi, printing);
        EXPECT_EQ(counting.PageCount(), printing.PageCount()) << dpi;
        EXPECT_GE(counting.PageCount(), 2) << dpi;
    }
}

} // namespace
} // namespace gui
