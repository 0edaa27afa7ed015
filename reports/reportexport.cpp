// The file writers of composite reports, and the report set's exports through them.
#include "reports/reportexporter.h"

#include "reports/report.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <span>

#include <unistd.h>

#include <QCursor>
#include <QGuiApplication>
#include <QUrl>

#include "foundation/dllwrapper.h"
#include "foundation/fileutils.h"
#include "foundation/progress.h"
#include "foundation/sysutils.h"
#include "outside/leafora/leafora.h"
#include "outside/metafold/metafold.h"
#include "platform/core/datetime.h"
#include "platform/core/fileio.h"
#include "platform/core/format.h"
#include "platform/core/process.h"
#include "platform/gui/emfdevice.h"
#include "platform/gui/report/pageimage.h"
#include "platform/gui/report/printerseam.h"
#include "platform/gui/report/wordpages.h"
#include "study/patient/patient.h"
#include "study/research/research.h"

namespace {

// Resolution of the PNG pictures of an HTML export. It is separate from the exporter's own
// resolution, which the report is laid out at.
constexpr double kHtmlPictureDpi = 150;
// How long the DICOM converter may run.
constexpr int kConverterMilliseconds = 1000;

// The PDF library loaded at run time, with its entry points as plain function pointers. ExportPdf
// tests Module() before it calls through any of them. BindEntries and ResetEntries list the same
// members, so an entry added to one must be added to the other.
class TLeaforaLibrary : public TDllWrapper
{
public:
    TLeaforaLibrary()
        : TDllWrapper("Leafora.dll")
    {
        // Bound here and not in the base constructor: until the base is built the overrides below
        // cannot be reached, and the nullptr initialisers of the members would wipe whatever had
        // been bound.
        BindAll();
    }
    TCreatePdf CreatePdf = nullptr;
    TSetPdfOptions SetPdfOptions = nullptr;
    TAddPdfPage AddPdfPage = nullptr;
    TClosePdf ClosePdf = nullptr;

protected:
    void BindEntries() override
    {
        BindEntry(CreatePdf, "_CreatePdf");
        BindEntry(SetPdfOptions, "_SetPdfOptions");
        BindEntry(AddPdfPage, "_AddPdfPage");
        BindEntry(ClosePdf, "_ClosePdf");
    }
    void ResetEntries() override
    {
        CreatePdf = nullptr;
        SetPdfOptions = nullptr;
        AddPdfPage = nullptr;
        ClosePdf = nullptr;
    }
};

// The word-processor export library, bound in the same way; ExportRtf is its user.
class TMetafoldLibrary : public TDllWrapper
{
public:
    TMetafoldLibrary()
        : TDllWrapper("Metafold.dll")
    {
        BindAll();
    }
    TCreateMFPInstance CreateInstance = nullptr;
    TDeleteMFPInstance DeleteInstance = nullptr;
    TMFPSetOOCompatibleFlag SetOOCompatibleFlag = nullptr;
    TMFPDoWordExport DoWordExport = nullptr;

protected:
    void BindEntries() override
    {
        BindEntry(CreateInstance, "_CreateMFPInstance");
        BindEntry(DeleteInstance, "_DeleteMFPInstance");
        BindEntry(SetOOCompatibleFlag, "_MFP_setOOCompatibleFlag");
        BindEntry(DoWordExport, "_MFP_doWordExport");
    }
    void ResetEntries() override
    {
        CreateInstance = nullptr;
        DeleteInstance = nullptr;
        SetOOCompatibleFlag = nullptr;
        DoWordExport = nullptr;
    }
};

// The hourglass while an export runs, and the run state's pass flags set for what follows the
// export whatever happens: clear after the report set's, the preview's after the preview's.
class ExportRun
{
public:
    // The cursor belongs to the GUI application class, so under a plain QCoreApplication, or with
    // no application object, m_cursor stays false and the cursor is left alone.
    ExportRun(TReportRunState& run, TExportPasses passes)
        : m_run(run)
        , m_passes(passes)
        , m_cursor(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_cursor)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~ExportRun()
    {
        // Runs on every way out of an export, early returns included, and so undoes the ExportPass
        // that Prepare switched on even after a cancel or an error.
        m_run.CountingPass = m_passes == TExportPasses::PrepareOnce;
        m_run.ExportPass = false;
        if (m_cursor && QGuiApplication::overrideCursor() != nullptr)
            QGuiApplication::restoreOverrideCursor();
    }
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;

private:
    TReportRunState& m_run;
    TExportPasses m_passes;
    bool m_cursor;
};

// "holter 2.0.1234": the program and the major, minor and build fields of its version.
std::string CreatorText()
{
    int major = 0, minor = 0, build = 0;
    GetProgramVersion(&major, &minor, &build, nullptr);
    char text[64];
    std::snprintf(text, sizeof text, "%s %d.%d.%d", "holter", major, minor, build);
    return text;
}

// "<base>-NN<extension>", two digits at least.
std::string PageFileName(const std::string& base, int page, const std::string& extension)
{
    // Page 3 gives "-03", page 12 "-12" and page 123 "-123", so names sort in page order up to 99
    // pages.
    char number[16];
    std::snprintf(number, sizeof number, "-%2.2d", page);
    return base + number + extension;
}

// Encodes one path segment at a time: a slash inside the argument would come out as %2F, so the
// caller puts the separators in itself. A space becomes %20.
std::string PercentEncoded(const std::string& segment)
{
    return QUrl::toPercentEncoding(QString::fromStdString(segment)).toStdString();
}

// Handles the events queued while the report was being prepared, before the writing keeps the
// thread busy again.
void ProcessEventsOnce()
{
    QCoreApplication::processEvents();
}

} // namespace

