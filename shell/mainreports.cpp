// The report commands of the main window: preview, print, save as a file, load from a file and
// the report structure, each handing over to the study's report set once the ST and QT results
// are up to date. The report set's routines report their own failures.
#include "shell/appmainwnd.h"

#include "study/research/research.h"
#include "study/research/studynames.h"
#include "pages/common/reviewform.h"
#include "shell/reportfiles.h"
#include "shell/studycommands.h"

namespace {

constexpr const char* kSaveReportTitle = "Сохранение отчета в файле";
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

void TAppMainWnd::BringStQtResultsUpToDate()
{
    if (m_research == nullptr || !m_study.IsLoaded())
        return;
    TBusyCursor busy;
    if (m_study.StPending()) {
        m_research->Results->AnalyzeSt();
        StChanged();
    }
    if (m_study.QtPending()) {
        m_research->Results->AnalyzeQt();
        QtChanged();
    }
}

std::string TAppMainWnd::StudyDisplayName() const
{
    return m_research != nullptr ? MakeDisplayName(*m_research->Patient, m_research->Kind, m_research->StartTime)
                                 : std::string();
}

FileDialogShow TAppMainWnd::FileDialog() const
{
    return ShowFileDialog ? ShowFileDialog : FileDialogShow(ShowQtFileDialog);
}

void TAppMainWnd::MenuPreviewReportClick()
{
    BringStQtResultsUpToDate();
    {
        // The hourglass while the waiting events run, so that the menu is gone before the report
        // is prepared.
        const TBusyCursor busy;
    }
    m_report->Preview(this);
}

void TAppMainWnd::MenuPrintReportClick()
{
    BringStQtResultsUpToDate();
    m_report->Print(this);
}

void TAppMainWnd::MenuSaveReportClick()
{
    BringStQtResultsUpToDate();
    std::string fileName = StudyDisplayName();
    std::string filter = kSaveReportFilter;
    if (m_report->JsonExport)
        filter += kSaveReportJsonFilter;
    if (!ExecuteFileDialog(this, fileName, filter, "pdf", kSaveReportTitle, "", true, Store(), FileDialog()))
        return;
    ExportReportFile(*m_report, fileName);
}

void TAppMainWnd::MenuLoadReportClick()
{
    std::string fileName;
    if (!ExecuteFileDialog(
            this, fileName, kLoadReportFilter, "pdf", kLoadReportTitle, "", false, Store(), FileDialog()))
        return;
    m_report->OpenReportFile(fileName, this);
}

void TAppMainWnd::MenuReportCastClick()
{
    m_report->ShowReportStructure();
}
