#pragma once

#include <cstdint>
#include <string>

#include "dvxlink/api/dvxlink.h"
#include "core/dynlib.h"

// The recorder library as the program reaches it. The library is loaded at run time, never
// linked: the program runs without it, and every recorder window then searches for ever.

// The exports in the order of DvxExportNames, for code that needs the list of names.
#define HOLTER_DVX_EXPORTS(X)                                                                                          \
    X(DvxOpenDevice) X(DvxCloseDevice) X(DvxFreezeDevice) X(DvxDeviceOnline) X(DvxSendCommand) X(DvxLastError)        \
    X(DvxDeviceInfo) X(DvxRAMParams) X(DvxGetDesktop) X(DvxPutDesktop) X(DvxGetCustomProfile) X(DvxPutCustomProfile)  \
    X(DvxMemoryFull) X(DvxClearInfo) X(DvxClearMemory) X(DvxPowerLow) X(DvxGetPower) X(DvxSetTime) X(DvxDacParams)    \
    X(DvxLockAusMethod) X(DvxAusMethodLocked) X(DvxConnectedAusSensor) X(DvxLoadData) X(DvxLoadAudioNote)             \
    X(DvxResearchCode) X(DvxEventTable) X(DvxGetScreening) X(DvxStartProbe) X(DvxGetProbe) X(DvxGetProbeSerie)        \
    X(DvxGetSteady) X(DvxPressMeasure) X(DvxBreakMeasure) X(DvxBreakSupported) X(DvxStopProbe) X(DvxConnectedCable)   \
    X(DvxOverrideCable) X(DvxUpdatePrefix) X(DvxPrepareName) X(DvxSetNotification) X(DvxDispatchMessage)             \
    X(DvxDeviceName) X(DvxReloadConfig) X(DvxDebugMode) X(DvxLogPath) X(DvxADCDepth) X(DvxLimitLeads)                 \
    X(DvxMergePaceChannels) X(DvxReject50Hz) X(DvxSetFiltration) X(DvxGetFiltration) X(DvxBackupCopy)                \
    X(DvxLanguageEng) X(DvxAllowAlienDevices) X(DvxSignalColors) X(DvxLoadSignals) X(DvxLoadAccSens) X(DvxFindOrder)  \
    X(DvxSetFTDIInitCode)

// The table of the 59 entry points, each typed as the export it stands for. Either all are set or
// none: a library that lacks one entry is not used at all, since the windows rely on every one.
struct TDvxEntries
{
#define HOLTER_DVX_ENTRY(name) decltype(&::name) name = nullptr;
    HOLTER_DVX_EXPORTS(HOLTER_DVX_ENTRY)
#undef HOLTER_DVX_ENTRY

    // True when every entry is set.
    bool Complete() const;
};

// The recorder library as the windows and the connector call it. The program's implementation
// forwards to the bound library; tests put fakes in its place. Without a library every call answers
// as the library does without a device: false, 0 or nothing, the last error -1, records untouched.
// Thread rules are the library's: DvxSetNotification, DvxDeviceOnline and DvxOpenDevice are called
// on the connector thread too, everything else on the user-interface thread.
class IDvx
{
public:
    virtual ~IDvx() = default;