TReportExporter::TReportExporter(gui::CompositeReport& composite, const TReportEnvironment& environment, double dpi,
    TExportPasses passes, std::function<void(int code)> error)
    : m_composite(composite)
    , m_environment(environment)
    , m_dpi(dpi)
    , m_passes(passes)
    , m_error(std::move(error))
{
}

void TReportExporter::Error(int code) const
{
    if (m_error)
        m_error(code);
}

// Renders the composite into its page store for the writers. CountThenPrepare renders twice,
// because a page can only show the total once all pages have been counted; PrepareOnce renders
// once and keeps the total already in the run state. The answer tells only whether the run was
// cancelled, so each caller tests for an empty composite itself.
bool TReportExporter::Prepare(bool wordExport)
{
    TReportRunState& run = *m_environment.Run;
    run.CurrentPage = 0;
    run.PreparedCount = 0;
    run.CountingPass = false;
    run.ExportPass = true;
    run.Resolution = m_dpi;
    if (m_passes == TExportPasses::PrepareOnce) {
        // The total of the preview's build holds: it was counted at this resolution.
        m_composite.Prepare(m_dpi);
        run.CurrentPage = 0;
        return !run.Cancelled;
    }
    IProgress* progress = m_environment.Progress;
    // Progress is optional: without it the same passes run silently.
    if (progress != nullptr) {
        progress->Open("Формирование отчета", 1, 3);
        // Two passes fill one bar.
        progress->BeginStep("Формирование отчета", 100, 2);
    }
    m_composite.Prepare(m_dpi);
    // The first pass started from 0, so where CurrentPage ends is the total: 12 pages counted make
    // TotalPages 12. The counter then goes back to 0, or the second pass would number on from 13.
    run.TotalPages = run.CurrentPage;
    run.CurrentPage = 0;
    if (!run.Cancelled)
        m_composite.Prepare(m_dpi);
    // The word-processor library renders the report once more itself.
    if (wordExport)
        run.CurrentPage = 0;
    // Reached after a cancel too, so an opened progress is always finished.
    if (progress != nullptr)
        progress->Finish();
    return !run.Cancelled;
}

// Answers false without a message when the user cancelled; the other failures go through Error
// first. The library is tested before anything is rendered, so its absence is reported at once.
bool TReportExporter::ExportPdf(const std::string& fileName)
{
    TLeaforaLibrary pdf;
    if (pdf.Module() == nullptr) {
        Error(2);
        return false;
    }
    ExportRun exportRun(*m_environment.Run, m_passes);
    if (!Prepare(false))
        return false;
    if (m_composite.Forms().empty()) {
        // Code 0 falls under "any other" in the error texts, a failed preparation; code 2 says the
        // file could not be written.
        Error(m_passes == TExportPasses::PrepareOnce ? 2 : 0);
        return false;
    }
    TPdfDocument* document = pdf.CreatePdf(fileName.c_str());
    if (document == nullptr) {
        Error(2);
        return false;
    }
    ProcessEventsOnce();
    // Kept in a named string because the options hold only a pointer into it: the text has to live
    // until SetPdfOptions has returned.
    const std::string creator = CreatorText();
    TPdfOptions options;
    options.Creator = creator.c_str();
    pdf.SetPdfOptions(document, &options);
    const gui::PageStore& pages = m_composite.Pages();
    for (int i = 0; i < pages.PageCount(); ++i) {
        const gui::StoredPage& page = pages.Page(i);
        // The picture is passed by address and stays in the page store. The size is divided by
        // ten, so a stored width of 2100 goes out as 210.0.
        const TPdfPage out { &page.Picture, page.Size.width() / 10.0, page.Size.height() / 10.0, page.Dpi };
        pdf.AddPdfPage(document, &out);
    }
    // The outcome is read from closing the document: zero counts as a file that could not be
    // written.
    if (pdf.ClosePdf(document) == 0) {
        Error(2);
        return false;
    }
    return true;
}

