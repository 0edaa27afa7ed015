#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "widgets/pagepieces/quantcontrols.h"

// "StControls" of section "Preference", 44 bytes, little-endian, built from zeros: the states of
// the ST page's controls that outlive the program.
//    0 u8  FixHrtCheck           4 i32 MeanCombo item      8 i32 MeanEdit seconds
//   12 i32 ScaleSlider          16 u8  AutostopCheck       20 i32 PlaySlider
//   24 i32 AxisXCombo's parameter id (-1 none)            28 i32 AxisYCombo's parameter id
//   32 u8  "Совместить кванты"  36 i32 reserved, 0         40 u8  "Просмотр в 3D виде"
// The byte flags are followed by three zero bytes. Values are kept as stored: the controls they
// go into ignore (combos) or hold (edits, sliders) what lies outside their range.
struct TStControls : TQuantControlsHead
{
    static constexpr std::size_t Size = 44;

    bool AutostopCheck = true;
    bool QuantImposition = false;

    bool operator==(const TStControls&) const = default;

    std::array<std::uint8_t, Size> Encode() const;
    // False (nothing changed) unless exactly 44 bytes are given.
    bool Decode(std::span<const std::uint8_t> bytes);

    // False when the value is missing or of another size; the record is then unchanged.
    bool Read(TSettingsStore& store);
    bool Write(TSettingsStore& store) const;
};
