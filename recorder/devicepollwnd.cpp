/*
 * Gives the small one-device windows their common course: the timer drives the derived window's
 * tick, which reads a recorder or an oximeter, and the window later closes with 1 for success or 2
 * otherwise. Closing goes through done, which stops the timer and releases the devices once. The
 * status bar and ButtonOk must exist before the helpers that use them are called.
 */
#include "recorder/devicepollwnd.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QStatusBar>

#include "recorder/deviceconnector.h"
#include "recorder/dvxbinding.h"
#include "widgets/kit/messagewnd.h"

TDevicePollWnd::TDevicePollWnd(const TPageContext& context, IDvx& dvx, const std::string& oximeterLibrary,
    const QString& name, const QString& title, const QSize& client, QWidget* parent)
    : TFixedDialog(context.Settings, name, title, client, parent)
    , Oximeter(std::make_unique<TOximeter>(oximeterLibrary))
    , m_context(context)
    , m_dvx(dvx)
{
    // Not started here: the tick calls a pure virtual that only the fully built derived window
    // implements.
    Timer = new TDeviceTimer(this);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
}

void TDevicePollWnd::makeStatusBar(int top, int width, int height)
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setGeometry(0, top, width, height);
}

void TDevicePollWnd::done(int result)
{
    FormClose();
    TFixedDialog::done(result);
}

void TDevicePollWnd::FormClose()
{
    // A repeated done must not close the devices a second time.
    if (m_closed)
        return;
    m_closed = true;
    // The polling ends even where closesDevices leaves the devices open.
    Timer->stop();
    if (!closesDevices())
        return;
    m_dvx.DvxCloseDevice();
    if (oximeterOnline()) {
        Oximeter->OxiKeepAlive(0);
        Oximeter->OxiCloseDevice();
    }
}

bool TDevicePollWnd::oximeterOnline() const
{
    // An oximeter library that is not loaded is not asked for its state.
    return Oximeter->Loaded() && Oximeter->OxiDeviceOnline();
}

OxiInfo TDevicePollWnd::takeOximeter(bool showStatus)
{
    OxiInfo info {};
    Oximeter->ReadInfo(info);
    if (showStatus)
        setStatus(QStringLiteral(" Пульсоксиметр: ") + QString::fromStdString(OxiModelName(info)));
    Oximeter->OxiKeepAlive(1);
    return info;
}

bool TDevicePollWnd::readRecorderRecords()
{
    m_dvx.DvxDeviceInfo(&DeviceInfo);
    setStatus(RecorderStatusText(DeviceInfo, true));
    // Only the status is to show now: a click taken here would act on a half-read recorder.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_dvx.DvxGetDesktop(&DesktopInfo);
    setStatus(RecorderStatusText(DeviceInfo, false));
    bool full = m_dvx.DvxMemoryFull();
    // The error belongs to the DvxMemoryFull call just made; after a failure, a set-up of 1440
    // minutes counts as full and one of 0 as empty.
    if (m_dvx.DvxLastError() != 0)
        full = DesktopInfo.DurationMinutes > 0;
    return full;
}

void TDevicePollWnd::finishOximeter(const std::function<void()>& act, const QString& failure)
{
    ButtonOk->setEnabled(false);
    Oximeter->OxiKeepAlive(0);
    act();
    closeWith(Oximeter->LastError() == 0, failure);
}

bool TDevicePollWnd::recorderMayWrite()
{
    if (RecorderSwapped(m_dvx, DeviceInfo)) {
        m_context.Dialogs.ShowMessage(RecorderSwappedText(), QStringLiteral("Ошибка"), 1);
        done(2);
        return false;
    }
    // Closes without a further message, as the user has just answered the question.
    if (LowPowerRefused(m_dvx, m_context.Dialogs)) {
        done(2);
        return false;
    }
    return true;
}

void TDevicePollWnd::closeWith(bool ok, const QString& failure)
{
    if (ok) {
        done(1);
        return;
    }
    m_context.Dialogs.ShowMessage(failure, QStringLiteral("Ошибка"), 1);
    done(2);
}

void TDevicePollWnd::setStatus(const QString& text)
{
    StatusBar->showMessage(text);
}

void TDevicePollWnd::enableOk()
{
    ButtonOk->setEnabled(true);
    if (ButtonOk->isVisible())
        ButtonOk->setFocus();
}
