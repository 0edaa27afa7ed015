/*
 * Shows a report in a modal window and routes the user's commands to navigation, printing, export
 * and the external editor. The window has two sources, told apart by Report: a composite is laid
 * out by BuildPreview, while with a null Report the loaded m_pages are shown and printed as they
 * stand. The first show event runs FormShow, which builds with the preview hidden, and a short
 * timer then applies the zoom and page one. Layout passes talk to the forms through the run state
 * in m_environment, whose TotalPages also drives navigation. The exporters reuse m_dpi, so they
 * need a build first.
 */
#include "reports/engine/previewwnd.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "widgets/controls/fontdefence.h"
#include "foundation/fileutils.h"
#include "foundation/settings.h"
#include "foundation/sysutils.h"
#include "widgets/pagepieces/reviewform.h"
#include "core/codepage.h"
#include "core/termsignal.h"
#include "gui/report/compositereport.h"
#include "gui/report/pagepreview.h"
#include "gui/report/printerseam.h"
#include "study/patient/patient.h"
#include "study/research/research.h"
#include "study/research/studynames.h"

namespace {

// The position in this array is the row in ScaleCombo, so row 3 gives 150 percent. The two
// constants below are the rows that follow the percentages; a new percentage has to be added here
// and in the combo's list, and both constants moved up.
constexpr int kZoomPercents[] = { 50, 75, 100, 150, 200 };
constexpr int kZoomToWidth = 5;
constexpr int kZoomToPage = 6;
constexpr int kPreviewInset = 8;

// Caption and mask alternate, separated by bars. The mask only leads to a file name:
// SaveButtonClick picks the writer by the extension, so a format added here without a branch there
// would be written as PDF.
const char* const kSaveFilter = "Отчет в формате PDF (*.pdf)|*.pdf|Отчет в формате Microsoft Word (*.rtf)|*.rtf|"
                                "Отчет в формате OpenOffice.org (*.odt)|*.odt|Отчет в формате DICOM (*.dcm)|*.dcm|"
                                "Отчет в формате Metafile (*.emf)|*.emf|";

// The two buttons the style has no picture for, drawn at 16 x 16: a printer with its sheet, and a
// whole page inside a frame.
QIcon drawnIcon(bool printer)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(60, 60, 60));
    if (printer) {
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(QColor(150, 150, 150));
        p.drawRect(1, 6, 13, 6);
        p.setBrush(Qt::white);
        p.drawRect(4, 10, 7, 5);
    } else {
        p.drawRect(0, 0, 15, 15);
        p.setBrush(Qt::white);
        p.drawRect(4, 2, 7, 11);
        p.drawLine(6, 5, 9, 5);
        p.drawLine(6, 7, 9, 7);
        p.drawLine(6, 9, 9, 9);
    }
    return QIcon(pixmap);
}

// The tool bar owns the returned action. The object name is what lets a button be found as a named
// child, even where the window keeps no pointer to it.
QAction* addButton(QToolBar& bar, const QIcon& icon, const QString& hint, const char* name)
{
    QAction* action = bar.addAction(icon, hint);
    action->setObjectName(QString::fromLatin1(name));
    // The hint's short part (before "|") is the tooltip; these hints have no long part.
    action->setToolTip(hint);
    return action;
}

} // namespace

