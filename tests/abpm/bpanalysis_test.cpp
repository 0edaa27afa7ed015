/*
 * Tests the blood-pressure analysis from the outside, by feeding it bytes, device records and
 * files built here and comparing what its getters and its writer give back. Section tests build an
 * image with SectionFixture, pass it through readSection and, for the round trip, through
 * writeSection. Import tests fill records with deviceRecord and mostly call Reset first, because
 * measurement times are derived from the study's start. Signal-file tests write real files into a
 * scratch folder. Where the study's callbacks matter, countingLink supplies them and counts the
 * calls in a HookCounts that the test owns.
 */
#include "abpm/bpanalysis.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/writtenbytes.h"
#include "tests/abpm/bpday.h"

namespace {

constexpr double kSecond = 1.0 / 86400;
using bptest::kMinute;

using bptest::kDay;

// ---- Section fixtures ---------------------------------------------------------------------------

// One stored block with the fields a test looks at. Its derived bytes (selected values, status,
// pulse pressure, double product) and its amplitudes are what reading recomputes, so that a block
// read and written again is the same.
std::vector<uint8_t> blockBytes(
    int32_t index, int32_t minutes, int32_t offset, int32_t length, int32_t sbp, int32_t dbp)
{
    ByteImage b(TBpMeasure::BlockSize);
    // Oscillometric results that the selection presents unchanged (method 1, code 0).
    b.u8(0, static_cast<uint8_t>(sbp));
    // Integer division truncates: 118 over 75 gives 268 / 3 = 89. The same expression is stored
    // again at offset 56, so the two must be changed together.
    b.u8(2, static_cast<uint8_t>((sbp + 2 * dbp) / 3));
    b.u8(4, static_cast<uint8_t>(dbp));
    b.u8(6, 60);
    b.u8(8, 0);
    b.u8(18, 100);
    b.i32(20, minutes);
    b.i32(24, offset);
    b.i32(28, length);
    b.i32(36, index);
    // Built from the same minutes as offset 20, so the stored time and the minutes agree; 1500
    // minutes is 01:00 on the second day.
    b.f64(40, kDay + minutes * kMinute);
    b.u8(49, 1);
    // The selected values repeat the oscillometric ones at offsets 0 to 6. If they differed,
    // reading would recompute them and the round trip would no longer match.
    b.i32(52, sbp);
    b.i32(56, (sbp + 2 * dbp) / 3);
    b.i32(60, dbp);
    // For 131 over 86 the difference is 45, and the product stored at offset 72 is 131 * 60 / 100
    // = 78, truncated.
    b.i32(64, sbp - dbp);
    b.i32(68, 60);
    b.i32(72, sbp * 60 / 100);
    b.bytes(82, "note");
    // Two points of 20 bytes each follow. Both amplitude columns, 100 and 50 in one and 40 and 100
    // in the other, already peak at 100, so the scaling done on reading leaves them unchanged.
    b.i32(120, 2);
    b.i32(124, 180);
    b.i32(128, 100);
    b.i32(132, 40);
    b.i32(144, 170);
    b.i32(148, 50);
    b.i32(152, 100);
    return b.data();
}

// A stored section in parts: the header image and the measurement blocks stay separate, so a test
// can alter either before bytes() joins them.
struct SectionFixture
{
    ByteImage header { TBpAnalysis::SectionHeaderSize };
    std::vector<std::vector<uint8_t>> blocks;

    SectionFixture()
    {
        header.f64(0, kDay + 9.0 / 24);
        header.f64(8, kDay + 9.5 / 24);
        header.f64(16, kDay + 1 + 9.0 / 24);
        header.f64(24, 22.0 / 24);
        header.f64(32, 6.5 / 24);
        header.u8(40, 2);
        // Non-zero bytes here and at offset 43 make a loss visible in the byte-for-byte
        // comparison, as no getter is checked against them.
        header.u8(41, 0xA5);
        header.u8(42, 1);
        header.u8(43, 0x5A);
        header.f32(44, 0.25f);
        header.u8(48, 1);
        // The signals lie end to end: 0 + 2400 = 2400 and 2400 + 1800 = 4200, where the third
        // block starts with no samples of its own.
        blocks.push_back(blockBytes(0, 600, 0, 2400, 131, 86));
        blocks.push_back(blockBytes(1, 630, 2400, 1800, 142, 91));
        blocks.push_back(blockBytes(2, 1500, 4200, 0, 118, 75));
    }

