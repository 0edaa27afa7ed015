/*
 * Exercises a collapsible panel at two levels. The CollapseModel tests step the height arithmetic
 * by hand with Tick, without any widget. The CollapsePanelTest fixture puts a TCollapsePanel in a
 * window layout and drives it with a fake clock, so that animations run step by step with no
 * waiting. The column test stacks several panels and checks that a squeezed layout does not change
 * the height they return to. Throughout, the height on screen and the stored expanded height are
 * separate values, and 18 is the folded height.
 */
#include "widgets/controls/collapsepanel.h"

#include <vector>

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/controls/glyphs.h"
#include "componenttestkit.h"

using namespace componenttest;

namespace {

// Runs the animation to its end and returns the height after each tick; the starting height is not
// in the list. The guard turns an animation that does not stop into a failed comparison of 1000
// entries instead of a hang.
std::vector<int> runTicks(CollapseModel& m)
{
    std::vector<int> heights;
    for (int guard = 0; m.TimerRunning() && guard < 1000; ++guard) {
        m.Tick();
        heights.push_back(m.Height());
    }
    return heights;
}

} // namespace

// The last step is shortened to land on the target. From 54 the steps give 44, 34 and 24; a full
// step would then reach 14, so the height stops at 18. On the way back 48 + 10 would overshoot, so
// it ends at 54.
TEST(CollapseModel, FoldsAndUnfoldsTenPixelsPerTick)
{
    CollapseModel m(54);
    m.SetCollapsed(true, false);
    EXPECT_TRUE(m.TimerRunning());
    EXPECT_FALSE(m.Collapsed()); // until the animation ends
    EXPECT_FALSE(m.ToolTipShown());
    EXPECT_EQ(runTicks(m), (std::vector<int> { 44, 34, 24, 18 }));
    EXPECT_TRUE(m.Collapsed());
    EXPECT_TRUE(m.ToolTipShown());
    // Folding must leave this value alone, since it is the target of the next unfolding.
    EXPECT_EQ(m.ExpandedHeight(), 54);

    m.SetCollapsed(false, false);
    EXPECT_EQ(runTicks(m), (std::vector<int> { 28, 38, 48, 54 }));
    EXPECT_FALSE(m.Collapsed());
}

TEST(CollapseModel, IgnoresRequestsDuringAnAnimationAndRepeats)
{
    CollapseModel m(54);
    m.SetCollapsed(true, false);
    m.Tick();
    // Both requests are dropped, not queued: the fold carries on from 44, and the panel is still
    // folded once it ends.
    m.SetCollapsed(false, false); // a second click while folding
    m.SetCollapsed(true, false);
    EXPECT_EQ(runTicks(m), (std::vector<int> { 34, 24, 18 }));
    EXPECT_TRUE(m.Collapsed());
    m.SetCollapsed(true, false); // already folded
    EXPECT_FALSE(m.TimerRunning());
    m.AnimateHeight(80); // folded: only stored
    EXPECT_FALSE(m.TimerRunning());
    EXPECT_EQ(m.Height(), 18);
    // Unfolding goes to the 80 stored while folded, not to the 54 the model began with.
    m.SetCollapsed(false, true);
    EXPECT_EQ(m.Height(), 80);
}

TEST(CollapseModel, InstantFoldingAndResizeAnimation)
{
    CollapseModel m(100);
    m.SetCollapsed(true, true);
    EXPECT_FALSE(m.TimerRunning());
    EXPECT_TRUE(m.Collapsed());
    EXPECT_EQ(m.Height(), 18);
    m.SetCollapsed(false, true);
    EXPECT_EQ(m.Height(), 100);

    // While unfolded the new height is animated in either direction and the last step is cut
    // short: 120 goes to 125, and later 105 goes to 103.
    m.AnimateHeight(125);
    EXPECT_EQ(runTicks(m), (std::vector<int> { 110, 120, 125 }));
    m.AnimateHeight(103);
    EXPECT_EQ(runTicks(m), (std::vector<int> { 115, 105, 103 }));
    m.AnimateHeight(103); // the same height: nothing
    EXPECT_FALSE(m.TimerRunning());

    // A resize by the owner is remembered only while unfolded and at rest.
    m.Resized(90);
    EXPECT_EQ(m.ExpandedHeight(), 90);
    m.SetCollapsed(true, false);
    // No tick has run since the fold was requested, so the timer is still running. If 70 were
    // stored here, the next unfolding would stop short of 90.
    m.Resized(70);
    EXPECT_EQ(m.ExpandedHeight(), 90);
}

