/*
 * Owns the report's forms, composes them into one document and sends it to the printer or to the
 * preview window. TReport keeps one form for each ReportForms entry, and AddReports, installed as
 * the composite's callback, selects those that the options and the study admit. PrintComposite
 * counts the pages, lets the user set up the printer, counts again if the resolution changed, and
 * only then prints. Its passes share one TReportRunState with the forms, so flags and counters
 * must be set before each Prepare. User messages go through the callbacks in TReportMessages.
 */
#include "reports/engine/report.h"

#include <QApplication>
#include <QMessageBox>
#include <QPrinter>

#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "foundation/fileutils.h"
#include "foundation/progress.h"
#include "foundation/sysutils.h"
#include "core/codepage.h"
#include "emias/jsoncreator.h"
#include "gui/report/preparedreport.h"
#include "gui/report/printerseam.h"
#include "reports/engine/previewwnd.h"
#include "study/patient/patient.h"
#include "study/research/research.h"

namespace {

// Override cursors form a stack in Qt, so a single restore could leave an outer hourglass in
// place; the loop empties the stack. The cast skips this when the running application object is
// not a QApplication, which has no cursors to restore.
void restoreCursor()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        while (QApplication::overrideCursor() != nullptr)
            QApplication::restoreOverrideCursor();
}

} // namespace

// An index outside the table throws std::out_of_range; a negative one becomes a very large
// unsigned value and throws as well.
QString ReportPageTitle(int index)
{
    return QString::fromUtf8(ReportForms.at(static_cast<std::size_t>(index)).Title);
}

// Code 0 and unknown codes share the default branch. The flag printersInstalled matters only there
// and only when printing; a failed preview without a printer still gives the general text.
QString ReportErrorText(int code, bool printing, bool printersInstalled)
{
    switch (code) {
    case 1:
        return QStringLiteral("В отчете нет ни одного раздела. Уточните структуру отчета");
    case 2:
        return QStringLiteral("Ошибка создания файла с отчетом");
    case 3:
        return QStringLiteral("Ошибка запуска Microsoft Word");
    default:
        return printing && !printersInstalled
            ? QStringLiteral("Принтер не установлен: напечатать отчет нельзя. Его можно просмотреть и сохранить в файл "
                             "(PDF); для печати установите принтер")
            : QStringLiteral("Ошибка формирования отчета");
    }
}

// False means a definite fault: printers are installed, the print system answered, and the current
// one is missing or cannot be opened. No printer at all gives true, since reports can still be
// viewed and saved.
bool CheckReportPrinter(const gui::PrinterSeam& printers, const TReportMessages& messages)
{
    // A scheduler that does not answer tells nothing of the printer: the program runs on, and a
    // print asks again.
    if (printers.InstalledPrinters().isEmpty() || printers.GaveUp())
        return true;
    // This query may itself run out of time, so GaveUp is tested again after it before a missing
    // printer is taken as a fault.
    const std::optional<gui::PrinterInfo> current = printers.CurrentPrinter();
    if ((current && current->CanOpen) || printers.GaveUp())
        return true;
    if (messages.Fatal)
        messages.Fatal(QStringLiteral("Ошибка инициализации ядра генератора отчетов. В системе в качестве\n"
                                      "текущего установлен некорректный или недоступный принтер.\n"
                                      "Проверьте настройку принтеров. Работа приложения будет завершена"),
            QStringLiteral("Ошибка запуска комплекса"));
    // The program cannot run its reports: a failure, not a normal end.
    if (messages.Exit)
        messages.Exit(1);
    // Reached when Exit is unset or returns; the program's own Exit callback ends the process
    // before this.
    return false;
}

namespace {

// One preparation of the composite at `dpi`: the page counter starts again, every form runs.
void preparePass(gui::CompositeReport& composite, TReportRunState& run, double dpi, bool counting)
{
    run.CountingPass = counting;
    run.ExportPass = false;
    // Restarting at zero lets the caller read the page total from this counter after a counting
    // pass.
    run.CurrentPage = 0;
    run.PreparedCount = 0;
    run.Resolution = dpi;
    composite.Prepare(dpi);
}

} // namespace

