#include "study/import/altonikaimport.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "foundation/appsettings.h"
#include "foundation/fileutils.h"
#include "foundation/settings.h"
#include "import_fixture.h"
#include "core/dynlib.h"
#include "core/registry.h"
#include "study/import/importhub.h"
#include "study/research/research.h"
#include "support/reportrecorder.h"

namespace {

using namespace importtest;

constexpr std::int64_t kAltonikaFrames = 250 * 8;

// An "ecg.dta": the signature, the channel digit at 30, then the samples as they are given.
Bytes EcgDtaOf(int channels, const std::vector<std::uint16_t>& samples, char digit = 0,
    const std::string& signature = "ALTONIKA DATA FILE")
{
    Bytes b(256, ' ');
    std::copy(signature.begin(), signature.end(), b.begin());
    b[30] = static_cast<std::uint8_t>(digit != 0 ? digit : '0' + channels);
    for (const std::uint16_t v : samples)
        PutU16(b, b.size(), v);
    return b;
}

// `frames` frames of sample(f, c).
Bytes EcgDta(int channels, std::int64_t frames, char digit = 0, const std::string& signature = "ALTONIKA DATA FILE")
{
    std::vector<std::uint16_t> samples;
    for (std::int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<std::uint16_t>(3500 + f % 7 + 100 * c));
    return EcgDtaOf(channels, samples, digit, signature);
}

// The code of a source sample: its value 2 x sample - 6144, signed around the baseline, stored
// upright-inverted around the 12-bit rest level 2048 as every importer stores it.
std::int16_t storedCode(int sample)
{
    return static_cast<std::int16_t>(2048 - (2 * sample - 6144));
}

std::int16_t storedEcg(std::int64_t frame, int channel)
{
    return storedCode(static_cast<int>(3500 + frame % 7 + 100 * channel));
}

Bytes IwrDta(const std::vector<std::uint32_t>& frames)
{
    Bytes b;
    for (const std::uint32_t f : frames) {
        b.push_back(0xA5); // not read
        PutU32(b, b.size(), f);
    }
    return b;
}

Bytes MarksDta(const std::vector<std::int32_t>& positions)
{
    Bytes b;
    for (const std::int32_t p : positions)
        PutU32(b, b.size(), static_cast<std::uint32_t>(p));
    return b;
}

// Files of the process's temporary folder that an import could leave behind.
std::set<std::string> leftovers()
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(GetTempFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.find("Remove_Me") != std::string::npos || name.starts_with("altonika-"))
            names.insert(name);
    }
    return names;
}

std::vector<std::pair<std::int64_t, std::intptr_t>> g_progress;
int g_cancelAtCall = -1;

struct RecordProgress : testsupport::ReportRecorder
{
    bool Report(std::int32_t step, std::int64_t done, std::int64_t total) override
    {
        EXPECT_EQ(total, 100);
        g_progress.emplace_back(done, step);
        return static_cast<int>(g_progress.size()) - 1 == g_cancelAtCall;
    }
} recordProgress;

class AltonikaImportTest : public ImportTest
{
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        std::filesystem::create_directories(path("out"));
        g_progress.clear();
        g_cancelAtCall = -1;
        m_before = leftovers();
    }

    void TearDown() override
    {
        EXPECT_EQ(leftovers(), m_before);
        ImportTest::TearDown();
    }

    // The converter's output that the fake converters copy.
    void output(std::string_view name, const Bytes& bytes) { writeFile("out/" + std::string(name), bytes); }

    // A fake converter: records its arguments and working folder, then runs `body` with $out
    // set to its output folder.
    TAltonikaOptions converter(const std::string& body)
    {
        const std::string script = path("bin2qor");
        {
            std::ofstream s(script, std::ios::trunc);
            s << "#!/bin/sh\n"
              << "for a in \"$@\"; do case \"$a\" in -o:*) out=\"${a#-o:}\";; esac; done\n"
              << "printf '%s\\n' \"$@\" > '" << path("args.txt") << "'\n"
              << "pwd > '" << path("cwd.txt") << "'\n"
              << body << "\n";
        }
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        TAltonikaOptions options;
        options.Converter = script;
        options.TimeoutMs = 30000;
        options.StepMs = 20;
        return options;
    }

    // A converter that writes the prepared output and ends well.
    TAltonikaOptions copying() { return converter("cp '" + path("out") + "'/* \"$out\""); }

    std::vector<std::string> lines(const std::string& name) const
    {
        std::ifstream in(path(name));
        std::vector<std::string> result;
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }

    std::set<std::string> m_before;
};