// The part before the first bar serves the unfolded state and the part after it the folded one. A
// hint without a bar serves both. Text after a second bar is dropped, and an empty first part
// stays empty instead of falling back to the other.
TEST(CollapseModel, HintParts)
{
    struct Case
    {
        const char* hint;
        bool collapsed;
        const char* part;
    } cases[] = {
        { "Свернуть|Раскрыть", false, "Свернуть" },
        { "Свернуть|Раскрыть", true, "Раскрыть" },
        { "Панель", false, "Панель" },
        { "Панель", true, "Панель" },
        { "A|B|C", true, "B" },
        { "|B", false, "" },
        { "", true, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollapseModel::HintPart(QString::fromUtf8(c.hint), c.collapsed).toStdString(), c.part) << c.hint;
}

// Builds a 200 by 120 window with one panel at its top. The window is left hidden, because folding
// before the first show takes a different path from folding afterwards.
class CollapsePanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto timer = std::make_unique<FakeTimer>();
        // The plain pointer has to be taken before the move, which leaves the unique_ptr empty.
        clock = timer.get();
        panel = new TCollapsePanel(window.get(), std::move(timer));
        panel->SetCaption(QStringLiteral("Информация"));
        QFont bold = panel->font();
        bold.setBold(true);
        panel->setFont(bold);
        panel->SetButtonHint(QStringLiteral("Свернуть|Раскрыть"));
        panel->SetExpandedHeight(54);
        auto* content = new QVBoxLayout(panel);
        content->addWidget(new QLabel(QStringLiteral("Строка 1"), panel));
        layout->addWidget(panel);
        // The stretch takes the room below the panel, so spare window height is not given to the
        // panel.
        layout->addStretch();
        window->resize(200, 120);
    }

    // Fires the clock until the panel stops it, noting the widget's height straight after each
    // expiry. No events are processed in between, so the resize has to happen within the expiry
    // itself.
    std::vector<int> tick()
    {
        std::vector<int> heights;
        for (int guard = 0; clock->IsActive() && guard < 100; ++guard) {
            clock->Fire();
            heights.push_back(panel->height());
        }
        return heights;
    }

    // Deleting the window also deletes the panel, its child; the pointers below are borrowed and
    // must not be deleted.
    std::unique_ptr<QWidget> window;
    TCollapsePanel* panel = nullptr;
    FakeTimer* clock = nullptr;
};

// Before the first show a fold takes effect at once, even though quick collapse is off. The layout
// pass that comes with showing must then leave the panel at 18.
TEST_F(CollapsePanelTest, FoldedBeforeShowingOpensAtHeaderHeightWithoutAnimation)
{
    panel->SetCollapsed(true);
    EXPECT_FALSE(clock->IsActive());
    EXPECT_TRUE(panel->Collapsed());
    EXPECT_EQ(panel->height(), 18);
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(panel->height(), 18);
    EXPECT_EQ(panel->Button()->toolTip(), QStringLiteral("Раскрыть"));
    panel->OnCollapserClick();
    EXPECT_EQ(clock->Interval(), 20);
    EXPECT_EQ(tick(), (std::vector<int> { 28, 38, 48, 54 }));
    EXPECT_EQ(panel->Button()->toolTip(), QStringLiteral("Свернуть"));
}

TEST_F(CollapsePanelTest, AnimatesOnTheClockAndHidesTheTooltipMeanwhile)
{
    window->show();
    QApplication::processEvents();
    ASSERT_EQ(panel->height(), 54);
    EXPECT_EQ(panel->Button()->toolTip(), QStringLiteral("Свернуть"));
    panel->Button()->click();
    EXPECT_TRUE(clock->IsActive());
    EXPECT_EQ(panel->Button()->toolTip(), QString());
    clock->Fire();
    EXPECT_EQ(panel->height(), 44);
    panel->Button()->click(); // ignored during the animation
    EXPECT_EQ(tick(), (std::vector<int> { 34, 24, 18 }));
    EXPECT_TRUE(panel->Collapsed());
    EXPECT_EQ(panel->Button()->toolTip(), QStringLiteral("Раскрыть"));
    // The ignored click must not restart the timer either, so the whole fold counts one start.
    EXPECT_EQ(clock->starts, 1);
    SaveScreenshot(*window, QStringLiteral("collapsepanel_folded"));

    panel->AnimateHeight(74); // folded: stored for the next unfolding only
    EXPECT_FALSE(clock->IsActive());
    EXPECT_EQ(panel->height(), 18);
    panel->SetCollapsed(false);
    // From 18 this takes six ticks: 28, 38, 48, 58, 68 and 74.
    tick();
    EXPECT_EQ(panel->height(), 74);
}

TEST_F(CollapsePanelTest, QuickCollapseAndWidthChanges)
{
    window->show();
    QApplication::processEvents();
    panel->SetQuickCollapse(true);
    panel->SetCollapsed(true);
    EXPECT_FALSE(clock->IsActive());
    EXPECT_EQ(panel->height(), 18);
    panel->SetCollapsed(false);
    EXPECT_EQ(panel->height(), 54);

    window->resize(320, 120);
    QApplication::processEvents();
    // The button follows the right edge: at a width of 320 it starts at x = 302 and leaves two
    // pixels free beside it.
    EXPECT_EQ(panel->Button()->geometry(), QRect(panel->width() - 18, 1, 16, 16));
    EXPECT_EQ(panel->ExpandedHeight(), 54); // a width change keeps the height
}

