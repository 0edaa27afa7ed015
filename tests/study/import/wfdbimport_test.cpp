#include "study/import/wfdbimport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>

#include "formats/studyfileprefix.h"
#include "foundation/loaders/wfdblibrary.h"
#include "import_fixture.h"
#include "outside/wfdb/wfdb.h"
#include "core/datetime.h"
#include "core/tempfolder.h"
#include "study/import/importhub.h"
#include "study/research/research.h"
#include "support/testdata.h"

namespace {

using namespace importtest;


std::string testData(const std::string& relative)
{
    return TestDataPath(relative);
}

// The files of the private temporary folder whose names carry the temporary-signal marker.
std::set<std::string> temporarySignalFiles()
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(core::ProcessTempFolder().Path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.find(TResearch::TemporaryMarker) != std::string::npos)
            names.insert(name);
    }
    return names;
}

struct Beat
{
    std::int32_t Position;
    char Class;
    bool operator==(const Beat&) const = default;
    bool operator<(const Beat& o) const { return Position != o.Position ? Position < o.Position : Class < o.Class; }
};

std::vector<Beat> beatsOf(const TResearch& study)
{
    std::vector<Beat> beats;
    for (const TComplex* c : study.Results->Complexes.View())
        beats.push_back({ c->Position, c->Class });
    return beats;
}

// The samples of a signal file as the study maps them.
struct SignalView
{
    const std::int16_t* Data = nullptr;
    std::int32_t Channels = 0;
    std::int32_t AuxChannels = 0;
    std::int32_t AdcBits = 10;
    std::int64_t Frames = 0;
};

SignalView viewOf(const TEcgSource& signal)
{
    return { signal.Data, signal.Channels, signal.AuxChannels, signal.AdcBits, signal.SampleCount };
}

// A sample in millivolts, by the signal file's conventions: 100 units per millivolt at 10 bits;
// files of up to 3 leads store offset binary around 2^(bits - 1), upright values inverted.
double sampleMillivolts(const SignalView& signal, std::int64_t frame, int channel)
{
    const std::int16_t raw = signal.Data[frame * signal.Channels + channel];
    const double unit = 100.0 * std::ldexp(1.0, signal.AdcBits - 10);
    if (signal.Channels - signal.AuxChannels <= 3 && signal.AuxChannels <= 1) {
        const double code = static_cast<std::uint16_t>(raw);
        return -(code - std::ldexp(1.0, signal.AdcBits - 1)) / unit;
    }
    return raw / unit;
}

// Compares the study's samples with the record's at every output sample that falls on a source
// frame; the largest difference in millivolts over the channels in millivolts.
double largestDeviation(const SignalView& signal, const std::string& record, double rate, std::int32_t* compared)
{
    wfdb::Header header;
    EXPECT_TRUE(wfdb::ReadHeaderFile(record + ".hea", header).Ok());
    wfdb::RecordSamples samples;
    EXPECT_TRUE(wfdb::ReadRecordSamples(record + ".hea", header, samples).Ok());
    double worst = 0;
    *compared = 0;
    for (std::int64_t i = 0; i < signal.Frames; ++i) {
        const double t = static_cast<double>(i) * rate / 250.0;
        if (t != std::trunc(t) || t >= static_cast<double>(samples.Frames))
            continue;
        for (int c = 0; c < signal.Channels; ++c) {
            const wfdb::SignalInfo& s = header.Signals[static_cast<std::size_t>(c)];
            if (!s.Units.empty() && s.Units != "mV")
                continue;
            const double expected
                = (samples.Signals[static_cast<std::size_t>(c)][static_cast<std::size_t>(t)] - s.Baseline) / s.Gain;
            worst = std::max(worst, std::fabs(sampleMillivolts(signal, i, c) - expected));
        }
        ++*compared;
    }
    return worst;
}

// The class the import gives a WFDB annotation code; 0 for none.
char expectedClass(int code)
{
    if (!wfdb::IsQrs(code))
        return 0;
    if (code == wfdb::Pace)
        return 'P';
    if (code == wfdb::Unknown || wfdb::Map1(code) == wfdb::Learn)
        return 'U';
    switch (wfdb::Map1(code)) {
    case wfdb::Normal:
        return 'N';
    case wfdb::Pvc:
        return 'V';
    case wfdb::Fusion:
        return 'F';
    default:
        return 0;
    }
}

