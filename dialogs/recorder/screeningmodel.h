#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TdvxScreening;

// The texts of the screening window: seventeen figures of a recorder's screening record. Durations
// are sample counts at the recording's source rate, ST values units of its ADC; both come from the
// window's opener, since a recorder's record may be shown before (or without) its study.

inline constexpr int kScreeningRows = 17;
using TScreeningTexts = std::array<std::string, kScreeningRows>;

enum class TScreeningValue
{
    Count,
    Duration,
    StValue,
};

struct TScreeningRow
{
    const char* Title;
    int Offset; // byte offset of the value word in the record
    TScreeningValue Kind;
    int ColorEntry; // the row's background: entry 0 or 3 of the colour scheme
};

const std::array<TScreeningRow, kScreeningRows>& ScreeningRows();

// "—" for 0, else the count in decimal.
std::string FormatCount(std::int32_t n);
// "—" for 0, else "%2d:%2.2d:%2.2d" of the whole seconds n / rate (a rate of 0 counts as 250);
// every hour digit is kept.
std::string FormatDuration(std::int32_t n, std::int32_t rate);
// "—" for 0, else n x step / 1000 microvolts without decimals ("10 мкВ"), the step 2500 shifted
// left by 10 - bits (up to 10 bits) or right by bits - 10 (integer shift), in µV / 1000 per unit.
std::string FormatStValue(std::int32_t n, std::int32_t bits);

// The value column for the record.
TScreeningTexts ScreeningTexts(const TdvxScreening& screening, std::int32_t rate, std::int32_t bits);
