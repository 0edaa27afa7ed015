// The file writers of composite reports, and the report set's exports through them.
#include "reports/engine/reportexporter.h"

#include "reports/engine/report.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <span>

#include <unistd.h>

#include <QCursor>
#include <QGuiApplication>
#include <QUrl>

#include "foundation/fileutils.h"
#include "foundation/loaders/leaforalibrary.h"
#include "foundation/loaders/metafoldlibrary.h"
#include "foundation/progress.h"
#include "foundation/sysutils.h"
#include "core/datetime.h"
#include "core/fileio.h"
#include "core/format.h"
#include "core/process.h"
#include "gui/emfdevice.h"
#include "gui/report/pageimage.h"
#include "gui/report/printerseam.h"
#include "gui/report/wordpages.h"
#include "study/recordingjournal/journal.h"
#include "study/patient/patient.h"
#include "study/research/research.h"
#include "study/research/studynames.h"
#include "study/research/studyuid.h"

namespace {

constexpr double kHtmlPictureDpi = 150;
// How long the DICOM converter may run.
constexpr int kConverterMilliseconds = 1000;
// The parts of a word-processor export's bar: the two passes, the library's own pass, and its
// pictures of the pages.
constexpr int kWordExportPasses = 4;

// The hourglass while an export runs, and the run state's pass flags set for what follows the
// export whatever happens: clear after the report set's, the preview's after the preview's.
class ExportRun
{
public:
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
    char number[16];
    std::snprintf(number, sizeof number, "-%2.2d", page);
    return base + number + extension;
}

std::string PercentEncoded(const std::string& segment)
{
    return QUrl::toPercentEncoding(QString::fromStdString(segment)).toStdString();
}

void ProcessEventsOnce()
{
    QCoreApplication::processEvents();
}

std::string HtmlEscaped(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// A DICOM text value of one value (a backslash would start a second) in at most `length` bytes
// of whole characters: verifiers count the limits of the value kinds in bytes.
std::string DicomValue(const QString& text, int length)
{
    const QString plain = QString(text).replace(QLatin1Char('\\'), QLatin1Char('/'));
    std::string value;
    for (qsizetype at = 0; at < plain.size();) {
        const qsizetype size = plain.at(at).isHighSurrogate() && at + 1 < plain.size() ? 2 : 1;
        const std::string character = plain.mid(at, size).toStdString();
        if (value.size() + character.size() > static_cast<std::size_t>(length))
            break;
        value += character;
        at += size;
    }
    return value;
}

std::string DicomValue(const std::string& text, int length)
{
    return DicomValue(QString::fromStdString(text), length);
}

// "Family^Given^Middle" of a name held as surname, first name and patronymic between blanks
// (further words stay with the patronymic); the delimiters of the DICOM name form inside a word
// become blanks.
std::string DicomPersonName(const std::string& name)
{
    QString plain = QString::fromStdString(name);
    for (const QChar delimiter : { QLatin1Char('^'), QLatin1Char('='), QLatin1Char('\\') })
        plain.replace(delimiter, QLatin1Char(' '));
    const QStringList words = plain.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList components = words.mid(0, 2);
    if (words.size() > 2)
        components.append(words.mid(2).join(QLatin1Char(' ')));
    std::string value;
    for (const QString& component : components)
        value += (value.empty() ? "" : "^") + DicomValue(component, 64);
    return value;
}

} // namespace

TReportExporter::TReportExporter(gui::CompositeReport& composite, const TReportEnvironment& environment, double dpi,
    TExportPasses passes, std::function<void(const QString& text)> error)
    : m_composite(composite)
    , m_environment(environment)
    , m_dpi(dpi)
    , m_passes(passes)
    , m_error(std::move(error))
{
}

QString ReportWriteErrorText(const std::string& fileName)
{
    return QStringLiteral("Ошибка при записи файла ") + QString::fromStdString(fileName);
}

void TReportExporter::Error(int code) const
{
    // An export needs no printer, so the text of a failed preparation never asks for one.
    if (m_error)
        m_error(ReportErrorText(code, false, true));
}

void TReportExporter::WriteError(const std::string& fileName) const
{
    if (m_error)
        m_error(ReportWriteErrorText(fileName));
}

std::string TReportExporter::DocumentTitle() const
{
    const TResearch* study = m_environment.Study;
    if (study == nullptr)
        return "Отчет";
    return "Отчет по исследованию: " + MakeDisplayName(*study->Patient, study->Kind, study->StartTime);
}

bool TReportExporter::Prepare(bool wordExport)
{
    TReportRunState& run = *m_environment.Run;
    run.CurrentPage = 0;
    run.PreparedCount = 0;
    run.CountingPass = false;
    run.ExportPass = true;
    DescribeRunPrinter(run, m_environment.Printers);
    run.Resolution = m_dpi;
    if (m_passes == TExportPasses::PrepareOnce) {
        // The total of the preview's build holds: it was counted at this resolution.
        m_composite.Prepare(m_dpi);
        run.CurrentPage = 0;
        return !run.Cancelled;
    }
    IProgress* progress = m_environment.Progress;
    if (progress != nullptr) {
        progress->Open("Формирование отчета", 1, 3);
        // Two passes fill one bar; a word-processor export's bar also takes the library's own
        // pass and its pictures of the pages, and stays up for them (ExportRtf closes it).
        progress->BeginStep("Формирование отчета", 100, wordExport ? kWordExportPasses : 2);
    }
    m_composite.Prepare(m_dpi);
    run.TotalPages = run.CurrentPage;
    run.CurrentPage = 0;
    if (!run.Cancelled)
        m_composite.Prepare(m_dpi);
    // The word-processor library renders the report once more itself.
    if (wordExport)
        run.CurrentPage = 0;
    if (progress != nullptr && (!wordExport || run.Cancelled || m_composite.Forms().empty()))
        progress->Finish();
    return !run.Cancelled;
}

bool TReportExporter::Loaded(const TDllWrapper& library) const
{
    if (library.Module() == nullptr)
        Error(2);
    return library.Module() != nullptr;
}

bool TReportExporter::PrepareForms(bool wordExport, int emptyError)
{
    if (!Prepare(wordExport))
        return false;
    if (m_composite.Forms().empty()) {
        Error(emptyError);
        return false;
    }
    ProcessEventsOnce();
    return true;
}

bool TReportExporter::ExportPdf(const std::string& fileName)
{
    TLeaforaLibrary pdf;
    if (!Loaded(pdf))
        return false;
    ExportRun exportRun(*m_environment.Run, m_passes);
    if (!PrepareForms(false, m_passes == TExportPasses::PrepareOnce ? 2 : 0))
        return false;
    TPdfDocument* document = pdf.CreatePdf(fileName.c_str());
    if (document == nullptr) {
        WriteError(fileName);
        return false;
    }
    const std::string creator = CreatorText();
    const std::string title = DocumentTitle();
    TPdfOptions options;
    options.Creator = creator.c_str();
    options.Title = title.c_str();
    pdf.SetPdfOptions(document, &options);
    const gui::PageStore& pages = m_composite.Pages();
    for (int i = 0; i < pages.PageCount(); ++i) {
        const gui::StoredPage& page = pages.Page(i);
        const TPdfPage out { &page.Picture, page.Size.width() / 10.0, page.Size.height() / 10.0, page.Dpi };
        pdf.AddPdfPage(document, &out);
    }
    if (pdf.ClosePdf(document) == 0) {
        WriteError(fileName);
        return false;
    }
    return true;
}

bool TReportExporter::ExportRtf(const std::string& fileName, int code)
{
    TMetafoldLibrary word;
    if (!Loaded(word))
        return false;
    ExportRun exportRun(*m_environment.Run, m_passes);
    // The progress window stays up while the library renders the report, so that the window
    // answers and a cancel is heard to the end; it closes however the export ends.
    IProgress* progress = m_passes == TExportPasses::CountThenPrepare ? m_environment.Progress : nullptr;
    struct FinishAtEnd
    {
        IProgress* progress;
        ~FinishAtEnd()
        {
            if (progress != nullptr)
                progress->Finish();
        }
    } finishAtEnd { progress };
    if (!PrepareForms(true))
        return false;
    TReportRunState& run = *m_environment.Run;
    gui::WordExportPages pages(
        m_composite,
        [this, &run] {
            run.CurrentPage = 0;
            m_composite.Prepare(m_dpi);
            return !run.Cancelled && !m_composite.Forms().empty();
        },
        [progress, &run](int page, int count) {
            if (progress == nullptr || !progress->Visible())
                return true;
            progress->SetStepProgress(100 * (kWordExportPasses - 1) + 100 * page / count);
            run.Cancelled = progress->Cancelled();
            return !run.Cancelled;
        });
    TMetafoldInstance* instance = word.CreateInstance(0);
    word.SetOOCompatibleFlag(instance, code == 2 ? 1 : 0);
    const bool written = word.DoWordExport(instance, &pages, fileName.c_str()) != 0;
    word.DeleteInstance(instance);
    run.CurrentPage = 0;
    // A cancelled export ends without a file and without a message.
    if (!written && !run.Cancelled)
        WriteError(fileName);
    return written;
}

bool TReportExporter::ExportEmf(const std::string& fileName)
{
    const std::filesystem::path path(fileName);
    const std::string base = (path.parent_path() / path.stem()).string();
    const std::string extension = path.extension().string();
    ExportRun exportRun(*m_environment.Run, m_passes);
    if (!PrepareForms(false))
        return false;
    const gui::PageStore& pages = m_composite.Pages();
    for (int i = 0; i < pages.PageCount(); ++i) {
        const std::string page = PageFileName(base, i + 1, extension);
        if (!gui::WriteEmfPage(pages.Page(i), page)) {
            WriteError(page);
            return false;
        }
    }
    return true;
}

bool TReportExporter::ExportHtml(const std::string& fileName)
{
    const std::filesystem::path path(fileName);
    const std::string base = path.stem().string();
    const std::string folderName = base + ".files";
    const std::filesystem::path folder = path.parent_path() / folderName;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) {
        WriteError(fileName);
        return false;
    }
    ExportRun exportRun(*m_environment.Run, m_passes);
    if (!PrepareForms(false))
        return false;
    // Browsers here show no metafiles: the pages go in as PNG pictures. A page of its own kind
    // with its title and a text for each picture, so that readers and checkers need not guess.
    std::string html = "<!DOCTYPE html>\r\n<html lang=\"ru\">\r\n<head><meta charset=\"utf-8\"><title>"
        + HtmlEscaped(DocumentTitle())
        + "</title><style>img {border: 1px solid black; padding: 0.5cm;}</style></head>\r\n<body>\r\n";
    const gui::PageStore& pages = m_composite.Pages();
    for (int i = 0; i < pages.PageCount(); ++i) {
        const std::string picture = PageFileName(base, i + 1, ".png");
        if (!gui::WritePagePng(pages.Page(i), kHtmlPictureDpi, (folder / picture).string())) {
            WriteError(fileName);
            return false;
        }
        html += "<p><img src=\"" + PercentEncoded(folderName) + "/" + PercentEncoded(picture) + "\" alt=\"Страница "
            + std::to_string(i + 1) + " из " + std::to_string(pages.PageCount()) + "\"></p>\r\n";
    }
    html += "</body>\r\n</html>\r\n";
    if (!core::WriteFileAtomically(fileName, std::span(reinterpret_cast<const uint8_t*>(html.data()), html.size()))) {
        WriteError(fileName);
        return false;
    }
    return true;
}

