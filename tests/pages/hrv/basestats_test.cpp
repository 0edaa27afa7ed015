#include "pages/hrv/basestats.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/recognize/beats/complexlist.h"
#include "study/recognize/events/violatelists.h"
#include "study/signal/timebase.h"
#include "support/studybuilder.h"

namespace {

struct ShareCase
{
    const char* name;
    std::int32_t studyLength;
    std::vector<TViolate> segments;
    std::vector<THrvStatRow> rows;
};

TEST(BaseRhythmStats, SharesRowsAndTheUndefinedRemainder)
{
    const std::string undefined = "Неопределенный ритм";
    const std::vector<ShareCase> cases {
        { "half a percent and one and a half", 10'000, { { 0, 49, 1 }, { 100, 249, 0 } },
            { { RhythmName(0), "2%", 0 }, { RhythmName(1), "<1%", 1 }, { undefined, "98%", 14 } } },
        { "kinds beyond 13 count with 13, a full study has no remainder", 10'000,
            { { 0, 4999, 0 }, { 5000, 5999, 13 }, { 6000, 7999, 20 }, { 8000, 8999, 14 }, { 9000, 9999, -3 } },
            { { RhythmName(0), "50%", 0 }, { RhythmName(13), "50%", 13 } } },
        { "a remainder of 0.005 % is no row", 100'000, { { 0, 99'994, 2 } }, { { RhythmName(2), "100%", 2 } } },
        { "a remainder of 0.02 % is", 100'000, { { 0, 99'979, 2 } },
            { { RhythmName(2), "100%", 2 }, { undefined, "<1%", 14 } } },
        { "no segments", 10'000, {}, { { undefined, "100%", 14 } } },
        { "shares are rounded half up", 1'000, { { 0, 24, 3 }, { 25, 59, 4 } },
            { { RhythmName(3), "3%", 3 }, { RhythmName(4), "4%", 4 }, { undefined, "94%", 14 } } },
    };
    for (const ShareCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TBaseRhythmTable table = UpdateBaseRhythmStats(c.segments, 10, c.studyLength, 0);
        EXPECT_EQ(table.Rows, c.rows);
    }
}

TEST(BaseRhythmStats, EmptyRowsFillTheGridAndTheScrollBarComesOnlyWithMoreRows)
{
    const std::vector<TViolate> segments { { 0, 99, 0 }, { 100, 199, 1 }, { 200, 299, 2 } };

    const TBaseRhythmTable noBeats = UpdateBaseRhythmStats(segments, 0, 1000, 5);
    EXPECT_EQ(noBeats.Rows, std::vector<THrvStatRow>(5));
    EXPECT_FALSE(noBeats.ScrollBar);

    const TBaseRhythmTable padded = UpdateBaseRhythmStats(segments, 10, 1000, 6);
    ASSERT_EQ(padded.Rows.size(), 6u);
    EXPECT_EQ(padded.Rows[3].Object, 14);
    EXPECT_EQ(padded.Rows[4], THrvStatRow {});
    EXPECT_FALSE(padded.ScrollBar);

    const TBaseRhythmTable exact = UpdateBaseRhythmStats(segments, 10, 1000, 4);
    EXPECT_EQ(exact.Rows.size(), 4u);
    EXPECT_FALSE(exact.ScrollBar);

    const TBaseRhythmTable scrolled = UpdateBaseRhythmStats(segments, 10, 1000, 3);
    EXPECT_EQ(scrolled.Rows.size(), 4u);
    EXPECT_TRUE(scrolled.ScrollBar);
}

TEST(BaseRhythmStats, HintOnlyOverNamedKinds)
{
    EXPECT_EQ(BaseRhythmRowHint(0), "|Щелкните мышью в таблице для перебора эпизодов базового ритма");
    EXPECT_EQ(BaseRhythmRowHint(13), BaseRhythmRowHint(0));
    EXPECT_EQ(BaseRhythmRowHint(14), "");
    EXPECT_EQ(BaseRhythmRowHint(-1), "");
}

