/*
 * Drives a TAtomView through its public fields and checks it by the pixels of its Buffer, by the
 * scale and rectangle it has after painting, and by its answers to hit and position queries. A
 * fixture feeds it items through the OnValue callback and counts the calls. The tests set the
 * fields first, then call Paint, and read PlotRect, ZeroY or the buffer after that, since painting
 * brings them up to date. One test also saves its pictures for people to look at.
 */
#include "render/graph/graphview.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "graphtestkit.h"
#include "core/datetime.h"

namespace {

// The view gets the address of the study and, from UseItems, a callback that captures the fixture,
// so both must stay in place while it is used. Until UseItems is called there is no callback.
class AtomViewTest : public ::testing::Test
{
protected:
    AtomViewTest()
        : colors(graphtest::DistinctColors())
        , view(colors)
    {
        study.Kind = 1;
        study.Start = core::EncodeDateTime(2024, 3, 5, 10, 0, 0, 0);
        study.SampleCount = kSamplesPerSecond * 3600;
        view.Study = &study;
        view.SetSize(500, 150);
    }

    // Items as a plain list: value, colour and sample of each.
    void UseItems(const std::vector<TAtomItem>& list)
    {
        // The copy lets a test change items in place and paint again, as the picture test does for
        // its second graph. The list must not become shorter than Count, or at() throws in the
        // middle of a paint.
        items = list;
        view.Count = static_cast<int>(items.size());
        view.OnValue = [this](int index, void*, TAtomItem& item) {
            ++calls;
            item = items.at(static_cast<size_t>(index));
        };
    }

