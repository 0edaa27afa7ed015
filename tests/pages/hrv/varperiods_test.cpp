/*
 * Checks how the periods of the variability page become spans of beats and samples, texts for the
 * user, and calls of the analysis library. The tests lay beats by hand on a SpanStudy, choose a
 * row, an extra interval or a selection on TVarPeriods, and collect its spans with WalkPeriod,
 * often dropping the empty ones with SpansWithBeats. The last two tests hand spans or beat ranges
 * to TVariabilityRun over a fake library and read back the calls it recorded. Expected positions
 * are written as hours from the start of the recording: with a start at 20:00, 01:00 lies at 5 *
 * kHour.
 */
#include "pages/hrv/varperiods.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "spanstudy.h"
#include "../trends/trendstudy.h"
#include "study/hrv/variabilityrun.h"
#include "study/recordingjournal/journal.h"

namespace {

using hrvtest::kHour;
using hrvtest::SpanStudy;

// Walks the chosen period to its end. The span filled by one call goes into the next, so one
// object has to live through the whole loop, and a freshly constructed one starts the walk.
// MoreSpans is read after the first span is stored, so the result holds at least one span and
// callers may use at(0) even without beats.
std::vector<TAnalysisSpan> WalkPeriod(const TVarPeriods& periods)
{
    std::vector<TAnalysisSpan> spans;
    TAnalysisSpan span;
    // The bound of 100 turns a walk that does not end into a failed size check instead of a
    // hanging test.
    do {
        periods.NextAnalysisSpan(span);
        spans.push_back(span);
    } while (span.MoreSpans != 0 && spans.size() < 100);
    return spans;
}

// A daily period may yield spans for days on which it meets no beats. Leaving them out, in
// unchanged order, keeps the tests independent of how many such spans the walk returns.
std::vector<TAnalysisSpan> SpansWithBeats(const std::vector<TAnalysisSpan>& spans)
{
    std::vector<TAnalysisSpan> out;
    for (const TAnalysisSpan& s : spans)
        if (s.ComplexCount > 0)
            out.push_back(s);
    return out;
}

// Success for a span without beats: no complexes and no sample range.
::testing::AssertionResult HasNoBeats(const TAnalysisSpan& span)
{
    // Sample 0 is a valid start, so a missing range is marked by -1 and not by 0.
    if (span.ComplexCount == 0 && span.StartSample == -1 && span.EndSample == -1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << span.ComplexCount << " complexes over samples " << span.StartSample
                                         << " .. " << span.EndSample;
}

// A bare time of day without a date, the form in which intervals are given to the journal and to
// AddExtraInterval.
TDateTime PeriodTimeOfDay(int hour, int minute = 0)
{
    return core::EncodeTime(hour, minute, 0, 0);
}

TEST(VarPeriods, TheWholeStudyIsOneSpanClampedToTheSignal)
{
    SpanStudy s(1, 9, 30);
    // The last beat lies at 200 + 3599 * 250 = 899950 and ends 90 samples later at 900040, while
    // the last sample of the hour is 899999.
    s.Lay(200, kHour, 250); // the last beat's end runs past the signal
    s.Results().Violates.Single = { { 20, 40, 256 }, { 5000, 5020, 256 } };
    TVarPeriods periods(s.Study());
    const std::vector<TAnalysisSpan> spans = WalkPeriod(periods);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].FirstComplex, 0);
    EXPECT_EQ(spans[0].ComplexCount, s.Results().Complexes.Count());
    // The extent of the first beat starts at 160, yet the whole study counts from sample 0.
    EXPECT_EQ(spans[0].StartSample, 0);
    EXPECT_EQ(spans[0].EndSample, kHour - 1);
    EXPECT_EQ(spans[0].FirstEvent, 0);
    EXPECT_EQ(spans[0].EventCount, 2);

    // The same periods object is walked again: it reads the complexes as they are now, not as they
    // were when it was built.
    s.Results().Complexes.Clear();
    EXPECT_TRUE(HasNoBeats(WalkPeriod(periods).at(0)));
}

