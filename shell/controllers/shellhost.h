#pragma once

#include <cstdint>
#include <string>

#include <QString>

#include "widgets/kit/filedialogs.h"

class IProgress;
class QDialog;
class QWidget;
class TResearch;
class TSettingsStore;

// What every controller of the main window asks of the window it serves: the program's message
// box, a modal dialog, the parent of its dialogs, the progress window and the settings store. The
// main window implements it; tests give a fake that records the boxes and answers the dialogs.
// User-interface thread only.
class IShellHost
{
public:
    virtual ~IShellHost() = default;

    // The program's message box (ShowMessageWnd): the pressed button's modal result.
    virtual int ShowMessage(const QString& text, const QString& caption, int kind, int top = -1) = 0;
    // Shows a dialog of a command modally and returns its result.
    virtual int ExecModal(QDialog& dialog) = 0;
    // The window the dialogs of a command belong to; null in tests.
    virtual QWidget* DialogParent() = 0;
    // The progress window.
    virtual IProgress& ProgressSink() = 0;
    virtual TSettingsStore& Store() const = 0;
    // The open and save dialogs.
    virtual FileDialogShow FileDialog() const = 0;
};

// What the controllers that move the study's position and rebuild the pages ask besides: the
// analysis, the study files and the plug-ins.
class IPagesShellHost : public IShellHost
{
public:
    virtual int32_t CurrentPosition() const = 0;
    virtual void SetPosition(int32_t position) = 0;
    virtual void RebuildAllPages() = 0;
};

// The study object when a study is loaded in it, else null.
TResearch* LoadedStudy(TResearch* research);

// The open study's display name (MakeDisplayName); empty without the study object.
std::string StudyDisplayName(const TResearch* research);

// Closes the progress window when an operation left it up.
void FinishProgress(IProgress& progress);
