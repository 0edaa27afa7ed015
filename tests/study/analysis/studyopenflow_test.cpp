/*
 * Checks how OpenStudyFile turns the answer of an open into window calls, messages and analysis.
 * The fixture gives the host callbacks that append to one list, so a test compares both what
 * happened and in which order. A fake Open fills the study and returns a code; with no Open set,
 * the study reads the file itself. Rhythm runs are counted apart from the list, and a successful
 * open must make its run without a page rebuild showing up in the list.
 */
#include "study/analysis/studyopenflow.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysisfakes.h"
#include "foundation/programlog.h"
#include "support/reportrecorder.h"

using namespace analysistest;
using recognizetest::Beat;

namespace {

class OpenFlowTest : public ::testing::Test
{
protected:
    OpenFlowTest()
        : s(250 * 600, 3, false)
    {
        s.Study->Loaded = false;
        TAnalysisHost runHost;
        runHost.RebuildAllPages = [this] { calls.push_back("rebuild"); };
        run = std::make_unique<TAnalysisRun>(
            *s.Study, s.Settings(), s.Defaults(), rhythm.Bind({}), window, runHost, TStudyAnalyses {});
        host.SetModified = [this](bool on) { calls.push_back(on ? "modified" : "unmodified"); };
        host.SetPosition = [this](std::int32_t p) { calls.push_back("position " + std::to_string(p)); };
        host.StudyChanged = [this](bool) { calls.push_back("changed"); };
        host.ShowError = [this](const std::string& text) { calls.push_back("error " + text); };
        host.ShowPatientData = [this](const std::string& name) { calls.push_back("patient " + name); };
        // Finish() follows this pointer without a check, so it must be set before an open.
        window.Calls = &calls;
    }

    // An open that loads `beats` beats and answers `code`.
    void OpenAnswers(std::int32_t code, int beats, bool loaded)
    {
        host.Open = [=](TResearch& study, const std::string&) {
            study.Results->Clear();
            for (int i = 0; i < beats; ++i)
                study.Results->AppendComplex(Beat(3000 + 200 * i));
            study.Loaded = loaded;
            return code;
        };
    }

    StudyOnSignal s;
    // The progress window the open left up; finishing it is recorded.
    struct OpenWindow : testsupport::ReportRecorder
    {
        std::vector<std::string>* Calls = nullptr;
        bool Visible() override { return true; }
        void Finish() override { Calls->push_back("finish"); }
    };

