/*
 * Checks the text steps used on monitor files: cutting a text into lines, reading decimal numbers,
 * and turning times of day into minutes that run on past midnight. The first two depend on their
 * argument alone, while the clock carries state from call to call, so the order of its calls
 * matters.
 */
#include "abpm/monitorfile.h"

#include <gtest/gtest.h>

using namespace abpm;

namespace {

TEST(MonitorText, LinesSplitAsTheStringListSplitsThem)
{
    using Lines = std::vector<std::string_view>;
    EXPECT_EQ(SplitLines(""), Lines {});
    EXPECT_EQ(SplitLines("a"), Lines { "a" });
    EXPECT_EQ(SplitLines("a\r\n"), Lines { "a" });
    // A break ends a line rather than opening one, so two breaks give two lines, not three.
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (Lines { "a", "" }));
    EXPECT_EQ(SplitLines("a\rb\nc\r\nd"), (Lines { "a", "b", "c", "d" }));
    EXPECT_EQ(SplitLines("a\n\rb"), (Lines { "a", "", "b" }));
}

TEST(MonitorText, Numbers)
{
    struct Case
    {
        std::string_view text;
        int32_t leading;
        bool whole;
        int32_t wholeValue;
    };
    const Case cases[] = {
        { "42", 42, true, 42 },
        { "  -17abc", -17, false, 0 },
        { "+8", 8, true, 8 },
        { "\t5 ", 5, false, 0 },
        { "", 0, false, 0 },
        { "-", 0, false, 0 },
        { "x1", 0, false, 0 },
        { "2147483647", 2147483647, true, 2147483647 },
        { "-2147483648", INT32_MIN, true, INT32_MIN },
        { "99999999999999999999", INT32_MAX, false, 0 },
        { "-99999999999999999999", INT32_MIN, false, 0 },
    };
    for (const Case& c : cases) {
        // Out-of-range digits saturate at the int32 limits here, whereas WholeNumber refuses them,
        // as it does trailing characters, even a space.
        EXPECT_EQ(LeadingNumber(c.text), c.leading) << c.text;
        int32_t value = 0;
        EXPECT_EQ(WholeNumber(c.text, value), c.whole) << c.text;
        EXPECT_EQ(value, c.wholeValue) << c.text;
    }
}

TEST(MonitorText, TimesThatStepBackGoOnToTheNextDay)
{
    TMinuteClock clock;
    EXPECT_EQ(clock.Next(1430), 1430);
    EXPECT_EQ(clock.Next(10), 1450);
    EXPECT_EQ(clock.Next(20), 1460);
    EXPECT_EQ(clock.Next(20), 1460); // an equal time is no step back
    // Compared with the previous time as given, 20, not with the returned 1460, so no further day
    // is added: 1420 + 1440 = 2860.
    EXPECT_EQ(clock.Next(1420), 2860);
    EXPECT_EQ(clock.Next(30), 2910);
    EXPECT_EQ(clock.Next(INT32_MAX), INT32_MAX); // far-out values stay in range
    EXPECT_EQ(clock.Next(0), 4320); // one day per step back, however far back
}

} // namespace