bool TReportExporter::ExportDicom(const std::string& fileName, const std::string& converterProgram)
{
    const std::string pdf = MakeTempFileName("REP", ".pdf");
    if (pdf.empty()) {
        WriteError(fileName);
        return false;
    }
    struct TemporaryPdf
    {
        std::string path;
        ~TemporaryPdf() { ::unlink(path.c_str()); }
    } temporary { pdf };
    if (!ExportPdf(pdf))
        return false; // the PDF export said why

    // The converter gets an argument list: no name or date is ever read as an option or a
    // command. Names go in UTF-8, and the file says so. What the study knows goes where archives
    // and viewers look for it: the medical card as Patient ID (the study identifier, else the
    // study's UID, when there is none: archives refuse an empty one), the start as Study Date and
    // Time, the study identifier as Study ID. The study's own Study Instance UID and its reports'
    // Series Instance UID file every export of the study, again after a corrected conclusion,
    // under one study and one series; the converter makes a new SOP Instance UID for each.
    std::vector<std::string> arguments { "+t", DicomValue(DocumentTitle(), 1024) };
    if (const TResearch* study = m_environment.Study; study != nullptr) {
        const TPatient& patient = *study->Patient;
        const std::string name = DicomPersonName(patient.Name);
        if (!name.empty())
            arguments.insert(arguments.end(), { "+pn", name });
        std::string patientId = DicomValue(study->Journal->MedCard, 64);
        if (patientId.empty())
            patientId = DicomValue(study->Journal->Identifier, 64);
        if (patientId.empty())
            patientId = DicomStudyInstanceUid(study->StudyUuid);
        arguments.insert(arguments.end(), { "+pi", patientId });
        if (std::trunc(patient.BirthDate) != 0)
            arguments.insert(
                arguments.end(), { "+pb", core::FormatDateTime("yyyymmdd", std::trunc(patient.BirthDate)) });
        if (patient.Sex == 1 || patient.Sex == 2)
            arguments.insert(arguments.end(), { "+ps", patient.Sex == 1 ? "M" : "F" });
        if (study->StartTime != 0)
            arguments.insert(arguments.end(),
                { "-k", "0008,0020=" + core::FormatDateTime("yyyymmdd", study->StartTime), "-k",
                    "0008,0030=" + core::FormatDateTime("hhnnss", study->StartTime) });
        if (const std::string id = DicomValue(study->Journal->Identifier, 16); !id.empty())
            arguments.insert(arguments.end(), { "-k", "0020,0010=" + id });
        arguments.insert(arguments.end(),
            { "-k", "0020,000D=" + DicomStudyInstanceUid(study->StudyUuid), "-k",
                "0020,000E=" + DicomReportSeriesUid(study->StudyUuid) });
    }
    // The converter writes beside the target; an older file of that name survives a failure.
    core::PartFile part(fileName);
    if (part.Create() < 0) {
        WriteError(fileName);
        return false;
    }
    arguments.insert(arguments.end(), { "-k", "0008,0005=ISO_IR 192", pdf, part.PartName() });
    core::Process converter;
    bool converted = converter.Start(converterProgram, arguments) && converter.Wait(kConverterMilliseconds);
    if (!converted)
        converter.Kill();
    converted = converted && converter.ExitCode() == 0 && part.Commit(true);
    if (!converted) {
        part.Discard();
        WriteError(fileName);
    }
    return converted;
}

TReportExporter TReport::Exporter()
{
    return TReportExporter(Composite, m_environment, gui::PassResolution(m_printers), TExportPasses::CountThenPrepare,
        [this](const QString& text) { ShowReportMessage(m_messages, text); });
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

bool TReport::ExportJson(const std::string& fileName, bool flag)
{
    if (JsonExport && JsonExport(fileName, flag))
        return true;
    ShowReportMessage(m_messages, ReportWriteErrorText(fileName));
    return false;
}
