// A recording of more leads than the analysis takes, imported with the real lead-conversion
// library behind the signal store's conversion hook, as the program installs it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "formats/studyfileprefix.h"
#include "import_fixture.h"
#include "outside/wfdb/wfdb.h"
#include "platform/core/dynlib.h"
#include "study/analysis/analysisrun.h"
#include "study/import/importhub.h"
#include "study/import/wfdbimport.h"
#include "study/research/research.h"
#include "support/testdata.h"

namespace {

using namespace importtest;

constexpr std::int32_t kProgressImport = 4;

std::string testData(const std::string& relative)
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

    TImportRoutes m_routes;
    int m_calls = 0;
};

// test01_00s: 4 leads at 500 per second. The import writes them at 250; the library gives the
// first three leads, which then match the record's samples.
TEST_F(LeadConversionTest, FourLeadRecordImportsThroughTheLibrary)
{
    if (testData("").empty())
        GTEST_SKIP() << "HOLTER_TESTDATA is not set";
    const std::string record = testData("wfdb/test01_00s");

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
        EXPECT_EQ(s.ConversionChoice, 1 | 2 << 5 | 3 << 10);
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

} // namespace