    // The count in the header is the caller's and need not match the blocks, which lets a test
    // build a section that promises more than it holds.
    std::vector<uint8_t> bytes(int32_t count) const
    {
        // Patched in a copy, so one fixture can give several sections with different counts.
        ByteImage h = header;
        h.i32(49, count);
        std::vector<uint8_t> out = h.data();
        for (const auto& b : blocks)
            out.insert(out.end(), b.begin(), b.end());
        return out;
    }
    std::vector<uint8_t> bytes() const { return bytes(static_cast<int32_t>(blocks.size())); }
};

// Filled through references held by the link's callbacks, so it has to outlive the analysis that
// uses the link.
struct HookCounts
{
    int recalculate = 0;
    int postProcess = 0;
};

TBpStudyLink countingLink(HookCounts& counts, TTimeBase timeBase = {})
{
    TBpStudyLink link;
    // The time base is captured by value: changing the caller's record later has no effect on this
    // link. The default one has neither ECG nor blood-pressure bits.
    link.TimeBase = [timeBase] { return timeBase; };
    // The auto-correction opens every recalculation.
    link.AutoCorrect = [&counts](TBpAnalysis&) { ++counts.recalculate; };
    link.PostProcessAll = [&counts](TBpAnalysis&) { ++counts.postProcess; };
    return link;
}

// The time base of an ECG study from `start`, its signal 30,000,000 samples long (33 hours at 250
// per second).
TTimeBase ecgTimeBase(TDateTime start)
{
    TTimeBase tb;
    tb.Start = start;
    // One bit of the mask 0xF00F is enough for HasEcg to answer true.
    tb.Kind = 0x0001;
    tb.SampleCount = 30000000;
    return tb;
}

// Without a file name the section is read on its own, and the tests then expect no
// post-processing.
bool readSection(TBpAnalysis& bp, const std::vector<uint8_t>& bytes, const std::string& signal = {})
{
    core::ByteReader r(bytes);
    return bp.ReadSection(r, signal);
}

std::vector<uint8_t> writeSection(const TBpAnalysis& bp)
{
    return testsupport::WrittenBytes([&](core::ByteWriter& w) { return bp.WriteSection(w); });
}

// Round trip: each header field is checked through its getter, then the written section is
// compared with the input as a whole.
TEST(BpAnalysisSection, ReadsTheHeaderAndBlocksAndWritesThemBackByteForByte)
{
    const SectionFixture f;
    HookCounts hooks;
    TBpAnalysis bp(countingLink(hooks));
    ASSERT_TRUE(readSection(bp, f.bytes()));

    EXPECT_DOUBLE_EQ(bp.StartTime(), kDay + 9.0 / 24);
    EXPECT_DOUBLE_EQ(bp.WindowBegin(), kDay + 9.5 / 24);
    EXPECT_DOUBLE_EQ(bp.WindowEnd(), kDay + 1 + 9.0 / 24);
    EXPECT_DOUBLE_EQ(bp.NightStart(), 22.0 / 24);
    EXPECT_DOUBLE_EQ(bp.DayStart(), 6.5 / 24);
    EXPECT_EQ(bp.StudyMethod(), 2);
    EXPECT_TRUE(bp.AutoSwitch());
    EXPECT_FLOAT_EQ(bp.OscWeight(), 0.25f);
    // Only 0.25 is stored; the other weight is expected as its complement to 1.
    EXPECT_FLOAT_EQ(bp.AuscWeight(), 0.75f);
    EXPECT_TRUE(bp.Correction());
    ASSERT_EQ(bp.Count(), 3);
    EXPECT_EQ(bp.Measure(1)->Sbp, 142);
    EXPECT_EQ(bp.Measure(2)->Minutes, 1500);
    EXPECT_EQ(bp.Measure(0)->Comment(), "note");
    EXPECT_DOUBLE_EQ(bp.LastMeasurementTime(), kDay + 1500 * kMinute);
    EXPECT_EQ(hooks.recalculate, 1);
    EXPECT_EQ(hooks.postProcess, 0); // no signal file named

    const std::vector<uint8_t> written = writeSection(bp);
    // The size is checked as well as the content, so that a failure tells a missing block from a
    // changed byte.
    EXPECT_EQ(written.size(), TBpAnalysis::SectionHeaderSize + 3 * TBpMeasure::BlockSize);
    // A result of -1 stands for no difference; any other value is a failure.
    EXPECT_EQ(FirstDifference(written, f.bytes()), -1);
}

TEST(BpAnalysisSection, ReadStopsAtTheSectionsEndSoTheNextSectionFollows)
{
    const SectionFixture f;
    std::vector<uint8_t> bytes = f.bytes();
    // One byte that belongs to whatever comes next. The reader must stop right before it, or the
    // following section would be read from the wrong place.
    bytes.push_back(0x77);
    TBpAnalysis bp;
    core::ByteReader r(bytes);
    ASSERT_TRUE(bp.ReadSection(r));
    EXPECT_EQ(r.remaining(), 1u);
    EXPECT_EQ(r.u8("next"), 0x77);
}

// Tries each proper prefix of a good section, from no bytes up to one byte short. A fresh analysis
// per cut keeps an earlier result from hiding values left behind by a failed read.
TEST(BpAnalysisSection, SectionCutAnywhereIsRefusedAndLeavesAClearedPart)
{
    const SectionFixture f;
    const std::vector<uint8_t> whole = f.bytes();
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        HookCounts hooks;
        TBpAnalysis bp(countingLink(hooks));
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        ASSERT_FALSE(readSection(bp, part)) << cut;
        EXPECT_EQ(bp.Count(), 0) << cut;
        EXPECT_EQ(bp.StartTime(), 0) << cut;
        EXPECT_EQ(bp.StudyMethod(), 0) << cut;
        // A refused section must not start a recalculation on the cleared data.
        EXPECT_EQ(hooks.recalculate, 0) << cut;
    }
}

// The fixture holds three blocks, so a count of 4 already asks for one too many, and 65536 for far
// more than the bytes can supply. The negative and the larger counts must be refused as well.
TEST(BpAnalysisSection, CountsOutsideTheLimitOrBeyondTheBytesAreRefused)
{
    const SectionFixture f;
    for (int32_t count :
        { -1, 65537, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 65536, 4 }) {
        TBpAnalysis bp;
        EXPECT_FALSE(readSection(bp, f.bytes(count))) << count;
        EXPECT_EQ(bp.Count(), 0);
    }

    // No measurements: an empty part, still recalculated.
    SectionFixture empty;
    // Zero is a good count: the read succeeds, and the recalculation still runs once.
    empty.blocks.clear();
    HookCounts hooks;
    TBpAnalysis bp(countingLink(hooks));
    ASSERT_TRUE(readSection(bp, empty.bytes(0)));
    EXPECT_EQ(bp.Count(), 0);
    EXPECT_EQ(bp.LastMeasurementTime(), 0);
    EXPECT_EQ(hooks.recalculate, 1);
}

