#pragma once

#include <cstdint>

#include <QString>
#include <QThread>
#include <QTimer>

#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"

class IDialogHost;
class IDvx;

// The background search for a recorder. The recorder library's search pass blocks for as long as
// it takes to try every link, so it never runs on the user-interface thread: a connector thread
// runs pass after pass until a recorder is open or the thread is asked to stop, and the recorder
// windows poll the library with a timer meanwhile.
//
// The connector reference, the one way the windows reach the thread, lives on the user-interface
// thread only.
class TDeviceConnector final : public QThread
{
public:
    // `window` is the token the library's Bluetooth search narrows its device list with; null for
    // none.
    TDeviceConnector(IDvx& dvx, void* window);

    void* NotificationWindow() const { return m_window; }

protected:
    void run() override { Execute(); }

private:
    void Execute();

    IDvx& m_dvx;
    void* const m_window;
};

// Creates a running connector over `dvx`, which hands `window` to the library when "FastBtInquiry"
// (`fastBtInquiry`) is on and null otherwise, and makes it the connector reference. An earlier
// connector still finishing its pass runs on, unreferenced. The connector frees itself once it has
// ended, and clears the reference then, but only while the reference still names it.
TDeviceConnector* StartDeviceConnector(IDvx& dvx, void* window, bool fastBtInquiry);
// Asks the referenced connector to stop after its current pass; neither waits nor clears the
// reference.
void StopDeviceConnector();
// The connector reference: null when no connector is referenced.
TDeviceConnector* CurrentDeviceConnector();
// The number of connector threads not yet ended, referenced or not.
int RunningDeviceConnectors();
// Asks every connector to stop and waits until each thread has ended; for the end of the program,
// before the recorder library is unloaded (the caller closes the device first, which ends a pass
// in progress).
void FinishDeviceConnectors();

// A recorder window's device timer. `Tag` counts the ticks that found no recorder (the status
// text's dots and its limit); it starts at 0 and nothing resets it.
class TDeviceTimer final : public QTimer
{
public:
    using QTimer::QTimer;
    int Tag = 0;
};

// The status text of a window while no recorder is online, chosen by the timer's Tag, which it
// then counts up: " Поиск монитора" with Tag mod 6 full stops, and " Нет связи с монитором" from
// Tag 60 on.
QString DeviceSearchStatusText(TDeviceTimer& timer);

// The status line of a recorder window once a recorder is online: " Монитор: <model>", followed
// while its records are still being read by "       Чтение данных...", and once they are read by
// "       Серийный № <serial>"; a window adds what it learnt next (power, card) after that.
QString RecorderStatusText(const TdvxDeviceInfo& device, bool reading);

// One tick of the device-poll pattern that the recorder windows share: the timer goes over to
// 1000 ms (the first tick comes 100 ms after the window opened), then the library is asked
// whether a recorder is online. False, with the search text for the window's status bar in
// `status`, while none is.
bool DevicePollTick(TDeviceTimer& timer, IDvx& dvx, QString& status);

// Starts a window's search: the device timer at 100 ms, then the connector with the window as
// its notification token.
void StartDeviceSearch(TDeviceTimer& timer, IDvx& dvx, void* window, bool fastBtInquiry);

// The study-kind flag word of a recorder's set-up: lead bits by the model type code of `device`
// (none without a device record), BP, motion, rheogram, respiration and SpO2 bits, and the
// unspecified-lead (0x0008) and unspecified-BP (0x0080) bits where the set-up records ECG or BP
// that no other bit names.
std::uint32_t StudyModeFlags(const TdvxDeviceInfo* device, const TdvxDesktopInfo& setup);

// The checks the exchange windows make before they write to the recorder they read. Swapped:
// the recorder online now has another serial number than `known` (a failed read counts as no
// swap); the caller cancels with the message "Зафиксирована замена монитора. Операция будет
// отменена" of RecorderSwappedText. LowPowerRefused: the battery is low and the user did not
// answer "Да" to going on.
bool RecorderSwapped(IDvx& dvx, const TdvxDeviceInfo& known);
QString RecorderSwappedText();
// CardPulled: `known` records a card recorder and its set-up read now reports the card absent;
// the caller refuses with "Из монитора извлечена карта памяти" (RecorderCardPulledText).
bool RecorderCardPulled(IDvx& dvx, const TdvxDeviceInfo& known);
QString RecorderCardPulledText();
bool LowPowerRefused(IDvx& dvx, IDialogHost& dialogs);

// What the download progress callback reads: the library calls it as a plain function without a
// context, so the receive window sets these just before each download. User-interface thread.
struct TRecorderProgressFlags
{
    bool ProgressHasEcg = false; // the study holds ECG
    bool ProgressHasBp = false; // the study holds oscillometric or auscultatory BP
    bool ProgressVoiceNote = false; // a voice note, not a study, is being downloaded
};
TRecorderProgressFlags& RecorderProgressFlags();
