#pragma once

#include <array>
#include <cstdint>

class TSettingsStore;

// The trends page's controls as the setting "TrnControls" of section "Preference" keeps them: 32
// little-endian bytes (0 fixed heart-rate row, 4 averaging item, 8 averaging seconds, 12 row
// height, 16 quantum filter, 20 histogram width in percent, 24 histogram shown, 25 values shown,
// 28 histogram ranges; the other bytes 0). A value of any other size is ignored whole.
struct TTrnControls
{
    static constexpr std::size_t Size = 32;

    bool FixHrt = false;
    std::int32_t MeanItem = 2;
    std::int32_t MeanSeconds = 120;
    std::int32_t Scale = 109;
    std::int32_t Filter = 0;
    std::int32_t HystoWidth = 25; // percent; taken on reading only within 10..90
    bool Hysto = false;
    bool Mark = false;
    std::int32_t HystoIntvs = 10;

    std::array<std::uint8_t, Size> Encode() const;
    // False (nothing changed) unless exactly 32 bytes are given.
    bool Decode(const std::uint8_t* bytes, std::size_t size);

    // Section "Preference": false (controls untouched) when the value is missing or not 32 bytes.
    bool Read(TSettingsStore& store);
    bool Write(TSettingsStore& store) const;
};