// 20:00 on the first day to 02:00 on the third: the night of the second day whole, the night of the
// third clipped at the last beat, one morning.
TEST(VarPeriods, NightsAndMorningsOfAThirtyHourRecordingOneSpanPerDay)
{
    SpanStudy s(30, 20);
    s.Lay(0, 30 * kHour, 250);
    TVarPeriods periods(s.Study());
    // The last beat lies one step before the end of the signal, so its end and the signal's end
    // differ and the check on the second night tells them apart.
    const std::int32_t lastEnd = ComplexEndSample(*s.Results().Complexes[s.Results().Complexes.Count() - 1]);

    periods.ChooseRow(vpNight);
    const std::vector<TAnalysisSpan> all = WalkPeriod(periods);
    const std::vector<TAnalysisSpan> nights = SpansWithBeats(all);
    ASSERT_EQ(nights.size(), 2u);
    // 01:00 is 5 hours after 20:00 and 05:00 is 9. The bounds are those of the period itself: the
    // beat on 5 * kHour begins 40 samples earlier, but the span does not reach back to it.
    EXPECT_EQ(nights[0].StartSample, 5 * kHour);
    EXPECT_EQ(nights[0].EndSample, 9 * kHour);
    // With a beat every 250 samples the index is the position divided by 250: 4500000 / 250 =
    // 18000. Four hours make 14400 steps, and the beat on the closing bound counts too, which
    // gives 14401.
    EXPECT_EQ(nights[0].FirstComplex, 5 * kHour / 250);
    EXPECT_EQ(nights[0].ComplexCount, 4 * kHour / 250 + 1);
    EXPECT_EQ(nights[1].StartSample, 29 * kHour);
    EXPECT_EQ(nights[1].EndSample, lastEnd);

    periods.ChooseRow(vpMorning);
    const std::vector<TAnalysisSpan> mornings = SpansWithBeats(WalkPeriod(periods));
    ASSERT_EQ(mornings.size(), 1u);
    EXPECT_EQ(mornings[0].StartSample, 12 * kHour);
    EXPECT_EQ(mornings[0].EndSample, 16 * kHour);

    // The criteria walk takes its period as an argument, so it finds the same two nights although
    // the morning row is still chosen.
    TAnalysisSpan criteria;
    std::vector<std::int32_t> starts;
    do {
        periods.CriteriaPeriodSpan(CriteriaNight, criteria);
        if (criteria.ComplexCount > 0)
            starts.push_back(criteria.StartSample);
    } while (criteria.MoreSpans != 0);
    EXPECT_EQ(starts, (std::vector<std::int32_t> { 5 * kHour, 29 * kHour }));
}

TEST(VarPeriods, ARecordingWithoutNightHoursHasNoNightSpanWithBeats)
{
    // From 09:30 ten hours reach 19:30, which is before the next 01:00.
    SpanStudy s(10, 9, 30);
    s.Lay(0, 10 * kHour, 250);
    TVarPeriods periods(s.Study());
    periods.ChooseRow(vpNight);
    EXPECT_TRUE(SpansWithBeats(WalkPeriod(periods)).empty());
}

TEST(VarPeriods, TheSelectionRunsEitherWayAndOneBeatIsNone)
{
    SpanStudy s(1, 9, 30);
    s.Lay(1000, 1000 + 250 * 30, 250); // 30 beats
    TVarPeriods periods(s.Study());
    struct Case
    {
        std::int32_t begin;
        std::int32_t end;
        bool selection;
    };
    // The beats have the indexes 0 to 29, so 29 is the last usable end and 30 already makes the
    // selection void. A single beat, 5 to 5, has no length and counts as no selection.
    for (const Case c : { Case { -1, -1, false }, Case { 5, 5, false }, Case { 3, -1, false }, Case { 0, 30, false },
             Case { 10, 20, true }, Case { 20, 10, true }, Case { 0, 29, true } }) {
        periods.SelBegin = c.begin;
        periods.SelEnd = c.end;
        EXPECT_EQ(periods.HasSelection(), c.selection) << c.begin << " " << c.end;
    }

    periods.ChooseRow(vpFragment);
    periods.SelBegin = 20;
    periods.SelEnd = 10;
    // Both ends belong to the selection, whichever of them was set first; that also makes the
    // count below 20 - 10 + 1 = 11.
    EXPECT_FALSE(periods.IsOutsideSelection(10));
    EXPECT_FALSE(periods.IsOutsideSelection(20));
    EXPECT_TRUE(periods.IsOutsideSelection(21));
    EXPECT_TRUE(periods.IsOutsideSelection(9));
    const std::vector<TAnalysisSpan> spans = WalkPeriod(periods);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].FirstComplex, 10);
    EXPECT_EQ(spans[0].ComplexCount, 11);
    EXPECT_EQ(spans[0].StartSample, 1000 + 250 * 10 - 40); // the P wave starts the extent
    EXPECT_EQ(spans[0].EndSample, 1000 + 250 * 20 + 90);
    // 09:30:00 + 3460 samples = 13.84 s; the end 6090 samples = 24.36 s.
    EXPECT_EQ(periods.PeriodText(0), "Ритмограмма: 09:30:13 - 09:30:24");

    // Equal ends mean no selection, so even beat 5 itself is outside.
    periods.SelBegin = periods.SelEnd = 5;
    EXPECT_TRUE(periods.IsOutsideSelection(5));
    const TAnalysisSpan none = WalkPeriod(periods).at(0);
    EXPECT_EQ(none.ComplexCount, 0);
    EXPECT_EQ(none.StartSample, -1);
    // Without a selection the text is the bare title, while the header title keeps its colon
    // beside an empty label.
    EXPECT_EQ(periods.PeriodText(0), "Ритмограмма");
    EXPECT_EQ(periods.UpdatePeriodHeader().Title, "Ритмограмма: ");
    EXPECT_EQ(periods.UpdatePeriodHeader().Label, "");
}

