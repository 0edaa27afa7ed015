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

// The entries by what they colour; the numbers are the positions in the stored block.
namespace color {
enum Entry : int
{
    Background = 0,
    Divider = 1, // dividing lines, grid and frames
    Marks = 2, // marks on graphs and trends
    NavigatorBackground = 3,
    NavigatorMarks = 4,
    RhythmFirst = 5, // base-rhythm kinds 0-13 take entries 5-18, in kind order
    RhythmOther = 18,
    ClassNormal = 19, // beat classes N, V, S, P, A, U take entries 19-24
    ClassVentricular = 20,
    ClassSupraventricular = 21,
    ClassPaced = 22,
    ClassArtifact = 23,
    ClassUndetermined = 24,
    Pause = 25,
    Unmarked = 26, // unmarked stretches of the ECG, and any other beat letter
    AtrialPacing = 27,
    VentricularPacing = 28,
    NnInterval = 29,
    OtherRrInterval = 30,
    ArtifactInterval = 31,
    ShortSegmentVariation = 32,
    RrDistribution = 33,
    VkrThreshold = 34,
    VlfBand = 35,
    LfBand = 36,
    HfBand = 37,
    QuantOneComplex = 38, // ST/QT quanta by their longest run of averaged beats
    QuantNoRun = 39,
    QuantRun2 = 40,
    QuantRun3 = 41,
    QuantRun4 = 42,
    QuantRunLonger = 43,
    StThreshold = 44,
    StSignificant = 45,
    StIschemic = 46,
    BpSystolic = 47,
    BpMean = 48,
    BpDiastolic = 49,
    BpPulse = 50,
    PulseRate = 51,
    DoubleProduct = 52,
    KerdoIndex = 53,
    Hemodynamics = 54,
    InactiveTime = 55,
    HypertensiveEpisode = 56,
    HypotensiveEpisode = 57,
    NormalPressureEpisode = 58,
    CuffPressure = 59,
    CuffOscillation = 60,
    AorticOscillation = 61,
    KorotkoffTones = 62,
    OscPulseHistogram = 63,
    AusPulseHistogram = 64,
    ScatterMark = 65,
    RegressionYOnX = 66,
    RegressionXOnY = 67,
};
} // namespace color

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
static_assert(color::RegressionXOnY + 1 == TColorTable::kCount);

// The one table of the running program, created with the built-in scheme on first use (before
// the settings are read); the settings and the colour set-up overwrite its block.
TColorTable& ColorTable();
