#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The program's 32-bit checksum. It guards the header of the study file and names the settings
// value that remembers a file dialog's folder, so values already stored depend on it bit for bit.
//
// It is table-driven like CRC-32 with the reflected polynomial 0xEDB88320, but every right shift
// is the arithmetic shift of a signed 32-bit value (bit 31 keeps its value) and the result is not
// inverted: its values differ from CRC-32 and must stay as they are.

using ChecksumTable = std::array<uint32_t, 256>;

// Computes the 256 table entries (entry 0 is 0, entry 1 is 0x09073096, entry 128 is 0xEDB88320).
// Checksum32 uses a table built by this function at compile time, so no call is needed before
// the first checksum.
constexpr ChecksumTable BuildChecksumTable()
{
    ChecksumTable table {};
    for (int32_t i = 0; i < 256; ++i) {
        int32_t a = i;
        for (int bit = 0; bit < 8; ++bit) {
            if (a & 1)
                a = static_cast<int32_t>(static_cast<uint32_t>(a >> 1) ^ 0xEDB88320u);
            else
                a >>= 1;
        }
        table[static_cast<std::size_t>(i)] = static_cast<uint32_t>(a);
    }
    return table;
}

// The checksum of `count` bytes at `data`, always started afresh from 0xFFFFFFFF. A count of 0 or
// less, or no data, gives 0xFFFFFFFF.
uint32_t Checksum32(const void* data, int count);
