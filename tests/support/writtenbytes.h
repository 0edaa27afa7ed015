#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/bytes.h"

namespace testsupport {

// The bytes `write` puts into a writer, expecting it to report success.
template <class Write> std::vector<std::uint8_t> WrittenBytes(Write&& write)
{
    std::vector<std::uint8_t> out;
    core::ByteWriter w(out);
    EXPECT_TRUE(write(w));
    return out;
}

} // namespace testsupport
