#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/loaders/dllwrapper.h"
#include "formats/saturo.h"

// The pulse-oximeter library ("Saturo.dll", formats/saturo.h), which the receive, clear-memory and
// set-time windows each own one of. The library does not ship: every caller tests Loaded() (the
// module) before it calls an entry, and the windows work without it. A library that lacks one of
// the twelve entries is given up as a whole. User-interface thread only.
class TOximeter : public TDllWrapper
{
public:
    static constexpr const char* DefaultLibraryName = "Saturo.dll";
    // The most segments read, whatever count the library names.
    static constexpr std::int32_t MaxSegments = 4096;

    TOximeter(); // the program's library
    explicit TOximeter(const std::string& libraryName);

    TOxiLastError OxiLastError = Entry(OxiLastError, "OxiLastError");
    TOxiOpenDevice OxiOpenDevice = Entry(OxiOpenDevice, "OxiOpenDevice");
    TOxiDeviceOnline OxiDeviceOnline = Entry(OxiDeviceOnline, "OxiDeviceOnline");
    TOxiCloseDevice OxiCloseDevice = Entry(OxiCloseDevice, "OxiCloseDevice");
    TOxiGetInfo OxiGetInfo = Entry(OxiGetInfo, "OxiGetInfo");
    TOxiGetSegments OxiGetSegments = Entry(OxiGetSegments, "OxiGetSegments");
    TOxiLoadSegment OxiLoadSegment = Entry(OxiLoadSegment, "OxiLoadSegment");
    TOxiLoadData OxiLoadData = Entry(OxiLoadData, "OxiLoadData");
    TOxiKeepAlive OxiKeepAlive = Entry(OxiKeepAlive, "OxiKeepAlive");
    TOxiGetTime OxiGetTime = Entry(OxiGetTime, "OxiGetTime");
    TOxiSetTime OxiSetTime = Entry(OxiSetTime, "OxiSetTime");
    TOxiClearMemory OxiClearMemory = Entry(OxiClearMemory, "OxiClearMemory");

    // The library is loaded with all its entries.
    bool Loaded() const { return Module() != nullptr; }

    // OxiGetInfo into `info`, which is zeroed first; false (and `info` zero) without a library.
    bool ReadInfo(OxiInfo& info);
    // The segments of a recording whose description named `count` of them: room for that many
    // (none for a negative count, at most MaxSegments) is handed to OxiGetSegments, and no more
    // than the room is ever read, whatever count the library writes back. Empty without a library.
    std::vector<OxiSegment> ReadSegments(std::int32_t count);
    // The low byte of OxiLastError; -1 without a library.
    int LastError();
};

// The model name of a description, UTF-8.
std::string OxiModelName(const OxiInfo& info);
