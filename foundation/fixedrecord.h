#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/bytes.h"

// A stored record of a fixed size, read field by field by `read` through a core::ByteReader: false
// for bytes of another size or a read that failed; what `read` filled before a failure is left
// for the caller to discard.
template <typename Read> bool DecodeFixedRecord(std::span<const uint8_t> bytes, std::size_t size, Read read)
{
    if (bytes.size() != size)
        return false;
    core::ByteReader r(bytes);
    read(r);
    return r.ok();
}
