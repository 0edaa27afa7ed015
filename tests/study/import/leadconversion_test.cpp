// A recording of more leads than the analysis takes, imported with the real lead-conversion
// library behind the signal store's conversion hook, as the program installs it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "formats/studyfileprefix.h"
#include "import_fixture.h"
#include "outside/splicor/splicor.h"
#include "outside/wfdb/wfdb.h"
#include "core/dynlib.h"
#include "core/tempfolder.h"
#include "study/analysis/analysisrun.h"
#include "study/import/importhub.h"
#include "study/import/wfdbimport.h"
#include "study/research/research.h"
#include "study/research/studyopen.h"
#include "study/research/studyexport.h"
#include "study/research/studysave.h"
#include "foundation/fileutils.h"
#include "foundation/progress.h"
#include "support/reportrecorder.h"
#include "support/testdata.h"

namespace {

using namespace importtest;


std::string conversionTestData(const std::string& relative)
{
    return TestDataPath(relative);
}

class LeadConversionTest : public ImportTest
{
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        RegisterWfdbImport(m_routes);
        ASSERT_TRUE(std::filesystem::exists(core::ProgramLibraryFolder() + "/libsplicor.so"))
            << "libsplicor.so must be built beside the tests";
    }

    // The hook as the main window installs it; `retries` answers 5 that many times first.
    void installHook(TResearch& study, int retries = 0)
    {
        study.Signal->OnConvert = [this, &study, retries](const std::string& source, std::string& target) {
            ++m_calls;
            if (m_calls <= retries)
                return 5;
            return EcgRemuxHook(study, nullptr, source, target);
        };
    }

    bool open(TResearch& study, const std::string& file) { return OpenFile(study, file, kProgressImport, m_routes); }

    // An eight-lead recording of ten seconds imported as a fresh study, its conversion hook in place.
    TResearch& openEightLeads()
    {
        const std::string file = writeFile("eight.ecg", EightLeadRecording());
        TResearch& s = fresh();
        installHook(s);
        open(s, file);
        return s;
    }

    std::string signalFile(const std::string& name, int rate, int leads, int aux, char letter, std::int64_t frames,
        const std::function<int(std::int64_t frame, int channel)>& value)
    {
        return writeFile(name, LeadSignalBytes(rate, leads, aux, letter, frames, value));
    }

