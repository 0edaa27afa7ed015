// The main window's save, auto-save and export of a study whose folder is swapped for a copy while
// they write (another user of a shared folder moving it away and putting a copy back).

#include "shell/appmainwnd.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "foundation/fileutils.h"
#include "study/research/studyfileops.h"
#include "study/research/studysave.h"
#include "widgets/kit/messagewnd.h"
#include "commandwindowkit.h"

namespace {

namespace fs = std::filesystem;

using StudyFolderCommands = savedstudy::CommandWindowTest;

// The study "kept" open here from data/shared, changed and then saved, auto-saved or exported beside
// itself while the folder is swapped for a copy at the named step: the copy keeps every byte it
// had, and the message says the folder was moved, with the lock of the study written.
TEST_F(StudyFolderCommands, AFolderSwappedForACopyWhileItIsWrittenIsLeftAsItWas)
{
    enum class Command
    {
        Save,
        AutoSave,
        Export
    };
    struct Case
    {
        const char* what;
        Command command;
        const char* operation;
        const char* pathEnd;
    };
    const Case cases[] = {
        { "save, at the staging of the study file", Command::Save, "write", "kept.rsh.new" },
        { "save, at the rename into place", Command::Save, "rename", "kept.rsh" },
        { "auto-save, at the staging of the study file", Command::AutoSave, "write", "kept.rsh.new" },
        { "auto-save, at the rename into place", Command::AutoSave, "rename", "kept.rsh" },
        { "export, at the staging of the signal", Command::Export, "copy", "copy.ecg.new" },
        { "export, at the list of changes", Command::Export, "write", ".copy.rsh.commit" },
        { "export, at a rename into place", Command::Export, "rename", "copy.ecg" },
    };
    const QString saveMoved
        = QStringLiteral("Ошибка: Исследование не сохранено: после открытия исследования его папка "
                         "перемещена или переименована либо заменен файл блокировки .kept.rsh.lock.");
    const QString exportMoved
        = QStringLiteral("Ошибка: Исследование не экспортировано: после открытия исследования его папка перемещена или "
                         "переименована либо заменен файл блокировки .copy.rsh.lock");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path("data"));
        fs::create_directories(path("data/shared"));
        ASSERT_NO_FATAL_FAILURE(studyfilestest::SaveKeptStudy(path("data/shared/kept"), 250 * 60));
        boxes.clear();
        auto wnd = MakeWindow();
        ASSERT_TRUE(wnd->OpenStudyFile(QString::fromStdString(path("data/shared/kept.rsh"))));
        ASSERT_FALSE(wnd->StudyReadOnly());
        wnd->Modified = true; // the conclusion was typed into
        study.Patient->SetName("Сидоров Семён");

        studyfilestest::SwappingFileOps files;
        files.Folder = path("data/shared");
        files.MovedTo = path("data/moved");
        files.Operation = c.operation;
        files.PathEnd = c.pathEnd;
        SetProgramStudyFileOps(&files);
        switch (c.command) {
        case Command::Save:
            EXPECT_FALSE(wnd->SaveStudy());
            break;
        case Command::AutoSave:
            wnd->TimerSaveTimer();
            break;
        case Command::Export:
            chosenFile = path("data/shared/copy.rsh");
            wnd->MenuExportDataClick();
            break;
        }
        SetProgramStudyFileOps(nullptr);

        ASSERT_TRUE(files.Swapped);
        EXPECT_EQ(studyfilestest::Snapshot(path("data/shared")), files.CopyMade) << "the copy is left as it was";
        EXPECT_EQ(boxes, std::vector<QString>({ c.command == Command::Export ? exportMoved : saveMoved }));
        if (c.command != Command::Export) {
            EXPECT_TRUE(wnd->StudyReadOnly()) << "nothing of it is written from now on";
        }
        wnd.reset();
        study.Clear();
    }
}

// The first save of an imported study whose default name is a saved study: the data folder is
// swapped for a copy while the overwrite question is up. The save that follows the answer writes
// nothing into the copy, reports no success and says the folder was moved.
TEST_F(StudyFolderCommands, AFolderSwappedDuringTheOverwriteQuestionGetsNothing)
{
    SaveStudy("import", "first");
    const std::string name = ExtractFileName(study.DefaultFileName());
    SaveStudy("import", name); // the imported recording, its study under the default name
    fs::create_directories(path("data"));
    for (const char* extension : { ".rsh", ".ecg", ".ad" })
        fs::copy_file(path("import/" + name + extension), path("data/" + name + extension));
    study.FileName.clear();
    ASSERT_TRUE(study.DefaultFileExists());

    studyfilestest::SwappingFileOps files;
    files.Folder = path("data");
    files.MovedTo = path("moved");
    ScopedMessageScript swapping([&](const TMessageWnd& box) {
        boxes.push_back(box.windowTitle() + QStringLiteral(": ") + box.MessageText());
        if (box.MessageText().endsWith(QStringLiteral("Перезаписать?")))
            files.SwapNow();
        return kMrYes;
    });
    auto wnd = MakeWindow();
    wnd->Modified = true;
    EXPECT_FALSE(wnd->SaveStudy());

    ASSERT_TRUE(files.Swapped);
    EXPECT_EQ(studyfilestest::Snapshot(path("data")), files.CopyMade) << "the copy is left as it was";
    EXPECT_EQ(boxes,
        std::vector<QString>({ QStringLiteral("Предупреждение: Данное исследование уже существует в базе данных. "
                                              "Перезаписать?"),
            QString::fromStdString("Ошибка: Исследование не сохранено: после открытия исследования его папка "
                                   "перемещена или переименована либо заменен файл блокировки ."
                + name + ".rsh.lock.") }));
    EXPECT_TRUE(study.FileName.empty() || wnd->StudyReadOnly()) << "not taken for saved";
    EXPECT_TRUE(wnd->Modified);
}

} // namespace
