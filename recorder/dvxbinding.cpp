/*
 * Loads the recorder library at run time and forwards the IDvx calls to it. TDvxLibrary::Open
 * loads the file, BindDvxEntries looks up the entry points by name, and TDvxBinding accepts the
 * table only when it is complete. After that, a forwarding method tests one flag and calls either
 * the entry or the default body in IDvx. One macro list produces the table, the completeness check
 * and the lookup, so those stay in step; the interface and the forwarding methods are written out
 * by hand and must be extended along with the list.
 */
#include "recorder/dvxbinding.h"

// An empty binding answers through the interface's own no-device defaults.
#define DVX_BINDING_CALL(name, ...) (m_bound ? m_entries.name(__VA_ARGS__) : IDvx::name(__VA_ARGS__))

bool TDvxEntries::Complete() const
{
// Each name adds one term, giving true && DvxOpenDevice != nullptr && DvxCloseDevice != nullptr
// and so on; the leading true is the left operand the first && needs.
#define HOLTER_DVX_SET(name) &&name != nullptr
    return true HOLTER_DVX_EXPORTS(HOLTER_DVX_SET);
#undef HOLTER_DVX_SET
}

TDvxBinding::TDvxBinding(const TDvxEntries& entries)
{
    // A partial table is dropped whole, so m_bound alone guarantees that every pointer in
    // m_entries is set.
    if (entries.Complete()) {
        m_entries = entries;
        m_bound = true;
    }
}

bool TDvxBinding::DvxOpenDevice()
{
    // The IDvx:: qualifier in the macro's fallback makes the call non-virtual; an unqualified call
    // would come straight back to this override and recurse without end.
    return DVX_BINDING_CALL(DvxOpenDevice);
}

void TDvxBinding::DvxCloseDevice()
{
    // C++ lets a void function return a void expression, so the same macro serves calls with and
    // without a result.
    return DVX_BINDING_CALL(DvxCloseDevice);
}

int TDvxBinding::DvxFreezeDevice()
{
    return DVX_BINDING_CALL(DvxFreezeDevice);
}

bool TDvxBinding::DvxDeviceOnline()
{
    // Reached from the connector's loop as well as from a window's poll tick; the binding adds no
    // lock of its own.
    return DVX_BINDING_CALL(DvxDeviceOnline);
}

bool TDvxBinding::DvxSendCommand(std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer, std::uint32_t answerSize)
{
    return DVX_BINDING_CALL(DvxSendCommand, cmd, params, paramSize, answer, answerSize);
}

int TDvxBinding::DvxLastError()
{
    // The unbound answer is -1, so a caller that accepts a read only on 0 treats it as failed;
    // RecorderSwapped then reports no swap.
    return DVX_BINDING_CALL(DvxLastError);
}

void TDvxBinding::DvxDeviceInfo(TdvxDeviceInfo* info)
{
    // Unbound, the record keeps its former content, so callers should pass one that is already
    // initialised.
    return DVX_BINDING_CALL(DvxDeviceInfo, info);
}

void TDvxBinding::DvxRAMParams(int* a, int* b)
{
    return DVX_BINDING_CALL(DvxRAMParams, a, b);
}

void TDvxBinding::DvxGetDesktop(TdvxDesktopInfo* setup)
{
    return DVX_BINDING_CALL(DvxGetDesktop, setup);
}

int TDvxBinding::DvxPutDesktop(TdvxDesktopInfo* setup)
{
    return DVX_BINDING_CALL(DvxPutDesktop, setup);
}

void TDvxBinding::DvxGetCustomProfile(int index, TdvxCustomProfile* profile)
{
    return DVX_BINDING_CALL(DvxGetCustomProfile, index, profile);
}

void TDvxBinding::DvxPutCustomProfile(int index, TdvxCustomProfile* profile)
{
    return DVX_BINDING_CALL(DvxPutCustomProfile, index, profile);
}

bool TDvxBinding::DvxMemoryFull()
{
    // False is also the unbound answer, which is why readRecorderRecords looks at DvxLastError
    // before it relies on this.
    return DVX_BINDING_CALL(DvxMemoryFull);
}

void TDvxBinding::DvxClearInfo(TdvxClearCallback callback)
{
    return DVX_BINDING_CALL(DvxClearInfo, callback);
}

int TDvxBinding::DvxClearMemory()
{
    return DVX_BINDING_CALL(DvxClearMemory);
}

