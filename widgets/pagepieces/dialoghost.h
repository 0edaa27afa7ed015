#pragma once

#include <functional>

#include "widgets/pagepieces/pagecontext.h"

// The program's host of the dialogs and messages of its pages: a dialog runs modally (through
// Runner when set: the main window's modal seam, which headless runs answer), a message shows the
// program's message window (which a message script answers in headless runs). User-interface
// thread only.
class TProgramDialogHost : public IDialogHost
{
public:
    TProgramDialogHost() = default;
    explicit TProgramDialogHost(std::function<int(QDialog& dialog)> runner);

    // Runs a dialog in place of QDialog::exec; empty: exec.
    std::function<int(QDialog& dialog)> Runner;

    int ExecModal(QDialog& dialog) override;
    int ShowMessage(const QString& text, const QString& caption, int kind) override;
};