TEST(VarPeriods, PeriodTextsAndTheHeader)
{
    SpanStudy s(2, 9, 30);
    TVarPeriods periods(s.Study());
    EXPECT_EQ(periods.UpdatePeriodHeader().Title, ""); // no beats: the header is empty
    EXPECT_EQ(periods.UpdatePeriodHeader().Label, "");
    s.Lay(0, 2 * kHour, 250);

    // Form 0 joins title and times with a colon and has a shorter name for the whole study; form 1
    // puts a bar between them. Fractions of a second are dropped: even the last sample, 1799999,
    // lies at 7199.996 s, so the end reads 11:29:59.
    EXPECT_EQ(periods.PeriodText(0), "Исследование: 09:30:00 - 11:29:59");
    EXPECT_EQ(periods.PeriodText(1), "Все исследование|09:30:00 - 11:29:59");
    EXPECT_EQ(periods.UpdatePeriodHeader().Title, "Все исследование: ");
    EXPECT_EQ(periods.UpdatePeriodHeader().Label, "09:30:00 - 11:29:59");
    periods.ChooseRow(vpNight);
    // The daily rows show their clock hours as such, although this recording does not reach the
    // night at all.
    EXPECT_EQ(periods.PeriodText(0), "Ночные часы: 01:00:00 - 05:00:00");
    EXPECT_EQ(periods.PeriodText(1), "Ночные часы|01:00:00 - 05:00:00");
    periods.ChooseRow(vpMorning);
    EXPECT_EQ(periods.PeriodText(0), "Утренние часы: 08:00:00 - 12:00:00");

    // Adding an interval also chooses it, and it goes before the morning row, which is still set.
    periods.AddExtraInterval(PeriodTimeOfDay(13), PeriodTimeOfDay(14, 30));
    EXPECT_EQ(periods.PeriodText(0), "Интервал: 13:00:00 - 14:30:00");
    EXPECT_EQ(periods.UpdatePeriodHeader().Title, "Интервал: ");
    periods.SubPageIndex = 6; // the spectra and the summary tables name the fragment
    EXPECT_EQ(periods.PeriodText(1), "Ритмограмма");
    periods.SubPageIndex = 7;
    EXPECT_EQ(periods.PeriodText(0), "Ритмограмма");

    // The row captions word night and morning differently from PeriodText, so the two sets of
    // texts have to be kept apart.
    EXPECT_EQ(TVarPeriods::PeriodRows(), (std::vector<std::string> { "Все исследование",
        "Ночь (01:00:00 - 05:00:00)", "Утро (08:00:00 - 12:00:00)", "Участок ритмограммы" }));
}

