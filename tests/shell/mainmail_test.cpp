// "Отправить по E-mail..." of the study and of the report, with xdg-email behind a recording
// launcher: what is attached, under which subject, and what stays in the private temp folder.
#include "shell/studymailing.h"

#include <filesystem>
#include <fstream>

#include <QAction>

#include <gtest/gtest.h>

#include "core/tempfolder.h"
#include "study/research/ziplibrary.h"
#include "savedstudykit.h"
#include "support/reportrecorder.h"
#include "tests/reports/environmentkit.h"

namespace fs = std::filesystem;

namespace {

using savedstudy::QtRuns;
using savedstudy::StRuns;

// A zip entry that leaves a file under the archive's name and answers as told.
std::int32_t g_zipAnswer = PackoraOk;
// The answer is read from g_zipAnswer, which keeps its value between calls and tests, so a test
// sets it before it sends. The file is written before the answer goes back, so a cancelled or
// failed packing leaves half an archive for the sender to remove.
std::int32_t HalfPacking(const char* zipPath, const char*, const TPackoraParameters*)
{
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // and the file is no longer open when the caller gets the answer.
    std::ofstream(zipPath) << "PK half";
    return g_zipAnswer;
}

class MainMailTest : public savedstudy::SavedStudyWindowTest
{
protected:
    void SetUp() override
    {
        SavedStudyWindowTest::SetUp();
        // Files() iterates this folder, and a directory_iterator throws on a folder that does not
        // exist, so it is made before a test can look into it.
        fs::create_directories(path("letter"));
    }