bool TDvxBinding::DvxPowerLow()
{
    // Unbound this is false, so LowPowerRefused lets the caller go on without a question.
    return DVX_BINDING_CALL(DvxPowerLow);
}

int TDvxBinding::DvxGetPower()
{
    return DVX_BINDING_CALL(DvxGetPower);
}

int TDvxBinding::DvxSetTime(SYSTEMTIME* time)
{
    return DVX_BINDING_CALL(DvxSetTime, time);
}

void TDvxBinding::DvxDacParams(double* a, double* b, double* c)
{
    return DVX_BINDING_CALL(DvxDacParams, a, b, c);
}

int TDvxBinding::DvxLockAusMethod(bool lock)
{
    return DVX_BINDING_CALL(DvxLockAusMethod, lock);
}

bool TDvxBinding::DvxAusMethodLocked()
{
    return DVX_BINDING_CALL(DvxAusMethodLocked);
}

bool TDvxBinding::DvxConnectedAusSensor()
{
    return DVX_BINDING_CALL(DvxConnectedAusSensor);
}

void TDvxBinding::DvxLoadData(char* path, TdvxProgressCallback progress)
{
    return DVX_BINDING_CALL(DvxLoadData, path, progress);
}

void TDvxBinding::DvxLoadAudioNote(char* path, TdvxProgressCallback progress)
{
    return DVX_BINDING_CALL(DvxLoadAudioNote, path, progress);
}

int TDvxBinding::DvxResearchCode()
{
    return DVX_BINDING_CALL(DvxResearchCode);
}

int TDvxBinding::DvxEventTable(TdvxEvent* events)
{
    // Unbound this returns 0 and writes nothing to the array, so its elements must not be read on
    // that answer.
    return DVX_BINDING_CALL(DvxEventTable, events);
}

int TDvxBinding::DvxGetScreening(TdvxScreening* screening)
{
    return DVX_BINDING_CALL(DvxGetScreening, screening);
}

void TDvxBinding::DvxStartProbe()
{
    return DVX_BINDING_CALL(DvxStartProbe);
}

void TDvxBinding::DvxGetProbe(TdvxFuncProbe* block)
{
    return DVX_BINDING_CALL(DvxGetProbe, block);
}

void TDvxBinding::DvxGetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more)
{
    // Unbound, neither count nor more is written; the caller has to set both before the call.
    return DVX_BINDING_CALL(DvxGetProbeSerie, blocks, max, count, more);
}

void TDvxBinding::DvxGetSteady(TdvxSteadyComponent* steady)
{
    return DVX_BINDING_CALL(DvxGetSteady, steady);
}

void TDvxBinding::DvxPressMeasure(TdvxMeasureCallback callback)
{
    return DVX_BINDING_CALL(DvxPressMeasure, callback);
}

void TDvxBinding::DvxBreakMeasure()
{
    return DVX_BINDING_CALL(DvxBreakMeasure);
}

bool TDvxBinding::DvxBreakSupported()
{
    return DVX_BINDING_CALL(DvxBreakSupported);
}

void TDvxBinding::DvxStopProbe()
{
    return DVX_BINDING_CALL(DvxStopProbe);
}

int TDvxBinding::DvxConnectedCable()
{
    return DVX_BINDING_CALL(DvxConnectedCable);
}

int TDvxBinding::DvxOverrideCable(int cable)
{
    return DVX_BINDING_CALL(DvxOverrideCable, cable);
}

void TDvxBinding::DvxUpdatePrefix(char* file, TdvxDesktopInfo* setup)
{
    return DVX_BINDING_CALL(DvxUpdatePrefix, file, setup);
}

void TDvxBinding::DvxPrepareName(char* out, TdvxDeviceInfo* device, TdvxDesktopInfo* setup)
{
    return DVX_BINDING_CALL(DvxPrepareName, out, device, setup);
}

void TDvxBinding::DvxSetNotification(void* window)
{
    // Called at the start and the end of a connector's search, on the connector thread.
    return DVX_BINDING_CALL(DvxSetNotification, window);
}

void TDvxBinding::DvxDispatchMessage(unsigned int msg, unsigned int wParam, long lParam)
{
    return DVX_BINDING_CALL(DvxDispatchMessage, msg, wParam, lParam);
}