TEST_F(CollapsePanelTest, PaintsTheHeaderBandWithGlyph)
{
    QPixmap glyph(QSize(12, 12));
    glyph.fill(Qt::magenta); // lower-left pixel's colour becomes transparent
    {
        QPainter p(&glyph);
        p.fillRect(QRect(3, 3, 6, 6), Qt::darkGreen);
    }
    panel->SetGlyph(glyph);
    window->show();
    QApplication::processEvents();
    const QImage image = panel->grab().toImage();
    const QColor light = PaletteRgb(*panel, QPalette::Light);
    const QColor dark = PaletteRgb(*panel, QPalette::Dark);
    // Rows 0 and 17 are the first and last of the 18-pixel header, and x = 40 lies to the right of
    // the 12-pixel glyph.
    EXPECT_EQ(image.pixelColor(40, 0), light); // raised frame of the band
    EXPECT_EQ(image.pixelColor(40, 17), dark);
    // The point is (4, 4) within the glyph, inside the green square that covers 3 to 8 both ways.
    EXPECT_EQ(image.pixelColor(1 + 3 + 4, 1 + 4), QColor(Qt::darkGreen)); // glyph at band left + 3
    EXPECT_NE(image.pixelColor(1 + 3, 1), QColor(Qt::magenta)); // its key colour is transparent
    SaveScreenshot(*window, QStringLiteral("collapsepanel_open"));
}

// A column of panels as the pages stack them. A layout without room squeezes a panel only for the
// moment: its height is its own, it comes back when the room does, and folding and unfolding go to
// it. In a scrolling column the panels keep their heights and the column scrolls.
TEST(CollapsePanelColumn, SqueezedPanelsKeepTheirHeightsAndRecover)
{
    // Together 360 pixels: too much for the 150-pixel area used below, and 140 less than the
    // 500-pixel one.
    const std::vector<int> designed { 102, 117, 141 };
    struct Column
    {
        std::unique_ptr<QWidget> window;
        QWidget* area = nullptr; // the column's place in the window, sized by the test
        std::vector<TCollapsePanel*> panels;
    };
    // Builds the same column either directly in the window or inside a scroll area. The window
    // itself gets no layout, so the geometry a test gives the area stays as set.
    auto build = [&](bool scrolling) {
        Column c;
        c.window = std::make_unique<QWidget>();
        c.window->resize(200, 600);
        QWidget* holder = new QWidget(c.window.get());
        c.area = holder;
        if (scrolling) {
            auto* scroll = new QScrollArea(c.window.get());
            scroll->setFrameShape(QFrame::NoFrame);
            // The scroll area may now resize the holder along with its viewport, but not below the
            // holder's minimum size.
            scroll->setWidgetResizable(true);
            scroll->setWidget(holder);
            c.area = scroll;
        }
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (int height : designed) {
            auto* panel = new TCollapsePanel(holder);
            panel->SetQuickCollapse(true);
            panel->SetExpandedHeight(height);
            column->addWidget(panel);
            c.panels.push_back(panel);
        }
        column->addStretch(1);
        return c;
    };
    auto heights = [](const Column& c) {
        std::vector<int> h;
        for (const TCollapsePanel* panel : c.panels)
            h.push_back(panel->height());
        return h;
    };
    // The heights the panels would unfold to, which may differ from those on screen while the
    // column is squeezed.
    auto expanded = [](const Column& c) {
        std::vector<int> h;
        for (const TCollapsePanel* panel : c.panels)
            h.push_back(panel->ExpandedHeight());
        return h;
    };

    // First shown without room (as a page is before its window takes its placement), then given it.
    for (bool scrolling : { true, false }) {
        SCOPED_TRACE(scrolling ? "scrolling column" : "plain column");
        Column c = build(scrolling);
        c.area->setGeometry(0, 0, 200, 150);
        c.window->show();
        QApplication::processEvents();
        if (scrolling)
            EXPECT_EQ(heights(c), designed) << "the column scrolls instead";
        else
            EXPECT_LT(c.panels[2]->height(), 141) << "squeezed for the moment";
        EXPECT_EQ(expanded(c), designed);

        c.area->setGeometry(0, 0, 200, 500);
        QApplication::processEvents();
        EXPECT_EQ(heights(c), designed);

        c.area->setGeometry(0, 0, 200, 150);
        QApplication::processEvents();
        // Quick collapse completes both calls at once, so the panel folds and unfolds while the
        // column is still short of room.
        c.panels[0]->SetCollapsed(true);
        c.panels[0]->SetCollapsed(false);
        c.area->setGeometry(0, 0, 200, 500);
        QApplication::processEvents();
        EXPECT_EQ(heights(c), designed) << "unfolded to the designed height, not the squeezed one";
        EXPECT_EQ(expanded(c), designed);
    }

    // A free panel that its owner resizes takes the new height for the next unfolding.
    QWidget owner;
    auto* free = new TCollapsePanel(&owner);
    free->SetQuickCollapse(true);
    free->SetExpandedHeight(102);
    // Shown before the resize, because Qt delivers a resize event at once to a visible widget but
    // holds it back for a hidden one.
    owner.show();
    free->resize(180, 80);
    EXPECT_EQ(free->ExpandedHeight(), 80);
    free->SetCollapsed(true);
    free->SetCollapsed(false);
    EXPECT_EQ(free->height(), 80);
}
