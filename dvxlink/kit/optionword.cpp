#include "dvxlink/kit/optionword.h"

#include <array>
#include <cstddef>
#include <span>

namespace DVX {

namespace {

// A coded field of the word: codes 1, 2, ... stand for Values in turn (a 0 there is a code with
// no meaning); code 0 reads as Unset and a code without a value as Unknown. Both directions read
// the one description, so that a value always comes back as it was encoded.
struct TCodedField
{
    int Shift;
    unsigned Mask;
    std::span<const int> Values;
    int Unset;
    int Unknown;
};

constexpr std::array kPaceRates { 16000, 32000 };
constexpr std::array kAccRanges { 4, 8 };
constexpr std::array kLeadCounts { 1, 2, 3, 4, 8, 12 };
constexpr std::array kEcgRates { 2000, 0, 4000 };
constexpr std::array kBpRates { 500, 1000, 2000, 4000, 8000 };

constexpr TCodedField kPaceRate { 13, 3, kPaceRates, 8000, 8000 };
constexpr TCodedField kAccRange { 16, 15, kAccRanges, 2, 2 };
constexpr TCodedField kLeads { 20, 15, kLeadCounts, 6, 6 };
constexpr TCodedField kEcgRate { 24, 7, kEcgRates, 0, 0 };
// An empty blood-pressure rate field is the old recorders' 63 Hz.
constexpr TCodedField kBpRate { 28, 7, kBpRates, 63, 0 };

constexpr int kGainShift = 32;

constexpr unsigned get(std::uint64_t word, int shift, unsigned mask)
{
    return static_cast<unsigned>(word >> shift) & mask;
}

std::uint64_t encode(const TCodedField& f, int value)
{
    for (std::size_t i = 0; i < f.Values.size(); ++i)
        if (f.Values[i] != 0 && f.Values[i] == value)
            return std::uint64_t { i + 1 } << f.Shift;
    return 0;
}

int decode(const TCodedField& f, std::uint64_t word)
{
    const unsigned code = get(word, f.Shift, f.Mask);
    if (code == 0)
        return f.Unset;
    return code <= f.Values.size() && f.Values[code - 1] != 0 ? f.Values[code - 1] : f.Unknown;
}

} // namespace

std::uint64_t PaceRateToOptionBits(int rate)
{
    return encode(kPaceRate, rate);
}

std::uint64_t AccRangeToOptionBits(int range)
{
    return encode(kAccRange, range);
}

std::uint64_t LeadsToOptionBits(int leads)
{
    return encode(kLeads, leads);
}

std::uint64_t EcgRateToOptionBits(int rate)
{
    return encode(kEcgRate, rate);
}

std::uint64_t BpRateToOptionBits(int rate)
{
    return encode(kBpRate, rate);
}

std::uint64_t GainCodeToOptionBits(int code)
{
    return std::uint64_t { static_cast<unsigned>(code) & 0x0F } << kGainShift;
}

int PaceRateOfOptionBits(std::uint64_t word)
{
    return decode(kPaceRate, word);
}

int AccRangeOfOptionBits(std::uint64_t word)
{
    return decode(kAccRange, word);
}

int LeadsOfOptionBits(std::uint64_t word)
{
    return decode(kLeads, word);
}

int EcgRateOfOptionBits(std::uint64_t word)
{
    return decode(kEcgRate, word);
}

int BpRateOfOptionBits(std::uint64_t word)
{
    return decode(kBpRate, word);
}

int GainCodeOfOptionBits(std::uint64_t word)
{
    return static_cast<int>(get(word, kGainShift, 15));
}

} // namespace DVX