char* TDvxBinding::DvxDeviceName(std::uint8_t type, char* out)
{
    return DVX_BINDING_CALL(DvxDeviceName, type, out);
}

void TDvxBinding::DvxReloadConfig()
{
    return DVX_BINDING_CALL(DvxReloadConfig);
}

void TDvxBinding::DvxDebugMode(bool on)
{
    return DVX_BINDING_CALL(DvxDebugMode, on);
}

void TDvxBinding::DvxLogPath(char* folder)
{
    return DVX_BINDING_CALL(DvxLogPath, folder);
}

void TDvxBinding::DvxADCDepth(int bits)
{
    return DVX_BINDING_CALL(DvxADCDepth, bits);
}

void TDvxBinding::DvxLimitLeads(bool on)
{
    return DVX_BINDING_CALL(DvxLimitLeads, on);
}

void TDvxBinding::DvxMergePaceChannels(bool on)
{
    return DVX_BINDING_CALL(DvxMergePaceChannels, on);
}

void TDvxBinding::DvxReject50Hz(std::uint8_t value)
{
    return DVX_BINDING_CALL(DvxReject50Hz, value);
}

void TDvxBinding::DvxSetFiltration(std::uint32_t filtration)
{
    return DVX_BINDING_CALL(DvxSetFiltration, filtration);
}

std::uint32_t TDvxBinding::DvxGetFiltration()
{
    // Unbound this returns 0; a caller that must tell that from a 0 given by the library needs
    // Bound().
    return DVX_BINDING_CALL(DvxGetFiltration);
}

void TDvxBinding::DvxBackupCopy(bool on)
{
    return DVX_BINDING_CALL(DvxBackupCopy, on);
}

void TDvxBinding::DvxLanguageEng(bool on)
{
    return DVX_BINDING_CALL(DvxLanguageEng, on);
}

void TDvxBinding::DvxAllowAlienDevices(bool on)
{
    return DVX_BINDING_CALL(DvxAllowAlienDevices, on);
}

void TDvxBinding::DvxSignalColors(bool on)
{
    return DVX_BINDING_CALL(DvxSignalColors, on);
}

void TDvxBinding::DvxLoadSignals(bool load)
{
    return DVX_BINDING_CALL(DvxLoadSignals, load);
}

void TDvxBinding::DvxLoadAccSens(bool on)
{
    return DVX_BINDING_CALL(DvxLoadAccSens, on);
}

void TDvxBinding::DvxFindOrder(std::uint8_t usb, std::uint8_t comA, std::uint8_t comB, std::uint8_t bth)
{
    return DVX_BINDING_CALL(DvxFindOrder, usb, comA, comB, bth);
}

void TDvxBinding::DvxSetFTDIInitCode(std::uint8_t code)
{
    return DVX_BINDING_CALL(DvxSetFTDIInitCode, code);
}

TDvxEntries BindDvxEntries(const core::DynLib& library)
{
    TDvxEntries entries;
// The name serves twice: as the text to look up, so the library must export exactly that spelling,
// and inside decltype for the pointer type. The decltype operand is not evaluated, so it creates
// no link-time need for the library.
#define HOLTER_DVX_BIND(name) entries.name = library.Function<decltype(&::name)>(#name);
    HOLTER_DVX_EXPORTS(HOLTER_DVX_BIND)
#undef HOLTER_DVX_BIND
    return entries.Complete() ? entries : TDvxEntries {};
}

std::string DvxLibraryPath()
{
    const std::string folder = core::ProgramLibraryFolder();
    // Without this test an unknown folder would yield "/libdvxlink.so" in the file system root;
    // the empty path makes Open give up before it loads anything.
    return folder.empty() ? std::string() : folder + "/libdvxlink.so";
}

bool TDvxLibrary::Open(const std::string& absolutePath)
{
    // The binding is emptied before the library is closed, so no entry pointer outlives the code
    // it points to. A failed Open therefore also leaves a previously loaded library unbound.
    m_binding = TDvxBinding();
    m_library.Close();
    if (absolutePath.empty() || !m_library.Open(absolutePath))
        return false;
    // Assigned in place, so a reference obtained earlier from Binding() stays valid and sees the
    // new entries.
    m_binding = TDvxBinding(BindDvxEntries(m_library));
    // The file loaded but lacked an entry; the binding holds no pointers into it, so it can be
    // closed again.
    if (!m_binding.Bound())
        m_library.Close();
    return m_binding.Bound();
}