    static std::set<std::string> tempFiles()
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(core::ProcessTempFolder().Path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    TImportRoutes m_routes;
    int m_calls = 0;
};

// test01_00s: 4 leads at 500 per second. The import writes them at 250; the library gives the
// first three leads, which then match the record's samples.
TEST_F(LeadConversionTest, FourLeadRecordImportsThroughTheLibrary)
{
    if (conversionTestData("").empty())
        GTEST_SKIP() << "HOLTER_TESTDATA is not set";
    const std::string record = conversionTestData("wfdb/test01_00s");

    for (const int retries : { 0, 1 }) {
        SCOPED_TRACE(retries);
        m_calls = 0;
        TResearch& s = fresh();
        installHook(s, retries);
        ASSERT_TRUE(open(s, record + ".hea"));
        EXPECT_EQ(s.LastError, 0);
        EXPECT_EQ(m_calls, retries + 1);
        const TEcgSource& signal = *s.Signal;
        ASSERT_EQ(signal.Channels, 3);
        EXPECT_EQ(signal.AuxChannels, 0);
        ASSERT_EQ(signal.SampleCount, 2000);
        EXPECT_NE(signal.TempFlags, 0);
        EXPECT_EQ(signal.GetSourceLeadCount(), 4);
        EXPECT_EQ(s.ConversionChoice, 0b111); // the file's leads 1 to 3
        const std::string converted = signal.FileName;
        EXPECT_TRUE(std::filesystem::exists(converted));

        wfdb::Header header;
        ASSERT_TRUE(wfdb::ReadHeaderFile(record + ".hea", header).Ok());
        wfdb::RecordSamples samples;
        ASSERT_TRUE(wfdb::ReadRecordSamples(record + ".hea", header, samples).Ok());
        double worst = 0;
        const double unit = 100.0 * std::ldexp(1.0, signal.AdcBits - 10);
        const int zero = 1 << (signal.AdcBits - 1);
        for (std::int64_t i = 0; i < signal.SampleCount; ++i)
            for (int c = 0; c < 3; ++c) {
                const wfdb::SignalInfo& info = header.Signals[static_cast<std::size_t>(c)];
                // The signal file holds at most +M units (5.12 mV): the record's tallest R waves
                // reach just above it.
                const double expected = std::min(
                    (samples.Signals[static_cast<std::size_t>(c)][static_cast<std::size_t>(2 * i)] - info.Baseline)
                        / info.Gain,
                    zero / unit);
                const int code = static_cast<std::uint16_t>(signal.Data[i * signal.Channels + c]);
                worst = std::max(worst, std::fabs((zero - code) / unit - expected));
            }
        EXPECT_LT(worst, 0.011); // one unit of 10 bits, 100 per millivolt

        s.Clear(); // the converted file goes with the signal
        EXPECT_FALSE(std::filesystem::exists(converted));
    }
}

// Upright value of a 3-lead signal as the store maps it (offset binary, inverted).
int upright(const TEcgSource& signal, std::int64_t frame, int channel)
{
    const int code = static_cast<std::uint16_t>(signal.Data[frame * signal.Channels + channel]);
    return (1 << (signal.AdcBits - 1)) - code;
}

// An 8-lead recording at 500 per second (I, II, V1..V6, as the recorders and the synthetic
// generator write it) opens through the library as aVF, V1, V5 at 250 per second and the study
// keeps that mask; the next open takes the stored mask. Without the library it is refused.
TEST_F(LeadConversionTest, EightLeadRecordingOpensAsAvfV1V5)
{
    const auto lead = SlowWave;
    const std::string file = writeFile("eight.ecg", EightLeadRecording());
    const auto standard = [&](std::int64_t f, int which) { // aVF, V1, V5 of source frame f
        return which == 0 ? lead(f, 1) - lead(f, 0) / 2.0 : lead(f, which == 1 ? 2 : 6);
    };

    TResearch& s = fresh();
    installHook(s);
    open(s, file);
    ASSERT_EQ(s.LastError, 0);
    EXPECT_TRUE(s.Loaded);
    EXPECT_EQ(s.ConversionChoice, 1 << 5 | 1 << 6 | 1 << 10);
    const TEcgSource& signal = *s.Signal;
    ASSERT_EQ(signal.Channels, 3);
    ASSERT_EQ(signal.SampleCount, 2500);
    EXPECT_EQ(signal.SourceFileName, file);
    EXPECT_TRUE(signal.IsTwelveLeadSource());
    for (std::int64_t i = 50; i < signal.SampleCount - 50; ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(upright(signal, i, k), standard(2 * i, k), 1.5) << i << " " << k;

    // A stored choice of one lead is what the next open converts to.
    TResearch& again = fresh();
    again.ConversionChoice = 1 << 1; // II
    installHook(again);
    open(again, file);
    ASSERT_EQ(again.LastError, 0);
    ASSERT_EQ(again.Signal->Channels, 1);
    EXPECT_EQ(again.ConversionChoice, 1 << 1);
    EXPECT_NEAR(upright(*again.Signal, 100, 0), lead(200, 1), 1.5);

    // Without the library the hook answers 4 and the store refuses the layout.
    TResearch& without = fresh();
    without.Signal->OnConvert = [](const std::string&, std::string&) { return 4; };
    open(without, file);
    EXPECT_EQ(without.LastError, StudyErrorFormat);
    EXPECT_FALSE(without.Loaded);
    EXPECT_EQ(without.Signal->Data, nullptr);
}

// Opening an eight-lead day converts it under the study's progress, as the conversion step: a
// report at once, all done at the end; a cancel stops the open (the opener's "cancelled", which
// shows nothing) and leaves nothing behind.
TEST_F(LeadConversionTest, TheConversionShowsItsProgressAndACancelStopsTheOpen)
{
    const auto lead = [](std::int64_t f, int c) { return static_cast<int>((f * (c + 1)) % 300) - 150; };
    const std::string file = signalFile("eight.ecg", 500, 8, 0, 0, 20000, lead);

    testsupport::ReportRecorder window;
    TResearch& s = fresh();
    s.SetProgress(&window);
    installHook(s);
    open(s, file);
    ASSERT_EQ(s.LastError, 0);
    ASSERT_GE(window.Reports.size(), 2u);
    for (const auto& report : window.Reports)
        EXPECT_EQ(report.Step, AnalysisStepConversion);
    EXPECT_EQ(window.Reports.front().Done, 0);
    EXPECT_EQ(window.Reports.back().Done, 10000);
    EXPECT_EQ(window.Reports.back().Total, 10000);
    s.SetProgress(nullptr);

    const std::set<std::string> before = tempFiles();
    testsupport::ReportRecorder cancelling;
    cancelling.Answer = [](const testsupport::ReportRecorder::Entry&) { return true; };
    TResearch& stopped = fresh();
    stopped.SetProgress(&cancelling);
    installHook(stopped);
    open(stopped, file);
    EXPECT_EQ(stopped.LastError, StudyCancelled);
    EXPECT_FALSE(stopped.Loaded);
    EXPECT_EQ(stopped.Signal->Data, nullptr);
    EXPECT_EQ(tempFiles(), before);
    stopped.SetProgress(nullptr);
}

// The first save of an imported eight-lead study copies its source into the data folder: the
// study goes on with the conversion it has, now of that copy, rather than converting the day
// again; the saved study opens to the same signal.
TEST_F(LeadConversionTest, ASaveKeepsTheConversionItHas)
{
    TResearch& s = openEightLeads();
    ASSERT_EQ(s.LastError, 0);
    ASSERT_EQ(m_calls, 1);
    const std::string converted = s.Signal->FileName;
    const std::vector<std::int16_t> samples(s.Signal->Data, s.Signal->Data + s.Signal->SampleCount * 3);

    std::filesystem::create_directories(path("data"));
    env.Settings.DataPath = path("data") + "/";
    Save(s, false, false, MakeStudySaveEnv(env.Settings, env.Defaults));
    ASSERT_EQ(s.LastError, 0);
    const std::string saved = ChangeFileExt(s.FileName, ".ecg");
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(m_calls, 1) << "converted again after the save";
    const TEcgSource& signal = *s.Signal;
    EXPECT_EQ(signal.SourceFileName, saved);
    EXPECT_EQ(signal.FileName, converted);
    ASSERT_EQ(signal.SampleCount * 3, static_cast<std::int64_t>(samples.size()));
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), signal.Data));

    TResearch& reopened = fresh();
    installHook(reopened);
    LoadFromFile(reopened, saved, nullptr, "");
    ASSERT_EQ(reopened.LastError, 0);
    EXPECT_EQ(m_calls, 2);
    ASSERT_EQ(reopened.Signal->SampleCount, signal.SampleCount);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), reopened.Signal->Data));
}

