/*
 * Tests the bridge between the blood pressure analysis and a native calculation library by giving
 * the bridge an entry table of recording fakes. A test describes measurements, import() writes a
 * matching signal file and runs the analysis import, and the bridge then calls the fakes, which
 * log the call order and copy the arguments before answering with a scripted reply. The tests
 * compare those logs with the expected samples, parameters and correction records, and check what
 * lands in the measurements afterwards. The fakes reach their state through one global pointer, so
 * that pointer has to be set before a bridge is built or used.
 */
#include "abpm/bpbridge.h"

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "tests/support/scratchfolder.h"
#include "tests/abpm/bpday.h"

namespace {

using tonalg::TBpCorrectionRecord;
using tonalg::TBpPostProcessParams;

using bptest::kDay;
constexpr uint32_t kBridgeRegion = 4096;

// ---- A stand-in library that records what it is given ----------------------------------------

struct CalcCall
{
    // The arguments are copied out during the call, because the pointers passed in need not stay
    // valid after it returns.
    std::vector<int16_t> signal;
    std::vector<int16_t> pressure;
    TBpPostProcessParams params;
    std::vector<int16_t> paramOscillation; // what params.Oscillation pointed at
    // Starts at a value no test expects, like the -1 below, so that a field left unassigned cannot
    // pass for the cleared record the tests look for.
    uint8_t resultValid = 0xFF; // the record's Valid byte as given
    int32_t resultFirstCount = -1;
};

struct CorrectionCall
{
    std::vector<TBpCorrectionRecord> records;
    // Kept apart from the records because a copied record holds only the Result pointer, and the
    // target may change or go away after the call. Pointer members inside these copies have the
    // same limit, so only plain values are read from them.
    std::vector<tonalg::Responce> results; // *Result of each record as given (scalars only)
};

// A library answer that measured the pressures (mmHg) and the rate.
std::function<bool(tonalg::Responce&)> measuredAnswer(int sbp, int dbp, int map, int hr)
{
    // Captures by value, since the returned function outlives the arguments. Only the four numbers
    // are written, so everything else in the record stays as the bridge prepared it. Note the
    // order SBP, DBP, MAP, HR, which differs from the initialisers in Measurement.
    return [=](tonalg::Responce& r) {
        r.Sbp = sbp;
        r.Dbp = dbp;
        r.Map = map;
        r.Hr = hr;
        return true;
    };
}

// Script and log of the fake library in one object. Assigning FakeLibrary {} therefore clears the
// logs and also puts the default replies back, so a test has to install its own reply after such a
// reset, not before.
struct FakeLibrary
{
    std::vector<std::string> order;
    std::vector<CalcCall> osc, ausc;
    std::vector<CorrectionCall> corrections;
    // What the library reports as its result record size. A bridge is usable only if this agrees
    // with the record it was built with; one test sets 634 to provoke the mismatch.
    int32_t size = sizeof(tonalg::Responce);
    std::function<bool(tonalg::Responce&)> oscReply = measuredAnswer(121, 81, 94, 71);
    std::function<bool(tonalg::Responce&)> auscReply = measuredAnswer(131, 85, 100, 72);
    std::function<void(TBpCorrectionRecord&)> correct = [](TBpCorrectionRecord&) { };
};

// The entry table holds plain function pointers, which cannot carry state, so the fakes find their
// object here. They dereference it unchecked: a library call outside SetUp and TearDown would
// crash.
FakeLibrary* g_fake = nullptr;

CalcCall recordCall(const int16_t* signal, const int16_t* pressure, int32_t count, const TBpPostProcessParams* params,
    const tonalg::Responce* result)
{
    CalcCall c;
    c.signal.assign(signal, signal + count);
    c.pressure.assign(pressure, pressure + count);
    c.params = *params;
    // Oscillation may be null, as in an oscillometric call, and OscillationCount is then not used.
    // An empty paramOscillation stands for both null and a count of zero, so tests check the
    // pointer as well.
    if (params->Oscillation)
        c.paramOscillation.assign(params->Oscillation, params->Oscillation + params->OscillationCount);
    c.resultValid = result->Valid;
    c.resultFirstCount = result->FirstCount;
    return c;
}

bool fakeOsc(const int16_t* signal, const int16_t* pressure, int32_t count, const TBpPostProcessParams* params,
    tonalg::Responce* result)
{
    g_fake->order.push_back("osc");
    // Logged before the reply runs, so a call whose reply throws still counts as made.
    g_fake->osc.push_back(recordCall(signal, pressure, count, params, result));
    return g_fake->oscReply(*result);
}

bool fakeAusc(const int16_t* signal, const int16_t* pressure, int32_t count, const TBpPostProcessParams* params,
    tonalg::Responce* result)
{
    g_fake->order.push_back("ausc");
    g_fake->ausc.push_back(recordCall(signal, pressure, count, params, result));
    return g_fake->auscReply(*result);
}

int32_t fakeSize()
{
    return g_fake->size;
}

int32_t fakeCorrection(TBpCorrectionRecord* records, int32_t count)
{
    // The record count becomes part of the entry: a joint call for three measurements reads
    // "corr3", a completing call for one reads "corr1".
    g_fake->order.push_back("corr" + std::to_string(count));
    CorrectionCall call;
    for (int32_t i = 0; i < count; ++i) {
        // Record and result are copied before the scripted correction changes them, so the log
        // shows what the bridge sent, not what the library returned. Each Result has to point at a
        // live record here.
        call.records.push_back(records[i]);
        call.results.push_back(*records[i].Result);
        g_fake->correct(records[i]);
    }
    // Reached only if no correction threw; after a throw the call shows up in the order list but
    // not in this one.
    g_fake->corrections.push_back(std::move(call));
    return 0;
}

tonalg::TTonalgApi fakeApi()
{
    tonalg::TTonalgApi api;
    api.calculateAdOscMethod = fakeOsc;
    api.calculateAdAuscMethod = fakeAusc;
    api.SizeOfResponce = fakeSize;
    api.correctionAd = fakeCorrection;
    return api;
}

// ---- A part with a signal file -------------------------------------------------------------------

// The information block: signature, rate, region size.
std::vector<uint8_t> infoBlock(uint16_t rate)
{
    ByteImage b(kBridgeRegion);
    b.u8(2, 0xAA);
    b.u8(3, 0x55);
    // Low byte first: 500 is 0x01F4, so byte 36 gets 0xF4 and byte 37 gets 0x01.
    b.u8(36, static_cast<uint8_t>(rate));
    b.u8(37, static_cast<uint8_t>(rate >> 8));
    b.i32(512, static_cast<int32_t>(kBridgeRegion));
    return b.data();
}

// Sample i: pressure i, oscillation -i, Korotkoff 2i (each wrapped to 16 bits).
int16_t pressureAt(int64_t i)
{
    return static_cast<int16_t>(i);
}
// The three channels give different values for every index but 0, so a test can tell from a sample
// both the channel and the position it was taken from. Sample 3 is pressure 3, oscillation -3 and
// Korotkoff 6.
int16_t oscillationAt(int64_t i)
{
    return static_cast<int16_t>(-i);
}
int16_t korotkoffAt(int64_t i)
{
    return static_cast<int16_t>(2 * i);
}

struct Measurement
{
    // The order is SBP, MAP, DBP, HR, code, with MAP before DBP. Code 0 is a successful result.
    // The two methods differ in every value, so a result shows which method it came from.
    TBpMethodValues osc { 120, 93, 80, 70, 0 };
    TBpMethodValues ausc { 130, 98, 82, 71, 0 };
    // In samples, not seconds. Measurements lie back to back in the signal, so with the defaults
    // the second one covers samples 10 to 19.
    int32_t length = 10;
    // Bit 0 stands for the oscillometric method and bit 1 for the auscultatory one; tests set
    // 0x0001 or 0x0002 for a single method.
    uint16_t flags = 0x0003; // both methods performed
};

class BpBridge : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        // Points at the fixture's own member, so assigning a new FakeLibrary to it within a test
        // keeps the pointer good.
        g_fake = &fake;
    }
    void TearDown() override
    {
        g_fake = nullptr;
        ScratchFolderTest::TearDown();
    }

    // Writes the prefix, the information block, the samples and the closing table in that order,
    // with prefix and table zero-filled. The rate has to be the one given to the measurements'
    // information block.
    std::string signalFile(int64_t samples, uint16_t rate)
    {
        std::vector<uint8_t> bytes(TBpAnalysis::PrefixSize, 0);
        const std::vector<uint8_t> info = infoBlock(rate);
        bytes.insert(bytes.end(), info.begin(), info.end());
        for (int64_t i = 0; i < samples; ++i) {
            // One sample is four little-endian 16-bit words, 8 bytes in all, and the first word is
            // left 0. Sample 3 becomes 00 00 03 00 FD FF 06 00.
            const int16_t v[4] = { 0, pressureAt(i), oscillationAt(i), korotkoffAt(i) };
            for (int16_t w : v) {
                bytes.push_back(static_cast<uint8_t>(w));
                bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
            }
        }
        bytes.insert(bytes.end(), TBpAnalysis::ClosingTableSize, 0);
        return writeFile("study.ad", bytes);
    }

    // Imports the measurements one after another in the signal, with the bridge linked in.
    void import(TBpAnalysis& bp, TBpLibraryBridge& bridge, const std::vector<Measurement>& list, uint16_t rate = 500,
        int64_t extraSamples = 0)
    {
        // The link has to be in place before CompleteImport, since post-processing and the
        // correction calls take place during the import. Callers declare the bridge before the
        // analysis, so that it outlives the analysis linked to it.
        TBpStudyLink link;
        LinkBpLibrary(link, bridge, bp);
        bp.SetLink(link);
        bp.Reset(kDay);
        const std::vector<uint8_t> info = infoBlock(rate);
        int64_t end = 0;
        int minutes = 600;
        for (const Measurement& m : list) {
            TBpDeviceRecord r;
            end += m.length;
            // Counted from the start of the information block, without the file's prefix, and
            // pointing just past the last sample. Two measurements of 10 samples end at 4096 + 80
            // = 4176 and 4096 + 160 = 4256.
            r.SignalEnd = static_cast<uint32_t>(kBridgeRegion + end * 8);
            // Each measurement is 15 minutes after the one before it, the first at minute 615, so
            // no two share a time.
            r.Minutes = minutes += 15;
            r.Flags = m.flags;
            r.Osc = m.osc;
            r.Ausc = m.ausc;
            // A failed ASSERT leaves only this helper, not the calling test, which then goes on
            // with an import that was not completed.
            ASSERT_TRUE(bp.AddDeviceMeasurement(r, info));
        }
        bp.CompleteImport(signalFile(end + extraSamples, rate));
    }

    FakeLibrary fake;
};

