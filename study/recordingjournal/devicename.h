#pragma once

#include <cstdint>
#include <string>

// How the study model learns a recorder's model name: through the recorder library's export that
// copies the name of a type code into a caller's buffer. The study model reaches that export only
// through this hook, so that it builds, runs and is tested without the library.

// The export's shape: copies the model name of `type` (CP1251, zero-terminated, the English or the
// Russian name by the library's own setting) into `buffer`, which holds 32 bytes, and returns it.
using DvxDeviceNameProc = char* (*)(std::uint8_t type, char* buffer);

// Size of the buffer every caller hands to the export.
inline constexpr std::size_t DvxDeviceNameBufferSize = 32;

// Installs the export. nullptr (also the state at start) installs the stand-in, which answers
// "Неизвестный", the library's name for a code it does not know, for every code. Set at start-up,
// before the study model runs; safe to call from any thread.
void SetDvxDeviceNameProc(DvxDeviceNameProc proc);

// The model name of a type code as UTF-8: the export's text up to its first zero byte within the
// 32-byte buffer (a name that fills the buffer is cut to 31 bytes, never read past it).
std::string DvxDeviceNameText(std::uint8_t type);
