#pragma once

#include <memory>

#include "shell/controllers/shellhost.h"

class IStudyCommands;
class IVrsLibrary;
class TReport;
class TResearch;
struct TAppSettings;
struct TDefaults;
namespace gui {
class PrinterSeam;
} // namespace gui

// What the report commands ask of the main window beyond the shell's common calls: the pages that
// hear of ST and QT results brought up to date.
class IReportsHost : public IShellHost
{
public:
    virtual void StChanged() = 0;
    virtual void QtChanged() = 0;
};

// The study's report set (made once for the whole run) and the report commands: preview, print,
// save as a file, load from a file and the report structure, each handing over to the report set
// once the ST and QT results are up to date. The report set's routines report their own failures.
class TReportsController
{
public:
    // `progress`, `printers`, the preferences, the analysis profile and the variability library
    // the forms work with outlive the controller.
    TReportsController(IStudyCommands& study, TResearch* research, IReportsHost& host, IProgress* progress,
        gui::PrinterSeam& printers, const TAppSettings& settings, const TDefaults& defaults, IVrsLibrary& vrs);
    ~TReportsController();
    TReportsController(const TReportsController&) = delete;
    TReportsController& operator=(const TReportsController&) = delete;

    TReport& Report() const { return *m_report; }

    // Brings the study's pending ST and QT results up to date and tells the pages what was
    // recomputed; nothing while none is pending. Run before a report is shown, printed, saved or
    // sent, and before a plug-in runs.
    void BringStQtResultsUpToDate();
    void Preview();
    void Print();
    void SaveToFile();
    void LoadFromFile();
    void ShowStructure();

private:
    IStudyCommands& m_study;
    TResearch* m_research;
    IReportsHost& m_host;
    std::unique_ptr<TReport> m_report;
};
