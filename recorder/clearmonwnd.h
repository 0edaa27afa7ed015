#pragma once

#include <string>

#include "recorder/clearmonmodel.h"
#include "recorder/recorderinfogrid.h"
#include "recorder/devicepollwnd.h"

class QLabel;
class QTableWidget;

// "Очистка памяти": shows what the connected recorder, its memory card or a pulse oximeter holds
// and erases that memory on "Ok". Closes with 1 when the memory was erased, 2 otherwise.
//
// Normal mode (the main window's command): the window starts the background recorder search,
// shows its state in the status bar, and closes the recorder and the oximeter when it closes.
// Embedded mode (the initialise window, whose recorder is open already): the caller copies the
// recorder's two records into DeviceInfo and DesktopInfo and sets EmbeddedMode before showing;
// the window then reads neither record, has no status bar, starts no search and leaves the
// recorder and the oximeter open.
class TClearMonWnd : public TDevicePollWnd, public TRecorderInfoPanel
{
public:
    TClearMonWnd(const TPageContext& context, IDvx& dvx, QWidget* parent = nullptr);
    // With the oximeter library of that name in place of the program's (tests).
    TClearMonWnd(const TPageContext& context, IDvx& dvx, const std::string& oximeterLibrary, QWidget* parent = nullptr);
    ~TClearMonWnd() override;

    bool EmbeddedMode = false;

    QLabel* QstLabel = nullptr;

    // One tick of the poll: the recorder, else the oximeter, else the search text.
    void TimerTimer() override;
    void ButtonOkClick() override;

    // The erase progress the recorder library reports during DvxClearMemory.
    static void ClearProgressCallback(int percent);

protected:
    void showEvent(QShowEvent* event) override;
    bool closesDevices() const override { return !EmbeddedMode; }

private:
    void FormShow() override;
    void readRecorder();
    void readOximeter();
    void showContents(const TClearMonContents& contents);
    int eraseRecorder();

    bool m_shown = false;
};
