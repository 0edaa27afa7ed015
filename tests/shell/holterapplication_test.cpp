#include "shell/holterapplication.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/tempfolder.h"
#include "support/scratchfolder.h"

namespace {

namespace fs = std::filesystem;

using TerminationSignals = ScratchFolderTest;

// Logout or shutdown sends SIGTERM while a dialog may be open: every event loop ends, main()
// returns, and the private temporary folder with the patient's unpacked study goes with the
// program, as at a normal end.
TEST_F(TerminationSignals, EndTheEventLoopsSoThePrivateFolderGoesWithTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path report = m_dir / "created.txt";
    const std::string base = m_dir.string();
    // The death-test child is a fresh run of this program: its process-wide folder is made there.
    EXPECT_EXIT(
        {
            ::setenv("TMPDIR", base.c_str(), 1);
            std::ofstream(report) << core::ProcessTempFolder().Path();
            core::ProcessTempFolder().CreateFile("study", ".ecg");
            if (!EndOnTerminationSignals(*QCoreApplication::instance()))
                std::exit(2);
            QDialog dialog;
            QTimer::singleShot(0, &dialog, [&dialog] {
                QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
                dialog.exec();
            });
            QCoreApplication::exec();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(report);
    std::string created;
    std::getline(in, created);
    ASSERT_FALSE(created.empty());
    EXPECT_FALSE(fs::exists(created));
}

} // namespace
