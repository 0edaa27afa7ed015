// A file opened from the command line with "-d": the main window asks for the patient's and the
// study's data in the import mode of the patient data dialog and refreshes itself afterwards.
#include "shell/appmainwnd.h"

#include <filesystem>

#include <QLineEdit>
#include <QProcess>
#include <QStatusBar>

#include <gtest/gtest.h>

#include "widgets/kit/messagewnd.h"
#include "dialogs/studybase/patdatawnd.h"
#include "foundation/settings.h"
#include "core/registry.h"
#include "shell/researchcommands.h"
#include "study/research/research.h"

namespace fs = std::filesystem;

namespace {

// Holds what both passes of the test share: one settings store and one study, with the command
// object bound to that study. Each pass builds its own window over them.
class PatDataOpenTest : public ::testing::Test
{
protected:
    PatDataOpenTest()
        : m_folder(fs::current_path() / "patdataopen")
    {
        // Settings or a recording left by an earlier run would otherwise carry over into this one.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_hive = std::make_unique<core::RegistryHive>((m_folder / "settings.reg").string());
        m_store = std::make_unique<TSettingsStore>(*m_hive);
    }

    // A minute of synthetic recording from the generator built beside this test.
    fs::path Recording()
    {
        const fs::path ecg = m_folder / "short.ecg";
        // The generator is looked up beside the running test binary, so the current directory does
        // not matter.
        const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "ecgsynth";
        QProcess process;
        process.start(QString::fromStdString(tool.string()),
            { QStringLiteral("--duration"), QStringLiteral("1m"), QString::fromStdString(ecg.string()) });
        // Waits without a time limit. EXPECT is used because ASSERT cannot return from a function
        // that yields a value; the caller asserts that the file exists.
        EXPECT_TRUE(process.waitForFinished(-1) && process.exitCode() == 0)
            << tool << process.readAllStandardError().toStdString();
        return ecg;
    }

    // Members are destroyed in reverse order, so the commands go before the study they refer to,
    // and the store before its hive.
    fs::path m_folder;
    std::unique_ptr<core::RegistryHive> m_hive;
    std::unique_ptr<TSettingsStore> m_store;
    TResearch m_study;
    TResearchCommands m_commands { m_study };
};

TEST_F(PatDataOpenTest, DashDOpensTheDialogInImportModeAndTheWindowFollowsItsStore)
{
    const fs::path ecg = Recording();
    ASSERT_TRUE(fs::exists(ecg));
    // Any message box fails the test but is answered, so the run goes on.
    ScopedMessageScript noBoxes([](const TMessageWnd& box) {
        ADD_FAILURE() << box.MessageText().toStdString();
        return kMrOk;
    });
    for (const bool ask : { true, false }) {
        SCOPED_TRACE(ask);
        std::vector<int> modes;
        QString status;
        TAppMainWnd::TOptions options;
        options.Store = m_store.get();
        options.ShowSplash = false;
        options.CheckUpdates = false;
        options.Research = &m_study;
        options.Arguments = { QString::fromStdString(ecg.string()) };
        if (ask)
            options.Arguments << QStringLiteral("-d");
        // Plays the user in place of a modal loop. The mode and status text are read before OK is
        // clicked, so they show the dialog as it opened. Any other dialog gets 2 and leaves no
        // entry in modes.
        options.ExecModal = [&](QDialog& dialog) {
            auto* patData = dynamic_cast<TPatDataWnd*>(&dialog);
            if (patData == nullptr)
                return 2;
            modes.push_back(patData->Mode);
            status = patData->StatusBar->currentMessage();
            patData->EditPatient->setText(QStringLiteral("Сидоров Пётр Ильич"));
            patData->ButtonOkClick();
            return patData->result();
        };
        TAppMainWnd wnd(m_commands, std::move(options));
        wnd.show();
        ASSERT_TRUE(m_study.Loaded);
        if (ask) {
            // A single element means the dialog opened exactly once, in mode 1.
            EXPECT_EQ(modes, std::vector<int> { 1 });
            EXPECT_EQ(status, QStringLiteral("  Импорт данных из файла short.ecg"));
            EXPECT_EQ(m_study.Patient->Name, "Сидоров Пётр Ильич");
            EXPECT_TRUE(wnd.windowTitle().contains(QStringLiteral("Сидоров П. И."))) << wnd.windowTitle().toStdString();
        } else {
            EXPECT_TRUE(modes.empty());
            EXPECT_NE(m_study.Patient->Name, "Сидоров Пётр Ильич");
        }
        wnd.Modified = false;
        // The study outlives the window, so it is emptied here; otherwise the second pass would
        // start with the first one's patient and loaded state.
        m_study.Clear();
    }
}

} // namespace
