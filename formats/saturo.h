#pragma once

// The pulse-oximeter library ("Saturo.dll", libsaturo.so in the program's library folder): its
// records and entries. The library is an outside one and does not ship; the program runs without
// it. This header is the whole contract.
//
// Entries, all called on the program's user-interface thread, C calling convention:
//   bool    OxiOpenDevice()                      true: an oximeter is connected and now open
//   bool    OxiDeviceOnline()                    true: the oximeter is still open
//   void    OxiCloseDevice()
//   void    OxiGetInfo(OxiInfo*)                 fills the description (at most sizeof(OxiInfo))
//   void    OxiGetSegments(OxiSegment*, int32_t* count)
//                                                `count` holds the number of records the array
//                                                has room for; the library fills that many at most
//                                                and may write the number it holds back
//   void    OxiLoadSegment(int32_t index, char* file, TOxiProgress)   index from 0
//   void    OxiLoadData(char* file, TOxiProgress)                     the whole recording
//   void    OxiKeepAlive(int32_t on)             1 keeps the link up while the program waits
//   bool    OxiGetTime(SYSTEMTIME*)              (bound, never called)
//   void    OxiSetTime(SYSTEMTIME*)
//   void    OxiClearMemory()
//   int32_t OxiLastError()                       low byte: 0 none; 1, 2, 4 link; 3 file write
// Texts are CP1251, file names UTF-8. The data file the two load entries write begins with a
// 1084-byte header whose bytes 1056-1079 hold the recording start as six little-endian signed
// 32-bit numbers: year, month, day, hour, minute, second.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "formats/tdvxdesktopinfo.h"

#pragma pack(push, 1)

// The oximeter's description.
struct OxiInfo
{
    std::uint8_t Reserved0;
    char ModelName[119]; // 1: CP1251, up to the first zero
    TdvxSystemTime RecordingStart; // 120
    std::int32_t SegmentCount; // 136: recording segments held
    std::uint8_t Reserved140[4];
    std::int32_t RecordedSeconds; // 144: length of the whole recording
};

// One recording segment.
struct OxiSegment
{
    std::uint8_t Reserved0[4];
    TdvxSystemTime Start; // 4
    std::uint8_t Reserved20[4];
    std::int32_t LengthSeconds; // 24
};

#pragma pack(pop)

static_assert(std::is_trivially_copyable_v<OxiInfo> && sizeof(OxiInfo) == 148);
static_assert(offsetof(OxiInfo, RecordingStart) == 120 && offsetof(OxiInfo, SegmentCount) == 136
    && offsetof(OxiInfo, RecordedSeconds) == 144);
static_assert(std::is_trivially_copyable_v<OxiSegment> && sizeof(OxiSegment) == 28);
static_assert(offsetof(OxiSegment, Start) == 4 && offsetof(OxiSegment, LengthSeconds) == 24);

// Load progress: (segment index, percent); false stops the load.
using TOxiProgress = bool (*)(std::int32_t segment, std::int32_t percent);

extern "C" {
using TOxiLastError = std::int32_t (*)();
using TOxiOpenDevice = bool (*)();
using TOxiDeviceOnline = bool (*)();
using TOxiCloseDevice = void (*)();
using TOxiGetInfo = void (*)(OxiInfo* info);
using TOxiGetSegments = void (*)(OxiSegment* segments, std::int32_t* count);
using TOxiLoadSegment = void (*)(std::int32_t index, char* file, TOxiProgress progress);
using TOxiLoadData = void (*)(char* file, TOxiProgress progress);
using TOxiKeepAlive = void (*)(std::int32_t on);
using TOxiGetTime = bool (*)(SYSTEMTIME* time);
using TOxiSetTime = void (*)(SYSTEMTIME* time);
using TOxiClearMemory = void (*)();
}
