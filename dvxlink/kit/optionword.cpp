#include "dvxlink/kit/optionword.h"

namespace DVX {

namespace {

constexpr std::uint64_t field(std::uint64_t value, int shift)
{
    return value << shift;
}

constexpr unsigned get(std::uint64_t word, int shift, unsigned mask)
{
    return static_cast<unsigned>(word >> shift) & mask;
}

constexpr int kLeadCodes[] = { 1, 2, 3, 4, 8, 12 };
constexpr int kBpRates[] = { 500, 1000, 2000, 4000, 8000 };

} // namespace

std::uint64_t PaceRateToOptionBits(int rate)
{
    return field(rate == 16000 ? 1 : rate == 32000 ? 2 : 0, 13);
}

std::uint64_t AccRangeToOptionBits(int range)
{
    return field(range == 4 ? 1 : range == 8 ? 2 : 0, 16);
}

std::uint64_t LeadsToOptionBits(int leads)
{
    for (unsigned i = 0; i < 6; ++i)
        if (kLeadCodes[i] == leads)
            return field(i + 1, 20);
    return 0;
}

std::uint64_t EcgRateToOptionBits(int rate)
{
    return field(rate == 2000 ? 1 : rate == 4000 ? 3 : 0, 24);
}

std::uint64_t BpRateToOptionBits(int rate)
{
    for (unsigned i = 0; i < 5; ++i)
        if (kBpRates[i] == rate)
            return field(i + 1, 28);
    return 0;
}

std::uint64_t GainCodeToOptionBits(int code)
{
    return field(static_cast<unsigned>(code) & 0x0F, 32);
}

int PaceRateOfOptionBits(std::uint64_t word)
{
    switch (get(word, 13, 3)) {
    case 1:
        return 16000;
    case 2:
        return 32000;
    default:
        return 8000;
    }
}

int AccRangeOfOptionBits(std::uint64_t word)
{
    switch (get(word, 16, 15)) {
    case 1:
        return 4;
    case 2:
        return 8;
    default:
        return 2;
    }
}

int LeadsOfOptionBits(std::uint64_t word)
{
    const auto code = get(word, 20, 15);
    return code >= 1 && code <= 6 ? kLeadCodes[code - 1] : 6;
}

int EcgRateOfOptionBits(std::uint64_t word)
{
    switch (get(word, 24, 7)) {
    case 1:
        return 2000;
    case 3:
        return 4000;
    default:
        return 0;
    }
}

int BpRateOfOptionBits(std::uint64_t word)
{
    const auto code = get(word, 28, 7);
    if (code == 0)
        return 63;
    return code <= 5 ? kBpRates[code - 1] : 0;
}

int GainCodeOfOptionBits(std::uint64_t word)
{
    return static_cast<int>(get(word, 32, 15));
}

} // namespace DVX
