/*
 * Runs the clear-memory dialog: waits for a device, shows what it holds and erases it on "Ok". The
 * first showing starts the polling; each tick tries the recorder, then the oximeter, and the first
 * one found ends the polling and fills the grid. "Ok" is then enabled, except for a recorder
 * without its card, and a click goes to the device that was found. EmbeddedMode and the two
 * records must be set before the first tick, and the mode before the first showing, which fixes
 * the size and the way of polling.
 */
#include "recorder/clearmonwnd.h"

#include <cstring>
#include <span>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>

#include "dialogs/common/progresswnd.h"
#include "foundation/appsettings.h"
#include "recorder/deviceconnector.h"
#include "recorder/dvxbinding.h"
#include "recorder/recorderinfogrid.h"
#include "widgets/kit/messagewnd.h"

namespace {

constexpr int clearMonWidth = 340;
constexpr int clearMonHeight = 212;
constexpr int clearMonEmbeddedHeight = 193;

// The progress the erase reports to: the library calls back without a context, and one erase runs
// at a time, on the user-interface thread.
IProgress* g_clearProgress = nullptr;

QPixmap clearMonIcon(const QWidget& window, QStyle::StandardPixmap icon)
{
    return window.style()->standardIcon(icon).pixmap(32, 32);
}

} // namespace

TClearMonWnd::TClearMonWnd(const TPageContext& context, IDvx& dvx, QWidget* parent)
    : TClearMonWnd(context, dvx, TOximeter::DefaultLibraryName, parent)
{
}

TClearMonWnd::TClearMonWnd(const TPageContext& context, IDvx& dvx, const std::string& oximeterLibrary, QWidget* parent)
    : TDevicePollWnd(context, dvx, oximeterLibrary, QStringLiteral("ClearMonWnd"), QStringLiteral("Очистка памяти"),
        QSize(clearMonWidth, clearMonHeight), parent)
{
    // The grid is 4 * 17 + 2 = 70 high and starts at 50, so it ends at 120, just above the
    // question at 124. More rows would need the question and the window height moved as well.
    MakeInfoPanel(this, QStyle::SP_MessageBoxWarning, QRect(52, 8, clearMonWidth - 64, 36), ClearMonRowCount, 17,
        QRect(12, 50, clearMonWidth - 24, ClearMonRowCount * 17 + 2));
    InfoGrid->setColumnWidth(0, 130);
    InfoGrid->horizontalHeader()->setStretchLastSection(true);

    QstLabel = new QLabel(this);
    QstLabel->setObjectName(QStringLiteral("QstLabel"));
    QstLabel->setGeometry(12, 124, clearMonWidth - 24, 20);
    QstLabel->setAlignment(Qt::AlignCenter);

    // The buttons sit on the embedded height; the status bar takes the rest in normal mode.
    setFixedSize(clearMonWidth, clearMonEmbeddedHeight);
    makeOkCancel();
    setFixedSize(clearMonWidth, clearMonHeight);
    // Stays disabled until readRecorder or readOximeter has shown what would be erased.
    ButtonOk->setEnabled(false);

    makeStatusBar(clearMonEmbeddedHeight, clearMonWidth, clearMonHeight - clearMonEmbeddedHeight);

    // Writes to InfoLabel, InfoGrid and QstLabel, so it has to follow their creation.
    showContents(ClearMonInitialContents());
    restorePlacement();
}

// A window that was never shown started no search and has nothing to stop. In embedded mode the
// caller still uses the open recorder, so the connector is left running.
TClearMonWnd::~TClearMonWnd()
{
    // FormDestroy; the placement is stored by the base.
    if (m_shown && !EmbeddedMode)
        StopDeviceConnector();
}

void TClearMonWnd::showEvent(QShowEvent* event)
{
    // FormShow runs at the first showing only, so the base's showing (which runs it at every one)
    // is passed over.
    if (!m_shown)
        FormShow();
    QDialog::showEvent(event);
}

void TClearMonWnd::FormShow()
{
    // Keeps later showings from starting the search again and tells the destructor that there is
    // one to stop.
    m_shown = true;
    StatusBar->setVisible(!EmbeddedMode);
    // The size is settled here and not in the constructor, because the caller sets EmbeddedMode
    // after construction.
    setFixedSize(clearMonWidth, EmbeddedMode ? clearMonEmbeddedHeight : clearMonHeight);
    if (EmbeddedMode) {
        // The recorder is open already, so the timer ticks without a search; the reading still
        // goes through TimerTimer, as in normal mode.
        Timer->setInterval(100);
        Timer->start();
    } else {
        StartDeviceSearch(*Timer, m_dvx, this, m_context.Settings.FastBtInquiry);
    }
}

