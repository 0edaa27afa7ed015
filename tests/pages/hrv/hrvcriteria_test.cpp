#include "pages/hrv/hrvcriteria.h"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pages/hrv/varperiods.h"
#include "study/recordingjournal/journal.h"

#include "../trends/trendstudy.h"
#include "spanstudy.h"

namespace {

using hrvtest::kHour;
using hrvtest::SpanStudy;

// What the library answers for a span whose NN intervals stand for it: 1,000 of them over a
// tenth of their time left out.
_vrs_responce_struct MeasuredSpan()
{
    _vrs_responce_struct r {};
    r.NnCountWord = 999;
    r.IntervalTime = 1000;
    r.NnTime = 900;
    return r;
}

// The rows of the day, the night, the morning and all three: how many criteria each period met.
void ExpectMet(const TReducedHrvCriteria& criteria, const std::array<std::string, 4>& met)
{
    const char* const periods[] = { "Сутки:|", "Ночь:|", "Утро:|", "Всего:|" };
    for (std::size_t i = 0; i < met.size(); ++i)
        EXPECT_EQ(criteria.Rows()[i + 1], periods[i] + met[i]) << i;
}

TEST(ReducedHrvCriteria, WithoutBeatsOnlyThePeriodNamesAndNoQuestion)
{
    SpanStudy s(24, 10);
    TVarPeriods periods(s.Study());
    trendtest::FakeVrsLibrary library;
    TReducedHrvCriteria criteria(s.Study(), s.Profile, library, periods);
    criteria.FillReducedHrvCriteria();
    const std::array<std::string, CriteriaRowCount> expected { "Критерии снижения ВРС", "Сутки", "Ночь", "Утро",
        "Всего" };
    EXPECT_EQ(criteria.Rows(), expected);
    EXPECT_FALSE(criteria.Enabled());
    EXPECT_TRUE(library.NothingAsked());
}

// Two days from 10:00: the whole recording, the first night (01:00 of the second day) and the
// morning after it, each run with the three-range and the eight-range split and asked right after.
TEST(ReducedHrvCriteria, EachPeriodAskedWithBothSplitsAfterItsOwnRun)
{
    SpanStudy s(48, 10);
    s.Lay(0, 48 * kHour, 250);
    TVarPeriods periods(s.Study());
    periods.ChooseRow(vpFragment); // the page's own period plays no part
    trendtest::FakeVrsLibrary library;
    library.Script = [](std::size_t, const _vrs_init_struct&) { return MeasuredSpan(); };
    // The answers are signed bytes: 0x100 reads 0, 0x102 reads 2.
    library.CriteriumScript = [](long code, const _vrs_init_struct&) {
        switch (code) {
        case (3 << 16) | 3:
            return 2;
        case (8 << 16) | 3:
            return 1;
        case (3 << 16) | 1:
            return 0x100;
        case (8 << 16) | 1:
            return 0x102;
        default:
            return 0;
        }
    };
    TReducedHrvCriteria criteria(s.Study(), s.Profile, library, periods);
    criteria.FillReducedHrvCriteria();

    const std::vector<long> codes { (3 << 16) | 3, (8 << 16) | 3, (3 << 16) | 1, (8 << 16) | 1, (3 << 16) | 2,
        (8 << 16) | 2 };
    ASSERT_EQ(library.CriteriumCalls.size(), codes.size());
    ASSERT_EQ(library.Calls.size(), codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const trendtest::VrsCriteriumCall& asked = library.CriteriumCalls[i];
        EXPECT_EQ(asked.Code, codes[i]) << i;
        EXPECT_FALSE(asked.Pop);
        EXPECT_EQ(asked.AfterCall, i + 1) << "asked right after its own run";
        const trendtest::VrsCall& run = library.Calls[i];
        EXPECT_FALSE(run.Continued);
        EXPECT_EQ(run.Runs, 1);
        const TVrsRangeTable& table = i % 2 == 0 ? StandardRanges3 : StandardRanges8;
        EXPECT_EQ(run.Params.RangeCount, table.Count);
        EXPECT_EQ(run.Params.RangeBounds[table.Count - 2], table.Bounds[table.Count - 2]);
        EXPECT_EQ(run.Params.RangeBounds[table.Count - 1], 0);
        EXPECT_EQ(run.Params.RangeValues[table.Count - 1], table.Values[table.Count - 1]);
    }
    EXPECT_EQ(library.Calls[0].FirstPosition, 0);
    EXPECT_EQ(library.Calls[0].Params.ComplexCount, 48 * kHour / 250);
    EXPECT_EQ(library.Calls[2].FirstPosition, 15 * kHour); // 01:00 of the second day
    EXPECT_EQ(library.Calls[4].FirstPosition, 22 * kHour); // 08:00 after that night

    EXPECT_TRUE(criteria.Enabled());
    ExpectMet(criteria, { "Выполнено 3 из 4", "Выполнено 2 из 4", "Выполнено 0 из 4", "Выполнено 5 из 12" });
}

// Ten daytime hours hold no night: the night is not judged and asks nothing, the total counts the
// day and the morning.
TEST(ReducedHrvCriteria, APeriodWithoutBeatsIsNotJudged)
{
    SpanStudy s(10, 6);
    s.Lay(0, 10 * kHour, 250);
    TVarPeriods periods(s.Study());
    trendtest::FakeVrsLibrary library;
    library.Script = [](std::size_t, const _vrs_init_struct&) { return MeasuredSpan(); };
    library.CriteriumScript = [](long, const _vrs_init_struct&) { return 1; };
    TReducedHrvCriteria criteria(s.Study(), s.Profile, library, periods);
    criteria.FillReducedHrvCriteria();
    EXPECT_EQ(library.Calls.size(), 4u);
    ExpectMet(criteria, { "Выполнено 2 из 4", "не оценено", "Выполнено 2 из 4", "Выполнено 4 из 8" });
}

// A period is judged only when the library answers for both splits and the span's NN intervals
// stand for it: 100 of them making up a fifth of its time.
TEST(ReducedHrvCriteria, APeriodOfTooFewNnIntervalsOrWithoutAnswerIsNotJudged)
{
    SpanStudy s(24, 10);
    s.Lay(0, 24 * kHour, 250);
    struct Case
    {
        const char* name;
        std::int32_t nn;
        std::int64_t nnTime;
        int eightAnswer;
        const char* night;
        const char* total;
    };
    for (const Case& c : { Case { "measured", 100, 200, 1, "Выполнено 2 из 4", "Выполнено 6 из 12" },
             Case { "99 intervals", 99, 1000, 1, "не оценено", "Выполнено 4 из 8" },
             Case { "under a fifth", 5000, 199, 1, "не оценено", "Выполнено 4 из 8" },
             Case { "no answer", 5000, 1000, 0xFF, "не оценено", "Выполнено 4 из 8" } }) {
        SCOPED_TRACE(c.name);
        TVarPeriods periods(s.Study());
        trendtest::FakeVrsLibrary library;
        library.Script = [&c](std::size_t, const _vrs_init_struct& p) {
            _vrs_responce_struct r = MeasuredSpan();
            // The night's span starts at 01:00, 15 hours in.
            if (p.ComplexCount > 0 && std::abs(p.Complexes[0]->Position - 15 * kHour) <= 250) {
                r.NnCountWord = c.nn - 1;
                r.NnTime = c.nnTime;
            }
            return r;
        };
        library.CriteriumScript = [&c](long code, const _vrs_init_struct&) {
            return (code & 0xFFFF) == 1 && (code >> 16) == 8 ? c.eightAnswer : 1;
        };
        TReducedHrvCriteria criteria(s.Study(), s.Profile, library, periods);
        criteria.FillReducedHrvCriteria();
        ExpectMet(criteria, { "Выполнено 2 из 4", c.night, "Выполнено 2 из 4", c.total });
    }
}

TEST(ReducedHrvCriteria, PeriodCodeOfThePagesPeriod)
{
    SpanStudy s(24, 10);
    s.Lay(0, 24 * kHour, 250);
    s.Study().Journal->AddInterval(TInterval { core::EncodeTime(13, 0, 0, 0), core::EncodeTime(14, 0, 0, 0), 0 });
    TVarPeriods periods(s.Study());
    struct Case
    {
        TVarPeriod row;
        std::int32_t interval;
        int code;
    };
    for (const Case& c : { Case { vpWholeStudy, -1, 3 }, Case { vpNight, -1, 1 }, Case { vpMorning, -1, 2 },
             Case { vpFragment, -1, 3 }, Case { vpNight, 0, 3 }, Case { vpMorning, 0, 3 } }) {
        periods.ChooseRow(c.row);
        periods.ChooseInterval(c.interval);
        EXPECT_EQ(CriteriaPeriodCode(periods), c.code) << c.row << " " << c.interval;
    }
    EXPECT_EQ(CriteriaCode(8, 2), (8 << 16) | 2);
}

} // namespace
