/*
 * Finds a recorder by running search passes in a ranked order, owns the driver that was found, and
 * passes calls on to it. OpenDevice marks the search as running under HandOverLock, searches
 * without the lock, then takes it again to publish the driver in m_current. CloseDevice takes the
 * driver out under the same lock or, during a search, sets the abort flag that the search checks.
 * The forwarding methods pick the driver through driverOrNone, driverFor or probeDriver, which
 * record an error when the call cannot go ahead. Search passes and ranks must be set before
 * OpenDevice, as the search reads them without a lock.
 */
#include "dvxlink/kit/dispatch.h"

#include <cstring>

#include "dvxlink/kit/config.h"
#include "dvxlink/kit/debuglog.h"
#include "dvxlink/kit/handover.h"
#include "dvxlink/kit/osfacts.h"

namespace DVX {

// What a search pass may see of the dispatcher: the abort flag, the notification window and the
// slot for device-change messages. It lives on OpenDevice's stack, so a pass must not keep a
// reference to it after the search.
class TDriverDispatch::Context final : public TSearchContext
{
public:
    explicit Context(TDriverDispatch& owner)
        : m_owner(owner)
    {
    }

    // Reads the dispatcher's flag afresh at each call, so a long pass that polls it notices a
    // CloseDevice from another thread.
    bool Aborted() const override { return m_owner.m_searchAbort; }
    void* NotificationWindow() const override { return m_owner.m_notificationWindow; }

    void AttachDeviceChangeTarget(TDeviceChangeTarget* target) override
    {
        std::lock_guard lock(m_owner.m_driverLock);
        m_owner.m_searchBthSupport = target;
    }

    void DetachDeviceChangeTarget() override
    {
        // DispatchMessage holds this lock during its call to the target. Once this returns, no
        // such call is in progress and the target can be destroyed.
        std::lock_guard lock(m_owner.m_driverLock);
        m_owner.m_searchBthSupport = nullptr;
    }