TEST(BaseRhythmStats, AStudysSharesAndClicks)
{
    testsupport::BuiltStudy built; // one minute, 15,000 samples
    TRecognize& results = *built.Study->Results;
    const TTimeBase timeBase = built.Study->TimeBase();
    results.Violates.BaseRhythms = { { 0, 7499, 0 }, { 7500, 7574, 7 }, { 7575, 7799, 0 } };

    const TBaseRhythmTable table
        = UpdateBaseRhythmStats(results.Violates.BaseRhythms, results.Complexes.Count(), GetStudyLength(&timeBase), 0);
    const std::vector<THrvStatRow> expected { { RhythmName(0), "52%", 0 }, { RhythmName(7), "<1%", 7 },
        { "Неопределенный ритм", "48%", 14 } };
    EXPECT_EQ(table.Rows, expected);

    EXPECT_EQ(BaseRhythmRowTarget(0, 100, results.Violates, results.Complexes), 7575);
    EXPECT_EQ(BaseRhythmRowTarget(0, 7600, results.Violates, results.Complexes), 0);
    // The only gap starts at the beat after the one whose slot holds the last segment's end.
    const std::int32_t afterLast = results.Complexes.FindComplexSlot(7799) + 1;
    ASSERT_LT(afterLast, results.Complexes.Count() - 1);
    const std::int32_t gap = results.Complexes[afterLast]->Position;
    EXPECT_EQ(BaseRhythmRowTarget(14, 0, results.Violates, results.Complexes), gap);
    EXPECT_EQ(BaseRhythmRowTarget(14, gap, results.Violates, results.Complexes), gap);
}

// 100 beats a second apart (250 samples), each reaching 12 samples past its R wave, and
// base-rhythm segments laid over whole beats.
class BaseRhythmClicks : public ::testing::Test
{
protected:
    static constexpr std::int32_t kStep = 250;

    BaseRhythmClicks()
    {
        for (std::int32_t i = 0; i < 100; ++i) {
            auto beat = std::make_unique<TComplex>();
            beat->Position = 100 + i * kStep;
            beat->QrsOnset = -10;
            beat->QrsEnd = 12;
            beat->Rr = i == 0 ? 0 : kStep;
            beat->Class = 'N';
            m_beats.Append(std::move(beat));
        }
    }

    static std::int32_t at(std::int32_t beat) { return 100 + beat * kStep; }

    // A segment from the extent start of one beat to the end of another.
    void segment(std::int32_t first, std::int32_t last, std::int16_t kind)
    {
        m_violates.BaseRhythms.push_back(TViolate { at(first) - 10, at(last) + 12, kind });
    }

    std::int32_t click(std::int32_t kind, std::int32_t position) const
    {
        return BaseRhythmRowTarget(kind, position, m_violates, m_beats);
    }

    TComplexList m_beats;
    TViolateLists m_violates { m_beats };
};

TEST_F(BaseRhythmClicks, AKindsRowCyclesThroughItsSegments)
{
    segment(0, 19, 0);
    segment(25, 39, 1);
    segment(40, 59, 0);
    segment(70, 89, 20);

    EXPECT_EQ(click(0, at(5)), at(40) - 10); // from the first segment to the next of its kind
    EXPECT_EQ(click(0, at(45)), at(0) - 10); // from the last one back to the first
    EXPECT_EQ(click(0, at(30)), at(40) - 10); // from a segment of another kind
    EXPECT_EQ(click(1, at(30)), -1); // the only segment of its kind is the current one
    EXPECT_EQ(click(1, at(5)), at(25) - 10);
    EXPECT_EQ(click(0, at(65)), at(0) - 10); // outside every segment the search starts at the first
    EXPECT_EQ(click(13, at(0)), at(70) - 10); // kind 20 is listed as 13
    EXPECT_EQ(click(5, at(0)), -1);
}

TEST_F(BaseRhythmClicks, TheUndefinedRowCyclesThroughTheGaps)
{
    segment(0, 19, 0);
    segment(25, 39, 1);
    segment(40, 59, 0);
    segment(70, 89, 2);
    // Gaps start at beats 20 and 60 (none between 39 and 40) and after the last segment at beat 90.
    EXPECT_EQ(click(14, 0), at(20));
    EXPECT_EQ(click(14, at(20)), at(60));
    EXPECT_EQ(click(14, at(75)), at(90));
    EXPECT_EQ(click(14, at(95)), at(20));
}

TEST_F(BaseRhythmClicks, GapsAtTheEdgesOfTheBeats)
{
    // Beats before the first segment are a gap; the last beat alone after the last segment is not.
    segment(10, 49, 0);
    segment(50, 98, 1);
    EXPECT_EQ(click(14, 0), at(0));
    EXPECT_EQ(click(14, at(60)), at(0));

    m_violates.BaseRhythms.clear();
    EXPECT_EQ(click(14, 0), -1);
}

} // namespace
