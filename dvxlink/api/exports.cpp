// The library's exported functions: each one forwards to the process-wide dispatch or settings and
// keeps every exception on this side of the border.

#include "dvxlink/api/dvxlink.h"

#include <cstring>

#include "dvxlink/kit/config.h"
#include "dvxlink/kit/debuglog.h"
#include "dvxlink/kit/dispatch.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/osfacts.h"
#include "dvxlink/api/searchpasses.h"
#include "dvxlink/kit/studyprefix.h"

namespace {

using DVX::Config;
using DVX::Dispatch;

// R is deduced from the fallback, so the fallback's type sets the export's return type and the
// result of f is converted to it. An exception must not pass a function with C linkage, hence the
// catch-all and the noexcept.
template <typename R, typename F> R guarded(R fallback, F&& f) noexcept
{
    try {
        return f();
    } catch (...) {
        return fallback;
    }
}

// Chosen when a call passes only the callable. Whatever f had already written into the caller's
// records before an exception stays there.
template <typename F> void guarded(F&& f) noexcept
{
    try {
        f();
    } catch (...) {
    }
}

// Start-up and unload of the library: the settings are read and the operating-system facts fixed
// before the first export is called; at unload the log folder is forgotten and the log closed.
struct LibraryLifetime
{
    // Runs as part of static initialisation when the library is loaded. The four steps share one
    // guard, so an exception in one skips the later ones but does not stop the load.
    LibraryLifetime()
    {
        guarded([] {
            Config().SetLogPath({});
            DVX::LoadDriverConfig();
            DVX::GetOsVersionEx();
            Dispatch().SetSearchPasses(DVX::DefaultSearchPasses());
        });
    }
    // A destructor is noexcept by default, so an exception leaving it would end the process during
    // unload; the guard keeps it inside.
    ~LibraryLifetime()
    {
        guarded([] {
            Config().SetLogPath({});
            DVX::CloseDebugLog();
        });
    }
};

// Nothing uses this object by name. It exists so that its constructor and destructor run at load
// and unload.
const LibraryLifetime lifetime;

} // namespace

DVX_EXPORT bool DvxOpenDevice()
{
    return guarded(false, [] { return Dispatch().OpenDevice(); });
}

DVX_EXPORT void DvxCloseDevice()
{
    guarded([] { Dispatch().CloseDevice(); });
}

DVX_EXPORT int DvxFreezeDevice()
{
    return guarded(0, [] { return Dispatch().FreezeDevice(); });
}

DVX_EXPORT bool DvxDeviceOnline()
{
    return guarded(false, [] { return Dispatch().DeviceOnline(); });
}

DVX_EXPORT bool DvxSendCommand(
    std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer, std::uint32_t answerSize)
{
    // Capturing by reference is sound here and in the exports below because guarded runs the
    // lambda before the export returns.
    return guarded(false, [&] { return Dispatch().SendCommand(cmd, params, paramSize, answer, answerSize); });
}

// The fallback is the no-device code and not 0, since 0 would read as success.
DVX_EXPORT int DvxLastError()
{
    return guarded(static_cast<int>(DVX::DvxNoDevice), [] { return Dispatch().LastError(); });
}

DVX_EXPORT void DvxDeviceInfo(TdvxDeviceInfo* info)
{
    guarded([&] { Dispatch().DeviceInfo(info); });
}

DVX_EXPORT void DvxRAMParams(int* a, int* b)
{
    guarded([&] { Dispatch().RamParams(a, b); });
}

DVX_EXPORT void DvxGetDesktop(TdvxDesktopInfo* setup)
{
    guarded([&] { Dispatch().GetDesktop(setup); });
}

DVX_EXPORT int DvxPutDesktop(TdvxDesktopInfo* setup)
{
    return guarded(0, [&] { return Dispatch().PutDesktop(setup); });
}

DVX_EXPORT void DvxGetCustomProfile(int index, TdvxCustomProfile* profile)
{
    guarded([&] { Dispatch().GetCustomProfile(index, profile); });
}

DVX_EXPORT void DvxPutCustomProfile(int index, TdvxCustomProfile* profile)
{
    guarded([&] { Dispatch().PutCustomProfile(index, profile); });
}

DVX_EXPORT bool DvxMemoryFull()
{
    return guarded(false, [] { return Dispatch().MemoryFull(); });
}

DVX_EXPORT void DvxClearInfo(TdvxClearCallback callback)
{
    guarded([&] { Dispatch().ClearInfo(callback); });
}

