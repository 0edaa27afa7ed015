#include "widgets/pagepieces/dialoghost.h"

#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include "widgets/kit/messagewnd.h"

namespace {

// The program's host runs a dialog itself unless a runner answers for it, and asks its questions in
// the program's message window.
TEST(ProgramDialogHost, RunsDialogsThroughItsRunnerOrModallyAndAsksInTheMessageWindow)
{
    TProgramDialogHost host;
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.done(3); });
    EXPECT_EQ(host.ExecModal(dialog), 3) << "run modally";

    int handed = 0;
    host.Runner = [&](QDialog& given) {
        EXPECT_EQ(&given, &dialog);
        ++handed;
        return 5;
    };
    EXPECT_EQ(host.ExecModal(dialog), 5);
    EXPECT_EQ(handed, 1);
    EXPECT_FALSE(dialog.isVisible());

    ScopedMessageScript script([](const TMessageWnd& box) {
        EXPECT_EQ(box.MessageText(), QStringLiteral("Удалить?"));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Удаление"));
        EXPECT_EQ(box.Kind(), 3);
        return kMrNo;
    });
    EXPECT_EQ(host.ShowMessage(QStringLiteral("Удалить?"), QStringLiteral("Удаление"), 3), kMrNo);
}

} // namespace
