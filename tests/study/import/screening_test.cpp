/*
 * Builds small screening files from lists of code, start and end, reads them into a study and
 * checks the beats, events and flags that result. The fixture opens a flat signal first, because
 * the records are judged against its length. Beats land in the study's complexes and events in its
 * journal. The head of the file is read separately, straight into a summary structure with no
 * study involved.
 */
#include "study/import/screening.h"

#include <cstring>

#include <gtest/gtest.h>

#include "formats/tdvxscreening.h"
#include "formats/violate.h"
#include "import_fixture.h"
#include "study/research/research.h"

namespace {

using namespace importtest;

constexpr std::int64_t kScreeningFrames = 250 * 20; // 5000 samples

class ScreeningTest : public ImportTest
{
protected:
    // A study on a flat 3-lead signal of kScreeningFrames samples.
    TResearch& study()
    {
        TResearch& s = fresh();
        const std::string ecg = writeFile("rec.ecg", SignalBytes(SignalPrefix(), kScreeningFrames));
        EXPECT_TRUE(s.Signal->Open(ecg));
        return s;
    }

    std::string screening(const std::vector<ScreeningEntry>& entries)
    {
        return writeFile("rec.scr", ScreeningBytes(entries));
    }
};

TEST_F(ScreeningTest, CodesMapToEventsAndBeatClasses)
{
    // Two pairs share a type: codes 2 and 13 both give 258, and 6 and 14 both give 263, so a type
    // can't be turned back into its code.
    const std::vector<std::pair<std::uint16_t, std::int16_t>> events { { 0, 256 }, { 1, 257 }, { 2, 258 }, { 3, 267 },
        { 4, 261 }, { 5, 262 }, { 6, 263 }, { 7, 266 }, { 9, 259 }, { 10, 260 }, { 11, 264 }, { 12, 265 }, { 13, 258 },
        { 14, 263 }, { 15, 513 }, { 16, 512 }, { 17, 268 } };
    for (const auto& [code, type] : events) {
        EXPECT_EQ(ScreeningEventType(code), type) << code;
        EXPECT_EQ(ScreeningBeatClass(code), 0) << code;
    }
    EXPECT_EQ(ScreeningBeatClass(25), 'N');
    EXPECT_EQ(ScreeningBeatClass(26), 'V');
    EXPECT_EQ(ScreeningBeatClass(27), 'N');
    EXPECT_EQ(ScreeningBeatClass(28), 'U');
    // Zero from both lookups marks a code that is neither an event nor a beat.
    for (const std::uint16_t ignored : { 8, 18, 20, 24, 29, 65535 }) {
        EXPECT_EQ(ScreeningEventType(ignored), 0) << ignored;
        EXPECT_EQ(ScreeningBeatClass(ignored), 0) << ignored;
    }
}

// Beat points from the record, T end from the RR before the beat, limited to 120 samples.
TEST_F(ScreeningTest, BeatPointsFollowTheRecordAndTheRrBefore)
{
    struct Case
    {
        std::vector<ScreeningEntry> before;
        std::int16_t tEnd;
    };
    // A beat sits midway between its start and end, so the measured one is at 1025. After a beat
    // from 800 to 850 (position 825) the RR is 200 and the T end 80 + 25 = 105; after one from 975
    // to 1025 (position 1000) the RR is 25 and the T end 10 + 25 = 35.
    const std::vector<Case> cases {
        { {}, 105 }, // first beat: RR 200, 0.4 x 200 + 25
        { { { 25, 800, 850 } }, 105 }, // RR 200
        { { { 25, 975, 1025 } }, 35 }, // RR 25
        { { { 25, 700, 750 } }, 120 }, // RR 300: 145 held at 120
    };
    for (const Case& c : cases) {
        TResearch& s = study();
        auto entries = c.before;
        entries.push_back({ 26, 1000, 1050 });
        ReadScreening(s, screening(entries));
        ASSERT_EQ(s.Results->Complexes.Count(), static_cast<std::int32_t>(entries.size()));
        const TComplex& beat = *s.Results->Complexes.Last();
        EXPECT_EQ(beat.Position, 1025);
        // The points are offsets from the position: 1000 - 1025 = -25 and 1050 - 1025 = 25.
        EXPECT_EQ(beat.QrsOnset, -25);
        EXPECT_EQ(beat.QrsEnd, 25);
        EXPECT_EQ(beat.POffset, 0);
        EXPECT_EQ(beat.Class, 'V');
        EXPECT_EQ(beat.TEnd, c.tEnd) << c.before.size();
        // Reading a beat raises these three marks; a file of events alone leaves them as they
        // were.
        EXPECT_EQ(s.Screening, 1);
        EXPECT_TRUE(s.DerivedStale);
        EXPECT_EQ(s.Thresholds[0] & 0x04, 0x04);
    }
}

TEST_F(ScreeningTest, AnOverlappingBeatCutsThePreviousTWave)
{
    TResearch& s = study();
    // With no beat before it the first beat takes an RR of 200, so its T end is 1025 + 105 = 1130,
    // past the start of the second; it is then drawn back to the QRS end.
    ReadScreening(s, screening({ { 25, 1000, 1050 }, { 25, 1100, 1150 } }));
    ASSERT_EQ(s.Results->Complexes.Count(), 2);
    // The first beat's T wave (to 1130) reaches into the second beat (from 1100).
    EXPECT_EQ(s.Results->Complexes[0]->TEnd, s.Results->Complexes[0]->QrsEnd);
}

TEST_F(ScreeningTest, ABeatAtTheSignalEndStopsTheReadingAndEventsOutsideAreSkipped)
{
    TResearch& s = study();
    // A beat ending at exactly 5000 samples already counts as reaching the end: it is not stored
    // and it ends the reading. What survives is the event at 500 and the beat at 1000.
    ReadScreening(s,
        screening({
            { 0, 100, kScreeningFrames + 10 }, // event past the end: skipped, reading goes on
            { 25, -20, 30 }, // beat before the start: skipped
            { 25, 400, 380 }, // beat ending before it starts: skipped
            { 4, 500, 600 }, { 25, 1000, 1050 }, { 25, kScreeningFrames - 30, kScreeningFrames }, // reaches the end: stops
            { 7, 2000, 2500 }, // not read
            { 25, 3000, 3050 }, // not read
        }));
    ASSERT_EQ(s.Results->Complexes.Count(), 1);
    EXPECT_EQ(s.Results->Complexes[0]->Position, 1025);
    const auto& stored = s.Results->Journal.Stored;
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(s.Results->Journal.Undo().empty());
}

TEST_F(ScreeningTest, EventsAloneLeaveTheScreeningFlagsAlone)
{
    TResearch& s = study();
    ReadScreening(s, screening({ { 4, 500, 600 }, { 16, 1000, 3000 } }));
    EXPECT_EQ(s.Results->Complexes.Count(), 0);
    EXPECT_EQ(s.Results->Journal.Stored.size(), 2u);
    EXPECT_EQ(s.Screening, 0);
    EXPECT_FALSE(s.DerivedStale);
    EXPECT_EQ(s.Thresholds[0] & 0x04, 0);
}

TEST_F(ScreeningTest, ReadsOnceAndIgnoresShortFilesAndPartRecords)
{
    TResearch& s = study();
    ReadScreening(s, path("missing.scr"));
    // One byte less than the header. Neither failed attempt uses up the study's single reading, as
    // the next file still gives its beat.
    ReadScreening(s, writeFile("short.scr", Bytes(115, 0)));
    EXPECT_EQ(s.Results->Complexes.Count(), 0);

    Bytes bytes = ScreeningBytes({ { 25, 1000, 1050 } });
    bytes.insert(bytes.end(), { 25, 0, 0, 0, 0 }); // a part record
    ReadScreening(s, writeFile("part.scr", bytes));
    EXPECT_EQ(s.Results->Complexes.Count(), 1);
    // The study has had its reading, so this file is left alone; taken in, it would make the count
    // 2.
    ReadScreening(s, writeFile("again.scr", ScreeningBytes({ { 25, 2000, 2050 } })));
    EXPECT_EQ(s.Results->Complexes.Count(), 1);
}

// The summary at the head of the file: as far as the file goes, the rest of the record zero, the
// beat and event records after it never read into it.
TEST_F(ScreeningTest, TheSummaryIsReadAsFarAsTheFileGoes)
{
    struct Case
    {
        const char* name;
        std::size_t fileBytes;
        std::size_t readBytes;
    } cases[] = {
        { "empty", 0, 0 },
        { "50 bytes", 50, 50 },
        { "the whole header", 116, 116 },
        { "header and records", 136, 116 },
    };
    for (const Case& c : cases) {
        Bytes bytes(c.fileBytes);
        // The values run from 1 to at most 136, non-zero and distinct, so a lost, shifted or
        // surplus byte shows against the zero fill.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i + 1);
        const std::string file = writeFile("summary.scr", bytes);
        TdvxScreening screening;
        std::memset(&screening, 0xEE, sizeof screening); // stale values must not survive
        ASSERT_TRUE(ReadScreeningHeader(file, screening)) << c.name;
        Bytes expected(sizeof(TdvxScreening), 0);
        std::copy_n(bytes.begin(), c.readBytes, expected.begin());
        Bytes got(sizeof(TdvxScreening));
        std::memcpy(got.data(), &screening, got.size());
        EXPECT_EQ(got, expected) << c.name;
    }
    // Little-endian words whatever the host.
    TdvxScreening screening {};
    // 0x27 x 256 + 0x10 = 10000, with the two zero bytes above it; the second field starts at
    // offset 4.
    ASSERT_TRUE(ReadScreeningHeader(writeFile("words.scr", Bytes { 0x10, 0x27, 0, 0, 0x01, 0x02 }), screening));
    EXPECT_EQ(screening.VentricularSingles, 10000);
    EXPECT_EQ(screening.VentricularCouplets, 0x0201);
}

TEST_F(ScreeningTest, TheSummaryOfAFileThatCannotBeOpenedIsAllZero)
{
    for (const std::string& file : { path("missing.scr"), path("") }) {
        TdvxScreening screening;
        std::memset(&screening, 0xEE, sizeof screening);
        // A false result still comes with a cleared structure, so a caller that shows the summary
        // regardless gets zeros, not leftovers.
        EXPECT_FALSE(ReadScreeningHeader(file, screening)) << file;
        const TdvxScreening zero {};
        EXPECT_EQ(std::memcmp(&screening, &zero, sizeof zero), 0) << file;
    }
}

} // namespace
