#include "shell/controllers/studyfilescontroller.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "widgets/kit/messagewnd.h"
#include "foundation/cdburn.h"
#include "study/research/research.h"
#include "study/research/studylock.h"
#include "support/scratchfolder.h"
#include "support/unprivileged.h"
#include "../fakestudy.h"
#include "fakehost.h"

namespace {

class FilesHost final : public controllertest::FakeHost<IStudyFilesHost>
{
public:
    int32_t CurrentPosition() const override { return position; }
    void SetPosition(int32_t p) override
    {
        position = p;
        calls.push_back("position " + std::to_string(p));
    }
    void StudyChanged(bool same) override { calls.push_back(same ? "changed same" : "changed"); }
    void StChanged() override { calls.push_back("st"); }
    void QtChanged() override { calls.push_back("qt"); }
    void RebuildAllPages() override { calls.push_back("rebuild"); }
    void SetStatusPanel(int panel, const QString& text) override
    {
        calls.push_back("status " + std::to_string(panel) + " " + text.toStdString());
    }
    TAnalysisRun* AnalysisRun() const override { return nullptr; }
    void RerunRhythmAnalysis(bool quiet) override { calls.push_back(quiet ? "rerun quiet" : "rerun"); }
    bool AnalysisUnderWay() const override { return analysing; }
    void RefreshAfterPatientData() override { calls.push_back("patient data"); }
    void OpenTwelveLeadView() override { calls.push_back("12 leads"); }
    void ShowPatientStudies() override { calls.push_back("patient studies"); }
    TOpenRshWnd* StudyList() override { return nullptr; }
    TCdWriter& DiscWriter() override { return ProcessCdWriter(); }
    bool ModalDialogOpen() const override { return modal; }

    int32_t position = 700;
    bool analysing = false;
    bool modal = false;
};

// A save of a never-saved study whose default name exists, the question answered with `reply`:
// nothing is written and `box` is the one message shown.
void ExpectNoSaveOfAnExistingName(
    FakeStudy& study, TStudyFilesController& files, FilesHost& host, int reply, const QString& box)
{
    study.defaultFileExists = true;
    files.Modified = true;
    host.reply = reply;
    EXPECT_FALSE(files.SaveStudy());
    EXPECT_EQ(study.saves, 0);
    EXPECT_EQ(host.boxes, std::vector<QString>({ box }));
}

class StudyFilesControllerTest : public ::testing::Test
{
protected:
    FakeStudy study;
    TResearch research;
    FilesHost host;
    TStudyFilesController files { study, &research, host };
};

TEST_F(StudyFilesControllerTest, OpeningAMissingFileReportsItAndLeavesNoStudyAtPositionZero)
{
    files.Modified = true;
    EXPECT_FALSE(files.OpenStudyFile(QStringLiteral("/nonexistent/folder/absent.rsh")));
    EXPECT_FALSE(research.Loaded);
    EXPECT_FALSE(files.Modified) << "nothing loaded, nothing to save";
    EXPECT_EQ(host.boxes, std::vector<QString>({ QStringLiteral("Ошибка: Ошибка загрузки файлов исследования") }));
    // No study: no rhythm re-run, but every page still moves to 0 and is refreshed.
    EXPECT_EQ(host.calls, (std::vector<std::string> { "position 0", "changed" }));
}

TEST_F(StudyFilesControllerTest, TheSaveQuestionGivesUpTheStudyOnlyWhenNothingIsLost)
{
    struct Case
    {
        const char* what;
        bool modified;
        int reply;
        int saveResult;
        bool expected;
        int saves;
        bool stillModified;
    };
    const Case cases[] = {
        { "nothing to save", false, kMrCancel, 0, true, 0, false },
        { "Нет", true, kMrNo, 0, true, 0, true },
        { "Отмена", true, kMrCancel, 0, false, 0, true },
        { "Да, saved", true, kMrYes, 0, true, 1, false },
        { "Да, the disk is full", true, kMrYes, -4, false, 1, true },
    };
    for (const Case& c : cases) {
        FakeStudy s;
        s.LoadEcg(250 * 60);
        s.fileName = "/data/study.rsh";
        s.saveResult = c.saveResult;
        FilesHost h;
        h.reply = c.reply;
        TStudyFilesController f(s, nullptr, h);
        f.Modified = c.modified;
        EXPECT_EQ(f.QuerySaveStudy(), c.expected) << c.what;
        EXPECT_EQ(s.saves, c.saves) << c.what;
        EXPECT_EQ(f.Modified, c.stillModified) << c.what;
        EXPECT_EQ(h.boxes.size(), (c.modified ? 1u : 0u) + (c.saveResult != 0 ? 1u : 0u)) << c.what;
    }
}

TEST_F(StudyFilesControllerTest, AFailedSaveKeepsTheMarkAndASuccessfulOneSaysWhere)
{
    study.LoadEcg(250 * 60);
    study.stPending = true;
    files.Modified = true;
    study.saveResult = -4;
    EXPECT_FALSE(files.SaveStudy());
    EXPECT_TRUE(files.Modified);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_TRUE(host.boxes[0].startsWith(QStringLiteral("Ошибка: ")));
    EXPECT_EQ(host.calls, std::vector<std::string> { "st" }) << "the pages hear of ST brought up to date";

    host.calls.clear();
    study.saveResult = 0;
    EXPECT_TRUE(files.SaveStudy());
    EXPECT_FALSE(files.Modified);
    EXPECT_EQ(host.calls, (std::vector<std::string> { "st", "status 0 Исследование сохранено в папке /data/" }));

    // Another study opened (for reading only or not; here one that fails) or the study closed no
    // longer says where this one was saved; once cleared, it is not cleared again.
    host.calls.clear();
    files.OpenStudyFile(QStringLiteral("/nonexistent/other.rsh"));
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), "status 0 ");
    host.calls.clear();
    files.CloseStudyQuietly();
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "status 0 "), 0);
    study.LoadEcg(250 * 60);
    EXPECT_TRUE(files.SaveStudy());
    host.calls.clear();
    files.CloseStudyQuietly();
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "status 0 "), 1);
}