    // Stands before view because members are initialised in the order of their declaration and the
    // view's constructor takes the table.
    TColorTable colors;
    TTimeBase study;
    TAtomView view;
    std::vector<TAtomItem> items;
    int calls = 0;
};

TEST_F(AtomViewTest, WithoutCallbackOnlyTheFrame)
{
    // A Count without a callback has to be treated as no data: no position, no hit, and a frame
    // that serves as the reference picture below.
    view.Count = 100;
    view.Paint();
    const QImage frame = view.Buffer.copy();
    EXPECT_EQ(view.PositionToX(), -1);
    EXPECT_FALSE(view.HitTest(100, 50).Hit);

    UseItems(std::vector<TAtomItem>(100, TAtomItem {})); // all zero: no bars
    view.Kind = 1;
    view.Paint();
    EXPECT_EQ(graphtest::CountColor(view.Buffer, ToQColor(render::kWindowTextColor),
                  QRect(view.PlotRect.left, view.PlotRect.top, 100, 80)),
        0);
    // The callback is still set here, so a Count of 0 alone must lead to the same picture, pixel
    // for pixel.
    view.Count = 0;
    view.Paint();
    EXPECT_TRUE(graphtest::SameImage(view.Buffer, frame));
}

TEST_F(AtomViewTest, TimeLabelsOnlyOverItems)
{
    // Ten items: the first label would stand at half a label width, past the last item.
    UseItems(std::vector<TAtomItem>(10, TAtomItem { 800, RgbColor(255, 0, 0), 0 }));
    view.Paint();
    EXPECT_EQ(calls, 10); // each item once, no label asked for an item
    calls = 0;
    UseItems(std::vector<TAtomItem>(2000, TAtomItem { 800, RgbColor(255, 0, 0), 0 }));
    view.Paint();
    const int columns = view.PlotRect.right - view.PlotRect.left;
    // One call per column, plus one per time label. Labels stand at half a label width and then
    // every full width, hence the division rounded up: 500 columns and a width of 60 would give
    // (500 - 30 + 59) / 60 = 8 labels, at 30, 90 ... 450.
    EXPECT_EQ(calls, columns + (columns - view.TimeLabelWidth / 2 + view.TimeLabelWidth - 1) / view.TimeLabelWidth);
}

TEST_F(AtomViewTest, TitleInOtherCaseDoesNotDirty)
{
    view.SetTitle(QStringLiteral("Ритмограмма"));
    view.Paint();
    // Only the case differs, and in Cyrillic letters, so a comparison that folds ASCII alone would
    // take this for a new title. The first spelling is kept.
    view.SetTitle(QStringLiteral("РИТМОГРАММА"));
    EXPECT_FALSE(view.Dirty);
    EXPECT_EQ(view.Title, QStringLiteral("Ритмограмма"));
    view.SetTitle(QStringLiteral("Скаттерграмма"));
    EXPECT_TRUE(view.Dirty);
}

TEST_F(AtomViewTest, ReferenceLinesOnlyWhenTheyDiffer)
{
    UseItems(std::vector<TAtomItem>(300, TAtomItem { 400, RgbColor(0, 0, 255), 0 }));
    const QColor magenta(255, 0, 255); // entry 44
    // Equal limits switch the lines off at 600 just as at 0, while a lower limit of 0 beside 600
    // still makes a pair.
    for (const auto& [high, low, drawn] : { std::tuple { 0, 0, false }, std::tuple { 600, 600, false },
             std::tuple { 600, 0, true }, std::tuple { 600, 300, true } }) {
        view.RefHigh = high;
        view.RefLow = low;
        view.Paint();
        EXPECT_EQ(graphtest::CountColor(view.Buffer, magenta) > 0, drawn) << high << " " << low;
    }
}

TEST_F(AtomViewTest, ScaleKeepsTheOwnersRange)
{
    UseItems(std::vector<TAtomItem>(10, TAtomItem { 1, 0, 0 }));
    view.Kind = 2;
    view.RangeMin = -50;
    view.RangeMax = 20;
    view.RefHigh = 100;
    view.RefLow = -10;
    view.Paint();
    // The range -50 .. 20 is lopsided, yet Kind 2 puts the zero line midway, so this half height
    // serves both signs.
    const int half = view.ZeroY - view.PlotRect.top;
    EXPECT_EQ(view.YScale, half * 100 / 120); // widened to 100, symmetric, x 6 / 10: -60 .. 60
    // The widening to the reference value belongs to the painted scale alone; stored in the
    // fields, it would outlast the references that caused it.
    EXPECT_EQ(view.RangeMin, -50);
    EXPECT_EQ(view.RangeMax, 20);
    EXPECT_EQ(view.ZeroY, (view.PlotRect.top + view.PlotRect.bottom) / 2);
}

TEST_F(AtomViewTest, HitTestGivesTheItemsSample)
{
    std::vector<TAtomItem> list(100);
    // Value and sample both give the item's index away, so the checks can tell which item was hit.
    // Item 40 is zero and leaves a gap between 39 and 41.
    for (int i = 0; i < 100; ++i)
        list[static_cast<size_t>(i)] = { i == 40 ? 0 : 800 + i, 0, 1000 + kSamplesPerSecond * i };
    UseItems(list);
    view.Kind = 1;
    view.RangeMax = 2000;
    view.Paint();
    const int x = view.PlotRect.left + 40;
    // Over the gap, items 39 (839) and 41 (841) are equally near.
    const TAtomView::THit hit = view.HitTest(x, view.PlotRect.bottom - 2);
    EXPECT_TRUE(hit.Hit);
    EXPECT_EQ(hit.Value, 841); // the tie goes to the later item
    EXPECT_EQ(hit.Sample, 1000 + kSamplesPerSecond * 41);
    // A bar of 810 in a range of 2000 ends well below the top, so this is a miss, but the sample
    // under the mouse is reported all the same.
    const TAtomView::THit above = view.HitTest(view.PlotRect.left + 10, view.PlotRect.top + 1);
    EXPECT_FALSE(above.Hit);
    EXPECT_EQ(above.Sample, 1000 + 10 * kSamplesPerSecond);
    EXPECT_EQ(view.HitTest(view.PlotRect.left + 150, 50).Sample, -1); // past the items

    view.CurrentIndex = 90;
    view.CenterOnPosition();
    EXPECT_EQ(view.Scroll, 0); // 100 items fit: nothing to scroll
    EXPECT_EQ(view.PositionToX(), view.PlotRect.left + 90);
}

TEST_F(AtomViewTest, PictureOfARhythmogram)
{
    // Two thousand beats: RR intervals in ms, a run of ventricular premature beats (short RR,
    // then a compensatory pause) every 150 beats, coloured by class.
    std::vector<TAtomItem> list;
    std::int32_t sample = 0;
    for (int i = 0; i < 2000; ++i) {
        int rr = 820 + static_cast<int>(60 * std::sin(i / 25.0));
        TColor color = colors.ClassColor('N');
        if (i % 150 == 75) {
            rr = 480;
            color = colors.ClassColor('V');
        } else if (i % 150 == 76) {
            rr = 1250;
        }
        // Added before the item is stored, so an item carries the sample at which its interval
        // ends.
        sample += rr * kSamplesPerSecond / 1000;
        list.push_back({ rr, color, sample });
    }
    UseItems(list);
    view.SetSize(900, 200);
    view.Kind = 1;
    view.RangeMin = 0;
    view.RangeMax = 2000;
    view.RefHigh = 1200;
    view.RefLow = 600;
    view.SetTitle(QStringLiteral("Ритмограмма, мс"));
    view.CurrentIndex = 500;
    view.OnInterval = [](int, int& first, int& last) {
        first = 450;
        last = 560;
        return true;
    };
    view.Paint(); // the plot's extent, then centre on the current beat
    // Centring moves Scroll, so the picture is only right after the second paint.
    view.CenterOnPosition();
    view.Paint();
    graphtest::SavePicture(view.Buffer, "graph_rhythmogram");
    // A bar per beat from the bottom, as high as its RR interval and in its class's colour: the
    // premature ventricular beat's short bar, then the compensatory pause's long normal one.
    const int premature = 675; // outside the interval shaded around the current beat
    // Item 675 is 4 * 150 + 75, a short beat of 480; item 676 beside it is the pause of 1250. An
    // item takes one column, shifted by Scroll.
    const int x = view.PlotRect.left + premature - view.Scroll;
    ASSERT_GT(x, view.PlotRect.left);
    ASSERT_LT(x + 1, view.PlotRect.right);
    const QRect column(x, view.PlotRect.top, 1, view.PlotRect.bottom - view.PlotRect.top + 1);
    const QColor ventricular = ToQColor(colors.ClassColor('V'));
    const QColor normal = ToQColor(colors.ClassColor('N'));
    const int shortBar = graphtest::CountColor(view.Buffer, ventricular, column);
    const int longBar = graphtest::CountColor(view.Buffer, normal, column.translated(1, 0));
    EXPECT_EQ(graphtest::CountColor(view.Buffer, normal, column), 0);
    EXPECT_GT(shortBar, 10);
    // The expected ratio is about 2.6. The tolerance absorbs bar heights being whole pixels, which
    // the minimum of 10 above keeps from weighing too much.
    EXPECT_NEAR(static_cast<double>(longBar) / shortBar, 1250.0 / 480.0, 0.2);

    view.Kind = 2;
    view.DecimalLabels = true;
    view.RangeMin = -200;
    view.RangeMax = 200;
    view.RefHigh = 0;
    view.RefLow = 0;
    view.OnInterval = nullptr;
    // Only the values are replaced; colours and samples stay, so the columns below are still
    // searched in each beat's own class colour.
    for (int i = 0; i < 2000; ++i)
        items[static_cast<size_t>(i)].Value = static_cast<int>(150 * std::sin(i / 60.0)) + 1;
    view.SetTitle(QStringLiteral("ST, мВ"));
    view.Paint();
    graphtest::SavePicture(view.Buffer, "graph_st_decimal");
    // Kind 2: bars from the middle zero line, up for positive values and down for negative ones.
    int up = 0, down = 0;
    for (int at = view.PlotRect.left; at < view.PlotRect.right; ++at) {
        const int index = at - view.PlotRect.left + view.Scroll;
        const int value = items[static_cast<size_t>(index)].Value;
        // Bars this short may not reach the 5 pixels asked for below, so they prove nothing about
        // direction.
        if (std::abs(value) < 40)
            continue;
        const QColor color = ToQColor(items[static_cast<size_t>(index)].Color);
        // Both strips leave out the zero line and the row on either side of it, so that neither
        // the line nor a bar's foot counts for the wrong half.
        const int above = graphtest::CountColor(
            view.Buffer, color, QRect(at, view.PlotRect.top, 1, view.ZeroY - 1 - view.PlotRect.top));
        const int below = graphtest::CountColor(
            view.Buffer, color, QRect(at, view.ZeroY + 2, 1, view.PlotRect.bottom - view.ZeroY - 2));
        ASSERT_EQ(value > 0 ? below : above, 0) << "item " << index << " of value " << value;
        ASSERT_GT(value > 0 ? above : below, 5) << "item " << index << " of value " << value;
        ++(value > 0 ? up : down);
    }
    // The sine repeats about every 377 items, so the plot shows both signs. Without these counts
    // the loop could pass by skipping every column.
    EXPECT_GT(up, 50);
    EXPECT_GT(down, 50);
}

} // namespace

