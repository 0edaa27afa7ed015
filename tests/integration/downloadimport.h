#pragma once

#include <cstddef>
#include <cstdint>

// What the download-then-import tests share.
namespace integrationtest {

inline constexpr int Rate = 250; // samples per second of the emulated recorders' studies
inline constexpr std::int32_t ProgressImport = 4; // the import's progress kind
inline constexpr std::size_t ClippedTail = 5 * Rate; // the unpackers end the study five seconds early

inline bool keepGoing(int, int)
{
    return true;
}

} // namespace integrationtest