TEST_F(StudyFilesControllerTest, ANeverSavedStudyOfAnExistingNameIsSavedOnlyAfterYes)
{
    study.LoadEcg(250 * 60);
    ExpectNoSaveOfAnExistingName(study, files, host, kMrNo,
        QStringLiteral("Предупреждение: Данное исследование уже существует в базе данных. Перезаписать?"));
    host.reply = kMrYes;
    EXPECT_TRUE(files.SaveStudy());
    EXPECT_EQ(study.saves, 1);
}

TEST_F(StudyFilesControllerTest, TheAutoSaveWaitsForRunsDialogsAndProgressAndNeverNamesAStudy)
{
    struct Case
    {
        const char* what;
        bool analysing, modal, progress, named;
        int saves;
    };
    const Case cases[] = {
        { "due", false, false, false, true, 1 },
        { "analysis under way", true, false, false, true, 0 },
        { "dialog open", false, true, false, true, 0 },
        { "progress window up", false, false, true, true, 0 },
        { "never saved", false, false, false, false, 0 },
    };
    for (const Case& c : cases) {
        FakeStudy s;
        s.LoadEcg(250 * 60);
        s.fileName = c.named ? "/data/study.rsh" : "";
        FilesHost h;
        h.analysing = c.analysing;
        h.modal = c.modal;
        h.progress.Shown = c.progress;
        TStudyFilesController f(s, nullptr, h);
        f.Modified = true;
        f.AutoSave();
        EXPECT_EQ(s.saves, c.saves) << c.what;
        EXPECT_EQ(f.Modified, c.saves == 0) << c.what;
        const bool announced = !h.calls.empty() && h.calls.front() == "status 2 Сохранение исследования...";
        EXPECT_EQ(announced, c.saves == 1) << c.what;
    }
}

TEST_F(StudyFilesControllerTest, ClosingAsksFirstAndQuietClosingDoesNot)
{
    study.LoadEcg(250 * 60);
    files.Modified = true;
    host.reply = kMrCancel;
    files.CloseStudy();
    EXPECT_EQ(study.clears, 0);
    EXPECT_EQ(host.boxes.size(), 1u);

    files.CloseStudyQuietly();
    EXPECT_EQ(study.clears, 1);
    EXPECT_FALSE(files.Modified);
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.calls, (std::vector<std::string> { "position 0", "changed" }));
}

