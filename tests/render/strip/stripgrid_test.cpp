/*
 * Checks the strip's grid twice: as a list of line runs and as painted pixels. The first test lays
 * out a paper of known millimetres, collects the line positions from StripGridRuns and compares
 * their gaps with the pitch expected at each resolution. The second paints four grid types into an
 * offset target, directly and through a recorded picture, and compares the two images. Both get
 * their geometry from paperScale, and the scale must be built from the same options that are then
 * passed to the grid functions.
 */
#include "render/strip/stripgrid.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "gui/paint/colormath.h"
#include "render/paintchecks.h"
#include "render/strip/stripoptions.h"
#include "render/strip/stripscale.h"
#include "render/strip/stripstudy.h"
#include "render/surface.h"

namespace {

using render::TStripGridRun;
using render::TStripOptions;
using render::TStripScale;
using render::TSurface;

// A millimetre is about 3.78 pixels at 96 dpi and 23.6 at 600, so rounding to whole pixels weighs
// very differently on the two.
constexpr double kDpis[] = { 96, 600 };

// A paper of `widthMm` x `heightMm` at the surface's scale, three leads laid out.
TStripScale paperScale(const TSurface& surface, const TStripOptions& options, double widthMm, double heightMm)
{
    // Pixels per centimetre times 2.54 gives pixels per inch.
    const QSize size = paintcheck::PaperSize(surface.PixelsPerCmX * 2.54, widthMm, heightMm);
    TStripOptions o = options;
    o.Shown = { true, true, true, false };
    return TStripScale::Of(surface, size, 0, 250, 10, o, render::TSignalFrames(nullptr));
}

// The distinct positions of the lines of one direction and style.
std::vector<int> linesAt(const std::vector<TStripGridRun>& runs, bool vertical, int style)
{
    // The set merges runs that share a position, so a line made of several pieces counts once. It
    // also leaves the result ascending, which the gap check and the binary searches below rely on.
    std::set<int> at;
    for (const TStripGridRun& r : runs)
        if (r.Vertical == vertical && r.Style == style && !r.Paper)
            at.insert(r.At);
    return { at.begin(), at.end() };
}

// Expects ascending positions. Lines stand on whole pixels, so gaps may differ from the pitch by
// up to one: 5 mm at 96 dpi is 18.9 pixels, which comes out as 18 or 19. At least three lines are
// required, as an empty list would otherwise pass unchecked.
void expectSpacing(const std::vector<int>& at, double pitch, const char* what)
{
    ASSERT_GE(at.size(), 3u) << what;
    for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_NEAR(at[i] - at[i - 1], pitch, 1.0) << what << " at " << at[i];
}

TEST(StripGridTest, LinesAreACellApartAtTheDevicesScale)
{
    for (double dpi : kDpis) {
        const TSurface surface = TSurface::OfDpi(dpi);
        const double perMm = paintcheck::PixelsPerMm(dpi);
        TStripOptions options;
        options.GridType = 4;
        options.GridStep = 5;
        const TStripScale scale = paperScale(surface, options, 100, 60);
        const std::vector<TStripGridRun> runs = render::StripGridRuns(scale, options);
        SCOPED_TRACE(dpi);
        expectSpacing(linesAt(runs, true, 0), 5 * perMm, "vertical");
        expectSpacing(linesAt(runs, false, 0), 5 * perMm, "horizontal");
        // Through the centre column and the zero line of lead 2, inside the frame 3 pixels in.
        const std::vector<int> columns = linesAt(runs, true, 0);
        const std::vector<int> rows = linesAt(runs, false, 0);
        EXPECT_TRUE(std::binary_search(columns.begin(), columns.end(), scale.Width / 2));
        EXPECT_TRUE(std::binary_search(rows.begin(), rows.end(), scale.Baselines[1]));
        EXPECT_GT(columns.front(), 3);
        EXPECT_LT(columns.back(), scale.Width - 3);
        EXPECT_GT(rows.front(), 3);
        EXPECT_LT(rows.back(), scale.Height - 3);

        // Millimetre paper: a line every millimetre, solid every centimetre.
        options.GridType = 2;
        options.GridStep = 10;
        // Type and step have both changed, so the scale is laid out again before the runs are
        // asked for.
        const TStripScale mm = paperScale(surface, options, 100, 60);
        const std::vector<TStripGridRun> paper = render::StripGridRuns(mm, options);
        expectSpacing(linesAt(paper, false, 0), 10 * perMm, "centimetre");
        // Style 0 holds the centimetre lines; styles 1 and 2 fill in the millimetres between them.
        // A position present in two styles would show up as a gap of 0 and fail the check.
        std::vector<int> all = linesAt(paper, false, 0);
        for (int style : { 1, 2 }) {
            const std::vector<int> more = linesAt(paper, false, style);
            all.insert(all.end(), more.begin(), more.end());
        }
        // Three ascending lists were joined end to end; unsorted, the gap at each seam would be
        // wrong.
        std::sort(all.begin(), all.end());
        expectSpacing(all, perMm, "millimetre");
    }
}

TEST(StripGridTest, PaintsTheSamePaperOnImagesAndPicturesInsideTheTarget)
{
    for (double dpi : kDpis) {
        for (std::uint8_t type : { 1, 2, 3, 4 }) {
            // The cast makes the type print as a number, since a std::uint8_t is streamed as a
            // character.
            SCOPED_TRACE(testing::Message() << dpi << " dpi, grid " << int(type));
            const TSurface surface = TSurface::OfDpi(dpi);
            TStripOptions options;
            options.GridType = type;
            options.GridStep = type == 2 ? 10 : 5;
            const TStripScale scale = paperScale(surface, options, 60, 40);
            const QRect target = paintcheck::TargetIn(QSize(scale.Width, scale.Height));
            const QSize imageSize = paintcheck::ImageFor(target);
            // One painter callback serves both the image and the recording, so any difference
            // between them comes from the replay.
            const auto paint = [&](QPainter& p) { render::PaintStripGrid(p, target, surface, scale, options); };

            const QImage direct = paintcheck::Painted(imageSize, paint);
            EXPECT_EQ(paintcheck::ChangedOutside(direct, target), 0);
            const QPoint origin = target.topLeft();
            EXPECT_EQ(direct.pixelColor(origin), ToQColor(clWindow));
            EXPECT_EQ(direct.pixelColor(origin + QPoint(3, 3)), surface.Color(color::Divider));
            // The centre column carries a mark at the anchor row.
            EXPECT_EQ(
                direct.pixelColor(origin + QPoint(scale.Width / 2, scale.Baselines[1])), surface.Color(color::Divider));

            const QPicture picture = paintcheck::Recorded(paint);
            EXPECT_TRUE(target.contains(picture.boundingRect())) << picture.boundingRect().x();
            // Compares whole images, so the replay has to match the direct painting pixel for
            // pixel, including the untouched area around the target.
            EXPECT_EQ(paintcheck::Replayed(picture, imageSize), direct);
        }
    }
}

} // namespace
