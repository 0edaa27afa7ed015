#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// One USB adapter found by the listing: handed whole to the driver factories and to the opening of
// the link.
namespace DVX {

enum TAdapterKind : std::uint8_t
{
    AdapterFtdi = 1, // FTDI USB-serial bridge
    AdapterMakerUsb = 2, // the maker's own USB device
    AdapterUsbToSpi = 3, // USB-to-SPI bridge
};

#pragma pack(push, 1)
struct TAdapterInfo
{
    // Kind 1: the FTDI location identifier, little-endian in bytes 0-3, the rest zero. Kind 2: the
    // device path, zero-terminated. Kind 3: the bridge's name "\\.\Usb2Spi-<n>", zero-terminated.
    char Path[260];
    std::uint8_t Kind;
    std::uint8_t MonitorFlag; // kind 2 only: 1 when the device describes itself as "QOR Monitor"
};
#pragma pack(pop)
static_assert(sizeof(TAdapterInfo) == 262);

inline TAdapterInfo FtdiAdapter(std::uint32_t location)
{
    TAdapterInfo info {};
    for (int i = 0; i < 4; ++i)
        info.Path[i] = static_cast<char>(location >> (8 * i));
    info.Kind = AdapterFtdi;
    return info;
}

inline std::uint32_t FtdiLocation(const TAdapterInfo& info)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(info.Path[i])) << (8 * i);
    return v;
}

// The zero-terminated path of a kind 2 or 3 record (never reads beyond the field).
inline std::string AdapterPath(const TAdapterInfo& info)
{
    return std::string(info.Path, strnlen(info.Path, sizeof info.Path));
}

} // namespace DVX
