// "Экспорт исследования..." over a saved study: to a folder, and to a CD through the CD-writing
// library and through the shell's CD writing, with xorriso and the kernel's drive list replaced by
// a recording stand-in.
#include "shell/studyexporting.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <sstream>

#include <QAction>

#include <gtest/gtest.h>

#include "core/tempfolder.h"
#include "foundation/cdburn.h"
#include "foundation/fileutils.h"
#include "outside/diskor/diskor.h"
#include "savedstudykit.h"
#include "support/fakexorriso.h"
#include "foundation/progress.h"
#include "support/reportrecorder.h"

namespace fs = std::filesystem;

namespace {

class MainExportTest : public savedstudy::SavedStudyWindowTest
{
protected:
    void SetUp() override
    {
        SavedStudyWindowTest::SetUp();
        fs::create_directories(path("bin"));
        fake = std::make_unique<testsupport::FakeXorriso>(path("bin"));
        fs::create_directories(path("cdrom"));
        std::ofstream(path("mounts")) << "/dev/sda1 / ext4 rw 0 0\n/dev/sr0 " << path("cdrom") << " iso9660 ro 0 0\n";
        CdWriterConfig config;
        config.DrivesInfoPath = fake->InfoPath();
        config.MountsPath = path("mounts");
        config.BurnAreaFolder = path("burn");
        config.Program = fake->ProgramPath();
        cd = std::make_unique<TCdWriter>(config);
        SetDiskorConfig({ fake->InfoPath(), fake->ProgramPath() });
        own = SaveStudy("data", "Иванов И");
    }
    void TearDown() override
    {
        SetDiskorConfig({});
        SavedStudyWindowTest::TearDown();
    }

    std::unique_ptr<TAppMainWnd> MakeWindow()
    {
        auto wnd = Make();
        wnd->CdWriter = cd.get();
        return wnd;
    }

    // What the private temp folder holds.
    static std::set<std::string> TempEntries()
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(core::ProcessTempFolder().Path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // The disc paths of the last write ("-map <file> <disc path>").
    std::vector<std::string> DiscPaths()
    {
        std::vector<std::string> paths;
        std::istringstream args(fake->TakeArguments());
        std::vector<std::string> lines;
        for (std::string line; std::getline(args, line);)
            lines.push_back(line);
        for (std::size_t i = 0; i + 2 < lines.size(); ++i)
            if (lines[i] == "-map")
                paths.push_back(lines[i + 2]);
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // Exports through the window's command, answering the save dialog with `file`; the boxes shown.
    std::vector<QString> ExportThroughWindow(TAppMainWnd& wnd, const std::string& file)
    {
        boxes.clear();
        chosenFile = file;
        wnd.Menus.MenuExportData->setEnabled(true);
        wnd.Menus.MenuExportData->trigger();
        return boxes;
    }

    std::unique_ptr<testsupport::FakeXorriso> fake;
    std::unique_ptr<TCdWriter> cd;
    std::string own; // the study's base name
};

} // namespace

TEST_F(MainExportTest, TheStudysFilesGoToTheDiscFolderThatMirrorsTheChosenPath)
{
    auto wnd = MakeWindow();
    const std::set<std::string> before = TempEntries();
    // A file of the study's base name beside the staging folder is none of the export's business.
    const std::string neighbour = core::ProcessTempFolder().Path() + "/Иванов И.txt";
    std::ofstream(neighbour) << "keep";

    EXPECT_TRUE(ExportThroughWindow(*wnd, path("cdrom/Исследования/Иванов И.rsh")).empty());
    EXPECT_EQ(DiscPaths(),
        (std::vector<std::string> {
            "/Исследования/Иванов И.ad", "/Исследования/Иванов И.ecg", "/Исследования/Иванов И.rsh" }));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().Title, QStringLiteral("Экспорт результатов исследования"));
    EXPECT_EQ(requests.front().FileName, QStringLiteral("Иванов (ЭКГ+АД от 5 мар 2024)"));
    EXPECT_TRUE(requests.front().DefaultSuffix.isEmpty());

