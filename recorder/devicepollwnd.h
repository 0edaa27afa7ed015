#pragma once

#include <functional>
#include <memory>
#include <string>

#include "foundation/loaders/oximeter.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"
#include "widgets/kit/fixeddialog.h"
#include "widgets/pagepieces/pagecontext.h"

class IDvx;
class QStatusBar;
class TDeviceTimer;

// What the small service windows that act on one connected device (the memory erase, the clock
// setting) share: a recorder polled by a device timer, a pulse oximeter tried when no recorder
// answers, the state in a status bar, the checks before the recorder is written to, and the
// devices closed on every way of closing. A window runs its own poll tick and "Ok".
class TDevicePollWnd : public TFixedDialog
{
public:
    TdvxDeviceInfo DeviceInfo {};
    TdvxDesktopInfo DesktopInfo {};
    std::unique_ptr<TOximeter> Oximeter;

    QStatusBar* StatusBar = nullptr;
    TDeviceTimer* Timer = nullptr;

    // One tick of the poll.
    virtual void TimerTimer() = 0;

    // Every way of closing passes here.
    void done(int result) override;
    void reject() override { done(2); }

protected:
    TDevicePollWnd(const TPageContext& context, IDvx& dvx, const std::string& oximeterLibrary, const QString& name,
        const QString& title, const QSize& client, QWidget* parent);

    // The status bar across the window's bottom `height` pixels.
    void makeStatusBar(int top, int width, int height);
    // False where the window leaves the devices open when it closes (its caller owns them).
    virtual bool closesDevices() const { return true; }

    bool oximeterOnline() const;
    // Reads the online oximeter, names it in the status line when `showStatus`, and keeps it
    // awake until "Ok" or closing.
    OxiInfo takeOximeter(bool showStatus);
    // Reads the online recorder's two records, the status line telling meanwhile, and leaves the
    // link busy; true when its memory holds a study (judged by the set-up's duration where the
    // recorder cannot tell).
    bool readRecorderRecords();
    // The oximeter's part of "Ok": `act` with the oximeter no longer kept awake, then closes.
    void finishOximeter(const std::function<void()>& act, const QString& failure);
    // The checks before the recorder is written to; false, with the window closed, when refused.
    bool recorderMayWrite();
    // Closes with 1 on success, else with 2 after `failure` is shown.
    void closeWith(bool ok, const QString& failure);

    void setStatus(const QString& text);
    void enableOk();

    TPageContext m_context;
    IDvx& m_dvx;

private:
    void FormClose();

    bool m_closed = false;
};