TEST_F(BpBridge, WithoutAUsableLibraryNothingIsPostProcessedOrCorrected)
{
    // Neither the product's library file nor an incomplete or mismatched entry table is used.
    auto absent = TBpLibraryBridge::Load();
    // Holds only where Load() finds no library it can use, so the test depends on the machine it
    // runs on.
    EXPECT_FALSE(absent->Usable());
    tonalg::TTonalgApi incomplete = fakeApi();
    incomplete.correctionAd = nullptr;
    TBpLibraryBridge noCorrection(incomplete);
    EXPECT_FALSE(noCorrection.Usable());
    fake.size = 634; // a record of another interface
    TBpLibraryBridge otherRecord(fakeApi());
    EXPECT_FALSE(otherRecord.Usable());
    // The size is right again before the bridges are used, so the loop also shows that a bridge
    // rejected for its record size stays rejected.
    fake.size = sizeof(tonalg::Responce);

    for (TBpLibraryBridge* bridge : { absent.get(), &noCorrection, &otherRecord }) {
        // Auto-correction is switched on, so that missing corrected values are due to the unusable
        // bridge and not to the option.
        TBpAnalysis bp({}, TBpOptions { .BpmAutoCorr = true });
        import(bp, *bridge, { Measurement {}, Measurement {} });
        ASSERT_EQ(bp.SampleCount(), 20);
        EXPECT_FALSE(bridge->CanPostProcess(bp));
        for (int i = 0; i < bp.Count(); ++i) {
            const TBpMeasure& m = *bp.Measure(i);
            EXPECT_FALSE(m.OscPost.Valid);
            EXPECT_FALSE(m.AuscPost.Valid);
            EXPECT_FALSE(m.AutoCorr.Valid);
            EXPECT_EQ(m.Flags & TBpMeasure::FlagAutoCorrect, 0);
            EXPECT_EQ(m.Sbp, 120); // the recorder's oscillometric values
            EXPECT_EQ(m.Status, TBpMeasure::StatusValid);
        }
    }
    EXPECT_TRUE(fake.order.empty());
}