    // An EDF recording has files of its own, and they are what reaches the disc.
    EXPECT_TRUE(ExportThroughWindow(*wnd, path("cdrom/Иванов И.edf")).empty());
    EXPECT_EQ(DiscPaths(), (std::vector<std::string> { "/Иванов И.edf" }));

    std::set<std::string> after = TempEntries();
    after.erase("Иванов И.txt");
    EXPECT_EQ(after, before) << "the staging folders are gone";
    EXPECT_TRUE(fs::exists(neighbour));
    fs::remove(neighbour);
}

TEST_F(MainExportTest, FailuresOfTheWriteShowTheirTextsAndCleanUp)
{
    auto wnd = MakeWindow();
    const std::set<std::string> before = TempEntries();
    struct Case
    {
        const char* drive;
        bool canWrite;
        const char* body;
        int exitCode;
        const char* text;
    };
    for (const Case& c : {
             Case { "sr0", false, "", 0, "Экпорт исследования на данное устройство невозможен" },
             Case { "sr0", true, "echo 'I:1: xorriso : FAILURE : Image size 7s exceeds free space on media 3s'", 32,
                 "На компакт-диске недостаточно свободного места для записи файлов исследования" },
             Case { "sr0", true, "", 5, "Ошибка записи файлов исследования на компакт-диск" },
         }) {
        SCOPED_TRACE(c.text);
        fake->Drives(c.drive, c.canWrite);
        fake->Program(c.body, c.exitCode);
        const auto boxes = ExportThroughWindow(*wnd, path("cdrom/Иванов И.rsh"));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes.front(), QStringLiteral("Ошибка: ") + QString::fromUtf8(c.text));
        EXPECT_EQ(TempEntries(), before);
    }

    // No optical drive at all: a mounted disc cannot be written either.
    fake->Drives("", false);
    const auto boxes = ExportThroughWindow(*wnd, path("cdrom/Иванов И.rsh"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), QStringLiteral("Ошибка: Экпорт исследования на данное устройство невозможен"));
}

TEST_F(MainExportTest, ACancelledWriteShowsNothingAndLeavesNoStagingFolder)
{
    const std::set<std::string> before = TempEntries();
    fake->Program("sleep 30", 0);
    testsupport::ReportRecorder progress;
    progress.Answer = [](const testsupport::ReportRecorder::Entry& e) { return IsBurnStage(e.Step); };
    const std::int32_t result = ExportStudy(study, path("cdrom/Иванов И.rsh"), true, *cd, &progress);
    EXPECT_EQ(result, StudyCancelled);
    EXPECT_TRUE(StudyExportErrorText(result, "Иванов И.rsh").empty());
    EXPECT_EQ(TempEntries(), before);
    ASSERT_FALSE(progress.Reports.empty());
    EXPECT_EQ(progress.Reports.front().Step, BurnStageWaiting);
}

