#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The later-generation recorder's 512-byte set-up sector, as it comes from the recorder or the
// memory card. The bytes are kept as they are; the accessors read little-endian fields and read 0
// outside the 512 bytes.
namespace DVX {

inline constexpr std::size_t RecorderDesktopSize = 512;

struct TRecorderDesktop
{
    std::array<std::uint8_t, RecorderDesktopSize> Bytes {};

    std::uint8_t Byte(std::size_t offset) const { return offset < Bytes.size() ? Bytes[offset] : 0; }
    std::uint16_t Word(std::size_t offset) const
    {
        return static_cast<std::uint16_t>(Byte(offset) | Byte(offset + 1) << 8);
    }
    std::uint32_t Dword(std::size_t offset) const
    {
        return static_cast<std::uint32_t>(Word(offset)) | static_cast<std::uint32_t>(Word(offset + 2)) << 16;
    }
    std::uint64_t Qword(std::size_t offset) const
    {
        return static_cast<std::uint64_t>(Dword(offset)) | static_cast<std::uint64_t>(Dword(offset + 4)) << 32;
    }

    std::uint8_t HardwareCode() const { return Byte(0); }
    std::uint8_t FirmwareSubVersion() const { return Byte(1); }
    std::uint8_t DeviceFlags() const { return Byte(5); }
    std::uint64_t CapabilitySet1() const { return Qword(154); } // option set A
    std::uint64_t CapabilitySet2() const { return Qword(162); } // option set B
    std::uint64_t CapabilitySet3() const { return Qword(170); } // the recording option word
};

} // namespace DVX