    // Runs one pass unless the search was asked to stop.
    TBaseDriver* run(const TSearchPass& pass)
    {
        // An empty pass counts as one that found nothing.
        if (Aborted() || !pass)
            return nullptr;
        return pass(*this);
    }

private:
    TDriverDispatch& m_owner;
};

// Takes no lock and does not wait for a search, so other threads must be done with the object.
TDriverDispatch::~TDriverDispatch()
{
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
    // The card pass, and the drive pass when enabled, come before the ranked stages and have no
    // rank of their own.
    TBaseDriver* driver = context.run(m_passes.Card);
    if (!driver && alien)
        driver = context.run(m_passes.ValentaFromDrive);
    // A pass runs in the stage equal to its rank, so rank 0 or one above 4 leaves it out. Equal
    // ranks run in the order written here: with ComB and Bluetooth at 1 and USB at 2, the order is
    // ComB, Bluetooth, USB. A driver found just as the search is aborted is still returned, and
    // OpenDevice disposes of it.
    for (int stage = 1; stage <= 4 && !driver && !context.Aborted(); ++stage) {
        if (m_usbRank == stage) {
            driver = context.run(m_passes.Usb);
            if (driver || context.Aborted())
                break;
            // Has no rank of its own: it follows an unsuccessful USB pass in the same stage, and
            // not on 64-bit Windows.
            if (!Is64BitWindows() && (driver = context.run(m_passes.Af3)) != nullptr)
                break;
        }
        // On the NT family this pass is skipped whatever its rank.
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

bool TDriverDispatch::OpenDevice()
{
    {
        std::unique_lock lock(HandOverLock());
        // Waits for a CloseDevice in another thread to finish with the old driver, so that the new
        // search does not meet a device still being closed.
        m_closed.wait(lock, [this] { return !m_closing; });
        if (m_current)
            return true;
        // The refused caller learns the reason from LastError; the running search is not
        // disturbed.
        if (m_searchRunning) {
            m_storedLastError = DvxSearchRunning;
            return false;
        }
        // Set and cleared in one step with the running flag, so that a close export either sees
        // this search running (and aborts it) or comes before it.
        m_searchRunning = true;
        // CloseDevice sets this flag even when no search is running; left set, it would end this
        // search before its first pass.
        m_searchAbort = false;
    }
    Context context(*this);
    TBaseDriver* driver = nullptr;
    // An exception must not leave this function here: m_searchRunning would stay set and later
    // calls would be refused with DvxSearchRunning.
    try {
        OpenDebugLog("Dvxlink");
        driver = search(context);
    } catch (...) {
        driver = nullptr; // a pass broke its promise; the search simply found nothing
    }
    // Done here as well in case a pass returned or threw without detaching its target.
    context.DetachDeviceChangeTarget();

    TBaseDriver* discard = nullptr;
    {
        std::lock_guard lock(HandOverLock());
        // Testing the abort flag and publishing the driver under one lock leaves no gap: a close
        // either came before and is seen here, or comes after and finds the driver in m_current.
        if (m_searchAbort && driver) {
            m_searchAbort = false;
            discard = driver;
            driver = nullptr;
        }
        m_current = driver;
        m_storedLastError = driver ? driver->LastError.load() : static_cast<int>(DvxNoDevice);
        // A newly found driver has no probe started, whatever was left from the previous one.
        m_probeRunning = false;
        m_searchRunning = false;
    }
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
        // While a search runs there is no driver to take; the abort flag below makes OpenDevice
        // discard what it finds.
        if (!m_searchRunning) {
            // Taking the pointer out makes this call the sole owner, so two closes at once cannot
            // both delete the driver.
            driver = m_current.exchange(nullptr);
            probe = m_probeRunning;
            // Set only when there is a driver to close; it holds back OpenDevice until the driver
            // is deleted.
            m_closing = driver != nullptr;
        }
        m_searchAbort = true;
        m_storedLastError = DvxNoDevice;
        m_notificationWindow = nullptr;
    }
    // Runs without HandOverLock, because a driver that logs while closing needs that lock in
    // TLogSupport::Write. A running probe is stopped before the driver is closed.
    if (driver) {
        try {
            if (probe)
                driver->StopProbe();
            driver->Close();
        } catch (...) {
            // A driver broke its promise not to throw; it is deleted all the same.
        }
        delete driver;
        {
            // Changed under the lock, so an OpenDevice about to wait cannot miss the notification
            // that follows.
            std::lock_guard lock(HandOverLock());
            m_closing = false;
        }
        m_closed.notify_all();
    }
    CloseDebugLog();
}

// Reports whether a driver is held, without asking the device itself, and refreshes the stored
// error on the way.
bool TDriverDispatch::DeviceOnline()
{
    std::lock_guard lock(HandOverLock());
    TBaseDriver* driver = m_current;
    m_storedLastError = driver ? driver->LastError.load() : static_cast<int>(DvxNoDevice);
    return driver != nullptr;
}

// An open driver's own error takes precedence. Without one the last stored code is returned, for
// example DvxSearchRunning after a refused OpenDevice.
int TDriverDispatch::LastError()
{
    std::lock_guard lock(HandOverLock());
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
    // Held during the handler call as well, so the target cannot be detached halfway through.
    // Messages that arrive with no target attached are dropped.
    std::lock_guard lock(m_driverLock);
    if (m_searchBthSupport)
        m_searchBthSupport->HandleDeviceChange(msg, wParam, lParam);
}

// ---- Forwarding ----

TBaseDriver* TDriverDispatch::driverOrNone()
{
    // Read once, so the test and the returned pointer agree even if m_current changes meanwhile.
    // The dispatcher keeps ownership.
    TBaseDriver* driver = m_current;
    if (!driver)
        m_storedLastError = DvxNoDevice;
    return driver;
}

void TDriverDispatch::fail(TBaseDriver* driver, int code)
{
    // Both places are needed: LastError copies the driver's value over the stored one, so a code
    // stored only here would be lost.
    driver->LastError = code;
    m_storedLastError = code;
}

// `present` says whether the caller's required pointers were given. The driver is looked at first,
// so a null pointer with no device open reports DvxNoDevice and not DvxNotSupported.
TBaseDriver* TDriverDispatch::driverFor(bool present)
{
    TBaseDriver* driver = driverOrNone();
    if (driver && !present) {
        fail(driver, DvxNotSupported);
        return nullptr;
    }
    return driver;
}

// Adds the rule that a probe must be running, so probe calls before a successful StartProbe fail
// with DvxNotSupported.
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
    // The comma expression runs the command first and then reads the code it left in LastError;
    // the other methods written this way work alike.
    return forward(driverOrNone(), 0, [](TBaseDriver& d) { return (d.Freeze(), d.LastError.load()); });
}

bool TDriverDispatch::SendCommand(
    std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer, std::uint32_t answerSize)
{
    // A null buffer is accepted only with size 0: no parameters and size 0 passes, null with size
    // 4 is refused.
    return forward(driverFor((paramSize == 0 || params) && (answerSize == 0 || answer)), false,
        [&](TBaseDriver& d) { return d.SendCommand(cmd, params, paramSize, answer, answerSize); });
}

void TDriverDispatch::DeviceInfo(TdvxDeviceInfo* info)
{
    forward(driverFor(info != nullptr), 0, [&](TBaseDriver& d) {
        // Cleared first, so fields the driver does not fill read as 0.
        std::memset(static_cast<void*>(info), 0, sizeof *info);
        d.GetDeviceInfo(info);
        return 0;
    });
}

void TDriverDispatch::RamParams(int* a, int* b)
{
    forward(driverOrNone(), 0, [&](TBaseDriver& d) { return (d.GetRamParams(a, b), 0); });
}

void TDriverDispatch::GetDesktop(TdvxDesktopInfo* setup)
{
    forward(driverFor(setup != nullptr), 0, [&](TBaseDriver& d) {
        std::memset(static_cast<void*>(setup), 0, sizeof *setup);
        d.GetDesktop(setup);
        return 0;
    });
}

int TDriverDispatch::PutDesktop(TdvxDesktopInfo* setup)
{
    return status(setup != nullptr, [&](TBaseDriver& d) { d.PutDesktop(setup); });
}

void TDriverDispatch::GetCustomProfile(int index, TdvxCustomProfile* profile)
{
    forward(driverFor(profile != nullptr), 0, [&](TBaseDriver& d) { return (d.GetCustomProfile(index, profile), 0); });
}

void TDriverDispatch::PutCustomProfile(int index, TdvxCustomProfile* profile)
{
    forward(driverFor(profile != nullptr), 0, [&](TBaseDriver& d) { return (d.PutCustomProfile(index, profile), 0); });
}

bool TDriverDispatch::MemoryFull()
{
    return forward(driverOrNone(), false, [](TBaseDriver& d) { return d.MemoryFull(); });
}

void TDriverDispatch::ClearInfo(TdvxClearCallback callback)
{
    // Goes to the driver directly, so calling it with no device leaves the stored error as it was.
    // The callback is not remembered for a driver opened later.
    if (TBaseDriver* d = m_current)
        d->SetClearCallback(callback);
}

int TDriverDispatch::ClearMemory()
{
    return forward(driverOrNone(), 0, [](TBaseDriver& d) { return (d.ClearMemory(), d.LastError.load()); });
}

bool TDriverDispatch::PowerLow()
{
    return forward(driverOrNone(), false, [](TBaseDriver& d) { return d.PowerLow(); });
}

int TDriverDispatch::GetPower()
{
    return forward(driverOrNone(), 0, [](TBaseDriver& d) { return d.GetPower(); });
}

int TDriverDispatch::SetTime(SYSTEMTIME* time)
{
    return status(time != nullptr, [&](TBaseDriver& d) { d.SetTime(time); });
}

void TDriverDispatch::DacParams(double* a, double* b, double* c)
{
    forward(driverOrNone(), 0, [&](TBaseDriver& d) { return (d.GetDacParams(a, b, c), 0); });
}

int TDriverDispatch::LockAusMethod(bool lock)
{
    return forward(driverOrNone(), 0, [&](TBaseDriver& d) { return (d.LockAusMethod(lock), d.LastError.load()); });
}

bool TDriverDispatch::AusMethodLocked()
{
    return forward(driverOrNone(), false, [](TBaseDriver& d) { return d.AusMethodLocked(); });
}

bool TDriverDispatch::ConnectedAusSensor()
{
    return forward(driverOrNone(), false, [](TBaseDriver& d) { return d.ConnectedAusSensor(); });
}

void TDriverDispatch::LoadData(const char* path, TdvxProgressCallback progress)
{
    // Gives no result to the caller, who has to ask LastError how the transfer went.
    forward(driverFor(path != nullptr), 0, [&](TBaseDriver& d) { return (d.LoadData(path, progress), 0); });
}

void TDriverDispatch::LoadAudioNote(const char* path, TdvxProgressCallback progress)
{
    forward(driverFor(path != nullptr), 0, [&](TBaseDriver& d) { return (d.LoadAudioNote(path, progress), 0); });
}

int TDriverDispatch::ResearchCode()
{
    return forward(driverOrNone(), 0, [](TBaseDriver& d) { return d.ResearchCode(); });
}

int TDriverDispatch::EventTable(TdvxEvent* events)
{
    return status(events != nullptr, [&](TBaseDriver& d) { d.GetEventTable(events); });
}

int TDriverDispatch::GetScreening(TdvxScreening* screening)
{
    return status(screening != nullptr, [&](TBaseDriver& d) { d.GetScreening(screening); });
}

void TDriverDispatch::StartProbe()
{
    // A second start while the probe runs does nothing and leaves the stored error alone.
    if (m_probeRunning)
        return;
    forward(driverOrNone(), 0, [](TBaseDriver& d) { return (d.StartProbe(), 0); });
    // The stored error decides, so a failed start or a missing driver leaves the flag false and
    // the probe calls stay refused.
    m_probeRunning = m_storedLastError == DvxOk;
}

void TDriverDispatch::GetProbe(TdvxFuncProbe* block)
{
    forward(probeDriver(block != nullptr), 0, [&](TBaseDriver& d) { return (d.GetProbe(block), 0); });
}

void TDriverDispatch::GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more)
{
    forward(probeDriver(blocks != nullptr), 0, [&](TBaseDriver& d) {
        int ownCount = 0;
        bool ownMore = false;
        d.GetProbeSerie(blocks, max, count ? count : &ownCount, more ? more : &ownMore);
        return 0;
    });
}

