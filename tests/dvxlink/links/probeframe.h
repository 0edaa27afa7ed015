#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// Test support: a first-generation live-probe frame as a recorder sends it: the start byte, 0,
// the values as little-endian words, the byte sum.
namespace DVXTEST {

inline std::vector<std::uint8_t> ProbeFrame(std::uint8_t start, std::initializer_list<int> values)
{
    std::vector<std::uint8_t> f { start, 0 };
    for (const int v : values) {
        f.push_back(static_cast<std::uint8_t>(v));
        f.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(v) >> 8));
    }
    std::uint8_t sum = 0;
    for (const std::uint8_t b : f)
        sum = static_cast<std::uint8_t>(sum + b);
    f.push_back(sum);
    return f;
}

} // namespace DVXTEST
