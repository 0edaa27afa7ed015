#include "reports/pictures/atomprint.h"

#include <algorithm>

#include <QPainter>

#include <gtest/gtest.h>

#include "tests/reports/picturetestkit.h"

namespace {

using picturetest::Play;
using picturetest::Texts;

// A strip of `count` bars of `value`, in red, a second apart from the study's start.
void fillStrip(TAtomPrint& picture, int count, int value)
{
    picture.FirstIndex = 0;
    picture.LastIndex = count - 1;
    picture.OnBar = [value](int index, TAtomBar& bar) {
        bar.Value = value;
        bar.Color = RgbColor(255, 0, 0);
        bar.Position = index * 250;
    };
}

// The picture's time labels (they hold a colon), or with `times` false its other texts.
QStringList Labels(const QPicture& metafile, bool times)
{
    QStringList found;
    for (const QString& text : Texts(metafile))
        if (text.contains(QLatin1Char(':')) == times)
            found.append(text);
    return found;
}

TEST(AtomPrint, CapacityIsTheSameInEveryPassAndTheStripFillsThePlot)
{
    for (const double dpi : { 300.0, 600.0 }) {
        for (const double width : { 100.0, 180.0, 190.5 }) {
            SCOPED_TRACE(testing::Message() << dpi << " dpi, " << width << " mm");
            TAtomPrint counting;
            counting.Resolution = dpi;
            counting.ScreenMode = true;
            TAtomPrint printing;
            printing.Resolution = dpi;
            const int capacity = printing.Capacity(width);
            EXPECT_EQ(counting.Capacity(width), capacity);

            printing.WidthMm = width;
            printing.HeightMm = 30;
            fillStrip(printing, capacity, 700);
            printing.Render();
            const int plot = printing.PlotRect.right - printing.PlotRect.left;
            EXPECT_EQ(printing.BarWidth, 2 * printing.Pen);
            EXPECT_LE(capacity * printing.BarWidth, plot);
            EXPECT_GT((capacity + 1) * printing.BarWidth, plot);

            // The last bar of the strip stands at the plot's right edge.
            const QImage image = Play(printing.Metafile, printing.WidthPx, printing.HeightPx);
            const int lastX = printing.PlotRect.left + (capacity - 1) * printing.BarWidth;
            EXPECT_EQ(image.pixelColor(lastX, printing.PlotRect.bottom - 2), QColor(255, 0, 0));
        }
    }
}

TEST(AtomPrint, ZeroMaximumLabelsOnlyZeroAndBarsAreCutAtTheTop)
{
    TAtomPrint zero;
    zero.WidthMm = 80;
    zero.HeightMm = 30;
    zero.MaxValue = 0;
    fillStrip(zero, 5, 0);
    zero.Render();
    EXPECT_EQ(Labels(zero.Metafile, false), QStringList { QStringLiteral("0") });

    TAtomPrint tall;
    tall.WidthMm = 80;
    tall.HeightMm = 30;
    tall.MaxValue = 1000;
    tall.Colored = true;
    fillStrip(tall, 50, 5000);
    tall.Render();
    const QImage image = Play(tall.Metafile, tall.WidthPx, tall.HeightPx, Qt::white);
    const int x = tall.PlotRect.left + 10 * tall.BarWidth;
    EXPECT_EQ(image.pixelColor(x, tall.PlotRect.top), QColor(255, 0, 0));
    EXPECT_NE(image.pixelColor(x, tall.PlotRect.top - 1), QColor(255, 0, 0));

    // Value 0 leaves a gap; in black and white the bars are black.
    TAtomPrint grey;
    grey.WidthMm = 80;
    grey.HeightMm = 30;
    grey.Colored = false;
    grey.LastIndex = 40;
    grey.OnBar = [](int index, TAtomBar& bar) {
        bar.Value = index == 3 ? 0 : 500;
        bar.Color = RgbColor(255, 0, 0);
    };
    grey.Render();
    const QImage bw = Play(grey.Metafile, grey.WidthPx, grey.HeightPx, Qt::white);
    const int y = grey.PlotRect.bottom - 3;
    EXPECT_EQ(bw.pixelColor(grey.PlotRect.left + 2 * grey.BarWidth, y), QColor(Qt::black));
    EXPECT_EQ(bw.pixelColor(grey.PlotRect.left + 3 * grey.BarWidth, y), QColor(Qt::white));
    EXPECT_FALSE(picturetest::HasColour(bw));
}

// The bars are drawn over the grid: the strip looks like its grid and texts alone (every bar of
// value 0) with each bar filled over it, in both colour modes and at both resolutions, also where
// bars of one colour stand side by side, leave gaps or are cut at the top.
TEST(AtomPrint, BarsCoverTheGridAsIfPaintedOneByOneOverIt)
{
    const auto valueOf = [](int index) {
        return index % 29 == 7 ? 0 : index % 41 == 3 ? 4000 : 300 + index * 37 % 1500;
    };
    const auto colourOf = [](int index) {
        return index % 11 < 2 ? RgbColor(255, 0, 0) : index % 17 == 5 ? RgbColor(128, 128, 128) : RgbColor(0, 0, 160);
    };
    for (const double dpi : { 300.0, 600.0 }) {
        for (const bool colored : { true, false }) {
            SCOPED_TRACE(testing::Message() << dpi << " dpi, colour " << colored);
            const auto setUp = [&](TAtomPrint& picture, bool withBars) {
                picture.Resolution = dpi;
                picture.Colored = colored;
                picture.WidthMm = 120;
                picture.HeightMm = 40;
                picture.MaxValue = 1990;
                picture.FirstIndex = 0;
                picture.LastIndex = 260; // ends short of the plot's right edge
                picture.OnBar = [&, withBars](int index, TAtomBar& bar) {
                    bar.Value = withBars ? valueOf(index) : 0;
                    bar.Color = colourOf(index);
                    bar.Position = index * 200;
                };
                picture.Render();
            };
            TAtomPrint strip, grid;
            setUp(strip, true);
            setUp(grid, false);
            QImage expected = Play(grid.Metafile, grid.WidthPx, grid.HeightPx, Qt::white);
            {
                QPainter painter(&expected);
                const render::TPlotRect& plot = strip.PlotRect;
                const int perHundred = (plot.bottom - plot.top) * 100 / strip.MaxValue;
                for (int i = 0; i <= strip.LastIndex; ++i) {
                    const int y = std::clamp(plot.bottom - valueOf(i) * perHundred / 100, plot.top, plot.bottom);
                    QColor colour = ToQColor(colourOf(i));
                    if (!colored && colour != QColor(128, 128, 128))
                        colour = Qt::black;
                    const int x = plot.left + i * strip.BarWidth;
                    if (valueOf(i) != 0 && x < plot.right)
                        painter.fillRect(QRect(x - strip.BarWidth / 2, y, strip.BarWidth, plot.bottom - y), colour);
                }
            }
            EXPECT_EQ(Play(strip.Metafile, strip.WidthPx, strip.HeightPx, Qt::white), expected);
        }
    }
}

TEST(AtomPrint, TimeLabelsStopHalfAStepBeforeTheEdgeAndAtTheLastBar)
{
    const TTimeBase study = picturetest::Study22h();
    TAtomPrint picture;
    picture.Study.TimeBase = &study;
    picture.WidthMm = 180;
    picture.HeightMm = 30;
    fillStrip(picture, 100000, 800);
    picture.Render();
    const QStringList times = Labels(picture.Metafile, true);
    ASSERT_FALSE(times.isEmpty());
    // The first label stands at bar (2/3 of a time step) / bar width, a second per bar.
    const int firstBar = (2 * picture.TimeStep / 3) / picture.BarWidth;
    const int seconds = 10 * 3600 + 20 * 60 + firstBar;
    EXPECT_EQ(times.front(), QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60));
    const int plot = picture.PlotRect.right - picture.PlotRect.left;
    int expected = 0;
    for (int x = 2 * picture.TimeStep / 3; x < plot; x += picture.TimeStep)
        expected += x <= plot - picture.TimeStep / 2 ? 1 : 0;
    EXPECT_EQ(times.size(), expected);

    // A strip of 3 bars: the time grid stops at the first x past the last bar.
    TAtomPrint shortStrip;
    shortStrip.WidthMm = 180;
    shortStrip.HeightMm = 30;
    fillStrip(shortStrip, 3, 800);
    shortStrip.Render();
    for (const QString& text : Texts(shortStrip.Metafile))
        EXPECT_FALSE(text.contains(QLatin1Char(':'))) << text.toStdString();

    // Without bars the frame alone; a zero size an empty picture.
    TAtomPrint empty;
    empty.WidthMm = 50;
    empty.HeightMm = 20;
    empty.SetText(0, QStringLiteral("caption"));
    empty.Render();
    EXPECT_TRUE(Texts(empty.Metafile).isEmpty());
    TAtomPrint none;
    none.WidthMm = 0;
    none.HeightMm = 20;
    EXPECT_TRUE(none.Render().isNull());
}

} // namespace