// Three ECG channels with pulses at frames 10 and 20 (and one beyond the signal): four channels,
// the fourth 4095 but 2048 in frames 10 and 20; the first 64 marks that lie inside the signal
// become labels; recorder and serial are set; the converter got its argument list in a folder
// of its own, which is gone afterwards.
TEST_F(AltonikaImportTest, ConvertedRecordingBecomesAStudyWithPacemakerChannelAndMarks)
{
    output("ecg.dta", EcgDta(3, kAltonikaFrames));
    output("iwr.dta", IwrDta({ 20, 0, 10, 5000000 }));
    std::vector<std::int32_t> marks;
    for (int i = 0; i < 100; ++i)
        marks.push_back(i * 10);
    marks[3] = -5;
    marks[7] = static_cast<std::int32_t>(kAltonikaFrames);
    output("marks.dta", MarksDta(marks)); // 400 bytes
    const std::string bin = writeFile("rec.bin", Bytes { 1, 2, 3 });

    TResearch& s = fresh();
    s.SetProgress(&recordProgress);
    ImportAltonika(s, bin, kProgressImport, copying());
    ASSERT_EQ(s.LastError, 0);
    EXPECT_TRUE(s.Loaded);
    ASSERT_EQ(s.Signal->Channels, 4);
    EXPECT_EQ(s.Signal->AuxChannels, 1);
    EXPECT_EQ(s.PacingType, -1);
    EXPECT_EQ(s.Signal->AdcBits, 12);
    ASSERT_EQ(s.Signal->SampleCount, kAltonikaFrames);
    for (std::int64_t f = 0; f < kAltonikaFrames; ++f) {
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(s.Signal->Data[f * 4 + c], storedEcg(f, c)) << f << " " << c;
        ASSERT_EQ(s.Signal->Data[f * 4 + 3], f == 10 || f == 20 ? 2048 : 4095) << f;
    }
    EXPECT_EQ(s.Journal->RecorderWord & 0xFFFF, 241u);
    EXPECT_EQ(s.Journal->SerialNumber, "—");
    std::vector<std::int32_t> expected;
    for (int i = 0; i < 64; ++i)
        if (i != 3 && i != 7)
            expected.push_back(i * 10);
    std::vector<std::int32_t> labels;
    for (const TPatientLabel& l : s.Journal->Labels) {
        EXPECT_EQ(l.Text, "");
        labels.push_back(l.Position);
    }
    EXPECT_EQ(labels, expected);

    const std::vector<std::string> args = lines("args.txt");
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], "-d");
    EXPECT_EQ(args[1], "-i:" + bin);
    const std::string folder = args[2].substr(3);
    EXPECT_TRUE(args[2].starts_with("-o:" + GetTempFolder() + "altonika-")) << args[2];
    EXPECT_TRUE(folder.ends_with("/"));
    // It ran in its output folder, which is gone now.
    const std::vector<std::string> cwd = lines("cwd.txt");
    ASSERT_EQ(cwd.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(std::filesystem::exists(cwd.front()));
    EXPECT_NE(cwd.front().find("altonika-"), std::string::npos) << cwd.front();
    ASSERT_FALSE(g_progress.empty());
    EXPECT_EQ(g_progress.front(), std::make_pair(std::int64_t { 0 }, std::intptr_t { kProgressImport }));

    // The new signal file goes with the study.
    const std::string signal = s.Signal->FileName;
    EXPECT_TRUE(std::filesystem::exists(signal));
    s.Clear();
    EXPECT_FALSE(std::filesystem::exists(signal));
}

// Source values across the whole 12-bit range, below 3,072 as well, keep their place: the
// value 2 x source - 6144 is stored around the rest level, never clamped to code 0.
TEST_F(AltonikaImportTest, EverySourceValueKeepsItsPlace)
{
    const std::vector<std::uint16_t> samples { 0, 1, 1000, 2047, 2048, 3071, 3072, 3073, 4000, 4095 };
    std::vector<std::uint16_t> recording;
    while (recording.size() < static_cast<std::size_t>(kAltonikaFrames))
        recording.insert(recording.end(), samples.begin(), samples.end());
    output("ecg.dta", EcgDtaOf(1, recording));
    TResearch& s = fresh();
    ImportAltonika(s, writeFile("rec.bin", Bytes { 1 }), kProgressImport, copying());
    ASSERT_EQ(s.LastError, 0);
    ASSERT_EQ(s.Signal->SampleCount, static_cast<std::int64_t>(recording.size()));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(s.Signal->Data[i], storedCode(samples[i])) << samples[i];
        // In millivolts by the signal file's rule (400 units per mV at 12 bits, upright inverted).
        EXPECT_DOUBLE_EQ(
            (2048 - static_cast<std::uint16_t>(s.Signal->Data[i])) / 400.0, (2.0 * samples[i] - 6144) / 400.0);
    }
    s.Clear();
}