TEST(VarPeriods, ExtraIntervalsAddChooseDeleteAndClamp)
{
    SpanStudy s(30, 20);
    s.Lay(0, 30 * kHour, 250);
    TJournal& journal = *s.Study().Journal;
    journal.AddInterval(TInterval { PeriodTimeOfDay(10), PeriodTimeOfDay(11), 15 }); // a measurement interval: not deletable
    TVarPeriods periods(s.Study());
    periods.ChooseRow(vpMorning);

    // The result is the place of the new interval in the journal's list, here behind the
    // measurement interval. It is chosen at once, which the checks below rely on.
    EXPECT_EQ(periods.AddExtraInterval(PeriodTimeOfDay(22), PeriodTimeOfDay(3)), 1);
    EXPECT_EQ(periods.IntervalItems(), (std::vector<std::string> { "10:00:00 - 11:00:00", "22:00:00 - 03:00:00" }));
    ASSERT_TRUE(periods.CanDeleteInterval());
    // The interval over midnight: one span a day, taking precedence over the morning row.
    const std::vector<TAnalysisSpan> spans = SpansWithBeats(WalkPeriod(periods));
    ASSERT_EQ(spans.size(), 2u);
    // 22:00 is 2 hours after 20:00 and 03:00 is 7. The next evening starts at 26 hours; its
    // interval would run to 31, past the end of the recording.
    EXPECT_EQ(spans[0].StartSample, 2 * kHour);
    EXPECT_EQ(spans[0].EndSample, 7 * kHour);
    EXPECT_EQ(spans[1].StartSample, 26 * kHour);

    const TVarQuestion question = periods.DeleteIntervalQuestion();
    EXPECT_EQ(question.Text, "Удалить дополнительный интервал 22:00:00 - 03:00:00?");
    EXPECT_EQ(question.Caption, "Удаление");
    EXPECT_TRUE(periods.DeleteExtraInterval());
    EXPECT_EQ(journal.Intervals.size(), 1u);
    EXPECT_EQ(periods.ExtraIntervalIndex, 0); // clamped to the list

    periods.ChooseInterval(0);
    EXPECT_FALSE(periods.CanDeleteInterval());
    // The interval is removed through the journal, so the chosen index 0 points past the now empty
    // list until ClampExtraInterval is called.
    journal.DeleteInterval(0);
    periods.ClampExtraInterval();
    EXPECT_EQ(periods.ExtraIntervalIndex, -1);
    EXPECT_FALSE(periods.DeleteExtraInterval());
    EXPECT_TRUE(periods.DeleteIntervalQuestion().Text.empty());
    // Back to the row: the morning of the second day.
    EXPECT_EQ(SpansWithBeats(WalkPeriod(periods)).at(0).StartSample, 12 * kHour);

    // An index set from outside may be out of range. It counts as not chosen even before clamping,
    // and with an empty list clamping gives -1, not 0.
    periods.ExtraIntervalIndex = 7; // beyond the list
    EXPECT_FALSE(periods.ExtraIntervalChosen());
    periods.ClampExtraInterval();
    EXPECT_EQ(periods.ExtraIntervalIndex, -1);
}

TEST(VarPeriods, CriteriaSpanOfTheWholeRecordingAndOfAnUnknownKind)
{
    SpanStudy s(1, 9, 30);
    // 20 - 40 = -20 for the first beat, and 899950 + 90 = 900040 for the last, against a last
    // sample of 899999; both ends have to be clamped.
    s.Lay(20, kHour, 250); // the first beat's P wave starts before sample 0
    s.Lay(899950, kHour, 250); // the last one's end after the signal's
    TVarPeriods periods(s.Study());
    TAnalysisSpan span;
    periods.CriteriaPeriodSpan(CriteriaWholeRecording, span);
    EXPECT_EQ(span.StartSample, 0);
    EXPECT_EQ(span.EndSample, kHour - 1);
    EXPECT_EQ(span.ComplexCount, s.Results().Complexes.Count());
    // The span still holds the whole recording from the call before, so an unknown kind has to
    // reset it and not just leave it alone.
    periods.CriteriaPeriodSpan(4, span);
    EXPECT_TRUE(HasNoBeats(span));
}

