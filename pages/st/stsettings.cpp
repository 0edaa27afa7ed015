#include "pages/st/stsettings.h"

#include <algorithm>
#include <vector>

#include "core/bytes.h"
#include "foundation/settings.h"

namespace {

constexpr const char* kStPreference = "Preference";
constexpr const char* kStControlsValue = "StControls";

} // namespace

std::array<std::uint8_t, TStControls::Size> TStControls::Encode() const
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    out.u8(FixHrtCheck ? 1 : 0);
    out.zeros(3);
    out.i32(MeanCombo);
    out.i32(MeanEdit);
    out.i32(ScaleSlider);
    out.u8(AutostopCheck ? 1 : 0);
    out.zeros(3);
    out.i32(PlaySlider);
    out.i32(AxisX);
    out.i32(AxisY);
    out.u8(QuantImposition ? 1 : 0);
    out.zeros(3);
    out.i32(0);
    out.u8(QuantView3D ? 1 : 0);
    out.zeros(3);
    std::array<std::uint8_t, Size> block {};
    std::copy_n(bytes.begin(), std::min(bytes.size(), Size), block.begin());
    return block;
}

bool TStControls::Decode(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != Size)
        return false;
    core::ByteReader in(bytes);
    TStControls read;
    read.FixHrtCheck = in.u8("FixHrtCheck") != 0;
    in.skip(3, "reserved");
    read.MeanCombo = in.i32("MeanCombo");
    read.MeanEdit = in.i32("MeanEdit");
    read.ScaleSlider = in.i32("ScaleSlider");
    read.AutostopCheck = in.u8("AutostopCheck") != 0;
    in.skip(3, "reserved");
    read.PlaySlider = in.i32("PlaySlider");
    read.AxisX = in.i32("AxisXCombo");
    read.AxisY = in.i32("AxisYCombo");
    read.QuantImposition = in.u8("PopupQuantImposition") != 0;
    in.skip(3, "reserved");
    in.skip(4, "reserved");
    read.QuantView3D = in.u8("PopupQuantView3D") != 0;
    *this = read;
    return true;
}

bool TStControls::Read(TSettingsStore& store)
{
    std::array<std::uint8_t, Size> block {};
    return store.readBinaryInSection(kStPreference, kStControlsValue, block.data(), block.size()) && Decode(block);
}

bool TStControls::Write(TSettingsStore& store) const
{
    const std::array<std::uint8_t, Size> block = Encode();
    return store.storeInSection(
        kStPreference, [&] { return store.writeBinary(kStControlsValue, block.data(), block.size()); });
}
