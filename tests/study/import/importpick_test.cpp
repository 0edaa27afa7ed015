#include "study/import/importpick.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/datetime.h"

namespace {

TEST(ImportPickItems, JoinableFragmentsAroundThePickedOne)
{
    const TDateTime day = core::EncodeDate(2024, 3, 5);
    const auto item = [day](double startHours, std::int32_t lengthSeconds, std::int32_t rate) {
        TImportPickItem i;
        i.Selected = true;
        i.Start = day + startHours / 24.0;
        i.Length = lengthSeconds;
        i.Rate = rate;
        return i;
    };
    struct Case
    {
        const char* Name;
        std::vector<TImportPickItem> Items;
        std::int32_t Picked;
        std::vector<bool> Selected;
    };
    const Case cases[] = {
        // The second starts two hours after the first ends, the third two days later.
        { "two hours and two days", { item(0, 3600, 250), item(3, 3600, 250), item(51, 3600, 250) }, 0,
            { true, true, false } },
        { "walk towards the earlier ones", { item(0, 3600, 250), item(3, 3600, 250), item(51, 3600, 250) }, 2,
            { false, false, true } },
        { "another rate", { item(0, 3600, 250), item(2, 3600, 500), item(4, 3600, 250) }, 0, { true, false, true } },
        // The gap is measured from the last selected item, so a skipped item does not bridge.
        { "chain through the selected", { item(0, 3600, 250), item(20, 3600, 500), item(26, 3600, 250) }, 0,
            { true, false, false } },
        // A file that overlaps the last selected one is no continuation of it (a copy of the
        // recording, say): joined, it would put time out of step.
        { "overlap", { item(0, 3600, 250), item(0.5, 3600, 250), item(1, 60, 250) }, 0, { true, false, true } },
        { "just under a day", { item(0, 0, 250), item(24 - 1.0 / 3600, 60, 250) }, 0, { true, true } },
        { "a day exactly", { item(0, 0, 250), item(24, 60, 250) }, 0, { true, false } },
        { "picked outside", { item(0, 0, 250), item(100, 60, 250) }, -1, { true, true } },
    };
    for (const Case& c : cases) {
        std::vector<TImportPickItem> items = c.Items;
        SelectJoinableFragments(items, c.Picked);
        std::vector<bool> selected;
        for (const TImportPickItem& i : items)
            selected.push_back(i.Selected);
        EXPECT_EQ(selected, c.Selected) << c.Name;
    }
    EXPECT_EQ(ImportPickItemGap(item(3, 60, 250), item(1, 3600, 250)), 3600);
    EXPECT_EQ(ImportPickItemGap(item(1, 3600, 250), item(3, 60, 250)), 7200 - 60);
}

} // namespace
