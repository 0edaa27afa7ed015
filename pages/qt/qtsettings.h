#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "widgets/pagepieces/quantcontrols.h"

// "QtControls" of section "Preference", 40 bytes, little-endian, built from zeros: the states of
// the QT page's controls that outlive the program.
//    0 u8  FixHrtCheck           4 i32 MeanCombo item      8 i32 MeanEdit seconds
//   12 i32 ScaleSlider          16 u8  ShowMarkCheck       20 i32 PlaySlider
//   24 i32 AxisXCombo item      28 i32 AxisYCombo item     32 i32 VisualCombo item
//   36 u8  "Просмотр в 3D виде"
// The byte flags are followed by three zero bytes. The axis items are the parameter ids (the QT
// lists hold every parameter). Values are kept as stored: a combo ignores an index outside its
// list and keeps its selection.
struct TQtControls : TQuantControlsHead
{
    static constexpr std::size_t Size = 40;

    bool ShowMarkCheck = false;
    std::int32_t VisualCombo = 1;

    bool operator==(const TQtControls&) const = default;

    std::array<std::uint8_t, Size> Encode() const;
    // False (nothing changed) unless exactly 40 bytes are given.
    bool Decode(std::span<const std::uint8_t> bytes);

    // False when the value is missing or of another size; the record is then unchanged.
    bool Read(TSettingsStore& store);
    bool Write(TSettingsStore& store) const;
};
