/*
 * Finds a recorder driver, owns it while the device is open and forwards calls to it. OpenDevice
 * runs the search passes and publishes the result in m_current; CloseDevice takes the driver out
 * again, or asks a running search to stop. HandOverLock covers the change of owner and its flags,
 * while searching and closing happen outside it. A forwarding method usually gets the driver
 * through driverOrNone, driverFor or probeDriver, which record an error when they return null,
 * then calls it and runs copyError.
 */
#include "dvxlink/api/dispatch.h"

#include <cstring>

#include "dvxlink/api/config.h"
#include "dvxlink/api/debuglog.h"
#include "dvxlink/api/handover.h"
#include "dvxlink/api/osfacts.h"

namespace DVX {

// What a search pass sees of the dispatcher: whether to stop, the notification window, and a place
// to register the receiver of device-change messages.
class TDriverDispatch::Context final : public TSearchContext
{
public:
    explicit Context(TDriverDispatch& owner)
        : m_owner(owner)
    {
    }

    bool Aborted() const override { return m_owner.m_searchAbort; }
    void* NotificationWindow() const override { return m_owner.m_notificationWindow; }

    void AttachDeviceChangeTarget(TDeviceChangeTarget* target) override
    {
        // DispatchMessage holds the same lock while it calls the target, so detaching waits until
        // a message being handled is finished.
        std::lock_guard lock(m_owner.m_driverLock);
        m_owner.m_searchBthSupport = target;
    }

    void DetachDeviceChangeTarget() override
    {
        std::lock_guard lock(m_owner.m_driverLock);
        m_owner.m_searchBthSupport = nullptr;
    }