// Returns true only when the pages were printed. Cancelling, leaving the set-up and giving up on
// the printer return false without a message; a missing printer, an empty report and a failed
// print are reported.
bool PrintComposite(gui::CompositeReport& composite, TReportEnvironment& environment, gui::PrinterSeam& printers,
    const TReportMessages& messages, const QString& jobTitle, QWidget* parent, const TPageQuestion& question)
{
    TReportRunState& run = *environment.Run;
    auto error = [&](int code) {
        ShowReportMessage(messages, ReportErrorText(code, true, !printers.InstalledPrinters().isEmpty()));
    };
    printers.WaitIn(environment.Progress);
    // The query comes first because GaveUp tells whether it was answered. Without an answer an
    // empty list is no reason to report a missing printer.
    const bool installed = !printers.InstalledPrinters().isEmpty();
    if (printers.GaveUp())
        return false;
    if (!installed) {
        error(0);
        return false;
    }
    // The printer is described before the counting window opens: that window is not the one that
    // says the printer does not answer.
    const double described = DescribeRunPrinter(run, &printers);
    if (printers.GaveUp())
        return false;
    IProgress* progress = environment.Progress;
    if (progress != nullptr) {
        progress->Open("Формирование отчета", 1, 3);
        progress->BeginStep("Формирование отчета", 100, 1);
    }
    preparePass(composite, run, described, true);
    if (progress != nullptr) {
        progress->Finish();
        // The window leaves the screen now: the toolkit's set-up dialog asks the scheduler as it is
        // built, before the event loop runs again.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Tested before the empty-report check, so a pass the user stopped is not reported as a report
    // without sections.
    if (run.Cancelled)
        return false;
    if (composite.Forms().empty()) {
        error(1);
        return false;
    }
    // The counter began at zero for this pass, so where it stopped is the total: twelve pages
    // leave 12. The later printing pass restarts the counter but not TotalPages.
    run.TotalPages = run.CurrentPage;
    // Ask returns true to cancel. The limit itself is still allowed: with a limit of 20, a report
    // of 20 pages goes on and one of 21 asks.
    if (question.Ask && run.TotalPages > question.Limit && question.Ask(run.TotalPages)) {
        run.Cancelled = true;
        return false;
    }
    composite.JobTitle = jobTitle;
    const std::shared_ptr<QPrinter> made = printers.NewPrinter();
    if (made == nullptr || !composite.SetupPrinter(printers, *made, parent))
        return false;
    QPrinter& printer = *made;
    // The set-up may have chosen another printer: the print's forms read the one chosen.
    DescribeRunPrinter(run, &printers);
    if (printers.GaveUp())
        return false;
    const double dpi = printer.resolution();
    // Resolution still holds the value of the counting pass. If that was 300 and the chosen
    // printer has 600, the pages may break elsewhere, so the total has to be counted again.
    if (dpi != run.Resolution) {
        // Another printer was chosen: its pages are counted at its own resolution.
        preparePass(composite, run, dpi, true);
        run.TotalPages = run.CurrentPage;
        if (run.Cancelled)
            return false;
    }
    // The forms run once more, now knowing the total and that this pass is for printing; the
    // earlier passes only counted.
    preparePass(composite, run, dpi, false);
    const gui::PrintOutcome printed = composite.PrintPages(printer, progress, printers.HandOff());
    restoreCursor();
    // A print given up while the printer did not answer says nothing more.
    if (printed == gui::PrintOutcome::Failed)
        error(0);
    return printed == gui::PrintOutcome::Printed;
}

TReport::TReport(TReportEnvironment environment, gui::PrinterSeam& printers, TReportMessages messages)
    : m_environment(std::move(environment))
    , m_printers(printers)
    , m_messages(std::move(messages))
{
    // Must precede CreateReports, which hands this environment to the form factory.
    m_environment.Printers = &m_printers;
    // At the start nobody waits for the print system: the check goes without it once the bound has
    // passed. From here its waits show in the progress window.
    CheckReportPrinter(m_printers, m_messages);
    m_printers.WaitIn(m_environment.Progress);
    CreateReports();
    // The callback captures this object, and the JSON one below does too, so a TReport has to stay
    // at one address while they can be called.
    Composite.AddReports = [this](gui::CompositeReport& composite) { AddReports(composite); };
    Composite.Paper = QPageSize(QPageSize::A4);
    JsonExport = [this](const std::string& fileName, bool) {
        const TResearch* study = m_environment.Study;
        // The environment is read at the time of the export, not when the callback is set, so a
        // study assigned later is used. Without a study the export reports failure.
        if (study == nullptr)
            return false;
        TJsonCreator creator(*study);
        creator.Defaults = m_environment.Defaults;
        creator.VrsLibrary = m_environment.Vrs;
        creator.Settings = m_environment.Settings;
        creator.SupressTitle = m_environment.Options->JsonSupressTitle;
        creator.GraphFont = m_environment.Options->JsonGraphFont;
        return creator.Export(fileName);
    };
}

TReport::~TReport()
{
    // Only this process's private temporary folder is searched.
    const std::string folder = GetTempFolder();
    // With an empty folder the masks below would become relative and delete matching files in the
    // current directory.
    if (folder.empty())
        return;
    DeleteFilesByMask(folder + "QRP*.tmp", "");
    DeleteFilesByMask(folder + "REP*.rtf", "");
}

// A form and its descriptor share one index in m_forms and ReportForms, and AddReports relies on
// that pairing.
void TReport::CreateReports()
{
    for (std::size_t i = 0; i < m_forms.size(); ++i)
        m_forms[i] = CreateReportForm(ReportForms[i], m_environment);
}

// Replaces and destroys the form in this slot. The new one must not be null, because AddReports
// and ClearItems dereference every slot without a test.
void TReport::SetForm(int index, std::unique_ptr<TRootReport> form)
{
    m_forms.at(static_cast<std::size_t>(index)) = std::move(form);
}

void TReport::AddReports(gui::CompositeReport& composite)
{
    const TReportOptions& options = *m_environment.Options;
    int added = 0;
    for (std::size_t i = 0; i < m_forms.size(); ++i) {
        const TReportFormDesc& descriptor = ReportForms[i];
        TRootReport& form = *m_forms[i];
        // Runs before the filter, so a form is composed even when the options or the study then
        // leave it out of this report.
        if (descriptor.Compose != nullptr)
            descriptor.Compose(form);
        // Page is a pointer to a member of TReportOptions, so each descriptor names the option
        // that switches its own form. Both that option and the study must admit the form.
        if (!(options.*descriptor.Page) || !ReportFormShown(descriptor, m_environment.Study))
            continue;
        composite.Add(form);
        ++added;
    }
    // Composing starts a new run: a cancellation left by the previous one, for example a refused
    // page count, must not stop it.
    m_environment.Run->Cancelled = false;
    m_environment.Run->FormCount = added;
}

bool TReport::Print(QWidget* parent)
{
    QString title;
    if (m_environment.Study != nullptr)
        title = QString::fromStdString(m_environment.Study->Patient->GetShortName());
    return PrintComposite(Composite, m_environment, m_printers, m_messages, title, parent);
}

void TReport::ShowReportError(int code, bool printing) const
{
    ShowReportMessage(m_messages, ReportErrorText(code, printing, !m_printers.InstalledPrinters().isEmpty()));
}

void ShowReportMessage(const TReportMessages& messages, const QString& text)
{
    // Comes first so that the message box does not open under an hourglass left by the interrupted
    // work. This happens even when no Error callback is set.
    restoreCursor();
    if (messages.Error)
        messages.Error(text);
}

void TReport::Preview(QWidget* owner)
{
    try {
        TPreviewContext context = PreviewContext;
        // The converter is put into a local copy of the context, which leaves the stored
        // PreviewContext as it was.
        context.DicomConverter = DicomConverter;
        TPreviewWnd window(m_environment, m_printers, m_messages, owner, context);
        window.CastButton->setEnabled(true);
        window.ShowReportStructure = ShowReportStructure;
        // Set before ShowModal, because showing the window starts the build. The window borrows
        // the composite and is destroyed before this method ends.
        window.Report = &Composite;
        window.ShowModal();
    } catch (const std::exception&) {
        ShowReportError(0);
    }
}

bool TReport::OpenReportFile(const std::string& fileName, QWidget* owner)
{
    // The extension is compared in lower case, so ".PRP" is also read here as prepared pages;
    // other files go to the system's default application. The result tells whether the file was
    // opened.
    if (core::ToLowerUtf8(ExtractFileExt(fileName)) == ".prp")
        return PreviewReportFile(fileName, owner);
    ProgramLauncher& launcher = PreviewContext.Launcher != nullptr ? *PreviewContext.Launcher : SystemProgramLauncher();
    if (OpenWithDefaultApplication(fileName, launcher))
        return true;
    ShowReportMessage(m_messages, QStringLiteral("Просмотр отчета в выбранном формате невозможен"));
    return false;
}

bool TReport::PreviewReportFile(const std::string& fileName, QWidget* owner)
{
    const QString name = QString::fromStdString(ExtractFileName(fileName));
    gui::PageStore pages;
    gui::PreparedReportFault fault;
    if (!gui::ReadPreparedReport(fileName, pages, &fault, m_environment.Progress)) {
        // A reading the user stopped needs no message.
        if (fault.What != gui::PreparedReportFault::Kind::Cancelled)
            ShowReportMessage(m_messages,
                QStringLiteral("Ошибка загрузки файла отчета ") + name + QStringLiteral(": ")
                    + QString::fromStdString(gui::PreparedReportFaultText(fault)));
        return false;
    }
    // The converter is not added to the context here as in Preview, since the window does not
    // export loaded pages.
    TPreviewWnd window(m_environment, m_printers, m_messages, owner, PreviewContext);
    window.CastButton->setEnabled(false);
    // Moves the pages into the window, which leaves its Report null, so it shows them without a
    // layout pass.
    window.SetLoadedPages(std::move(pages));
    window.setWindowTitle(name);
    window.NoProgress = true;
    window.ShowModal();
    return true;
}

void TReport::ClearItems()
{
    // Covers every form, including those left out of the current report, so none keeps old items
    // for a later one.
    for (auto& form : m_forms)
        form->ClearItems();
}

// The program's boxes: the framework's error box and the system's for a fatal start.
TReportMessages ProgramReportMessages()
{
    TReportMessages m;
    m.Error = [](const QString& text) { ShowMessageWnd(text, QStringLiteral("Ошибка"), 1); };
    m.Fatal = [](const QString& text, const QString& caption) { QMessageBox::critical(nullptr, caption, text); };
    // std::exit does not unwind the stack, so the destructors of local objects in the callers do
    // not run.
    m.Exit = [](int code) { std::exit(code); };
    // Closing the box in any way other than Yes counts as a refusal.
    m.Ask = [](const QString& text, const QString& caption) { return ShowMessageWnd(text, caption, 8) == kMrYes; };
    return m;
}
