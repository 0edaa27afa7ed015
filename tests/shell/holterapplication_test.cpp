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
#include "support/childtempfolder.h"
#include "support/scratchfolder.h"

namespace {

namespace fs = std::filesystem;

using TerminationSignals = ScratchFolderTest;

// Logout or shutdown sends SIGTERM while a dialog may be open: every event loop ends, main()
// returns, and the private temporary folder with the patient's unpacked study goes with the
// program, as at a normal end.
TEST_F(TerminationSignals, EndTheEventLoopsSoThePrivateFolderGoesWithTheProgram)
{
    const std::string created = testsupport::ChildProcessTempFolder(m_dir, [] {
        core::ProcessTempFolder().CreateFile("study", ".ecg");
        if (!EndOnTerminationSignals(*QCoreApplication::instance()))
            std::exit(2);
        QDialog dialog;
        QTimer::singleShot(0, &dialog, [&dialog] {
            QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
            dialog.exec();
        });
        QCoreApplication::exec();
    });
    ASSERT_FALSE(created.empty());
    EXPECT_FALSE(fs::exists(created));
}

} // namespace