TEST_F(BpBridge, PostProcessingPassesTheSignalAndParametersInOrder)
{
    TBpLibraryBridge bridge(fakeApi());
    ASSERT_TRUE(bridge.Usable());
    bridge.SetPatient([] {
        TBpLibraryPatient p;
        p.Category = 4;
        p.Age = 57;
        // Bytes 30 and 31 differ, so SetupMode tells which of them was taken: 4 when the
        // auscultatory method was performed, 3 when it was not.
        p.Setup[30] = 3;
        p.Setup[31] = 4;
        p.Setup[45] = 7;
        p.Setup[46] = 0x85;
        return p;
    });
    fake.oscReply = [](tonalg::Responce& r) {
        measuredAnswer(121, 81, 94, 71)(r);
        r.FirstCount = 2;
        // The record's arrays are pointers into buffers the bridge supplies. An entry of First
        // takes 6 bytes, so a count of 2 covers these 12.
        std::memset(r.First, 0x5A, 12);
        std::strcpy(r.Text, "osc note");
        r.TextLength = 8;
        r.SecondPresent = 1;
        r.ThirdFourthPresent = 1;
        r.ThirdFourthCount = 3;
        // Entries of Third take 2 bytes, so a count of 3 makes byte 5 the last one copied.
        r.Third[5] = 9;
        r.Library[0] = 0x11;
        return true;
    };
    TBpAnalysis bp;
    Measurement auscOnly;
    auscOnly.flags = 0x0002;
    Measurement oscOnly;
    oscOnly.flags = 0x0001;
    oscOnly.length = 5;
    import(bp, bridge, { Measurement {}, auscOnly, oscOnly });

    // Each measurement: the oscillometric call, then the auscultatory one; only performed methods.
    const std::vector<std::string> calcs(fake.order.begin(), fake.order.begin() + 4);
    EXPECT_EQ(calcs, (std::vector<std::string> { "osc", "ausc", "ausc", "osc" }));
    ASSERT_EQ(fake.osc.size(), 2u);
    ASSERT_EQ(fake.ausc.size(), 2u);

    // First measurement: samples 0..9 of each channel; no oscillation yet in the first call.
    const CalcCall& o = fake.osc[0];
    ASSERT_EQ(o.signal.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(o.signal[static_cast<size_t>(i)], oscillationAt(i));
        EXPECT_EQ(o.pressure[static_cast<size_t>(i)], pressureAt(i));
    }
    EXPECT_EQ(o.params.PatientCategory, 2);
    EXPECT_EQ(o.params.Rate, 500);
    // Null because the signal argument already is the oscillation. The auscultatory call gets
    // Korotkoff samples as its signal and therefore receives the oscillation through the
    // parameters.
    EXPECT_EQ(o.params.Oscillation, nullptr);
    EXPECT_EQ(o.params.OscillationCount, 0);
    EXPECT_EQ(o.params.Age, 57);
    EXPECT_EQ(o.params.SetupMode, 4); // auscultatory method performed: set-up byte 31
    EXPECT_EQ(o.params.SetupByte45, 7);
    EXPECT_EQ(o.params.Auscultatory, 1);
    EXPECT_EQ(o.params.SetupFlag, 1);
    EXPECT_EQ(o.resultValid, 0);
    EXPECT_EQ(o.resultFirstCount, 0);
    const CalcCall& a = fake.ausc[0];
    ASSERT_EQ(a.signal.size(), 10u);
    EXPECT_EQ(a.signal[3], korotkoffAt(3));
    EXPECT_EQ(a.params.OscillationCount, 10);
    EXPECT_EQ(a.paramOscillation, o.signal);
    EXPECT_EQ(a.resultFirstCount, 0); // a fresh record, not the oscillometric result

    // Auscultatory only (samples 10..19): no oscillation, set-up byte 31, still performed.
    EXPECT_EQ(fake.ausc[1].pressure.front(), pressureAt(10));
    EXPECT_EQ(fake.ausc[1].params.Oscillation, nullptr);
    EXPECT_EQ(fake.ausc[1].params.OscillationCount, 0);
    // Oscillometric only (samples 20..24): set-up byte 30, auscultatory flag 0.
    EXPECT_EQ(fake.osc[1].signal.size(), 5u);
    EXPECT_EQ(fake.osc[1].params.SetupMode, 3);
    EXPECT_EQ(fake.osc[1].params.Auscultatory, 0);

    const TBpMeasure& m = *bp.Measure(0);
    ASSERT_TRUE(m.OscPost.Valid);
    EXPECT_EQ(m.OscPost.Result.Sbp, 121);
    EXPECT_EQ(m.OscPost.Result.Hr, 71);
    EXPECT_EQ(m.OscPost.Result.First, std::vector<uint8_t>(12, 0x5A));
    EXPECT_EQ(m.OscPost.Result.Text, "osc note");
    EXPECT_EQ(m.OscPost.Result.Third.size(), 6u);
    EXPECT_EQ(m.OscPost.Result.Third[5], 9);
    ASSERT_EQ(m.OscPost.Result.Opaque.size(), tonalg::kLibraryBytes);
    EXPECT_EQ(m.OscPost.Result.Opaque[0], 0x11);
    ASSERT_TRUE(m.AuscPost.Valid);
    EXPECT_EQ(m.AuscPost.Result.Sbp, 131);
    EXPECT_FALSE(bp.Measure(1)->OscPost.Valid);
    EXPECT_FALSE(bp.Measure(2)->AuscPost.Valid);
}

