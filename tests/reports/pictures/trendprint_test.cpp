#include "reports/pictures/trendprint.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "gui/paint/colormath.h"
#include "tests/reports/picturetestkit.h"
#include "render/trend/trendpicture.h"

namespace {

using picturetest::Play;
using picturetest::Texts;

TTrendDesc series(std::uint8_t kind, std::vector<int> values, bool hasRange = false)
{
    TTrendDesc desc(hasRange);
    desc.Kind = kind;
    desc.SetCount(static_cast<int>(values.size()));
    desc.Values = std::move(values);
    desc.Color = RgbColor(0, 0, 255);
    return desc;
}

void render(TTrendPrint& picture, const TTrendDesc& desc, double widthMm = 180, double heightMm = 40)
{
    picture.Series = &desc;
    picture.WidthMm = widthMm;
    picture.HeightMm = heightMm;
    picture.Render();
}

TEST(TrendPrint, ColumnsComeInTwelveHourBlocksOf708)
{
    struct Case
    {
        int count;
        int columns;
    };
    for (const Case& c : { Case { 0, 708 }, Case { 1, 708 }, Case { 708, 708 }, Case { 709, 1416 }, Case { 1416, 1416 },
             Case { 1417, 2124 } })
        EXPECT_EQ(TTrendPrint::TrendColumns(c.count), c.columns) << c.count;

    for (const auto& [count, width] : { std::pair { 708, 4 }, std::pair { 709, 2 } }) {
        TTrendPrint picture;
        TTrendDesc desc = series(1, std::vector<int>(static_cast<std::size_t>(count), 60));
        render(picture, desc, 250, 40); // 2952 pixels at 300 dpi
        EXPECT_EQ(picture.ColumnWidth, picture.WidthPx / TTrendPrint::TrendColumns(count));
        EXPECT_EQ(picture.ColumnWidth, width) << count;
    }
    // Narrower than its columns: one pixel each, those past the edge left out.
    TTrendPrint narrow;
    TTrendDesc desc = series(1, std::vector<int>(708, 60));
    render(narrow, desc, 20, 20);
    EXPECT_EQ(narrow.ColumnWidth, 1);
}

TEST(TrendPrint, RangesOfTheDisplayKinds)
{
    struct Case
    {
        const char* name;
        std::uint8_t kind;
        std::vector<int> values;
        int fixedMin;
        int fixedMax;
        int scaleMin;
        int scaleMax;
    };
    const Case cases[] = {
        { "kind 2, -50 .. 30", 2, { -50, 10, 30, -20 }, 0, 0, -30, 30 },
        { "constant 7, kind 0", 0, { 7, 7, 0, 7 }, 0, 0, 6, 8 },
        { "constant 7, kind 1", 1, { 7, 7, 7 }, 0, 0, 7, 8 },
        { "fixed 5 .. 5 is automatic", 0, { 7, 7 }, 5, 5, 6, 8 },
        { "fixed range", 1, { 7, 90 }, 40, 120, 40, 120 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTrendDesc desc = series(c.kind, c.values);
        desc.FixedMin = c.fixedMin;
        desc.FixedMax = c.fixedMax;
        TTrendPrint picture;
        render(picture, desc);
        EXPECT_EQ(picture.Scale().RangeMin, c.scaleMin);
        EXPECT_EQ(picture.Scale().RangeMax, c.scaleMax);
        EXPECT_EQ(picture.Scale().ValueBase, c.kind == 0 ? c.scaleMin : 0);
        const int top = picture.PlotRect.top;
        EXPECT_EQ(picture.Scale().ZeroY, c.kind == 2 ? (top + picture.PlotRect.bottom) / 2 : picture.PlotRect.bottom);
        EXPECT_EQ(picture.Scale().YScale, (picture.Scale().ZeroY - top) * 100 / (c.scaleMax - c.scaleMin));
    }
}

TEST(TrendPrint, LabelsOfKindTwoUseTheDecimalCommaAndNeverLoopForever)
{
    TTrendDesc st = series(2, { -50, 10, 30, -20 });
    st.Divisor = 1;
    TTrendPrint picture;
    picture.LabelDivisor = 5; // below 10: the step is still at least 1
    render(picture, st);
    const QStringList texts = Texts(picture.Metafile);
    EXPECT_TRUE(texts.contains(QStringLiteral("0"))); // the baseline label
    bool comma = false;
    for (const QString& text : texts)
        comma = comma || text.contains(QLatin1Char(','));
    EXPECT_TRUE(comma) << texts.join(' ').toStdString();

    // All zero: the curve has nothing to scale, and only the frame is drawn.
    TTrendDesc zeros = series(0, std::vector<int>(100, 0));
    TTrendPrint empty;
    empty.SetText(0, QStringLiteral("ЧСС"));
    render(empty, zeros);
    EXPECT_TRUE(Texts(empty.Metafile).isEmpty());
}

TEST(TrendPrint, HoursAreLabelledOnMultiplesOfThePeriod)
{
    const TTimeBase study = picturetest::Study22h();
    TTrendDesc desc = series(1, std::vector<int>(1300, 70));
    bool seenThree = false;
    for (int dpi = 96; dpi <= 600; dpi += 12) {
        for (const double width : { 60.0, 250.0 }) {
            SCOPED_TRACE(testing::Message() << dpi << " dpi, " << width << " mm");
            TTrendPrint picture;
            picture.Resolution = dpi;
            picture.Study.TimeBase = &study;
            picture.ScaleOnly = true;
            render(picture, desc, width, 8);
            const int period = render::HourLabelStep(picture.SamplesPerPixel, picture.HourLabelWidth);
            ASSERT_GT(period, 0);
            QStringList expected;
            for (int h = 11; h < 11 + 22; ++h)
                if (h % 24 % period == 0)
                    expected.append(QString::asprintf("%02d:00", h % 24));
            const QStringList texts = Texts(picture.Metafile);
            // Hours past the plot's right edge are cut; every label is one of the expected, in order.
            ASSERT_FALSE(texts.isEmpty());
            EXPECT_EQ(texts, expected.mid(0, texts.size())) << width;
            if (period == 3) {
                seenThree = true;
                EXPECT_EQ(texts.front(), QStringLiteral("12:00"));
            }
        }
    }
    EXPECT_TRUE(seenThree);

    // A study so long that an hour is narrower than a pixel: no labels at all, and the walk ends.
    TTimeBase longStudy = study;
    longStudy.SampleCount = 2000000000;
    TTrendPrint crowded;
    crowded.Study.TimeBase = &longStudy;
    crowded.ScaleOnly = true;
    crowded.Resolution = 96;
    render(crowded, desc, 10, 8);
    EXPECT_EQ(render::HourLabelStep(crowded.SamplesPerPixel, crowded.HourLabelWidth), 0);
    EXPECT_TRUE(Texts(crowded.Metafile).isEmpty());
}

TEST(TrendPrint, BarsOverTheirRangeBandTakeTheNotXorOfBothColours)
{
    TTrendDesc desc = series(1, std::vector<int>(708, 0), true);
    desc.Mins.assign(708, 0);
    desc.Maxs.assign(708, 0);
    for (std::size_t j = 0; j < 708; ++j) {
        desc.Values[j] = 100;
        desc.Mins[j] = 50;
        desc.Maxs[j] = 150;
    }
    desc.FixedMin = 0;
    desc.FixedMax = 200;
    TTrendPrint picture;
    render(picture, desc);
    const QImage image = Play(picture.Metafile, picture.WidthPx, picture.HeightPx, Qt::white);
    const int x = picture.PlotRect.left + picture.ColumnWidth / 2 + 300 * picture.ColumnWidth;
    const auto y = [&](int v) { return picture.Scale().ZeroY - v * picture.Scale().YScale / 100; };
    const QColor blue(0, 0, 255);
    const QColor band = BlendColors(blue, QColor(Qt::white), 40);
    EXPECT_EQ(image.pixelColor(x, y(140)), band); // band above the bar
    EXPECT_EQ(image.pixelColor(x, y(75)), NotXorColor(blue, band)); // bar over band
    EXPECT_EQ(image.pixelColor(x, y(25)), blue); // bar alone
}

// A curve bridges the columns without value of most trends; a variability trend's stretch without
// NN intervals (a fibrillation) stays blank instead of reading as a measured ramp.
TEST(TrendPrint, AVariabilityCurveLeavesAStretchWithoutValueBlank)
{
    std::vector<int> values(708, 100);
    std::fill(values.begin() + 200, values.begin() + 400, 0);
    for (const bool gaps : { false, true }) {
        SCOPED_TRACE(gaps);
        TTrendDesc desc = series(0, values);
        desc.Gaps = gaps;
        desc.FixedMin = 0;
        desc.FixedMax = 200;
        TTrendPrint picture;
        render(picture, desc);
        const QImage image = Play(picture.Metafile, picture.WidthPx, picture.HeightPx, Qt::white);
        const auto column
            = [&](int j) { return picture.PlotRect.left + picture.ColumnWidth / 2 + j * picture.ColumnWidth; };
        const int y = picture.Scale().ZeroY - 100 * picture.Scale().YScale / 100;
        // Any of the rows the curve's pen covers around its value.
        const auto drawn = [&](int x) {
            for (int dy = -3; dy <= 3; ++dy)
                if (image.pixelColor(x, y + dy) == QColor(0, 0, 255))
                    return true;
            return false;
        };
        EXPECT_TRUE(drawn(column(100)));
        EXPECT_TRUE(drawn(column(500)));
        EXPECT_EQ(drawn(column(300)), !gaps);
    }
}

// A value is drawn within its plot and never under the caption boxes at its top: an automatic
// range holds the highest value below them, a fixed one holds a value beyond it at its edge there.
TEST(TrendPrint, NoValueIsDrawnUnderTheCaptionBoxes)
{
    std::vector<int> values(708, 80);
    std::fill(values.begin() + 60, values.begin() + 90, 150); // clear of the short left caption
    for (const bool fixed : { false, true }) {
        SCOPED_TRACE(fixed);
        TTrendDesc desc = series(0, values);
        desc.Color = RgbColor(0, 160, 0); // apart from the blue of the texts
        if (fixed) {
            desc.FixedMin = 40;
            desc.FixedMax = 120;
        }
        TTrendPrint picture;
        picture.SetText(0, QStringLiteral("ЧСС"));
        picture.SetText(1, QStringLiteral("Средняя ЧСС: 81 уд/мин"));
        render(picture, desc);
        const QImage image = Play(picture.Metafile, picture.WidthPx, picture.HeightPx, Qt::white);
        const int captionsBottom = picture.PlotRect.top + 6 * picture.Pen + picture.TextHeight(QStringLiteral("ЧСС"));
        int highest = picture.HeightPx;
        for (int y = 0; y < picture.HeightPx; ++y)
            for (int x = picture.PlotRect.left; x < picture.PlotRect.right; ++x)
                if (image.pixelColor(x, y) == QColor(0, 160, 0))
                    highest = std::min(highest, y);
        EXPECT_GT(highest, captionsBottom);
        EXPECT_LT(highest, picture.PlotRect.bottom);
    }
}

// The upright value labels stand at least their own length and a gap apart, whatever the plot's height and
// the printer's resolution: a narrow range of a steady rate ("74 75 76 77 78") is thinned.
TEST(TrendPrint, ValueLabelsNeverRunTogether)
{
    std::vector<int> values(708, 0);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = 74 + static_cast<int>(i % 5);
    const TTrendDesc desc = series(0, values);
    std::size_t pairs = 0;
    for (const double dpi : { 110.0, 300.0 })
        for (double heightMm = 15; heightMm <= 45; heightMm += 2.5) {
            SCOPED_TRACE(testing::Message() << dpi << " dpi, " << heightMm << " mm");
            TTrendPrint picture;
            picture.Resolution = dpi;
            render(picture, desc, 180, heightMm);
            std::vector<std::pair<double, QString>> labels;
            for (const auto& text : gui::TextRecorder::Read(picture.Metafile, QSize(10000, 10000), dpi))
                labels.emplace_back(text.at.y(), text.text);
            std::sort(labels.begin(), labels.end());
            pairs += labels.size() > 1 ? labels.size() - 1 : 0;
            for (std::size_t i = 1; i < labels.size(); ++i)
                EXPECT_GE(
                    labels[i].first - labels[i - 1].first, picture.TextWidth(labels[i].second + QStringLiteral("  ")))
                    << labels[i - 1].second.toStdString() << " " << labels[i].second.toStdString();
        }
    EXPECT_GT(pairs, 10u);
}

} // namespace