    // The regular files of a folder, by name.
    std::vector<std::string> Files(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // The order in which a directory_iterator yields its entries is unspecified; sorting makes
        // the list comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The items of an archive, in order.
    static std::vector<std::string> ZipItems(const std::string& zip)
    {
        TZipLibrary library;
        std::vector<std::string> items;
        std::vector<char> name(PackoraNameBufferSize);
        // Items are asked for by index from 0 until the library answers false. The module is
        // tested before the call, so without the library the result is an empty list. The one name
        // buffer is reused by each pass, and push_back copies the text out of it.
        for (std::int32_t i = 0; library.Module() != nullptr && library.EnumerateZipItems(zip.c_str(), i, name.data());
             ++i)
            items.push_back(name.data());
        return items;
    }

    // The subject and attachments of the last letter, "<subject>|<file>|<file>...".
    std::string Letter() const
    {
        // With subject "S" and attachments a.rsh and a.ecg the result is "S|a.rsh|a.ecg", so one
        // comparison covers the subject, the files and their order. A letter without attachments
        // gives the subject alone.
        std::string text;
        for (const std::string& s : ArgumentsAfter("--subject"))
            text += s;
        for (const std::string& a : ArgumentsAfter("--attach"))
            text += "|" + a;
        return text;
    }
};

} // namespace

TEST_F(MainMailTest, WithoutTheZipLibraryTheFilesGoOneByOneAndNoArchiveIsMade)
{
    const std::string base = SaveStudy("data", "Иванов И");
    // A null packing function selects the way without an archive: the three files of the study are
    // attached straight from where they were saved, and the letter folder stays empty.
    EXPECT_TRUE(SendStudyByMail(study, "Иванов (ЭКГ+АД от 5 мар 2024)", path("letter"), nullptr, 0, nullptr, launcher));
    EXPECT_EQ(launcher.program, "xdg-email");
    EXPECT_EQ(Letter(),
        "Файлы исследования: Иванов (ЭКГ+АД от 5 мар 2024)|" + base + ".rsh|" + base + ".ecg|" + base + ".ad");
    EXPECT_TRUE(Files(path("letter")).empty());
}

TEST_F(MainMailTest, APackingThatIsCancelledSendsNothingAndOneThatFailsSendsTheFiles)
{
    const std::string base = SaveStudy("data", "Иванов И");
    g_zipAnswer = PackoraCancelled;
    // Cancelling is the user's decision and ends the whole send, so the result is false and the
    // launcher is not started. The half file written by HalfPacking must be gone by the time the
    // call returns.
    EXPECT_FALSE(SendStudyByMail(study, "Иванов", path("letter"), HalfPacking, 0, nullptr, launcher));
    EXPECT_EQ(launcher.runs, 0);
    EXPECT_TRUE(Files(path("letter")).empty()) << "the archive is gone at once";

    g_zipAnswer = PackoraWriteFailed;
    // A write failure is not a decision of the user, so the letter still goes out with the
    // separate files and the call returns true. The broken archive must be neither attached nor
    // left behind.
    EXPECT_TRUE(SendStudyByMail(study, "Иванов", path("letter"), HalfPacking, 0, nullptr, launcher));
    EXPECT_EQ(Letter(), "Файлы исследования: Иванов|" + base + ".rsh|" + base + ".ecg|" + base + ".ad");
    EXPECT_TRUE(Files(path("letter")).empty());

    // The real library, cancelled from the progress window while it packs.
    TZipLibrary library;
    ASSERT_NE(library.Module(), nullptr);
    testsupport::ReportRecorder progress;
    // Answering true to a progress report asks the packing to stop, so the very first report
    // already cancels it.
    progress.Answer = [](const testsupport::ReportRecorder::Entry&) { return true; };
    // The send after the failed packing has already counted a run; without this reset the check
    // for 0 below would fail.
    launcher.runs = 0;
    EXPECT_FALSE(SendStudyByMail(study, "Иванов", path("letter"), library.CreateZip, 0, &progress, launcher));
    // At least one report shows that the library had begun to pack and was stopped through the
    // progress window, not that it refused from the start.
    EXPECT_FALSE(progress.Reports.empty());
    EXPECT_EQ(launcher.runs, 0);
    EXPECT_TRUE(Files(path("letter")).empty());
}

TEST_F(MainMailTest, PathsWithBlanksAndSemicolonsReachTheArchive)
{
    // Blanks, a semicolon and quotes stand in the folder and the file name, characters that would
    // split or end a path if the file list were joined and parsed carelessly.
    SaveStudy("data; архив", "Иванов; И \"О\"");
    TZipLibrary library;
    ASSERT_NE(library.Module(), nullptr);
    EXPECT_TRUE(SendStudyByMail(study, "Иванов", path("letter"), library.CreateZip, 6, nullptr, launcher));
    const std::string zip = path("letter") + "/Иванов; И \"О\".zip";
    EXPECT_EQ(Letter(), "Файлы исследования: Иванов|" + zip);
    // The items carry bare file names without the folder, in the same order in which the files are
    // attached when there is no archive.
    EXPECT_EQ(ZipItems(zip),
        (std::vector<std::string> { "Иванов; И \"О\".rsh", "Иванов; И \"О\".ecg", "Иванов; И \"О\".ad" }));
}

TEST_F(MainMailTest, TheStudyLetterAsksFirstRunsNoAnalysisAndKeepsItsArchive)
{
    SaveStudy("data", "Иванов И");
    auto wnd = Make();
    // Both results are marked out of date so that the zero run counts below mean something: an
    // analysis is due, yet mailing the study does not start it and StPending() stays true.
    study.Results->StQuantsDirty = 1;
    study.Results->QtDirty = 1;
    reply = kMrNo;

    // QAction ignores trigger() while it is explicitly disabled, so the item is enabled first.
    wnd->Menus.MenuEmailData->setEnabled(true);
    wnd->Menus.MenuEmailData->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(wnd->Menus.MenuEmailData->text(), QStringLiteral("Отправить по E-mail..."));
    EXPECT_TRUE(boxes.front().startsWith(
        QStringLiteral("Предупреждение: Передача исследования по E-mail потребует значительных расходов\nсетевого")));
    EXPECT_EQ(launcher.runs, 0);

    reply = kMrYes;
    wnd->MenuEmailDataClick();
    ASSERT_EQ(launcher.runs, 1);
    const auto attached = ArgumentsAfter("--attach");
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(ExtractFileName(attached.front()), "Иванов И.zip");
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    // The added "/" keeps a sibling folder whose name merely begins the same way from matching.
    EXPECT_EQ(attached.front().rfind(core::ProcessTempFolder().Path() + "/", 0), 0u);
    EXPECT_EQ(
        ArgumentsAfter("--subject"), std::vector<std::string> { "Файлы исследования: Иванов (ЭКГ+АД от 5 мар 2024)" });
    EXPECT_TRUE(fs::exists(attached.front())) << "the mail client reads it after xdg-email returned";
    EXPECT_EQ(StRuns, 0);
    EXPECT_EQ(QtRuns, 0);
    EXPECT_TRUE(commands.StPending());

    // The archive has to outlive the send but not the window; destroying the window is what
    // removes it.
    wnd.reset();
    EXPECT_FALSE(fs::exists(attached.front())) << "gone with the window at the program's end";
}

TEST_F(MainMailTest, TheReportLetterCarriesThePdfAfterTheResultsAreUpToDate)
{
    SaveStudy("data", "Иванов И");
    auto wnd = Make();
    // Unlike the study letter, the report prints results, so an outdated QT part must be computed
    // once before the PDF is made.
    study.Results->QtDirty = 1;
    wnd->Menus.MenuSendReport->setEnabled(true);
    wnd->Menus.MenuSendReport->trigger();
    EXPECT_EQ(QtRuns, 1);
    ASSERT_EQ(launcher.runs, 1);
    EXPECT_EQ(ArgumentsAfter("--subject"),
        std::vector<std::string> { "Отчет по исследованию: Иванов (ЭКГ+АД от 5 мар 2024)" });
    const auto attached = ArgumentsAfter("--attach");
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(ExtractFileName(attached.front()), "Иванов (ЭКГ+АД от 5 мар 2024).pdf");
    // The first four bytes of a PDF are "%PDF", so an empty file or one that only has the right
    // name fails here.
    EXPECT_EQ(printtest::ReadTestFile(attached.front()).substr(0, 4), "%PDF");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainMailTest, AFailedPdfExportSendsNothingAndANameCannotLeaveTheFolder)
{
    printtest::Messages messages;
    TReportEnvironment nameless;
    reporttest::NameProgramParts(nameless);
    TReport report(nameless, printers, messages.make());
    // The PDF cannot be written into a folder that does not exist, so the export fails, the call
    // returns false and the launcher is left alone.
    EXPECT_FALSE(SendReportByMail(report, "Иванов", path("no-such-folder"), launcher));
    EXPECT_EQ(launcher.runs, 0);
    EXPECT_FALSE(messages.errors.isEmpty()) << "the exporter says why";

    SaveStudy("data", "Иванов И");
    printtest::Messages more;
    TReportEnvironment environment;
    environment.Study = &study;
    reporttest::NameProgramParts(environment);
    TReport named(environment, printers, more.make());
    EXPECT_TRUE(SendReportByMail(named, "../../Иванов", path("letter"), launcher));
    // Each "/" of the name becomes "_" while the dots stay, so "../../Иванов" turns into the
    // single file name ".._.._Иванов.pdf" inside the letter folder. The subject is not a path and
    // keeps the name unchanged.
    EXPECT_TRUE(fs::exists(path("letter") + "/.._.._Иванов.pdf"));
    EXPECT_EQ(ArgumentsAfter("--subject"), std::vector<std::string> { "Отчет по исследованию: ../../Иванов" });
}
