/*
 * Loads the oximeter library and wraps three of its entries so that callers get bounded results.
 * Each wrapper tests Loaded() first, because the entry pointers are null without a library.
 */
#include "foundation/loaders/oximeter.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "foundation/recordtext.h"

TOximeter::TOximeter()
    : TOximeter(DefaultLibraryName)
{
}

TOximeter::TOximeter(const std::string& libraryName)
    : TDllWrapper(libraryName)
{
    BindAll();
}

bool TOximeter::ReadInfo(OxiInfo& info)
{
    std::memset(&info, 0, sizeof info);
    if (!Loaded())
        return false;
    // Room to spare behind the record: the library's own idea of its size is not ours to trust.
    alignas(OxiInfo) unsigned char buffer[2 * sizeof(OxiInfo)] = {};
    OxiGetInfo(reinterpret_cast<OxiInfo*>(buffer));
    std::memcpy(&info, buffer, sizeof info);
    return true;
}

std::vector<OxiSegment> TOximeter::ReadSegments(std::int32_t count)
{
    if (!Loaded())
        return {};
    // A count of 5000 gives room for 4096 segments; a negative one gives 0 and an empty answer.
    const std::int32_t room = std::clamp<std::int32_t>(count, 0, MaxSegments);
    if (room == 0)
        return {};
    std::vector<OxiSegment> segments(static_cast<std::size_t>(room));
    std::int32_t reported = room;
    OxiGetSegments(segments.data(), &reported);
    // The count written back is held to 0..room, so resize() can only shrink the vector.
    segments.resize(static_cast<std::size_t>(std::clamp(reported, 0, room)));
    return segments;
}

int TOximeter::LastError()
{
    // The mask keeps results within 0..255, so -1 can only mean that no library is loaded.
    return Loaded() ? OxiLastError() & 0xFF : -1;
}

std::string OxiModelName(const OxiInfo& info)
{
    return RecordFieldText(std::span<const char>(info.ModelName, sizeof info.ModelName));
}