// Unlike the other writers this one does not walk the page store itself: the library pulls the
// pages through WordExportPages. A code of 2 switches the library's OO-compatible flag on, any
// other value switches it off.
bool TReportExporter::ExportRtf(const std::string& fileName, int code)
{
    TMetafoldLibrary word;
    if (word.Module() == nullptr) {
        Error(2);
        return false;
    }
    ExportRun exportRun(*m_environment.Run, m_passes);
    if (!Prepare(true))
        return false;
    if (m_composite.Forms().empty()) {
        Error(2);
        return false;
    }
    ProcessEventsOnce();
    TReportRunState& run = *m_environment.Run;
    // Renders the report again on request. Numbering restarts at 0 while TotalPages keeps the
    // counted value, so "page of total" matches the earlier pass. False, on a cancel or an empty
    // composite, means there are no pages to give. It refers to locals of this method, so it must
    // not be kept beyond the call.
    gui::WordExportPages pages(m_composite, [this, &run] {
        run.CurrentPage = 0;
        m_composite.Prepare(m_dpi);
        return !run.Cancelled && !m_composite.Forms().empty();
    });
    TMetafoldInstance* instance = word.CreateInstance(0);
    word.SetOOCompatibleFlag(instance, code == 2 ? 1 : 0);
    const bool written = word.DoWordExport(instance, &pages, fileName.c_str()) != 0;
    // Released before the result is looked at, so a failed export frees the instance as well.
    word.DeleteInstance(instance);
    run.CurrentPage = 0;
    if (!written)
        Error(2);
    return written;
}

// The given name is only a pattern: "out/report.emf" with two pages writes "out/report-01.emf" and
// "out/report-02.emf", and no file under the name itself. The first page that fails ends the
// export.
bool TReportExporter::ExportEmf(const std::string& fileName)
{
    const std::filesystem::path path(fileName);
    const std::string base = (path.parent_path() / path.stem()).string();
    const std::string extension = path.extension().string();
    ExportRun exportRun(*m_environment.Run, m_passes);
    if (!Prepare(false))
        return false;
    if (m_composite.Forms().empty()) {
        Error(2);
        return false;
    }
    ProcessEventsOnce();
    const gui::PageStore& pages = m_composite.Pages();
    for (int i = 0; i < pages.PageCount(); ++i) {
        if (!gui::WriteEmfPage(pages.Page(i), PageFileName(base, i + 1, extension))) {
            Error(2);
            return false;
        }
    }
    return true;
}

// Writes "report.html" and beside it the folder "report.files" with one picture for each page. The
// folder is made before the report is prepared, so an unwritable place is reported without the
// wait.
bool TReportExporter::ExportHtml(const std::string& fileName)
{
    const std::filesystem::path path(fileName);
    const std::string base = path.stem().string();
    const std::string folderName = base + ".files";
    const std::filesystem::path folder = path.parent_path() / folderName;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The folder is tested instead of the result of create_directories, which is false also when
    // the folder already exists, as on a repeated export.
    if (!std::filesystem::is_directory(folder, error)) {
        Error(2);
        return false;
    }
    ExportRun exportRun(*m_environment.Run, m_passes);
    if (!Prepare(false))
        return false;
    if (m_composite.Forms().empty()) {
        Error(2);
        return false;
    }
    ProcessEventsOnce();
    // Browsers here show no metafiles: the pages go in as PNG pictures.
    std::string html = "<html>\r\n<head><style>img {border: 1px solid black; padding: 0.5cm;}</style></head>\r\n"
                       "<body>\r\n";
    const gui::PageStore& pages = m_composite.Pages();
    for (int i = 0; i < pages.PageCount(); ++i) {
        const std::string picture = PageFileName(base, i + 1, ".png");
        if (!gui::WritePagePng(pages.Page(i), kHtmlPictureDpi, (folder / picture).string())) {
            Error(2);
            return false;
        }
        // The link is relative, so the page and its folder can be moved together. For "my
        // report.html" the first one reads "my%20report.files/my%20report-01.png".
        html += "<p><img src=\"" + PercentEncoded(folderName) + "/" + PercentEncoded(picture) + "\"/></p>\r\n";
    }
    html += "</body>\r\n</html>\r\n";
    // Written last, when every picture it refers to is on disk.
    if (!core::WriteFileAtomically(fileName, std::span(reinterpret_cast<const uint8_t*>(html.data()), html.size()))) {
        Error(2);
        return false;
    }
    return true;
}