class WfdbImportTest : public ImportTest
{
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        RegisterWfdbImport(m_routes);
        ASSERT_NE(TWFDB().Module(), nullptr) << "libwfdb.so must be built beside the tests";
    }

    bool open(TResearch& study, const std::string& file) { return OpenFile(study, file, kProgressImport, m_routes); }

    std::string writeText(const std::string& name, const std::string& text)
    {
        return writeFile(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    // A record "<name>" of 2 signals in format 16 at 360 per second, 11-bit, 200 units per
    // millivolt, ADC zero 1024 and no baseline in the header; signal 0 is 1 mV for the first
    // half, -0.5 mV after; signal 1 stays at zero.
    std::string syntheticRecord(const std::string& name, std::int64_t frames)
    {
        writeText(name + ".hea",
            name + " 2 360 " + std::to_string(frames) + "\n" + name + ".dat 16 200/mV 11 1024 1224 0 0 MLII\n" + name
                + ".dat 16 200/mV 11 1024 1024 0 0 V5\n# 69 M\n#  Aldomet, Inderal  \n");
        Bytes dat;
        for (std::int64_t i = 0; i < frames; ++i) {
            const std::int16_t v0 = i < frames / 2 ? 1224 : 924;
            for (const std::int16_t v : { v0, std::int16_t { 1024 } }) {
                dat.push_back(static_cast<std::uint8_t>(v & 0xFF));
                dat.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
            }
        }
        writeFile(name + ".dat", dat);
        return path(name);
    }

    void writeAnnotations(const std::string& record, const std::vector<std::pair<std::int64_t, int>>& items)
    {
        std::vector<wfdb::Annotation> list;
        for (const auto& [time, type] : items) {
            wfdb::Annotation a;
            a.Time = time;
            a.Type = type;
            list.push_back(a);
        }
        ASSERT_TRUE(wfdb::WriteAnnotationFile(record + ".atr", list).Ok());
    }

    TImportRoutes m_routes;
};

// The creator's description follows the first signal; the gain brings millivolt signals to 100
// units per millivolt at 10 bits, and a 16-bit source loses the output bits the gain adds.
TEST(WfdbCreatorParamsTest, ScaleFollowsTheFirstSignal)
{
    struct Case
    {
        int Format, Resolution;
        double Gain;
        const char* Units;
        int SourceBits, OutputBits;
        double CreatorGain;
    };
    const Case cases[] = {
        { 212, 11, 200, "mV", 11, 0, 1.0 }, // MIT-BIH
        { 16, 16, 200, "", 16, 10, 32.0 }, // 32 halves 6 times before it reaches 0
        { 16, 16, 100, "MV", 16, 10, 64.0 }, // 7 halvings, at most 6 count
        { 16, 16, 2000, "mV", 16, 14, 3.2 }, { 80, 0, 29, "mV", 8, 0, 25.0 / 29 }, // resolution by format
        { 212, 0, 400, "mV", 12, 0, 1.0 }, { 16, 16, 200, "uV", 16, 0, 0.0 }, // other units: no gain
        { 16, 16, 0, "mV", 16, 0, 0.0 }, // uncalibrated
        { 61, 0, 1, "mV", 16, 0, 0.0 }, // gain not above 1
    };
    for (const Case& c : cases) {
        WfdbSignalInfo first {};
        first.Format = c.Format;
        first.AdcResolution = c.Resolution;
        first.Gain = c.Gain;
        first.Units = c.Units;
        first.Baseline = 1024;
        TEcgCreatorParams params;
        WfdbCreatorParams(first, 3, 360, params);
        SCOPED_TRACE(std::to_string(c.Format) + "/" + std::to_string(c.Resolution) + "/" + std::to_string(c.Gain));
        EXPECT_EQ(params.SampleFormat, c.Format);
        EXPECT_EQ(params.SourceBits, c.SourceBits);
        EXPECT_EQ(params.OutputBits, c.OutputBits);
        EXPECT_NEAR(params.Gain, c.CreatorGain, 1e-12);
        EXPECT_EQ(params.Offset, -1024);
        EXPECT_EQ(params.Channels, 3);
        EXPECT_EQ(params.AuxChannels, 0);
        EXPECT_EQ(params.SourceRate, 360);
    }
}

// A record at 360 per second becomes a 250-per-second study with the header's amplitude and the
// QRS annotations as beats at time x 250 / 360, whichever of the record's files is opened.
TEST_F(WfdbImportTest, ImportsSamplesAndReferenceBeats)
{
    const std::int64_t frames = 360 * 130; // two whole blocks and a part
    const std::string record = syntheticRecord("syn", frames);
    writeAnnotations(record,
        { { 360, wfdb::Normal }, { 720, wfdb::Pvc }, { 1080, wfdb::Apc }, { 1440, wfdb::Fusion }, { 1800, wfdb::Noise },
            { 2160, wfdb::Pace }, { 2520, wfdb::Unknown }, { 2880, wfdb::Learn }, { 3240, wfdb::Rhythm },
            { 3600, wfdb::Ront }, { 3960, wfdb::Vesc }, { frames - 1, wfdb::Normal }, { frames + 100, wfdb::Normal } });
    const std::vector<Beat> expected { { 250, 'N' }, { 500, 'V' }, { 750, 'N' }, { 1000, 'F' }, { 1500, 'P' },
        { 1750, 'U' }, { 2000, 'U' }, { 2500, 'V' }, { 2750, 'V' }, { 32499, 'N' } };

    for (const std::string ext : { ".hea", ".dat", ".atr" }) {
        SCOPED_TRACE(ext);
        TResearch& s = fresh();
        EXPECT_TRUE(open(s, record + ext));
        ASSERT_EQ(s.LastError, 0);
        EXPECT_TRUE(s.Loaded);
        EXPECT_EQ(s.Signal->Channels, 2);
        EXPECT_EQ(s.Signal->SampleCount, 32500);
        EXPECT_EQ(s.Signal->AdcBits, 11);
        EXPECT_NEAR(sampleMillivolts(viewOf(*s.Signal), 0, 0), 1.0, 1e-9);
        EXPECT_NEAR(sampleMillivolts(viewOf(*s.Signal), 0, 1), 0.0, 1e-9);
        EXPECT_NEAR(sampleMillivolts(viewOf(*s.Signal), 32499, 0), -0.5, 1e-9);
        EXPECT_EQ(beatsOf(s), expected);
        EXPECT_EQ(s.PacingType, -1); // a paced beat
        EXPECT_EQ(s.Results->Complexes[1]->Rr, 250);
        EXPECT_EQ(s.Patient->GetSurname(), "Syn");
        EXPECT_TRUE(s.IsTemporaryFile(s.Signal->FileName));
    }
}

// The writer takes one gain and offset for all channels: a lead of another gain or baseline is
// brought to the first one's scale, so that every lead keeps its amplitude in millivolts.
TEST_F(WfdbImportTest, LeadsOfAnotherScaleKeepTheirAmplitude)
{
    const std::int64_t frames = 360 * 130;
    writeText("mix.hea",
        "mix 3 360 " + std::to_string(frames)
            + "\nmix.dat 16 200/mV 11 1024 0 0 0 I\nmix.dat 16 400(-100)/mV 16 0 0 0 0 II\n"
              "mix.dat 16 20(-1600)/mmHg 12 0 0 0 0 ABP\n");
    Bytes dat;
    for (std::int64_t i = 0; i < frames; ++i) {
        PutU16(dat, dat.size(), static_cast<std::uint16_t>(i < frames / 2 ? 1224 : 924)); // 1 mV, -0.5 mV
        PutU16(dat, dat.size(), static_cast<std::uint16_t>(i < frames / 2 ? 300 : -300)); // 1 mV, -0.5 mV
        PutU16(dat, dat.size(), 0);
    }
    writeFile("mix.dat", dat);
    TResearch& s = fresh();
    EXPECT_TRUE(open(s, path("mix.hea")));
    ASSERT_EQ(s.LastError, 0);
    EXPECT_EQ(s.Signal->SampleCount, 32500);
    EXPECT_EQ(s.Signal->AdcBits, 11);
    for (const auto& [sample, mv] : { std::pair { 0, 1.0 }, std::pair { 16000, 1.0 }, std::pair { 32499, -0.5 } }) {
        EXPECT_NEAR(sampleMillivolts(viewOf(*s.Signal), sample, 0), mv, 1e-9) << sample;
        EXPECT_NEAR(sampleMillivolts(viewOf(*s.Signal), sample, 1), mv, 1e-9) << sample;
    }
}

// Without ".atr" (or with one that cannot be read) the record imports without beats; the study
// clears its temporary signal file when it goes.
TEST_F(WfdbImportTest, RecordWithoutAnnotationsHasNoBeats)
{
    const std::string record = syntheticRecord("plain", 360 * 10);
    TResearch& s = fresh();
    EXPECT_TRUE(open(s, record + ".hea"));
    EXPECT_EQ(s.LastError, 0);
    EXPECT_EQ(s.Results->Complexes.Count(), 0);
    EXPECT_EQ(s.PacingType, 0);
    const std::string signalFile = s.Signal->FileName;
    EXPECT_TRUE(std::filesystem::exists(signalFile));
    s.Clear();
    EXPECT_FALSE(std::filesystem::exists(signalFile));

    writeText("plain.atr", "not an annotation file");
    TResearch& t = fresh();
    EXPECT_TRUE(open(t, record + ".hea"));
    EXPECT_EQ(t.LastError, 0);
}

// The header's comment lines, trimmed and ended by CR LF, make the signal file's note as long as
// they fit its 460 bytes.
TEST_F(WfdbImportTest, HeaderCommentsBecomeTheNote)
{
    syntheticRecord("notes", 3600);
    std::string header
        = "notes 2 360 3600\nnotes.dat 16 200/mV 11 1024 0 0 0 I\nnotes.dat 16 200/mV 11 1024 0 0 0 II\n";
    for (char line = 'a'; line <= 'f'; ++line)
        header += "#   " + std::string(99, line) + " \t\n";
    writeText("notes.hea", header);
    TResearch& s = fresh();
    EXPECT_TRUE(open(s, path("notes.hea")));
    ASSERT_EQ(s.LastError, 0);
    const Bytes bytes = readFile(s.Signal->FileName);
    ASSERT_GE(bytes.size(), 1024u);
    const std::string note(bytes.begin() + 564, bytes.begin() + 1024);
    std::string expected;
    for (char line = 'a'; line <= 'd'; ++line) // a fifth line of 101 bytes would reach 460
        expected += std::string(99, line) + "\r\n";
    EXPECT_EQ(note.substr(0, note.find('\0')), expected);
}

// Headers that cannot be taken fail with their codes, before anything is written; a study that was
// open before stays as it was.
TEST_F(WfdbImportTest, UnusableHeadersFailWithTheirCodes)
{
    syntheticRecord("good", 3600);
    struct Case
    {
        std::string Name, Header;
        bool WithDat;
        std::int32_t Status;
    };
    const std::vector<Case> cases {
        { "nohea", "", true, -3 }, // only the ".dat"
        { "cut", "cut 2 360 1000\ncut.dat 16 200 11 1024 0 0 0 I\n", true, -2 }, // one signal line of two
        { "garbage", "garbage x y z\n", true, -2 },
        { "nosig", "nosig 0 360\n", true, -11 },
        { "nodat", "nodat 1 360 1000\nnodat.dat 16 200 11 1024 0 0 0 I\n", false, -4 },
        { "fmt", "fmt 1 360 1000\nfmt.dat 310 200 11 1024 0 0 0 I\n", true, -2 },
        { "mixed", "mixed 2 360 1000\nmixed.dat 16 200 11 1024 0 0 0 I\nmixed.dat 61 200 11 1024 0 0 0 II\n", true,
            -2 },
        { "other", "other 1 360 1000\ngood.dat 16 200 11 1024 0 0 0 I\n", true, -2 },
        { "huge", "huge 1 1e300 1000\nhuge.dat 16 200 11 1024 0 0 0 I\n", true, -2 },
        // Rates no ECG has: resampled to 250 per second, 0.05 made a minute into 120 hours.
        { "slow", "slow 1 0.05 1000\nslow.dat 16 200 11 1024 0 0 0 I\n", true, -2 },
        { "below", "below 1 49.9 1000\nbelow.dat 16 200 11 1024 0 0 0 I\n", true, -2 },
        { "fast", "fast 1 10001 1000\nfast.dat 16 200 11 1024 0 0 0 I\n", true, -2 },
    };
    TResearch& s = fresh();
    EXPECT_TRUE(open(s, path("good.hea")));
    ASSERT_EQ(s.LastError, 0);
    const std::string signalFile = s.Signal->FileName;
    const std::set<std::string> before = temporarySignalFiles();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.Header.empty())
            writeText(c.Name + ".hea", c.Header);
        if (c.WithDat)
            writeFile(c.Name + ".dat", Bytes(4000, 0));
        const std::string picked = path(c.Name + (c.WithDat ? ".dat" : ".hea"));
        EXPECT_FALSE(open(s, picked));
        EXPECT_EQ(s.LastError, c.Status);
        EXPECT_TRUE(s.Loaded);
        EXPECT_EQ(s.Signal->FileName, signalFile);
        EXPECT_EQ(temporarySignalFiles(), before);

        TResearch& t = fresh();
        EXPECT_FALSE(open(t, picked));
        EXPECT_EQ(t.LastError, c.Status);
        EXPECT_FALSE(t.Loaded);
    }
    EXPECT_FALSE(WfdbRefusalText(path("fmt.hea")).empty());
    EXPECT_FALSE(WfdbRefusalText(path("other.hea")).empty());
    EXPECT_TRUE(WfdbRefusalText(path("good.hea")).empty());
    EXPECT_EQ(WfdbRefusalText(path("slow.hea")),
        "Частота дискретизации 0,05 Гц вне допустимых пределов (от 50 до 10000 Гц).");
    EXPECT_NE(WfdbRefusalText(path("fast.hea")).find("10001 Гц"), std::string::npos);

    // The edges of the range are taken.
    for (const char* rate : { "50", "10000" }) {
        SCOPED_TRACE(rate);
        writeText(std::string("edge.hea"), std::string("edge 1 ") + rate + " 2000\nedge.dat 16 200 11 1024 0 0 0 I\n");
        writeFile("edge.dat", Bytes(4000, 0));
        TResearch& e = fresh();
        EXPECT_TRUE(open(e, path("edge.hea")));
        EXPECT_EQ(e.LastError, 0);
    }
}

