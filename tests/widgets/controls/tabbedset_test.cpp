/*
 * Tests a strip of tabs on two levels. Strip feeds TabbedSetModel with fixed widths, so layout,
 * scrolling, selection and hit tests can be worked out by hand. TabbedSetTest then drives the real
 * TTabbedSet with list operations, mouse presses, scroller steps and shortcut events, and records
 * the selected index at every OnClick. Both use a strip 185 pixels wide, so with 40 pixel tabs the
 * same positions apply: starts at 14 and 63, two tabs shown once the scroller is needed.
 */
#include "widgets/controls/tabbedset.h"

#include <vector>

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QShortcutEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "widgets/controls/updownbuttons.h"
#include "componenttestkit.h"

using namespace componenttest;

namespace {

// A strip over fixed tab widths.
struct Strip
{
    // The model reads this list through callbacks that hold the address of the Strip, so a Strip
    // must stay where it was built; a copy would still refer to the original.
    std::vector<int> widths;
    TabbedSetModel model;

    // The callbacks supply the tab count and the width of one tab, with 0 for an index outside the
    // list. The default width of 185 puts the last usable x at 180.
    explicit Strip(std::vector<int> w, int width = 185)
        : widths(std::move(w))
        , model([this] { return static_cast<int>(widths.size()); },
              [this](
                  int i) { return i >= 0 && i < static_cast<int>(widths.size()) ? widths[static_cast<size_t>(i)] : 0; })
    {
        model.Width = width;
        // Without a window a selection does not scroll the strip, so the flag is set here and one
        // test clears it on purpose.
        model.WindowExists = true;
        model.ClientHeight = 22;
    }

    // The empty callback means that nobody is asked for permission.
    void select(int v) { model.SetTabIndex(v, {}); }
};

} // namespace

TEST(TabbedSetModel, LaysTabsOutBetweenTheMargins)
{
    Strip s({ 40, 40, 40, 40 });
    // start 14; each tab takes its width + 9: 14, 63, 112, 161 -> the fourth ends at 210 > 180
    EXPECT_EQ(s.model.CalcTabPositions(14, 180, 0), 3);
    EXPECT_EQ(s.model.Positions(), (std::vector<TabPosition> { { 14, 40 }, { 63, 40 }, { 112, 40 } }));
    // Starting at tab 2, two tabs remain and both fit. Positions describe the shown tabs, so the
    // first entry is tab 2, placed at 14 again.
    EXPECT_EQ(s.model.CalcTabPositions(14, 180, 2), 2);
    EXPECT_EQ(s.model.Positions().front(), (TabPosition { 14, 40 }));
    EXPECT_EQ(s.model.CountFitting(14, 180, 0), 3);
    // With no room between start and end, no tab is laid out.
    EXPECT_EQ(s.model.CalcTabPositions(14, 14, 0), 0);

    // The least width is a margin of 5 on both sides plus 49 for each tab: 206 for four tabs. Two
    // tabs with room for the scroller need 5 + 98 + 5 + 34 = 142.
    EXPECT_EQ(s.model.MinClientRect(), QRect(0, 0, 5 + 4 * 49 + 5, 22));
    EXPECT_EQ(s.model.MinClientRect(2, true), QRect(0, 0, 5 + 2 * 49 + 5 + 34, 22));
    // A count beyond the number of tabs is treated as all of them.
    EXPECT_EQ(s.model.MinClientRect(99, false), s.model.MinClientRect());
}