    virtual bool DvxOpenDevice() { return false; }
    virtual void DvxCloseDevice() {}
    virtual int DvxFreezeDevice() { return 0; }
    virtual bool DvxDeviceOnline() { return false; }
    virtual bool DvxSendCommand(
        std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer, std::uint32_t answerSize)
    {
        return false;
    }
    virtual int DvxLastError() { return -1; }
    virtual void DvxDeviceInfo(TdvxDeviceInfo* info) {}
    virtual void DvxRAMParams(int* a, int* b) {}
    virtual void DvxGetDesktop(TdvxDesktopInfo* setup) {}
    virtual int DvxPutDesktop(TdvxDesktopInfo* setup) { return 0; }
    virtual void DvxGetCustomProfile(int index, TdvxCustomProfile* profile) {}
    virtual void DvxPutCustomProfile(int index, TdvxCustomProfile* profile) {}
    virtual bool DvxMemoryFull() { return false; }
    virtual void DvxClearInfo(TdvxClearCallback callback) {}
    virtual int DvxClearMemory() { return 0; }
    virtual bool DvxPowerLow() { return false; }
    virtual int DvxGetPower() { return 0; }
    virtual int DvxSetTime(SYSTEMTIME* time) { return 0; }
    virtual void DvxDacParams(double* a, double* b, double* c) {}
    virtual int DvxLockAusMethod(bool lock) { return 0; }
    virtual bool DvxAusMethodLocked() { return false; }
    virtual bool DvxConnectedAusSensor() { return false; }
    virtual void DvxLoadData(char* path, TdvxProgressCallback progress) {}
    virtual void DvxLoadAudioNote(char* path, TdvxProgressCallback progress) {}
    virtual int DvxResearchCode() { return 0; }
    virtual int DvxEventTable(TdvxEvent* events) { return 0; }
    virtual int DvxGetScreening(TdvxScreening* screening) { return 0; }
    virtual void DvxStartProbe() {}
    virtual void DvxGetProbe(TdvxFuncProbe* block) {}
    virtual void DvxGetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more) {}
    virtual void DvxGetSteady(TdvxSteadyComponent* steady) {}
    virtual void DvxPressMeasure(TdvxMeasureCallback callback) {}
    virtual void DvxBreakMeasure() {}
    virtual bool DvxBreakSupported() { return false; }
    virtual void DvxStopProbe() {}
    virtual int DvxConnectedCable() { return 0; }
    virtual int DvxOverrideCable(int cable) { return 0; }
    virtual void DvxUpdatePrefix(char* file, TdvxDesktopInfo* setup) {}
    virtual void DvxPrepareName(char* out, TdvxDeviceInfo* device, TdvxDesktopInfo* setup) {}
    virtual void DvxSetNotification(void* window) {}
    virtual void DvxDispatchMessage(unsigned int msg, unsigned int wParam, long lParam) {}
    // Null without a library: the caller keeps its own text for an unknown model.
    virtual char* DvxDeviceName(std::uint8_t type, char* out) { return nullptr; }
    virtual void DvxReloadConfig() {}
    virtual void DvxDebugMode(bool on) {}
    virtual void DvxLogPath(char* folder) {}
    virtual void DvxADCDepth(int bits) {}
    virtual void DvxLimitLeads(bool on) {}
    virtual void DvxMergePaceChannels(bool on) {}
    virtual void DvxReject50Hz(std::uint8_t value) {}
    virtual void DvxSetFiltration(std::uint32_t filtration) {}
    virtual std::uint32_t DvxGetFiltration() { return 0; }
    virtual void DvxBackupCopy(bool on) {}
    virtual void DvxLanguageEng(bool on) {}
    virtual void DvxAllowAlienDevices(bool on) {}
    virtual void DvxSignalColors(bool on) {}
    virtual void DvxLoadSignals(bool load) {}
    virtual void DvxLoadAccSens(bool on) {}
    virtual void DvxFindOrder(std::uint8_t usb, std::uint8_t comA, std::uint8_t comB, std::uint8_t bth) {}
    virtual void DvxSetFTDIInitCode(std::uint8_t code) {}
};

// The program's IDvx: forwards every call to a table of entries, or answers as IDvx does when the
// table is empty.
class TDvxBinding final : public IDvx
{
public:
    TDvxBinding() = default;
    // An incomplete table binds nothing.
    explicit TDvxBinding(const TDvxEntries& entries);

    bool Bound() const { return m_bound; }
    const TDvxEntries& Entries() const { return m_entries; }