// A period of daily spans is one analysis: the first span with beats starts it even when the
// period's first span is empty, every later one continues it, and each record carries the
// profile's ranges and the span's beats and events.
TEST(VarPeriods, TheLibrarySeesOneAnalysisPerPeriod)
{
    SpanStudy s(30, 20);
    s.Lay(0, 30 * kHour, 250);
    // One event before the first night, one in it, one between the nights and one in the second.
    // Counted to the end of the list, the first night gets three and the second one.
    s.Results().Violates.Single = { { 100, 120, 256 }, { 5 * kHour + 10, 5 * kHour + 30, 256 },
        { 20 * kHour, 20 * kHour + 20, 256 }, { 29 * kHour + 500, 29 * kHour + 520, 256 } };
    TProfileV27& profile = s.Profile;
    testsupport::UseThreeWeightedNnRanges(profile);
    // Three ranges are separated by two bounds, so index 2 lies behind the last bound in use.
    profile.NnBounds[2] = 999; // beyond the range count: not handed over
    // Three different values, so that a mix-up of these fields on the way to the library would
    // show.
    profile.VrsMinLength = 11;
    profile.VrsLength = 22;
    profile.VrsExtra = 33;

    TVarPeriods periods(s.Study());
    periods.ChooseRow(vpNight);
    trendtest::FakeVrsLibrary library;
    TVariabilityRun run(library, s.Results(), profile);
    _vrs_responce_struct response {};
    // The empty span must not count as the start of the analysis, or the first night would reach
    // the library as a continuation.
    EXPECT_FALSE(run.RunPeriodSpan(TAnalysisSpan {}, response)); // an empty span first: no call
    TAnalysisSpan span;
    do {
        periods.NextAnalysisSpan(span);
        run.RunPeriodSpan(span, response);
    } while (span.MoreSpans != 0);

    ASSERT_EQ(library.Calls.size(), 2u);
    const trendtest::VrsCall& first = library.Calls[0];
    const trendtest::VrsCall& second = library.Calls[1];
    EXPECT_FALSE(first.Continued);
    EXPECT_EQ(first.Runs, 1);
    EXPECT_TRUE(second.Continued);
    EXPECT_EQ(second.Runs, 0);
    // The response is fetched after every span, not once at the end of the period.
    EXPECT_EQ(first.Responses, 1);
    EXPECT_EQ(second.Responses, 1);

    for (const trendtest::VrsCall& call : library.Calls) {
        EXPECT_TRUE(trendtest::ToldThreeNnRanges(call.Params));
        EXPECT_EQ(call.Params.VrsMinLength, 11);
        EXPECT_EQ(call.Params.VrsLength, 22);
        EXPECT_EQ(call.Params.VrsExtra, 33);
        EXPECT_EQ(call.Params.RangeValues[0], 300);
        EXPECT_EQ(call.Params.RangeValues[1], 150);
        EXPECT_EQ(call.Params.RangeValues[2], 100);
        EXPECT_EQ(call.Params.RangeValues[3], 0);
    }
    EXPECT_EQ(first.Params.ComplexCount, 4 * kHour / 250 + 1);
    EXPECT_EQ(first.FirstPosition, 5 * kHour);
    EXPECT_EQ(first.Params.EventCount, 3); // to the end of the list, past the night
    EXPECT_EQ(first.FirstEventStart, 5 * kHour + 10);
    EXPECT_EQ(second.FirstPosition, 29 * kHour);
    EXPECT_EQ(second.Params.EventCount, 1);
    EXPECT_EQ(second.FirstEventStart, 29 * kHour + 500);
}

// The caller's ranges start a new analysis even within a period.
TEST(VarPeriods, RunWithRangesAlwaysStartsAfresh)
{
    SpanStudy s(1, 9, 30);
    s.Lay(0, kHour, 250);
    trendtest::FakeVrsLibrary library;
    TVariabilityRun run(library, s.Results(), s.Profile);
    _vrs_responce_struct response {};
    // Eight ranges need seven bounds, so this array is one shorter than the values, and the slot
    // after the last bound is expected to be 0.
    const std::int32_t bounds[] = { 143, 162, 181, 200, 218, 237, 256 };
    const std::int32_t values[] = { 304, 275, 233, 188, 156, 134, 115, 100 };
    // Opens an analysis first, so that there is one which the next call could have continued.
    run.RunVariability(0, 10, 0, 0, false, response);
    // The second argument is a count, not an end index: 20 beats from beat 10, which lies at 10 *
    // 250 = 2500.
    run.RunVariabilityWithRanges(10, 20, 0, 0, 8, bounds, values, response);
    ASSERT_EQ(library.Calls.size(), 2u);
    const trendtest::VrsCall& call = library.Calls[1];
    EXPECT_FALSE(call.Continued);
    EXPECT_EQ(call.Runs, 1);
    EXPECT_EQ(call.Params.RangeCount, 8);
    EXPECT_EQ(call.Params.RangeBounds[6], 256);
    EXPECT_EQ(call.Params.RangeBounds[7], 0);
    EXPECT_EQ(call.Params.RangeValues[7], 100);
    EXPECT_EQ(call.Params.ComplexCount, 20);
    EXPECT_EQ(call.FirstPosition, 2500);
}

} // namespace
