#pragma once

#include <cstdint>

#include "dvxlink/api/callbacks.h"
#include "formats/tdvxcustomprofile.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"
#include "formats/tdvxevent.h"
#include "formats/tdvxfuncprobe.h"
#include "formats/tdvxmsrresult.h"
#include "formats/tdvxscreening.h"
#include "formats/tdvxsteadycomponent.h"
#include "core/datetime.h"

// The exported interface of the recorder library libdvxlink.so: 59 plain functions with C linkage,
// the program's only way to the recorders. The program binds them by name.
//
// At most one recorder is open at a time, the current device, found by DvxOpenDevice and closed by
// DvxCloseDevice. Every device export forwards to the current device's driver and keeps the
// driver's result as the library's last error, read with DvxLastError:
//    0 success                         -5 the downloaded memory could not be unpacked
//   -1 no device, or not open          -6 not supported by this recorder or link, no probe running,
//   -2 the recorder did not answer        or a null record or path was passed
//      or answered wrongly             -9 no patient cable when a probe is started
//   -3 a file cannot be written        -10 a device search is already running
//   -4 the serial bulk-read driver cannot be opened
// Without a current device a device export sets -1, answers 0 or false and leaves the caller's
// records untouched. The configuration exports need no device; they change one setting of the
// library for the rest of the process without writing the settings hive.
//
// Threads: DvxOpenDevice runs the blocking device search and is called on a worker thread, which
// may also call DvxDeviceOnline and DvxSetNotification; every other export is called on one other
// thread (the user interface's). DvxCloseDevice returns at once also during a search, which it
// stops. Callbacks are called on the thread that called the export.
//
// Texts in records are CP1251; paths are UTF-8. Nothing throws across this border.

#define DVX_EXPORT extern "C" __attribute__((visibility("default")))

// ---- Device exports ----
DVX_EXPORT bool DvxOpenDevice();
DVX_EXPORT void DvxCloseDevice();
DVX_EXPORT int DvxFreezeDevice(); // the last error
DVX_EXPORT bool DvxDeviceOnline();
DVX_EXPORT bool DvxSendCommand(
    std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer, std::uint32_t answerSize);
DVX_EXPORT int DvxLastError();
DVX_EXPORT void DvxDeviceInfo(TdvxDeviceInfo* info); // zeroed first
DVX_EXPORT void DvxRAMParams(int* a, int* b);
DVX_EXPORT void DvxGetDesktop(TdvxDesktopInfo* setup); // zeroed first
DVX_EXPORT int DvxPutDesktop(TdvxDesktopInfo* setup); // the last error
DVX_EXPORT void DvxGetCustomProfile(int index, TdvxCustomProfile* profile);
DVX_EXPORT void DvxPutCustomProfile(int index, TdvxCustomProfile* profile);
DVX_EXPORT bool DvxMemoryFull();
DVX_EXPORT void DvxClearInfo(TdvxClearCallback callback); // without a device: nothing, last error untouched
DVX_EXPORT int DvxClearMemory(); // the last error
DVX_EXPORT bool DvxPowerLow();
DVX_EXPORT int DvxGetPower(); // hundredths of a volt
DVX_EXPORT int DvxSetTime(SYSTEMTIME* time); // the last error
DVX_EXPORT void DvxDacParams(double* a, double* b, double* c);
DVX_EXPORT int DvxLockAusMethod(bool lock); // the last error
DVX_EXPORT bool DvxAusMethodLocked();
DVX_EXPORT bool DvxConnectedAusSensor();
DVX_EXPORT void DvxLoadData(char* path, TdvxProgressCallback progress); // path without extension
DVX_EXPORT void DvxLoadAudioNote(char* path, TdvxProgressCallback progress);
DVX_EXPORT int DvxResearchCode();
DVX_EXPORT int DvxEventTable(TdvxEvent* events); // TdvxEventTableSize entries; the last error
DVX_EXPORT int DvxGetScreening(TdvxScreening* screening); // the last error
DVX_EXPORT void DvxStartProbe(); // nothing while a probe runs
// The probe exports work only while a probe started by DvxStartProbe runs (else -6, or -1
// without a device).
DVX_EXPORT void DvxGetProbe(TdvxFuncProbe* block);
DVX_EXPORT void DvxGetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more);
DVX_EXPORT void DvxGetSteady(TdvxSteadyComponent* steady);
DVX_EXPORT void DvxPressMeasure(TdvxMeasureCallback callback);
DVX_EXPORT void DvxBreakMeasure();
DVX_EXPORT bool DvxBreakSupported(); // false without a device; never touches the last error
DVX_EXPORT void DvxStopProbe(); // ends the probe in every case
DVX_EXPORT int DvxConnectedCable();
DVX_EXPORT int DvxOverrideCable(int cable); // the last error
// Needs no device: rebuilds the prefix of an existing study file from the set-up (last error 0,
// or -3 when the file is missing, too short, has no prefix or cannot be written).
DVX_EXPORT void DvxUpdatePrefix(char* file, TdvxDesktopInfo* setup);
// Needs no device: the base name of the study's files, "{type_serial_yyyymmdd_hhmm}" (UTF-8),
// into `out`, which holds at least DvxPrepareNameSize bytes.
inline constexpr int DvxPrepareNameSize = 96;
DVX_EXPORT void DvxPrepareName(char* out, TdvxDeviceInfo* device, TdvxDesktopInfo* setup);
DVX_EXPORT void DvxSetNotification(void* window);
DVX_EXPORT void DvxDispatchMessage(unsigned int msg, unsigned int wParam, long lParam);
// Needs no device: the model name of a type code (CP1251, at most 20 bytes and a zero, English or
// Russian by the English setting) into `out`, which holds at least 21 bytes; returns `out`.
DVX_EXPORT char* DvxDeviceName(std::uint8_t type, char* out);

