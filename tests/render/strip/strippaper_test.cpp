#include "render/strip/strippaper.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "formats/signalview.h"
#include "render/paintchecks.h"
#include "render/paperdraw.h"
#include "render/strip/stripgrid.h"
#include "render/strip/strippainter.h"
#include "render/strip/striptestkit.h"

namespace {

using render::TStripOptions;
using render::TStripPainter;
using render::TStripPrintStyle;
using render::TStripScale;
using render::TSurface;

// The report paper at 300 dpi: 120 pixels a centimetre, 25 mm/s, the zero lines on whole
// centimetres (as the report pictures place them).
TStripScale paperScale(const render::TSignalFrames& signal, bool disclosure)
{
    TStripScale s;
    s.PixelsPerCmX = s.PixelsPerCmY = 120;
    s.Width = 1200;
    s.Height = 600;
    s.Speed = 250;
    s.Amplitude = 10;
    s.Position = 250 * 30;
    s.AdcScale = render::AdcScaleOf(signal.AdcBits);
    s.AdcZero = render::AdcZeroOf(signal.AdcBits);
    s.Baselines = disclosure ? std::array<int, 4> { 240, 0, 0, 0 } : std::array<int, 4> { 120, 240, 360, 480 };
    s.RowPitch = disclosure ? 240 : 120;
    return s;
}

TStripPrintStyle printStyle(bool colored)
{
    TStripPrintStyle style;
    style.Pen = 2;
    style.Colored = colored;
    style.SmallFont.setPixelSize(40);
    style.SmallFont.setBold(true);
    style.RaisedFont.setPixelSize(26);
    style.BracketFirst = 250 * 29;
    style.BracketLast = 250 * 31;
    return style;
}

// Every style of the strip painter drawn straight onto an image and recorded into a QPicture
// replayed onto an image of the same size gives the same pixels: the report pages keep their
// pictures as QPicture, and the screen and the page must not differ.
TEST(StripPaper, EveryStyleDrawsTheSamePixelsThroughAPicture)
{
    striptest::Study study(striptest::PacedOptions(60));
    const render::TSignalFrames signal(&study.Source);
    struct Case
    {
        const char* name;
        bool print;
        bool colored;
        bool disclosure;
        int activeLead;
        bool pacerRow;
    };
    const Case cases[] = {
        { "screen strip", false, true, false, 0, true },
        { "screen disclosure", false, true, true, 0, false },
        { "paper strip in colour", true, true, false, 0, true },
        { "paper strip, black and white, spikes as arrows", true, false, false, 0, false },
        { "paper disclosure of lead 2", true, true, true, 1, false },
        { "paper disclosure of the pacemaker channel", true, true, true, 3, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStripOptions options;
        options.Shown = { true, true, true, c.pacerRow };
        options.Disclosure = c.disclosure;
        options.ActiveLead = c.activeLead;
        options.Font.setPixelSize(30);
        if (c.print)
            options.Print = printStyle(c.colored);
        TSurface surface = TSurface::OfDpi(300);
        TStripScale scale = paperScale(signal, c.disclosure);
        if (!c.print) {
            scale = TStripScale::Of(surface, QSize(1200, 600), 250 * 30, 250, 10, options, signal);
        }
        const TStripPainter painter(study.View(), surface, scale, options);
        const QRect target = paintcheck::TargetIn(QSize(scale.Width, scale.Height));
        const QSize imageSize = paintcheck::ImageFor(target);
        const auto paint = [&](QPainter& p) { painter.Paint(p, target, QRect()); };
        const QImage direct = paintcheck::Painted(imageSize, paint);
        EXPECT_TRUE(paintcheck::PaintedRect(direct).contains(target));
        EXPECT_EQ(paintcheck::Replayed(paintcheck::Recorded(paint), imageSize), direct);
    }
}

// The millimetre paper: grey centimetre lines through the zero line, black dots on the millimetre
// lines between them, and in the counting pass the centimetre lines alone.
TEST(StripPaper, MillimetrePaperRunsThroughTheZeroLine)
{
    TStripScale scale;
    scale.PixelsPerCmX = scale.PixelsPerCmY = 120;
    scale.Width = 600;
    scale.Height = 400;
    const int base = 250; // not on a whole centimetre from the top
    const QColor grey(110, 110, 110);
    for (const bool screenMode : { false, true }) {
        SCOPED_TRACE(screenMode ? "counting pass" : "printing pass");
        const QImage image = paintcheck::Painted(QSize(scale.Width, scale.Height),
            [&](QPainter& p) { render::PaintMillimetrePaper(p, QRect(0, 0, 600, 400), scale, base, 1, screenMode); });
        for (const int y : { base - 120, base, base + 120 })
            EXPECT_EQ(image.pixelColor(7, y), grey) << y;
        EXPECT_EQ(image.pixelColor(120, base + 7), grey); // a vertical centimetre line
        EXPECT_EQ(image.pixelColor(7, base - 12 * 7), QColor(Qt::white)); // no line off the grid
        // The first millimetre line above the zero line: a dot every millimetre from x = 0 (x = 0
        // itself is under the vertical centimetre line).
        EXPECT_EQ(image.pixelColor(36, base - 12), screenMode ? QColor(Qt::white) : QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(42, base - 12), QColor(Qt::white));
        // The half-centimetre vertical line: dots every 3 pens, down from the zero line.
        EXPECT_EQ(image.pixelColor(60, base + 3), screenMode ? QColor(Qt::white) : QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(60, base + 1), QColor(Qt::white));
    }
}

// The rows of the disclosure view on paper: each row takes a row's width of samples, a new row
// starts with the sample before it, and no zero line comes within half a row of the edges.
TEST(StripPaper, DisclosureRowsStopHalfARowFromTheEdges)
{
    TStripScale scale;
    scale.PixelsPerCmX = scale.PixelsPerCmY = 120;
    scale.Width = 1200; // 10 cm: 1,000 samples at 25 mm/s
    scale.Height = 720;
    scale.Speed = 250;
    scale.Baselines[0] = 360;
    scale.RowPitch = 240;
    std::vector<int> rows;
    std::int64_t lastPlaced = -1;
    std::vector<std::int64_t> rowStarts;
    const std::int64_t visited
        = render::WalkPaperRows(scale, 0, 1000000, 1, 5000, [&](std::int64_t sample, int x, int baseline, bool newRow) {
              // The sample that joins a new row stands just left of its start.
              EXPECT_GE(x, newRow ? -2 : 0);
              EXPECT_LT(x, scale.Width);
              if (rows.empty() || rows.back() != baseline) {
                  rows.push_back(baseline);
                  EXPECT_EQ(newRow, rows.size() > 1);
                  rowStarts.push_back(sample);
              }
              lastPlaced = sample;
          });
    EXPECT_EQ(rows, (std::vector<int> { 360, 600 })); // 840 would be past the bottom
    ASSERT_EQ(rowStarts.size(), 2u);
    EXPECT_EQ(rowStarts[1], 5000 + 500 - 1); // half a row to the right edge, then the joining sample
    EXPECT_EQ(visited, 1500);
    EXPECT_EQ(lastPlaced, 5000 + 1499);

    // Backward from the same centre: one row up (120 is half a row from the top), 500 + 1000.
    rows.clear();
    EXPECT_EQ(render::WalkPaperRows(scale, 0, 1000000, -1, 5000,
                  [&](std::int64_t, int, int baseline, bool) {
                      if (rows.empty() || rows.back() != baseline)
                          rows.push_back(baseline);
                  }),
        1501);
    EXPECT_EQ(rows, (std::vector<int> { 360, 120 }));
    // Bounded by the signal: the walk ends at its first sample.
    EXPECT_EQ(render::WalkPaperRows(scale, 4900, 1000000, -1, 5000, {}), 101);
}

} // namespace
