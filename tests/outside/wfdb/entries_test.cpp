// The run-time library libwfdb.so, loaded from the program's library folder and bound by entry
// name, as the program binds it.
#include "outside/wfdb/wfdb.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/dynlib.h"
#include "support/scratchfolder.h"
#include "support/testdata.h"

namespace {

// The seven entries, bound by name from <libdir>/libwfdb.so.
struct Library
{
    core::DynLib Lib;
    WfdbAnnopen Annopen = nullptr;
    WfdbGetann Getann = nullptr;
    WfdbIsigopen Isigopen = nullptr;
    WfdbSampfreq Sampfreq = nullptr;
    WfdbGetinfo Getinfo = nullptr;
    WfdbSetwfdb Setwfdb = nullptr;
    WfdbWfdbquit Wfdbquit = nullptr;

    bool Load()
    {
        if (!Lib.Open(core::ProgramLibraryFolder() + "/libwfdb.so"))
            return false;
        Annopen = Lib.Function<WfdbAnnopen>("annopen");
        Getann = Lib.Function<WfdbGetann>("getann");
        Isigopen = Lib.Function<WfdbIsigopen>("isigopen");
        Sampfreq = Lib.Function<WfdbSampfreq>("sampfreq");
        Getinfo = Lib.Function<WfdbGetinfo>("getinfo");
        Setwfdb = Lib.Function<WfdbSetwfdb>("setwfdb");
        Wfdbquit = Lib.Function<WfdbWfdbquit>("wfdbquit");
        return Annopen && Getann && Isigopen && Sampfreq && Getinfo && Setwfdb && Wfdbquit;
    }
};

class WfdbEntries : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        ASSERT_TRUE(m_lib.Load()) << m_lib.Lib.ErrorText();
        m_lib.Setwfdb(nullptr);
    }
    void TearDown() override
    {
        if (m_lib.Wfdbquit)
            m_lib.Wfdbquit();
        ScratchFolderTest::TearDown();
    }

    std::string writeText(const std::string& name, const std::string& text)
    {
        return writeFile(name, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }

    // Every annotation of annotator 0 until getann stops; `last` gets its final result.
    std::vector<WfdbAnnotation> readAll(int& last, std::vector<std::string>* aux = nullptr)
    {
        std::vector<WfdbAnnotation> out;
        WfdbAnnotation a {};
        while ((last = m_lib.Getann(0, &a)) == 0) {
            out.push_back(a);
            if (aux != nullptr)
                aux->push_back(a.Aux ? std::string(reinterpret_cast<const char*>(a.Aux + 1), a.Aux[0]) : "");
        }
        return out;
    }

    Library m_lib;
};

// The six sample formats of the program's signal-file writer.
constexpr std::array<int, 6> CreatorFormats = { 16, 32, 61, 80, 160, 212 };

