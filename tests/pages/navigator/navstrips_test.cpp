// The navigator's event strips without a widget: the scale, what each row draws and counts, the
// hit test, the click targets, the hints and the guard of a strip or study too small to scale.
#include "pages/navigator/navstrips.h"

#include <functional>

#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>
#include <QPicture>

#include "foundation/colortable.h"
#include "gui/paint/colormath.h"
#include "core/format.h"
#include "study/research/research.h"
#include "support/studybuilder.h"

namespace {

// Type code that `event` gives by default. Events carrying it are expected in row 1 and in the
// ventricular counter.
constexpr std::int16_t kVentricular = 256;

// A one-minute study (15,000 samples) over a strip of 101 pixels (ScaleLeft 154, ScaleRight 254),
// whose lists each test fills as it needs.
class NavStripsTest : public ::testing::Test
{
protected:
    explicit NavStripsTest(const testsupport::SyntheticOptions& options = {})
        : m_built(options)
        , study(*m_built.Study)
        , strips(study)
    {
        // Only 101 of the 105 pixels of the last width become strip: ScaleLeft is 100 + 50 + 4 =
        // 154 and ScaleRight is 254. The small cases further down rely on the same 4 pixels being
        // lost.
        strips.SetGeometry(100, 50, 105, 17);
    }

    // The first sample of a strip pixel's span.
    std::int32_t at(int pixel) const { return strips.ScaleXToSample(strips.ScaleLeft() + pixel); }
    int x(int pixel) const { return strips.ScaleLeft() + pixel; }
    // The tests write straight into the study's lists, and the strips keep their own images, maps
    // and counts. A change therefore shows only after this call.
    void rebuild() { strips.Rebuild(m_colors); }
    // The bounds lie 5 samples either side of the middle, so (Start + End) / 2 gives back
    // at(pixel) + shift exactly. The click and hint tests compare against that value without any
    // tolerance.
    TViolate event(int pixel, std::int32_t shift = 0, std::int16_t type = kVentricular) const
    {
        const std::int32_t middle = at(pixel) + shift;
        return { middle - 5, middle + 5, type };
    }
    QColor rhythm(int kind) const { return ToQColor(RhythmColor(kind, m_colors)); }
    QColor marks() const { return ToQColor(m_colors.Color(color::NavigatorMarks)); }
    // The strip columns of a row that show the mark colour.
    std::vector<int> markedColumns(int row) const
    {
        std::vector<int> columns;
        // Reads a single line at half the row's height and compares colours exactly, so a column
        // is reported only where a tick crosses the middle of the row in the unblended mark
        // colour.
        const QImage& image = strips.RowImage(row);
        for (int px = 0; px < image.width(); ++px)
            if (QColor(image.pixel(px, image.height() / 2)) == marks())
                columns.push_back(px);
        return columns;
    }