// The common day of an eight- or twelve-lead recorder: received or imported, saved, analysed,
// saved again, exported, and saved once more as the program's closing does. Each save and the
// export take the study's own copy for the file it opened, and the analysis reaches the disk.
TEST_F(LeadConversionTest, AConvertedStudySavesAgainAfterItsFirstSave)
{
    TResearch& s = openEightLeads();
    ASSERT_EQ(s.LastError, 0);
    std::filesystem::create_directories(path("data"));
    std::filesystem::create_directories(path("out"));
    env.Settings.DataPath = path("data") + "/";
    const TStudySaveEnv saveEnv = MakeStudySaveEnv(env.Settings, env.Defaults);
    Save(s, false, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);

    // The beats the analysis found.
    for (std::int32_t at = 200; at < 2400; at += 200) {
        auto beat = std::make_unique<TComplex>();
        beat->Position = at;
        beat->Class = 'N';
        s.Results->Complexes.Append(std::move(beat));
    }
    const std::int32_t beats = s.Results->Complexes.Count();
    Save(s, false, false, saveEnv);
    EXPECT_EQ(s.LastError, 0);
    SaveAs(s, path("out/copy.rsh"), ExportToFile, false, MakeStudySaveEnv(env.Settings, env.Defaults));
    EXPECT_EQ(s.LastError, 0);
    s.Patient->SetName("Кузнецова Ольга");
    Save(s, false, false, saveEnv);
    EXPECT_EQ(s.LastError, 0);

    for (const std::string& saved : { s.FileName, path("out/copy") }) {
        SCOPED_TRACE(saved);
        TResearch& back = fresh();
        installHook(back);
        LoadFromFile(back, saved, nullptr, "");
        ASSERT_EQ(back.LastError, 0);
        EXPECT_EQ(back.Results->Complexes.Count(), beats);
    }
}