    bool DvxOpenDevice() override;
    void DvxCloseDevice() override;
    int DvxFreezeDevice() override;
    bool DvxDeviceOnline() override;
    bool DvxSendCommand(
        std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer, std::uint32_t answerSize) override;
    int DvxLastError() override;
    void DvxDeviceInfo(TdvxDeviceInfo* info) override;
    void DvxRAMParams(int* a, int* b) override;
    void DvxGetDesktop(TdvxDesktopInfo* setup) override;
    int DvxPutDesktop(TdvxDesktopInfo* setup) override;
    void DvxGetCustomProfile(int index, TdvxCustomProfile* profile) override;
    void DvxPutCustomProfile(int index, TdvxCustomProfile* profile) override;
    bool DvxMemoryFull() override;
    void DvxClearInfo(TdvxClearCallback callback) override;
    int DvxClearMemory() override;
    bool DvxPowerLow() override;
    int DvxGetPower() override;
    int DvxSetTime(SYSTEMTIME* time) override;
    void DvxDacParams(double* a, double* b, double* c) override;
    int DvxLockAusMethod(bool lock) override;
    bool DvxAusMethodLocked() override;
    bool DvxConnectedAusSensor() override;
    void DvxLoadData(char* path, TdvxProgressCallback progress) override;
    void DvxLoadAudioNote(char* path, TdvxProgressCallback progress) override;
    int DvxResearchCode() override;
    int DvxEventTable(TdvxEvent* events) override;
    int DvxGetScreening(TdvxScreening* screening) override;
    void DvxStartProbe() override;
    void DvxGetProbe(TdvxFuncProbe* block) override;
    void DvxGetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more) override;
    void DvxGetSteady(TdvxSteadyComponent* steady) override;
    void DvxPressMeasure(TdvxMeasureCallback callback) override;
    void DvxBreakMeasure() override;
    bool DvxBreakSupported() override;
    void DvxStopProbe() override;
    int DvxConnectedCable() override;
    int DvxOverrideCable(int cable) override;
    void DvxUpdatePrefix(char* file, TdvxDesktopInfo* setup) override;
    void DvxPrepareName(char* out, TdvxDeviceInfo* device, TdvxDesktopInfo* setup) override;
    void DvxSetNotification(void* window) override;
    void DvxDispatchMessage(unsigned int msg, unsigned int wParam, long lParam) override;
    char* DvxDeviceName(std::uint8_t type, char* out) override;
    void DvxReloadConfig() override;
    void DvxDebugMode(bool on) override;
    void DvxLogPath(char* folder) override;
    void DvxADCDepth(int bits) override;
    void DvxLimitLeads(bool on) override;
    void DvxMergePaceChannels(bool on) override;
    void DvxReject50Hz(std::uint8_t value) override;
    void DvxSetFiltration(std::uint32_t filtration) override;
    std::uint32_t DvxGetFiltration() override;
    void DvxBackupCopy(bool on) override;
    void DvxLanguageEng(bool on) override;
    void DvxAllowAlienDevices(bool on) override;
    void DvxSignalColors(bool on) override;
    void DvxLoadSignals(bool load) override;
    void DvxLoadAccSens(bool on) override;
    void DvxFindOrder(std::uint8_t usb, std::uint8_t comA, std::uint8_t comB, std::uint8_t bth) override;
    void DvxSetFTDIInitCode(std::uint8_t code) override;

private:
    TDvxEntries m_entries;
    bool m_bound = false;
};

// The entries of an open library, looked up by name; an empty table when one is missing.
TDvxEntries BindDvxEntries(const core::DynLib& library);

// Where the program takes the recorder library from: <program library folder>/libdvxlink.so, by
// absolute path only; empty when the library folder is unknown.
std::string DvxLibraryPath();

// The recorder library loaded for the program's run. It stays loaded until destroyed, which must
// come after the last call through Binding() and after every connector thread has ended.
class TDvxLibrary
{
public:
    // Loads the file and binds its entries; false (and an empty binding) when the file does not
    // load or lacks an entry.
    bool Open(const std::string& absolutePath);

    bool Bound() const { return m_binding.Bound(); }
    TDvxBinding& Binding() { return m_binding; }
    const std::string& ErrorText() const { return m_library.ErrorText(); }

private:
    core::DynLib m_library;
    TDvxBinding m_binding;
};