// Records whose samples could not be handed over unchanged are refused with -2 and a reason for
// the user, and nothing is written.
TEST_F(WfdbImportTest, RefusesRecordsLaidOutOtherwise)
{
    if (testData("").empty())
        GTEST_SKIP() << "HOLTER_TESTDATA is not set";
    const std::vector<std::string> records {
        "wfdb/100skew.hea", // skew
        "wfdb/test01_00s_skew.hea",
        "wfdb/test01_00s_frame.hea", // two samples per frame
        "wfdb/test01_00s_skewframe.hea",
        "wfdb/03700181.hea", // multi-frequency and skew
        "wfdb/s0010_re.hea", // two signal files
        "wfdb/binformats.hea", // one file per signal
        "wfdb/a103l.hea", // byte offset into a ".mat"
        "wfdb/100-no-len.hea", // samples in another record's file
        "wfdb/multi-segment/041s/041s.hea", // fixed-layout segments
        "wfdb/multi-segment/237s/237s.hea",
        "wfdb/multi-segment/s25047/s25047-2704-05-04-10-44.hea", // variable layout
    };
    const std::set<std::string> before = temporarySignalFiles();
    for (const std::string& record : records) {
        SCOPED_TRACE(record);
        TResearch& s = fresh();
        EXPECT_FALSE(open(s, testData(record)));
        EXPECT_EQ(s.LastError, -2);
        EXPECT_FALSE(s.Loaded);
        EXPECT_EQ(s.Results->Complexes.Count(), 0);
        const std::string reason = WfdbRefusalText(testData(record));
        EXPECT_NE(reason.find("WFDB"), std::string::npos) << reason;
        // The main window's text names the file and gives the reason.
        const std::string shown = ImportStatusMessage(s.LastError, testData(record));
        EXPECT_EQ(shown.rfind("Файл ", 0), 0u) << shown;
        EXPECT_NE(shown.find(reason), std::string::npos) << shown;
        EXPECT_EQ(temporarySignalFiles(), before);
    }
}

