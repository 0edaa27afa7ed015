#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "dvxlink/kit/basedriver.h"
#include "dvxlink/kit/search.h"

// The state behind the library's exports and the forwarding of each device export to the current
// driver. One instance serves the process (Dispatch()); tests make their own.
//
// Threads: the program calls OpenDevice (the device search) on its connector thread, together with
// DeviceOnline and SetNotification; every other export comes from its user-interface thread. The
// search makes its driver without holding any lock and hands it over under the hand-over lock at
// its very end, so the current driver is only ever seen whole. CloseDevice detaches the current
// driver under the same lock and closes it outside it; while a search runs it only raises the
// abort flag and returns at once, and the search closes whatever it made. A search that starts
// while CloseDevice is still closing the previous driver waits for that close to finish.
//
// Without a current driver every device export sets the stored last error to -1 and answers 0 or
// false (the exceptions are noted below). With a driver the export calls the operation and copies
// the driver's LastError into the stored last error. A device export given a null record or path
// calls nothing and fails with -6, set in the driver too, so that LastError() reports it.
namespace DVX {

class TDriverDispatch final
{
public:
    TDriverDispatch() = default;
    ~TDriverDispatch(); // closes and deletes a current driver
    TDriverDispatch(const TDriverDispatch&) = delete;
    TDriverDispatch& operator=(const TDriverDispatch&) = delete;

    void SetSearchPasses(TSearchPasses passes); // before the first search

    // ---- Device exports ----
    bool OpenDevice(); // true at once, last error untouched, when a driver is current; -10 while a search runs
    void CloseDevice();
    int FreezeDevice();
    bool DeviceOnline();
    bool SendCommand(std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer, std::uint32_t answerSize);
    int LastError();
    void DeviceInfo(TdvxDeviceInfo* info); // zeroes the record first (only with a driver)
    void RamParams(int* a, int* b);
    void GetDesktop(TdvxDesktopInfo* setup); // zeroes the record first (only with a driver)
    int PutDesktop(TdvxDesktopInfo* setup);
    void GetCustomProfile(int index, TdvxCustomProfile* profile);
    void PutCustomProfile(int index, TdvxCustomProfile* profile);
    bool MemoryFull();
    void ClearInfo(TdvxClearCallback callback); // without a driver nothing happens
    int ClearMemory();
    bool PowerLow();
    int GetPower();
    int SetTime(SYSTEMTIME* time);
    // Fills the factors it is given pointers for; a null pointer is skipped, not a failure.
    void DacParams(double* a, double* b, double* c);
    int LockAusMethod(bool lock);
    bool AusMethodLocked();
    bool ConnectedAusSensor();
    void LoadData(const char* path, TdvxProgressCallback progress);
    void LoadAudioNote(const char* path, TdvxProgressCallback progress);
    int ResearchCode();
    int EventTable(TdvxEvent* events);
    int GetScreening(TdvxScreening* screening);
    void StartProbe(); // nothing while a probe runs
    // The probe exports need a running probe: -6 with a driver, -1 without.
    void GetProbe(TdvxFuncProbe* block);
    void GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more);
    void GetSteady(TdvxSteadyComponent* steady);
    void PressMeasure(TdvxMeasureCallback callback);
    void BreakMeasure();
    bool BreakSupported(); // never touches the last error
    void StopProbe(); // also clears the probe flag in every case
    int ConnectedCable();
    int OverrideCable(int cable);

    // ---- State without a device ----
    void SetStoredLastError(int code) { m_storedLastError = code; }
    void FindOrder(std::uint8_t usb, std::uint8_t comA, std::uint8_t comB, std::uint8_t bth);
    void SetNotification(void* window) { m_notificationWindow = window; }
    void* NotificationWindow() const { return m_notificationWindow; }
    // Hands a device-change message to the running Bluetooth pass; nothing outside one.
    void DispatchMessage(unsigned msg, unsigned wParam, long lParam);
    void SetFtdiInitCode(std::uint8_t code) { m_ftdiInitCode = code; }
    std::uint8_t FtdiInitCode() const { return m_ftdiInitCode; }

    // ---- Observers (tests, the search) ----
    TBaseDriver* CurrentDriver() const { return m_current; }
    bool ProbeRunning() const { return m_probeRunning; }
    bool SearchRunning() const { return m_searchRunning; }
    bool SearchAbort() const { return m_searchAbort; }
    int StoredLastError() const { return m_storedLastError; }
    struct TRanks
    {
        std::uint8_t Usb, ComA, ComB, Bth;
    };

private:
    class Context;
    friend class Context;

    TBaseDriver* search(Context& context);
    // The current driver, or null after setting the stored last error to -1.
    TBaseDriver* driverOrNone();
    // The current driver when the caller's records are there; else null after failing with -1 or -6.
    TBaseDriver* driverFor(bool present);
    // The same, and only while a probe runs.
    TBaseDriver* probeDriver(bool present);
    void fail(TBaseDriver* driver, int code);
    // Every device export in one shape: without a driver the answer is `none`; with one the
    // operation runs and the driver's last error becomes the stored one.
    template <typename R, typename Op> R forward(TBaseDriver* driver, R none, Op&& op)
    {
        if (!driver)
            return none;
        const R result = op(*driver);
        copyError(driver);
        return result;
    }
    // The exports that take a record and answer with the last error: 0 without a driver, the
    // failure code without the record, else the driver's last error after the operation.
    template <typename Op> int status(bool present, Op&& op)
    {
        if (!m_current)
            return (m_storedLastError = DvxNoDevice, 0);
        TBaseDriver* driver = driverFor(present);
        if (!driver)
            return m_storedLastError;
        return forward(driver, 0, [&](TBaseDriver& d) { return (op(d), d.LastError.load()); });
    }
    void copyError(TBaseDriver* driver) { m_storedLastError = driver->LastError.load(); }

    std::atomic<TBaseDriver*> m_current { nullptr };
    std::atomic<int> m_storedLastError { DvxNoDevice };
    std::atomic<bool> m_probeRunning { false };
    std::atomic<std::uint8_t> m_usbRank { 1 };
    std::atomic<std::uint8_t> m_bthRank { 2 };
    std::atomic<std::uint8_t> m_comBRank { 3 };
    std::atomic<std::uint8_t> m_comARank { 4 };
    std::atomic<bool> m_searchAbort { false };
    std::atomic<bool> m_searchRunning { false };
    std::atomic<void*> m_notificationWindow { nullptr };
    std::atomic<std::uint8_t> m_ftdiInitCode { 0x83 };
    bool m_closing = false; // under HandOverLock(): CloseDevice is closing a detached driver
    std::condition_variable m_closed;
    std::mutex m_driverLock; // guards m_searchBthSupport between the search and DispatchMessage
    TDeviceChangeTarget* m_searchBthSupport = nullptr;
    TSearchPasses m_passes;
};

// The process-wide instance behind the exports.
TDriverDispatch& Dispatch();

} // namespace DVX