TEST_F(WfdbEntries, EveryMitBihRecordReadsThroughTheEntries)
{
    if (TestDataPath("").empty())
        GTEST_SKIP() << "HOLTER_TESTDATA not available";
    int records = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TestDataPath("mitdb"))) {
        if (entry.path().extension() != ".hea")
            continue;
        const std::string record = (entry.path().parent_path() / entry.path().stem()).string();
        SCOPED_TRACE(record);
        ++records;

        wfdb::Header h;
        ASSERT_TRUE(wfdb::ReadHeaderFile(record + ".hea", h).Ok());
        const int n = m_lib.Isigopen(record.c_str(), nullptr, 0);
        ASSERT_EQ(n, h.SignalCount);
        ASSERT_GE(n, 1);
        std::vector<WfdbSignalInfo> info(static_cast<std::size_t>(n));
        ASSERT_EQ(m_lib.Isigopen(record.c_str(), info.data(), n), n);
        EXPECT_DOUBLE_EQ(m_lib.Sampfreq(nullptr), 360.0);
        for (int i = 0; i < n; ++i) {
            const WfdbSignalInfo& s = info[static_cast<std::size_t>(i)];
            EXPECT_EQ(s.Format, 212);
            EXPECT_EQ(s.SamplesPerFrame, 1);
            EXPECT_EQ(s.Group, 0);
            EXPECT_EQ(s.AdcResolution, 11);
            EXPECT_DOUBLE_EQ(s.Gain, 200.0);
            // No MIT-BIH header writes a baseline: it is the ADC zero, else every sample would
            // land 1024 units off.
            EXPECT_EQ(s.AdcZero, 1024);
            EXPECT_EQ(s.Baseline, s.AdcZero);
            EXPECT_EQ(s.SampleCount, 650000);
            EXPECT_STREQ(s.Units, "");
            EXPECT_EQ(std::string(s.FileName), entry.path().stem().string() + ".dat");
            EXPECT_EQ(std::string(s.Description), h.Signals[static_cast<std::size_t>(i)].Description);
        }

        // Info strings: the comment lines, in order.
        std::vector<std::string> infos;
        for (const char* t = m_lib.Getinfo(record.c_str()); t != nullptr; t = m_lib.Getinfo(nullptr))
            infos.emplace_back(t);
        EXPECT_EQ(infos, h.Info);

        // The reference annotations, each as the core reads them.
        std::vector<wfdb::Annotation> expected;
        ASSERT_TRUE(wfdb::ReadAnnotationFile(record + ".atr", expected).Ok());
        const WfdbAnnotatorInfo atr { "atr", WfdbRead };
        ASSERT_EQ(m_lib.Annopen(record.c_str(), &atr, 1), 0);
        int last = 0;
        std::vector<std::string> aux;
        const std::vector<WfdbAnnotation> got = readAll(last, &aux);
        EXPECT_EQ(last, -1);
        ASSERT_EQ(got.size(), expected.size());
        std::size_t beats = 0;
        for (std::size_t k = 0; k < got.size(); ++k) {
            ASSERT_EQ(got[k].Time, expected[k].Time) << k;
            ASSERT_EQ(got[k].Type, expected[k].Type) << k;
            ASSERT_EQ(got[k].Subtype, expected[k].Subtype) << k;
            ASSERT_EQ(got[k].Channel, expected[k].Channel) << k;
            ASSERT_EQ(got[k].Number, expected[k].Number) << k;
            ASSERT_EQ(aux[k], expected[k].Aux) << k;
            beats += wfdb::IsQrs(got[k].Type) ? 1 : 0;
        }
        EXPECT_GT(beats, 1000u);
        EXPECT_EQ(m_lib.Getann(0, nullptr), -3);
        EXPECT_EQ(m_lib.Getann(1, nullptr), -3);

        EXPECT_TRUE(wfdb::CheckImportableRecord(record, CreatorFormats).Ok());
        m_lib.Wfdbquit();
        EXPECT_EQ(m_lib.Sampfreq(nullptr), -1.0);
        WfdbAnnotation a {};
        EXPECT_EQ(m_lib.Getann(0, &a), -3);
    }
    EXPECT_GE(records, 10);
}