TEST_F(BpBridge, PatientCategoryFollowsTheJournalCode)
{
    // Indexed by the journal's code: 1 and 2 give 1, 3 and 4 give 2, 5 gives 3, and 0, 6 and the
    // unknown -1 give 0. The loop's code 7 stands for -1.
    const int expected[] = { 0, 1, 1, 2, 2, 3, 0, 0 };
    for (int code = 0; code <= 7; ++code) {
        TBpLibraryBridge bridge(fakeApi());
        bridge.SetPatient([code] {
            TBpLibraryPatient p;
            p.Category = code == 7 ? -1 : code;
            return p;
        });
        TBpAnalysis bp;
        // The fixture's log lasts over all rounds; without clearing it, the size check below would
        // fail from the second round on.
        fake.osc.clear();
        import(bp, bridge, { Measurement {} });
        ASSERT_EQ(fake.osc.size(), 1u);
        EXPECT_EQ(fake.osc[0].params.PatientCategory, expected[code]) << code;
    }
}

TEST_F(BpBridge, MeasurementsTheLibraryCannotUseAreLeftOut)
{
    TBpLibraryBridge bridge(fakeApi());

    // Air leak, cuff missing, patient cancel, kinked tube: no post-processing and no part in the
    // auto-correction.
    for (uint16_t code : { 83, 82, 80, 84 }) {
        TBpAnalysis bp;
        Measurement leak;
        leak.osc.Code = code;
        fake = FakeLibrary {};
        import(bp, bridge, { leak, Measurement {} });
        EXPECT_FALSE(bridge.IsPostProcessable(bp, *bp.Measure(0))) << code;
        EXPECT_TRUE(bridge.IsPostProcessable(bp, *bp.Measure(1)));
        ASSERT_EQ(fake.osc.size(), 1u) << code;
        // The left-out measurement still occupies samples 0 to 9, so the first sample passed on is
        // number 10.
        EXPECT_EQ(fake.osc[0].pressure.front(), pressureAt(10));
        ASSERT_FALSE(fake.corrections.empty());
        EXPECT_EQ(fake.corrections[0].records.size(), 1u);
        EXPECT_FALSE(bp.Measure(0)->AutoCorr.Valid);
    }

    // 62.5 samples per second: oscillometric only.
    {
        TBpAnalysis bp;
        fake = FakeLibrary {};
        import(bp, bridge, { Measurement {} }, 0xFFFF);
        // The rate word 0xFFFF is read as 62.5 samples per second, not as 65,535.
        ASSERT_EQ(bp.SignalRate(), 62.5);
        EXPECT_EQ(fake.osc.size(), 1u);
        EXPECT_TRUE(fake.ausc.empty());
    }

    // At most 180 seconds go to the library: 11,250 samples at 62.5 per second.
    {
        TBpAnalysis bp;
        fake = FakeLibrary {};
        Measurement longOne;
        // 12,000 samples last 192 seconds at this rate. The limit keeps 180 x 62.5 = 11,250 of
        // them, so the last one passed has index 11,249.
        longOne.length = 12000;
        import(bp, bridge, { longOne }, 0xFFFF);
        ASSERT_EQ(fake.osc.size(), 1u);
        EXPECT_EQ(fake.osc[0].signal.size(), 11250u);
        EXPECT_EQ(fake.osc[0].signal.back(), oscillationAt(11249));
    }

    // A signal running past the mapped samples passes only those that exist; none: no call.
    {
        TBpAnalysis bp;
        fake = FakeLibrary {};
        import(bp, bridge, { Measurement {}, Measurement {} });
        TBpMeasure& second = *bp.Measure(1);
        // The file holds 20 samples and this measurement starts at 10, so 10 of the 400 claimed
        // exist.
        second.SignalLength = 400;
        fake = FakeLibrary {};
        bridge.PostProcess(bp, second);
        ASSERT_EQ(fake.osc.size(), 1u);
        EXPECT_EQ(fake.osc[0].signal.size(), 10u);
        EXPECT_EQ(fake.ausc[0].signal.size(), 10u);
        // Offset 20 is just past the last sample, 19, so nothing is left to pass. Valid is set by
        // hand to show that PostProcess clears an old result even when it makes no call.
        second.SignalOffset = 20;
        second.OscPost.Valid = true;
        fake = FakeLibrary {};
        bridge.PostProcess(bp, second);
        EXPECT_TRUE(fake.order.empty());
        EXPECT_FALSE(second.OscPost.Valid); // cleared all the same
        second.SignalOffset = 0;
        second.SignalLength = 0; // no signal
        EXPECT_FALSE(bridge.IsPostProcessable(bp, second));
    }
}