// The single-file, one-sample-per-frame records of other layouts import with their amplitude.
TEST_F(WfdbImportTest, ImportsSingleFileRecords)
{
    if (testData("").empty())
        GTEST_SKIP() << "HOLTER_TESTDATA is not set";
    struct Case
    {
        std::string Record;
        double Rate;
        std::int32_t Channels, Samples;
        std::int32_t Beats; // -1: more than 0
        double Tolerance; // millivolts
    };
    const std::vector<Case> cases {
        { "wfdb/100_3chan", 360, 3, 999 * 250 / 360, 0, 1e-9 }, // 212 with a half-used last group
        // 8-bit offset binary, upsampled; its second signal has a gain of its own
        { "wfdb/3000003_0003", 125, 2, 1028 * 2, 0, 0.06 },
        { "wfdb/wfdb-lib/100s", 360, 2, 15000, -1, 1e-9 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Record);
        TResearch& s = fresh();
        EXPECT_TRUE(open(s, testData(c.Record + ".hea")));
        ASSERT_EQ(s.LastError, 0);
        EXPECT_EQ(s.Signal->Channels, c.Channels);
        EXPECT_EQ(s.Signal->SampleCount, c.Samples);
        if (c.Beats < 0) {
            EXPECT_GT(s.Results->Complexes.Count(), 0);
        } else {
            EXPECT_EQ(s.Results->Complexes.Count(), c.Beats);
        }
        std::int32_t compared = 0;
        EXPECT_LE(largestDeviation(viewOf(*s.Signal), testData(c.Record), c.Rate, &compared), c.Tolerance);
        EXPECT_GE(compared, 5);
    }
}