// Without a pulse there is no pacemaker channel; "-f" is passed when the ECG filter is on.
TEST_F(AltonikaImportTest, NoPulseNoPacemakerChannel)
{
    output("ecg.dta", EcgDta(2, kAltonikaFrames));
    for (const auto& iwr : std::vector<std::optional<Bytes>> { std::nullopt, Bytes {}, IwrDta({ 0, 0 }) }) {
        std::filesystem::remove(path("out/iwr.dta"));
        if (iwr)
            output("iwr.dta", *iwr);
        TAltonikaOptions options = copying();
        options.Filter = true;
        TResearch& s = fresh();
        ImportAltonika(s, writeFile("rec.bin", Bytes { 1 }), kProgressImport, options);
        ASSERT_EQ(s.LastError, 0);
        EXPECT_EQ(s.Signal->Channels, 2);
        EXPECT_EQ(s.Signal->AuxChannels, 0);
        EXPECT_EQ(s.PacingType, 0);
        EXPECT_EQ(s.Signal->Data[2 * 5 + 1], storedEcg(5, 1));
        EXPECT_TRUE(s.Journal->Labels.empty());
        EXPECT_EQ(lines("args.txt").front(), "-f");
        s.Clear();
    }
}

// A converter that is missing, fails, writes nothing usable or never ends fails the import with
// its code; nothing of it is imported or left behind, and a missing one is named in the message.
TEST_F(AltonikaImportTest, ConverterAndOutputFailures)
{
    struct Case
    {
        std::string Name;
        std::string Body; // of the fake converter
        std::optional<Bytes> Ecg; // the prepared "ecg.dta"
        std::int32_t Status;
    };
    const std::string copy = "cp '" + path("out") + "'/* \"$out\"";
    const std::vector<Case> cases {
        { "failing converter", copy + "; exit 3", EcgDta(3, kAltonikaFrames), -4 },
        { "converter killed by a signal", copy + "; kill -9 $$", EcgDta(3, kAltonikaFrames), -4 },
        { "no ecg.dta", "true", std::nullopt, -4 },
        { "header cut", copy, Bytes(100, 'A'), -11 },
        { "signature cut short", copy, EcgDta(3, kAltonikaFrames, 0, "ALTONIKA DATA"), -2 },
        { "channel digit missing", copy, EcgDta(3, kAltonikaFrames, 'x'), -2 },
        { "too many channels", copy, EcgDta(3, kAltonikaFrames, '5'), -2 },
        { "no samples", copy, EcgDta(3, 0), -11 },
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(path("out"));
        std::filesystem::create_directories(path("out"));
        if (c.Ecg)
            output("ecg.dta", *c.Ecg);
        output("iwr.dta", IwrDta({ 5 }));
        TResearch& s = fresh();
        TAltonikaOptions options = converter(c.Body);
        ImportAltonika(s, writeFile("rec.bin", Bytes { 1 }), kProgressImport, options);
        EXPECT_EQ(s.LastError, c.Status) << c.Name;
        EXPECT_FALSE(s.Loaded) << c.Name;
        EXPECT_EQ(leftovers(), m_before) << c.Name;
        EXPECT_EQ(AltonikaImportMessage(s.LastError, path("rec.bin"), options), "") << c.Name;
    }

    TAltonikaOptions missing;
    missing.Converter = path("absent/bin2qor");
    TResearch& s = fresh();
    ImportAltonika(s, writeFile("rec.bin", Bytes { 1 }), kProgressImport, missing);
    EXPECT_EQ(s.LastError, -4);
    EXPECT_EQ(AltonikaImportMessage(s.LastError, path("rec.bin"), missing),
        "Не найдена программа преобразования записей Altonika: " + missing.Converter
            + ". Файл rec.bin не может быть импортирован");
    // A converter named without a folder is never looked for on the search path.
    output("ecg.dta", EcgDta(3, kAltonikaFrames));
    TAltonikaOptions bare = copying();
    bare.Converter = "bin2qor";
    std::filesystem::remove(path("args.txt"));
    const std::string searchPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (m_dir.string() + ":" + searchPath).c_str(), 1);
    TResearch& t = fresh();
    ImportAltonika(t, path("rec.bin"), kProgressImport, bare);
    ::setenv("PATH", searchPath.c_str(), 1);
    EXPECT_EQ(t.LastError, -4);
    EXPECT_FALSE(std::filesystem::exists(path("args.txt")));
}

