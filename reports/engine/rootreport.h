#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "core/datetime.h"
#include "gui/report/reportform.h"
#include "reports/engine/formmargins.h"
#include "reports/engine/reportoptions.h"
#include "reports/engine/reportrunstate.h"
#include "foundation/profile.h"
#include "study/hrv/vrslibrary.h"

class IProgress;
class TResearch;
struct TAppSettings;

namespace gui {
class PrinterSeam;
class ReportLabel;
} // namespace gui

// What every report form reads besides its own data. The program's forms get the program's run
// state and options, its printers, its progress window, the open study, and the analysis profile
// and variability library the pages work with; whoever makes an environment for other ones sets
// them here, and the forms read no other.
struct TReportEnvironment
{
    TReportRunState* Run = &ReportRun;
    const TReportOptions* Options = &ReportOptions;
    const gui::PrinterSeam* Printers = nullptr; // null: no printer installed
    IProgress* Progress = nullptr; // null: no progress is shown
    const TResearch* Study = nullptr; // null: the header and footer stay empty
    // The preferences and the analysis profile the forms read at print time and the variability
    // library they run: whoever makes an environment names them, as the pages are given theirs.
    const TAppSettings* Settings = nullptr;
    const TDefaults* Defaults = nullptr;
    IVrsLibrary* Vrs = nullptr;
    std::function<TDateTime()> Now = [] { return core::Now(); };
};

// The base of every report form: A4, 10 mm margins, "Times New Roman" 12, the page header
// (hospital, title, patient, study date) and footer (recorder, number, identifier, print date,
// page of the whole report), colour and pen width of the pass, progress and cancel.
class TRootReport : public gui::ReportForm
{
public:
    explicit TRootReport(const TReportEnvironment& environment);
    ~TRootReport() override;

    bool ColorPrint = false; // this pass prints in colour
    int PenWidth = 2; // device pixels

    gui::ReportBand* PageHeader = nullptr;
    gui::ReportBand* PageFooter = nullptr;
    gui::ReportLabel* HospitalLabel = nullptr;
    gui::ReportLabel* TitleLabel = nullptr;
    gui::ReportLabel* PatientLabel = nullptr;
    gui::ReportLabel* DateLabel = nullptr;
    gui::ReportLabel* FooterLabel = nullptr;
    gui::ReportLabel* PagesLabel = nullptr;

    // Gives PenWidth to every shape of the form.
    virtual void ApplyPenWidth();
    // Forgets what the form keeps between runs for printing; the items themselves are the study's.
    virtual void ClearItems() { }

    // The form's preparation of a pass: the colour and pen width of the pass, the progress, and
    // the cancel, which clears `printReport`; then, while the pass still prints, PreparePass.
    void QuickRepBeforePrint(bool& printReport);
    // What the form itself prepares for a pass that prints; a derived form calls its base's first.
    virtual void PreparePass() { }
    // The page start; a derived form's own handler calls the base's first.
    virtual void QuickRepStartPage();
    void PageHeaderBeforePrint();
    void PageFooterBeforePrint();

    // Puts `label`'s right edge an inset left of the band's, by its width as printed at this pass.
    void AlignRightInset(gui::ReportLabel& label) const;

    // The height still free on the page below `band` printed at the current position (native
    // units, never negative).
    double SpaceBelowBand(const gui::ReportBand& band) const;

    const TReportEnvironment& Environment() const { return m_environment; }
    // The environment's preferences and profile.
    const TAppSettings& Settings() const;
    const TDefaults& Profiles() const { return *m_environment.Defaults; }

private:
    // The progress window is up for a run that counts its forms.
    bool showProgress() const;
    // Shows the forms prepared so far on the window's bar and reads a cancel into the run.
    void reportProgress();

    TReportEnvironment m_environment;
};

// The pen width of a pass at resolution `dpi`: 0.4 mm when printing (2 when that truncates to
// 0), 2 in an export pass, and in a counting pass the preview's two screen pixels at `dpi`.
int ReportPenWidth(const TReportRunState& run, double dpi);

// The heading of a study's report pages by its kind: the ECG monitoring one for a study with ECG,
// with or without blood pressure; the blood-pressure one for a study of blood pressure only; none
// for neither.
QString ReportTitle(std::uint32_t kind);

// Whether a pass prints in colour: the option is on and the current printer prints colour (its
// colour mode is colour and it has at least 4 colours); with no printer the option decides.
bool ReportColorPrint(const TReportOptions& options, const gui::PrinterSeam* printers);
bool ReportColorPrint(const TReportOptions& options, const std::optional<gui::PrinterInfo>& printer);