// A study held by another program (a lock of its own on the same study file) is never written:
// neither a never-saved study whose default name is that study, nor a study opened for reading
// only, on the auto-save's tick.
class StudyFilesLockTest : public ScratchFolderTest
{
protected:
    FakeStudy study;
    FilesHost host;
    TStudyFilesController files { study, nullptr, host };
};

TEST_F(StudyFilesLockTest, ANeverSavedStudyWhoseNameAnotherProgramHoldsIsRefusedBeforeTheQuestion)
{
    TStudyLock other;
    ASSERT_EQ(other.Take(path("study.rsh")), TStudyLock::State::Held);
    study.LoadEcg(250 * 60);
    study.defaultFileName = path("study");
    ExpectNoSaveOfAnExistingName(study, files, host, kMrYes,
        QStringLiteral("Ошибка: Исследование с таким именем открыто в другой копии программы. "
                       "Закройте его там и сохраните исследование снова."));

    // Once the other program lets it go, the usual question and the save follow, under the lock.
    other.Release();
    host.boxes.clear();
    study.fileName.clear();
    EXPECT_TRUE(files.SaveStudy());
    EXPECT_EQ(study.saves, 1);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_TRUE(host.boxes[0].endsWith(QStringLiteral("Перезаписать?")));
    EXPECT_EQ(other.Take(path("study.rsh")), TStudyLock::State::HeldElsewhere);
}

TEST_F(StudyFilesLockTest, AStudyOpenForReadingOnlySaysSoOnceAndTheAutoSaveLeavesItAlone)
{
    TStudyLock other;
    ASSERT_EQ(other.Take(path("held.rsh")), TStudyLock::State::Held);
    EXPECT_FALSE(files.ReserveStudy(path("held.rsh")));
    study.LoadEcg(250 * 60);
    study.fileName = path("held");
    files.SyncStudyLock();
    files.SyncStudyLock();
    EXPECT_TRUE(files.StudyReadOnly());
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_TRUE(host.boxes[0].startsWith(QStringLiteral("Предупреждение: Исследование открыто в другой копии")));

    files.Modified = true;
    files.AutoSave();
    EXPECT_EQ(study.saves, 0);
    EXPECT_EQ(host.boxes.size(), 1u) << "no error box at every tick";
    EXPECT_TRUE(files.Modified);
}

TEST_F(StudyFilesLockTest, AReservedStudyPassesToTheStudyOpenedAndANotOpenedOneIsLetGo)
{
    // The study open here keeps its lock when it is opened again.
    study.LoadEcg(250 * 60);
    study.fileName = path("first");
    files.SyncStudyLock();
    EXPECT_TRUE(files.ReserveStudy(path("first.rsh")));
    files.SyncStudyLock();
    TStudyLock probe;
    EXPECT_EQ(probe.Take(path("first.rsh")), TStudyLock::State::HeldElsewhere);

    // A reservation that no study followed (a receive that was cancelled) is given up, the open
    // study's own lock is kept.
    EXPECT_TRUE(files.ReserveStudy(path("second.rsh")));
    EXPECT_EQ(probe.Take(path("second.rsh")), TStudyLock::State::HeldElsewhere);
    files.SyncStudyLock();
    EXPECT_EQ(probe.Take(path("second.rsh")), TStudyLock::State::Held);
    probe.Release();
    EXPECT_EQ(probe.Take(path("first.rsh")), TStudyLock::State::HeldElsewhere);

    // Closed, the study lets its lock go.
    study.loaded = false;
    files.SyncStudyLock();
    EXPECT_EQ(probe.Take(path("first.rsh")), TStudyLock::State::Held);
}

