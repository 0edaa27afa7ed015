#include "study/hrv/variabilityrun.h"

#include <memory>

#include <gtest/gtest.h>

#include "foundation/profile.h"
#include "study/hrv/vrslibrary.h"
#include "study/recognize/recognize.h"
#include "support/nnranges.h"

namespace {

// 40 normal beats at RR 200 samples, then 40 at RR 250: each half one span.
class VariabilityRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::int32_t at = 1000;
        for (int i = 0; i < 80; ++i) {
            const std::int32_t rr = i == 0 ? 0 : (i < 40 ? 200 : 250);
            at += rr;
            auto beat = std::make_unique<TComplex>();
            beat->Position = at;
            beat->QrsOnset = -10;
            beat->QrsEnd = 12;
            beat->TEnd = 90;
            beat->Rr = static_cast<std::int16_t>(rr);
            beat->Class = 'N';
            results.Complexes.Append(std::move(beat));
        }
        testsupport::UseThreeWeightedNnRanges(profile);
        profile.VrsLength = 8;
        profile.VrsMinLength = 4;
    }

    static TAnalysisSpan Span(std::int32_t first, std::int32_t count)
    {
        TAnalysisSpan span;
        span.FirstComplex = first;
        span.ComplexCount = count;
        return span;
    }

    TRecognize results { nullptr };
    TProfileV27 profile {};
};

// Through the linked library: the second span adds to the first, and an empty span neither starts
// nor breaks the period, so a period whose first span is empty is the later span alone.
TEST_F(VariabilityRunTest, APeriodOfSeveralSpansIsOneAnalysis)
{
    TVariabilityRun run(LinkedVrsLibrary(), results, profile);
    _vrs_responce_struct response {};

    run.StartPeriod();
    EXPECT_TRUE(run.RunPeriodSpan(Span(0, 40), response));
    EXPECT_EQ(response.NnCountWord + 1, 39);
    EXPECT_EQ(response.MeanNn, 200);
    EXPECT_TRUE(run.RunPeriodSpan(Span(40, 40), response));
    EXPECT_EQ(response.NnCountWord + 1, 78); // the first beat of each span has no interval
    EXPECT_EQ(response.MinNn, 200);
    EXPECT_EQ(response.MaxNn, 250);

    run.StartPeriod();
    response.CallerWord = 1234;
    EXPECT_FALSE(run.RunPeriodSpan(Span(0, 0), response));
    EXPECT_EQ(response.CallerWord, 1234); // no call, nothing written
    EXPECT_FALSE(run.PeriodStarted());
    EXPECT_TRUE(run.RunPeriodSpan(Span(40, 40), response));
    EXPECT_EQ(response.NnCountWord + 1, 39);
    EXPECT_EQ(response.MeanNn, 250);
}

// A span reaching past the list is cut at its end: the library never reads beyond the beats.
TEST_F(VariabilityRunTest, ASpanPastTheListIsCutToIt)
{
    TVariabilityRun run(LinkedVrsLibrary(), results, profile);
    _vrs_responce_struct response {};
    run.RunVariability(70, 1000, 0, 5, false, response);
    EXPECT_EQ(response.NnCountWord + 1, 9);
}

} // namespace