// ---- Configuration exports ----
DVX_EXPORT void DvxReloadConfig();
DVX_EXPORT void DvxDebugMode(bool on);
DVX_EXPORT void DvxLogPath(char* folder);
DVX_EXPORT void DvxADCDepth(int bits); // 0 (the device's own) or 10..16; any other value is ignored
DVX_EXPORT void DvxLimitLeads(bool on); // accepted and ignored
DVX_EXPORT void DvxMergePaceChannels(bool on);
DVX_EXPORT void DvxReject50Hz(std::uint8_t value); // the low 4 bits of the filtration word
DVX_EXPORT void DvxSetFiltration(std::uint32_t filtration);
DVX_EXPORT std::uint32_t DvxGetFiltration();
DVX_EXPORT void DvxBackupCopy(bool on);
DVX_EXPORT void DvxLanguageEng(bool on);
DVX_EXPORT void DvxAllowAlienDevices(bool on);
DVX_EXPORT void DvxSignalColors(bool on);
DVX_EXPORT void DvxLoadSignals(bool load);
DVX_EXPORT void DvxLoadAccSens(bool on); // accepted and ignored
// The search ranks of the link families (1..4 run in that stage; any other value switches the
// family off; equal ranks run in the order USB, COM-A, COM-B, Bluetooth).
DVX_EXPORT void DvxFindOrder(std::uint8_t usb, std::uint8_t comA, std::uint8_t comB, std::uint8_t bth);
DVX_EXPORT void DvxSetFTDIInitCode(std::uint8_t code);

// The names of all exports, for loaders that bind them one by one.
inline constexpr const char* DvxExportNames[] = { "DvxOpenDevice", "DvxCloseDevice", "DvxFreezeDevice",
    "DvxDeviceOnline", "DvxSendCommand", "DvxLastError", "DvxDeviceInfo", "DvxRAMParams", "DvxGetDesktop",
    "DvxPutDesktop", "DvxGetCustomProfile", "DvxPutCustomProfile", "DvxMemoryFull", "DvxClearInfo", "DvxClearMemory",
    "DvxPowerLow", "DvxGetPower", "DvxSetTime", "DvxDacParams", "DvxLockAusMethod", "DvxAusMethodLocked",
    "DvxConnectedAusSensor", "DvxLoadData", "DvxLoadAudioNote", "DvxResearchCode", "DvxEventTable", "DvxGetScreening",
    "DvxStartProbe", "DvxGetProbe", "DvxGetProbeSerie", "DvxGetSteady", "DvxPressMeasure", "DvxBreakMeasure",
    "DvxBreakSupported", "DvxStopProbe", "DvxConnectedCable", "DvxOverrideCable", "DvxUpdatePrefix", "DvxPrepareName",
    "DvxSetNotification", "DvxDispatchMessage", "DvxDeviceName", "DvxReloadConfig", "DvxDebugMode", "DvxLogPath",
    "DvxADCDepth", "DvxLimitLeads", "DvxMergePaceChannels", "DvxReject50Hz", "DvxSetFiltration", "DvxGetFiltration",
    "DvxBackupCopy", "DvxLanguageEng", "DvxAllowAlienDevices", "DvxSignalColors", "DvxLoadSignals", "DvxLoadAccSens",
    "DvxFindOrder", "DvxSetFTDIInitCode" };
static_assert(sizeof(DvxExportNames) / sizeof(DvxExportNames[0]) == 59);
