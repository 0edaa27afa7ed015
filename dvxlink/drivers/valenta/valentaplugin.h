#pragma once

#include <cstdint>

// The Valenta recorder's plug-in: the other firm's library that alone knows the recorder's radio
// protocol and its recording format, loaded as "libqorvalenta8.so" from the program's library
// folder. Its six functions are plain C calls exported under the names below; the driver looks
// each one up at every use, and a missing one disables what needs it. None may throw.
extern "C" {

// The record a signal check hands to its callback, 20 bytes, little-endian: byte 0 a pending flag,
// byte 2 a data flag, u32 at 4 the recorder's serial number, i32 at 8, 12 and 16 the three
// channels' samples.
inline constexpr int ValSignalRecordSize = 20;
// Called with each record and the caller's context; non-zero ends the check.
using ValSignalCallback = int (*)(const void* record, void* context);
// Called with the copy's progress in percent and the caller's context; non-zero stops the copy.
using ValCopyCallback = int (*)(int percent, void* context);

// "_CheckSignal": connects to the recorder at the Bluetooth address (its low and high 32 bits) and
// calls `callback` again and again until it answers non-zero; then returns. `mode` is 1.
using ValCheckSignalFn = void (*)(
    std::uint32_t addressLow, std::uint32_t addressHigh, int mode, ValSignalCallback callback, void* context);
// "_GetRecord": copies the recording of the recorder's drive into `basePath` + ".mh8".
using ValGetRecordFn = void (*)(const char* basePath, ValCopyCallback callback, void* context);
// "_OpenRecord": opens the copy `basePath` + ".mh8"; 0 or -1 on failure.
using ValOpenRecordFn = std::intptr_t (*)(const char* basePath);
// "_GetRecordLength": the recording's length in seconds.
using ValGetRecordLengthFn = int (*)(std::intptr_t handle);
// "_GetSignal": up to `seconds` (30) seconds of the four channels from `start` (seconds), 250
// samples a second each, as 32-bit values; the seconds filled (0 at the end). Each buffer holds
// seconds x 250 values.
using ValGetSignalFn = int (*)(std::intptr_t handle, int start, int seconds, std::int32_t* ch1, std::int32_t* ch2,
    std::int32_t* ch3, std::int32_t* ch4);
// "_CloseRecord".
using ValCloseRecordFn = void (*)(std::intptr_t handle);
}
