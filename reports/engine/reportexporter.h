#pragma once

#include <functional>
#include <string>

#include <QString>

#include "reports/engine/rootreport.h"

class TDllWrapper;

namespace gui {
class CompositeReport;
}

// What a report export that could not write its file says: "Ошибка при записи файла <name>".
QString ReportWriteErrorText(const std::string& fileName);

// dcmtk's PDF-to-DICOM converter (Debian's dcmtk).
inline constexpr const char* kDicomConverter = "/usr/bin/pdf2dcm";

// How an export prepares the composite's pages before it writes them.
enum class TExportPasses
{
    // The report set's exports: with the progress window, a first pass counts the pages for the
    // footers and a second prepares them; the run state's pass flags are clear afterwards.
    CountThenPrepare,
    // The preview's writers: one pass under the hourglass, the page total left as the preview's
    // build counted it at the same resolution; afterwards the run state is the preview's again
    // (CountingPass set, ExportPass clear).
    PrepareOnce,
};

// The file writers of a composite report, shared by the report set's exports and the preview
// window's: PDF and RTF/ODT through the outside libraries, one metafile per page, an HTML page with
// page pictures, DICOM through dcmtk's converter. Every pass lays out at `dpi`. Files are written
// under temporary names and renamed into place when complete. A failure is shown through `error`
// with its text: a file that cannot be created, written, completed or converted
// ReportWriteErrorText of the chosen name; a missing library ReportErrorText code 2; a composite
// without forms code 0 for the report set's PDF, 2 otherwise. A cancelled preparation ends
// without a file and without a message. Each answers whether the file was written.
class TReportExporter
{
public:
    TReportExporter(gui::CompositeReport& composite, const TReportEnvironment& environment, double dpi,
        TExportPasses passes, std::function<void(const QString& text)> error);

    bool ExportPdf(const std::string& fileName);
    bool ExportRtf(const std::string& fileName, int code); // code 1 RTF, 2 ODT
    // One metafile per page: "<name without extension>-NN<extension>", NN from 01.
    bool ExportEmf(const std::string& fileName);
    // The page file and "<name without extension>.files" beside it with one PNG per page.
    bool ExportHtml(const std::string& fileName);
    // An encapsulated PDF converted by `converter` from a temporary PDF; the converter gets an
    // argument list and must end within a second with exit code 0.
    bool ExportDicom(const std::string& fileName, const std::string& converter);

private:
    bool Prepare(bool wordExport);
    // Prepare, and a set without forms reported as code `emptyError`; the events waiting are then
    // handled once, so that the hourglass shows before the pages are written.
    bool PrepareForms(bool wordExport, int emptyError = 2);
    void Error(int code) const;
    // Whether `library` is loaded; a missing one is reported as code 2.
    bool Loaded(const TDllWrapper& library) const;
    void WriteError(const std::string& fileName) const;
    // "Отчет по исследованию: <display name of the study>", "Отчет" without a study: the title
    // of the PDF, the HTML page and the DICOM document.
    std::string DocumentTitle() const;

    gui::CompositeReport& m_composite;
    TReportEnvironment m_environment;
    double m_dpi;
    TExportPasses m_passes;
    std::function<void(const QString&)> m_error;
};
