#pragma once

class IProgress;
class IVrsLibrary;
class QDialog;
class QString;
class TColorTable;
class TResearch;
class TSettingsStore;
struct TAnalysisLibraries;
struct TAppSettings;
struct TDefaults;

// What a page or a dialog asks of the window that hosts it: to run a dialog modally and to show a
// message box. The program's host runs the dialog and shows the program's message window
// (TProgramDialogHost); tests and the gallery answer here instead.
class IDialogHost
{
public:
    virtual ~IDialogHost() = default;

    // Shows `dialog` modally and returns its result (a modal result, 1 for Ok).
    virtual int ExecModal(QDialog& dialog) = 0;
    // The program's message box of `kind` (ShowMessageWnd: the kinds, buttons and results),
    // centred on the screen; returns the pressed button's modal result.
    virtual int ShowMessage(const QString& text, const QString& caption, int kind) = 0;
};

// Everything a page or a dialog of the main window works with besides its own state: the study it
// shows, the program's settings and the store they are kept in, the colour table, the progress
// window, the host of its dialogs and messages, the analysis profile and the analysis libraries
// (variability, beat recognition and rhythm). The main window builds one and hands it to
// every page it makes; a page hands it on to the dialogs it opens. Everything referred to belongs
// to the caller and outlives the pages and dialogs that hold the context.
struct TPageContext
{
    TResearch& Study;
    TAppSettings& Settings;
    TSettingsStore& Store;
    TColorTable& Colors;
    IProgress& Progress;
    IDialogHost& Dialogs;
    // The current analysis profile with its norms and set-up header; a profile chosen later
    // changes the object referred to, so pages read it when they compute.
    const TDefaults& Defaults;
    IVrsLibrary& Vrs;
    const TAnalysisLibraries& Libraries;

    // The same context over another study (a review of a second study, a test's own study).
    TPageContext WithStudy(TResearch& study) const
    {
        return { study, Settings, Store, Colors, Progress, Dialogs, Defaults, Vrs, Libraries };
    }
};