TEST(TabbedSetModel, ScrollerAppearsWhenTabsDoNotFit)
{
    Strip empty({});
    empty.model.Layout();
    EXPECT_EQ(empty.model.VisibleTabs(), 0);
    EXPECT_FALSE(empty.model.Scroller().visible);

    Strip s({ 40, 40, 40, 40 });
    s.model.Layout();
    // Not all fit: the last usable x shrinks by the scroller's width - 4 (180 - 26 = 154).
    EXPECT_TRUE(s.model.Scroller().visible);
    // With 154 as the limit, two tabs end at 112 including their gap and a third would end at 161,
    // so two are shown. The scroller then runs up to 4 - 2 = 2.
    EXPECT_EQ(s.model.VisibleTabs(), 2);
    EXPECT_EQ(s.model.Scroller().maximum, 2);
    EXPECT_EQ(s.model.Scroller().left, 185 - 30 - 2);
    s.model.SetFirstIndex(2);
    // The scroller's position is read after a new layout, which brings it in line with the first
    // index.
    s.model.Layout();
    EXPECT_EQ(s.model.Scroller().position, 2);
    // Both refusals leave the first index at 2, as the check below shows.
    EXPECT_FALSE(s.model.SetFirstIndex(4)); // beyond the last tab: ignored
    EXPECT_FALSE(s.model.SetFirstIndex(-1));
    EXPECT_EQ(s.model.FirstIndex(), 2);

    s.model.SizeChanged(400); // everything fits now: from the first tab, no scroller
    s.model.Layout();
    EXPECT_EQ(s.model.FirstIndex(), 0);
    EXPECT_EQ(s.model.VisibleTabs(), 4);
    EXPECT_FALSE(s.model.Scroller().visible);
}

TEST(TabbedSetModel, SelectionBringsTheTabIntoView)
{
    Strip s({ 40, 40, 40, 40, 40, 40 });
    s.model.Layout();
    ASSERT_EQ(s.model.VisibleTabs(), 2);
    // Tabs 0 and 1 are shown. To make tab 4 the last of two visible tabs, the strip has to start
    // at 3.
    s.select(4); // right of the shown tabs: it becomes the last shown one
    s.model.Layout();
    EXPECT_EQ(s.model.FirstIndex(), 3);
    EXPECT_EQ(s.model.FirstIndex() + s.model.VisibleTabs() - 1, 4);
    s.select(1); // left of them: the first shown one
    EXPECT_EQ(s.model.FirstIndex(), 1);

    Strip early({ 40, 40, 40, 40, 40, 40 });
    // The selection itself may be made early, but the strip stays at its first tab.
    early.model.WindowExists = false;
    early.select(5);
    EXPECT_EQ(early.model.FirstIndex(), 0); // no window yet

    // A selected tab wider than the strip starts the strip rather than lying past it.
    Strip wide({ 40, 400 });
    wide.model.Layout();
    wide.select(1);
    EXPECT_EQ(wide.model.FirstIndex(), 1);
}

TEST(TabbedSetModel, SelectionRulesAndWrapping)
{
    Strip s({ 10, 10, 10 });
    using Sel = TabbedSetModel::Selection;
    // A new model has no selection, which is index -1, so selecting -1 changes nothing. An index
    // equal to the count and anything below -1 are out of bounds.
    EXPECT_EQ(s.model.SetTabIndex(-1, {}), Sel::Unchanged);
    EXPECT_EQ(s.model.SetTabIndex(3, {}), Sel::OutOfBounds);
    EXPECT_EQ(s.model.SetTabIndex(-2, {}), Sel::OutOfBounds);
    // A refusal keeps the old index, and the callback is given the index that is about to be
    // selected.
    EXPECT_EQ(s.model.SetTabIndex(1, [](int) { return false; }), Sel::Refused);
    EXPECT_EQ(s.model.TabIndex(), -1);
    EXPECT_EQ(s.model.SetTabIndex(1, [](int tab) { return tab == 1; }), Sel::Changed);
    EXPECT_EQ(s.model.SetTabIndex(1, {}), Sel::Unchanged);

    // Stepping wraps at both ends. With no selection, forward starts at the first tab and backward
    // at the last.
    struct Case
    {
        int from;
        bool forward;
        int to;
    } cases[] = { { 2, true, 0 }, { 0, false, 2 }, { -1, true, 0 }, { -1, false, 2 }, { 1, true, 2 } };
    for (const Case& c : cases) {
        s.model.SetTabIndex(c.from, {});
        EXPECT_EQ(s.model.NextIndex(c.forward), c.to) << c.from << " " << c.forward;
    }
    Strip one({ 10 });
    // With a single tab there is nowhere to go. The result -2 differs from -1, which is a legal
    // "no selection".
    EXPECT_EQ(one.model.NextIndex(true), -2);
}

