#pragma once

#include <atomic>
#include <cstdint>

#include "dvxlink/api/callbacks.h"
#include "formats/tdvxcustomprofile.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"
#include "formats/tdvxevent.h"
#include "formats/tdvxfuncprobe.h"
#include "formats/tdvxscreening.h"
#include "formats/tdvxsteadycomponent.h"
#include "core/datetime.h"

// The abstract recorder driver. Every driver family derives from it and overrides the operations
// its recorders support; the library keeps one process-wide current driver (made by the device
// search, deleted by the close export) and forwards each device export to one operation of it.
namespace DVX {

// Last-error codes, the same in TBaseDriver::LastError and in the library's stored last error.
enum TDvxError : std::int32_t
{
    DvxOk = 0,
    DvxNoDevice = -1, // no device, or the device is not open
    DvxNoAnswer = -2, // the recorder did not answer or answered wrongly
    DvxFileError = -3, // an output file could not be created or written
    DvxBulkDriverMissing = -4, // the serial bulk-read driver could not be opened
    DvxUnpackError = -5, // the downloaded memory image could not be unpacked
    DvxNotSupported = -6, // not supported by this driver, or no probe is running
    DvxNoCable = -9, // no patient cable connected when a probe is started
    DvxSearchRunning = -10, // a device search is already running
};

// The link a device was opened on (copied into byte 0 of TdvxDeviceInfo).
enum TLinkKind : std::int32_t
{
    LinkUsb = 1, // USB adapter, also the FTDI side of the bulk link
    LinkSerialBulk = 2, // serial port in bulk-read mode
    LinkSerial = 6, // serial port without bulk reads
    LinkBluetooth = 11,
    LinkCard = 16, // memory card
    LinkNone = 255,
};

// Contract for every driver:
// - An operation sets LastError: -2 before an exchange with the recorder, 0 when it succeeds, one
//   of the codes above otherwise. LastError is atomic because the program's connector thread may
//   read it (through the online export) while the caller's thread runs an operation.
// - Operations never throw. Record pointers handed in by the exports are never null (the exports
//   refuse null records), and each record is the size its type says.
// - The base class answers every operation as "not supported" (-6); Open and Close answer -1.
class TBaseDriver
{
public:
    TBaseDriver() = default;
    virtual ~TBaseDriver() = default;
    TBaseDriver(const TBaseDriver&) = delete;
    TBaseDriver& operator=(const TBaseDriver&) = delete;

    virtual bool Open();
    virtual void Close();
    virtual void Freeze();
    virtual bool SendCommand(
        std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer, std::uint32_t answerSize);
    virtual void GetDeviceInfo(TdvxDeviceInfo* info);
    virtual void GetRamParams(int* a, int* b); // base: 0 through each non-null pointer
    virtual void SetTime(SYSTEMTIME* time);
    virtual bool MemoryFull();
    virtual void ClearMemory();
    virtual int GetPower(); // supply voltage in hundredths of a volt
    virtual bool PowerLow();
    virtual void GetDacParams(double* a, double* b, double* c); // null pointers are skipped
    virtual void LockAusMethod(bool lock);
    virtual bool AusMethodLocked();
    virtual bool ConnectedAusSensor();
    virtual void GetDesktop(TdvxDesktopInfo* setup);
    virtual void PutDesktop(TdvxDesktopInfo* setup);
    virtual void LoadData(const char* path, TdvxProgressCallback progress);
    virtual void ReadBlock(std::uint32_t block, void* buffer); // no export reaches it; base: nothing
    virtual void LoadAudioNote(const char* path, TdvxProgressCallback progress);
    virtual int ResearchCode();
    virtual void GetEventTable(TdvxEvent* events); // TdvxEventTableSize entries
    virtual void GetScreening(TdvxScreening* screening);
    virtual void StartProbe();
    virtual void GetProbe(TdvxFuncProbe* block);
    virtual void GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more);
    virtual void GetSteady(TdvxSteadyComponent* steady); // base: zeroes the record
    virtual void PressMeasure(TdvxMeasureCallback callback);
    virtual void BreakMeasure();
    virtual bool BreakSupported(); // base: false, LastError untouched
    virtual void StopProbe();
    virtual int ConnectedCable();
    virtual void OverrideCable(int cable);
    virtual void GetCustomProfile(int index, TdvxCustomProfile* profile);
    virtual void PutCustomProfile(int index, TdvxCustomProfile* profile);

    void SetClearCallback(TdvxClearCallback callback) { ClearCallback = callback; }

    // What an unpacker's ".log" records of the recorder: its description with ExtraChannels set to
    // the first RAM parameter.
    TdvxDeviceInfo LoggedFacts();

    std::atomic<std::int32_t> LastError { DvxNoDevice };
    std::int32_t LinkKind = LinkNone;
    TdvxClearCallback ClearCallback = nullptr;

protected:
    // The end of an open that took the recorder on `link`: LastError 0, true.
    bool openedOn(TLinkKind link)
    {
        LinkKind = link;
        LastError = DvxOk;
        return true;
    }
    // A driver's Close around letting its link go (`letGo`): a running probe is stopped first;
    // afterwards there is no link and LastError is -1.
    template <class LetGo> void closeAround(bool probeRunning, LetGo&& letGo)
    {
        if (probeRunning)
            StopProbe();
        letGo();
        LinkKind = LinkNone;
        LastError = DvxNoDevice;
    }
    // The start of a GetDesktop that asks the recorder: false without a record; else the record
    // zeroed and LastError -2 until the set-up has come.
    bool desktopAsked(TdvxDesktopInfo* setup);
    // The start of GetEventTable: false without a table; before a finished download (`downloaded`)
    // also false, with the table emptied and LastError -6.
    bool eventTableDue(TdvxEvent* events, bool downloaded);
    // The start of a download: -3 without a path; else the device description and the set-up as
    // the recorder gives them, true when both came (LastError 0).
    bool downloadFacts(const char* path, TdvxDeviceInfo& device, TdvxDesktopInfo& setup);
};

} // namespace DVX
