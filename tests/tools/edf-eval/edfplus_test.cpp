/*
 * Builds small EDF+ files in memory and checks what ReadEdfPlus and ParseOnset make of them. The
 * fixed-width header, the data records and the zero-ended annotation lists are put together byte
 * by byte, so a test can spoil one detail and keep the rest well formed. One test compares the
 * parsed annotations with a hand-written table, another expects a refusal with an error text for
 * each broken file, and the last checks onset texts on their own. The tests share no state; each
 * builds its own bytes.
 */
#include "tools/edf-eval/edfplus.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using edfeval::EdfPlusFile;
using edfeval::ReadEdfPlus;
using edfeval::TicksPerSecond;

// Header fields have fixed widths: longer text is cut and shorter text padded with spaces, so the
// fields after it keep their offsets.
std::string field(const std::string& text, std::size_t size)
{
    std::string out = text.substr(0, size);
    out.resize(size, ' ');
    return out;
}

// An EDF+ file of one data signal (2 samples a record) and two annotation signals of `slots`
// samples, whose records' annotation bytes are `areas` (per record, per annotation signal; padded
// with zeros).
std::vector<std::uint8_t> edfPlus(const std::vector<std::vector<std::string>>& areas, int slots = 16,
    const std::string& reserved = "EDF+C", const std::string& duration = "1")
{
    const int signals = 3;
    // These fields add up to 256 bytes and each signal adds 256 more, so three signals give a
    // declared header size of 256 * 4 = 1024.
    std::string h = field("0", 8) + field("X X X X", 80) + field("Startdate X X X X", 80) + "04.03.24" + "09.00.00"
        + field(std::to_string(256 * (signals + 1)), 8) + field(reserved, 44) + field(std::to_string(areas.size()), 8)
        + field(duration, 8) + field(std::to_string(signals), 4);
    const std::string labels[] = { "ECG1", "EDF Annotations", "EDF Annotations" };
    // The signal header is stored field by field, not signal by signal: all labels come first,
    // then the next field for all signals. Merging these loops into one per signal would scramble
    // it.
    for (const std::string& l : labels)
        h += field(l, 16);
    for (int i = 0; i < signals; ++i)
        h += field("", 80);
    for (int i = 0; i < signals; ++i)
        h += field(i == 0 ? "uV" : "", 8);
    // The order is physical minimum, physical maximum, digital minimum, digital maximum.
    // Annotation signals take only the sign of each value, giving -1 and 1, so minimum and maximum
    // differ.
    for (const char* v : { "-5120", "5120", "-2047", "2047" })
        for (int i = 0; i < signals; ++i)
            h += field(i == 0 ? v : (v[0] == '-' ? "-1" : "1"), 8);
    for (int i = 0; i < signals; ++i)
        h += field("", 80);
    for (int i = 0; i < signals; ++i)
        h += field(std::to_string(i == 0 ? 2 : slots), 8);
    for (int i = 0; i < signals; ++i)
        h += field("", 32);
    std::vector<std::uint8_t> bytes(h.begin(), h.end());
    for (const auto& record : areas) {
        // Two samples of the data signal at two bytes each.
        bytes.insert(bytes.end(), 4, 0x11);
        for (std::size_t s = 0; s < 2; ++s) {
            std::string area = s < record.size() ? record[s] : std::string();
            // A sample is two bytes, so 16 slots make 32. Longer text is cut here without warning,
            // which one of the refusal cases relies on.
            area.resize(static_cast<std::size_t>(slots) * 2, '\0');
            bytes.insert(bytes.end(), area.begin(), area.end());
        }
    }
    return bytes;
}

std::string tal(const std::string& text)
{
    // A "\0" literal would append nothing, as it reads as an empty C string; the explicit length
    // adds the byte.
    return text + std::string(1, '\0');
}