    // Runs one pass unless the search was asked to stop.
    TBaseDriver* run(const TSearchPass& pass)
    {
        // A pass that was not set counts as one that found nothing.
        if (Aborted() || !pass)
            return nullptr;
        return pass(*this);
    }

private:
    TDriverDispatch& m_owner;
};

TDriverDispatch::~TDriverDispatch()
{
    // The exchange empties m_current before Close runs, so the pointer to a driver being closed
    // can no longer be picked up there.
    if (auto* driver = m_current.exchange(nullptr)) {
        driver->Close();
        delete driver;
    }
}

void TDriverDispatch::SetSearchPasses(TSearchPasses passes)
{
    m_passes = std::move(passes);
}

// ---- The search ----

TBaseDriver* TDriverDispatch::search(Context& context)
{
    const bool alien = Config().AlienSupport();
    TBaseDriver* driver = context.run(m_passes.Card);
    if (!driver && alien)
        driver = context.run(m_passes.ValentaFromDrive);
    // A rank is the stage at which a connection is tried; one outside 1..4 leaves it out, and
    // equal ranks run in the order written here. FindOrder(2, 0, 1, 3) tries ComB at stage 1, Usb
    // at stage 2 and Bluetooth at stage 3, and ComA not at all.
    for (int stage = 1; stage <= 4 && !driver && !context.Aborted(); ++stage) {
        if (m_usbRank == stage) {
            driver = context.run(m_passes.Usb);
            // The abort is tested again after the pass, since a stop may have been requested while
            // it ran. A driver found by then is still returned; OpenDevice decides whether to keep
            // it.
            if (driver || context.Aborted())
                break;
            // Af3 shares the rank of Usb and gets its turn only when Usb found nothing, on 32-bit
            // Windows.
            if (!Is64BitWindows() && (driver = context.run(m_passes.Af3)) != nullptr)
                break;
        }
        if (m_comARank == stage && !IsNtFamily()) {
            driver = context.run(m_passes.ComA);
            if (driver || context.Aborted())
                break;
        }
        if (m_comBRank == stage) {
            driver = context.run(m_passes.ComB);
            if (driver || context.Aborted())
                break;
        }
        if (m_bthRank == stage) {
            driver = context.run(m_passes.Bluetooth);
            if (driver || context.Aborted())
                break;
            if (alien && (driver = context.run(m_passes.ValentaOverBluetooth)) != nullptr)
                break;
        }
    }
    return driver;
}

// Works in three steps: claim the search under the lock, search without it, publish the result
// under it. The unlocked middle lets CloseDevice get in and request a stop while the passes run.
bool TDriverDispatch::OpenDevice()
{
    {
        std::unique_lock lock(HandOverLock());
        // CloseDevice closes the old driver outside the lock after emptying m_current. Waiting for
        // m_closing keeps a new search from starting before that driver is closed and deleted.
        m_closed.wait(lock, [this] { return !m_closing; });
        if (m_current)
            return true;
        if (m_searchRunning) {
            m_storedLastError = DvxSearchRunning;
            return false;
        }
        // Set and cleared in one step with the running flag, so that a close export either sees
        // this search running (and aborts it) or comes before it.
        m_searchRunning = true;
        m_searchAbort = false;
    }
    Context context(*this);
    TBaseDriver* driver = nullptr;
    try {
        OpenDebugLog("Dvxlink");
        driver = search(context);
    } catch (...) {
        driver = nullptr; // a pass broke its promise; the search simply found nothing
    }
    // Clears a target that a pass left attached when it returned or threw, so that later messages
    // no longer reach it.
    context.DetachDeviceChangeTarget();

    TBaseDriver* discard = nullptr;
    {
        std::lock_guard lock(HandOverLock());
        // The stop may arrive after the last test in search, with a driver already in hand. That
        // driver is then given up and the result is the same as for an empty search: false and
        // DvxNoDevice.
        if (m_searchAbort && driver) {
            m_searchAbort = false;
            discard = driver;
            driver = nullptr;
        }
        m_current = driver;
        m_storedLastError = driver ? driver->LastError.load() : static_cast<int>(DvxNoDevice);
        m_probeRunning = false;
        m_searchRunning = false;
    }
    // The unwanted driver is closed after the lock is released, so that other callers of
    // HandOverLock do not wait for it.
    if (discard) {
        try {
            discard->Close();
        } catch (...) {
        }
        delete discard;
    }
    return driver != nullptr;
}

void TDriverDispatch::CloseDevice()
{
    TBaseDriver* driver = nullptr;
    bool probe = false;
    {
        std::lock_guard lock(HandOverLock());
        // While a search runs m_current is null, so there is nothing to take; the abort flag set
        // below makes OpenDevice drop whatever it finds.
        if (!m_searchRunning) {
            driver = m_current.exchange(nullptr);
            probe = m_probeRunning;
            // Set in the same locked step that empties m_current; otherwise an OpenDevice arriving
            // in between could start searching while the old driver is still open.
            m_closing = driver != nullptr;
        }
        m_searchAbort = true;
        m_storedLastError = DvxNoDevice;
        m_notificationWindow = nullptr;
    }
    if (driver) {
        try {
            // The probe flag was read under the lock together with the driver, and a running probe
            // is stopped before the driver closes.
            if (probe)
                driver->StopProbe();
            driver->Close();
        } catch (...) {
            // A driver broke its promise not to throw; it is deleted all the same.
        }
        delete driver;
        {
            std::lock_guard lock(HandOverLock());
            m_closing = false;
        }
        // Sent only after the driver is deleted and m_closing is false, so a waiting OpenDevice
        // finds its condition met.
        m_closed.notify_all();
    }
    CloseDebugLog();
}

bool TDriverDispatch::DeviceOnline()
{
    std::lock_guard lock(HandOverLock());
    TBaseDriver* driver = m_current;
    m_storedLastError = driver ? driver->LastError.load() : static_cast<int>(DvxNoDevice);
    return driver != nullptr;
}

int TDriverDispatch::LastError()
{
    std::lock_guard lock(HandOverLock());
    // An open driver's own code takes precedence. Without one the stored code is returned, for
    // example DvxSearchRunning after an OpenDevice refused during a search.
    if (TBaseDriver* driver = m_current)
        m_storedLastError = driver->LastError.load();
    return m_storedLastError;
}

void TDriverDispatch::FindOrder(std::uint8_t usb, std::uint8_t comA, std::uint8_t comB, std::uint8_t bth)
{
    m_usbRank = usb;
    m_comARank = comA;
    m_comBRank = comB;
    m_bthRank = bth;
}

void TDriverDispatch::DispatchMessage(unsigned msg, unsigned wParam, long lParam)
{
    std::lock_guard lock(m_driverLock);
    if (m_searchBthSupport)
        m_searchBthSupport->HandleDeviceChange(msg, wParam, lParam);
}

// ---- Forwarding ----

TBaseDriver* TDriverDispatch::driverOrNone()
{
    TBaseDriver* driver = m_current;
    if (!driver)
        m_storedLastError = DvxNoDevice;
    return driver;
}

void TDriverDispatch::fail(TBaseDriver* driver, int code)
{
    // Both places need the code: LastError reads the driver's value while one is open and would
    // overwrite a code kept only in m_storedLastError.
    driver->LastError = code;
    m_storedLastError = code;
}

// `present` tells whether the caller's required pointers are there. A missing driver is reported
// first: with no driver and a null argument the error is DvxNoDevice, not DvxNotSupported.
TBaseDriver* TDriverDispatch::driverFor(bool present)
{
    TBaseDriver* driver = driverOrNone();
    if (driver && !present) {
        fail(driver, DvxNotSupported);
        return nullptr;
    }
    return driver;
}

// Like driverFor, but the call is also refused with DvxNotSupported while no probe is running.
TBaseDriver* TDriverDispatch::probeDriver(bool present)
{
    TBaseDriver* driver = driverOrNone();
    if (driver && (!m_probeRunning || !present)) {
        fail(driver, DvxNotSupported);
        return nullptr;
    }
    return driver;
}

int TDriverDispatch::FreezeDevice()
{
    TBaseDriver* d = driverOrNone();
    // Without a driver the result is 0, and LastError then gives DvxNoDevice.
    if (!d)
        return 0;
    d->Freeze();
    copyError(d);
    return d->LastError;
}

bool TDriverDispatch::SendCommand(
    std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer, std::uint32_t answerSize)
{
    // A null buffer is accepted only with size 0: null params with paramSize 4 ends in
    // DvxNotSupported and the driver is not called.
    TBaseDriver* d = driverFor((paramSize == 0 || params) && (answerSize == 0 || answer));
    if (!d)
        return false;
    const bool result = d->SendCommand(cmd, params, paramSize, answer, answerSize);
    copyError(d);
    return result;
}

void TDriverDispatch::DeviceInfo(TdvxDeviceInfo* info)
{
    if (TBaseDriver* d = driverFor(info != nullptr)) {
        // Cleared first, so that fields the driver does not fill read as zero.
        std::memset(static_cast<void*>(info), 0, sizeof *info);
        d->GetDeviceInfo(info);
        copyError(d);
    }
}

void TDriverDispatch::RamParams(int* a, int* b)
{
    if (TBaseDriver* d = driverOrNone()) {
        d->GetRamParams(a, b);
        copyError(d);
    }
}

void TDriverDispatch::GetDesktop(TdvxDesktopInfo* setup)
{
    if (TBaseDriver* d = driverFor(setup != nullptr)) {
        std::memset(static_cast<void*>(setup), 0, sizeof *setup);
        d->GetDesktop(setup);
        copyError(d);
    }
}

int TDriverDispatch::PutDesktop(TdvxDesktopInfo* setup)
{
    // Tested apart from driverFor, whose null could mean either failure: no driver returns 0, a
    // null setup returns DvxNotSupported.
    if (!m_current)
        return (m_storedLastError = DvxNoDevice, 0);
    TBaseDriver* d = driverFor(setup != nullptr);
    if (!d)
        return m_storedLastError;
    d->PutDesktop(setup);
    copyError(d);
    return d->LastError;
}

void TDriverDispatch::GetCustomProfile(int index, TdvxCustomProfile* profile)
{
    if (TBaseDriver* d = driverFor(profile != nullptr)) {
        d->GetCustomProfile(index, profile);
        copyError(d);
    }
}

void TDriverDispatch::PutCustomProfile(int index, TdvxCustomProfile* profile)
{
    if (TBaseDriver* d = driverFor(profile != nullptr)) {
        d->PutCustomProfile(index, profile);
        copyError(d);
    }
}

bool TDriverDispatch::MemoryFull()
{
    TBaseDriver* d = driverOrNone();
    if (!d)
        return false;
    const bool result = d->MemoryFull();
    copyError(d);
    return result;
}

void TDriverDispatch::ClearInfo(TdvxClearCallback callback)
{
    // Leaves the last error untouched, and without a driver the callback is not kept for a later
    // one.
    if (TBaseDriver* d = m_current)
        d->SetClearCallback(callback);
}

int TDriverDispatch::ClearMemory()
{
    TBaseDriver* d = driverOrNone();
    if (!d)
        return 0;
    d->ClearMemory();
    copyError(d);
    return d->LastError;
}

bool TDriverDispatch::PowerLow()
{
    TBaseDriver* d = driverOrNone();
    if (!d)
        return false;
    const bool result = d->PowerLow();
    copyError(d);
    return result;
}

int TDriverDispatch::GetPower()
{
    TBaseDriver* d = driverOrNone();
    if (!d)
        return 0;
    const int result = d->GetPower();
    copyError(d);
    return result;
}

int TDriverDispatch::SetTime(SYSTEMTIME* time)
{
    if (!m_current)
        return (m_storedLastError = DvxNoDevice, 0);
    TBaseDriver* d = driverFor(time != nullptr);
    if (!d)
        return m_storedLastError;
    d->SetTime(time);
    copyError(d);
    return d->LastError;
}

void TDriverDispatch::DacParams(double* a, double* b, double* c)
{
    if (TBaseDriver* d = driverOrNone()) {
        d->GetDacParams(a, b, c);
        copyError(d);
    }
}

int TDriverDispatch::LockAusMethod(bool lock)
{
    TBaseDriver* d = driverOrNone();
    if (!d)
        return 0;
    d->LockAusMethod(lock);
    copyError(d);
    return d->LastError;
}

bool TDriverDispatch::AusMethodLocked()
{
    TBaseDriver* d = driverOrNone();
    if (!d)
        return false;
    const bool result = d->AusMethodLocked();
    copyError(d);
    return result;
}

bool TDriverDispatch::ConnectedAusSensor()
{
    TBaseDriver* d = driverOrNone();
    if (!d)
        return false;
    const bool result = d->ConnectedAusSensor();
    copyError(d);
    return result;
}

void TDriverDispatch::LoadData(const char* path, TdvxProgressCallback progress)
{
    if (TBaseDriver* d = driverFor(path != nullptr)) {
        d->LoadData(path, progress);
        copyError(d);
    }
}

void TDriverDispatch::LoadAudioNote(const char* path, TdvxProgressCallback progress)
{
    if (TBaseDriver* d = driverFor(path != nullptr)) {
        d->LoadAudioNote(path, progress);
        copyError(d);
    }
}

int TDriverDispatch::ResearchCode()
{
    TBaseDriver* d = driverOrNone();
    if (!d)
        return 0;
    const int result = d->ResearchCode();
    copyError(d);
    return result;
}

int TDriverDispatch::EventTable(TdvxEvent* events)
{
    if (!m_current)
        return (m_storedLastError = DvxNoDevice, 0);
    TBaseDriver* d = driverFor(events != nullptr);
    if (!d)
        return m_storedLastError;
    d->GetEventTable(events);
    copyError(d);
    return d->LastError;
}

int TDriverDispatch::GetScreening(TdvxScreening* screening)
{
    if (!m_current)
        return (m_storedLastError = DvxNoDevice, 0);
    TBaseDriver* d = driverFor(screening != nullptr);
    if (!d)
        return m_storedLastError;
    d->GetScreening(screening);
    copyError(d);
    return d->LastError;
}

void TDriverDispatch::StartProbe()
{
    if (m_probeRunning)
        return;
    if (TBaseDriver* d = driverOrNone()) {
        d->StartProbe();
        copyError(d);
    }
    // m_storedLastError is DvxNoDevice if there was no driver, so the probe counts as running only
    // when the start left DvxOk there.
    m_probeRunning = m_storedLastError == DvxOk;
}

void TDriverDispatch::GetProbe(TdvxFuncProbe* block)
{
    if (TBaseDriver* d = probeDriver(block != nullptr)) {
        d->GetProbe(block);
        copyError(d);
    }
}

void TDriverDispatch::GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more)
{
    if (TBaseDriver* d = probeDriver(blocks != nullptr)) {
        int ownCount = 0;
        bool ownMore = false;
        // The driver gets usable pointers even when the caller passes null for count or more; the
        // local values are then dropped.
        d->GetProbeSerie(blocks, max, count ? count : &ownCount, more ? more : &ownMore);
        copyError(d);
    }
}

