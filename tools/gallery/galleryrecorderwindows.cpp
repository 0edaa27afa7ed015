// The recorder windows of the gallery: each made as its menu command makes it, over the emulated
// recorder, pictured once it has read the recorder.
#include "tools/gallery/galleryrun.h"

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QToolButton>

#include "core/datetime.h"
#include "recorder/clearmonwnd.h"
#include "recorder/customexwnd.h"
#include "recorder/deviceconnector.h"
#include "recorder/dvxbinding.h"
#include "recorder/extrasignalchooser.h"
#include "recorder/initecgwnd.h"
#include "recorder/loadecgwnd.h"
#include "recorder/monlinkwnd.h"
#include "recorder/oxipickerwnd.h"
#include "recorder/patientlookup.h"
#include "recorder/settimewnd.h"
#include "tools/gallery/galleryrecorder.h"

namespace gallery {

namespace {

// The windows read the recorder on their device timer once the search has found it; the search
// runs on its own thread. Ticks them by hand until `read` holds (or the search plainly fails).
void TickUntil(const std::function<void()>& tick, const std::function<bool()>& read)
{
    QElapsedTimer clock;
    clock.start();
    while (!read() && clock.elapsed() < 20000) {
        tick();
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

// A drop-down list shows in a window of its own over its owner: the screen shows both.
QImage ScreenAround(const QWidget& window)
{
    QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    const QRect frame = window.frameGeometry().adjusted(-8, -8, 8, 8 + 240);
    return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
}

} // namespace

void TGalleryRun::RenderRecorderWindows(const QString& key, const QString& title, TGalleryRecorder& recorder)
{
    m_key = key;
    m_title = title;
    m_serial = 0;
    Settle(m_window);
    const TPageContext& context = m_window->PageContext();
    IDvx& dvx = recorder.Dvx();

    // Before a recorder is found: the search says so.
    IDvx absent; // outlives the window's search
    {
        TInitEcgWnd wnd(context, absent, m_window);
        m_command = wnd.windowTitle();
        wnd.show();
        Settle(m_window);
        wnd.TimerDeviceTimer();
        wnd.TimerDeviceTimer();
        Settle(m_window);
        Keep(wnd.grab().toImage(), m_command + QStringLiteral(", поиск монитора"), ShotKind::Dialog, {}, &wnd);
        wnd.reject();
    }
    FinishDeviceConnectors();
    FinishDeviceConnectors();

    // The recorder read: its lists, the patient look-up and the extra signals' list open, its
    // options window, and "Ok", which prepares it and shows the registration summary.
    {
        TInitEcgWnd wnd(context, dvx, m_window);
        wnd.Host = m_window->HostTable();
        wnd.ClearMemory = [](const TdvxDeviceInfo&, const TdvxDesktopInfo&) { return 1; };
        m_command = wnd.windowTitle();
        wnd.show();
        TickUntil([&] { wnd.TimerDeviceTimer(); }, [&] { return wnd.DeviceRead; });
        Settle(m_window);
        Keep(wnd.grab().toImage(), m_command, ShotKind::Dialog, {}, &wnd);

        if (wnd.Lookup->ComboSearch->isEnabled()) {
            wnd.Lookup->ComboSearch->showPopup();
            Settle(m_window);
            Keep(ScreenAround(wnd), m_command + QStringLiteral(", выбор пациента из базы данных"), ShotKind::Dialog, {},
                &wnd);
            wnd.Lookup->ComboSearch->hidePopup();
        }
        if (wnd.CheckBonus->isEnabled()) {
            wnd.CheckBonus->click();
            Settle(m_window);
            wnd.Bonus->ButtonBonus->click();
            Settle(m_window);
            Keep(ScreenAround(wnd), m_command + QStringLiteral(", другие исследования"), ShotKind::Dialog, {},
                wnd.Bonus->BoxBonus);
            wnd.Bonus->BoxBonus->hide();
            if (wnd.Bonus->ButtonBonus->isChecked())
                wnd.Bonus->ButtonBonus->click();
            Settle(m_window);
        }
        if (wnd.ButtonOptions->isEnabled())
            wnd.ButtonOptions->click();
        if (wnd.ButtonOk->isEnabled()) {
            wnd.EditPatient->setText(QStringLiteral("Соколов Игорь Андреевич"));
            wnd.ButtonOk->click();
        }
        Settle(m_window);
        if (wnd.result() == 0)
            wnd.reject();
    }
    FinishDeviceConnectors();
    FinishDeviceConnectors();

    // A recording in the recorder, received under the patient just prepared.
    recorder.Record(24 * 60);
    {
        TLoadEcgWnd wnd(context, dvx, m_window);
        m_command = wnd.windowTitle();
        wnd.show();
        TickUntil([&] { wnd.TimerDeviceTimer(); }, [&] { return wnd.DeviceInfo.SerialNumber[0] != 0; });
        Settle(m_window);
        Keep(wnd.grab().toImage(), m_command, ShotKind::Dialog, {}, &wnd);
        wnd.reject();
    }
    FinishDeviceConnectors();
    {
        TClearMonWnd wnd(context, dvx, m_window);
        m_command = wnd.windowTitle();
        wnd.show();
        TickUntil([&] { wnd.TimerTimer(); }, [&] { return wnd.ButtonOk->isEnabled(); });
        Settle(m_window);
        Keep(wnd.grab().toImage(), m_command, ShotKind::Dialog, {}, &wnd);
        wnd.reject();
    }
    FinishDeviceConnectors();
    {
        TSetTimeWnd wnd(context, dvx, m_window);
        m_command = wnd.windowTitle();
        wnd.show();
        TickUntil([&] { wnd.TimerTimer(); }, [&] { return wnd.DeviceRead; });
        Settle(m_window);
        Keep(wnd.grab().toImage(), m_command, ShotKind::Dialog, {}, &wnd);
        wnd.reject();
    }
    FinishDeviceConnectors();
    {
        TMonLinkWnd wnd(context, dvx, m_window);
        m_command = wnd.windowTitle();
        wnd.show();
        Settle(m_window);
        Keep(wnd.grab().toImage(), m_command, ShotKind::Dialog, {}, &wnd);
        wnd.reject();
    }
    FinishDeviceConnectors();
    {
        // A pulse oximeter that recorded three segments, two of them during the study.
        TOxiPickerWnd wnd(context.Settings, m_window);
        m_command = wnd.windowTitle();
        wnd.AddSegment(SYSTEMTIME { 2025, 3, 2, 4, 9, 12, 0, 0 }, 22 * 3600, true);
        wnd.AddSegment(SYSTEMTIME { 2025, 3, 3, 5, 7, 40, 0, 0 }, 2 * 3600, true);
        wnd.AddSegment(SYSTEMTIME { 2025, 3, 1, 3, 15, 5, 0, 0 }, 3600, false);
        wnd.SetStudyPeriod(SYSTEMTIME { 2025, 3, 2, 4, 9, 10, 0, 0 }, 24 * 3600);
        wnd.show();
        Settle(m_window);
        Keep(wnd.grab().toImage(), m_command, ShotKind::Dialog, {}, &wnd);
        wnd.reject();
    }
    FinishDeviceConnectors();
    m_command.clear();
    Settle(m_window);
    NoteUnsettledOnLastShot();
}

} // namespace gallery