TEST(TabbedSetModel, MouseSlopAndHitTests)
{
    Strip s({ 40, 40 });
    s.model.TabHeight = 17;
    s.model.Layout();
    // tab 0 at 14..54, tab 1 at 63..103
    struct Case
    {
        int x, y, tab;
    } cases[] = {
        { 11, 2, 0 }, // 3 pixels left of the start, upper half
        { 10, 2, -1 },
        { 10, 12, 0 }, // 4 pixels in the lower half
        { 58, 12, 0 },
        { 59, 2, -1 }, // between the tabs, out of both slops of the upper half
        { 60, 2, 1 },
        { 59, 12, 1 },
        { 30, 18, -1 }, // below h
        { 30, 17, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.model.TabAtMouse(QPoint(c.x, c.y)), c.tab) << c.x << "," << c.y;
    // ItemAtPos has no such slop: x = 58 is a miss here, although TabAtMouse finds tab 0 there in
    // the lower half.
    EXPECT_EQ(s.model.ItemAtPos(QPoint(63, 5)), 1);
    EXPECT_EQ(s.model.ItemAtPos(QPoint(58, 5)), -1);
    EXPECT_EQ(s.model.ItemAtPos(QPoint(20, 23)), -1); // below the client height
    // Built from two corner points, both inside the rectangle: it reaches from one pixel left of
    // the start, 62, to 63 + 40 = 103.
    EXPECT_EQ(s.model.ItemRect(1), QRect(QPoint(62, 2), QPoint(103, 14)));
    EXPECT_TRUE(s.model.ItemRect(2).isEmpty());
}

class TabbedSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // Without margins the set gets the full 185 pixels of the window, which the expected
        // positions depend on.
        layout->setContentsMargins(0, 0, 0, 0);
        set = new TTabbedSet(window.get());
        layout->addWidget(set);
        // The index is read inside the handler, so the records also show that the selection is
        // already in place when OnClick runs.
        QObject::connect(set, &TTabbedSet::OnClick, [this] { clicks.push_back(set->TabIndex()); });
        window->resize(185, 22);
    }

    // Owner-drawn tabs take their width from the measuring callback, which frees the expected
    // positions from the font of the machine.
    void useFixedWidths(int width)
    {
        set->SetTabStyle(TTabbedSet::tsOwnerDraw);
        set->OnMeasureTab = [width](TTabbedSet&, int, int& w) { w = width; };
    }

    // Sends just the press, with no release, so a tab has to be selected on the press. sendEvent
    // delivers it at once, before this method returns.
    void click(int x, int y)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), set->mapToGlobal(QPointF(x, y)), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(set, &press);
    }

    std::unique_ptr<QWidget> window;
    TTabbedSet* set = nullptr;
    std::vector<int> clicks;
};

TEST_F(TabbedSetTest, OutOfBoundsIsAnErrorOfTheCall)
{
    // Selecting the current index, here none, counts as success. On an empty list index 0 is
    // already out of bounds.
    EXPECT_TRUE(set->SetTabIndex(-1));
    EXPECT_FALSE(set->SetTabIndex(0));
    EXPECT_EQ(set->LastError(), QStringLiteral("Tab index out of bounds"));
    set->Tabs().Add(QStringLiteral("Кластеры"));
    EXPECT_TRUE(set->SetTabIndex(0));
    EXPECT_FALSE(set->SetTabIndex(1));
    EXPECT_FALSE(set->SetTabIndex(-2));
    EXPECT_EQ(set->TabIndex(), 0);
    // One entry: neither the failed calls nor the unchanged selection raised OnClick.
    EXPECT_EQ(clicks, (std::vector<int> { 0 }));
}