// NaN needs its own case: comparisons with it are false, so a plain std::clamp would hand it back.
// It is expected to become 0, and the other weight then 1.
TEST(BpAnalysisSection, StoredWeightIsClampedToZeroToOne)
{
    const std::pair<float, float> cases[] = {
        { 1.7f, 1.0f },
        { -0.2f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::infinity(), 1.0f },
        { 0.6f, 0.6f },
    };
    for (const auto& [stored, expected] : cases) {
        SectionFixture f;
        f.header.f32(44, stored);
        TBpAnalysis bp;
        ASSERT_TRUE(readSection(bp, f.bytes()));
        EXPECT_FLOAT_EQ(bp.OscWeight(), expected) << stored;
        EXPECT_FLOAT_EQ(bp.AuscWeight(), 1 - expected) << stored;
    }
}

// The amplitudes are scaled so that the column's peak becomes 100: with a peak of 200, 50 becomes
// 25 and 25 becomes 12.5. The offsets 128, 148 and 168 are the same field of three successive
// points.
TEST(BpAnalysisSection, ReadNormalisesPointAmplitudes)
{
    SectionFixture f;
    ByteImage b(TBpMeasure::BlockSize);
    b.i32(120, 3);
    b.i32(128, 50); // oscillometric amplitudes 50, 200, 25
    b.i32(148, 200);
    b.i32(168, 25);
    b.i32(132, -4); // auscultatory amplitudes all 0 or less: the column becomes 0
    // Replaces the three standard blocks, so bytes() writes a count of 1.
    f.blocks = { b.data() };
    TBpAnalysis bp;
    ASSERT_TRUE(readSection(bp, f.bytes()));
    const TBpMeasure& m = *bp.Measure(0);
    EXPECT_EQ(m.Points[0].OscAmplitude, 25);
    EXPECT_EQ(m.Points[1].OscAmplitude, 100);
    EXPECT_EQ(m.Points[2].OscAmplitude, 13); // 12.5 rounds up
    EXPECT_EQ(m.Points[0].AuscAmplitude, 0);
}

// The options differ from the night and day times in the fixture (22:00 and 06:30), so the test
// can tell whether Clear goes back to the options or keeps what was read.
TEST(BpAnalysis, ClearRestoresTheInitialValues)
{
    TBpOptions options;
    options.BegSleep = 22.5 / 24;
    options.EndSleep = 6.0 / 24;
    TBpAnalysis bp({}, options);
    EXPECT_DOUBLE_EQ(bp.NightStart(), 22.5 / 24);
    EXPECT_DOUBLE_EQ(bp.DayStart(), 6.0 / 24);
    EXPECT_DOUBLE_EQ(bp.WindowEnd(), core::EncodeTime(23, 59, 59, 999));
    EXPECT_EQ(bp.SignalRate(), 62.5);
    EXPECT_FLOAT_EQ(bp.OscWeight(), 0.5f);

    // Reading a section first moves the fields away from their initial values; otherwise Clear
    // would have nothing to restore.
    ASSERT_TRUE(readSection(bp, SectionFixture().bytes()));
    bp.Clear();
    EXPECT_EQ(bp.Count(), 0);
    EXPECT_EQ(bp.StartTime(), 0);
    EXPECT_EQ(bp.WindowBegin(), 0);
    EXPECT_FALSE(bp.Correction());
    EXPECT_FALSE(bp.AutoSwitch());
    EXPECT_DOUBLE_EQ(bp.NightStart(), 22.5 / 24);

    bp.Reset(kDay + 0.25);
    EXPECT_DOUBLE_EQ(bp.StartTime(), kDay + 0.25);
}

// ---- Device import ------------------------------------------------------------------------------

TBpDeviceRecord deviceRecord(int32_t minutes, uint32_t signalEnd, uint16_t flags = 0x0003)
{
    // The default flags 0x0003 set both method bits, so both methods count as performed unless a
    // test passes something else.
    TBpDeviceRecord r;
    r.Minutes = minutes;
    r.SignalEnd = signalEnd;
    r.Flags = flags;
    r.Osc = { 130, 100, 85, 70, 0 };
    r.Ausc = { 128, 98, 84, 69, 0 };
    return r;
}

// Start of the signal in the record's byte positions. A sample takes 8 bytes, so kRegion + 8 *
// 2400 is the end of a signal of 2400 samples, and kRegion alone means no samples.
constexpr uint32_t kRegion = 0x4B800;