// A record of 4 leads is written whole; the signal store hands it to the program's lead
// conversion, and without one the import fails like any signal of more than 3 leads.
TEST_F(WfdbImportTest, FourLeadRecordGoesThroughTheLeadConversion)
{
    if (testData("").empty())
        GTEST_SKIP() << "HOLTER_TESTDATA is not set";
    const std::string record = testData("wfdb/test01_00s");
    const std::set<std::string> before = temporarySignalFiles();

    TResearch& unconverted = fresh();
    EXPECT_FALSE(open(unconverted, record + ".hea"));
    EXPECT_EQ(unconverted.LastError, -2);
    EXPECT_EQ(temporarySignalFiles(), before);

    TResearch& s = fresh();
    std::string converted = path("converted.ecg");
    double worst = -1;
    std::int32_t compared = 0;
    s.Signal->OnConvert = [&](const std::string& source, std::string& target) {
        // Looks at the 4-lead file as the study wrote it, then gives the store 3 flat leads.
        const Bytes bytes = readFile(source);
        const formats::TStudyFilePrefix prefix = formats::TStudyFilePrefix::FromBytes(bytes);
        EXPECT_EQ(TEcgSource::PrefixChannels(prefix), 4);
        EXPECT_EQ(TEcgSource::PrefixSampleRate(prefix), 250);
        std::vector<std::int16_t> samples((bytes.size() - 1024) / 2);
        std::memcpy(samples.data(), bytes.data() + 1024, samples.size() * 2);
        SignalView view { samples.data(), 4, 0, prefix.DigitsNumber(formats::prefixfield::AdcBits),
            static_cast<std::int64_t>(samples.size() / 4) };
        EXPECT_EQ(view.AdcBits, 10);
        EXPECT_EQ(view.Frames, 2000);
        worst = largestDeviation(view, record, 500, &compared);
        writeFile("converted.ecg", SignalBytes(SignalPrefix(3), view.Frames));
        target = converted;
        return 0;
    };
    EXPECT_TRUE(open(s, record + ".hea"));
    EXPECT_EQ(s.LastError, 0);
    EXPECT_EQ(compared, 2000);
    EXPECT_LT(worst, 0.011); // 100 units per millivolt at 10 bits
    EXPECT_EQ(s.Signal->SampleCount, 2000);
    EXPECT_TRUE(s.Lead3Used);
}