TEST_F(TabbedSetTest, OnChangeCanVetoTheSelection)
{
    set->SetTabList({ QStringLiteral("Эталонный квант"), QStringLiteral("Текущий квант") });
    // SetTabList selects the first tab by itself, whereas AddStrings, used in a later test, leaves
    // the selection empty.
    EXPECT_EQ(set->TabIndex(), 0);
    std::vector<int> asked;
    set->OnChange = [&asked](TTabbedSet&, int newTab, bool& allow) {
        asked.push_back(newTab);
        allow = false;
    };
    clicks.clear();
    // A veto is not an error: the call returns true, yet the index stays and OnClick does not run.
    // A caller that needs to know must read TabIndex.
    EXPECT_TRUE(set->SetTabIndex(1));
    EXPECT_EQ(set->TabIndex(), 0);
    EXPECT_TRUE(clicks.empty());
    set->OnChange = nullptr;
    set->SelectNext(true);
    EXPECT_EQ(set->TabIndex(), 1);
    set->SelectNext(true);
    EXPECT_EQ(set->TabIndex(), 0);
    set->SelectNext(false);
    EXPECT_EQ(set->TabIndex(), 1);
    // The handler was asked once, with the wanted index; after it was removed the later steps went
    // through unasked.
    EXPECT_EQ(asked, (std::vector<int> { 1 }));
}

