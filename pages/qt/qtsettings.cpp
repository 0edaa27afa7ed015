#include "pages/qt/qtsettings.h"

#include <algorithm>
#include <vector>

#include "core/bytes.h"
#include "foundation/settings.h"

namespace {

constexpr const char* kQtPreference = "Preference";
constexpr const char* kQtControlsValue = "QtControls";

} // namespace

std::array<std::uint8_t, TQtControls::Size> TQtControls::Encode() const
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    out.u8(FixHrtCheck ? 1 : 0);
    out.zeros(3);
    out.i32(MeanCombo);
    out.i32(MeanEdit);
    out.i32(ScaleSlider);
    out.u8(ShowMarkCheck ? 1 : 0);
    out.zeros(3);
    out.i32(PlaySlider);
    out.i32(AxisX);
    out.i32(AxisY);
    out.i32(VisualCombo);
    out.u8(QuantView3D ? 1 : 0);
    out.zeros(3);
    std::array<std::uint8_t, Size> block {};
    std::copy_n(bytes.begin(), std::min(bytes.size(), Size), block.begin());
    return block;
}

bool TQtControls::Decode(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != Size)
        return false;
    core::ByteReader in(bytes);
    TQtControls read;
    read.FixHrtCheck = in.u8("FixHrtCheck") != 0;
    in.skip(3, "reserved");
    read.MeanCombo = in.i32("MeanCombo");
    read.MeanEdit = in.i32("MeanEdit");
    read.ScaleSlider = in.i32("ScaleSlider");
    read.ShowMarkCheck = in.u8("ShowMarkCheck") != 0;
    in.skip(3, "reserved");
    read.PlaySlider = in.i32("PlaySlider");
    read.AxisX = in.i32("AxisXCombo");
    read.AxisY = in.i32("AxisYCombo");
    read.VisualCombo = in.i32("VisualCombo");
    read.QuantView3D = in.u8("QuantPopupView3D") != 0;
    *this = read;
    return true;
}

bool TQtControls::Read(TSettingsStore& store)
{
    std::array<std::uint8_t, Size> block {};
    return store.readBinaryInSection(kQtPreference, kQtControlsValue, block.data(), block.size()) && Decode(block);
}

bool TQtControls::Write(TSettingsStore& store) const
{
    const std::array<std::uint8_t, Size> block = Encode();
    return store.storeInSection(
        kQtPreference, [&] { return store.writeBinary(kQtControlsValue, block.data(), block.size()); });
}