DVX_EXPORT int DvxClearMemory()
{
    return guarded(0, [] { return Dispatch().ClearMemory(); });
}

// False can also mean that the reading failed: the AF3 driver answers true only after a successful
// measurement, so DvxLastError has to be read to tell the two apart.
DVX_EXPORT bool DvxPowerLow()
{
    return guarded(false, [] { return Dispatch().PowerLow(); });
}

// A failed reading gives 0 as well; DvxLastError separates it from a measured 0.
DVX_EXPORT int DvxGetPower()
{
    return guarded(0, [] { return Dispatch().GetPower(); });
}

DVX_EXPORT int DvxSetTime(SYSTEMTIME* time)
{
    return guarded(0, [&] { return Dispatch().SetTime(time); });
}

DVX_EXPORT void DvxDacParams(double* a, double* b, double* c)
{
    guarded([&] { Dispatch().DacParams(a, b, c); });
}

DVX_EXPORT int DvxLockAusMethod(bool lock)
{
    return guarded(0, [&] { return Dispatch().LockAusMethod(lock); });
}

DVX_EXPORT bool DvxAusMethodLocked()
{
    return guarded(false, [] { return Dispatch().AusMethodLocked(); });
}

DVX_EXPORT bool DvxConnectedAusSensor()
{
    return guarded(false, [] { return Dispatch().ConnectedAusSensor(); });
}

// The path is a base name to which the driver adds its extensions; the AF3 driver writes ".pak"
// and ".ecg". That driver takes a null callback as consent to go on and a false answer as the
// order to stop.
DVX_EXPORT void DvxLoadData(char* path, TdvxProgressCallback progress)
{
    guarded([&] { Dispatch().LoadData(path, progress); });
}

DVX_EXPORT void DvxLoadAudioNote(char* path, TdvxProgressCallback progress)
{
    guarded([&] { Dispatch().LoadAudioNote(path, progress); });
}

DVX_EXPORT int DvxResearchCode()
{
    return guarded(0, [] { return Dispatch().ResearchCode(); });
}

// The array must have its full size even when few events are expected, because the AF3 driver
// zeroes the whole table before it looks for any.
DVX_EXPORT int DvxEventTable(TdvxEvent* events)
{
    return guarded(0, [&] { return Dispatch().EventTable(events); });
}

DVX_EXPORT int DvxGetScreening(TdvxScreening* screening)
{
    return guarded(0, [&] { return Dispatch().GetScreening(screening); });
}

DVX_EXPORT void DvxStartProbe()
{
    guarded([] { Dispatch().StartProbe(); });
}

DVX_EXPORT void DvxGetProbe(TdvxFuncProbe* block)
{
    guarded([&] { Dispatch().GetProbe(block); });
}

// The array must hold at least max blocks. Where fewer arrive, the AF3 driver still writes a
// repeated block into the entry after the last counted one, so only the first *count entries are
// new.
DVX_EXPORT void DvxGetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more)
{
    guarded([&] { Dispatch().GetProbeSerie(blocks, max, count, more); });
}

DVX_EXPORT void DvxGetSteady(TdvxSteadyComponent* steady)
{
    guarded([&] { Dispatch().GetSteady(steady); });
}

DVX_EXPORT void DvxPressMeasure(TdvxMeasureCallback callback)
{
    guarded([&] { Dispatch().PressMeasure(callback); });
}

DVX_EXPORT void DvxBreakMeasure()
{
    guarded([] { Dispatch().BreakMeasure(); });
}

DVX_EXPORT bool DvxBreakSupported()
{
    return guarded(false, [] { return Dispatch().BreakSupported(); });
}

DVX_EXPORT void DvxStopProbe()
{
    guarded([] { Dispatch().StopProbe(); });
}

DVX_EXPORT int DvxConnectedCable()
{
    return guarded(0, [] { return Dispatch().ConnectedCable(); });
}

DVX_EXPORT int DvxOverrideCable(int cable)
{
    return guarded(0, [&] { return Dispatch().OverrideCable(cable); });
}

DVX_EXPORT void DvxUpdatePrefix(char* file, TdvxDesktopInfo* setup)
{
    guarded([&] {
        constexpr int kFileError = -3;
        // The pointers are tested before the call because *setup is dereferenced for it. The
        // result is stored in the dispatch so that DvxLastError can read it although no device
        // took part.
        Dispatch().SetStoredLastError(file && setup ? DVX::UpdatePrefix(file, *setup) : kFileError);
    });
}