void TDriverDispatch::GetSteady(TdvxSteadyComponent* steady)
{
    forward(probeDriver(steady != nullptr), 0, [&](TBaseDriver& d) { return (d.GetSteady(steady), 0); });
}

void TDriverDispatch::PressMeasure(TdvxMeasureCallback callback)
{
    // No pointer is required here, so a null callback is passed on to the driver.
    forward(probeDriver(true), 0, [&](TBaseDriver& d) { return (d.PressMeasure(callback), 0); });
}

void TDriverDispatch::BreakMeasure()
{
    forward(probeDriver(true), 0, [](TBaseDriver& d) { return (d.BreakMeasure(), 0); });
}

bool TDriverDispatch::BreakSupported()
{
    // A plain query: with no driver it answers false and, unlike the forwarded calls, stores no
    // error.
    TBaseDriver* d = m_current;
    return d && d->BreakSupported();
}

void TDriverDispatch::StopProbe()
{
    forward(probeDriver(true), 0, [](TBaseDriver& d) { return (d.StopProbe(), 0); });
    // Cleared even if the driver reported an error, so StartProbe can try again and CloseDevice
    // does not stop the probe a second time.
    m_probeRunning = false;
}

int TDriverDispatch::ConnectedCable()
{
    return forward(driverOrNone(), 0, [](TBaseDriver& d) { return d.ConnectedCable(); });
}

int TDriverDispatch::OverrideCable(int cable)
{
    return forward(driverOrNone(), 0, [&](TBaseDriver& d) { return (d.OverrideCable(cable), d.LastError.load()); });
}

// C++ initialises a local static once even when threads race, so simultaneous first calls get the
// same object.
TDriverDispatch& Dispatch()
{
    // Never destroyed: the program may call an export while the process exits.
    static auto* dispatch = new TDriverDispatch;
    return *dispatch;
}

} // namespace DVX