TEST_F(BpBridge, FailuresOfTheCalculationsLeaveResultsInvalid)
{
    TBpLibraryBridge bridge(fakeApi());

    // A failed oscillometric calculation keeps only the library's error information.
    fake.oscReply = [](tonalg::Responce& r) {
        r.Sbp = 99;
        // The pressure and the count are set although the call fails, to show that neither reaches
        // the measurement; only the error fields do.
        r.FirstCount = 2;
        r.ErrorFlag = 1;
        r.ErrorInfo1 = 0xAABBCCDD;
        r.ErrorInfo2 = 7;
        return false;
    };
    fake.auscReply = [](tonalg::Responce&) { return false; };
    {
        TBpAnalysis bp;
        import(bp, bridge, { Measurement {} });
        const TBpMeasure& m = *bp.Measure(0);
        EXPECT_FALSE(m.OscPost.Valid);
        EXPECT_TRUE(m.OscPost.Result.ErrorKept);
        EXPECT_EQ(m.OscPost.Result.ErrorInfo1, 0xAABBCCDDu);
        EXPECT_EQ(m.OscPost.Result.ErrorInfo2, 7u);
        EXPECT_EQ(m.OscPost.Result.Sbp, 0);
        EXPECT_TRUE(m.OscPost.Result.First.empty());
        EXPECT_FALSE(m.AuscPost.Valid);
        // The unqualified Responce is the analysis's own result type, which holds its data in
        // vectors, while tonalg::Responce is the library's record of pointers and counts. Without
        // error information a failed call leaves it at its defaults.
        EXPECT_EQ(m.AuscPost.Result, Responce {});
    }

    // An oscillometric calculation that throws: the auscultatory one is still made.
    fake = FakeLibrary {};
    fake.oscReply = [](tonalg::Responce&) -> bool { throw std::runtime_error("library fault"); };
    {
        TBpAnalysis bp;
        import(bp, bridge, { Measurement {} });
        EXPECT_EQ(fake.ausc.size(), 1u);
        EXPECT_FALSE(bp.Measure(0)->OscPost.Valid);
        EXPECT_TRUE(bp.Measure(0)->AuscPost.Valid);
    }
    fake = FakeLibrary {};
    fake.auscReply = [](tonalg::Responce&) -> bool { throw std::runtime_error("library fault"); };
    {
        TBpAnalysis bp;
        import(bp, bridge, { Measurement {} });
        EXPECT_TRUE(bp.Measure(0)->OscPost.Valid);
        EXPECT_FALSE(bp.Measure(0)->AuscPost.Valid);
    }
}