void TClearMonWnd::TimerTimer()
{
    QString status;
    // The recorder has precedence: the oximeter is tried in a tick that found no recorder, and
    // opened only if its library is loaded. Both successful branches stop the timer before
    // reading, so a later tick cannot read the device a second time.
    if (DevicePollTick(*Timer, m_dvx, status)) {
        Timer->stop();
        readRecorder();
    } else if (Oximeter->Loaded() && Oximeter->OxiOpenDevice()) {
        Timer->stop();
        readOximeter();
    } else {
        setStatus(status);
    }
}

// In embedded mode a positive duration in the caller's set-up stands for a held study. The records
// must be complete before the ECG flag is adjusted, and the flag adjusted before the contents are
// built.
void TClearMonWnd::readRecorder()
{
    // Embedded, the caller has read the records already.
    const bool full = EmbeddedMode ? DesktopInfo.DurationMinutes > 0 : readRecorderRecords();
    ClearMonReceivableSetup(DesktopInfo);
    const TClearMonContents contents = ClearMonRecorderContents(DeviceInfo, DesktopInfo, full);
    showContents(contents);
    // With the card missing the icon turns to an error and "Ok" stays disabled, but the link is
    // still put to idle below.
    if (contents.CardMissing)
        IcoImage->setPixmap(clearMonIcon(*this, QStyle::SP_MessageBoxCritical));
    m_dvx.DvxFreezeDevice();
    if (!contents.CardMissing)
        enableOk();
}

void TClearMonWnd::readOximeter()
{
    showContents(ClearMonOximeterContents(takeOximeter(!EmbeddedMode)));
    enableOk();
}

void TClearMonWnd::ButtonOkClick()
{
    // An oximeter that is online takes the whole click; the recorder's path below is then not
    // reached.
    if (oximeterOnline()) {
        finishOximeter(
            [this] { Oximeter->OxiClearMemory(); }, QStringLiteral("Ошибка при очистке памяти пульсоксиметра"));
        return;
    }
    if (!recorderMayWrite())
        return;

    const int result = eraseRecorder();
    // -6 gets its own message, since the erase is unsupported here and did not merely fail. The
    // window closes with 2, as for any other memory left unerased.
    if (result == -6) {
        m_context.Dialogs.ShowMessage(
            QStringLiteral("Для этого монитора либо при таком подключении\nочистка памяти не поддерживается"),
            QStringLiteral("Ошибка"), 0);
        done(2);
        return;
    }
    closeWith(result == 0, QStringLiteral("Ошибка при очистке памяти монитора"));
}

// Returns the library's last error, 0 for success. The progress pointer is set before the callback
// is handed over and cleared after the link goes idle, so a report during the erase finds its
// target and a later one is ignored.
int TClearMonWnd::eraseRecorder()
{
    // Keeps a second click from starting another erase while this one runs. It is not enabled
    // again here, because ButtonOkClick goes on to close the window.
    ButtonOk->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    IProgress& progress = m_context.Progress;
    g_clearProgress = &progress;
    m_dvx.DvxClearInfo(&TClearMonWnd::ClearProgressCallback);
    m_dvx.DvxClearMemory();
    // Taken before the link goes idle, so that nothing the idle step does can hide a failed erase.
    const int result = m_dvx.DvxLastError();
    m_dvx.DvxFreezeDevice();
    g_clearProgress = nullptr;
    progress.Finish();
    // Undoes what ClearProgressCallback did to the shared progress window; otherwise the next
    // operation using it would have no working cancel. Another IProgress implementation is simply
    // skipped by the cast.
    if (auto* window = dynamic_cast<TProgressWnd*>(&progress))
        window->SetCancelDisabled(false);
    QApplication::restoreOverrideCursor();
    return result;
}

void TClearMonWnd::ClearProgressCallback(int percent)
{
    IProgress* progress = g_clearProgress;
    if (progress == nullptr)
        return;
    // The progress opens at the first report and not when the erase starts. Later reports find it
    // visible and only move the percentage.
    if (!progress->Visible()) {
        progress->Open("Очистка памяти", 0, 4);
        // The erase cannot be stopped half-way.
        if (auto* window = dynamic_cast<TProgressWnd*>(progress))
            window->SetCancelDisabled(true);
        progress->BeginStep("Очистка памяти монитора", 100, 1);
    }
    progress->SetStepProgress(percent);
}

void TClearMonWnd::showContents(const TClearMonContents& contents)
{
    InfoLabel->setText(contents.Info);
    QstLabel->setText(contents.Question);
    for (int row = 0; row < ClearMonRowCount; ++row) {
        // The table owns its items and deletes the one replaced, so showing new contents
        // repeatedly leaks nothing.
        InfoGrid->setItem(row, 0, new QTableWidgetItem(contents.Titles[row]));
        InfoGrid->setItem(row, 1, new QTableWidgetItem(contents.Values[row]));
    }
}