// Every result of the library, through the real signal store and opener.
TEST_F(LeadConversionTest, ResultsOfTheLibraryAsTheStoreAndOpenerTreatThem)
{
    const auto wave = [](std::int64_t f, int c) { return c >= 3 ? 0 : static_cast<int>((f * (c + 3)) % 200) - 100; };

    // An EASI recording at 250 per second without a choice: nothing converted, the signal stays
    // open as recorded (A-I, A-S, E-S).
    {
        const std::set<std::string> before = tempFiles();
        const std::string file = signalFile("easi.ecg", 250, 3, 0, 'E', 1000, wave);
        TResearch& s = fresh();
        installHook(s);
        open(s, file);
        ASSERT_EQ(s.LastError, 0);
        EXPECT_TRUE(s.Loaded);
        EXPECT_EQ(m_calls, 1);
        const TEcgSource& signal = *s.Signal;
        EXPECT_EQ(signal.TempFlags, 0);
        EXPECT_TRUE(signal.SourceFileName.empty());
        EXPECT_EQ(signal.FileName, file);
        EXPECT_TRUE(signal.IsEasi());
        EXPECT_EQ(s.ConversionChoice, 0);
        EXPECT_EQ(upright(signal, 10, 1), wave(10, 1));
        EXPECT_EQ(tempFiles(), before);
    }

    // Restored leads at 500 per second: resampled with their leads as recorded and their letter.
    {
        const std::string file = signalFile("restored.ecg", 500, 3, 1, 'C', 2000, wave);
        TResearch& s = fresh();
        s.ConversionChoice = 1 << 2; // ignored: restored leads offer no choice
        installHook(s);
        open(s, file);
        ASSERT_EQ(s.LastError, 0);
        EXPECT_TRUE(s.Loaded);
        const TEcgSource& signal = *s.Signal;
        EXPECT_NE(signal.TempFlags, 0);
        EXPECT_EQ(signal.SourceFileName, file);
        EXPECT_EQ(signal.Channels, 4);
        EXPECT_EQ(signal.AuxChannels, 1);
        EXPECT_EQ(signal.SampleCount, 1000);
        EXPECT_TRUE(signal.HasRestoredLeads());
        EXPECT_EQ(signal.GetSourceSampleRate(), 500);
        EXPECT_EQ(s.ConversionChoice, 0);
    }

    // A layout that needs converting but holds no lead (both channels auxiliary): the library's 3,
    // "unknown format".
    {
        const std::string file = signalFile("noleads.ecg", 250, 0, 2, 0, 1000, wave);
        TResearch& s = fresh();
        installHook(s);
        open(s, file);
        EXPECT_EQ(s.LastError, StudyErrorFormat);
        EXPECT_FALSE(s.Loaded);
        EXPECT_EQ(s.Signal->Data, nullptr);
    }

    // A temporary folder that cannot take the new file: the library's 7. The opener reports the
    // write error for it (its text names the failure) and nothing is left behind.
    {
        const std::string file = signalFile("wide.ecg", 500, 5, 0, 0, 1000, wave);
        const std::string folder = core::ProcessTempFolder().Path();
        const std::set<std::string> before = tempFiles();
        const std::string aside = folder + ".aside";
        std::filesystem::rename(folder, aside);
        writeFile("placeholder", Bytes {});
        std::filesystem::copy_file(path("placeholder"), folder); // a file where the folder was
        TResearch& s = fresh();
        installHook(s);
        open(s, file);
        const std::int32_t error = s.LastError;
        EXPECT_FALSE(s.Loaded);
        std::filesystem::remove(folder);
        std::filesystem::rename(aside, folder);
        EXPECT_EQ(error, SignalOpenError(SplicorCannotWrite));
        EXPECT_EQ(error, StudyErrorCreate);
        EXPECT_EQ(s.Signal->Data, nullptr);
        EXPECT_EQ(tempFiles(), before);
    }
}

} // namespace
