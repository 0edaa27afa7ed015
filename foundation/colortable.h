#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The display colour scheme of the whole program: 68 colours, one per kind of element that pages,
// painters, dialogs and reports draw. The entry index is the colour's identity and the order is
// fixed, because the stored setting "ColorTable" is the raw block of the 68 entries in this order.

// A colour: an RGB value (red in the low byte, then green, then blue, the top byte 0), or a
// system colour (the top bit set and the system colour's index in the low byte).
using TColor = uint32_t;

inline constexpr TColor RgbColor(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<TColor>(red) | (static_cast<TColor>(green) << 8) | (static_cast<TColor>(blue) << 16);
}

inline constexpr TColor kSystemColorFlag = 0x80000000u;
inline constexpr TColor clWindow = kSystemColorFlag | 5; // window background
inline constexpr TColor clInfoBk = kSystemColorFlag | 24; // tooltip background

inline constexpr bool IsSystemColor(TColor color)
{
    return (color & kSystemColorFlag) != 0;
}

class TColorTable
{
public:
    static constexpr int kCount = 68;

    TColorTable(); // the built-in scheme

    // The 68 entries as one block of Size() bytes (4 bytes per entry, little-endian, in entry
    // order): what is written to and read from the setting "ColorTable".
    TColor* Data() { return m_colors.data(); }
    const TColor* Data() const { return m_colors.data(); }
    static constexpr std::size_t Size() { return sizeof(TColor) * kCount; } // 272

    void Assign(const TColorTable& other);
    void SetDefaults();

    // Sets one entry; an index outside 0..67 changes nothing.
    void SetColor(int index, TColor color);
    // The entry's colour; 0 (black) for an index outside 0..67.
    TColor Color(int index) const;

    // The colour of a beat class letter, letter case ignored: N 19, V 20, S 21, P 22, A 23, U 24,
    // any other letter entry 26.
    TColor ClassColor(char classLetter) const;

    // The captions that the colour set-up lists, in index order.
    static std::string_view Caption(int index); // empty outside 0..67

private:
    std::array<TColor, kCount> m_colors {};
};

static_assert(TColorTable::Size() == 272);

// The one table of the running program, created with the built-in scheme on first use (before
// the settings are read); the settings and the colour set-up overwrite its block.
TColorTable& ColorTable();