TEST(BpAnalysisImport, ConvertsTheRawRecord)
{
    TBpOptions options;
    TBpAnalysis bp({}, options);
    // The start is 08:00, yet the expected times count the minutes from midnight of that day, not
    // from 08:00.
    bp.Reset(kDay + 8.0 / 24);

    // The start code lies above the two method bits: 3 << 2 is 12, which makes the flags 0x000F.
    TBpDeviceRecord r = deviceRecord(1500, kRegion + 8 * 2400, 0x0003 | (3 << 2));
    r.Value = 1234;
    // In this step only the oscillometric side has a pressure, in the next only the auscultatory
    // side, so the expected 180 and 170 show that the point takes whichever is present.
    r.OscSteps[0] = { 40, 180, 7 };
    r.AuscSteps[0] = { 10, 0, 8 };
    r.OscSteps[1] = { 80, 0, 9 };
    r.AuscSteps[1] = { 20, 170, 11 };
    // step 2: both pressures 0, the walk stops there
    r.OscSteps[3] = { 99, 150, 0 };
    ASSERT_TRUE(bp.AddDeviceMeasurement(r));
    const TBpMeasure& m = *bp.Measure(0);
    EXPECT_EQ(m.Osc, r.Osc);
    EXPECT_EQ(m.Ausc, r.Ausc);
    EXPECT_EQ(m.Minutes, 1500);
    EXPECT_EQ(m.Index, 0);
    EXPECT_EQ(m.SignalOffset, 0);
    EXPECT_EQ(m.SignalLength, 2400);
    // 1500 minutes are 1440 + 60, hence one day and one hour after midnight.
    EXPECT_DOUBLE_EQ(m.Time, kDay + 1 + 60 * kMinute); // day 2, 01:00
    EXPECT_EQ(m.Flags, TBpMeasure::FlagBothMethods);
    EXPECT_EQ(m.StartKind, 3);
    // The raw value 1234 counts hundredths.
    EXPECT_FLOAT_EQ(m.RecorderValue, 12.34f);
    // The step with pressure 150 comes after the empty one and must not count. Its amplitude of 99
    // would also have become the peak, and 40 would then scale to 40 instead of 50.
    ASSERT_EQ(m.PointCount, 2);
    // Scaled to the peak of each column: 40 of 80 and 10 of 20 both give 50.
    EXPECT_EQ(m.Points[0], (TBpPoint { 180, 50, 50, 7, 8 }));
    EXPECT_EQ(m.Points[1], (TBpPoint { 170, 100, 100, 9, 11 }));
    EXPECT_TRUE(bp.IsPatientMeasurement(0));

    // The next record's signal starts where this one's ended.
    ASSERT_TRUE(bp.AddDeviceMeasurement(deviceRecord(1530, kRegion + 8 * (2400 + 1000))));
    // The record carries only the end of its signal, 3400 samples in; the length of 1000 is what
    // remains after the 2400 already taken.
    EXPECT_EQ(bp.Measure(1)->SignalOffset, 2400);
    EXPECT_EQ(bp.Measure(1)->SignalLength, 1000);
    EXPECT_EQ(bp.Measure(1)->Index, 1);
    // A record ending before that has no signal, rather than a negative one.
    ASSERT_TRUE(bp.AddDeviceMeasurement(deviceRecord(1560, 16)));
    // The offset still moves on to 3400 although the record's own end lies before the signal
    // region.
    EXPECT_EQ(bp.Measure(2)->SignalOffset, 3400);
    EXPECT_EQ(bp.Measure(2)->SignalLength, 0);
}

// Bit 0 stands for the oscillometric and bit 1 for the auscultatory method, and a method that was
// not performed gets code 100. The cases also cover a code already in the record, which has to
// survive (86) or clear the stored flags (100).
TEST(BpAnalysisImport, MethodFlagsDecideTheCodesAndTheStoredFlags)
{
    struct Case
    {
        uint16_t flags;
        uint16_t auscCode;
        uint16_t oscExpected, auscExpected;
        uint8_t storedFlags;
    };
    const Case cases[] = {
        { 0x0001, 0, 0, 100, 0x00 }, // auscultatory not performed
        { 0x0002, 0, 100, 0, 0x00 }, // oscillometric not performed
        { 0x0041, 0, 0, 0, 0x81 }, // bit 6 performs the auscultatory method and is copied to bit 7
        { 0x0043, 100, 0, 100, 0x00 }, // auscultatory code 100: its flag bits count as clear
        { 0x0003, 86, 0, 86, 0x01 },
    };
    for (const Case& c : cases) {
        TBpAnalysis bp;
        bp.Reset(kDay);
        TBpDeviceRecord r = deviceRecord(600, kRegion, c.flags);
        // Only the auscultatory code varies; the oscillometric one keeps the 0 from deviceRecord,
        // so a 100 there must come from the flags.
        r.Ausc.Code = c.auscCode;
        ASSERT_TRUE(bp.AddDeviceMeasurement(r));
        EXPECT_EQ(bp.Measure(0)->Osc.Code, c.oscExpected) << c.flags;
        EXPECT_EQ(bp.Measure(0)->Ausc.Code, c.auscExpected) << c.flags;
        EXPECT_EQ(bp.Measure(0)->Flags, c.storedFlags) << c.flags;
    }
}

// The codes 0 to 15 occupy bits 2 to 5; 15 << 2 is 0x3C and stays clear of bit 6, which has a
// meaning of its own. Codes 8 and 10 share kind 5, and the other codes above 4 tested here fall
// back to 0.
TEST(BpAnalysisImport, StartCodesMapToStartKinds)
{
    const std::pair<int, uint8_t> cases[]
        = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 0 }, { 8, 5 }, { 9, 0 }, { 10, 5 }, { 15, 0 } };
    for (const auto& [code, kind] : cases) {
        TBpAnalysis bp;
        bp.Reset(kDay);
        ASSERT_TRUE(bp.AddDeviceMeasurement(deviceRecord(600, kRegion, static_cast<uint16_t>(0x0003 | code << 2))));
        EXPECT_EQ(bp.Measure(0)->StartKind, kind) << code;
    }
}

// Two reasons for leaving a record out: auscultatory code 150 marks a service record, and minutes
// of -1 an unknown time. In debug mode the service record is kept.
TEST(BpAnalysisImport, ServiceRecordsAndUnknownTimesAreLeftOut)
{
    TBpAnalysis bp;
    bp.Reset(kDay);
    TBpDeviceRecord service = deviceRecord(600, kRegion);
    service.Ausc.Code = 150;
    EXPECT_FALSE(bp.AddDeviceMeasurement(service));
    EXPECT_FALSE(bp.AddDeviceMeasurement(deviceRecord(-1, kRegion)));
    EXPECT_EQ(bp.Count(), 0);

    TBpOptions debug;
    debug.DebugMode = true;
    TBpAnalysis kept({}, debug);
    kept.Reset(kDay);
    EXPECT_TRUE(kept.AddDeviceMeasurement(service));
    EXPECT_EQ(kept.Count(), 1);
    // The kept service record has no auscultatory result to offer, but its oscillometric one still
    // counts.
    EXPECT_FALSE(kept.HasAuscultatory());
    EXPECT_TRUE(kept.HasOscillometric());
}

