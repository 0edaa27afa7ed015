#pragma once

#include <memory>
#include <string>

#include "foundation/loaders/oximeter.h"
#include "recorder/clearmonmodel.h"
#include "widgets/kit/fixeddialog.h"
#include "widgets/pagepieces/pagecontext.h"

class IDvx;
class QLabel;
class QStatusBar;
class QTableWidget;
class TDeviceTimer;

// "Очистка памяти": shows what the connected recorder, its memory card or a pulse oximeter holds
// and erases that memory on "Ok". Closes with 1 when the memory was erased, 2 otherwise.
//
// Normal mode (the main window's command): the window starts the background recorder search,
// shows its state in the status bar, and closes the recorder and the oximeter when it closes.
// Embedded mode (the initialise window, whose recorder is open already): the caller copies the
// recorder's two records into DeviceInfo and DesktopInfo and sets EmbeddedMode before showing;
// the window then reads neither record, has no status bar, starts no search and leaves the
// recorder and the oximeter open.
class TClearMonWnd : public TFixedDialog
{
public:
    TClearMonWnd(const TPageContext& context, IDvx& dvx, QWidget* parent = nullptr);
    // With the oximeter library of that name in place of the program's (tests).
    TClearMonWnd(const TPageContext& context, IDvx& dvx, const std::string& oximeterLibrary, QWidget* parent = nullptr);
    ~TClearMonWnd() override;

    bool EmbeddedMode = false;
    TdvxDeviceInfo DeviceInfo {};
    TdvxDesktopInfo DesktopInfo {};
    std::unique_ptr<TOximeter> Oximeter;

    QLabel* IcoImage = nullptr;
    QLabel* InfoLabel = nullptr;
    QLabel* QstLabel = nullptr;
    QTableWidget* InfoGrid = nullptr;
    QStatusBar* StatusBar = nullptr;
    TDeviceTimer* Timer = nullptr;

    // One tick of the poll: the recorder, else the oximeter, else the search text.
    void TimerTimer();
    void ButtonOkClick() override;

    // Every way of closing passes here.
    void done(int result) override;
    void reject() override { done(2); }

    // The erase progress the recorder library reports during DvxClearMemory.
    static void ClearProgressCallback(int percent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void FormClose();
    void readRecorder();
    void readOximeter();
    void showContents(const TClearMonContents& contents);
    void setStatus(const QString& text);
    void enableOk();
    int eraseRecorder();

    TPageContext m_context;
    IDvx& m_dvx;
    bool m_shown = false;
    bool m_closed = false;
};