// A converter that does not end in time is killed and the import fails, though it left a
// complete-looking "ecg.dta"; a cancel while waiting kills it too and ends with -99.
TEST_F(AltonikaImportTest, HangingConverterIsKilled)
{
    output("ecg.dta", EcgDta(3, kAltonikaFrames));
    const std::string body = "cp '" + path("out") + "'/* \"$out\"; echo $$ > '" + path("pid.txt") + "'; exec sleep 60";
    for (const bool cancel : { false, true }) {
        std::filesystem::remove(path("pid.txt"));
        TAltonikaOptions options = converter(body);
        options.TimeoutMs = cancel ? 3600000 : 200;
        g_progress.clear();
        g_cancelAtCall = cancel ? 3 : -1;
        TResearch& s = fresh();
        s.SetProgress(&recordProgress);
        ImportAltonika(s, writeFile("rec.bin", Bytes { 1 }), kProgressImport, options);
        EXPECT_EQ(s.LastError, cancel ? -99 : -4);
        EXPECT_FALSE(s.Loaded);
        // The counts of the waiting steps: 0, 1, 2, ...
        for (std::size_t i = 0; i < g_progress.size(); ++i)
            ASSERT_EQ(g_progress[i], std::make_pair(static_cast<std::int64_t>(i), std::intptr_t { kProgressImport }));
        if (cancel) {
            EXPECT_EQ(g_progress.size(), 4u);
        }
        const std::vector<std::string> pid = lines("pid.txt");
        if (!pid.empty()) { // it may have been killed before it got that far
            EXPECT_TRUE(::kill(std::stoi(pid.front()), 0) == -1 && errno == ESRCH) << "still running";
        }
    }
}

// The converter path and the time-out come from the settings; a relative path or a time-out out
// of range is not taken.
TEST_F(AltonikaImportTest, OptionsFromSettings)
{
    core::RegistryHive hive(path("settings.reg"));
    TSettingsStore store(hive);
    TAppSettings settings;
    TAltonikaOptions o = ReadAltonikaOptions(store, settings);
    EXPECT_EQ(o.Converter, core::ProgramFolder() + "/bin2qor");
    EXPECT_EQ(o.TimeoutMs, 30000);
    EXPECT_FALSE(o.Filter);

    struct Case
    {
        std::string Converter;
        int Timeout;
        std::string ExpectedConverter;
        int ExpectedTimeout;
    };
    const std::string fallback = core::ProgramFolder() + "/bin2qor";
    for (const Case& c : std::vector<Case> { { "/opt/altonika/bin2qor", 500, "/opt/altonika/bin2qor", 500 },
             { "tools/bin2qor", 50, fallback, 30000 }, { "", 4000000, fallback, 30000 } }) {
        store.openSection("Preference", true);
        store.writeString("AltonikaConverter", c.Converter);
        store.writeInt("AltonikaTimeout", c.Timeout);
        store.closeSection();
        settings.EcgFilter = 1;
        o = ReadAltonikaOptions(store, settings);
        EXPECT_EQ(o.Converter, c.ExpectedConverter) << c.Converter;
        EXPECT_EQ(o.TimeoutMs, c.ExpectedTimeout) << c.Timeout;
        EXPECT_TRUE(o.Filter);
    }
    EXPECT_EQ(AltonikaConverterArguments("/d/a b.bin", "/t/x", false),
        (std::vector<std::string> { "-d", "-i:/d/a b.bin", "-o:/t/x/" }));
}

// Through the dispatcher the program's settings name the converter; none is installed beside the
// test program, so the import fails cleanly and the message says which converter is missing.
TEST_F(AltonikaImportTest, RouteUsesTheProgramsConverter)
{
    TImportRoutes routes;
    RegisterAltonikaImport(routes);
    TResearch& s = fresh();
    const std::string bin = writeFile("rec.bin", Bytes { 1 });
    OpenFile(s, bin, kProgressImport, routes);
    EXPECT_EQ(s.LastError, -4);
    EXPECT_FALSE(s.Loaded);
    EXPECT_EQ(ImportStatusMessage(s.LastError, bin, routes),
        AltonikaConverterMissingText(core::ProgramFolder() + "/bin2qor") + ". Файл rec.bin не может быть импортирован");
}

} // namespace