// The rule under test is that an unusable part is dropped on its own: the result stays valid and
// its SBP is kept, while the array or text in question comes back empty or cut to its buffer.
TEST_F(BpBridge, MalformedResultsAreReadWithinTheirBuffers)
{
    TBpLibraryBridge bridge(fakeApi());
    // Static, so the lambdas below can use it without a capture. It is readable memory, so an
    // array read through the replaced pointer would show up as 3 x 6 = 18 bytes instead of a
    // crash.
    static uint8_t foreign[4096];
    struct Case
    {
        const char* what;
        std::function<void(tonalg::Responce&)> spoil;
        std::function<void(const Responce&)> check;
    };
    const Case cases[] = {
        { "first count past the capacity", [](tonalg::Responce& r) { r.FirstCount = 67; },
            [](const Responce& r) { EXPECT_TRUE(r.First.empty()); } },
        { "negative count", [](tonalg::Responce& r) {
                r.SecondPresent = 1;
                r.SecondCount = -5;
            },
            [](const Responce& r) { EXPECT_TRUE(r.Second.empty()); } },
        { "huge count", [](tonalg::Responce& r) {
                r.ThirdFourthPresent = 1;
                // The limit has to apply to the count itself: times 2 bytes per entry this no
                // longer fits 32 signed bits, and a wrapped size of -2 would pass an upper bound.
                r.ThirdFourthCount = 0x7FFFFFFF;
            },
            [](const Responce& r) { EXPECT_TRUE(r.Third.empty() && r.Fourth.empty()); } },
        { "count one past the series capacity", [](tonalg::Responce& r) {
                r.FifthPresent = 1;
                r.FifthCount = tonalg::kSeriesCapacity + 1;
            },
            [](const Responce& r) { EXPECT_TRUE(r.Fifth.empty()); } },
        { "full series", [](tonalg::Responce& r) {
                r.SixthPresent = 1;
                // The largest count accepted, next to the rejected capacity + 1 above; entries of
                // this series take 8 bytes each.
                r.SixthCount = tonalg::kSeriesCapacity;
            },
            [](const Responce& r) { EXPECT_EQ(r.Sixth.size(), tonalg::kSeriesCapacity * 8u); } },
        { "array pointer replaced",
            [](tonalg::Responce& r) {
                r.First = foreign;
                r.FirstCount = 3;
            },
            [](const Responce& r) { EXPECT_TRUE(r.First.empty()); } },
        { "text length past its NUL",
            [](tonalg::Responce& r) {
                std::strcpy(r.Text, "abc");
                r.TextLength = 100000;
            },
            [](const Responce& r) { EXPECT_EQ(r.Text, "abc"); } },
        { "text without NUL",
            [](tonalg::Responce& r) {
                std::memset(r.Text, 'x', tonalg::kTextCapacity);
                r.TextLength = tonalg::kTextCapacity + 10;
            },
            [](const Responce& r) { EXPECT_EQ(r.Text.size(), static_cast<size_t>(tonalg::kTextCapacity)); } },
        { "text pointer replaced",
            [](tonalg::Responce& r) {
                r.Text = reinterpret_cast<char*>(foreign);
                r.TextLength = 10;
            },
            [](const Responce& r) { EXPECT_TRUE(r.Text.empty()); } },
    };
    for (const Case& c : cases) {
        fake = FakeLibrary {};
        fake.oscReply = [&c](tonalg::Responce& r) {
            r.Sbp = 120;
            c.spoil(r);
            return true;
        };
        TBpAnalysis bp;
        import(bp, bridge, { Measurement {} });
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(bp.Measure(0)->OscPost.Valid);
        EXPECT_EQ(bp.Measure(0)->OscPost.Result.Sbp, 120);
        c.check(bp.Measure(0)->OscPost.Result);
    }
}

// ---- Auto-correction ---------------------------------------------------------------------------

