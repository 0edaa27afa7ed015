/*
 * Drives a small strip view over a synthetic study and reads its state and its buffer back.
 * Setters change the view and repaint it unless UpdateLock is set; SetPosition repaints even for
 * an unchanged position, so the tests call it to bring layout and picture up to date. The checks
 * cover lead bands, conversions between samples and pixels, repaint counts, very small sizes, the
 * ends of the signal and the corner label.
 */
#include "render/small/smallview.h"

#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "gui/paint/colormath.h"
#include "render/strip/striptestkit.h"

namespace {

using render::TSmallView;

// gtest builds a new fixture for each test, so hidden leads or a changed size do not carry over.
// The study is declared before the view and is therefore destroyed after it.
class SmallViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.SetStudy(study.View());
        view.SetSize(160, 90); // grid step 18
    }

    striptest::Study study;
    TSmallView view;
};

// The drawn leads take equal bands of the height in lead order; each baseline lies in its band.
TEST_F(SmallViewTest, BaselinesOfTheDrawnLeads)
{
    EXPECT_EQ(view.GridStep, 18);
    EXPECT_EQ(view.CenterX, 80);
    struct Case
    {
        bool allLeads;
        std::array<bool, 3> used, shown, drawn;
    };
    // With allLeads the shown flags decide alone, even where no lead is used, as in the last case.
    // Without it a lead has to be used as well; those cases show all three, so drawn equals used.
    const Case cases[] = {
        { true, { true, true, true }, { true, true, true }, { true, true, true } },
        { true, { true, true, true }, { true, false, true }, { true, false, true } },
        { false, { true, false, true }, { true, true, true }, { true, false, true } }, // lead 2 not analysed
        { false, { false, true, false }, { true, true, true }, { false, true, false } },
        { true, { false, false, false }, { false, true, false }, { false, true, false } },
    };
    for (const Case& c : cases) {
        render::TStripStudy s = study.View();
        s.LeadsUsed = c.used;
        view.SetStudy(s);
        // The lock keeps the setters from painting half-changed combinations; SetPosition then
        // paints once with the whole case.
        view.UpdateLock = 1;
        view.SetAllLeads(c.allLeads);
        view.SetShowLead1(c.shown[0]);
        view.SetShowLead2(c.shown[1]);
        view.SetShowLead3(c.shown[2]);
        view.UpdateLock = 0;
        view.SetPosition(3000);
        const int n = static_cast<int>(std::count(c.drawn.begin(), c.drawn.end(), true));
        int slot = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            if (!c.drawn[k]) {
                EXPECT_EQ(view.Baselines[k], 0) << k;
                continue;
            }
            // The slot counts drawn leads, not lead numbers: with leads 1 and 3 drawn, lead 3 has
            // slot 1 and rows 45 to 89.
            EXPECT_GE(view.Baselines[k], slot * 90 / n) << k;
            EXPECT_LT(view.Baselines[k], (slot + 1) * 90 / n) << k;
            ++slot;
        }
    }
}

TEST_F(SmallViewTest, ConversionsFollowTheHeight)
{
    // One lead: its band is the whole height, where its trace fits at the chosen amplitude.
    view.UpdateLock = 1;
    view.SetShowLead2(false);
    view.SetShowLead3(false);
    view.UpdateLock = 0;
    view.SetPosition(3000);
    ASSERT_EQ(view.Gain, 1);
    // 50 mm/s with a grid step of 18 for 10 mm: 90 pixels a second, 0.36 a sample.
    EXPECT_EQ(view.SampleToX(3000), 80);
    EXPECT_EQ(view.SampleToX(3250), 170);
    // Samples left of the view give negative columns: 80 - 250 * 0.36 = -10. The conversion does
    // not clip.
    EXPECT_EQ(view.SampleToX(2750), -10);
    EXPECT_EQ(view.XToSample(170), 3250);
    EXPECT_EQ(view.XToSample(80), 3000);
    // 12 bits: 4000 units for 10 mV; 10 mm/mV is 18 pixels a millivolt.
    EXPECT_EQ(view.ValueToY(2047 + 400, 45), 63);
    // The zero of 12 bits is 2047 and falls on the baseline itself. Larger values lie lower: 400
    // units more are one millivolt, 45 + 18 = 63.
    EXPECT_EQ(view.ValueToY(2047, 45), 45);
}