void TDriverDispatch::GetSteady(TdvxSteadyComponent* steady)
{
    if (TBaseDriver* d = probeDriver(steady != nullptr)) {
        d->GetSteady(steady);
        copyError(d);
    }
}

void TDriverDispatch::PressMeasure(TdvxMeasureCallback callback)
{
    // There is no pointer to require here, so only the driver and the running probe are tested.
    if (TBaseDriver* d = probeDriver(true)) {
        d->PressMeasure(callback);
        copyError(d);
    }
}

void TDriverDispatch::BreakMeasure()
{
    if (TBaseDriver* d = probeDriver(true)) {
        d->BreakMeasure();
        copyError(d);
    }
}

bool TDriverDispatch::BreakSupported()
{
    TBaseDriver* d = m_current;
    // False stands for no driver as well as for no support, and the last error stays as it was.
    return d && d->BreakSupported();
}

void TDriverDispatch::StopProbe()
{
    if (TBaseDriver* d = probeDriver(true)) {
        d->StopProbe();
        copyError(d);
    }
    // Cleared whatever the driver reported; if it stayed set, StartProbe would return at once and
    // no new probe could begin.
    m_probeRunning = false;
}

int TDriverDispatch::ConnectedCable()
{
    TBaseDriver* d = driverOrNone();
    if (!d)
        return 0;
    const int result = d->ConnectedCable();
    copyError(d);
    return result;
}

int TDriverDispatch::OverrideCable(int cable)
{
    TBaseDriver* d = driverOrNone();
    if (!d)
        return 0;
    d->OverrideCable(cable);
    copyError(d);
    return d->LastError;
}

// The instance is made on the first call, and C++ runs that initialization once even if several
// threads arrive together.
TDriverDispatch& Dispatch()
{
    // Never destroyed: the program may call an export while the process exits.
    static auto* dispatch = new TDriverDispatch;
    return *dispatch;
}

} // namespace DVX