TEST_F(BpBridge, AutoCorrectionGivesEveryPostProcessableMeasurementItsRecord)
{
    TBpLibraryBridge bridge(fakeApi());
    // The library: SBP corrected to 200 + the record's place, the other values kept; the last
    // measurement's pulse rate excluded.
    int place = 0;
    // Runs for the completing calls too. In the recalculation the joint call hands out 200 to 202
    // and the completing calls 203 to 205, so an SBP of 200 to 202 shows that the corrected value
    // comes from the joint call.
    fake.correct = [&place](TBpCorrectionRecord& r) {
        r.Groups[TBpCorrectionRecord::GroupSbp].Corrected = { 1, 200 + place++ };
        r.Groups[TBpCorrectionRecord::GroupSbp].Source = TAutoCorrectData::Corrected;
        r.Result->Library[1] = 0x22;
    };
    Measurement oscFailed; // auscultatory results only
    oscFailed.osc.Code = 86;
    Measurement leak; // not post-processable
    leak.osc.Code = 83;
    Measurement noResult;
    noResult.osc.Code = 86;
    noResult.ausc.Code = 95;
    fake.auscReply = [](tonalg::Responce&) { return false; };
    fake.oscReply = [](tonalg::Responce& r) {
        r.Sbp = 125;
        r.Map = 95;
        r.Dbp = 83;
        r.Hr = 66;
        return r.Sbp > 0;
    };

    TBpAnalysis bp({}, TBpOptions { .BpmAutoCorr = true });
    import(bp, bridge, { Measurement {}, oscFailed, leak, noResult });
    // The fake's oscillometric reply succeeds for every call, also for the failed recorder result.
    ASSERT_FALSE(fake.corrections.empty());
    // The import has already moved the counter on through its own correction calls, so it starts
    // again from 0 for the recalculation under test.
    place = 0;
    fake.corrections.clear();
    fake.order.clear();
    bp.Recalculate();

    // One call for the three post-processable measurements, then one per valid result.
    EXPECT_EQ(fake.order, (std::vector<std::string> { "corr3", "corr1", "corr1", "corr1" }));
    const CorrectionCall& call = fake.corrections.at(0);
    ASSERT_EQ(call.records.size(), 3u);
    for (const TBpCorrectionRecord& r : call.records) {
        EXPECT_EQ(r.Mark1, 1);
        EXPECT_EQ(r.Mark2, 1);
        EXPECT_EQ(r.Groups[0].Unused.Present, 0);
    }
    // Measurement 0: both recorder results and the oscillometric post-processed one.
    const auto& g0 = call.records[0].Groups;
    EXPECT_EQ(g0[TBpCorrectionRecord::GroupSbp].Osc.Present, 1);
    EXPECT_EQ(g0[TBpCorrectionRecord::GroupSbp].Osc.Value, 120);
    EXPECT_EQ(g0[TBpCorrectionRecord::GroupMap].Ausc.Value, 98);
    EXPECT_EQ(g0[TBpCorrectionRecord::GroupHr].Ausc.Value, 71);
    EXPECT_EQ(g0[TBpCorrectionRecord::GroupDbp].OscPost.Present, 1);
    EXPECT_EQ(g0[TBpCorrectionRecord::GroupDbp].OscPost.Value, 83);
    EXPECT_EQ(g0[TBpCorrectionRecord::GroupDbp].AuscPost.Present, 0);
    EXPECT_EQ(g0[TBpCorrectionRecord::GroupDbp].Combined.Present, 0); // not a combined measurement
    for (const auto& g : g0)
        EXPECT_EQ(g.Source, TAutoCorrectData::OscPostProcessed);
    // Its result record is a copy of its oscillometric result.
    EXPECT_EQ(call.results[0].Sbp, 125);
    EXPECT_EQ(call.results[0].Valid, 1);
    // Measurement 1: no raw oscillometric value; measurement 3 (the list's fourth).
    EXPECT_EQ(call.records[1].Groups[0].Osc.Present, 0);
    EXPECT_EQ(call.records[1].Groups[0].Ausc.Present, 1);
    EXPECT_EQ(call.records[2].Groups[0].Ausc.Present, 0);

    // What the library returned lands in the measurements' auto-correction results, and with the
    // sources in force the selection takes the corrected SBP.
    for (int i : { 0, 1, 3 }) {
        const TBpMeasure& m = *bp.Measure(i);
        ASSERT_TRUE(m.AutoCorr.Valid) << i;
        EXPECT_EQ(m.AutoCorr.Sources[0], TAutoCorrectData::Corrected);
        EXPECT_EQ(m.AutoCorr.Sources[1], TAutoCorrectData::OscPostProcessed);
        EXPECT_EQ(m.AutoCorr.Result.Map, 0); // not corrected: 0
        EXPECT_EQ(m.AutoCorr.Result.Opaque[1], 0x22);
        EXPECT_NE(m.Flags & TBpMeasure::FlagAutoCorrect, 0);
        // MAP keeps the source OscPostProcessed, so the selection takes 95 from the library's
        // oscillometric reply, not the recorder's 93 and not the 0 in the correction result.
        EXPECT_EQ(m.Map, 95);
    }
    EXPECT_EQ(bp.Measure(0)->Sbp, 200);
    EXPECT_EQ(bp.Measure(1)->Sbp, 201);
    EXPECT_EQ(bp.Measure(3)->Sbp, 202);
    EXPECT_FALSE(bp.Measure(2)->AutoCorr.Valid);
    EXPECT_EQ(bp.Measure(2)->AutoCorr.Sources, (std::array<int32_t, 4> { -1, -1, -1, -1 }));

    // The completing calls carry the sources in force and the corrected value for source 4.
    const CorrectionCall& update = fake.corrections.at(1);
    ASSERT_EQ(update.records.size(), 1u);
    EXPECT_EQ(update.records[0].Groups[0].Source, TAutoCorrectData::Corrected);
    EXPECT_EQ(update.records[0].Groups[0].Corrected.Present, 1);
    EXPECT_EQ(update.records[0].Groups[0].Corrected.Value, 200);
    EXPECT_EQ(update.records[0].Groups[1].Source, TAutoCorrectData::OscPostProcessed);
    EXPECT_EQ(update.records[0].Groups[1].Corrected.Present, 0);
    EXPECT_EQ(update.results[0].Sbp, 200); // the measurement's own result
    EXPECT_EQ(update.results[0].Valid, 1);
}