namespace {

// Apart from the pictures there is nothing to compare: the test passes if no call crashes or trips
// a sanitizer.
TEST_F(AtomViewTest, ExtremeInputsPaintAndProbeSafely)
{
    std::vector<TAtomItem> list(50);
    for (int i = 0; i < 50; ++i)
        list[static_cast<size_t>(i)] = { i % 2 == 0 ? INT_MAX : INT_MIN, RgbColor(1, 2, 3), i % 2 == 0 ? -1 : INT_MAX };
    UseItems(list);
    view.OnInterval = [](int, int& first, int& last) {
        first = INT_MIN;
        last = INT_MAX;
        return true;
    };
    // Kind 9 is used by no other test here and stands for a value outside the usual ones.
    for (std::uint8_t kind : { 0, 1, 2, 9 }) {
        for (bool decimals : { false, true }) {
            for (int scroll : { INT_MIN, -10, 0, 40, INT_MAX }) {
                view.Kind = kind;
                view.DecimalLabels = decimals;
                // Set anew on each pass, because centring in the previous probe may have changed
                // it.
                view.Scroll = scroll;
                view.RangeMin = INT_MIN;
                view.RangeMax = INT_MAX;
                view.RefHigh = INT_MAX;
                view.RefLow = INT_MIN;
                view.CurrentIndex = INT_MAX;
                graphtest::PaintAndProbe(view, 3);
            }
        }
    }
    // A zero scale factor and a range of no width, either of which could end up as a divisor.
    view.ValueScale = 0;
    view.RangeMin = 5;
    view.RangeMax = 5;
    view.Paint();
}

} // namespace
