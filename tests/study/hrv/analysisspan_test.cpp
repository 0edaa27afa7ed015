#include "study/hrv/analysisspan.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Beats at 1000, 1250, ... with QRS end +12 and T end +90: slot k ends at 1000 + 250k + 90.
void LaySpanTestBeats(TComplexList& list, int count)
{
    for (int i = 0; i < count; ++i) {
        auto beat = std::make_unique<TComplex>();
        beat->Position = 1000 + 250 * i;
        beat->QrsOnset = -10;
        beat->QrsEnd = 12;
        beat->TEnd = 90;
        beat->Rr = static_cast<std::int16_t>(i == 0 ? 0 : 250);
        beat->Class = 'N';
        list.Append(std::move(beat));
    }
}

TEST(ComplexEndSample, TakesTheTEndThenTheQrsEndThenThePosition)
{
    TComplex beat;
    beat.Position = 500;
    beat.QrsEnd = 12;
    beat.TEnd = 90;
    EXPECT_EQ(ComplexEndSample(beat), 590);
    beat.TEnd = 0;
    EXPECT_EQ(ComplexEndSample(beat), 512);
    beat.QrsEnd = 0;
    EXPECT_EQ(ComplexEndSample(beat), 500);
}

// The library counts from the first event it is handed to the end of the list, so the events of a
// span are not bounded by its end.
TEST(FindSpanEvents, FromTheFirstEventAtOrAfterTheStartToTheListsEnd)
{
    const std::vector<TViolate> singles { { 100, 120, 256 }, { 1500, 1520, 256 }, { 1600, 1620, 256 },
        { 90000, 90020, 256 } };
    struct Case
    {
        std::int32_t start;
        std::int32_t count;
        std::int32_t firstEvent;
        std::int32_t eventCount;
    };
    for (const Case c : { Case { 1500, 5, 1, 3 }, Case { 1501, 5, 2, 2 }, Case { 0, 5, 0, 4 },
             Case { 90001, 5, 0, 0 }, Case { 0, 0, 0, 0 } }) {
        TAnalysisSpan span;
        span.StartSample = c.start;
        span.ComplexCount = c.count;
        FindSpanEvents(singles, span);
        EXPECT_EQ(span.FirstEvent, c.firstEvent) << c.start << " " << c.count;
        EXPECT_EQ(span.EventCount, c.eventCount) << c.start << " " << c.count;
    }
}

TEST(SpanOfSampleRange, TheBeatsWhoseSlotsHoldTheBounds)
{
    TComplexList beats;
    LaySpanTestBeats(beats, 10); // last beat 3250, its end 3340
    const std::vector<TViolate> singles { { 1200, 1220, 256 }, { 2000, 2020, 256 } };
    struct Case
    {
        std::int32_t start;
        std::int32_t end;
        std::int32_t first;
        std::int32_t count;
        std::int32_t eventCount;
    };
    for (const Case c : {
             Case { 0, 1090, 0, 1, 2 }, // slot 0 reaches from sample 0 to the first beat's end
             Case { 1091, 1340, 1, 1, 2 }, // one slot, both events after its start
             Case { 1300, 2900, 1, 8, 1 }, // a bound between beats belongs to the beat whose slot holds it
             Case { 1400, 99999, 2, 8, 1 }, // an end past the last slot takes the last beat
             Case { 5000, 6000, 0, 0, 0 }, // a start past every slot: no beats
             Case { -1, 2000, 0, 0, 0 }, // a window without a part of the recording
             Case { 2000, 1000, 0, 0, 0 }, // reversed
         }) {
        const TAnalysisSpan span = SpanOfSampleRange(beats, singles, c.start, c.end);
        if (c.count != 0) {
            EXPECT_EQ(span.FirstComplex, c.first) << c.start;
        }
        EXPECT_EQ(span.ComplexCount, c.count) << c.start;
        EXPECT_EQ(span.EventCount, c.eventCount) << c.start;
        EXPECT_EQ(span.MoreSpans, 0);
    }
}

} // namespace
