#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/recordfields.h"

// The later-generation recorder's 512-byte set-up sector, as it comes from the recorder or the
// memory card. The bytes are kept as they are; the accessors read little-endian fields and read 0
// for a field that does not lie wholly inside the 512 bytes.
namespace DVX {

inline constexpr std::size_t RecorderDesktopSize = 512;

struct TRecorderDesktop
{
    std::array<std::uint8_t, RecorderDesktopSize> Bytes {};

    std::uint8_t Byte(std::size_t offset) const { return offset < Bytes.size() ? Bytes[offset] : 0; }
    std::uint16_t Word(std::size_t offset) const { return core::GetU16(Bytes, offset); }
    std::uint32_t Dword(std::size_t offset) const { return core::GetU32(Bytes, offset); }
    std::uint64_t Qword(std::size_t offset) const { return core::GetU64(Bytes, offset); }

    std::uint8_t HardwareCode() const { return Byte(0); }
    std::uint8_t FirmwareSubVersion() const { return Byte(1); }
    std::uint8_t DeviceFlags() const { return Byte(5); }
    std::uint64_t CapabilitySet1() const { return Qword(154); } // option set A
    std::uint64_t CapabilitySet2() const { return Qword(162); } // option set B
    std::uint64_t CapabilitySet3() const { return Qword(170); } // the recording option word
};

} // namespace DVX