TEST(BpAnalysisImport, EcgPositionPlacesTheMeasurementWhenTheStudyHasEcg)
{
    TTimeBase tb = ecgTimeBase(kDay + 10.0 / 24);
    HookCounts hooks;
    TBpStudyLink link = countingLink(hooks, tb);
    link.FromSourceRate = [](int64_t n) { return n / 2; }; // a 500 per second source
    TBpAnalysis bp(link);
    bp.Reset(tb.Start);
    TBpDeviceRecord r = deviceRecord(-1, kRegion); // unknown minutes do not matter here
    // The position is in source samples: 30,000 halve to 15,000 study samples, which at 250 a
    // second is 60 s.
    r.EcgPosition = 2 * 250 * 60; // one minute into the study
    ASSERT_TRUE(bp.AddDeviceMeasurement(r));
    EXPECT_NEAR(bp.Measure(0)->Time, tb.Start + kMinute, 1e-9);

    // The first link holds its own copy of the time base, so this change takes effect only through
    // the new link built below.
    tb.Kind = 0x0010; // no ECG: the position is not used, the unknown minutes drop the record
    TBpAnalysis noEcg(countingLink(hooks, tb));
    noEcg.Reset(tb.Start);
    EXPECT_FALSE(noEcg.AddDeviceMeasurement(r));
}

// The second record has the same minutes as the first and has to be placed after it by the length
// of the first one's signal. Without a mapped file the rate is 62.5, so 2400 samples take 38.4 s,
// and 11250 take exactly 180 s and fall back to one second.
TEST(BpAnalysisImport, MeasurementAtTheSameTimeMovesAfterThePrevious)
{
    struct Case
    {
        uint32_t previousLength;
        double expectedSeconds;
    };
    const Case cases[] = {
        { 2400, 38.4 }, // 2400 samples at 62.5 per second
        { 30, 1.0 }, // under a second: one second
        { 0, 1.0 }, // no signal: one second
        { 11250, 1.0 }, // three minutes or more is not believed
        { 11249, 179.984 },
    };
    for (const Case& c : cases) {
        TBpAnalysis bp;
        bp.Reset(kDay);
        ASSERT_TRUE(bp.AddDeviceMeasurement(deviceRecord(600, kRegion + 8 * c.previousLength)));
        // The same signal end as before leaves this record with no samples of its own; the move
        // depends on the previous record's length.
        ASSERT_TRUE(bp.AddDeviceMeasurement(deviceRecord(600, kRegion + 8 * c.previousLength)));
        ASSERT_TRUE(bp.AddDeviceMeasurement(deviceRecord(601, kRegion + 8 * c.previousLength)));
        const double moved = (bp.Measure(1)->Time - bp.Measure(0)->Time) / kSecond;
        EXPECT_NEAR(moved, c.expectedSeconds, 1e-4) << c.previousLength;
        // With 11249 samples the second measurement lands almost three minutes after 10:00, past
        // the third one's 10:01, so the third has to move too.
        EXPECT_GT(bp.Measure(2)->Time, bp.Measure(1)->Time);
    }
}

TEST(BpAnalysisImport, CompleteImportSetsTheWindowFromTheMeasurements)
{
    {
        HookCounts hooks;
        TBpAnalysis bp(countingLink(hooks));
        // The start at 12:00 lies after the only measurement at 10:00, which forces the start to
        // move back.
        bp.Reset(kDay + 12.0 / 24);
        ASSERT_TRUE(bp.AddDeviceMeasurement(deviceRecord(600, kRegion)));
        bp.CompleteImport({});
        EXPECT_DOUBLE_EQ(bp.WindowBegin(), kDay + 600 * kMinute);
        EXPECT_NEAR(bp.WindowEnd(), kDay + 601 * kMinute, 1e-9); // a single measurement: one minute
        EXPECT_DOUBLE_EQ(bp.StartTime(), kDay + 600 * kMinute); // the start moves back to the first
        EXPECT_EQ(hooks.postProcess, 1);
        EXPECT_EQ(bp.StudyMethod(), TBpMeasure::MethodOscillometric); // chosen automatically
        EXPECT_EQ(hooks.recalculate, 1);
    }
    {
        TBpAnalysis bp;
        bp.Reset(kDay + 8.0 / 24);
        ASSERT_TRUE(bp.AddDeviceMeasurement(deviceRecord(600, kRegion)));
        ASSERT_TRUE(bp.AddDeviceMeasurement(deviceRecord(900, kRegion)));
        bp.CompleteImport({});
        EXPECT_NEAR(bp.WindowEnd(), kDay + 900 * kMinute, 1e-9); // the last measurement
        // The start at 08:00 is before the first measurement at 10:00, so it stays.
        EXPECT_DOUBLE_EQ(bp.StartTime(), kDay + 8.0 / 24);
        // 2100 minutes are 1500 after the first measurement, more than the 1440 of a day, so the
        // window ends one millisecond short of a day after its beginning.
        ASSERT_TRUE(bp.AddDeviceMeasurement(deviceRecord(2100, kRegion))); // more than a day after the first
        bp.CompleteImport({});
        EXPECT_NEAR(bp.WindowEnd(), kDay + 600 * kMinute + core::EncodeTime(23, 59, 59, 999), 1e-9);
    }
}

// The second position is one hour in and the first two hours, so the order is broken. Both are
// expected to be reset, since the order alone does not tell which one is wrong.
TEST(BpAnalysisImport, DisorderedEcgPositionsAreAllDroppedAndTimesComeFromMinutes)
{
    TTimeBase tb = ecgTimeBase(kDay + 9.0 / 24);
    HookCounts hooks;
    TBpAnalysis bp(countingLink(hooks, tb));
    bp.Reset(tb.Start);
    TBpDeviceRecord a = deviceRecord(600, kRegion);
    a.EcgPosition = 250 * 3600 * 2;
    TBpDeviceRecord b = deviceRecord(630, kRegion);
    b.EcgPosition = 250 * 3600;
    ASSERT_TRUE(bp.AddDeviceMeasurement(a));
    ASSERT_TRUE(bp.AddDeviceMeasurement(b));
    // Before the check the position decides: two hours after 09:00 is 11:00, although the minutes
    // say 10:00.
    EXPECT_NEAR(bp.Measure(0)->Time, tb.Start + 2.0 / 24, 1e-9);
    bp.ValidateEcgPositions();
    EXPECT_EQ(bp.Measure(0)->EcgPosition, 0);
    EXPECT_EQ(bp.Measure(1)->EcgPosition, 0);
    EXPECT_NEAR(bp.Measure(0)->Time, kDay + 600 * kMinute, 1e-9);
    EXPECT_NEAR(bp.Measure(1)->Time, kDay + 630 * kMinute, 1e-9);
}

