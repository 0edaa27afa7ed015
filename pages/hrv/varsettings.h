#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class TSettingsStore;

// The HRV page's stored settings, each a fixed-size little-endian binary value. A value that is
// missing or of another size is ignored whole and the record keeps what it held.

// "VrsControls" of section "Preference", 16 bytes: 0 short-segment marks, 1 distribution marks,
// 4 i32 histogram ranges, 8 NN-only, 9 3-D spectra, 12 i32 3-D detail; the other bytes 0. Read
// values are brought into their controls' ranges, so that a hand-edited file cannot ask for more
// 3-D series than there are slots or for no histogram ranges at all.
struct TVrsControls
{
    static constexpr std::size_t Size = 16;
    static constexpr std::int32_t HystoMin = 1;
    static constexpr std::int32_t HystoMax = 100;
    static constexpr std::int32_t View3DMin = 0;
    static constexpr std::int32_t View3DMax = 19;

    bool ShowShortSegValues = false;
    bool ShowDistribValues = false;
    std::int32_t HystoEdit = 10;
    bool OnlyNNCheck = true;
    bool View3DCheck = false;
    std::int32_t View3DSlider = 10;

    bool operator==(const TVrsControls&) const = default;

    std::array<std::uint8_t, Size> Encode() const;
    // False (nothing changed) unless exactly 16 bytes are given.
    bool Decode(std::span<const std::uint8_t> bytes);

    bool Read(TSettingsStore& store);
    bool Write(TSettingsStore& store) const;
};

// "RhythmState" of section "Desktop", 7 bytes: whether the rhythmogram is shown above sub-pages 0
// to 6. The last sub-page's flag is never stored and starts off; the spectral sub-page always
// shows it (its flag is on after every read, whether the value was there or not).
struct TRhythmState
{
    static constexpr std::size_t Size = 7;
    static constexpr std::size_t SubPages = 8;
    static constexpr std::size_t SpectralSubPage = 6;

    std::array<bool, SubPages> Flags { true, false, false, false, false, false, true, false };

    std::array<std::uint8_t, Size> Encode() const;
    bool Decode(std::span<const std::uint8_t> bytes);

    bool Read(TSettingsStore& store);
    bool Write(TSettingsStore& store) const;
};

// "RhythmGrid" of section "Desktop", 24 bytes: six i32 column widths of the hourly variability
// grid, whose n + 5 columns are two heading columns, one per RR range of the profile, and three
// closing ones. Slots: [0] column 0, [1] column 1, [2] the mean RR-range column, [3] column n + 3,
// [4] column n + 4, [5] column n + 2.
struct TRhythmGridWidths
{
    static constexpr std::size_t Size = 24;

    std::array<std::int32_t, 6> Widths { 200, 100, 100, 100, 280, 100 };

    bool operator==(const TRhythmGridWidths&) const = default;

    std::array<std::uint8_t, Size> Encode() const;
    bool Decode(std::span<const std::uint8_t> bytes);

    // The widths of the grid's n + 5 columns for n RR ranges (every range column the mean one).
    std::vector<std::int32_t> ColumnWidths(std::int32_t rangeCount) const;
    // Takes the grid's widths back when there are RR ranges and the grid has n + 5 columns; the
    // range columns give their mean, rounded down. False (nothing changed) otherwise.
    bool TakeColumnWidths(std::span<const std::int32_t> columns, std::int32_t rangeCount);

    bool Read(TSettingsStore& store);
    bool Write(TSettingsStore& store) const;
};
