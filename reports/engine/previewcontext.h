#pragma once

#include <functional>
#include <string>

#include "widgets/kit/filedialogs.h"
#include "reports/engine/reportexporter.h"

class ProgramLauncher;
class TPreviewWnd;
class TSettingsStore;

// What a preview window uses besides its report, its printers and its message boxes; an empty
// member means the program's own.
struct TPreviewContext
{
    TSettingsStore* Store = nullptr; // the settings of "PreviewZoom" and "PreviewState"
    FileDialogShow SaveDialog; // the save dialog's window (Qt's file dialog)
    ProgramLauncher* Launcher = nullptr; // starts the word processor and the viewers of report files
    std::string DicomConverter = kDicomConverter; // the report set's previews take the set's
    // Shows the window modally until it is closed (QDialog::exec); tests drive it here.
    std::function<void(TPreviewWnd&)> ShowModal;
};