// The minutes take up the change in the time of day, rounded to a minute, while the date comes
// from the new start. The window moves by the exact difference.
TEST(BpAnalysis, NewStartReTimesTheMeasurementsAndMovesTheWindow)
{
    TBpAnalysis bp;
    bp.Reset(kDay + 10.0 / 24);
    ASSERT_TRUE(bp.AddDeviceMeasurement(deviceRecord(660, kRegion))); // 11:00
    ASSERT_TRUE(bp.AddDeviceMeasurement(deviceRecord(1500, kRegion))); // 01:00 next day
    bp.SetWindow(kDay + 10.0 / 24, kDay + 1 + 10.0 / 24);

    // One day and 30:40 later: the minutes move by 31 (40 s round up).
    const TDateTime newStart = kDay + 1 + 10.0 / 24 + 30 * kMinute + 40 * kSecond;
    bp.SetStartTime(newStart);
    EXPECT_EQ(bp.Measure(0)->Minutes, 691);
    EXPECT_NEAR(bp.Measure(0)->Time, kDay + 1 + 691 * kMinute, 1e-9);
    EXPECT_EQ(bp.Measure(1)->Minutes, 1531);
    // 1531 minutes are 1440 + 91, so the second measurement falls on the day after the new start's
    // day.
    EXPECT_NEAR(bp.Measure(1)->Time, kDay + 2 + 91 * kMinute, 1e-9);
    EXPECT_DOUBLE_EQ(bp.StartTime(), newStart);
    const double shift = newStart - (kDay + 10.0 / 24);
    EXPECT_NEAR(bp.WindowBegin(), kDay + 10.0 / 24 + shift, 1e-9);
    EXPECT_NEAR(bp.WindowEnd(), kDay + 1 + 10.0 / 24 + shift, 1e-9);

    // Minutes never go below 0; the first measurement is never before the start.
    bp.SetStartTime(kDay + 1 + 23.0 / 24);
    // The old start 10:30:40 rounds to minute 631 and the new one is minute 1380, so the minutes
    // grow by 749 to 1440.
    EXPECT_EQ(bp.Measure(0)->Minutes, 691 + (1380 - 631));
    // Set low by hand so that the next move, back by 1380 minutes, would take it below zero. The
    // other measurement goes from 2280 to 900 in the same move.
    bp.Measure(0)->Minutes = 100;
    bp.SetStartTime(kDay + 1);
    EXPECT_EQ(bp.Measure(0)->Minutes, 0);
    EXPECT_DOUBLE_EQ(bp.Measure(0)->Time, kDay + 1);
    EXPECT_EQ(bp.Measure(1)->Minutes, 900);
    EXPECT_GT(bp.Measure(1)->Time, bp.Measure(0)->Time);
}

// ---- BP signal file -----------------------------------------------------------------------------

class BpSignalFile : public ScratchFolderTest
{
protected:
    // A BP signal file: prefix with the rate text, information block (signature, rate, region),
    // `samples` samples numbered by their index, closing table.
    std::string makeFile(const std::string& name, int64_t samples, uint16_t infoRate, const std::string& prefixRate,
        uint32_t region = 4096, bool signature = true)
    {
        ByteImage prefix(TBpAnalysis::PrefixSize);
        prefix.bytes(0, "QOR BP recording");
        prefix.bytes(17, prefixRate);
        ByteImage regionBytes(region);
        // With the signature the block states the region's size at offset 512. Without it nothing
        // in the file tells the size, so the caller has to pass the default region size.
        if (signature) {
            regionBytes.u8(2, 0xAA);
            regionBytes.u8(3, 0x55);
            regionBytes.i32(512, static_cast<int32_t>(region));
        }
        // Low byte first, as for the samples below.
        regionBytes.u8(36, static_cast<uint8_t>(infoRate));
        regionBytes.u8(37, static_cast<uint8_t>(infoRate >> 8));
        std::vector<uint8_t> bytes = prefix.data();
        bytes.insert(bytes.end(), regionBytes.data().begin(), regionBytes.data().end());
        for (int64_t i = 0; i < samples; ++i) {
            // One sample is four 16-bit words, read back as Unused, Pressure, Oscillation and
            // Korotkoff. Values that follow the index show at once when mapping starts at the
            // wrong byte.
            const int16_t v[4] = { -1, static_cast<int16_t>(i), static_cast<int16_t>(-i), static_cast<int16_t>(i * 2) };
            for (int16_t w : v) {
                bytes.push_back(static_cast<uint8_t>(w));
                // The value goes through uint16_t before the shift so that no sign bits come in
                // from the left; -7 is written as F9 FF.
                bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
            }
        }
        // The closing table must not be counted as samples; if it were, a file of 100 samples
        // would report more.
        bytes.insert(bytes.end(), TBpAnalysis::ClosingTableSize, 0xEE);
        return writeFile(name, bytes);
    }
};