// Every MIT-BIH record brings the beats of its reference annotations, at time x 250 / 360 and of
// the class their code maps to, and its samples at the header's amplitude.
TEST_F(WfdbImportTest, MitBihRecordsImportWithTheirReferenceBeats)
{
    const std::string folder = testData("mitdb");
    if (folder.empty() || !std::filesystem::exists(folder + "/RECORDS"))
        GTEST_SKIP() << "no MIT-BIH records";
    // Beat counts of the database's own tables, with its classes mapped as the import maps them
    // (supraventricular and bundle-branch beats are normal, Q unclassified).
    const std::map<std::string, std::map<char, int>> known {
        { "100", { { 'N', 2272 }, { 'V', 1 } } },
        { "208", { { 'N', 1588 }, { 'V', 992 }, { 'F', 373 }, { 'U', 2 } } },
    };
    std::vector<std::string> names;
    {
        std::ifstream list(folder + "/RECORDS");
        for (std::string name; std::getline(list, name);)
            if (!name.empty())
                names.push_back(name);
    }
    ASSERT_FALSE(names.empty());
    int records = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ++records;
        const std::string record = folder + "/" + name;
        std::vector<wfdb::Annotation> annotations;
        ASSERT_TRUE(wfdb::ReadAnnotationFile(record + ".atr", annotations).Ok());

        TResearch& s = fresh();
        EXPECT_TRUE(open(s, record + ".atr"));
        ASSERT_EQ(s.LastError, 0);
        ASSERT_EQ(s.Signal->SampleCount, 650000 * 250 / 360);

        std::vector<Beat> expected;
        for (const wfdb::Annotation& a : annotations)
            if (const char cls = expectedClass(a.Type); cls != 0)
                expected.push_back({ static_cast<std::int32_t>(a.Time * 250 / 360), cls });
        std::vector<Beat> got = beatsOf(s);
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
        if (const auto it = known.find(name); it != known.end()) {
            std::map<char, int> counts;
            for (const Beat& b : got)
                ++counts[b.Class];
            EXPECT_EQ(counts, it->second);
        }
        std::int32_t compared = 0;
        EXPECT_LT(largestDeviation(viewOf(*s.Signal), record, 360, &compared), 1e-9);
        EXPECT_EQ(compared, (s.Signal->SampleCount - 1) / 25 + 1); // 25 samples are 36 frames
    }
    EXPECT_EQ(records, static_cast<int>(names.size()));
}

} // namespace