// Goes by way of a temporary PDF, which the external converter program then turns into the DICOM
// file with the patient's data added.
bool TReportExporter::ExportDicom(const std::string& fileName, const std::string& converterProgram)
{
    const std::string pdf = MakeTempFileName("REP", ".pdf");
    if (pdf.empty()) {
        Error(2);
        return false;
    }
    // Declared before the PDF is written, so its destructor removes the temporary file on every
    // return below, a failed PDF export included.
    struct TemporaryPdf
    {
        std::string path;
        ~TemporaryPdf() { ::unlink(path.c_str()); }
    } temporary { pdf };
    if (!ExportPdf(pdf))
        return false; // the PDF export said why

    // The converter gets an argument list: no name or date is ever read as an option or a
    // command. Names go in UTF-8, and the file says so.
    std::vector<std::string> arguments;
    // With no study open the file is converted without patient data. Fields that are not filled in
    // are left out rather than sent empty.
    if (const TResearch* study = m_environment.Study; study != nullptr) {
        const TPatient& patient = *study->Patient;
        if (!patient.Name.empty())
            arguments.insert(arguments.end(), { "+pn", patient.Name });
        // The whole part of the value is the day, the fraction the time; a whole part of 0 means
        // no birth date is entered.
        if (std::trunc(patient.BirthDate) != 0)
            arguments.insert(
                arguments.end(), { "+pb", core::FormatDateTime("yyyymmdd", std::trunc(patient.BirthDate)) });
        if (patient.Sex == 1 || patient.Sex == 2)
            arguments.insert(arguments.end(), { "+ps", patient.Sex == 1 ? "M" : "F" });
    }
    // The converter writes beside the target; an older file of that name survives a failure.
    core::PartFile part(fileName);
    if (part.Create() < 0) {
        Error(2);
        return false;
    }
    // Options come first, then the two paths, input before output. ISO_IR 192 is the DICOM name of
    // UTF-8, and 0008,0005 is the attribute that declares the character set.
    arguments.insert(arguments.end(), { "-k", "0008,0005=ISO_IR 192", pdf, part.PartName() });
    core::Process converter;
    bool converted = converter.Start(converterProgram, arguments) && converter.Wait(kConverterMilliseconds);
    // A converter that overran its time is stopped before the part file is discarded, so it is not
    // still writing to it.
    if (!converted)
        converter.Kill();
    // The order matters: the exit code is read only after a completed wait, and the target is
    // replaced only after exit code 0.
    converted = converted && converter.ExitCode() == 0 && part.Commit(true);
    if (!converted) {
        part.Discard();
        Error(2);
    }
    return converted;
}

// Built anew for each export, so the resolution is that of the printer current at that moment.
// Errors end up in the report set's own message box.
TReportExporter TReport::Exporter()
{
    return TReportExporter(Composite, m_environment, gui::PassResolution(m_printers), TExportPasses::CountThenPrepare,
        [this](int code) { ShowReportError(code); });
}

bool TReport::ExportPdf(const std::string& fileName)
{
    return Exporter().ExportPdf(fileName);
}

bool TReport::ExportRtf(const std::string& fileName, int code)
{
    return Exporter().ExportRtf(fileName, code);
}

bool TReport::ExportEmf(const std::string& fileName)
{
    return Exporter().ExportEmf(fileName);
}

bool TReport::ExportHtml(const std::string& fileName)
{
    return Exporter().ExportHtml(fileName);
}

bool TReport::ExportDicom(const std::string& fileName)
{
    return Exporter().ExportDicom(fileName, DicomConverter);
}

// Without a JsonExport handler set the answer is false and no message is shown.
bool TReport::ExportJson(const std::string& fileName, bool flag)
{
    return JsonExport && JsonExport(fileName, flag);
}