TEST_F(BpSignalFile, MapsTheSamplesAfterTheRegion)
{
    TBpAnalysis bp;
    const std::string file = makeFile("a.ad", 100, 500, "");
    ASSERT_TRUE(bp.MapSignalFile(file));
    EXPECT_EQ(bp.SignalFileName(), file);
    EXPECT_EQ(bp.SampleCount(), 100);
    EXPECT_EQ(bp.SignalRate(), 500);
    EXPECT_EQ(bp.Sample(0).Unused, -1);
    EXPECT_EQ(bp.Sample(7).Pressure, 7);
    EXPECT_EQ(bp.Sample(7).Oscillation, -7);
    EXPECT_EQ(bp.Sample(99).Korotkoff, 198);
    EXPECT_EQ(bp.Sample(100).Pressure, 0); // outside: all zero
    EXPECT_EQ(bp.Sample(-1).Pressure, 0);

    // Without a signature the region has its default size.
    const std::string plain = makeFile("b.ad", 3, 0, "4000", kDefaultBpDataRegionSize, false);
    ASSERT_TRUE(bp.MapSignalFile(plain));
    EXPECT_EQ(bp.SampleCount(), 3);
    EXPECT_EQ(bp.Sample(2).Pressure, 2);
    // The block's rate is 0 here, so the rate comes from the text "4000" in the prefix.
    EXPECT_EQ(bp.SignalRate(), 4000);
}

// A block rate of 0 or 0xFFFF gives way to the prefix text, a usable one wins over it, and 62.5 is
// the rate when neither yields a known one.
TEST_F(BpSignalFile, RateComesFromTheBlockOrThePrefixAndSnapsToAKnownRate)
{
    struct Case
    {
        uint16_t infoRate;
        std::string prefix;
        double rate;
    };
    const Case cases[] = {
        { 0xFFFF, " 500", 500 },
        { 0, "x500", 500 }, // the number from the first digit within the four bytes
        { 499, "", 62.5 }, // not within 1 of a known rate
        { 250, "", 62.5 },
        { 2000, "4000", 2000 }, // the block wins
        { 0xFFFF, "", 62.5 },
        { 62, "", 62.5 },
    };
    int n = 0;
    for (const Case& c : cases) {
        TBpAnalysis bp;
        // A new file name for each case keeps one case from mapping the file of another.
        ASSERT_TRUE(bp.MapSignalFile(makeFile("r" + std::to_string(n++) + ".ad", 10, c.infoRate, c.prefix)));
        EXPECT_EQ(bp.SignalRate(), c.rate) << c.infoRate << " '" << c.prefix << "'";
    }
}

// Mapping a file without samples succeeds but keeps the earlier file's name, while the sample
// count and the rate go back to 0 and 62.5. An empty name is refused and clears the name.
TEST_F(BpSignalFile, FileWithoutSamplesMapsButKeepsTheCurrentName)
{
    TBpAnalysis bp;
    const std::string good = makeFile("good.ad", 10, 1000, "");
    ASSERT_TRUE(bp.MapSignalFile(good));
    const std::string empty = makeFile("empty.ad", 0, 1000, "");
    EXPECT_TRUE(bp.MapSignalFile(empty));
    EXPECT_EQ(bp.SignalFileName(), good);
    EXPECT_EQ(bp.SampleCount(), 0);
    EXPECT_EQ(bp.SignalRate(), 62.5);

    // A file shorter than its prefix maps too, without samples.
    const std::vector<uint8_t> tiny = { 1, 2, 3 };
    EXPECT_TRUE(bp.MapSignalFile(writeFile("tiny.ad", tiny)));
    EXPECT_EQ(bp.SampleCount(), 0);

    EXPECT_FALSE(bp.MapSignalFile(""));
    EXPECT_EQ(bp.SignalFileName(), "");
}

// The new name does not exist yet, so mapping it has to create it from the file mapped before. The
// old file must remain, as the two are compared at the end.
TEST_F(BpSignalFile, MissingFileIsCopiedFromTheCurrentOne)
{
    TBpAnalysis bp;
    const std::string old = makeFile("old.ad", 20, 500, "");
    ASSERT_TRUE(bp.MapSignalFile(old));
    const std::string renamed = path("renamed.ad");
    ASSERT_TRUE(bp.MapSignalFile(renamed));
    EXPECT_EQ(bp.SignalFileName(), renamed);
    EXPECT_EQ(bp.SampleCount(), 20);
    EXPECT_EQ(readFile(renamed), readFile(old));

    // With no current file there is nothing to copy from, so a missing name is simply refused.
    TBpAnalysis fresh;
    EXPECT_FALSE(fresh.MapSignalFile(path("nowhere.ad")));
    EXPECT_EQ(fresh.SignalFileName(), "");
}

TEST_F(BpSignalFile, SignalsThatDoNotFitOrGoBackAreDroppedFromThereOn)
{
    TBpAnalysis bp;
    bp.Reset(kDay);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(bp.AddDeviceMeasurement(deviceRecord(600 + i, kRegion)));
    // The third signal goes back behind the second. The fourth, at 1500, would be in order again
    // but is expected to be dropped too, because dropping continues to the end.
    const int32_t offsets[] = { 0, 1200, 900, 1500 };
    for (int i = 0; i < 4; ++i) {
        bp.Measure(i)->SignalOffset = offsets[i];
        bp.Measure(i)->SignalLength = 100;
    }
    ASSERT_TRUE(bp.MapSignalFile(makeFile("s.ad", 2000, 500, "")));
    bp.ValidateSignalOffsets();
    EXPECT_EQ(bp.Measure(1)->SignalOffset, 1200);
    EXPECT_EQ(bp.Measure(1)->SignalLength, 100);
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(bp.Measure(i)->SignalOffset, 0) << i;
        EXPECT_EQ(bp.Measure(i)->SignalLength, 0) << i;
    }

    // Past the samples, or a negative length.
    bp.Measure(0)->SignalLength = -5;
    bp.Measure(1)->SignalLength = 100;
    // The first measurement now has a negative length, and the second is dropped with it although
    // 1200 + 100 samples fit into the 2000.
    bp.ValidateSignalOffsets();
    EXPECT_EQ(bp.Measure(0)->SignalLength, 0);
    EXPECT_EQ(bp.Measure(1)->SignalLength, 0);
    // 1950 + 51 is 2001, one sample more than the file has.
    bp.Measure(0)->SignalOffset = 1950;
    bp.Measure(0)->SignalLength = 51;
    bp.ValidateSignalOffsets();
    EXPECT_EQ(bp.Measure(0)->SignalLength, 0);
}