DVX_EXPORT void DvxPrepareName(char* out, TdvxDeviceInfo* device, TdvxDesktopInfo* setup)
{
    guarded([&] {
        if (!out)
            return;
        // The text is ended before anything else, so a null record or an exception while the name
        // is built leaves an empty string and not old bytes.
        out[0] = 0;
        if (!device || !setup)
            return;
        const auto name = DVX::PrepareName(*device, *setup);
        // One byte is kept for the closing zero: a name of 120 bytes is cut to its first 95, with
        // the zero at out[95].
        const auto count = std::min<std::size_t>(name.size(), DvxPrepareNameSize - 1);
        std::memcpy(out, name.data(), count);
        out[count] = 0;
    });
}

DVX_EXPORT void DvxSetNotification(void* window)
{
    guarded([&] { Dispatch().SetNotification(window); });
}

DVX_EXPORT void DvxDispatchMessage(unsigned int msg, unsigned int wParam, long lParam)
{
    guarded([&] { Dispatch().DispatchMessage(msg, wParam, lParam); });
}

DVX_EXPORT char* DvxDeviceName(std::uint8_t type, char* out)
{
    guarded([&] {
        if (out)
            std::strcpy(out, DVX::DeviceModelName(type));
    });
    // Returned outside the guard, so the caller gets its own pointer back in every case, a null
    // one included.
    return out;
}

// Repeats only the reading of the settings from the start-up; the search passes stay as they were
// installed.
DVX_EXPORT void DvxReloadConfig()
{
    guarded([] { DVX::LoadDriverConfig(); });
}

// In the AF3 driver this setting leaves the recorder switched on in Close and keeps the ".pak" of
// a failed or stopped download.
DVX_EXPORT void DvxDebugMode(bool on)
{
    Config().SetDebugMode(on);
}

DVX_EXPORT void DvxLogPath(char* folder)
{
    // A string_view cannot be built from a null pointer, so null becomes the empty path that is
    // also set at load and unload.
    guarded([&] { Config().SetLogPath(folder ? std::string_view(folder) : std::string_view()); });
}

DVX_EXPORT void DvxADCDepth(int bits)
{
    DVX::SetAdcDepth(bits);
}

// The export must exist even with an empty body, since its name is in the list that loaders bind
// one by one.
DVX_EXPORT void DvxLimitLeads(bool) { }

DVX_EXPORT void DvxMergePaceChannels(bool on)
{
    Config().SetMergePace(on);
}

DVX_EXPORT void DvxReject50Hz(std::uint8_t value)
{
    // Only the low four bits are replaced: with a filtration of 0x12345678 and a value of 0xF3 the
    // word becomes 0x12345673. Reading and writing back are two separate steps, so this relies on
    // the configuration exports being called on one thread.
    Config().SetFiltration((Config().Filtration() & ~0x0Fu) | (value & 0x0Fu));
}

// Replaces the whole word, including the four bits set by DvxReject50Hz, so a caller using both
// has to call this one first.
DVX_EXPORT void DvxSetFiltration(std::uint32_t filtration)
{
    Config().SetFiltration(filtration);
}

DVX_EXPORT std::uint32_t DvxGetFiltration()
{
    return Config().Filtration();
}

DVX_EXPORT void DvxBackupCopy(bool on)
{
    Config().SetBackupCopy(on);
}

DVX_EXPORT void DvxLanguageEng(bool on)
{
    Config().SetEnglish(on);
}

// BluetoothSearchPass reads this setting afresh for each device that the first factory turned
// down, so a change can take effect during a running search.
DVX_EXPORT void DvxAllowAlienDevices(bool on)
{
    Config().SetAlienSupport(on);
}

DVX_EXPORT void DvxSignalColors(bool on)
{
    Config().SetSignalColor(on);
}

DVX_EXPORT void DvxLoadSignals(bool load)
{
    // The setting is stored in the opposite sense, as a wish to skip, hence the negation.
    Config().SetSkipSignals(!load);
}

DVX_EXPORT void DvxLoadAccSens(bool) { }

// The ranks go to the dispatch and not to Config. By the header's rule, ranks 2, 0, 1, 2 run COM-B
// in stage 1, then USB and Bluetooth in stage 2, and leave COM-A out.
DVX_EXPORT void DvxFindOrder(std::uint8_t usb, std::uint8_t comA, std::uint8_t comB, std::uint8_t bth)
{
    Dispatch().FindOrder(usb, comA, comB, bth);
}

DVX_EXPORT void DvxSetFTDIInitCode(std::uint8_t code)
{
    Dispatch().SetFtdiInitCode(code);
}