TEST_F(WfdbEntries, RecordsOfOtherShapesAreTakenOrRefusedCleanly)
{
    if (TestDataPath("").empty())
        GTEST_SKIP() << "HOLTER_TESTDATA not available";
    const std::string w = TestDataPath("wfdb/");
    struct Case
    {
        std::string Record;
        wfdb::ImportRefusal Refusal;
        int Signals; // isigopen's answer
    };
    const std::vector<Case> cases = {
        { "100_3chan", wfdb::ImportRefusal::None, 3 },
        { "test01_00s", wfdb::ImportRefusal::None, 4 },
        { "3000003_0003", wfdb::ImportRefusal::None, 2 },
        { "wfdb-lib/100s", wfdb::ImportRefusal::None, 2 },
        { "100", wfdb::ImportRefusal::None, 2 },
        { "100-no-len", wfdb::ImportRefusal::OtherFile, 2 },
        { "s0010_re", wfdb::ImportRefusal::SeveralFiles, 15 },
        { "binformats", wfdb::ImportRefusal::SeveralFiles, 10 },
        { "03700181", wfdb::ImportRefusal::SamplesPerFrame, 3 },
        { "test01_00s_frame", wfdb::ImportRefusal::SamplesPerFrame, 3 },
        { "100skew", wfdb::ImportRefusal::Skew, 2 },
        { "test01_00s_skew", wfdb::ImportRefusal::Skew, 4 },
        { "test01_00s_skewframe", wfdb::ImportRefusal::Skew, 3 },
        { "a103l", wfdb::ImportRefusal::ByteOffset, 3 },
        { "310derive", wfdb::ImportRefusal::Format, 2 },
        { "311derive", wfdb::ImportRefusal::Format, 1 },
        { "multi-segment/041s/041s", wfdb::ImportRefusal::Segments, 7 },
        { "multi-segment/237s/237s", wfdb::ImportRefusal::Segments, 6 },
        { "multi-segment/s25047/s25047-2704-05-04-10-44", wfdb::ImportRefusal::Segments, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Record);
        const std::string record = w + c.Record;
        const wfdb::ImportCheck check = wfdb::CheckImportableRecord(record, CreatorFormats);
        EXPECT_EQ(check.Refusal, c.Refusal) << check.Message;
        EXPECT_EQ(check.Message.empty(), c.Refusal == wfdb::ImportRefusal::None);

        const int n = m_lib.Isigopen(record.c_str(), nullptr, 0);
        EXPECT_EQ(n, c.Signals);
        if (n > 0) {
            std::vector<WfdbSignalInfo> info(static_cast<std::size_t>(n));
            EXPECT_EQ(m_lib.Isigopen(record.c_str(), info.data(), n), n);
            for (const WfdbSignalInfo& s : info)
                EXPECT_TRUE(s.FileName && s.Description && s.Units);
        }
    }

    // The other annotation files read to their end; the last times are those the files hold.
    const std::vector<std::tuple<std::string, std::string, std::int64_t>> annotations = {
        { "03700181", "gqrsh", 299898 },
        { "03700181", "gqrsl", 74974 },
        { "03700181", "sqrs", 149813 },
    };
    for (const auto& [name, annotator, lastTime] : annotations) {
        SCOPED_TRACE(name + "." + annotator);
        const WfdbAnnotatorInfo info { annotator.c_str(), WfdbRead };
        ASSERT_EQ(m_lib.Annopen((w + name).c_str(), &info, 1), 0);
        int last = 0;
        const std::vector<WfdbAnnotation> got = readAll(last);
        EXPECT_EQ(last, -1);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().Time, lastTime);
    }
    for (const std::string name : { "100", "wfdb-lib/100s" }) {
        const WfdbAnnotatorInfo info { "atr", WfdbRead };
        ASSERT_EQ(m_lib.Annopen((w + name).c_str(), &info, 1), 0);
        int last = 0;
        EXPECT_GT(readAll(last).size(), 70u) << name;
        EXPECT_EQ(last, -1);
    }

    // 3000003_0003: format 80, its baseline the ADC zero 0, frequency and milliseconds base time.
    const std::string rec = w + "3000003_0003";
    std::array<WfdbSignalInfo, 2> info {};
    ASSERT_EQ(m_lib.Isigopen(rec.c_str(), info.data(), 2), 2);
    EXPECT_EQ(info[0].Format, 80);
    EXPECT_EQ(info[0].AdcResolution, 8);
    EXPECT_EQ(info[0].Baseline, 0);
    EXPECT_DOUBLE_EQ(info[0].Gain, 29.0);
    EXPECT_STREQ(info[0].Units, "mV");
    EXPECT_DOUBLE_EQ(m_lib.Sampfreq(nullptr), 125.0);
    // Asking for fewer signals fills only those.
    std::array<WfdbSignalInfo, 3> some {};
    some[1].Format = -7;
    EXPECT_EQ(m_lib.Isigopen((w + "test01_00s").c_str(), some.data(), 1), 1);
    EXPECT_EQ(some[0].Format, 16);
    EXPECT_EQ(some[1].Format, -7);
    // s0010_re keeps its files apart by group.
    std::vector<WfdbSignalInfo> ptb(15);
    ASSERT_EQ(m_lib.Isigopen((w + "s0010_re").c_str(), ptb.data(), 15), 15);
    EXPECT_EQ(ptb[0].Group, 0);
    EXPECT_EQ(ptb[14].Group, 1);
}