TEST_F(SmallViewTest, RepaintsOnChangesAndEveryPosition)
{
    const int before = view.PaintCount();
    view.SetAmplitude(20);
    view.SetAmplitude(20);
    EXPECT_EQ(view.PaintCount(), before + 1);
    view.SetPosition(100);
    view.SetPosition(100);
    EXPECT_EQ(view.PaintCount(), before + 3);
    view.UpdateLock = 1;
    // Under the lock nothing is painted, yet the label is stored, as the last check shows.
    view.SetSpeed(250);
    view.SetLabel(2, QStringLiteral("x"));
    EXPECT_EQ(view.PaintCount(), before + 3);
    view.UpdateLock = 0;

    // Indexes outside 0..3 are ignored.
    view.SetLabel(4, QStringLiteral("four"));
    view.SetLabel(-1, QStringLiteral("minus"));
    EXPECT_EQ(view.Labels, (std::array<QString, 4> { QString(), QString(), QStringLiteral("x"), QString() }));
}

TEST_F(SmallViewTest, TinyViewsDrawNothingAndEnd)
{
    // A fifth of these heights is less than half a pixel, so the grid step is 0, and a loop
    // advancing by it would not end.
    for (int height : { 0, 1, 2 }) {
        view.SetSize(100, height);
        view.SetPosition(3000);
        EXPECT_EQ(view.GridStep, 0);
    }
    view.SetSize(0, 50);
    view.SetPosition(3000);
    view.SetSize(100, 2);
    view.Paint();
    const QColor background = ToQColor(ColorTable().Color(color::Background));
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(view.Buffer.pixelColor(x, 1), background) << x;
}

TEST_F(SmallViewTest, TracesStayInsideTheSignal)
{
    // The helper below takes any colour but background and grid for a trace, so the mark has to be
    // off.
    view.SetMarkComplex(false);
    const QColor background = ToQColor(ColorTable().Color(color::Background));
    const QColor grid = ToQColor(ColorTable().Color(color::Divider));
    auto traceColumns = [&](int from, int to) {
        int count = 0;
        for (int x = from; x < to; ++x)
            for (int y = 1; y < view.Buffer.height() - 1; ++y) {
                const QColor c = view.Buffer.pixelColor(x, y);
                if (c != background && c != grid) {
                    ++count;
                    break;
                }
            }
        return count;
    };
    // At the start: nothing left of sample 0, a trace right of it.
    view.SetPosition(50);
    // Sample 0 lies at 80 - 50 * 0.36 = 62, which leaves 96 columns for the trace inside the
    // frame. The assertion on x0 keeps the empty stretch from having no columns to check.
    const int x0 = view.SampleToX(0);
    ASSERT_GT(x0, 5);
    EXPECT_EQ(traceColumns(1, x0), 0);
    EXPECT_GE(traceColumns(x0 + 1, view.Buffer.width() - 1), 90);
    // At the end: nothing right of the last sample.
    const std::int32_t last = static_cast<std::int32_t>(study.Source.SampleCount - 1);
    view.SetPosition(last - 50);
    const int xl = view.SampleToX(last);
    EXPECT_EQ(traceColumns(xl + 1, view.Buffer.width() - 1), 0);
    EXPECT_GE(traceColumns(1, xl), 90);
    // No position: no trace.
    view.SetPosition(-1);
    EXPECT_EQ(traceColumns(1, view.Buffer.width() - 1), 0);
}

TEST_F(SmallViewTest, BottomRightLabelHugsTheCorner)
{
    view.SetLabelFront(true);
    const QColor frame = ToQColor(ColorTable().Color(color::Divider));
    // The label's frame has its right edge at column 155 of 160 for the short and the long text
    // alike, so a longer text has to widen the box to the left. Column 156 is already outside it.
    for (const QString& text : { QStringLiteral("1"), QStringLiteral("a rather long label text") }) {
        view.SetLabel(3, text);
        EXPECT_EQ(view.Buffer.pixelColor(view.Buffer.width() - 5, view.Buffer.height() - 5), frame);
        EXPECT_EQ(view.Buffer.pixelColor(view.Buffer.width() - 5, view.Buffer.height() - 10), frame);
        EXPECT_NE(view.Buffer.pixelColor(view.Buffer.width() - 4, view.Buffer.height() - 10), frame);
    }
}

} // namespace
