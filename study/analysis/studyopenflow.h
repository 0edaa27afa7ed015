#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TAnalysisRun;
class TResearch;

// Opening any file the study accepts, as the main window does it for the command line and the
// import command (TAppMainWnd::OpenStudy), without widgets: the open itself, the completion of
// the analysis results the file brings, the refresh, the error message and the patient-data
// dialog go through TOpenStudyHost; the progress window the open left up is the run's.
//
// The main window's OpenStudy(path, askPatientData) is OpenStudyFile(study, run, path, ask, host)
// with host filled from the window; until the open dispatch by extension exists, Open loads saved
// studies (LoadFromFile).

struct TOpenStudyHost
{
    // Opens the file into the (cleared) study and returns its last-result code (0 success,
    // negative failures, -99 cancelled); sets the study's DerivedStale when the file brought beats
    // whose episodes, clusters, ST and QT are still to be made. Empty: LoadFromFile for a saved
    // study.
    std::function<std::int32_t(TResearch& study, const std::string& path)> Open;
    std::function<void()> ProcessMessages;
    std::function<void(bool modified)> SetModified;
    std::function<void(std::int32_t position)> SetPosition;
    std::function<void(bool recalc)> StudyChanged;
    // The program's message box with caption "Ошибка", kind 1, default position.
    std::function<void(const std::string& text)> ShowError;
    // TPatDataWnd in mode 1 with the import file named, shown modally; then the commands refreshed,
    // the navigator and conclusion pages updated and all pages rebuilt.
    std::function<void(const std::string& fileName)> ShowPatientData;
    // The command "Просмотр ЭКГ в 12 отведениях...".
    std::function<void()> OpenTwelveLeadView;
};

// The message for a failed open of `name` (file name and extension); empty for a code the
// program has no text for.
std::string OpenErrorText(std::int32_t code, const std::string& name);

// Completes the results of a study whose beats came with its files (the recorder's screening, or
// another format's reference beats): what the files did not deliver is made once, the episodes,
// the beat classes, ST, the per-lead QT switches taken from the study's analysed leads (QT stale
// when one differs) and QT. DerivedStale is cleared.
void CompleteDerivedResults(TResearch& study);

// Returns the open's result code.
std::int32_t OpenStudyFile(
    TResearch& study, TAnalysisRun& run, const std::string& path, bool askPatientData, const TOpenStudyHost& host);
