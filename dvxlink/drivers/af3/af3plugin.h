#pragma once

#include <cstdint>

#include "core/datetime.h"

// The AF3 recorder's plug-in: the other firm's library that alone talks to its recorders, loaded
// as "libtribex.so" from the program's library folder. Every function returns 0 on success; the
// driver looks each one up by name at every call. Sizes are in bytes; blocks are little-endian
// and packed as described beside them.
extern "C" {

// Number of recorders present; at least 1 is needed to open one.
int Af3GetDeviceCount();
// Opens recorder `device` (1 for the first); its handle through `handle`.
int Af3DeviceOpen(int device, std::int32_t* handle);
// Closes the recorder; the handle is cleared.
int Af3DeviceClose(std::int32_t* handle);
// Switches the recorder off.
int Af3DeviceOff(std::int32_t handle);
// The 64-byte device block: serial number (u32) at 4, 16 version bytes at 8, firmware text (16
// characters) at 48.
int Af3GetDeviceParam(std::int32_t handle, void* block);
// The 204-byte extended block: entry count (u32) at 68, then sample periods in ns (u32 each).
int Af3GetDeviceParamEx(std::int32_t handle, void* block);
int Af3SetTime(std::int32_t handle, const SYSTEMTIME* time);
// The 40-byte record block: start (SYSTEMTIME) at 0, samples per channel (u32) at 16, channel
// count (u8) at 24, sample period in ns (u32) at 36.
int Af3GetRecordParam(std::int32_t handle, void* block);
int Af3InitNewRecordEx(std::int32_t handle, int channels, int periodChoice, int a, int b, int c, int d);
// Supply in millivolts through `first`; the probe parameter in its low 16 bits too.
int Af3GetTestParam(std::int32_t handle, std::int32_t* first, std::int32_t* second);
int Af3MonitorStart(std::int32_t handle, int rate);
int Af3ReadStart(std::int32_t handle, int rate);
int Af3Stop(std::int32_t handle);
// The sample frames since the last call: per frame, the channels' signed 16-bit samples and 4
// further bytes. `size` is the buffer's size in and the bytes delivered out.
int Af3GetData(std::int32_t handle, void* buffer, std::int32_t* size);
// The 24-byte events since the last call: kind (u32; 1 start of a continuous stretch with its
// start as a SYSTEMTIME at 8, 3 a mark), sample position (u32). `size` as for Af3GetData.
int Af3GetEvent(std::int32_t handle, void* buffer, std::int32_t* size);
// `status`: state (2 finished, 3 failed) and progress in thousandths of a percent.
int Af3GetStatus(std::int32_t handle, std::int32_t* status);
}