TEST_F(BpSignalFile, SectionWithASignalFilePostProcesses)
{
    HookCounts hooks;
    TBpAnalysis bp(countingLink(hooks));
    // 5000 samples hold the 4200 that the fixture's blocks refer to, so no signal is dropped in
    // this first part.
    const std::string file = makeFile("study.ad", 5000, 500, "");
    ASSERT_TRUE(readSection(bp, SectionFixture().bytes(), file));
    EXPECT_EQ(bp.SignalFileName(), file);
    EXPECT_EQ(hooks.postProcess, 1);
    EXPECT_EQ(hooks.recalculate, 1);

    bp.SetSignalFile(file); // the same file: nothing happens
    EXPECT_EQ(hooks.postProcess, 1);
    bp.SetSignalFile(makeFile("other.ad", 3000, 500, ""));
    // Unlike the same name again, another file brings both post-processing and recalculation.
    EXPECT_EQ(hooks.postProcess, 2);
    EXPECT_EQ(hooks.recalculate, 2);
    EXPECT_EQ(bp.Measure(0)->SignalLength, 2400);
    EXPECT_EQ(bp.Measure(1)->SignalLength, 0); // 2400 + 1800 samples do not fit in 3000
}

// ---- Fragment ---------------------------------------------------------------------------------

TEST(BpAnalysisSection, FragmentKeepsTheMeasurementsInsideRebasedToItsStart)
{
    TTimeBase tb;
    tb.Start = kDay;
    // Without ECG bits the measurements are placed in the range by their times, so no record needs
    // a position.
    tb.Kind = 0x0010; // BP only
    HookCounts hooks;
    TBpAnalysis bp(countingLink(hooks, tb));
    bp.Reset(kDay);
    // 23:50 on day 1, 00:20 and 02:00 on day 2, 06:00 on day 2.
    for (int32_t minutes : { 1430, 1460, 1560, 1800 })
        ASSERT_TRUE(bp.AddDeviceMeasurement(deviceRecord(minutes, kRegion)));

    // 21,600,000 samples are 24 hours at 250 a second, and 15,000 more make one minute. Of the
    // four measurements, 00:20 and 02:00 fall between here and 03:00.
    const int32_t first = 21600000 + 250 * 60; // day 2, 00:01
    const int32_t last = 21600000 + 250 * 3600 * 3; // day 2, 03:00
    std::vector<uint8_t> out;
    core::ByteWriter w(out);
    ASSERT_TRUE(bp.WriteSectionRange(w, first, last));

    TBpAnalysis cut;
    // The fragment is a complete section of its own, so the ordinary reader is used to check it.
    ASSERT_TRUE(readSection(cut, out));
    EXPECT_NEAR(cut.StartTime(), kDay + 1 + kMinute, 1e-9);
    EXPECT_NEAR(cut.WindowBegin(), kDay + 1 + kMinute, 1e-9);
    EXPECT_NEAR(cut.WindowEnd(), kDay + 1 + 3.0 / 24, 1e-9);
    ASSERT_EQ(cut.Count(), 2);
    // 1460 - 1440 = 20: the minutes now count from midnight of the fragment's first day.
    EXPECT_EQ(cut.Measure(0)->Minutes, 20); // dropped by one day
    EXPECT_EQ(cut.Measure(1)->Minutes, 120);
    // The indexes are numbered anew from 0; in the study these were measurements 1 and 2.
    EXPECT_EQ(cut.Measure(0)->Index, 0);
    EXPECT_EQ(cut.Measure(1)->Index, 1);
    EXPECT_EQ(bp.Measure(1)->Minutes, 1460); // the study itself is untouched
}

TEST(BpAnalysisSection, FragmentUsesTheEcgPositionOfMeasurementsWithSignal)
{
    TTimeBase tb = ecgTimeBase(kDay + 9.0 / 24);
    HookCounts hooks;
    TBpAnalysis bp(countingLink(hooks, tb));
    bp.Reset(tb.Start);
    TBpDeviceRecord a = deviceRecord(600, kRegion + 8 * 100);
    a.EcgPosition = 1000000;
    // The same signal end as the first record leaves a length of 0, which is what sends this
    // measurement down the path by time.
    TBpDeviceRecord b = deviceRecord(700, kRegion + 8 * 100); // no signal of its own: placed by its time
    b.EcgPosition = 3000000;
    ASSERT_TRUE(bp.AddDeviceMeasurement(a));
    ASSERT_TRUE(bp.AddDeviceMeasurement(b));
    ASSERT_EQ(bp.Measure(1)->SignalLength, 0);
    // Its position 3,000,000 lies outside the range written below, while this time lies inside, so
    // its presence in the fragment shows which of the two was used.
    bp.Measure(1)->Time = tb.Start + 2.0 / 24; // 1,800,000 samples in

    std::vector<uint8_t> out;
    core::ByteWriter w(out);
    ASSERT_TRUE(bp.WriteSectionRange(w, 900000, 2000000));
    TBpAnalysis cut;
    ASSERT_TRUE(readSection(cut, out));
    ASSERT_EQ(cut.Count(), 2);
    // 1,000,000 - 900,000: the position is now relative to the fragment's first sample.
    EXPECT_EQ(cut.Measure(0)->EcgPosition, 100000);
    EXPECT_EQ(cut.Measure(1)->EcgPosition, 3000000); // placed by time, position kept
}

} // namespace