TEST_F(BpBridge, ExclusionsBeforeAndByTheAutoCorrection)
{
    TBpLibraryBridge bridge(fakeApi());
    fake.correct = [](TBpCorrectionRecord& r) {
        // The recorder's SBP of 140 identifies the second measurement. One excluded group out of
        // four is enough to change its status.
        if (r.Groups[0].Osc.Value == 140)
            r.Groups[TBpCorrectionRecord::GroupHr].Source = TAutoCorrectData::Excluded;
    };
    Measurement second;
    second.osc.Sbp = 140;
    TBpAnalysis bp({}, TBpOptions { .BpmAutoCorr = true });
    import(bp, bridge, { Measurement {}, second });

    // The library excluded one value of the second measurement: status 4.
    EXPECT_EQ(bp.Measure(1)->Status, TBpMeasure::StatusAutoExcluded);
    EXPECT_EQ(bp.Measure(0)->Status, TBpMeasure::StatusValid);

    // Excluded by the doctor: all four sources -1 go to the library, and the status stays 2.
    fake.corrections.clear();
    // Changing the exclusion makes the analysis call the correction again. The excluded
    // measurement is still sent, and the doctor's status 2 takes precedence over the 4 that
    // excluded sources would give.
    bp.SetExcluded(0, true);
    ASSERT_FALSE(fake.corrections.empty());
    for (const auto& g : fake.corrections[0].records.at(0).Groups)
        EXPECT_EQ(g.Source, TAutoCorrectData::Excluded);
    EXPECT_EQ(bp.Measure(0)->Status, TBpMeasure::StatusExcluded);
}

TEST_F(BpBridge, CompletingCallsWithoutTheSourcesInForceGoByMethod)
{
    TBpLibraryBridge bridge(fakeApi());
    // The option decides whether the sources are applied, not whether the library is called, so
    // correction calls are still made here.
    TBpAnalysis bp; // BpmAutoCorr off: the sources are not in force
    Measurement auscFailed;
    auscFailed.ausc.Code = 86;
    import(bp, bridge, { Measurement {}, Measurement {}, auscFailed });
    bp.SetMeasureMethod(1, TBpMeasure::MethodAuscultatory);
    bp.SetMeasureMethod(2, TBpMeasure::MethodAuscultatory); // auscultatory failed: code 86
    fake.corrections.clear();
    bp.Recalculate();
    // One joint call for all three measurements, then one completing call each, so entries 1 to 3
    // belong to measurements 0 to 2.
    ASSERT_EQ(fake.corrections.size(), 4u);
    EXPECT_EQ(fake.corrections[1].records[0].Groups[2].Source, TAutoCorrectData::OscValue);
    EXPECT_EQ(fake.corrections[2].records[0].Groups[2].Source, TAutoCorrectData::AuscValue);
    EXPECT_EQ(fake.corrections[3].records[0].Groups[2].Source, TAutoCorrectData::Excluded);

    // Combined with a successful selection: all sources 6 and the selected values.
    bp.SetMethod(TBpMeasure::MethodCombined);
    fake.corrections.clear();
    bp.Recalculate();
    const TBpCorrectionRecord& r = fake.corrections.at(1).records.at(0);
    for (const auto& g : r.Groups)
        EXPECT_EQ(g.Source, TAutoCorrectData::Weighted);
    EXPECT_EQ(r.Groups[0].Combined.Present, 1);
    EXPECT_EQ(r.Groups[0].Combined.Value, 125); // (120 + 130) / 2
    // The mean of the recorder's rates 70 and 71, rounded with the analysis's own function so that
    // the test does not fix how a half is rounded.
    EXPECT_EQ(r.Groups[3].Combined.Value, BpRound(70.5));

    // The library's completion of the record lands in the measurement's result.
    fake.correct = [](TBpCorrectionRecord& r) {
        r.Result->FifthPresent = 1;
        r.Result->FifthCount = 1;
        r.Result->Fifth[0] = 0x33;
    };
    bp.Recalculate();
    // A count of 1 covers one 8-byte entry; the seven bytes the fake did not write come back as 0.
    EXPECT_EQ(bp.Measure(0)->AutoCorr.Result.Fifth, (std::vector<uint8_t> { 0x33, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_TRUE(bp.Measure(0)->AutoCorr.Valid);
}

TEST_F(BpBridge, AutoCorrectionThatThrowsLeavesNoResults)
{
    TBpLibraryBridge bridge(fakeApi());
    // Throws at the first record of each call. The exception has to stop at the bridge, or the
    // import itself would fail.
    fake.correct = [](TBpCorrectionRecord&) { throw std::runtime_error("library fault"); };
    TBpAnalysis bp({}, TBpOptions { .BpmAutoCorr = true });
    import(bp, bridge, { Measurement {}, Measurement {} });
    for (int i = 0; i < bp.Count(); ++i) {
        EXPECT_FALSE(bp.Measure(i)->AutoCorr.Valid);
        EXPECT_EQ(bp.Measure(i)->Sbp, 120); // the selection falls back on the method
        EXPECT_EQ(bp.Measure(i)->Status, TBpMeasure::StatusValid);
    }
}

} // namespace