    FakeRhythm rhythm;
    OpenWindow window;
    std::unique_ptr<TAnalysisRun> run;
    TOpenStudyHost host;
    std::vector<std::string> calls;
};

TEST_F(OpenFlowTest, SuccessRebuildsRhythmQuietlyAndAsksForPatientData)
{
    // The event starts at 3200, the position of the second loaded beat (3000 + 200 * 1).
    rhythm.Script.push_back({ RhythmEventViolate, 3200, { 3200, 3260, 256 } });
    OpenAnswers(0, 20, true);
    // The true flag asks for patient data, and the path is cut to its last part for that call. The
    // failure cases pass true as well and get no such call.
    EXPECT_EQ(OpenStudyFile(*s.Study, *run, "/data/x/Иванов.rsh", true, host), 0);
    EXPECT_EQ(rhythm.Runs, 1);
    EXPECT_GT(s.Study->Results->Violates.CombinedCount(), 0); // events shown right after opening
    EXPECT_EQ(
        calls, (std::vector<std::string> { "finish", "position 0", "changed", "modified", "patient Иванов.rsh" }));
}

TEST_F(OpenFlowTest, FailuresShowTheirTextOnce)
{
    struct Case
    {
        std::int32_t code;
        const char* text; // null: no message
    };
    const Case cases[] = {
        { -1, "Недостаточно памяти для импорта файла a.ecg" },
        { -2, "Файл a.ecg имеет неизвестный или несовместимый формат" }, { -3, "Файл a.ecg не найден" },
        { -4, "Ошибка при чтении файла a.ecg" }, { -5, "Ошибка записи данных, полученных из файла a.ecg" },
        { -6, "Неверная контрольная сумма файла a.ecg" }, { -7, "Файл a.ecg не содержит результатов исследования" },
        { -11, "Файл a.ecg не содержит результатов исследования" },
        { -13, "" }, // a code without a text: the box without one
        { -99, nullptr }, // cancelled: nothing
    };
    for (const Case& c : cases) {
        calls.clear();
        OpenAnswers(c.code, 0, false);
        OpenStudyFile(*s.Study, *run, "/tmp/a.ecg", true, host);
        std::vector<std::string> expected { "finish", "unmodified" };
        // A null pointer and an empty text differ: -13 expects "error " with nothing after it, -99
        // expects no error call.
        if (c.text)
            expected.push_back(std::string("error ") + c.text);
        EXPECT_EQ(calls, expected) << c.code;
    }
    EXPECT_EQ(rhythm.Runs, 0);
}

// A file damaged in its bytes: the box keeps its fixed text and the log says where.
TEST_F(OpenFlowTest, DamagedFileGoesToTheLogWithItsPlace)
{
    const std::filesystem::path folder = std::filesystem::absolute("openflow-damaged");
    // An ASSERT that stops the test skips the removal at its end, so leftovers of an earlier run
    // go first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "damaged.rsh").string();
    // The temporary stream closes at the end of the statement, so the 30 bytes are written before
    // the open.
    std::ofstream(file, std::ios::binary) << std::string(30, 'x'); // cut inside the 70-byte header
    OpenProgramLog("holter", 1, folder.string() + "/");
    ASSERT_NE(ProgramLog(), nullptr);
    // Copied while the log is open, since the path is needed after it is closed.
    const std::string log = ProgramLog()->Path();
    host.Open = nullptr; // the study's own reading of the file

    EXPECT_EQ(OpenStudyFile(*s.Study, *run, file, false, host), StudyErrorFormat);
    // Closed before reading, so that the line has reached the file.
    CloseProgramLog();
    EXPECT_EQ(calls.back(), "error Файл damaged.rsh имеет неизвестный или несовместимый формат");
    std::ifstream in(log);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    // Just the end of the line is compared. The log gives the full path, the message box the name
    // alone.
    EXPECT_TRUE(line.ends_with(" Файл " + file + " не открыт, байт 0, поле study file header")) << line;
    std::filesystem::remove_all(folder);
}

TEST_F(OpenFlowTest, FailureAfterALoadedStudyRefreshesTheWindow)
{
    // A study that was loaded before the failed open and is not loaded after it brings the two
    // refresh calls, which the failures above do not make. The error comes last, after the
    // refresh.
    s.Study->Loaded = true;
    OpenAnswers(-4, 0, false);
    OpenStudyFile(*s.Study, *run, "b.rsh", false, host);
    EXPECT_EQ(calls,
        (std::vector<std::string> {
            "finish", "unmodified", "position 0", "changed", "error Ошибка при чтении файла b.rsh" }));
}

TEST_F(OpenFlowTest, ScreeningResultsAreCompletedOnce)
{
    host.Open = [](TResearch& study, const std::string&) {
        for (int i = 0; i < 40; ++i)
            study.Results->AppendComplex(Beat(3000 + 200 * i));
        study.Loaded = true;
        study.Screening = 1;
        // DerivedStale asks for completion while Screening rules out the rhythm run; the open must
        // honour both.
        study.DerivedStale = true;
        study.SetLead2Used(false);
        return 0;
    };
    OpenStudyFile(*s.Study, *run, "c.rsh", false, host);
    EXPECT_EQ(rhythm.Runs, 0); // screening results are not re-analysed
    EXPECT_FALSE(s.Study->DerivedStale);
    // Lead 2 has index 1 and is switched off above, so its entry must be 0.
    EXPECT_EQ(s.Study->Results->QtLeads[1], 0);
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "patient c.rsh"), calls.end());
}

// Beats that came with another format's file get their rhythm, classes and episodes on opening.
TEST_F(OpenFlowTest, ImportedBeatsAreCompleted)
{
    host.Open = [](TResearch& study, const std::string&) {
        for (int i = 0; i < 40; ++i)
            study.Results->AppendComplex(Beat(3000 + 200 * i));
        study.Loaded = true;
        study.DerivedStale = true;
        return 0;
    };
    OpenStudyFile(*s.Study, *run, "100.hea", false, host);
    // The beats and the stale flag are the same as in the screening test, but Screening is not
    // set, so one rhythm run takes place.
    EXPECT_EQ(rhythm.Runs, 1);
    EXPECT_FALSE(s.Study->DerivedStale);
    EXPECT_FALSE(s.Study->Results->Clusters.Classes[0].empty());
}

} // namespace
