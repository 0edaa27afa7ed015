/*
 * Owns the report set and runs the report commands on it. The constructor wires the study,
 * settings and printers into the set and gives it a callback for the structure dialog. Preview,
 * print and save first recompute pending ST and QT results, so that the report does not show
 * outdated values; loading a file and showing the structure skip that step.
 */
#include "shell/controllers/reportscontroller.h"

#include "study/research/research.h"
#include "dialogs/reports/repcastwnd.h"
#include "widgets/pagepieces/reviewform.h"
#include "reports/engine/report.h"
#include "shell/reportfiles.h"
#include "shell/studycommands.h"

namespace {

constexpr const char* kSaveReportTitle = "Сохранение отчета в файле";
// Description and pattern alternate, each closed by a bar; the trailing bar lets SaveToFile append
// the JSON pair directly.
constexpr const char* kSaveReportFilter
    = "Отчет в формате PDF (*.pdf)|*.pdf|Отчет в формате Microsoft Word (*.rtf)|*.rtf|Отчет в формате "
      "OpenOffice.org (*.odt)|*.odt|Отчет в формате DICOM (*.dcm)|*.dcm|Отчет в формате Metafile "
      "(*.emf)|*.emf|Отчет в формате HTML (*.html)|*.html|";
// Offered only when the report set has an EMIAS writer: a type the program cannot write is not
// offered.
constexpr const char* kSaveReportJsonFilter = "Отчет в формате ЕМИАС JSON (*.json)|*.json|";
constexpr const char* kLoadReportTitle = "Загрузка отчета из файла";
constexpr const char* kLoadReportFilter = "Совместимые форматы отчетов "
                                          "(*.pdf,*.rtf,*.odt,*.dcm,*.prp,*.emf,*.html)|*.pdf;*.rtf;*.odt;*.dcm;*."
                                          "prp;*.emf;*.html|";

} // namespace

TReportsController::TReportsController(IStudyCommands& study, TResearch* research, IReportsHost& host,
    IProgress* progress, gui::PrinterSeam& printers, const TAppSettings& settings, const TDefaults& defaults,
    IVrsLibrary& vrs)
    : m_study(study)
    , m_research(research)
    , m_host(host)
{
    TReportEnvironment environment;
    // The environment carries plain pointers to the constructor's arguments, so none of them is
    // owned here.
    environment.Study = research;
    environment.Progress = progress;
    environment.Settings = &settings;
    environment.Defaults = &defaults;
    environment.Vrs = &vrs;
    m_report = std::make_unique<TReport>(std::move(environment), printers, ProgramReportMessages());
    // The callback captures this controller, which owns the report set and therefore outlives the
    // callback. It answers true only when the dialog ends with 1.
    m_report->ShowReportStructure = [this] {
        TRepCastWnd dialog(ReportOptions, m_host.Store(), m_host.DialogParent());
        return m_host.ExecModal(dialog) == 1;
    };
}

// Defined here because the header only declares TReport, and unique_ptr needs the complete type to
// delete it.
TReportsController::~TReportsController() = default;

void TReportsController::BringStQtResultsUpToDate()
{
    if (m_research == nullptr || !m_study.IsLoaded())
        return;
    TBusyCursor busy;
    // The pages are told after each analysis has finished, so they read new results, and only for
    // the kind that was pending.
    if (m_study.StPending()) {
        m_research->Results->AnalyzeSt();
        m_host.StChanged();
    }
    if (m_study.QtPending()) {
        m_research->Results->AnalyzeQt();
        m_host.QtChanged();
    }
}

void TReportsController::Preview()
{
    BringStQtResultsUpToDate();
    {
        // The hourglass while the waiting events run, so that the menu is gone before the report
        // is prepared.
        const TBusyCursor busy;
    }
    m_report->Preview(m_host.DialogParent());
}

void TReportsController::Print()
{
    BringStQtResultsUpToDate();
    m_report->Print(m_host.DialogParent());
}

void TReportsController::SaveToFile()
{
    BringStQtResultsUpToDate();
    // The display name is the suggestion put into the dialog; the same string then serves as the
    // file to export.
    std::string fileName = StudyDisplayName(m_research);
    std::string filter = kSaveReportFilter;
    if (m_report->JsonExport)
        filter += kSaveReportJsonFilter;
    if (!ExecuteFileDialog(m_host.DialogParent(), fileName, filter, "pdf", kSaveReportTitle, "", true, m_host.Store(),
            m_host.FileDialog()))
        return;
    ExportReportFile(*m_report, fileName);
}

void TReportsController::LoadFromFile()
{
    std::string fileName;
    if (!ExecuteFileDialog(m_host.DialogParent(), fileName, kLoadReportFilter, "pdf", kLoadReportTitle, "", false,
            m_host.Store(), m_host.FileDialog()))
        return;
    m_report->OpenReportFile(fileName, m_host.DialogParent());
}

void TReportsController::ShowStructure()
{
    // Runs the callback set in the constructor; its answer is not used here.
    m_report->ShowReportStructure();
}