TEST_F(WfdbEntries, RefusalsSpeakRussianAndNameTheFault)
{
    wfdb::Header h;
    ASSERT_TRUE(wfdb::ParseHeader("r 2 360\nr.dat 311 200 11 1024\nr.dat 311 200 11 1024\n", h).Ok());
    wfdb::ImportCheck c = wfdb::CheckImportable(h, "r", CreatorFormats);
    EXPECT_EQ(c.Refusal, wfdb::ImportRefusal::Format);
    EXPECT_NE(c.Message.find("311"), std::string::npos) << c.Message;
    EXPECT_NE(c.Message.find("Формат"), std::string::npos) << c.Message;

    ASSERT_TRUE(wfdb::ParseHeader("r 2 360\nr.dat 212 200 11 1024\nr.dat 16 200 11 1024\n", h).Ok());
    EXPECT_EQ(wfdb::CheckImportable(h, "r", CreatorFormats).Refusal, wfdb::ImportRefusal::MixedFormats);
    ASSERT_TRUE(wfdb::ParseHeader("r 1 360\n~ 212 200 11 1024\n", h).Ok());
    EXPECT_EQ(wfdb::CheckImportable(h, "r", CreatorFormats).Refusal, wfdb::ImportRefusal::NoSignalFile);
    ASSERT_TRUE(wfdb::ParseHeader("r 0 360\n", h).Ok());
    EXPECT_EQ(wfdb::CheckImportable(h, "r", CreatorFormats).Refusal, wfdb::ImportRefusal::NoSignals);
    ASSERT_TRUE(wfdb::ParseHeader("r 1 360\nr.dat 16+512 200\n", h).Ok());
    c = wfdb::CheckImportable(h, "r", CreatorFormats);
    EXPECT_EQ(c.Refusal, wfdb::ImportRefusal::ByteOffset);
    EXPECT_NE(c.Message.find("512"), std::string::npos) << c.Message;
    ASSERT_TRUE(wfdb::ParseHeader("r 1 360\nr.dat 16 200\n", h).Ok());
    EXPECT_TRUE(wfdb::CheckImportable(h, "r", CreatorFormats).Ok());
    EXPECT_EQ(wfdb::CheckImportable(h, "q", CreatorFormats).Refusal, wfdb::ImportRefusal::OtherFile);

    EXPECT_EQ(wfdb::CheckImportableRecord(path("absent"), CreatorFormats).Refusal, wfdb::ImportRefusal::Unreadable);
    writeText("bad.hea", "bad 2 360\nbad.dat 212\n");
    c = wfdb::CheckImportableRecord(path("bad"), CreatorFormats);
    EXPECT_EQ(c.Refusal, wfdb::ImportRefusal::Malformed);
    EXPECT_FALSE(c.Message.empty());
}

