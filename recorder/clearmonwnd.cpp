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
    : TFixedDialog(context.Settings, QStringLiteral("ClearMonWnd"), QStringLiteral("Очистка памяти"),
        QSize(clearMonWidth, clearMonHeight), parent)
    , Oximeter(std::make_unique<TOximeter>(oximeterLibrary))
    , m_context(context)
    , m_dvx(dvx)
{
    IcoImage = new QLabel(this);
    IcoImage->setObjectName(QStringLiteral("IcoImage"));
    IcoImage->setGeometry(12, 10, 32, 32);
    IcoImage->setPixmap(clearMonIcon(*this, QStyle::SP_MessageBoxWarning));

    InfoLabel = new QLabel(this);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->setGeometry(52, 8, clearMonWidth - 64, 36);
    InfoLabel->setAlignment(Qt::AlignCenter);
    InfoLabel->setWordWrap(true);

    InfoGrid = new QTableWidget(ClearMonRowCount, 2, this);
    InfoGrid->setObjectName(QStringLiteral("InfoGrid"));
    InfoGrid->setGeometry(12, 50, clearMonWidth - 24, ClearMonRowCount * 17 + 2);
    InfoGrid->horizontalHeader()->hide();
    InfoGrid->verticalHeader()->hide();
    InfoGrid->verticalHeader()->setMinimumSectionSize(17);
    InfoGrid->verticalHeader()->setDefaultSectionSize(17);
    InfoGrid->setColumnWidth(0, 130);
    InfoGrid->horizontalHeader()->setStretchLastSection(true);
    InfoGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    InfoGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    InfoGrid->setItemDelegate(new TRecorderInfoCellPainter(InfoGrid));
    InfoGrid->setEnabled(false);

    QstLabel = new QLabel(this);
    QstLabel->setObjectName(QStringLiteral("QstLabel"));
    QstLabel->setGeometry(12, 124, clearMonWidth - 24, 20);
    QstLabel->setAlignment(Qt::AlignCenter);

    // The buttons sit on the embedded height; the status bar takes the rest in normal mode.
    setFixedSize(clearMonWidth, clearMonEmbeddedHeight);
    makeOkCancel();
    setFixedSize(clearMonWidth, clearMonHeight);
    ButtonOk->setEnabled(false);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setGeometry(0, clearMonEmbeddedHeight, clearMonWidth, clearMonHeight - clearMonEmbeddedHeight);

    Timer = new TDeviceTimer(this);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });

    showContents(ClearMonInitialContents());
    restorePlacement();
}

TClearMonWnd::~TClearMonWnd()
{
    // FormDestroy; the placement is stored by the base.
    if (m_shown && !EmbeddedMode)
        StopDeviceConnector();
}

void TClearMonWnd::showEvent(QShowEvent* event)
{
    if (!m_shown)
        FormShow();
    TFixedDialog::showEvent(event);
}

void TClearMonWnd::FormShow()
{
    m_shown = true;
    m_closed = false;
    StatusBar->setVisible(!EmbeddedMode);
    setFixedSize(clearMonWidth, EmbeddedMode ? clearMonEmbeddedHeight : clearMonHeight);
    if (EmbeddedMode) {
        Timer->setInterval(100);
        Timer->start();
    } else {
        StartDeviceSearch(*Timer, m_dvx, this, m_context.Settings.FastBtInquiry);
    }
}

void TClearMonWnd::done(int result)
{
    FormClose();
    TFixedDialog::done(result);
}

void TClearMonWnd::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    Timer->stop();
    if (EmbeddedMode)
        return;
    m_dvx.DvxCloseDevice();
    if (Oximeter->Loaded() && Oximeter->OxiDeviceOnline()) {
        Oximeter->OxiKeepAlive(0);
        Oximeter->OxiCloseDevice();
    }
}

void TClearMonWnd::TimerTimer()
{
    QString status;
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

void TClearMonWnd::readRecorder()
{
    bool full = false;
    if (EmbeddedMode) {
        full = DesktopInfo.DurationMinutes > 0;
    } else {
        m_dvx.DvxDeviceInfo(&DeviceInfo);
        setStatus(RecorderStatusText(DeviceInfo, true));
        // Only the status is to show now: a click taken here would act on a half-read recorder.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_dvx.DvxGetDesktop(&DesktopInfo);
        setStatus(RecorderStatusText(DeviceInfo, false));
        full = m_dvx.DvxMemoryFull();
        if (m_dvx.DvxLastError() != 0)
            full = DesktopInfo.DurationMinutes > 0;
    }
    ClearMonReceivableSetup(DesktopInfo);
    const TClearMonContents contents = ClearMonRecorderContents(DeviceInfo, DesktopInfo, full);
    showContents(contents);
    if (contents.CardMissing)
        IcoImage->setPixmap(clearMonIcon(*this, QStyle::SP_MessageBoxCritical));
    m_dvx.DvxFreezeDevice();
    if (!contents.CardMissing)
        enableOk();
}

void TClearMonWnd::readOximeter()
{
    OxiInfo info {};
    Oximeter->ReadInfo(info);
    if (!EmbeddedMode)
        setStatus(QStringLiteral(" Пульсоксиметр: ") + QString::fromStdString(OxiModelName(info)));
    showContents(ClearMonOximeterContents(info));
    Oximeter->OxiKeepAlive(1);
    enableOk();
}

void TClearMonWnd::ButtonOkClick()
{
    const QString error = QStringLiteral("Ошибка");
    if (Oximeter->Loaded() && Oximeter->OxiDeviceOnline()) {
        ButtonOk->setEnabled(false);
        Oximeter->OxiKeepAlive(0);
        Oximeter->OxiClearMemory();
        if (Oximeter->LastError() != 0) {
            m_context.Dialogs.ShowMessage(QStringLiteral("Ошибка при очистке памяти пульсоксиметра"), error, 1);
            done(2);
            return;
        }
        done(1);
        return;
    }

    if (RecorderSwapped(m_dvx, DeviceInfo)) {
        m_context.Dialogs.ShowMessage(RecorderSwappedText(), error, 1);
        done(2);
        return;
    }
    if (LowPowerRefused(m_dvx, m_context.Dialogs)) {
        done(2);
        return;
    }

    const int result = eraseRecorder();
    if (result == -6) {
        m_context.Dialogs.ShowMessage(
            QStringLiteral("Для этого монитора либо при таком подключении\nочистка памяти не поддерживается"), error,
            0);
        done(2);
    } else if (result != 0) {
        m_context.Dialogs.ShowMessage(QStringLiteral("Ошибка при очистке памяти монитора"), error, 1);
        done(2);
    } else {
        done(1);
    }
}

int TClearMonWnd::eraseRecorder()
{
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
        InfoGrid->setItem(row, 0, new QTableWidgetItem(contents.Titles[row]));
        InfoGrid->setItem(row, 1, new QTableWidgetItem(contents.Values[row]));
    }
}

void TClearMonWnd::setStatus(const QString& text)
{
    StatusBar->showMessage(text);
}

void TClearMonWnd::enableOk()
{
    ButtonOk->setEnabled(true);
    if (ButtonOk->isVisible())
        ButtonOk->setFocus();
}