TEST_F(TabbedSetTest, ListOperationsKeepTheSelectionConsistent)
{
    set->Tabs().AddStrings({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    EXPECT_EQ(set->TabIndex(), -1);
    set->SetTabIndex(2);
    clicks.clear();
    // Three tabs with C selected at index 2 become Z, A, B, C, so the index moves to 3 with no
    // click, since the selected tab is the same.
    set->Tabs().Insert(0, QStringLiteral("Z")); // before the selected tab: the same caption stays selected
    EXPECT_EQ(set->TabIndex(), 3);
    EXPECT_EQ(set->Tabs().Strings(set->TabIndex()), QStringLiteral("C"));
    EXPECT_TRUE(clicks.empty());
    // C goes and leaves Z, A, B. Another tab, B at index 2, is now selected, and that is why
    // OnClick runs here but not after the insertion.
    set->Tabs().Delete(3); // the selected last tab: the new last one, with OnClick
    EXPECT_EQ(set->TabIndex(), 2);
    EXPECT_EQ(clicks, (std::vector<int> { 2 }));
    // Removing Z leaves A and B, so index 2 no longer exists and the selection ends on 1, the last
    // tab.
    set->Tabs().Delete(0); // an earlier tab: the index stays
    EXPECT_EQ(set->TabIndex(), 1);
    EXPECT_FALSE(set->Tabs().Delete(5));
    EXPECT_FALSE(set->Tabs().Insert(-1, QStringLiteral("X")));
    set->Tabs().Clear();
    EXPECT_EQ(set->TabIndex(), -1);
    EXPECT_EQ(set->VisibleTabs(), 0);
    EXPECT_FALSE(set->Scroller()->isVisible());
}

TEST_F(TabbedSetTest, ClicksSelectWithSlopAndTheScrollerScrolls)
{
    // The widths are fixed before the tabs are added and before the window is shown, so the layout
    // checked below uses them.
    useFixedWidths(40);
    set->SetTabList(
        { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5") });
    window->show();
    QApplication::processEvents();
    ASSERT_EQ(set->width(), 185);
    EXPECT_EQ(set->VisibleTabs(), 2);
    EXPECT_TRUE(set->Scroller()->isVisible());
    // Five tabs with two of them visible let the strip scroll by 3.
    EXPECT_EQ(set->Scroller()->Maximum(), 3);
    EXPECT_EQ(set->Scroller()->x(), 185 - 30 - 2);

    click(63 - 3, 2); // tab 1, 3 pixels left of its start in the upper half
    EXPECT_EQ(set->TabIndex(), 1);
    // At x = 30 the press would hit tab 0 if it were higher up; the unchanged index 1 shows that
    // it was ignored.
    click(30, set->EffectiveTabHeight() + 1); // below the tabs
    EXPECT_EQ(set->TabIndex(), 1);

    set->Scroller()->Step(+1);
    EXPECT_EQ(set->FirstIndex(), 1);
    set->Scroller()->Step(+1);
    set->Scroller()->Step(+1);
    set->Scroller()->Step(+1); // held at the end of its range
    EXPECT_EQ(set->FirstIndex(), 3);
    // With the strip scrolled by 3, the first tab on screen is tab 3, so a press near the left
    // edge selects that one.
    click(20, 2);
    EXPECT_EQ(set->TabIndex(), 3);
    SaveScreenshot(*window, QStringLiteral("tabbedset_scrolled"));
}

TEST_F(TabbedSetTest, PaintsTabsWithSlantedEdges)
{
    set->SetSelectedColor(Qt::white);
    set->SetUnselectedColor(QColor(212, 208, 200));
    set->SetTabList({ QStringLiteral("Кластеры"), QStringLiteral("Семейства"), QStringLiteral("Комплексы") });
    set->SetTabIndex(1);
    window->resize(300, 22);
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(set->VisibleTabs(), 3);
    EXPECT_FALSE(set->Scroller()->isVisible());
    const QImage image = set->grab().toImage();
    // Positions are indexed by shown tab. This matches the tab index here because the strip starts
    // at tab 0.
    const TabPosition selected = set->Model().Positions()[1];
    const int h = set->EffectiveTabHeight();
    EXPECT_EQ(image.pixelColor(selected.start + 1, h / 2 + 4), QColor(Qt::white)); // body, left of the caption
    const TabPosition other = set->Model().Positions()[0];
    EXPECT_EQ(image.pixelColor(other.start + 1, h / 2 + 4), QColor(212, 208, 200));
    EXPECT_EQ(image.pixelColor(other.start + 1, h - 1), PaletteRgb(*set, QPalette::Shadow)); // base line
    SaveScreenshot(*window, QStringLiteral("tabbedset"));

    QWidget ownerDraw;
    ownerDraw.resize(220, 22);
    auto* drawn = new TTabbedSet(&ownerDraw);
    drawn->resize(220, 22);
    drawn->SetTabStyle(TTabbedSet::tsOwnerDraw);
    drawn->SetTabHeight(20);
    // Widths of 30, 40 and 50 with their gaps end at 161, which fits into 220, so all three tabs
    // are painted.
    drawn->OnMeasureTab = [](TTabbedSet&, int index, int& w) { w = 30 + 10 * index; };
    std::vector<int> drawnTabs;
    drawn->OnDrawTab = [&drawnTabs](TTabbedSet&, QPainter& canvas, const QRect& r, int index, bool selected) {
        drawnTabs.push_back(index);
        canvas.fillRect(r.adjusted(2, 2, -2, -2), selected ? Qt::yellow : Qt::cyan);
    };
    drawn->SetTabList({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    ownerDraw.show();
    QApplication::processEvents();
    // Forgets the painting caused by showing the window, so that the list holds just the tabs
    // drawn for the screenshot.
    drawnTabs.clear();
    SaveScreenshot(ownerDraw, QStringLiteral("tabbedset_ownerdraw"));
    EXPECT_EQ(drawnTabs, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(drawn->EffectiveTabHeight(), 20);
    // A height of 1 is refused and the former 20 stays in force.
    EXPECT_FALSE(drawn->SetTabHeight(1));
    EXPECT_EQ(drawn->TabHeight(), 20);
}

TEST_F(TabbedSetTest, AcceleratorSelectsTheFirstTabWithIt)
{
    set->SetTabList({ QStringLiteral("&Кластеры"), QStringLiteral("&Семейства"), QStringLiteral("Ко&мплексы") });
    ASSERT_EQ(set->TabIndex(), 0);
    // mnemonic() turns the letter after the ampersand into a key sequence, and the event is sent
    // straight to the set, so no real key press or focus is needed.
    QShortcutEvent family(QKeySequence::mnemonic(QStringLiteral("&Семейства")), 0);
    EXPECT_TRUE(QApplication::sendEvent(set, &family));
    EXPECT_EQ(set->TabIndex(), 1);
    // The marked letter stands in the middle of the caption, so the match has to follow the
    // ampersand and not the first letter, which tab 0 uses.
    QShortcutEvent complexes(QKeySequence::mnemonic(QStringLiteral("Ко&мплексы")), 0);
    QApplication::sendEvent(set, &complexes);
    EXPECT_EQ(set->TabIndex(), 2);
}