namespace {

// Samples of a record in one of the import's formats, frame after frame.
Bytes encodeSamples(int format, const std::vector<std::int32_t>& values)
{
    Bytes bytes;
    if (format == 212) {
        for (std::size_t i = 0; i < values.size(); i += 2) {
            const int a = values[i] & 0xFFF;
            const int b = i + 1 < values.size() ? values[i + 1] & 0xFFF : 0;
            bytes.push_back(static_cast<std::uint8_t>(a & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(((a >> 8) & 0x0F) | ((b >> 4) & 0xF0)));
            if (i + 1 < values.size())
                bytes.push_back(static_cast<std::uint8_t>(b & 0xFF));
        }
    } else if (format == 80) {
        for (const std::int32_t v : values)
            bytes.push_back(static_cast<std::uint8_t>(v + 128));
    } else {
        for (const std::int32_t v : values)
            PutU16(bytes, bytes.size(), static_cast<std::uint16_t>(v));
    }
    return bytes;
}

} // namespace

// A signal file cut short opens with what it holds, to its last whole frame (a cut frame is not
// read), keeps the reference beats inside it and says in the note that the recording is shorter
// than its header says.
TEST_F(WfdbImportTest, TruncatedRecordOpensWhatIsThere)
{
    const std::int64_t frames = 360 * 60;
    const std::string record = syntheticRecord("cut", frames);
    std::vector<std::pair<std::int64_t, int>> beats;
    for (std::int64_t t = 180; t < frames; t += 360)
        beats.emplace_back(t, wfdb::Normal);
    writeAnnotations(record, beats);
    Bytes dat = readFile(record + ".dat");
    dat.resize(360 * 20 * 4 + 3); // 20 seconds and a part of the next frame
    writeFile("cut.dat", dat);

    TResearch& s = fresh();
    EXPECT_TRUE(open(s, record + ".hea"));
    ASSERT_EQ(s.LastError, 0);
    EXPECT_EQ(s.Signal->SampleCount, 5000);
    EXPECT_EQ(s.Results->Complexes.Count(), 20);
    EXPECT_NEAR(sampleMillivolts(viewOf(*s.Signal), 4999, 0), 1.0, 1e-9);
    EXPECT_EQ(s.Patient->Note.rfind("Запись короче, чем указано в заголовке: в файле 20 с из 60 с. ", 0), 0u)
        << s.Patient->Note;
    EXPECT_NE(s.Patient->Note.find("Aldomet, Inderal"), std::string::npos); // the header's lines follow

    // The whole record says nothing of the kind.
    TResearch& whole = fresh();
    EXPECT_TRUE(open(whole, syntheticRecord("whole", frames) + ".hea"));
    EXPECT_EQ(whole.Patient->Note.find("Запись короче"), std::string::npos);
}

// MIT-BIH record 100 with its signal file cut to 100 KB (not a whole number of 3-byte frames)
// opens with the reference beats of its first 94 seconds.
TEST_F(WfdbImportTest, CutMitBihRecordKeepsItsBeats)
{
    const std::string source = testData("mitdb/100");
    if (testData("").empty() || !std::filesystem::exists(source + ".dat"))
        GTEST_SKIP() << "no MIT-BIH records";
    for (const char* ext : { ".hea", ".atr" })
        writeFile(std::string("100") + ext, readFile(source + ext));
    Bytes dat = readFile(source + ".dat");
    dat.resize(100 * 1024);
    writeFile("100.dat", dat);

    std::vector<wfdb::Annotation> annotations;
    ASSERT_TRUE(wfdb::ReadAnnotationFile(source + ".atr", annotations).Ok());
    const std::int64_t length = 102400 / 3 * 250 / 360;
    std::int32_t inside = 0;
    for (const wfdb::Annotation& a : annotations)
        inside += expectedClass(a.Type) != 0 && a.Time * 250 / 360 < length ? 1 : 0;
    ASSERT_GT(inside, 100);

    TResearch& s = fresh();
    EXPECT_TRUE(open(s, path("100.hea")));
    ASSERT_EQ(s.LastError, 0);
    EXPECT_EQ(s.Signal->SampleCount, length);
    EXPECT_EQ(s.Results->Complexes.Count(), inside);
    EXPECT_EQ(s.Patient->Note.rfind("Запись короче, чем указано в заголовке: в файле 94 с из 1806 с. ", 0), 0u)
        << s.Patient->Note;
}

// The invalid code of each format (a gap) is written as the last valid value of its channel, as
// the rest level before the first one, never as a deep dip; a reference beat inside a gap is an
// artefact, and the note says what was done.
TEST_F(WfdbImportTest, InvalidSamplesBecomeHeldGaps)
{
    struct Case
    {
        int Format;
        int Bits;
        std::int32_t Invalid;
    };
    for (const Case& c : { Case { 16, 16, -32768 }, Case { 212, 12, -2048 }, Case { 80, 8, -128 } }) {
        SCOPED_TRACE(c.Format);
        const std::string name = "gap" + std::to_string(c.Format);
        const std::int64_t frames = 2500;
        std::vector<std::int32_t> values;
        for (std::int64_t f = 0; f < frames; ++f) {
            values.push_back(f >= 500 && f < 600 ? c.Invalid : (f < 500 ? 100 : -50)); // 0.5 mV, then -0.25 mV
            values.push_back(f < 100 ? c.Invalid : 40); // 0.2 mV after a gap at the start
        }
        writeText(name + ".hea",
            name + " 2 250 " + std::to_string(frames) + "\n" + name + ".dat " + std::to_string(c.Format) + " 200/mV "
                + std::to_string(c.Bits) + " 0 0 0 0 I\n" + name + ".dat " + std::to_string(c.Format) + " 200/mV "
                + std::to_string(c.Bits) + " 0 0 0 0 II\n");
        writeFile(name + ".dat", encodeSamples(c.Format, values));
        writeAnnotations(path(name), { { 300, wfdb::Normal }, { 550, wfdb::Normal }, { 900, wfdb::Pvc } });

        TResearch& s = fresh();
        EXPECT_TRUE(open(s, path(name + ".hea")));
        ASSERT_EQ(s.LastError, 0);
        ASSERT_EQ(s.Signal->SampleCount, frames);
        const SignalView view = viewOf(*s.Signal);
        const double unit = 1.0 / (100.0 * std::ldexp(1.0, view.AdcBits - 10)); // one stored step
        for (const auto& [frame, first, second] :
            { std::tuple { 0, 0.0, 0.0 }, std::tuple { 99, 0.0, 0.0 }, std::tuple { 100, 0.5, 0.2 },
                std::tuple { 550, 0.5, 0.2 }, std::tuple { 599, 0.5, 0.2 }, std::tuple { 600, -0.25, 0.2 } }) {
            EXPECT_NEAR(sampleMillivolts(view, frame, 0), frame < 100 ? 0.5 : first, 0.1 + unit) << frame;
            EXPECT_NEAR(sampleMillivolts(view, frame, 1), second, 0.1 + unit) << frame;
        }
        EXPECT_EQ(beatsOf(s), (std::vector<Beat> { { 300, 'N' }, { 550, 'A' }, { 900, 'V' } }));
        EXPECT_EQ(s.Patient->Note.rfind(
                      "Участков без сигнала в записи (недопустимые отсчёты): 2, всего 0,8 с, первый с 00:00:00; ", 0),
            0u)
            << s.Patient->Note;
    }
}

// The start is the header's base date and time; without a date the writer's today stays, at the
// header's time of day when it gives one.
TEST_F(WfdbImportTest, StartComesFromTheHeader)
{
    struct Case
    {
        std::string Name, Clock;
        TDateTime Start;
    };
    const std::vector<Case> cases {
        { "dated", " 10:20:30 15/06/2021", core::EncodeDateTime(2021, 6, 15, 10, 20, 30, 0) },
        { "fraction", " 7:05:09.250 01/02/1999", core::EncodeDateTime(1999, 2, 1, 7, 5, 9, 0) },
        { "timed", " 08:00:00", core::Date() + core::EncodeTime(8, 0, 0, 0) },
        { "bare", "", core::Date() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        syntheticRecord(c.Name, 3600);
        const Bytes header = readFile(path(c.Name + ".hea"));
        std::string text(header.begin(), header.end());
        text.insert(text.find('\n'), c.Clock);
        writeText(c.Name + ".hea", text);
        TResearch& s = fresh();
        EXPECT_TRUE(open(s, path(c.Name + ".hea")));
        ASSERT_EQ(s.LastError, 0);
        EXPECT_NEAR(s.StartTime, c.Start, 0.9 / 86400) << s.StartTime; // the signal file keeps whole seconds
    }
}
