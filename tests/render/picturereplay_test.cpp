// Every painter draws the same pixels straight into an image and recorded into a QPicture (as the
// report pages keep their pictures) and replayed onto an image of the same size: the screen's
// pictures and the report's pictures on millimetre paper alike.

#include <functional>
#include <string>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "tests/render/complex/avgcomplextestkit.h"
#include "tests/render/graph/graphtestkit.h"
#include "paintchecks.h"
#include "render/complex/avgcomplexpaint.h"
#include "render/complex/pairpaint.h"
#include "render/trend/trendpicture.h"

namespace {

// One row of the test's table. Paint has to give the same result on repeated calls, since it runs
// once straight into an image and once into a recording, each time with a fresh QPainter.
struct Painter
{
    std::string Name;
    QSize Size;
    std::function<void(QPainter& painter, const QRect& target)> Paint;
    // Columns from the target's left that hold upward-reading text: Qt rasterises rotated glyphs
    // a little differently when a recorded picture is played back, so they are left out.
    int RotatedTextWidth = 0;
};

// The image with the columns [left, left + width) painted over, so that they compare equal.
QImage Without(QImage image, int left, int width)
{
    // The strip covers the full image height, margins included. A width of 0, the default of
    // RotatedTextWidth, leaves the image as it came.
    if (width > 0) {
        QPainter painter(&image);
        painter.fillRect(QRect(left, 0, width, image.height()), Qt::magenta);
    }
    return image;
}

// Where two images differ, for the message.
std::string Differences(const QImage& a, const QImage& b)
{
    // Starts as a null rectangle, which a union simply replaces with the first differing pixel.
    // The loops run over the size of a, so b has to be at least as large. The text is only built
    // when the comparison fails, because gtest evaluates the streamed part only then.
    QRect area;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                area |= QRect(x, y, 1, 1);
                ++count;
            }
    return std::to_string(count) + " pixels differ within (" + std::to_string(area.left()) + ", "
        + std::to_string(area.top()) + ") - (" + std::to_string(area.right()) + ", " + std::to_string(area.bottom())
        + ")";
}

