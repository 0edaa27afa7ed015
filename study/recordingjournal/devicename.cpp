/*
 * Turns a recorder's type code into UTF-8 text through one replaceable function, held in an atomic
 * pointer that is never null.
 */
#include "study/recordingjournal/devicename.h"

#include <atomic>
#include <cstring>

#include "core/codepage.h"

namespace {

char* unknownDeviceName(std::uint8_t, char* buffer)
{
    // "Неизвестный" in CP1251.
    static const char name[] = "\xCD\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xFB\xE9";
    // sizeof counts the closing zero too, so 12 bytes go into the buffer for the 11 letters.
    std::memcpy(buffer, name, sizeof name);
    return buffer;
}

std::atomic<DvxDeviceNameProc> g_proc { &unknownDeviceName };

} // namespace

void SetDvxDeviceNameProc(DvxDeviceNameProc proc)
{
    g_proc.store(proc ? proc : &unknownDeviceName);
}

std::string DvxDeviceNameText(std::uint8_t type)
{
    char buffer[DvxDeviceNameBufferSize] = {};
    g_proc.load()(type, buffer);
    buffer[DvxDeviceNameBufferSize - 1] = 0;
    return core::Cp1251ToUtf8(std::string_view(buffer, std::strlen(buffer)));
}