// Two users on a study of a folder they share (folder 0777, files 0666): the first one's program
// holds the study, its lock file 0644. The second one's program cannot open that file for writing,
// and still learns that the study is held: it opens the study for reading only, says so, and
// neither saves nor auto-saves it.
TEST(StudyFilesOtherUser, AStudyAnotherUsersProgramHoldsOpensForReadingOnly)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to run the second program as another user";
    char name[] = "/tmp/holter-shared-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const std::string folder = name;
    ::chmod(name, 0777);
    const std::string base = folder + "/study";
    for (const char* extension : { ".rsh", ".ecg" }) {
        std::ofstream(base + extension) << "study";
        ::chmod((base + extension).c_str(), 0666);
    }
    TStudyLock first;
    ASSERT_EQ(first.Take(base + ".rsh"), TStudyLock::State::Held);
    ::chmod(TStudyLock::LockFileName(base + ".rsh").c_str(), 0644);

    const int second = testsupport::RunWithoutPrivileges([&] {
        FakeStudy study;
        FilesHost host;
        TStudyFilesController files(study, nullptr, host);
        if (files.ReserveStudy(base + ".rsh"))
            return 1; // taken for free
        study.LoadEcg(250 * 60);
        study.fileName = base;
        files.SyncStudyLock();
        if (!files.StudyReadOnly())
            return 2;
        if (host.boxes.size() != 1 || !host.boxes[0].contains(QStringLiteral("в другой копии программы")))
            return 3;
        files.Modified = true;
        files.AutoSave();
        if (files.SaveStudy() || study.saves != 0)
            return 4;
        return 0;
    });
    std::filesystem::remove_all(folder);
    EXPECT_EQ(second, 0) << "1 taken, 2 writable, 3 not told, 4 saved";
}

// A study in a folder this user cannot write (another user's folder, one nobody may write, and
// one where a lock file was left that could still be locked through a descriptor for reading):
// nothing of it could be saved, so it opens for reading only and says why, the auto-save stays
// silent, a save says why it is refused, and the save question only asks whether the changes are
// given up. Run as another user than the folder's owner, as the user of a shared folder would be.
TEST(StudyFilesOtherUser, AStudyInAFolderThisUserCannotWriteOpensForReadingOnlyAndSaysWhy)
{
    struct Case
    {
        const char* what;
        mode_t folderMode;
        bool lockFileLeft;
    };
    const Case cases[] = {
        { "another user's folder", 0755, false },
        { "a folder nobody may write", 0555, false },
        { "a lock file left behind", 0755, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char name[] = "/tmp/holter-readonly-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        const std::string folder = name;
        const std::string base = folder + "/study";
        for (const char* extension : { ".rsh", ".ecg" }) {
            std::ofstream(base + extension) << "study";
            ::chmod((base + extension).c_str(), 0666);
        }
        if (c.lockFileLeft) {
            const std::string lockFile = TStudyLock::LockFileName(base + ".rsh");
            std::ofstream(lockFile) << "";
            ::chmod(lockFile.c_str(), 0644);
        }
        // Run by an ordinary user, the test's own folder stands for another user's by its mode.
        ::chmod(name, ::geteuid() == 0 ? c.folderMode : 0555);
        const QString why = QString::fromStdString("нет прав на запись в папку " + folder);

        const int code = testsupport::RunWithoutPrivileges([&] {
            FakeStudy study;
            FilesHost host;
            TStudyFilesController files(study, nullptr, host);
            if (files.ReserveStudy(base + ".rsh"))
                return 1; // taken as if it could be saved
            study.LoadEcg(250 * 60);
            study.fileName = base;
            files.SyncStudyLock();
            if (!files.StudyReadOnly())
                return 2;
            if (host.boxes.size() != 1
                || !host.boxes[0].startsWith(
                    QStringLiteral("Предупреждение: Исследование открыто только для просмотра"))
                || !host.boxes[0].contains(why))
                return 3;
            files.Modified = true;
            files.AutoSave();
            if (host.boxes.size() != 1)
                return 4;
            if (files.SaveStudy() || host.boxes.size() != 2 || !host.boxes[1].contains(why))
                return 5;
            host.reply = kMrYes;
            if (!files.QuerySaveStudy() || study.saves != 0)
                return 6;
            if (!host.boxes.back().contains(QStringLiteral("Отказаться от изменений?")))
                return 7;
            return 0;
        });
        ::chmod(name, 0700);
        std::filesystem::remove_all(folder);
        EXPECT_EQ(code, 0) << "1 reserved, 2 writable, 3 not told why, 4 auto-save spoke, 5 save not refused with "
                              "the reason, 6 saved, 7 not asked to give up; "
                           << testsupport::CannotDropPrivileges << " privileges not dropped";
    }
}

} // namespace
