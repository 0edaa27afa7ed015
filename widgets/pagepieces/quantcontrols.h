#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "foundation/settings.h"

// The control records of the ST and QT pages in section "Preference" ("StControls", "QtControls"):
// little-endian blocks built from zeros that open with the same 24 bytes, each byte flag followed
// by three zero bytes:
//    0 u8  FixHrtCheck           4 i32 MeanCombo item      8 i32 MeanEdit seconds
//   12 i32 ScaleSlider          16 u8  the player's check  20 i32 PlaySlider
//   24 i32 AxisXCombo           28 i32 AxisYCombo
// The player's check is the page's own (AutostopCheck, ShowMarkCheck) and named by the record.
// A record type T has those members, its Size, Encode and Decode.

// What both records hold besides the player's check and the page's own: the trend tab's
// controls, the player's speed, the correlation axes and "Просмотр в 3D виде".
struct TQuantControlsHead
{
    bool FixHrtCheck = false;
    std::int32_t MeanCombo = 3;
    std::int32_t MeanEdit = 120;
    std::int32_t ScaleSlider = 109;
    std::int32_t PlaySlider = 255;
    std::int32_t AxisX = -1;
    std::int32_t AxisY = -1;
    bool QuantView3D = false;

    bool operator==(const TQuantControlsHead&) const = default;
};

template <typename T> void EncodeQuantControlsHead(core::ByteWriter& out, const T& record, bool T::*playerCheck)
{
    out.u8(record.FixHrtCheck ? 1 : 0);
    out.zeros(3);
    out.i32(record.MeanCombo);
    out.i32(record.MeanEdit);
    out.i32(record.ScaleSlider);
    out.u8(record.*playerCheck ? 1 : 0);
    out.zeros(3);
    out.i32(record.PlaySlider);
    out.i32(record.AxisX);
    out.i32(record.AxisY);
}

template <typename T>
void DecodeQuantControlsHead(core::ByteReader& in, T& record, bool T::*playerCheck, std::string_view playerName)
{
    record.FixHrtCheck = in.u8("FixHrtCheck") != 0;
    in.skip(3, "reserved");
    record.MeanCombo = in.i32("MeanCombo");
    record.MeanEdit = in.i32("MeanEdit");
    record.ScaleSlider = in.i32("ScaleSlider");
    record.*playerCheck = in.u8(playerName) != 0;
    in.skip(3, "reserved");
    record.PlaySlider = in.i32("PlaySlider");
    record.AxisX = in.i32("AxisXCombo");
    record.AxisY = in.i32("AxisYCombo");
}

// The written bytes in a block of the record's size: what is missing stays zero, what is over is cut.
template <std::size_t Size> std::array<std::uint8_t, Size> QuantControlsBlock(const std::vector<std::uint8_t>& bytes)
{
    std::array<std::uint8_t, Size> block {};
    std::copy_n(bytes.begin(), std::min(bytes.size(), Size), block.begin());
    return block;
}

// False when the value is missing or of another size; the record is then unchanged.
template <typename T> bool ReadQuantControls(TSettingsStore& store, std::string_view value, T& record)
{
    std::array<std::uint8_t, T::Size> block {};
    return store.readBinaryInSection("Preference", value, block.data(), block.size()) && record.Decode(block);
}

template <typename T> bool WriteQuantControls(TSettingsStore& store, std::string_view value, const T& record)
{
    const std::array<std::uint8_t, T::Size> block = record.Encode();
    return store.storeInSection("Preference", [&] { return store.writeBinary(value, block.data(), block.size()); });
}