// Bars from 60 to 149 with a zero at every seventh item from item 3 on; item 4, for instance, is
// 60 + 148 % 90 = 118, with 98 and 133 as its limits. The reference limits 70 and 140 lie inside
// that range, so there are bars below, within and above the band. SetCount has to precede the
// loop, which runs to Count() and writes by index.
TTrendDesc BarsWithBand()
{
    TTrendDesc series(true);
    series.Kind = 1;
    series.Color = RgbColor(0, 0, 255);
    series.SetCount(300);
    for (int i = 0; i < series.Count(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        series.Values[at] = i % 7 == 3 ? 0 : 60 + (i * 37) % 90;
        series.Mins[at] = series.Values[at] - 20;
        series.Maxs[at] = series.Values[at] + 15;
    }
    series.RefHigh = 140;
    series.RefLow = 70;
    return series;
}

// A thick line without minima and maxima. The values lie between 500 and 899, item 10 being 500 +
// 530 % 400 = 630, and a zero at every eleventh item from item 5 on interrupts them.
TTrendDesc Curve()
{
    TTrendDesc series(false);
    series.Kind = 0;
    series.Thick = true;
    series.Color = RgbColor(200, 0, 0);
    series.SetCount(300);
    for (int i = 0; i < series.Count(); ++i)
        series.Values[static_cast<std::size_t>(i)] = i % 11 == 5 ? 0 : 500 + (i * 53) % 400;
    return series;
}

TEST(PictureReplay, EveryPainterDrawsAlikeOnAnImageAndThroughAPicture)
{
    // The options below hold pointers to several of these objects and the table's lambdas capture
    // by reference, so all of them have to live until the loop at the end has run.
    const TColorTable colors = graphtest::DistinctColors();
    const TQuantPicture beat = avgtest::Beat(1.0);
    const TQuantPicture reference = avgtest::Beat(0.8);
    const TTimeBase study = graphtest::StudyAt(9, 30, 3600 * 5);
    const TTrendDesc bars = BarsWithBand();
    const TTrendDesc curve = Curve();

    render::TQuantOptions quant;
    quant.Quantum = &beat;
    // Positions count samples at 250 a second, so this one lies ten minutes into the study.
    quant.QuantumPosition = 250 * 600;
    quant.Study = study;
    quant.Marks = { { 40, "R", 0 }, { 95, "T", 1 } };
    quant.ShowImages = true;
    quant.Images = { { reference, -1, RgbColor(0, 128, 0) }, { reference, 1, RgbColor(128, 0, 128) } };
    // The optional parts are switched on as well, since a part that is not drawn is not compared.
    quant.CaliperShown = true;
    quant.CaliperFirst = { -10, 0 };
    quant.CaliperSecond = { 30, -120 };
    quant.CaliperAmplitude = 1.2;
    quant.CaliperDuration = 160;

    render::TPairOptions pair;
    pair.Reference = &reference;
    pair.ReferencePosition = 250 * 60;
    pair.Points = { -20, 10, 30, 60 };
    pair.Letter = 'J';
    pair.LetterOffset = 12;
    pair.SignificantElevation = { 3, 1, 0 };
    pair.IschaemicDepression = { 0, 2, 5 };
    pair.BrowseDepth = 8;
    pair.Caption = QStringLiteral("ST");

    render::TTrendOptions trend;
    trend.Series = &bars;
    trend.Study = &study;
    trend.LeftCaption = QStringLiteral("ЧСС");
    trend.Position = 250 * 3600;

    // Each entry runs by itself, and a new painter only needs another row. The last member is
    // given only where upward-reading text is drawn and is otherwise 0.
    const Painter painters[] = {
        { "averaged complex at 96 dpi", { 420, 300 },
            [&](QPainter& p, const QRect& target) {
                render::PaintQuant(p, target, render::TSurface::OfDpi(96, &colors), quant);
            } },
        { "averaged complex at 300 dpi", { 1300, 900 },
            [&](QPainter& p, const QRect& target) {
                render::PaintQuant(p, target, render::TSurface::OfDpi(300, &colors), quant);
            } },
        { "pair", { 600, 300 },
            [&](QPainter& p, const QRect& target) {
                render::PaintPair(p, target, render::TSurface::OfDpi(96, &colors), quant, pair);
            } },
        { "averaged complex on paper, zero reference", { 1400, 708 },
            [&](QPainter& p, const QRect& target) {
                // The paper parts draw from the origin and know no target, so the painter is moved
                // there. The loop then draws two halves side by side: with dots on the left, and
                // after a shift by half the width, 700 of 1400 pixels, without them. The shifts
                // add up, but the painter is discarded after the call.
                p.translate(target.topLeft());
                for (const bool dots : { true, false }) {
                    const render::TQuantGeometry g = render::TQuantGeometry::OfPaper(
                        { target.width() / 2, target.height() }, render::PaperPixelsPerCm(300), 3, 10, 500, 1000);
                    render::TSurface surface;
                    surface.Colors = &colors;
                    const render::TPaperStyle style { 2, dots, dots };
                    render::TQuantPainter parts(p, g, surface, style);
                    parts.PaperGrid(g.Baselines[0]);
                    parts.Calibration();
                    parts.Complex(beat, 0, -g.Width / 6, 2, QColor(200, 0, 0), false);
                    render::PairZeroReference(parts, g.Width * 2 / 3, 300);
                    p.translate(target.width() / 2, 0);
                }
            } },
        { "trend bars", { 700, 160 },
            [&](QPainter& p, const QRect& target) {
                render::PaintTrend(p, target, render::TSurface::OfDpi(96, &colors), trend);
            },
            render::TrendFont().pixelSize() + 2 },
        { "report trend columns", { 900, 300 },
            [&](QPainter& p, const QRect& target) {
                // The canvas too counts from its own origin. The framed bars take the left half,
                // columns 20 to 450 of 900, and the unframed curve the right half from 450 on, so
                // both kinds of series go through PaintPaperColumns.
                p.translate(target.topLeft());
                render::TTrendCanvas canvas(p, target.width(), target.height(), colors);
                const render::TPlotRect plot { 20, 0, target.width() / 2, target.height() };
                canvas.Fill(plot, Qt::white);
                canvas.Frame(plot, Qt::black, 4);
                const render::TPlotRect inner = plot.Deflated(6);
                canvas.DottedLine(inner.left, 100, inner.right, 100, 6, Qt::black, 2);
                render::PaintPaperColumns(
                    canvas, inner, render::TrendSeriesScale(inner, bars, false), bars, 1, 2, true);
                const render::TPlotRect right { plot.right, 0, target.width(), target.height() };
                render::PaintPaperColumns(
                    canvas, right, render::TrendSeriesScale(right, curve, false), curve, 1, 2, false);
            } },
    };
    for (const Painter& painter : painters) {
        SCOPED_TRACE(painter.Name);
        // The target starts at (20, 17) and has a margin of 17 to the right and below; 420 x 300
        // gives an image of 457 x 334. Painting and replaying use this same size, without which
        // the images could not be equal.
        const QRect target = paintcheck::TargetIn(painter.Size);
        const QSize size = paintcheck::ImageFor(target);
        const auto paint = [&](QPainter& p) { painter.Paint(p, target); };
        const QImage direct = Without(paintcheck::Painted(size, paint), target.left(), painter.RotatedTextWidth);
        const QImage replayed
            = Without(paintcheck::Replayed(paintcheck::Recorded(paint), size), target.left(), painter.RotatedTextWidth);
        // A blank picture would pass too.
        EXPECT_GT(paintcheck::PaintedRect(direct).width(), painter.Size.width() / 2);
        // The comparison takes in the sentinel margins, so paint that strays over the target's
        // edge has to stray alike both ways. The painted-over columns count as painted in the
        // width check above, but they are only a font height wide and cannot satisfy it for an
        // otherwise blank picture.
        EXPECT_TRUE(direct == replayed) << Differences(direct, replayed);
    }
}

} // namespace
