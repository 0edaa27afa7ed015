#include "core/progresspacer.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/scriptedclock.h"

namespace {

using core::ProgressPacer;
using Start = ProgressPacer::Start;
using testsupport::ScriptedClock;

TEST(ProgressPacer, EachStartPlacesTheFirstReportAndTheIntervalIsStrict)
{
    const struct
    {
        const char* name;
        Start start;
        std::vector<std::uint32_t> ticks; // the first is read when the pacer is made, but by AtOnce
        std::vector<bool> due; // the answers of Due() at the following ticks
    } cases[] = {
        { "waits: nothing in the first interval", Start::Waits, { 1000, 1050, 1100, 1101, 1150, 1201, 1202 },
            { false, false, true, false, false, true } },
        { "at once: the first check reports", Start::AtOnce, { 5, 105, 106, 150, 207 },
            { true, false, true, false, true } },
        { "at once: a first check late in time", Start::AtOnce, { 90000, 90001, 90101 }, { true, false, true } },
        { "holds off: then every check", Start::HoldsOff, { 0, 60, 100, 101, 102, 102, 5000 },
            { false, false, true, true, true, true } },
        { "waits across the wrap of the tick", Start::Waits, { 0xFFFFFFF0u, 0xFFFFFFFFu, 0x50u, 0x55u, 0xB9u, 0xBAu },
            { false, false, true, false, true } },
        { "holds off across the wrap", Start::HoldsOff, { 0xFFFFFFC0u, 0x24u, 0x25u, 0x30u }, { false, true, true } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedClock clock { c.ticks };
        ProgressPacer pacer(c.start, clock.Bind());
        const std::size_t madeReads = c.start == Start::AtOnce ? 0 : 1;
        EXPECT_EQ(clock.Reads, madeReads);
        std::vector<bool> answers;
        while (clock.Reads < c.ticks.size())
            answers.push_back(pacer.Due());
        EXPECT_EQ(answers, c.due);
        EXPECT_EQ(clock.Reads, madeReads + c.due.size()) << "one reading per check";
    }
}

TEST(ProgressPacer, RestartCountsTheIntervalFromItsOwnReading)
{
    // A report outside the pace at 90 (after the start at 0): the next is due only after 190.
    ScriptedClock clock { { 0, 90, 150, 190, 191, 250, 260, 291 } };
    ProgressPacer pacer(Start::Waits, clock.Bind());
    pacer.Restart();
    EXPECT_FALSE(pacer.Due()); // 150
    EXPECT_FALSE(pacer.Due()); // 190
    EXPECT_TRUE(pacer.Due()); // 191
    // A report whose own duration does not count: checked at 250, ended at 260.
    EXPECT_FALSE(pacer.Due()); // 250
    pacer.Restart(); // 260
    EXPECT_FALSE(pacer.Due()); // 291: 31 after the restart
    EXPECT_EQ(clock.Reads, clock.Ticks.size());
}

TEST(ProgressPacer, WithoutAClockItReadsTheSystemTick)
{
    ProgressPacer atOnce(Start::AtOnce);
    EXPECT_TRUE(atOnce.Due());
}

} // namespace