// Every annotation of every annotation signal of every record, at its onset as written (to the
// definition's 100 ns), its duration and its texts one by one; the time-keeping TAL of a record's
// first annotation signal gives the record's start, and what else its TAL carries is an annotation.
TEST(EdfPlusReader, ReadsEveryAnnotationOfEverySignalByTheDefinition)
{
    // The literal after \x15 is split because a hex escape takes in every hex digit that follows,
    // so "\x150" would be read as one escape.
    const auto bytes = edfPlus({
        { tal("+0\x14\x14") + tal("+0.004\x14N\x14"),
            tal("+0.5\x15"
                "0.25\x14V\x14S\x14") },
        { tal("+1\x14\x14|\x14"), tal("+0.9999999\x14Q\x14") + tal("+1.992\x14N\x14") },
    });
    const EdfPlusFile f = ReadEdfPlus(bytes);
    ASSERT_TRUE(f.Ok) << f.Error;
    EXPECT_EQ(f.Version, "EDF+C");
    EXPECT_EQ(f.Records, 2);
    EXPECT_EQ(f.RecordTicks, TicksPerSecond);
    EXPECT_EQ(f.AnnotationSignals, 2);
    EXPECT_EQ(f.RecordStarts, (std::vector<std::int64_t> { 0, TicksPerSecond }));
    struct Expected
    {
        std::int64_t Onset;
        std::string Duration, Text;
        std::int64_t Record;
        int Signal;
    };
    // Rows follow the order in the file, not time: "Q" at 9'999'999 ticks comes after "|" at one
    // second, and belongs to record 1, where it is stored, though its onset lies before that
    // record's start.
    const std::vector<Expected> expected = {
        { 40'000, "", "N", 0, 0 },
        { 5'000'000, "0.25", "V", 0, 1 },
        { 5'000'000, "0.25", "S", 0, 1 },
        { TicksPerSecond, "", "|", 1, 0 },
        { 9'999'999, "", "Q", 1, 1 },
        { 19'920'000, "", "N", 1, 1 },
    };
    // Stops the test on a mismatch, since the loop indexes both lists by the same counter.
    ASSERT_EQ(f.Annotations.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(f.Annotations[i].Onset, expected[i].Onset) << i;
        EXPECT_EQ(f.Annotations[i].Duration, expected[i].Duration) << i;
        EXPECT_EQ(f.Annotations[i].Text, expected[i].Text) << i;
        EXPECT_EQ(f.Annotations[i].Record, expected[i].Record) << i;
        EXPECT_EQ(f.Annotations[i].Signal, expected[i].Signal) << i;
    }
}

// A file that breaks the definition is refused, never read in part as if it were whole.
TEST(EdfPlusReader, RefusesAFileThatBreaksTheDefinition)
{
    const std::string keeping = tal("+0\x14\x14");
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // The unterminated TAL depends on the area size: 5 bytes of time-keeping plus 28 make 33, cut
    // to 32, so no closing zero is left.
    std::vector<Case> cases = {
        { "plain EDF", edfPlus({ { keeping } }, 16, "") },
        { "no time-keeping TAL", edfPlus({ { tal("+0\x14N\x14") } }) },
        { "an empty first signal", edfPlus({ { "", tal("+0\x14N\x14") } }) },
        { "an onset without sign", edfPlus({ { keeping + tal("0.5\x14N\x14") } }) },
        { "an onset with letters", edfPlus({ { keeping + tal("+0.5s\x14N\x14") } }) },
        { "an onset finer than 100 ns", edfPlus({ { keeping + tal("+0.00000001\x14N\x14") } }) },
        { "a signed duration", edfPlus({ { keeping + tal("+0.5\x15-1\x14N\x14") } }) },
        { "no closing 0x14", edfPlus({ { keeping + tal("+0.5\x14N") } }) },
        { "a TAL to the signal's end", edfPlus({ { keeping + std::string(28, 'x') } }) },
        { "bytes after the last TAL", edfPlus({ { keeping + std::string(1, '\0') + "x" } }) },
        { "no record duration", edfPlus({ { keeping } }, 16, "EDF+C", "") },
    };
    auto shortFile = edfPlus({ { keeping } });
    // Only a padding zero is lost, so the annotations are intact and just the length is wrong.
    shortFile.pop_back();
    cases.push_back({ "a record cut short", shortFile });
    auto longFile = edfPlus({ { keeping } });
    longFile.push_back(0);
    cases.push_back({ "a byte after the last record", longFile });
    cases.push_back({ "shorter than its header", std::vector<std::uint8_t>(100, ' ') });
    // Counts as large as their fields hold, whose product no 64-bit number holds.
    {
        // 99999999 records of 4096 signals with 99999999 samples each make about 4.1e19 samples,
        // above the 1.8e19 an unsigned 64-bit number holds.
        const int signals = 4096;
        std::string h = field("0", 8) + field("", 80) + field("", 80) + "04.03.24" + "09.00.00"
            + field(std::to_string(256 * (signals + 1)), 8) + field("EDF+C", 44) + field("99999999", 8) + field("1", 8)
            + field(std::to_string(signals), 4);
        h += field("EDF Annotations", 16);
        // The fields before the sample counts take 16 + 80 + 8 + 4 * 8 + 80 = 216 bytes a signal,
        // so the counts start here.
        h.resize(256 + std::size_t { signals } * 216, ' ');
        for (int i = 0; i < signals; ++i)
            h += field("99999999", 8);
        h.resize(256 * std::size_t { signals + 1 }, ' ');
        cases.push_back({ "counts whose product overflows", std::vector<std::uint8_t>(h.begin(), h.end()) });
    }
    for (const Case& c : cases) {
        const EdfPlusFile f = ReadEdfPlus(c.bytes);
        EXPECT_FALSE(f.Ok) << c.what;
        EXPECT_FALSE(f.Error.empty()) << c.what;
    }
    // The unspoiled file is accepted, which shows that the refusals above come from each case's
    // own change and not from the builder.
    EXPECT_TRUE(ReadEdfPlus(edfPlus({ { keeping } })).Ok);
    EXPECT_TRUE(ReadEdfPlus(edfPlus({ { keeping } }, 16, "EDF+D")).Ok);
}

// A tick is 100 ns, so seven decimals fit: "+1.0000001" gives 10'000'001. An eighth is accepted
// only as a zero, which loses nothing. The twelve-digit onset is refused although its 1.2e18 ticks
// would fit in 64 bits.
TEST(EdfPlusReader, OnsetsAreReadToTheTickWithoutRounding)
{
    struct Case
    {
        const char* text;
        bool ok;
        std::int64_t ticks;
    };
    const Case cases[] = {
        { "+0", true, 0 },
        { "+86399.996", true, 863'999'960'000 },
        { "-0.5", true, -5'000'000 },
        { "+1.0000001", true, 10'000'001 },
        { "+1.00000010", true, 10'000'001 },
        { "+1.00000001", false, 0 },
        { "+", false, 0 },
        { "+.5", false, 0 },
        { "+5.", false, 0 },
        { "5", false, 0 },
        { "+1e3", false, 0 },
        { "+123456789012", false, 0 },
    };
    for (const Case& c : cases) {
        std::int64_t ticks = 0;
        EXPECT_EQ(edfeval::ParseOnset(c.text, ticks), c.ok) << c.text;
        // The value left in ticks after a refusal is not part of what is checked.
        if (c.ok) {
            EXPECT_EQ(ticks, c.ticks) << c.text;
        }
    }
}

} // namespace