TEST_F(WfdbEntries, CutAndLyingHeadersFailWithTheirCodes)
{
    struct Case
    {
        std::string Name;
        std::string Text; // "" and no file: absent
        int Result;
    };
    const std::vector<Case> cases = {
        { "absent", "", -1 },
        { "empty", "\n\n# only a comment\n", -2 },
        { "cut", "cut 3 360 650000\ncut.dat 212 200 11 1024 995 -22131 0 MLII\n", -2 },
        { "cutline", "cutline 1 360 650000\ncutline.dat", -2 },
        { "lyingcount", "lyingcount -2 360\n", -2 },
        { "hugecount", "hugecount 99999999999 360\n", -2 },
        { "badfreq", "badfreq 1 fast\nbadfreq.dat 212\n", -2 },
        { "badformat", "badformat 1 360\nbadformat.dat x212\n", -2 },
        { "badgain", "badgain 1 360\nbadgain.dat 212 200(10\n", -2 },
        { "zero", "zero 0\n", 0 },
        { "segmentsmissing", "segmentsmissing/2 1 360 2000\nnone1 1000\nnone2 1000\n", -2 },
        { "segmentscut", "segmentscut/3 1 360 2000\nnone1 1000\n", -2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.Text.empty() || c.Name != "absent")
            writeText(c.Name + ".hea", c.Text);
        const std::string record = path(c.Name);
        std::array<WfdbSignalInfo, 4> info {};
        EXPECT_EQ(m_lib.Isigopen(record.c_str(), info.data(), 4), c.Result);
        // A multi-segment header's own record line still gives its frequency.
        if (c.Result < 0 && c.Name.rfind("segments", 0) != 0) {
            EXPECT_EQ(m_lib.Sampfreq(record.c_str()), static_cast<double>(c.Result));
            EXPECT_EQ(m_lib.Getinfo(record.c_str()), nullptr);
        }
    }
    // Garbage bytes, a folder in place of the header and null or empty names.
    std::vector<uint8_t> junk = PatternBytes(4096, 7);
    writeFile("junk.hea", junk);
    EXPECT_LT(m_lib.Isigopen(path("junk").c_str(), nullptr, 0), 0);
    std::filesystem::create_directories(path("folder.hea"));
    EXPECT_EQ(m_lib.Isigopen(path("folder").c_str(), nullptr, 0), -1);
    EXPECT_EQ(m_lib.Isigopen(nullptr, nullptr, 0), -1);
    EXPECT_EQ(m_lib.Isigopen("", nullptr, 0), -1);
    EXPECT_EQ(m_lib.Sampfreq(""), -1.0);
    // A frequency the header leaves out is the WFDB default 250.
    writeText("nofreq.hea", "nofreq 1\nnofreq.dat 16\n");
    EXPECT_EQ(m_lib.Isigopen(path("nofreq").c_str(), nullptr, 0), 1);
    EXPECT_DOUBLE_EQ(m_lib.Sampfreq(nullptr), 250.0);
}

// A segment list that names one header over and over (here the record's own, 20,000 times, before
// the one segment that describes the signals) reads it once, not once for every line: each read
// parses the whole list again.
TEST_F(WfdbEntries, ASegmentHeaderNamedAgainIsReadOnce)
{
    writeText("part.hea", "part 2 360 1000\npart.dat 212 200\npart.dat 212 200\n");
    std::string list = "self/20001 2 360 200010\n";
    for (int i = 0; i < 20000; ++i)
        list += "self 10\n";
    list += "part 10\n";
    writeText("self.hea", list);
    std::array<WfdbSignalInfo, 2> info {};
    EXPECT_EQ(m_lib.Isigopen(path("self").c_str(), info.data(), 2), 2);
    EXPECT_EQ(info[1].Format, 212);
}