    TColorTable m_colors;
    testsupport::BuiltStudy m_built;
    // Declaration order matters here: `study` refers into `m_built`, and `strips` is constructed
    // on `study`, so each has to be initialised after the one it depends on.
    TResearch& study;
    TNavStrips strips;
};

TEST_F(NavStripsTest, WithoutAStudyTheScaleCoversADayAndTheStripsAreEmpty)
{
    study.Loaded = false; // the lists still hold the built beats: none of them may show
    rebuild();
    // One second short of a day at 250 samples a second: 86,400 x 250 - 250 = 21,599,750. The last
    // strip pixel maps to the last sample, which is the length less one.
    EXPECT_EQ(strips.ScaleLength(), 21'599'750);
    EXPECT_EQ(strips.ScaleXToSample(strips.ScaleRight()), 21'599'749);
    for (int row = 0; row < NavRowCount; ++row) {
        EXPECT_EQ(strips.CountText(row), "") << row;
        // A pixel map has one entry for each strip pixel, and -1 means that no item owns the
        // pixel.
        EXPECT_EQ(strips.PixelMap(row), std::vector<std::int32_t>(101, -1)) << row;
        EXPECT_TRUE(markedColumns(row).empty()) << row;
    }
    EXPECT_EQ(strips.Counters().ComplexCount, 0);
    EXPECT_EQ(strips.Counters().MeanHr, 0);
}

TEST_F(NavStripsTest, EventsOnOnePixelAreAllCountedDrawnOnceAndTheFirstIsNamed)
{
    auto& single = study.Results->Violates.Single;
    // The first two middles are 20 samples apart, at(40) - 10 and at(40) + 10, and both are
    // expected in column 40. The row thus counts 3 events but shows 2 ticks.
    single = { event(40, -10), event(40, 10), event(70) };
    rebuild();
    EXPECT_EQ(strips.RowCount(1), 3);
    EXPECT_EQ(strips.CountText(1), "3");
    EXPECT_EQ(strips.Counters().VentricularCount, 3);
    EXPECT_EQ(markedColumns(1), (std::vector<int> { 40, 70 }));
    // The shared pixel keeps the index of the first event, which is what the hint below is then
    // built from.
    EXPECT_EQ(strips.PixelMap(1)[40], 0);

    const QRect cell(152, 18, 104, 17);
    const auto hover = strips.Hover(1, cell, x(40), false);
    // The hint gives the middle of the event, at(40) - 10, and not the sample under the pointer,
    // which would be at(40).
    const std::int32_t first = (single[0].Start + single[0].End) / 2;
    EXPECT_EQ(hover.Hint,
        "|Позиция указателя: " + core::FormatDateTime("ddddd tt", SampleToDateTime(study.TimeBase(), first))
            + "     (Желудочковая экстрасистола)");
    ASSERT_TRUE(hover.Rect.has_value());
    // The hint's rectangle reaches 3 pixels to each side of the tick, from 191 to 197, and takes
    // its top and height from the cell: 18 to 34.
    EXPECT_EQ(*hover.Rect, QRect(QPoint(x(40) - 3, 18), QPoint(x(40) + 3, 34)));
    EXPECT_EQ(hover.Segment, -1);
    // Rows of other types stay empty; the base rhythm reads "—" only with segments.
    EXPECT_EQ(strips.CountText(2), "");
    EXPECT_EQ(strips.CountText(0), "");
}

TEST_F(NavStripsTest, ABaseRhythmSegmentOnTheFirstPixelOfAnEarlierOneGivesWay)
{
    struct Case
    {
        const char* what;
        int lastPixel; // of the later segment, which starts on the earlier one's first pixel
        int count;
        std::vector<std::int32_t> owners; // of pixels 10, 11, 12
    };
    // Both cases keep an earlier segment on pixels 10 to 20. A later one on pixel 10 alone has
    // nothing left once it gives that pixel up, so the count stays 1. One on 10 to 12 keeps 11 and
    // 12, drawn over the earlier segment, and the count is 2.
    const Case cases[] = {
        { "one pixel wide: neither drawn nor counted", 10, 1, { 0, 0, 0 } },
        { "wider: starts a pixel later", 12, 2, { 0, 1, 1 } },
    };
    for (const Case& c : cases) {
        study.Results->Violates.BaseRhythms = { { at(10), at(20), 0 }, { at(10), at(c.lastPixel), 1 } };
        rebuild();
        EXPECT_EQ(strips.RowCount(0), c.count) << c.what;
        const auto& map = strips.PixelMap(0);
        EXPECT_EQ((std::vector<std::int32_t> { map[10], map[11], map[12] }), c.owners) << c.what;
        const QImage& image = strips.RowImage(0);
        for (int px = 10; px <= 12; ++px)
            EXPECT_EQ(QColor(image.pixel(px, 5)), rhythm(c.owners[static_cast<std::size_t>(px - 10)])) << c.what;
        EXPECT_EQ(strips.CountText(0), "—") << c.what;
    }
}

TEST_F(NavStripsTest, ATickIsHitUpToThreePixelsAsideTheLeftOnePreferred)
{
    study.Results->Violates.Single = { event(50), event(80), event(86) };
    rebuild();
    struct Case
    {
        int pointer;
        std::int32_t item; // combined index, -1 none
    };
    // Ticks stand at 50, 80 and 86. Pointer 83 is 3 pixels from both 80 and 86 and takes the left
    // one, index 1; pointer 84 is 4 from 80 but 2 from 86, so it takes index 2. Pointers 46 and 54
    // are 4 away from 50 and hit nothing.
    const Case cases[] = { { 46, -1 }, { 47, 0 }, { 50, 0 }, { 53, 0 }, { 54, -1 }, { 83, 1 }, { 84, 2 } };
    for (const Case& c : cases) {
        const auto hit = strips.HitTest(1, x(c.pointer));
        EXPECT_EQ(hit ? hit->Item.Index : -1, c.item) << "pointer at " << c.pointer;
    }
    // A map entry whose event has gone since the rebuild names nothing.
    study.Results->Violates.Single.resize(1);
    // The map still holds index 2 at column 86 while the list now has one event, so the index must
    // be checked against the list before it is used. Index 0 remains valid.
    EXPECT_FALSE(strips.HitTest(1, x(86)).has_value());
    EXPECT_TRUE(strips.HitTest(1, x(50)).has_value());
}

TEST_F(NavStripsTest, ClicksMoveToTheMomentTheSegmentOrTheTick)
{
    study.Results->Violates.BaseRhythms = { { at(20), at(40), 0 } };
    study.Results->Violates.Single = { event(60) };
    rebuild();
    const TViolate& segment = study.Results->Violates.BaseRhythms[0];
    struct Case
    {
        const char* what;
        int row;
        int pointer;
        std::int32_t target;
    };
    // The segment covers pixels 20 to 40, and the reach is the same 3 pixels as for a tick: 43 and
    // 17 snap to its end and start, 44 does not. Inside the segment nothing snaps. For a tick the
    // target is the event's middle, so a click at 62 goes to at(60).
    const Case cases[] = {
        { "inside a segment: the clicked moment", 0, 30, at(30) },
        { "in the gap 3 pixels right of a segment: its end", 0, 43, segment.End },
        { "4 pixels right: the clicked moment", 0, 44, at(44) },
        { "3 pixels left of a segment: its start", 0, 17, segment.Start },
        { "beside a tick: the event's middle", 1, 62, at(60) },
        { "on an empty row: the clicked moment", 2, 62, at(62) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(strips.ClickTarget(c.row, x(c.pointer)), c.target) << c.what;
}

TEST_F(NavStripsTest, TheRhythmHintFollowsTheSegmentAndSpansItsPixels)
{
    study.Results->Violates.BaseRhythms = { { at(20), at(40), 0 }, { at(41), at(60), 2 } };
    rebuild();
    const QRect cell(152, 0, 104, 17);
    // The last argument asks for the key help, yet the hint over a segment ends with the rhythm's
    // name: the help is added only where there is no item.
    const auto first = strips.Hover(0, cell, x(25), true);
    EXPECT_EQ(first.Segment, 0);
    ASSERT_TRUE(first.Rect.has_value());
    // The rectangle covers the whole segment, not just the pointer's surroundings: pixels 20 to 40
    // widened by 3 on each side.
    EXPECT_EQ(first.Rect->left(), x(20) - 3);
    EXPECT_EQ(first.Rect->right(), x(40) + 3);
    EXPECT_TRUE(first.Hint.starts_with(RhythmName(0) + "|Позиция указателя: ")) << first.Hint;
    EXPECT_TRUE(first.Hint.ends_with("     (" + RhythmName(0) + ")")) << first.Hint;
    const auto second = strips.Hover(0, cell, x(50), true);
    EXPECT_EQ(second.Segment, 1);
    // Off any item the hint is only the pointer's time, with the key help while focused.
    const auto empty = strips.Hover(5, cell, x(50), true);
    EXPECT_FALSE(empty.Rect.has_value());
    EXPECT_EQ(empty.Hint,
        "|Позиция указателя: " + core::FormatDateTime("ddddd tt", SampleToDateTime(study.TimeBase(), at(50)))
            + "     <Ctrl+стрелки> - переход по событиям");
}

TEST_F(NavStripsTest, CountersAndDoubleClickKinds)
{
    rebuild();
    const TNavCounters& c = strips.Counters();
    EXPECT_EQ(c.ComplexCount, study.Results->Complexes.Count());
    // The rate is checked within a tolerance, and the extremes only against the mean, so the test
    // does not depend on the exact beat intervals of the built study.
    EXPECT_NEAR(c.MeanHr, 70, 3);
    EXPECT_GE(c.MaxHr, c.MeanHr);
    EXPECT_LE(c.MinHr, c.MeanHr);
    EXPECT_GT(c.MinHr, 0);
    EXPECT_GT(c.MaxHrTime, study.StartTime);

    study.Results->Violates.BaseRhythms = { { 0, 1000, 0 } };
    study.Results->Violates.Single = { event(10) };
    // A single beat is reclassified, which is what makes PacedCount 1 after the second rebuild.
    study.Results->Complexes[3]->Class = 'P';
    auto episode = std::make_unique<TIshemia>();
    episode->Start = 100;
    episode->Length = 500;
    episode->MaxPosition = 300;
    study.Results->StEpisodes.push_back(std::move(episode));
    study.Journal->Labels = { { "метка", 2000 } };
    rebuild();
    struct Case
    {
        int row;
        std::optional<int> kind;
    };
    // Row 2 is empty and gives no kind. Row 21 gives none either although its count is 1, so a
    // missing kind does not mean that a row has no items.
    const Case cases[] = { { 0, 3 }, { 1, 1 }, { 2, std::nullopt }, { 19, 4 }, { 20, 0 }, { 21, std::nullopt } };
    for (const Case& k : cases)
        EXPECT_EQ(strips.ShowPageKind(k.row), k.kind) << k.row;
    EXPECT_EQ(strips.CountText(21), "1");
    EXPECT_EQ(strips.Counters().PacedCount, 1);
}

// Scales with no room to divide: a strip of one pixel, a study of one sample, a study shorter
// than the strip.
struct SmallCase
{
    const char* what;
    std::int64_t frames;
    // Passed as the last column's width, from which 4 pixels are lost: 5 leaves a strip of one
    // pixel, and 2 leaves no room at all.
    int column2Width;
};

class NavStripsSmallTest : public ::testing::TestWithParam<SmallCase>
{
};

TEST_P(NavStripsSmallTest, NeitherCrashesNorStopsTheStep)
{
    const SmallCase& c = GetParam();
    testsupport::SyntheticOptions options;
    options.Frames = c.frames;
    testsupport::BuiltStudy built(options);
    TResearch& study = *built.Study;
    // An event and a rhythm that both start and end at sample 0 fit even the study of one sample,
    // so the same lists serve every case.
    study.Results->Violates.Single = { { 0, 0, kVentricular } };
    study.Results->Violates.BaseRhythms = { { 0, 0, 0 } };
    TNavStrips strips(study);
    strips.SetGeometry(100, 50, c.column2Width, 17);
    strips.Rebuild(TColorTable());
    const std::int32_t length = strips.ScaleLength();
    // Starts and ends 5 pixels outside the strip, so positions beyond either edge must also be
    // clamped to a valid sample. The two calls at the end of the loop have no expected value; they
    // only have to return.
    for (int x = strips.ScaleLeft() - 5; x <= strips.ScaleRight() + 5; ++x) {
        const std::int32_t sample = strips.ScaleXToSample(x);
        EXPECT_GE(sample, 0) << c.what;
        EXPECT_LE(sample, std::max(length - 1, 0)) << c.what;
        strips.HitTest(1, x);
        strips.ClickTarget(0, x);
    }
    // Covers samples before the start and past the end as well as inside. In the study of one
    // sample, length / 2 and length - 1 are both 0.
    for (std::int32_t s : { -1, 0, length / 2, length - 1, length + 10 }) {
        const int x = strips.SampleToScaleX(s);
        EXPECT_GE(x, strips.ScaleLeft()) << c.what;
        // With no room for a strip the right edge can fall left of the left edge; the maximum
        // keeps the allowed range from being empty.
        EXPECT_LE(x, std::max(strips.ScaleRight(), strips.ScaleLeft())) << c.what;
    }
    // With 50 samples over 101 pixels a whole-number division gives 0, and moving by a step of 0
    // would never leave the spot.
    EXPECT_GE(strips.PixelStep(), 1) << c.what;
    EXPECT_EQ(strips.RowCount(1), 1) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Small, NavStripsSmallTest,
    ::testing::Values(SmallCase { "a strip of one pixel", 15000, 5 },
        SmallCase { "a strip narrower than that", 15000, 2 }, SmallCase { "a study of one sample", 1, 105 },
        SmallCase { "a study shorter than the strip", 50, 105 }));

// A row's strip painted on any surface is the row image: straight onto an image at an offset, and
// recorded into a picture replayed there, for overlapping segments, events sharing a pixel and an
// empty row.
TEST_F(NavStripsTest, ARowPaintsTheSameOnAnImageAndThroughAPicture)
{
    study.Results->Violates.BaseRhythms = { { at(10), at(20), 0 }, { at(10), at(12), 1 }, { at(30), at(60), 2 } };
    study.Results->Violates.Single = { event(40, -10), event(40, 10), event(70) };
    rebuild();
    const QPoint origin(5, 3);
    // Leaves a border of 5 pixels left and right and 3 above and below around the strip, so
    // painting outside the row would change the fill colour there.
    const QSize size(strips.StripWidth() + 10, strips.StripHeight() + 6);
    const auto painted = [&](const std::function<void(QPainter&)>& paint) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(1, 2, 3));
        QPainter p(&image);
        paint(p);
        return image;
    };
    for (const int row : { 0, 1, 2 }) {
        SCOPED_TRACE(row);
        const auto paint = [&](QPainter& p) { strips.PaintRow(p, origin, row, m_colors); };
        const QImage direct = painted(paint);
        EXPECT_EQ(direct.copy(QRect(origin, strips.RowImage(row).size())), strips.RowImage(row));
        EXPECT_EQ(QColor(direct.pixel(origin.x() - 1, origin.y())), QColor(1, 2, 3)); // nothing outside
        QPicture picture;
        {
            // The painter lives in its own block because the recording is complete only when the
            // painter has ended, which must happen before the picture is replayed.
            QPainter p(&picture);
            paint(p);
        }
        // Replayed at (0, 0), since the origin is already part of the recorded commands; the whole
        // image is compared, border included.
        EXPECT_EQ(painted([&](QPainter& p) { p.drawPicture(0, 0, picture); }), direct);
    }
}

} // namespace
