// The study commands of the menu "Исследование" on the main window over a study saved on disk:
// open from the study list, delete through it, patient data, diary marks, fragment, days, import.
#include "shell/appmainwnd.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <tuple>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "dialogs/studybase/labelswnd.h"
#include "dialogs/studybase/openpatwnd.h"
#include "dialogs/studybase/openrshwnd.h"
#include "dialogs/studybase/patdatawnd.h"
#include "foundation/appsettings.h"
#include "foundation/checksum.h"
#include "pages/rootframe.h"
#include "study/recognize/beats/selector.h"
#include "study/research/fragmentstudy.h"
#include "study/research/rsheader.h"
#include "study/research/studyfileops.h"
#include "study/research/studylock.h"
#include "study/research/studynames.h"
#include "commandwindowkit.h"
#include "fakestudy.h"

namespace {

namespace fs = std::filesystem;

using StudyFileCommands = savedstudy::CommandWindowTest;

TEST_F(StudyFileCommands, AnOpenedStudyStaysUnmodifiedAndAFailedOpenStillMovesEveryPageToZero)
{
    const std::string base = SaveStudy("data", "first");
    study.Clear();
    auto wnd = MakeWindow();
    wnd->Modified = true;
    EXPECT_TRUE(wnd->OpenStudyFile(QString::fromStdString(base + ".rsh")));
    EXPECT_TRUE(study.Loaded);
    EXPECT_FALSE(wnd->Modified) << "a study saved by this version needs no save";
    EXPECT_TRUE(boxes.empty());

    // A file of an older version (2) asks to be saved again.
    {
        std::fstream file(base + ".rsh", std::ios::in | std::ios::out | std::ios::binary);
        std::vector<char> head(TRsHeader::Size);
        file.read(head.data(), static_cast<std::streamsize>(head.size()));
        head[23] = 2;
        const std::uint32_t sum = Checksum32(head.data(), static_cast<int>(TRsHeader::ChecksummedSize));
        for (int i = 0; i < 4; ++i)
            head[66 + static_cast<std::size_t>(i)] = static_cast<char>(sum >> (8 * i));
        file.seekp(0);
        file.write(head.data(), static_cast<std::streamsize>(head.size()));
    }
    EXPECT_TRUE(wnd->OpenStudyFile(QString::fromStdString(base + ".rsh")));
    EXPECT_TRUE(wnd->Modified);

    wnd->SetPosition(5000);
    ASSERT_EQ(PagePositions(*wnd), std::vector<int32_t>(9, 5000));
    EXPECT_FALSE(wnd->OpenStudyFile(QString::fromStdString(path("data/absent.rsh"))));
    EXPECT_EQ(boxes, std::vector<QString>({ QStringLiteral("Ошибка: Ошибка загрузки файлов исследования") }));
    EXPECT_EQ(wnd->CurrentPosition(), 0);
    EXPECT_EQ(PagePositions(*wnd), std::vector<int32_t>(9, 0));
    EXPECT_FALSE(wnd->Modified) << "nothing loaded";

    // A damaged file: the message says where its bytes are at fault.
    {
        std::fstream file(base + ".rsh", std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(30);
        const char byte = static_cast<char>(file.get() ^ 0x20);
        file.seekp(30);
        file.put(byte);
    }
    boxes.clear();
    EXPECT_FALSE(wnd->OpenStudyFile(QString::fromStdString(base + ".rsh")));
    EXPECT_EQ(boxes,
        std::vector<QString>({ QStringLiteral(
            "Ошибка: Файлы исследования имеют некорректный формат, байт 66, поле study file header checksum") }));
}

// Two running programs on one study: the second opens it for reading only, says so, and never
// saves over the first one's work; once the first has let it go, the next opening takes it.
TEST_F(StudyFileCommands, AStudyAnotherProgramHoldsOpensForReadingOnlyAndIsNotSaved)
{
    const std::string base = SaveStudy("data", "held");
    const std::string file = base + ".rsh";
    study.Clear();
    TStudyLock other; // the other running program
    ASSERT_EQ(other.Take(file), TStudyLock::State::Held);
    const auto written = fs::last_write_time(file);

    auto wnd = MakeWindow();
    EXPECT_TRUE(wnd->OpenStudyFile(QString::fromStdString(file)));
    EXPECT_TRUE(wnd->StudyReadOnly());
    EXPECT_EQ(boxes,
        std::vector<QString>({ QStringLiteral("Предупреждение: Исследование открыто в другой копии программы. Здесь "
                                              "оно открыто только для просмотра: изменения в нем не будут "
                                              "сохранены.") }));
    boxes.clear();
    wnd->Modified = true;
    EXPECT_FALSE(wnd->SaveStudy());
    EXPECT_EQ(boxes,
        std::vector<QString>(
            { QStringLiteral("Ошибка: Исследование открыто в другой копии программы и не может быть сохранено") }));
    EXPECT_EQ(fs::last_write_time(file), written);
    boxes.clear();
    reply = kMrYes;
    EXPECT_TRUE(wnd->QuerySaveStudy()) << "the changes given up: nothing is written";
    EXPECT_EQ(boxes,
        std::vector<QString>({ QStringLiteral("Предупреждение: Исследование открыто только для просмотра, и изменения "
                                              "в нем не могут быть сохранены. Отказаться от изменений?") }));
    EXPECT_EQ(fs::last_write_time(file), written);
    boxes.clear();

    other.Release();
    EXPECT_TRUE(wnd->OpenStudyFile(QString::fromStdString(file)));
    EXPECT_FALSE(wnd->StudyReadOnly());
    EXPECT_TRUE(boxes.empty());
    TStudyLock third;
    EXPECT_EQ(third.Take(file), TStudyLock::State::HeldElsewhere);
    wnd->CloseStudyQuietly();
    EXPECT_EQ(third.Take(file), TStudyLock::State::Held) << "closing the study lets it go";
}

// Another running program that has a study open: a process of its own that holds the study's
// lock file as every copy of the program does (flock on ".<study file>.lock" beside it) until
// it is ended.
class OtherProgram
{
public:
    explicit OtherProgram(const std::string& studyFile)
    {
        const std::string lockFile = TStudyLock::LockFileName(studyFile);
        int ready[2] = { -1, -1 };
        int stop[2] = { -1, -1 };
        if (::pipe(ready) != 0 || ::pipe(stop) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only calls that are safe in the child of a threaded process; its own copy of the
            // stop pipe's write end would keep it waiting for ever.
            ::close(stop[1]);
            const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            const char state = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'h' : 'x';
            (void)!::write(ready[1], &state, 1);
            char byte = 0;
            (void)!::read(stop[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        char state = 0;
        m_holds = ::read(ready[0], &state, 1) == 1 && state == 'h';
        ::close(ready[0]);
        m_stop = stop[1];
    }
    ~OtherProgram() { End(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool Holds() const { return m_holds; }
    void End()
    {
        if (m_pid <= 0)
            return;
        ::close(m_stop);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_stop = -1;
    bool m_holds = false;
};

// Every file of a folder by name with its size, modification time and inode: a file written in
// place or replaced by a rename shows.
std::map<std::string, std::tuple<off_t, std::int64_t, ino_t>> FolderState(const std::string& folder)
{
    std::map<std::string, std::tuple<off_t, std::int64_t, ino_t>> state;
    for (const auto& entry : fs::directory_iterator(folder)) {
        struct stat st
        {
        };
        if (::lstat(entry.path().c_str(), &st) == 0)
            state[entry.path().filename().string()]
                = { st.st_size, std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, st.st_ino };
    }
    return state;
}

// A second program that opens a study the first one holds, by any way in, gets it for reading
// only, hears so at once, and writes nothing of it: no save, no auto-save, no question whose "Да"
// writes, no rewrite after an export.
TEST_F(StudyFileCommands, EveryWayInOpensAStudyAnotherProgramHoldsForReadingOnlyAndNeverWritesIt)
{
    TPatient patient;
    patient.SetName("Иванов Иван");
    // The study under its default name, so that an import of it would be saved over it.
    const std::string base = SaveStudy("data", MakeStudyName(patient, studyfilestest::kStart));
    const std::string file = base + ".rsh";
    const QString warning = QStringLiteral("Предупреждение: Исследование открыто в другой копии программы. Здесь оно "
                                           "открыто только для просмотра: изменения в нем не будут сохранены.");
    struct Way
    {
        const char* what;
        std::function<void(TAppMainWnd&)> open;
    };
    const Way ways[] = {
        { "the study list",
            [&](TAppMainWnd& wnd) {
                answer = [&](QDialog& dialog) {
                    if (auto* rsh = dynamic_cast<TOpenRshWnd*>(&dialog)) {
                        rsh->FileName = file;
                        return 1;
                    }
                    return 2;
                };
                wnd.MenuOpenDataClick();
            } },
        { "the command line", [&](TAppMainWnd& wnd) { wnd.show(); } },
        { "an outside module",
            [&](TAppMainWnd& wnd) {
                // Outside modules name files in the Windows code page.
                const std::string cp1251 = core::FromUtf8(file, core::CodePage::Cp1251);
                wnd.HostTable()->OpenStudy(wnd.HostTable()->Context, cp1251.c_str());
            } },
        { "the import",
            [&](TAppMainWnd& wnd) {
                chosenFile = file;
                wnd.MenuImportDataClick();
            } },
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        study.Clear();
        OtherProgram other(file);
        ASSERT_TRUE(other.Holds());
        const auto before = FolderState(path("data"));
        answer = {};
        chosenFile.clear();
        boxes.clear();
        arguments = { QString::fromStdString(file) };
        auto wnd = MakeWindow();
        arguments.clear();
        way.open(*wnd);
        EXPECT_TRUE(study.Loaded);
        EXPECT_TRUE(wnd->StudyReadOnly());
        EXPECT_EQ(boxes, std::vector<QString>({ warning })) << "said once, as the study opens";

        boxes.clear();
        wnd->Modified = true;
        reply = kMrYes;
        EXPECT_FALSE(wnd->SaveStudy());
        wnd->TimerSaveTimer();
        EXPECT_TRUE(wnd->QuerySaveStudy());
        chosenFile = path("copy.rsh");
        wnd->Modified = false;
        wnd->MenuExportDataClick();
        EXPECT_EQ(boxes,
            std::vector<QString>(
                { QStringLiteral("Ошибка: Исследование открыто в другой копии программы и не может быть сохранено"),
                    QStringLiteral("Предупреждение: Исследование открыто только для просмотра, и изменения в нем не "
                                   "могут быть сохранены. Отказаться от изменений?") }))
            << "the refused save and the question whose answers write nothing";
        EXPECT_EQ(FolderState(path("data")), before);
        wnd.reset();
        other.End();
    }

    // Once the other program has ended, the same way in gives the study for writing.
    study.Clear();
    boxes.clear();
    arguments = { QString::fromStdString(file) };
    auto wnd = MakeWindow();
    wnd->show();
    EXPECT_TRUE(study.Loaded);
    EXPECT_FALSE(wnd->StudyReadOnly());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(study.FileName, base) << "a saved study given on the command line keeps its name";
    EXPECT_EQ(OtherProgram(file).Holds(), false) << "held by the program that opened it";
}

// A lock name that another program planted as a symbolic link: this program cannot tell whether
// another holds the study (nor can the other, which is refused as well), so the study opens for
// reading only with the reason said, the status line says so for as long as it is open, no save
// or auto-save writes it, and what was typed is given up only when the user says so.
TEST_F(StudyFileCommands, AStudyWhoseLockCannotBeHadOpensForReadingOnlyAndSaysWhy)
{
    const std::string base = SaveStudy("data", "linked");
    const std::string file = base + ".rsh";
    const std::string lockFile = TStudyLock::LockFileName(file);
    study.Clear();
    std::ofstream(path("elsewhere.lock")) << "another study's lock";
    fs::create_symlink(path("elsewhere.lock"), lockFile);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        TStudyLock lock;
        ::_exit(lock.Take(file) == TStudyLock::State::Refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other program is refused the study too";
    const auto before = FolderState(path("data"));
    const auto elsewhere = FolderState(path(""));

    auto wnd = MakeWindow();
    EXPECT_TRUE(wnd->OpenStudyFile(QString::fromStdString(file)));
    EXPECT_TRUE(wnd->StudyReadOnly());
    EXPECT_EQ(boxes,
        std::vector<QString>({ QStringLiteral("Предупреждение: Исследование открыто только для просмотра: изменения в "
                                              "нем не будут сохранены. Причина: файл блокировки .linked.rsh.lock "
                                              "является символической ссылкой, и нельзя узнать, не открыто ли оно в "
                                              "другой копии программы.") }));
    wnd->ApplicationEventsIdle();
    EXPECT_EQ(wnd->StatusText(2), QStringLiteral("Открыто только для просмотра"));

    boxes.clear();
    wnd->Modified = true; // the conclusion was typed into
    wnd->ApplicationEventsIdle();
    EXPECT_EQ(wnd->StatusText(2), QStringLiteral("Открыто только для просмотра"));
    wnd->TimerSaveTimer();
    EXPECT_TRUE(boxes.empty()) << "the auto-save neither saves nor speaks";
    EXPECT_FALSE(wnd->SaveStudy());
    const QString question = QStringLiteral("Предупреждение: Исследование открыто только для просмотра, и изменения в "
                                            "нем не могут быть сохранены. Отказаться от изменений?");
    EXPECT_EQ(boxes,
        std::vector<QString>({ QStringLiteral("Ошибка: Исследование открыто только для просмотра и не может быть "
                                              "сохранено: файл блокировки .linked.rsh.lock является символической "
                                              "ссылкой") }));
    boxes.clear();
    reply = kMrNo;
    wnd->MenuCloseDataClick();
    EXPECT_TRUE(study.Loaded) << "Нет keeps the study with what was typed";
    reply = kMrYes;
    wnd->MenuCloseDataClick();
    EXPECT_FALSE(study.Loaded);
    EXPECT_EQ(boxes, std::vector<QString>({ question, question }));
    EXPECT_EQ(FolderState(path("data")), before);
    EXPECT_EQ(FolderState(path("")), elsewhere);
}

// A save under way in the program that holds the study: its staged signal, and in the middle of
// its commit the list of changes and the undo name of the file it replaces. A second program that
// opens the study without holding its lock (another program holds it, or its lock name is a link)
// reads it and leaves every file as it is: finishing or undoing the save is the holder's alone.
// The program that holds the lock does finish it.
TEST_F(StudyFileCommands, AnOpeningThatDoesNotHoldTheLockLeavesASaveUnderWayAlone)
{
    const std::string base = SaveStudy("data", "busy");
    const std::string file = base + ".rsh";
    const std::string ecg = base + ".ecg";
    const std::string staged = TStudyFileSet::StagingName(ecg);
    const std::string undo = path("data/.busy.ecg.undo");
    const std::string list = TStudyFileSet::CommitListName(file);
    const std::string lockFile = TStudyLock::LockFileName(file);
    study.Clear();
    const auto stage = [&](bool committing) {
        for (const std::string& name : { staged, undo, list, lockFile })
            fs::remove(name);
        fs::copy_file(ecg, staged);
        if (committing) {
            fs::create_hard_link(ecg, undo);
            std::ofstream(list) << "P busy.ecg\n";
        }
    };
    for (const bool linked : { false, true }) {
        for (const bool committing : { false, true }) {
            SCOPED_TRACE(std::string(linked ? "lock name planted as a link" : "held by another program")
                + (committing ? ", in the commit" : ", staging"));
            stage(committing);
            std::optional<OtherProgram> holder;
            if (linked)
                fs::create_symlink(path("elsewhere.lock"), lockFile);
            else
                ASSERT_TRUE(holder.emplace(file).Holds());
            const auto before = FolderState(path("data"));
            boxes.clear();
            auto wnd = MakeWindow();
            EXPECT_TRUE(wnd->OpenStudyFile(QString::fromStdString(file)));
            EXPECT_TRUE(wnd->StudyReadOnly());
            wnd.reset();
            study.Clear();
            EXPECT_EQ(FolderState(path("data")), before);
        }
    }

    // The holder's own opening finishes the commit.
    stage(true);
    auto wnd = MakeWindow();
    EXPECT_TRUE(wnd->OpenStudyFile(QString::fromStdString(file)));
    EXPECT_FALSE(wnd->StudyReadOnly());
    for (const std::string& name : { staged, undo, list })
        EXPECT_FALSE(fs::exists(name)) << name;
}

// Another patient's signal renamed over the open study's: the save, the export or the fragment save
// that finds it says the file was replaced, and the study turns read-only, so that no later save
// writes it; nothing of the other file is written anywhere.
TEST_F(StudyFileCommands, AStudyWhoseSignalWasReplacedTurnsReadOnly)
{
    struct Command
    {
        const char* what;
        std::function<void(TAppMainWnd&)> run;
    };
    const std::vector<Command> commands = {
        { "save", [](TAppMainWnd& wnd) { EXPECT_FALSE(wnd.SaveStudy()); } },
        { "export",
            [&](TAppMainWnd& wnd) {
                chosenFile = path("copy.rsh");
                wnd.MenuExportDataClick();
            } },
        { "fragment",
            [&](TAppMainWnd& wnd) {
                study.Selection->SelectInterval(0, 14'999);
                wnd.MenuSaveSelectedClick();
            } },
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.what);
        fs::remove_all(path("data"));
        const std::string base = SaveStudy("data", "replaced");
        study.Clear();
        boxes.clear();
        auto wnd = MakeWindow();
        ASSERT_TRUE(wnd->OpenStudyFile(QString::fromStdString(base + ".rsh")));
        ASSERT_FALSE(wnd->StudyReadOnly());
        studyfilestest::WriteRecording(path("other.ecg"), 3, 250 * 60, 11);
        fs::rename(path("other.ecg"), base + ".ecg");
        auto before = FolderState(path("data"));
        before.erase(".replaced.rsh.lock"); // given up with the study's writing
        wnd->Modified = true;

        command.run(*wnd);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("заменен другим файлом"))) << boxes[0].toStdString();
        EXPECT_TRUE(wnd->StudyReadOnly());
        boxes.clear();
        EXPECT_FALSE(wnd->SaveStudy());
        EXPECT_EQ(boxes,
            std::vector<QString>({ QStringLiteral("Ошибка: Исследование открыто только для просмотра и не может быть "
                                                  "сохранено: после его открытия файл ЭКГ в папке исследования "
                                                  "заменен другим файлом") }));
        EXPECT_EQ(FolderState(path("data")), before);
        EXPECT_FALSE(fs::exists(path("copy.rsh")));
        EXPECT_FALSE(fs::exists(path("copy.ecg")));
        wnd.reset();
        study.Clear();
    }
}

// Deleting a study from the list, saving a fragment under its name, splitting a study by days over
// it and exporting the open study onto it each take the study's lock first: a study another program
// has open (or whose lock name is a link) is refused with its name said, and none of its files
// changes. A study whose folder was moved away while it was open here, a copy put back under the
// old name and held by another program, is not saved, nor auto-saved, over that copy or anywhere
// else: the save says the study was moved, and the program lets go of no lock but its own.
TEST_F(StudyFileCommands, NoDeletionFragmentOrSplitWritesAStudyAnotherProgramHolds)
{
    // A study of 26 hours: its signal a sparse file, so that it costs no disk.
    const std::string base = SaveStudy("data", "long");
    study.Clear();
    fs::resize_file(base + ".ecg", 1024 + std::uintmax_t(26) * 900'000 * 3 * 2);
    study.LoadFromFile(base + ".rsh");
    ASSERT_EQ(study.LastError, 0);
    study.Results->StLibrary = &stApi;
    study.Results->QtLibrary = &qtApi;

    // A study of its own under `name`, with the same files.
    const auto studyNamed = [&](const std::string& name) {
        const std::string other = path("data/" + name);
        fs::copy_file(base + ".rsh", other + ".rsh", fs::copy_options::overwrite_existing);
        std::ofstream(other + ".ecg") << "another study's signal";
        return other + ".rsh";
    };
    const std::string fragment = FragmentStudyName(study, 0, 14'999);
    ASSERT_EQ(SplitStudyParts(study).size(), 2u);
    // The second day: a split that wrote the first before it met the second would change the folder.
    const std::string secondDay = SplitStudyParts(study)[1].Name;

    // The study "kept" opened here from data/shared, that folder then moved to data/moved and a
    // copy of it put back (its lock file copied too, as a copy of the folder takes it).
    const std::string kept = path("data/shared/kept.rsh");
    const auto openThenMoveAway = [&](TAppMainWnd& wnd) {
        fs::remove_all(path("data/shared"));
        fs::remove_all(path("data/moved"));
        fs::create_directories(path("data/shared"));
        ASSERT_NO_FATAL_FAILURE(studyfilestest::SaveKeptStudy(path("data/shared/kept"), 250 * 60));
        ASSERT_TRUE(wnd.OpenStudyFile(QString::fromStdString(kept)));
        ASSERT_FALSE(wnd.StudyReadOnly());
        fs::rename(path("data/shared"), path("data/moved"));
        fs::copy(path("data/moved"), path("data/shared"), fs::copy_options::recursive);
        wnd.Modified = true; // the conclusion was typed into
    };
    const QString moved = QStringLiteral("Исследование не сохранено: после открытия исследования его папка перемещена "
                                         "или переименована либо заменен файл блокировки .kept.rsh.lock.");

    struct Command
    {
        const char* what;
        std::string target; // the study held
        std::function<void(TAppMainWnd&)> run;
        QString refusal;
        std::function<void(TAppMainWnd&)> before = {}; // before the other program takes the study
        QString linkedRefusal = QStringLiteral("является символической ссылкой");
    };
    const std::vector<Command> commands = {
        { "delete", studyNamed("held"),
            [&](TAppMainWnd& wnd) {
                answer = [&](QDialog& dialog) {
                    auto* rsh = dynamic_cast<TOpenRshWnd*>(&dialog);
                    if (rsh == nullptr)
                        return 2;
                    rsh->show();
                    const auto heldRow = [&] {
                        for (int row = 0; row < int(rsh->Rows().size()); ++row)
                            if (rsh->Rows()[std::size_t(row)].Path == path("data/held.rsh"))
                                return row;
                        return -1;
                    };
                    EXPECT_GE(heldRow(), 0);
                    rsh->SelectRow(heldRow());
                    rsh->ButtonOpenClick();
                    EXPECT_GE(heldRow(), 0) << "the study held keeps its row";
                    rsh->hide();
                    return 2;
                };
                wnd.MenuDeleteDataClick();
            },
            QStringLiteral("Исследование held открыто в другой копии программы: оно не удалено. Закройте его там и "
                           "повторите.") },
        { "fragment", studyNamed(fragment),
            [&](TAppMainWnd& wnd) {
                study.Selection->SelectInterval(0, 14'999);
                wnd.MenuSaveSelectedClick();
            },
            QString::fromStdString("Исследование " + fragment
                + " открыто в другой копии программы: фрагмент под этим именем не сохранен. Закройте его там и "
                  "повторите.") },
        { "split", studyNamed(secondDay), [&](TAppMainWnd& wnd) { wnd.MenuSplitDataClick(); },
            QString::fromStdString("Исследование " + secondDay
                + " открыто в другой копии программы: исследование не разделено по суткам. Закройте его там и "
                  "повторите.") },
        { "export onto a held study", studyNamed("exported"),
            [&](TAppMainWnd& wnd) {
                chosenFile = path("data/exported.rsh");
                wnd.MenuExportDataClick();
            },
            QStringLiteral("Исследование exported открыто в другой копии программы: исследование под этим именем не "
                           "экспортировано. Закройте его там и повторите.") },
        { "save after the held study's folder was moved", kept,
            [&](TAppMainWnd& wnd) {
                EXPECT_FALSE(wnd.SaveStudy());
                EXPECT_TRUE(wnd.StudyReadOnly()) << "nothing of it is written from now on";
            },
            QString(), openThenMoveAway, QString() },
        { "auto-save after it was moved", kept,
            [&](TAppMainWnd& wnd) {
                wnd.TimerSaveTimer();
                const std::size_t said = boxes.size();
                wnd.TimerSaveTimer();
                EXPECT_EQ(boxes.size(), said) << "said once";
                wnd.ApplicationEventsIdle();
                EXPECT_EQ(wnd.StatusText(2), QStringLiteral("Открыто только для просмотра"));
                reply = kMrNo;
                wnd.MenuCloseDataClick();
                EXPECT_TRUE(study.Loaded) << "Нет keeps the study with what was typed";
            },
            QString(), openThenMoveAway, QString() },
    };
    // Every folder the commands may write, each file with its size, time and inode.
    const auto folders = [&] {
        std::map<std::string, std::map<std::string, std::tuple<off_t, std::int64_t, ino_t>>> state;
        for (const char* folder : { "data", "data/shared", "data/moved" })
            if (fs::exists(path(folder)))
                state[folder] = FolderState(path(folder));
        return state;
    };
    for (const Command& command : commands) {
        for (const bool linked : { false, true }) {
            SCOPED_TRACE(std::string(command.what) + (linked ? ", lock name planted as a link" : ""));
            const std::string lockFile = TStudyLock::LockFileName(command.target);
            boxes.clear();
            reply = kMrYes;
            auto wnd = MakeWindow();
            if (command.before)
                command.before(*wnd);
            std::optional<OtherProgram> holder;
            if (linked) {
                fs::remove(lockFile);
                fs::create_symlink(path("elsewhere.lock"), lockFile);
            } else {
                ASSERT_TRUE(holder.emplace(command.target).Holds());
            }
            const auto before = folders();
            boxes.clear();
            command.run(*wnd);
            ASSERT_FALSE(boxes.empty());
            const QString refusal = command.refusal.isEmpty() ? moved : command.refusal;
            const QString linkedRefusal = command.linkedRefusal.isEmpty() ? moved : command.linkedRefusal;
            // The refusal among the boxes: a split asks for the day count first, a close whether
            // the changes are given up after it.
            const QString expected = QStringLiteral("Ошибка: ") + refusal;
            EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const QString& box) {
                return linked ? box.startsWith(QStringLiteral("Ошибка: ")) && box.contains(linkedRefusal)
                              : box == expected;
            })) << QStringList(boxes.begin(), boxes.end()).join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(folders(), before);
            EXPECT_TRUE(study.Loaded);
            wnd.reset();
            EXPECT_TRUE(fs::is_symlink(lockFile) || fs::exists(lockFile)) << "the other program's lock stays";
            holder.reset();
            fs::remove(lockFile);
        }
    }
}

TEST_F(StudyFileCommands, OpenGoesThroughTheStudyListAfterTheSaveQuestion)
{
    const std::string base = SaveStudy("data", "second");
    auto wnd = MakeWindow();
    answer = [&](QDialog& dialog) {
        auto* rsh = dynamic_cast<TOpenRshWnd*>(&dialog);
        EXPECT_NE(rsh, nullptr);
        EXPECT_FALSE(rsh->DeleteMode);
        rsh->FileName = base + ".rsh";
        return 1;
    };
    wnd->Modified = true;
    reply = kMrCancel;
    wnd->MenuOpenDataClick();
    EXPECT_TRUE(shown.empty()) << "Отмена keeps the study and shows no list";
    EXPECT_EQ(boxes.size(), 1u);

    reply = kMrNo;
    wnd->SetPosition(100);
    wnd->MenuOpenDataClick();
    EXPECT_EQ(shown, std::vector<std::string>({ "TOpenRshWnd" }));
    EXPECT_TRUE(study.Loaded);
    EXPECT_EQ(study.FileName, base);
    EXPECT_FALSE(wnd->Modified);
    EXPECT_EQ(wnd->CurrentPosition(), 0);
}

TEST_F(StudyFileCommands, DeletingTheOpenStudyThroughTheListClosesItWithoutTheSaveQuestion)
{
    const std::string base = SaveStudy("data", "third");
    auto wnd = MakeWindow();
    wnd->Modified = true;
    answer = [&](QDialog& dialog) {
        auto* rsh = dynamic_cast<TOpenRshWnd*>(&dialog);
        EXPECT_TRUE(rsh != nullptr && rsh->DeleteMode);
        if (rsh == nullptr)
            return 2;
        EXPECT_EQ(rsh->CurrentFile, base);
        rsh->show();
        EXPECT_EQ(rsh->Rows().size(), 1u);
        rsh->SelectRow(0);
        rsh->ButtonOpenClick();
        rsh->hide();
        return 2;
    };
    reply = kMrYes;
    wnd->MenuDeleteDataClick();
    ASSERT_EQ(boxes.size(), 1u) << "only the list's own question";
    EXPECT_FALSE(boxes[0].contains(QStringLiteral("не сохранено")));
    EXPECT_FALSE(study.Loaded);
    EXPECT_FALSE(wnd->Modified);
    EXPECT_FALSE(fs::exists(base + ".rsh"));
    EXPECT_FALSE(list->DeleteMode);
    EXPECT_FALSE(list->OnDeleteCurrent) << "the closure does not outlive the command";
}

TEST_F(StudyFileCommands, PatientDataAndDiaryMarksMarkTheStudyOnlyWhenTheyChangedIt)
{
    SaveStudy("data", "fourth");
    auto wnd = MakeWindow();
    bool changed = false;
    answer = [&](QDialog& dialog) {
        if (auto* data = dynamic_cast<TPatDataWnd*>(&dialog)) {
            data->Changed = changed;
            return 1;
        }
        return 2;
    };
    wnd->MenuPatientDataClick();
    EXPECT_FALSE(wnd->Modified);
    changed = true;
    wnd->MenuPatientDataClick();
    EXPECT_TRUE(wnd->Modified);
    EXPECT_EQ(shown, std::vector<std::string>(2, "TPatDataWnd"));

    struct Case
    {
        int result;
        bool changed;
        bool stored;
        int32_t position;
        bool modified;
    };
    const Case cases[] = {
        { 1, false, true, 3000, false }, // "Перейти" without a change
        { 2, true, false, 1000, false }, // changed in the grid, then "Отмена"
        { 2, true, true, 1000, true }, // "Ok"
        { 1, true, true, 7000, true },
    };
    for (const Case& c : cases) {
        wnd->Modified = false;
        wnd->SetPosition(1000);
        answer = [&](QDialog& dialog) {
            auto* labels = dynamic_cast<TLabelsWnd*>(&dialog);
            EXPECT_NE(labels, nullptr);
            if (labels == nullptr)
                return 2;
            EXPECT_EQ(labels->Position, 1000);
            labels->Position = c.position == 1000 ? 5 : c.position;
            labels->Changed = c.changed;
            labels->Stored = c.stored;
            return c.result;
        };
        wnd->MenuLabelsClick();
        EXPECT_EQ(wnd->CurrentPosition(), c.position);
        EXPECT_EQ(wnd->Modified, c.modified);
    }
}

TEST_F(StudyFileCommands, AFragmentOfExactlyOneMinuteIsSavedAndAShorterOneIsNot)
{
    SaveStudy("data", "fifth");
    auto wnd = MakeWindow();
    const auto studies = [&] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(path("data")))
            count += entry.path().extension() == ".rsh" ? 1 : 0;
        return count;
    };
    ASSERT_EQ(studies(), 1);
    study.Selection->SelectInterval(0, 14'998);
    wnd->MenuSaveSelectedClick();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(studies(), 1);

    study.Selection->SelectInterval(0, 14'999);
    wnd->MenuSaveSelectedClick();
    EXPECT_EQ(boxes,
        std::vector<QString>({ QStringLiteral("Фрагмент исследования: Фрагмент исследования успешно сохранен") }));
    EXPECT_EQ(studies(), 2);
    EXPECT_TRUE(study.Loaded);
    EXPECT_EQ(study.FileName, path("data") + "/fifth") << "the open study is not changed";
}

TEST_F(StudyFileCommands, TwoIntervalsSaveNoFragmentWhateverTheirLength)
{
    FakeStudy fake;
    fake.LoadEcg(25 * 900'000);
    fake.selection = { { 0, 1'000'000 }, { 2'000'000, 3'000'000 } };
    auto wnd = MakeWindow(&fake);
    wnd->MenuSaveSelectedClick();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StudyFileCommands, SplittingAsksForTheDayCountAndThenShowsThePatientsStudies)
{
    // The split itself runs on the study object, which holds no study here: it writes nothing
    // and succeeds, so that the command's own steps show.
    FakeStudy fake;
    auto wnd = MakeWindow(&fake);
    fake.LoadEcg(24 * 900'000 + 59 * 15'000);
    wnd->MenuSplitDataClick();
    EXPECT_TRUE(boxes.empty()) << "24:59 is one day";

    fake.LoadEcg(47 * 900'000 + 59 * 15'000);
    reply = kMrNo;
    wnd->MenuSplitDataClick();
    EXPECT_EQ(boxes,
        std::vector<QString>({ QStringLiteral(
            "Разделить по суткам: Сохранить текущее многосуточное исследование как 2 суточных исследования?") }));
    EXPECT_TRUE(shown.empty());

    boxes.clear();
    fake.LoadEcg(49 * 900'000);
    reply = kMrYes;
    wnd->MenuSplitDataClick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("как 3 суточных исследования?")));
    EXPECT_EQ(shown, std::vector<std::string>({ "TOpenPatWnd" }));
}

TEST_F(StudyFileCommands, ImportAsksForAFileAndThenForThePatientData)
{
    const std::string base = SaveStudy("data", "sixth");
    study.Clear();
    auto wnd = MakeWindow();
    wnd->MenuImportDataClick();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Title, QStringLiteral("Импорт результатов исследования"));
    EXPECT_FALSE(requests[0].Save);
    ASSERT_EQ(requests[0].NameFilters.size(), 11);
    EXPECT_EQ(requests[0].NameFilters[9],
        QStringLiteral("Все совместимые форматы (*.pcp *.ecg *.ano *.hea *.edf *.bdf *.ats *.bin *.zip)"));
    EXPECT_FALSE(study.Loaded) << "cancelled";
    EXPECT_TRUE(shown.empty());

    chosenFile = base + ".rsh";
    wnd->MenuImportDataClick();
    EXPECT_TRUE(study.Loaded);
    EXPECT_EQ(shown, std::vector<std::string>({ "TPatDataWnd" }));
}

} // namespace

namespace {

// An outside module's open of a saved study takes the study list's way: a study saved by this
// version opens unmodified (the import would mark it), and the save question comes first.
TEST_F(StudyFileCommands, TheHostOpenOfASavedStudyOpensItAsTheListDoes)
{
    const std::string base = SaveStudy("data", "hosted");
    auto wnd = MakeWindow();
    const THostInterface& host = *wnd->HostTable();
    wnd->Modified = true;
    reply = kMrNo;
    EXPECT_EQ(host.OpenStudy(host.Context, (base + ".rsh").c_str()), 1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(study.Loaded);
    EXPECT_FALSE(wnd->Modified);
    EXPECT_TRUE(shown.empty()) << "no patient-data dialog";
}

} // namespace