// A failed export keeps its own text and adds why: the reason alone when the file at fault is the
// one chosen, the file and the reason when it is another of the copy's files.
TEST(StudyExportErrorTextTest, AWriteFaultAddsItsReasonAndFile)
{
    struct Case
    {
        std::int32_t code;
        const char* chosen;
        TWriteFault fault;
        const char* text;
    };
    const Case cases[] = {
        { -4, "out.edf", { "/out/out.edf", ENOSPC }, "Ошибка при записи файла out.edf (на диске нет места)" },
        { -4, "out.rsh", { "/out/out.ecg", EIO },
            "Ошибка при записи файла out.rsh: не удалось записать файл /out/out.ecg (ошибка ввода-вывода диска)" },
        { -5, "out.rsh", { "/out/out.rsh", EACCES }, "Ошибка создания файла out.rsh (нет прав на запись)" },
        { -4, "out.rsh", {}, "Ошибка при записи файла out.rsh" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(StudyExportErrorText(c.code, c.chosen, c.fault), c.text);
    EXPECT_TRUE(StudyExportErrorText(StudyCancelled, "out.rsh", { "/out/out.ecg", FileErrorStopped }).empty());
}

TEST_F(MainExportTest, APathInsideTheBurningAreaIsNotNestedInItTwice)
{
    const std::string area = cd->BurnAreaFolder();
    ASSERT_FALSE(area.empty());
    const std::string listing = path("staged.txt");
    for (bool library : { true, false }) {
        SCOPED_TRACE(library);
        // Without the library's drive the shell's CD writing takes the job, and writes its area.
        SetDiskorConfig({ library ? fake->InfoPath() : path("no-drives"), fake->ProgramPath() });
        fake->Program("find '" + area + "' -type f > '" + listing + "'", 0);
        fs::create_directories(area + "Study");
        EXPECT_EQ(ExportStudy(study, area + "Study/Иванов И.rsh", true, *cd, nullptr), 0);
        if (library) {
            EXPECT_EQ(DiscPaths(),
                (std::vector<std::string> { "/Study/Иванов И.ad", "/Study/Иванов И.ecg", "/Study/Иванов И.rsh" }));
        } else {
            const std::string staged = printtest::ReadTestFile(listing);
            EXPECT_NE(staged.find(area + "Study/Иванов И.rsh\n"), std::string::npos) << staged;
            EXPECT_NE(staged.find(area + "Study/Иванов И.ad\n"), std::string::npos) << staged;
            EXPECT_EQ(staged.find(area + PathWithoutDrive(area)), std::string::npos) << staged;
        }
        EXPECT_FALSE(fs::exists(area + "Study")) << "nothing is left in the area";
    }
}

// A session that ends while an export packs the study lets the export finish: the archive is
// written whole, and only then does the program end.
TEST_F(MainExportTest, AnExportUnderWayWhenTheSessionEndsRunsToItsEnd)
{
    fs::create_directories(path("out"));
    const std::string zip = path("out/Иванов И.zip");
    studyfilestest::ExpectZeroAfterSigterm([&] {
        studyfilestest::EndingSessionProgress progress;
        study.SetProgress(&progress);
        const std::int32_t result = ExportStudy(study, zip, true, *cd, &progress);
        study.SetProgress(nullptr);
        if (progress.Reports == 0)
            return 1;
        if (result != StudyOk)
            return 2;
        return fs::exists(zip) ? 0 : 3;
    });
}

TEST_F(MainExportTest, ASuccessfulExportRewritesOnlyAStudyWithoutUnsavedChanges)
{
    auto wnd = MakeWindow();
    struct Case
    {
        bool modified;
        bool undoEdits;
        bool rewritten;
    };
    for (const Case& c : { Case { true, false, false }, Case { false, true, false }, Case { false, false, true } }) {
        SCOPED_TRACE(testing::Message() << c.modified << c.undoEdits);
        wnd->Modified = c.modified;
        study.Results->Journal.ClearEditJournal();
        if (c.undoEdits)
            study.Results->Journal.JournalViolate(3, TViolate {});
        const studyfilestest::Bytes before = studyfilestest::ReadAll(own + ".rsh");
        fs::create_directories(path("out"));
        EXPECT_TRUE(ExportThroughWindow(*wnd, path("out/copy.rsh")).empty());
        EXPECT_TRUE(fs::exists(path("out/copy.ecg")));
        EXPECT_EQ(studyfilestest::ReadAll(own + ".rsh") != before, c.rewritten);
        EXPECT_EQ(wnd->Modified, c.modified);
        fs::remove_all(path("out"));
    }

    // A folder that cannot take the copy: the create error with the chosen file's name and why.
    const auto boxes = ExportThroughWindow(*wnd, path("missing/copy.rsh"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), QStringLiteral("Ошибка: Ошибка создания файла copy.rsh (папка не существует)"));
}
