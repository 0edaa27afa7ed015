// The pulse-oximeter library's wrapper over the stand-in library of the test tree.
#include "foundation/loaders/oximeter.h"

#include <cstring>

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "support/fakeoximeter.h"

namespace {

TEST(Oximeter, AnAbsentLibraryOrOneWithoutAnEntryIsGivenUpWhole)
{
    // No oximeter library ships with the program.
    TOximeter program;
    EXPECT_FALSE(program.Loaded());
    OxiInfo info;
    std::memset(&info, 0x55, sizeof info);
    EXPECT_FALSE(program.ReadInfo(info));
    EXPECT_EQ(info.SegmentCount, 0);
    EXPECT_TRUE(program.ReadSegments(3).empty());
    EXPECT_EQ(program.LastError(), -1);

    testsupport::FakeOximeter fake("fakesaturonokeep.dll");
    ASSERT_TRUE(fake.Ready());
    TOximeter lacking("fakesaturonokeep.dll");
    EXPECT_FALSE(lacking.Loaded());
    // Entries bound before the missing one point into a library that is no longer held.
    EXPECT_EQ(lacking.OxiLastError, nullptr);
    EXPECT_EQ(lacking.OxiLoadData, nullptr);
    EXPECT_EQ(lacking.OxiClearMemory, nullptr);

    TOximeter whole("fakesaturo.dll");
    EXPECT_TRUE(whole.Loaded());
    EXPECT_NE(whole.OxiGetTime, nullptr);
    EXPECT_NE(whole.OxiClearMemory, nullptr);
}

TEST(Oximeter, TheDescriptionAndTheSegmentsAreReadWithinTheirRoom)
{
    testsupport::FakeOximeter fake;
    ASSERT_TRUE(fake.Ready());
    TFakeOxiState& state = fake.State();
    const std::string name = core::FromUtf8("Пульсоксиметр 3", core::CodePage::Cp1251);
    std::memcpy(state.Info.ModelName, name.data(), name.size());
    state.Info.SegmentCount = 2;
    state.Info.RecordedSeconds = 3725;
    for (int i = 0; i < 5; ++i)
        state.Segments[i].LengthSeconds = 100 + i;
    state.SegmentsHeld = 5;

    TOximeter oximeter("fakesaturo.dll");
    ASSERT_TRUE(oximeter.Loaded());
    OxiInfo info {};
    ASSERT_TRUE(oximeter.ReadInfo(info));
    EXPECT_EQ(OxiModelName(info), "Пульсоксиметр 3");
    EXPECT_EQ(info.RecordedSeconds, 3725);

    struct Case
    {
        std::int32_t Described; // the count of the description
        std::int32_t Reported; // what the library writes back; -1 the records it filled
        std::vector<std::int32_t> Lengths;
    };
    const Case cases[] = {
        // The library claims more than the room it was given: only the room is read.
        { 2, 1000, { 100, 101 } },
        { 2, -1, { 100, 101 } },
        // Fewer than described: only those.
        { 4, 1, { 100 } },
        { 3, -7, {} },
        { -5, 5, {} },
        { 0, 5, {} },
    };
    for (const Case& c : cases) {
        state.ReportedCount = c.Reported;
        std::vector<std::int32_t> lengths;
        for (const OxiSegment& segment : oximeter.ReadSegments(c.Described))
            lengths.push_back(segment.LengthSeconds);
        EXPECT_EQ(lengths, c.Lengths) << c.Described << " " << c.Reported;
    }

    state.LastError = 0x1203;
    EXPECT_EQ(oximeter.LastError(), 3);
}

} // namespace
