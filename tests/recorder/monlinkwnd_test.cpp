// The link-order window: the order list, its rules, and what "Ok" stores and passes on.
#include "recorder/monlinkwnd.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "study/research/research.h"
#include "support/pagecontextkit.h"
#include "support/widgetevents.h"
#include "fakerecorderdvx.h"

namespace {

// Stands in for the recorder and keeps the arguments of every DvxFindOrder call, so a test can
// check both the ranks passed and how often the call was made.
class OrderDvx : public IDvx
{
public:
    // One entry per call, in parameter order: usb, comA, comB, bth. The bytes are widened to int,
    // so a failed comparison prints numbers rather than characters.
    std::vector<std::array<int, 4>> Orders;
    void DvxFindOrder(std::uint8_t usb, std::uint8_t comA, std::uint8_t comB, std::uint8_t bth) override
    {
        Orders.push_back({ usb, comA, comB, bth });
    }
};

// Reads text and tick from the list widget itself, top row first, so a test sees what is displayed
// and not what the model holds.
std::vector<std::pair<QString, bool>> Items(const TMonLinkWnd& wnd)
{
    std::vector<std::pair<QString, bool>> items;
    for (int row = 0; row < wnd.ListOrder->count(); ++row)
        items.emplace_back(wnd.ListOrder->item(row)->text(), wnd.ListOrder->item(row)->checkState() == Qt::Checked);
    return items;
}

TLinkOrder StoredOrder(TSettingsStore& store)
{
    // Zeroed first, so bytes the read does not fill have a known value. All zeros has no kind
    // ticked and cannot match the order expected after Ok.
    TLinkOrder order {};
    store.readBinaryInSection("Preference", "QueryOrder", order.data(), order.size());
    return order;
}

// Google Test builds a new fixture for each test, so dvx.Orders starts empty. The windows are
// locals of the test bodies and are gone before the study and dvx they were given.
struct MonLinkWindow : ::testing::Test
{
    testsupport::PageContextKit kit;
    TResearch study;
    OrderDvx dvx;
};

TEST_F(MonLinkWindow, MovingBluetoothUpStoresTheOrderAndPassesItsRanks)
{
    TMonLinkWnd wnd(kit.Context(study), dvx);
    // The default order: kinds 0, 3, 2 ticked, then kind 1 unticked.
    EXPECT_EQ(Items(wnd),
        (std::vector<std::pair<QString, bool>> { { MonLinkKindText(0), true }, { MonLinkKindText(3), true },
            { MonLinkKindText(2), true }, { MonLinkKindText(1), false } }));
    EXPECT_FALSE(wnd.ButtonUp->isEnabled());
    EXPECT_TRUE(wnd.ButtonDn->isEnabled());
    // The box is disabled yet ticked, and its state is still stored on Ok, as the LoadSignals
    // check below shows.
    EXPECT_FALSE(wnd.CheckSignals->isEnabled());
    EXPECT_TRUE(wnd.CheckSignals->isChecked());

    wnd.ListOrder->setCurrentRow(1);
    EXPECT_TRUE(wnd.ButtonUp->isEnabled());
    wnd.ButtonUp->click();
    // The selection follows the moved entry, so repeated clicks would keep moving the same kind.
    EXPECT_EQ(wnd.ListOrder->currentRow(), 0);
    EXPECT_EQ(wnd.ListOrder->item(0)->text(), MonLinkKindText(3));
    wnd.CheckFastBT->setChecked(false);
    wnd.ButtonOk->click();
    EXPECT_EQ(wnd.result(), 1);
    // Each byte is one list position: the low bits hold the kind and 0x80 marks it as ticked. So
    // 0x83 is kind 3 ticked in first place, and 0x01 is kind 1 unticked in last place.
    EXPECT_EQ(StoredOrder(kit.Store), (TLinkOrder { 0x83, 0x80, 0x82, 0x01 }));
    EXPECT_EQ(kit.Settings.LinkOrder, (TLinkOrder { 0x83, 0x80, 0x82, 0x01 }));
    EXPECT_FALSE(kit.Settings.FastBtInquiry);
    // Both variables start as the opposite of the expected value, so a read that leaves them alone
    // fails the test.
    bool fast = true;
    bool loadSignals = false;
    ASSERT_TRUE(kit.Store.openSection("Preference", false));
    EXPECT_TRUE(kit.Store.readBool("FastBtInquiry", fast));
    EXPECT_TRUE(kit.Store.readBool("LoadSignals", loadSignals));
    kit.Store.closeSection();
    EXPECT_FALSE(fast);
    EXPECT_TRUE(loadSignals);
    ASSERT_EQ(dvx.Orders.size(), 1u);
    // A rank is the position plus one, or 0 for an unticked kind. Kind 3 (bth) at position 0 gives
    // 1, kind 0 (usb) at position 1 gives 2, kind 2 (comB) at position 2 gives 3, and the unticked
    // kind 1 (comA) gives 0.
    EXPECT_EQ(dvx.Orders[0], (std::array<int, 4> { 2, 0, 3, 1 }));
}

TEST_F(MonLinkWindow, TheLastSearchedKindCannotBeCleared)
{
    TMonLinkWnd wnd(kit.Context(study), dvx);
    // Clearing two of the three searched kinds is allowed; the third stays ticked.
    wnd.ListOrder->item(0)->setCheckState(Qt::Unchecked);
    wnd.ListOrder->item(1)->setCheckState(Qt::Unchecked);
    wnd.ListOrder->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(wnd.ListOrder->item(2)->checkState(), Qt::Checked);
    // The refused change also selects the row it was tried on.
    EXPECT_EQ(wnd.ListOrder->currentRow(), 2);
    // Unticking drops only the 0x80 bit; the kinds keep their positions.
    EXPECT_EQ(wnd.Model.Order, (TLinkOrder { 0x00, 0x03, 0x82, 0x01 }));
    // Another kind ticked first: now the last one may go.
    wnd.ListOrder->item(3)->setCheckState(Qt::Checked);
    wnd.ListOrder->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(wnd.Model.Order, (TLinkOrder { 0x00, 0x03, 0x02, 0x81 }));
    EXPECT_TRUE(IsLinkOrderValid(wnd.Model.Order));
}

TEST_F(MonLinkWindow, DefaultThenCancelChangesNothing)
{
    // Differs from the default in both order and ticks, so the effect of the Default button can be
    // seen and an unwanted write to the settings would show.
    kit.Settings.LinkOrder = { 0x01, 0x82, 0x03, 0x00 };
    kit.Settings.FastBtInquiry = false;
    kit.Settings.LoadSignals = false;
    TMonLinkWnd wnd(kit.Context(study), dvx);
    testsupport::Child<QPushButton>(wnd, "ButtonDefault")->click();
    EXPECT_EQ(Items(wnd)[0], std::make_pair(MonLinkKindText(0), true));
    EXPECT_TRUE(wnd.CheckFastBT->isChecked());
    // Left as it was.
    EXPECT_FALSE(wnd.CheckSignals->isChecked());
    wnd.ButtonCancel->click();
    // Cancel ends with 2 and Ok with 1, so a caller must compare with 1; a test for non-zero would
    // accept both.
    EXPECT_EQ(wnd.result(), 2);
    // Default altered only the window's own state; the settings keep their values unless Ok is
    // pressed.
    EXPECT_EQ(kit.Settings.LinkOrder, (TLinkOrder { 0x01, 0x82, 0x03, 0x00 }));
    EXPECT_FALSE(kit.Settings.FastBtInquiry);
    EXPECT_TRUE(dvx.Orders.empty());
    // Passes when the section cannot be opened or when it holds no QueryOrder value.
    EXPECT_FALSE(kit.Store.openSection("Preference", false) && kit.Store.valueExists("QueryOrder"));
}

TEST_F(MonLinkWindow, StoredOrdersAreShownAsStoredUnlessTheyCannotBe)
{
    struct Case
    {
        TLinkOrder Stored;
        std::vector<int> Kinds; // the kinds the list shows
    };
    // The sum is taken over the kinds without the 0x80 bit. 3+3+0+0 is 6 and passes, 0+1+2+2 is 5
    // and fails. 0x86 with three 0x80 also sums to 6, so only the limit on the kind rejects it.
    const Case cases[] = {
        // A repeated kind whose numbers still add up to 6 passes the check and is shown twice.
        { { 0x83, 0x83, 0x80, 0x80 }, { 3, 3, 0, 0 } },
        { { 0x82, 0x82, 0x81, 0x81 }, { 2, 2, 1, 1 } },
        // Nothing searched, a wrong sum, or a kind above 3: the default order.
        { { 0x00, 0x01, 0x02, 0x03 }, { 0, 3, 2, 1 } },
        { { 0x80, 0x81, 0x82, 0x82 }, { 0, 3, 2, 1 } },
        { { 0x86, 0x80, 0x80, 0x80 }, { 0, 3, 2, 1 } },
    };
    for (const Case& c : cases) {
        // Must be set before the window is built, since the constructor loads the order; hence a
        // new window for each case.
        kit.Settings.LinkOrder = c.Stored;
        TMonLinkWnd wnd(kit.Context(study), dvx);
        std::vector<int> kinds;
        for (int position = 0; position < 4; ++position)
            kinds.push_back(wnd.Model.Kind(position));
        EXPECT_EQ(kinds, c.Kinds);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(wnd.ListOrder->item(row)->text(), MonLinkKindText(c.Kinds[row]));
    }
}

TEST_F(MonLinkWindow, TheFastSearchIsOfferedFromMajorVersionSixOn)
{
    TMonLinkWnd wnd(kit.Context(study), dvx);
    // This system always reports six or more.
    EXPECT_TRUE(wnd.CheckFastBT->isEnabled());
    EXPECT_TRUE(wnd.CheckFastBT->toolTip().isEmpty());

    // The window uses the version of the running system, so the older case is tried on the model
    // directly, with major version 5 passed in.
    TMonLinkModel model;
    TAppSettings settings;
    model.Load(settings, 5);
    EXPECT_FALSE(model.FastBtEnabled);
    // Forced on, so the check below proves that SetDefault clears it for version 5 and does not
    // merely leave it off.
    model.FastBt = true;
    model.SetDefault(5);
    EXPECT_FALSE(model.FastBt);
}

} // namespace
