#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "gui/report/compositereport.h"
#include "reports/engine/previewcontext.h"
#include "reports/engine/reportexporter.h"
#include "reports/engine/reportforms.h"
#include "reports/engine/rootreport.h"

class QWidget;

struct TReportMessages;
// The program's message boxes and exit for the report set.
TReportMessages ProgramReportMessages();

// The report framework's error texts by code: 1 no page in the report, 2 the report file could
// not be written, 3 the word processor could not be started, any other a failed preparation.
// A print with no printer installed says so; a preview or an export needs no printer.
QString ReportErrorText(int code, bool printing, bool printersInstalled);

// Where the report set shows what it has to say; the program's message boxes by default, a
// script in tests.
struct TReportMessages
{
    // The framework's error box ("Ошибка", error icon, Ok).
    std::function<void(const QString& text)> Error;
    // The system's error box before the program ends.
    std::function<void(const QString& text, const QString& caption)> Fatal;
    // Ends the program with a failure exit code.
    std::function<void(int code)> Exit;
    // A warning with the buttons Да and Нет: true for Да.
    std::function<bool(const QString& text, const QString& caption)> Ask;
};

// Shows `text` in the framework's error box of `messages`, the hourglass taken away first.
void ShowReportMessage(const TReportMessages& messages, const QString& text);

// The start-up check of the report engine: with a printer installed the current one must open.
// False after the fatal message and the exit the messages give (a failure exit code, never 0).
bool CheckReportPrinter(const gui::PrinterSeam& printers, const TReportMessages& messages);

// A question on the page count of a print: asked after the counting pass when the total is above
// Limit; Ask answers true to stop.
struct TPageQuestion
{
    int Limit = 0;
    std::function<bool(int total)> Ask;
};

// The print run of a composite: a counting pass at the current printer's resolution with
// progress, the page question when one is given, the set-up dialog, a second count when the
// chosen printer has another resolution, then the printing pass. `jobTitle` names the print job.
// Answers false when nothing was printed (cancelled, the question declined, the set-up cancelled,
// which the composite's Cancelled tells, no forms, a failure; the last two with their message).
bool PrintComposite(gui::CompositeReport& composite, TReportEnvironment& environment, gui::PrinterSeam& printers,
    const TReportMessages& messages, const QString& jobTitle, QWidget* parent = nullptr,
    const TPageQuestion& question = {});

// The report set of the open study: a form of each descriptor of ReportForms, the composite that
// strings the switched-on ones together, print and the error box. One exists for the whole run
// (the main window makes it); the items of the forms are the study's (TReportItems).
class TReport
{
public:
    static constexpr int FormCount = ReportFormCount;

    TReport(TReportEnvironment environment, gui::PrinterSeam& printers, TReportMessages messages);
    ~TReport();
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    gui::CompositeReport Composite;

    // The forms in the set's order (MainReport first, SumReport last).
    TRootReport& Form(int index) { return *m_forms.at(static_cast<std::size_t>(index)); }
    // Replaces the form of a row. The program's forms come from their descriptors; this puts a
    // form of another class in a row (tests and benchmarks print forms of their own).
    void SetForm(int index, std::unique_ptr<TRootReport> form);

    // The engine's OnAddReports: the forms whose switch and condition (ReportFormShown) hold, in
    // order.
    void AddReports(gui::CompositeReport& composite);
    bool Print(QWidget* parent = nullptr);
    void ShowReportError(int code, bool printing = false) const;
    void ClearItems();
    // Opens the report-structure dialog once it exists: true when it was closed with Ok (the
    // options changed). The preview's structure button calls it too.
    std::function<bool()> ShowReportStructure = [] { return false; };

    // The preview of the composite in a modal window owned by `owner`, its structure button on.
    void Preview(QWidget* owner = nullptr);
    // Opens a saved report: a prepared report (".prp" in any letter case) in the preview, any other
    // file in the desktop's default application for its type, started with the file as one
    // argument. False, after "Просмотр отчета в выбранном формате невозможен", when the type has
    // no application or the program cannot be started.
    bool OpenReportFile(const std::string& fileName, QWidget* owner = nullptr);
    // Shows a prepared-report file in the preview, where it can be printed and navigated, not
    // saved or edited. The file is read with the environment's progress, which can stop it. False,
    // after "Ошибка загрузки файла отчета <name>: <why and what to do>", when the file cannot be
    // read or is not a sound prepared report; false without a message when the user stopped it.
    bool PreviewReportFile(const std::string& fileName, QWidget* owner = nullptr);
    // What the preview windows of the set use besides the set's printers and messages.
    TPreviewContext PreviewContext;

    TReportEnvironment& Environment() { return m_environment; }

    // File exports of the composite (reportexport.cpp). Each prepares the composite twice at the
    // run's resolution with the progress window (the first pass counts the pages for the
    // footers), writes its files under temporary names renamed into place when complete, and
    // shows a failure through ShowReportError; a cancelled preparation ends without a file and
    // without a message. False when the export did not complete.
    bool ExportPdf(const std::string& fileName);
    bool ExportRtf(const std::string& fileName, int code); // code 1 RTF, 2 ODT
    // One metafile per page: "<name without extension>-NN<extension>", NN from 01.
    bool ExportEmf(const std::string& fileName);
    // The page file and "<name without extension>.files" beside it with one PNG per page.
    bool ExportHtml(const std::string& fileName);
    // An encapsulated PDF converted by DicomConverter from a temporary PDF, within a second.
    bool ExportDicom(const std::string& fileName);
    // The EMIAS document through JsonExport; without that writer, or when it fails,
    // "Ошибка при записи файла <name>" and false.
    bool ExportJson(const std::string& fileName, bool flag);

    // The DICOM converter of the exports and of the preview's writer, dcmtk's pdf2dcm (tests put
    // another program here).
    std::string DicomConverter = kDicomConverter;
    // The EMIAS writer behind ExportJson, true when the file was written whole; by default the
    // study's document with the report options; the save dialog offers JSON only when one is set.
    std::function<bool(const std::string& fileName, bool flag)> JsonExport;

private:
    void CreateReports();
    // The writers of the set's exports: two passes at the current printer's resolution.
    TReportExporter Exporter();

    TReportEnvironment m_environment;
    gui::PrinterSeam& m_printers;
    TReportMessages m_messages;
    std::array<std::unique_ptr<TRootReport>, FormCount> m_forms;
};

// The page title of a form of the set, as the report structure lists it.
QString ReportPageTitle(int index);