TEST_F(WfdbEntries, AnnotationFilesDamagedOrAbsentNeverCrash)
{
    const std::string record = path("rec");
    const WfdbAnnotatorInfo atr { "atr", WfdbRead };
    EXPECT_EQ(m_lib.Annopen(record.c_str(), &atr, 1), -3); // no file
    WfdbAnnotation a {};
    EXPECT_EQ(m_lib.Getann(0, &a), -3);
    const WfdbAnnotatorInfo writing { "atr", 1 };
    EXPECT_EQ(m_lib.Annopen(record.c_str(), &writing, 1), -4);
    const WfdbAnnotatorInfo unnamed { nullptr, WfdbRead };
    EXPECT_EQ(m_lib.Annopen(record.c_str(), &unnamed, 1), -4);
    EXPECT_EQ(m_lib.Annopen(nullptr, &atr, 1), -3);

    // Three beats, the second with an auxiliary text, written by the core and cut at every byte.
    std::vector<wfdb::Annotation> beats(3);
    beats[0].Time = 100;
    beats[0].Type = wfdb::Normal;
    beats[1].Time = 5000;
    beats[1].Type = wfdb::Pvc;
    beats[1].Aux = "(VT";
    beats[2].Time = 5100;
    beats[2].Type = wfdb::Pace;
    const std::vector<uint8_t> whole = wfdb::EncodeAnnotations(beats);
    writeFile("rec.atr", whole);
    ASSERT_EQ(m_lib.Annopen(record.c_str(), &atr, 1), 0);
    int last = 0;
    std::vector<std::string> aux;
    std::vector<WfdbAnnotation> got = readAll(last, &aux);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(got[1].Time, 5000);
    EXPECT_EQ(got[1].Type, wfdb::Pvc);
    EXPECT_EQ(aux[1], "(VT");
    EXPECT_EQ(got[2].Aux, nullptr);

    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        writeFile("rec.atr", std::span(whole.data(), cut));
        ASSERT_EQ(m_lib.Annopen(record.c_str(), &atr, 1), 0);
        got = readAll(last);
        EXPECT_LE(got.size(), 3u);
        EXPECT_TRUE(last == -1 || last == -3);
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_EQ(got[k].Time, beats[k].Time);
    }
    // Random bytes as an annotation file.
    for (std::uint32_t seed = 1; seed < 20; ++seed) {
        writeFile("rec.atr", PatternBytes(1000 + seed, seed));
        ASSERT_EQ(m_lib.Annopen(record.c_str(), &atr, 1), 0);
        got = readAll(last);
        EXPECT_TRUE(last == -1 || last == -3);
    }
    // A second annopen closes the first one's annotators.
    writeFile("rec.atr", whole);
    writeFile("rec.qrs", wfdb::EncodeAnnotations(std::span(beats.data(), 1)));
    const std::array<WfdbAnnotatorInfo, 2> both { { { "atr", WfdbRead }, { "qrs", WfdbRead } } };
    ASSERT_EQ(m_lib.Annopen(record.c_str(), both.data(), 2), 0);
    EXPECT_EQ(m_lib.Getann(1, &a), 0);
    EXPECT_EQ(m_lib.Getann(1, &a), -1);
    ASSERT_EQ(m_lib.Annopen(record.c_str(), &atr, 1), 0);
    EXPECT_EQ(m_lib.Getann(1, &a), -3);
    EXPECT_EQ(m_lib.Getann(0, &a), 0);
}

TEST_F(WfdbEntries, RelativeRecordsAreFoundInTheSetwfdbFolders)
{
    std::filesystem::create_directories(path("db"));
    writeText("db/rel.hea", "rel 1 500 10\nrel.dat 16 100/mV 16 0\n# first\n#second\n");
    const std::string folders = path("nowhere") + ":" + path("db") + "/";
    m_lib.Setwfdb(folders.c_str());
    EXPECT_EQ(m_lib.Isigopen("rel", nullptr, 0), 1);
    EXPECT_DOUBLE_EQ(m_lib.Sampfreq("rel"), 500.0);
    // getinfo(record) starts over; getinfo(null) goes on; the end stays the end.
    EXPECT_STREQ(m_lib.Getinfo(nullptr), "first");
    EXPECT_STREQ(m_lib.Getinfo("rel"), "first");
    EXPECT_STREQ(m_lib.Getinfo(nullptr), "second");
    EXPECT_EQ(m_lib.Getinfo(nullptr), nullptr);
    EXPECT_EQ(m_lib.Getinfo(nullptr), nullptr);
    m_lib.Setwfdb(nullptr);
    EXPECT_EQ(m_lib.Isigopen("rel", nullptr, 0), -1);
}

TEST(WfdbTables, AhaCodesMapToMitCodes)
{
    const std::vector<std::pair<char, int>> table = {
        { 'N', wfdb::Normal },
        { 'V', wfdb::Pvc },
        { 'E', wfdb::Vesc },
        { 'R', wfdb::Ront },
        { 'F', wfdb::Fusion },
        { 'P', wfdb::Pace },
        { 'Q', wfdb::Unknown },
        { 'U', wfdb::Noise },
        { 'O', wfdb::NotQrs },
        { 'A', wfdb::NotQrs },
        { '\0', wfdb::NotQrs },
    };
    for (const auto& [aha, mit] : table)
        EXPECT_EQ(wfdb::AhaToMit(aha), mit) << aha;
    EXPECT_EQ(wfdb::AhaToMit(-1), wfdb::NotQrs);
    EXPECT_EQ(wfdb::AhaToMit(1000), wfdb::NotQrs);
}

} // namespace
