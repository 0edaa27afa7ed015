/*
 * Drives TBpAnalysis from raw device records to the values and statuses chosen for each
 * measurement. Records carrying an oscillometric and an auscultatory result are added, a study
 * method is set, and the tests read back which result was selected and what weighting, validity
 * limits, reference correction or auto-correction made of it. Profiles and library hooks come in
 * through TBpStudyLink, whose callbacks refer to locals of the test. After changing data or hooks
 * directly, the tests call Recalculate before looking at the results.
 */
#include <gtest/gtest.h>

#include "abpm/bpanalysis.h"
#include "core/datetime.h"
#include "tests/abpm/bpday.h"

namespace {

using bptest::kDay;

TBpDeviceRecord record(int32_t minutes, TBpMethodValues osc, TBpMethodValues ausc)
{
    TBpDeviceRecord r;
    r.Minutes = minutes;
    r.SignalEnd = kDefaultBpDataRegionSize;
    r.Flags = 0x0003;
    r.Osc = osc;
    r.Ausc = ausc;
    return r;
}

// A part whose measurements are given as (oscillometric, auscultatory) results.
void fill(TBpAnalysis& bp, const std::vector<std::pair<TBpMethodValues, TBpMethodValues>>& results)
{
    // The assertion in the loop leaves only this helper when it fails, not the calling test.
    bp.Reset(kDay);
    // The step is added before use, so the first record lies at minute 615 (10:15) and the next at
    // 630.
    int minutes = 600;
    for (const auto& [osc, ausc] : results)
        ASSERT_TRUE(bp.AddDeviceMeasurement(record(minutes += 15, osc, ausc)));
}

const TBpMethodValues kOsc = { 120, 93, 80, 70, 0 };
// Every pressure and the heart rate differ from kOsc, so a selected value tells which method it
// came from. Code 0 marks success in both.
const TBpMethodValues kAusc = { 131, 100, 84, 72, 0 };

TEST(BpMethod, AutomaticChoiceTakesTheMethodWithMoreSuccessesAndOscillometricOnATie)
{
    struct Case
    {
        int oscSuccesses, auscSuccesses;
        uint16_t auscFailure;
        uint8_t expected;
    };
    // The counts are successes out of ten measurements. The remaining oscillometric results fail
    // with 86, which still counts as having data; the auscultatory ones take the code given in the
    // row.
    const Case cases[] = {
        { 6, 6, 86, 1 }, // a tie
        { 5, 6, 86, 2 }, { 7, 6, 86, 1 },
        { 0, 0, 100, 1 }, // no auscultatory data at all: oscillometric even with every result failed
        { 0, 0, 80, 1 }, // cancelled measurements carry no auscultatory data either
    };
    for (const Case& c : cases) {
        TBpAnalysis bp;
        std::vector<std::pair<TBpMethodValues, TBpMethodValues>> results;
        for (int i = 0; i < 10; ++i) {
            TBpMethodValues o = kOsc, a = kAusc;
            // The first results succeed and the rest fail, so successes of the two methods overlap
            // and only their totals differ.
            o.Code = i < c.oscSuccesses ? 0 : 86;
            a.Code = i < c.auscSuccesses ? 0 : c.auscFailure;
            results.push_back({ o, a });
        }
        fill(bp, results);
        // Method 0 asks for the automatic choice; StudyMethod then reports the method it was
        // resolved to, 1 or 2.
        bp.SetMethod(0);
        EXPECT_EQ(bp.StudyMethod(), c.expected) << c.oscSuccesses << "/" << c.auscSuccesses;
        for (int i = 0; i < bp.Count(); ++i)
            EXPECT_LE(bp.Measure(i)->Method, 2);
    }

    // Only the auscultatory method has data: auscultatory.
    TBpAnalysis bp;
    TBpMethodValues o = kOsc;
    o.Code = 100;
    fill(bp, { { o, kAusc } });
    // Method 4 is resolved from the available data as well: StudyMethod gives 2, not the 4 passed
    // in.
    bp.SetMethod(4);
    EXPECT_EQ(bp.StudyMethod(), 2);
}

TEST(BpMethod, SelectionStatusAndSwitchingFollowTheResults)
{
    TBpAnalysis bp;
    TBpMethodValues oscFailed = kOsc;
    oscFailed.Code = 86;
    TBpMethodValues auscFailed = kAusc;
    auscFailed.Code = 85;
    // In order: only the oscillometric result is good, only the auscultatory one is, both are.
    fill(bp, { { kOsc, auscFailed }, { oscFailed, kAusc }, { kOsc, kAusc } });

    bp.SetMethod(3);
    // The combination falls back to the method that succeeded.
    EXPECT_EQ(bp.Measure(0)->Method, 1);
    EXPECT_EQ(bp.Measure(0)->Sbp, 120);
    EXPECT_EQ(bp.Measure(0)->Status, TBpMeasure::StatusValid);
    EXPECT_EQ(bp.Measure(1)->Method, 2);
    EXPECT_EQ(bp.Measure(1)->Sbp, 131);
    EXPECT_EQ(bp.Measure(2)->Method, 3);
    // The half is rounded up, from 125.5 to 126. The heart rate is weighted the same way: (70 +
    // 72) / 2 = 71.
    EXPECT_EQ(bp.Measure(2)->Sbp, 126); // 0.5 x 120 + 0.5 x 131 = 125.5
    EXPECT_EQ(bp.Measure(2)->Hr, 71);

    // The weight is the oscillometric share in percent: 0.7 x 120 + 0.3 x 131 = 123.3. It takes
    // effect without a separate Recalculate.
    bp.SetMethodWeight(70);
    EXPECT_EQ(bp.Measure(2)->Sbp, 123); // 84 + 39.3
    // Weights are held within 0 to 100, so 150 leaves the pure oscillometric 120, and -5 further
    // down the pure auscultatory 131.
    bp.SetMethodWeight(150);
    EXPECT_FLOAT_EQ(bp.OscWeight(), 1.0f);
    EXPECT_FLOAT_EQ(bp.AuscWeight(), 0.0f);
    EXPECT_EQ(bp.Measure(2)->Sbp, 120);
    bp.SetMethodWeight(-5);
    EXPECT_EQ(bp.Measure(2)->Sbp, 131);

    // Oscillometric for all: the second fails with its code, until auto-switch moves it.
    bp.SetMethod(1);
    EXPECT_EQ(bp.Measure(1)->Code, 86u);
    EXPECT_EQ(bp.Measure(1)->Status, TBpMeasure::StatusFailed);
    bp.SetAutoSwitch(true);
    EXPECT_EQ(bp.Measure(1)->Method, 2);
    EXPECT_EQ(bp.Measure(1)->Code, 0u);
    EXPECT_EQ(bp.Measure(1)->Status, TBpMeasure::StatusValid);
    EXPECT_EQ(bp.Measure(1)->Sbp, 131);

    // The doctor's choice survives switching auto-switch off; the others take the study method.
    bp.SetMeasureMethod(2, 2);
    bp.SetAutoSwitch(false);
    EXPECT_EQ(bp.Measure(1)->Method, 1);
    EXPECT_EQ(bp.Measure(2)->Method, 2);
    EXPECT_EQ(bp.Measure(2)->DoctorChoice, 1);
    bp.SetMeasureMethod(2, 7); // not a method: ignored
    EXPECT_EQ(bp.Measure(2)->Method, 2);
    // Setting the study method, unlike changing auto-switch, discards the doctor's choices.
    bp.SetMethod(1);
    EXPECT_EQ(bp.Measure(2)->DoctorChoice, 0);
}

TEST(BpMethod, CancelledMeasurementKeepsItsCodeUnderTheAuscultatoryMethod)
{
    TBpAnalysis bp;
    // The auscultatory result keeps its success code 0, so the 80 expected below can only come
    // from the oscillometric side.
    TBpMethodValues cancelled = kOsc;
    cancelled.Code = 80;
    fill(bp, { { cancelled, kAusc } });
    bp.SetMethod(2);
    EXPECT_EQ(bp.Measure(0)->Code, 80u);
    EXPECT_EQ(bp.Measure(0)->Status, TBpMeasure::StatusFailed);
}

TEST(BpMethod, StatusesInTheirOrder)
{
    TBpAnalysis bp;
    TBpMethodValues high = kOsc;
    high.Sbp = 270; // above the built-in validity range 70..260
    high.Dbp = 140;
    // 85 and 80 each lie within their own range, so the pulse pressure alone puts this reading
    // outside the limits.
    TBpMethodValues narrow = kOsc;
    narrow.Sbp = 85;
    narrow.Dbp = 80; // pulse pressure 5, below 10
    fill(bp, { { kOsc, kAusc }, { high, kAusc }, { narrow, kAusc } });
    bp.SetMethod(1);
    EXPECT_EQ(bp.Measure(0)->Status, TBpMeasure::StatusValid);
    EXPECT_EQ(bp.Measure(1)->Status, TBpMeasure::StatusOutsideLimits);
    EXPECT_EQ(bp.Measure(2)->Status, TBpMeasure::StatusOutsideLimits);
    // Exclusion outranks the limit check, and lifting it brings the earlier status back.
    bp.SetExcluded(1, true);
    EXPECT_EQ(bp.Measure(1)->Status, TBpMeasure::StatusExcluded);
    bp.SetExcluded(1, false);
    EXPECT_EQ(bp.Measure(1)->Status, TBpMeasure::StatusOutsideLimits);

    // An empty range (maximum below minimum) accepts every value.
    TProfileV27 open = BuiltInProfile();
    // Entries 0 and 1 are the minimum and maximum for SBP. The other limits stay in force, so the
    // valid status below also shows that a DBP of 140 passes them.
    open.BreakLimits[0] = 1;
    open.BreakLimits[1] = 0;
    TBpStudyLink link;
    // The link hands out a pointer to a local, so the profile must outlive every calculation that
    // uses it.
    link.Profile = [&open] { return &open; };
    bp.SetLink(link);
    bp.Recalculate();
    EXPECT_EQ(bp.Measure(1)->Status, TBpMeasure::StatusValid);
}

TEST(BpMethod, ReferenceCorrectionScalesEverySuccessfulMeasurement)
{
    TBpAnalysis bp;
    TBpMethodValues a = { 130, 100, 85, 70, 0 };
    TBpMethodValues b = { 150, 110, 95, 80, 0 };
    TBpMethodValues failed = { 160, 120, 100, 80, 86 };
    fill(bp, { { a, kAusc }, { b, kAusc }, { failed, kAusc } });
    bp.SetMethod(1);

    bp.SetReference(0, true, 0, 90); // not in force without both values
    EXPECT_EQ(bp.Measure(0)->RefInForce, 0);
    EXPECT_EQ(bp.Measure(0)->RefDbp, 90);

    bp.SetReference(0, true, 140, 90);
    // The differences are reference minus measured: 140 - 130 = 10 and 90 - 85 = 5. They are
    // available before correction is switched on.
    EXPECT_NEAR(bp.MeanSbpDifference(), 10, 1e-6);
    EXPECT_NEAR(bp.MeanDbpDifference(), 5, 1e-6);
    EXPECT_EQ(bp.Measure(0)->Sbp, 130); // correction off: nothing scaled
    bp.SetCorrection(true);
    bp.Recalculate();
    EXPECT_EQ(bp.Measure(0)->Sbp, 140);
    EXPECT_EQ(bp.Measure(0)->Dbp, 90);
    // MAP is rebuilt from the corrected pressures as DBP plus a third of the pulse pressure, not
    // scaled by a ratio.
    EXPECT_EQ(bp.Measure(0)->Map, 107); // 90 + 50 / 3 = 106.67
    EXPECT_EQ(bp.Measure(1)->Sbp, 162); // 150 x 140 / 130 = 161.54
    EXPECT_EQ(bp.Measure(1)->Dbp, 101); // 95 x 90 / 85 = 100.59
    EXPECT_EQ(bp.Measure(1)->Map, 121); // 101 + 61 / 3 = 121.33
    EXPECT_EQ(bp.Measure(1)->PulsePressure, 61);
    EXPECT_EQ(bp.Measure(2)->Sbp, 160); // failed: untouched
    // The correction works on freshly selected values: recalculating again changes nothing.
    bp.Recalculate();
    // Scaling the already corrected 162 once more would give 162 x 140 / 130 = 174.
    EXPECT_EQ(bp.Measure(1)->Sbp, 162);
}

TEST(BpMethod, ReferenceOnAZeroValueDoesNotDivide)
{
    TProfileV27 open = BuiltInProfile();
    // Opens all four minimum and maximum pairs. Under the built-in limits the zero reading would
    // not be valid, and the division by its SBP would never come into question.
    for (int i = 0; i < 4; ++i) {
        open.BreakLimits[static_cast<size_t>(2 * i)] = 1;
        open.BreakLimits[static_cast<size_t>(2 * i + 1)] = 0;
    }
    TBpStudyLink link;
    link.Profile = [&open] { return &open; };
    TBpAnalysis bp(link);
    TBpMethodValues zero = { 0, 0, 0, 0, 0 };
    fill(bp, { { zero, kAusc }, { kOsc, kAusc } });
    bp.SetMethod(1);
    bp.SetCorrection(true);
    bp.SetReference(0, true, 140, 90);
    EXPECT_EQ(bp.Measure(0)->Status, TBpMeasure::StatusValid);
    // The zero reading adds no difference either; otherwise the mean would be 140.
    EXPECT_EQ(bp.MeanSbpDifference(), 0);
    EXPECT_EQ(bp.Measure(1)->Sbp, 120); // no ratio: no correction
}

TEST(BpMethod, PostProcessedValuesAndAutoCorrectionSources)
{
    // Captured by reference, so the test can withdraw the library later without replacing the
    // link.
    bool canPostProcess = true;
    TBpStudyLink link;
    link.CanPostProcess = [&] { return canPostProcess; };
    // The hook supplies only SBP and heart rate. Which source each value is taken from is set
    // separately in AutoCorr.Sources.
    link.AutoCorrect = [](TBpAnalysis& bp) {
        for (int i = 0; i < bp.Count(); ++i) {
            TBpMeasure& m = *bp.Measure(i);
            m.AutoCorr.Valid = true;
            m.AutoCorr.Result.Sbp = 111;
            m.AutoCorr.Result.Hr = 66;
        }
    };
    TBpOptions options;
    options.BpmAutoCorr = true;
    TBpAnalysis bp(link, options);
    fill(bp, { { kOsc, kAusc } });
    // This reference is used through all later calls and relies on the measurement staying in
    // place while none is added.
    TBpMeasure& m = *bp.Measure(0);
    m.OscPost.Valid = true;
    m.OscPost.Result.Sbp = 125;
    m.OscPost.Result.Dbp = 82;
    m.OscPost.Result.Map = 96;
    m.OscPost.Result.Hr = 71;

    bp.SetMethod(0);
    EXPECT_NE(m.Flags & TBpMeasure::FlagAutoCorrect, 0);
    // The sources stand in the order SBP, MAP, DBP, heart rate. Each value is taken on its own, so
    // one measurement mixes 111 from the correction with 96 from the post-processed result.
    m.AutoCorr.Sources = { TAutoCorrectData::Corrected, TAutoCorrectData::OscPostProcessed, TAutoCorrectData::Weighted,
        TAutoCorrectData::Corrected };
    bp.Recalculate();
    EXPECT_EQ(m.Sbp, 111);
    EXPECT_EQ(m.Map, 96);
    EXPECT_EQ(m.Dbp, 82); // 0.5 x 80 + 0.5 x 84
    EXPECT_EQ(m.Hr, 66);
    EXPECT_EQ(m.Status, TBpMeasure::StatusValid);

    // One excluded value, here DBP, is enough to exclude the whole measurement.
    m.AutoCorr.Sources[2] = TAutoCorrectData::Excluded;
    bp.Recalculate();
    EXPECT_EQ(m.Status, TBpMeasure::StatusAutoExcluded);

    // Preferring the library's values (flag bit 6) without auto-correction.
    bp.SetMeasureMethod(0, 1);
    EXPECT_EQ(m.Flags & TBpMeasure::FlagAutoCorrect, 0);
    EXPECT_EQ(m.Sbp, 120);
    m.Flags |= TBpMeasure::FlagPreferPostProcessed;
    // The device result now fails, yet the preferred post-processed one replaces both the value
    // and the code, giving 125 and 0.
    m.Osc.Code = 86;
    bp.Recalculate();
    EXPECT_EQ(m.Sbp, 125);
    EXPECT_EQ(m.Code, 0u);

    // Without the library the automatic choice applies the method directly.
    canPostProcess = false;
    bp.SetMethod(0);
    EXPECT_EQ(m.Flags & TBpMeasure::FlagAutoCorrect, 0);
}

} // namespace