TPreviewWnd::TPreviewWnd(const TReportEnvironment& environment, gui::PrinterSeam& printers, TReportMessages messages,
    QWidget* owner, TPreviewContext context)
    : QDialog(owner)
    , m_environment(environment)
    , m_printers(printers)
    , m_messages(std::move(messages))
    , m_context(std::move(context))
{
    // Comes before the window's first question to the print system, so that waiting for an answer
    // shows in the progress window.
    m_printers.WaitIn(m_environment.Progress);
    setObjectName(QStringLiteral("PreviewWnd"));
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    setMinimumSize(kPreviewMinimumSize);
    resize(780, 720);
    setSizeGripEnabled(true);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    // The toolbar's buttons are named children; the window keeps those whose state it changes.
    auto* toolBar = new QToolBar(this);
    // Binds one button to one member function. The handler pointer is captured by value because
    // the connection outlives this lambda, and passing the window as context ends the connection
    // with it.
    const auto add
        = [this, toolBar](const QIcon& icon, const QString& hint, const char* name, void (TPreviewWnd::*click)()) {
              QAction* action = addButton(*toolBar, icon, hint, name);
              connect(action, &QAction::triggered, this, [this, click] { (this->*click)(); });
              return action;
          };
    const auto standard = [this](QStyle::StandardPixmap icon) { return style()->standardIcon(icon); };
    CastButton = add(standard(QStyle::SP_FileDialogDetailedView), QStringLiteral("Структура отчета"), "CastButton",
        &TPreviewWnd::CastButtonClick);
    toolBar->addSeparator();
    // The order matters: UpdateNavigation treats the first two entries as backward steps and the
    // last two as forward steps.
    m_steps = {
        add(standard(QStyle::SP_MediaSkipBackward), QStringLiteral("Первая страница"), "FirstButton",
            &TPreviewWnd::FirstButtonClick),
        add(standard(QStyle::SP_MediaSeekBackward), QStringLiteral("Предыдущая страница"), "PrevButton",
            &TPreviewWnd::PrevButtonClick),
        add(standard(QStyle::SP_MediaSeekForward), QStringLiteral("Следующая страница"), "NextButton",
            &TPreviewWnd::NextButtonClick),
        add(standard(QStyle::SP_MediaSkipForward), QStringLiteral("Последняя страница"), "LastButton",
            &TPreviewWnd::LastButtonClick),
    };
    toolBar->addSeparator();
    ScaleCombo = new QComboBox(toolBar);
    ScaleCombo->setObjectName(QStringLiteral("ScaleCombo"));
    ScaleCombo->setToolTip(QStringLiteral("Масштаб"));
    ScaleCombo->addItems(
        { QStringLiteral("50 %"), QStringLiteral("75 %"), QStringLiteral("100 %"), QStringLiteral("150 %"),
            QStringLiteral("200 %"), QStringLiteral("По ширине страницы"), QStringLiteral("Страница целиком") });
    ScaleCombo->setCurrentIndex(kPreviewDefaultZoom);
    toolBar->addWidget(ScaleCombo);
    auto* spacer = new QLabel(toolBar);
    spacer->setFixedWidth(4);
    toolBar->addWidget(spacer);
    add(drawnIcon(false), QStringLiteral("Страница целиком"), "PageButton", &TPreviewWnd::PageButtonClick);
    toolBar->addSeparator();
    EditButton = add(standard(QStyle::SP_FileDialogContentsView), QStringLiteral("Править в Microsoft Word"),
        "EditButton", &TPreviewWnd::EditButtonClick);
    // Editing and saving stay off until TimerTimer knows that a composite report, not a loaded
    // file, has been built.
    EditButton->setEnabled(false);
    SaveButton = add(standard(QStyle::SP_DialogSaveButton), QStringLiteral("Сохранить как файл"), "SaveButton",
        &TPreviewWnd::SaveButtonClick);
    SaveButton->setEnabled(false);
    toolBar->addSeparator();
    add(drawnIcon(true), QStringLiteral("Печать"), "PrintButton", &TPreviewWnd::PrintButtonClick);
    toolBar->addSeparator();
    add(standard(QStyle::SP_DialogCloseButton), QStringLiteral("Закрыть"), "CloseButton",
        &TPreviewWnd::CloseButtonClick);

    Preview = new gui::PagePreview(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    m_statusBar = new QStatusBar(this);
    m_statusBar->setSizeGripEnabled(false);
    QFont statusFont(QStringLiteral("Tahoma"));
    statusFont.setPixelSize(11);
    m_statusBar->setFont(statusFont);
    // The loop variable is a reference to the pointer, so the new labels land in m_panels itself.
    // The second panel gets stretch 1 and takes the width the first one leaves.
    for (QLabel*& panel : m_panels) {
        panel = new QLabel(m_statusBar);
        panel->setFrameShape(QFrame::StyledPanel);
        m_statusBar->addWidget(panel, panel == m_panels[1] ? 1 : 0);
    }
    m_panels[0]->setFixedWidth(200);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    auto* area = new QVBoxLayout;
    area->setContentsMargins(kPreviewInset, kPreviewInset - 1, kPreviewInset, kPreviewInset);
    area->addWidget(Preview);
    layout->addLayout(area, 1);
    layout->addWidget(m_statusBar);

    // A single shot is enough, since FormShow starts the timer once after a successful build.
    // Returning to the event loop first lets the window itself be painted before the page appears.
    Timer.setInterval(50);
    Timer.setSingleShot(true);
    connect(&Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    connect(ScaleCombo, &QComboBox::activated, this, [this](int index) { ScaleComboChange(index); });
    new TFontDefence(this);

    // Key preview: the window sees the navigation keys before the control that has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    // FormCreate: the stored zoom and placement.
    const TPreviewSettings settings = ReadPreviewSettings(Store());
    // Setting the index in code does not emit activated, so nothing is zoomed here; TimerTimer
    // applies this row once there are pages.
    ScaleCombo->setCurrentIndex(settings.ZoomIndex);
    StateRestored = settings.State.has_value();
    if (StateRestored)
        SavedState = *settings.State;
}

TPreviewWnd::~TPreviewWnd() = default;

TSettingsStore& TPreviewWnd::Store()
{
    return m_context.Store != nullptr ? *m_context.Store : ProcessSettingsStore();
}

// Clearing Report is what switches the window to the loaded pages: BuildPreview and the print,
// save and edit handlers all test it. Call this before the window is shown, because showing binds
// the preview to m_pages.
void TPreviewWnd::SetLoadedPages(gui::PageStore pages)
{
    Report = nullptr;
    m_pages = std::move(pages);
}

void TPreviewWnd::ShowModal()
{
    if (m_context.ShowModal)
        m_context.ShowModal(*this);
    else
        exec();
}

QString TPreviewWnd::PanelText(int panel) const
{
    return m_panels[panel]->text();
}

// The printer list is queried for each message because the general printing error has another text
// when no printer is installed.
void TPreviewWnd::ShowReportError(int code, bool printing)
{
    ShowReportMessage(m_messages, ReportErrorText(code, printing, !m_printers.InstalledPrinters().isEmpty()));
}

// Returns true once the preview is bound to m_pages. On false, ErrorShown tells the caller whether
// it still has to report the failure. A cancelled or empty build returns before m_pages is
// replaced, so the pages shown earlier remain.
bool TPreviewWnd::BuildPreview(bool quiet)
{
    ErrorShown = false;
    TReportRunState& run = *m_environment.Run;
    run.CountingPass = true;
    if (Report != nullptr) {
        // The run's printer data is refreshed on each build, but its resolution is taken only
        // while m_dpi is unset. A rebuild after a structure change therefore keeps the old
        // resolution, and PrintReport can impose another one by setting m_dpi beforehand.
        const double described = DescribeRunPrinter(run, &m_printers);
        if (m_dpi <= 0)
            m_dpi = described;
        // Remembered before the pages are replaced and set again afterwards, so a rebuild keeps
        // the reader's place.
        const int page = Preview->PageNumber();
        TPreviewBuild built;
        {
            // The optional holds the hourglass only for a quiet build. Its block ends before the
            // results are examined, so the cursor object is gone by the time a message opens.
            std::optional<TBusyCursor> busy;
            if (quiet)
                busy.emplace();
            TPreviewBuildProgress progress(quiet ? nullptr : m_environment.Progress, OnPageCount);
            built = BuildPreviewPages(*Report, run, &progress, m_dpi, PageWarnLimit);
        }
        // No message is shown here, yet ErrorShown is set: the user knows of the cancellation, and
        // the flag keeps FormShow and PrintReport from adding a general error.
        if (built == TPreviewBuild::Cancelled) {
            ErrorShown = true;
            return false;
        }
        if (built == TPreviewBuild::NoForms) {
            ShowReportError(1);
            ErrorShown = true;
            return false;
        }
        // QPicture shares its data: the copy is cheap, and the writers' later passes leave the
        // pages on the screen as built.
        m_pages = Report->Pages();
        Preview->SetPages(&m_pages);
        Preview->SetPageNumber(page);
    } else {
        // No counting pass runs for loaded pages, so the total comes from the store. The
        // navigation and the last-page button read it from the run state in both modes.
        run.TotalPages = m_pages.PageCount();
        Preview->SetPages(&m_pages);
    }
    Preview->viewport()->update();
    m_panels[1]->setText(QStringLiteral("Всего страниц в отчете: %1").arg(run.TotalPages));
    return true;
}

// Has to follow every change of page or page total, as the buttons and the first panel do not
// follow the preview by themselves.
void TPreviewWnd::UpdateNavigation()
{
    const int page = Preview->PageNumber();
    const TPreviewNavigation navigation = PreviewNavigation(page, m_environment.Run->TotalPages);
    for (std::size_t step = 0; step < m_steps.size(); ++step)
        m_steps[step]->setEnabled(step < 2 ? navigation.Backward : navigation.Forward);
    m_panels[0]->setText(QStringLiteral("Текущая страница: %1").arg(page));
}

void TPreviewWnd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can receive several show events; the pages are built and the placement is applied
    // on the first one only.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TPreviewWnd::FormShow()
{
    Preview->hide();
    if (BuildPreview(NoProgress)) {
        Timer.start();
    } else {
        // ErrorShown is false here only when the build gave no reason of its own, so the user sees
        // one message at most.
        if (!ErrorShown)
            ShowReportError(0);
        // The rejection is queued because this code runs inside the show event, before exec has
        // entered its event loop. A direct call would hide the window with no loop yet to end, and
        // exec would then go on waiting.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
    if (StateRestored)
        ApplyWindowState(*this, SavedState);
}

// Finishes the opening begun by FormShow. The zoom is applied after the preview becomes visible,
// then the first page is chosen, and the buttons are updated last because they depend on the page
// number.
void TPreviewWnd::TimerTimer()
{
    Timer.stop();
    Preview->show();
    ScaleComboChange(ScaleCombo->currentIndex());
    Preview->SetPageNumber(1);
    UpdateNavigation();
    // The argument 1 is the same editor code that EditButtonClick passes to OpenInEditor, so the
    // button is enabled for the editor that will be started.
    EditButton->setEnabled(Report != nullptr && IsEditorInstalled(1));
    SaveButton->setEnabled(Report != nullptr);
}

void TPreviewWnd::CastButtonClick()
{
    // An unset callback or a dialog closed without Ok leaves the pages as they are. After Ok the
    // composite is built again, and the navigation follows because the total may have changed.
    if (ShowReportStructure && ShowReportStructure()) {
        BuildPreview(NoProgress);
        UpdateNavigation();
    }
}

void TPreviewWnd::FirstButtonClick()
{
    Preview->SetPageNumber(1);
    UpdateNavigation();
}

// The Page Up key also comes here, whatever the button's state, so on page 1 the value passed is
// 0. The range is left to SetPageNumber, and UpdateNavigation then reads back the page it settled
// on.
void TPreviewWnd::PrevButtonClick()
{
    Preview->SetPageNumber(Preview->PageNumber() - 1);
    UpdateNavigation();
}

void TPreviewWnd::NextButtonClick()
{
    Preview->SetPageNumber(Preview->PageNumber() + 1);
    UpdateNavigation();
}

void TPreviewWnd::LastButtonClick()
{
    Preview->SetPageNumber(m_environment.Run->TotalPages);
    UpdateNavigation();
}

// Takes a ScaleCombo row, not a percentage: row 2 sets 100 percent, row 5 fits the width and row 6
// the whole page. Any other value, such as -1 for no selection, leaves the zoom unchanged.
void TPreviewWnd::ScaleComboChange(int index)
{
    if (index >= 0 && index < kZoomToWidth)
        Preview->SetZoom(kZoomPercents[index]);
    else if (index == kZoomToWidth)
        Preview->ZoomToWidth();
    else if (index == kZoomToPage)
        Preview->ZoomToFit();
}

// Both steps are needed: the first only moves the combo, since a change made in code does not emit
// activated, and the second applies the zoom. FormClose will store this row as the user's choice.
void TPreviewWnd::PageButtonClick()
{
    ScaleCombo->setCurrentIndex(kZoomToPage);
    ScaleComboChange(kZoomToPage);
}

void TPreviewWnd::CloseButtonClick()
{
    // Closing a visible dialog goes through reject to done, so this path also stores the settings
    // in FormClose.
    close();
}

// Shared by keyPressEvent and eventFilter. True means the key has been used and must go no
// further; an arrow moves its scroll bar by one ScrollIncrement, and the bar keeps the value
// within its range.
bool TPreviewWnd::FormKeyDown(int key)
{
    auto scroll
        = [](QScrollBar* bar, int steps) { bar->setValue(bar->value() + steps * gui::PagePreview::ScrollIncrement); };
    switch (key) {
    case Qt::Key_PageUp:
        PrevButtonClick();
        return true;
    case Qt::Key_PageDown:
        NextButtonClick();
        return true;
    case Qt::Key_End:
        LastButtonClick();
        return true;
    case Qt::Key_Home:
        FirstButtonClick();
        return true;
    case Qt::Key_Left:
        scroll(Preview->horizontalScrollBar(), -1);
        return true;
    case Qt::Key_Right:
        scroll(Preview->horizontalScrollBar(), 1);
        return true;
    case Qt::Key_Up:
        scroll(Preview->verticalScrollBar(), -1);
        return true;
    case Qt::Key_Down:
        scroll(Preview->verticalScrollBar(), 1);
        return true;
    default:
        return false;
    }
}

// Serves keys that reach the window itself. Unused keys go on to QDialog, which is what keeps
// Escape closing the window.
void TPreviewWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier && FormKeyDown(event->key()))
        return;
    QDialog::keyPressEvent(event);
}

// Returning true keeps the key from the focused child, so Up and Down scroll the page instead of
// changing the row in ScaleCombo. A key with a modifier such as Shift or Ctrl is left to the
// child.
bool TPreviewWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier && FormKeyDown(key->key()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPreviewWnd::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    StatusBarResize();
}

void TPreviewWnd::StatusBarResize()
{
    // Half the bar, rounded down: a width of 781 gives 390. The lower bound of 1 keeps the panel
    // from being given zero width when the bar is very narrow.
    m_panels[0]->setFixedWidth(std::max(1, m_statusBar->width() / 2));
}

// Accepting and rejecting both end here. The settings are stored before the base call hides the
// window, while its placement is still the one the user sees.
void TPreviewWnd::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TPreviewWnd::FormClose()
{
    // done can be called more than once, and the zoom and placement are written only the first
    // time.
    if (m_closed)
        return;
    m_closed = true;
    SavedState = WindowStateOf(*this);
    WritePreviewSettings(Store(), ScaleCombo->currentIndex(), SavedState);
}

// The list is read before GaveUp is tested, because an empty list from a print system that did not
// answer does not prove that no printer is installed. In that case the method ends without a
// message.
void TPreviewWnd::PrintButtonClick()
{
    const bool installed = !m_printers.InstalledPrinters().isEmpty();
    if (m_printers.GaveUp())
        return;
    if (!installed) {
        ShowReportError(0, true);
        return;
    }
    if (Report != nullptr)
        PrintReport();
    else
        PrintLoadedPages();
}

// Prints the composite after the set-up dialog, first rebuilding the preview when the chosen
// printer changes the layout. Giving up on the printer or leaving the set-up ends it silently.
void TPreviewWnd::PrintReport()
{
    TReportRunState& run = *m_environment.Run;
    // Taken before the set-up dialog, so that the choice made there can be compared with it.
    const std::optional<gui::PrinterInfo> before = m_printers.CurrentPrinter();
    if (m_printers.GaveUp())
        return;
    if (const TResearch* study = m_environment.Study; study != nullptr)
        Report->JobTitle = QString::fromStdString(study->Patient->GetShortName());
    const std::shared_ptr<QPrinter> made = m_printers.NewPrinter();
    if (made == nullptr || !Report->SetupPrinter(m_printers, *made, this))
        return;
    QPrinter& printer = *made;
    DescribeRunPrinter(run, &m_printers); // the print's forms read the printer chosen
    if (m_printers.GaveUp())
        return;
    const std::optional<gui::PrinterInfo> after = run.Printer;
    // A missing printer counts as an empty name, so none before and none after is no change.
    const bool otherPrinter = (before ? before->Name : QString()) != (after ? after->Name : QString());
    // Either difference is enough: pages laid out at 300 for a printer set to 600 are built again
    // even if its name is the same.
    if (otherPrinter || printer.resolution() != m_dpi) {
        // Pages counted for another printer would give its totals: count again for this one.
        m_dpi = printer.resolution();
        if (!BuildPreview(true)) {
            if (!ErrorShown)
                ShowReportError(0, true);
            return;
        }
        UpdateNavigation();
    }
    gui::PrintOutcome printed = gui::PrintOutcome::Failed;
    bool empty = false;
    {
        TBusyCursor busy;
        // The forms read these values during Prepare: this pass is for paper, its page counter
        // starts again at zero, and TotalPages keeps the total already counted. CountingPass goes
        // back to true below, even when nothing was printed.
        run.CountingPass = false;
        run.ExportPass = false;
        run.CurrentPage = 0;
        run.Resolution = m_dpi;
        Report->Paper = QPageSize(QPageSize::A4);
        Report->Prepare(m_dpi);
        // The forms are composed again: the report may have lost them since it was built.
        empty = Report->Forms().empty();
        // A pass without forms or one that was cancelled is not sent to the printer. The outcome
        // then keeps its initial Failed value, and the empty flag selects the message about
        // missing sections.
        if (!empty && !run.Cancelled)
            printed = Report->PrintPages(printer, m_environment.Progress, m_printers.HandOff());
        run.CountingPass = true;
    }
    // A print given up while the printer did not answer says nothing more.
    if (printed == gui::PrintOutcome::Failed)
        ShowReportError(empty ? 1 : 0, true);
}

// Prints m_pages as stored, with no layout pass, so a change of printer needs no recount here.
void TPreviewWnd::PrintLoadedPages()
{
    const std::shared_ptr<QPrinter> made = m_printers.NewPrinter();
    if (made == nullptr)
        return;
    QPrinter& printer = *made;
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    printer.setDocName(windowTitle());
    if (!m_printers.Setup(printer, this))
        return;
    // Set again after Setup, so that the page origin is the corner of the sheet and not of the
    // printable area, whatever the set-up left in the printer.
    printer.setFullPage(true);
    // A file may ask for minutes of painting: it prints under the progress window, which stops it.
    const gui::PrintResult printed = gui::PrintPageStore(
        m_pages, printer, m_environment.Progress, gui::PrintWindow::Throughout, m_printers.HandOff());
    if (printed.Outcome == gui::PrintOutcome::Failed)
        ShowReportError(0, true);
}

// Dereferences Report, so it must not be called for a loaded file. The message callback captures
// the window, and the callers use the exporter as a temporary that does not outlive it.
TReportExporter TPreviewWnd::Exporter()
{
    return TReportExporter(*Report, m_environment, m_dpi, TExportPasses::PrepareOnce,
        [this](const QString& text) { ShowReportMessage(m_messages, text); });
}

// The end of the session waits for an export the user started: only the user stops it.
void TPreviewWnd::SavePdf(const std::string& fileName)
{
    const core::FinishBeforeEnding finishing;
    Exporter().ExportPdf(fileName);
}

void TPreviewWnd::SaveRtf(const std::string& fileName, int code)
{
    const core::FinishBeforeEnding finishing;
    Exporter().ExportRtf(fileName, code);
}

void TPreviewWnd::SaveEmf(const std::string& fileName)
{
    const core::FinishBeforeEnding finishing;
    Exporter().ExportEmf(fileName);
}

void TPreviewWnd::SaveDicom(const std::string& fileName)
{
    const core::FinishBeforeEnding finishing;
    Exporter().ExportDicom(fileName, m_context.DicomConverter);
}

void TPreviewWnd::EditButtonClick()
{
    if (Report == nullptr)
        return;
    // The prefix and extension match the REP*.rtf mask that TReport's destructor deletes. The file
    // has to stay after this method returns, because the editor opens it on its own.
    const std::string file = MakeTempFileName("REP", ".rtf");
    if (file.empty()) {
        ShowReportError(2);
        return;
    }
    if (!Exporter().ExportRtf(file, 1))
        return; // the writer said why
    ProgramLauncher& launcher = m_context.Launcher != nullptr ? *m_context.Launcher : SystemProgramLauncher();
    if (!OpenInEditor(1, file, launcher))
        ShowReportError(3);
}

void TPreviewWnd::SaveButtonClick()
{
    if (Report == nullptr)
        return;
    std::string fileName;
    // Proposes a name built from the patient and the study; without a study the dialog starts with
    // an empty name.
    if (const TResearch* study = m_environment.Study; study != nullptr)
        fileName = MakeDisplayName(*study->Patient, study->Kind, study->StartTime);
    const std::string title = "Сохранение отчета в файле";
    const bool chosen = m_context.SaveDialog
        ? ExecuteFileDialog(this, fileName, kSaveFilter, "pdf", title, "", true, Store(), m_context.SaveDialog)
        : ExecuteFileDialog(this, fileName, kSaveFilter, "pdf", title, "", true);
    if (!chosen)
        return;
    // Lower case makes "A.RTF" choose the same writer as "a.rtf". A missing or unknown extension
    // falls through to PDF, and the file name itself is passed on unchanged.
    const std::string extension = core::ToLowerUtf8(ExtractFileExt(fileName));
    if (extension == ".rtf")
        SaveRtf(fileName, 1);
    else if (extension == ".odt")
        SaveRtf(fileName, 2);
    else if (extension == ".dcm")
        SaveDicom(fileName);
    else if (extension == ".emf")
        SaveEmf(fileName);
    else
        SavePdf(fileName);
}
