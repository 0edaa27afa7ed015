#include "pages/qt/qtsettings.h"

#include <vector>

#include "core/bytes.h"
#include "foundation/settings.h"
#include "widgets/pagepieces/quantcontrols.h"

namespace {

constexpr const char* kQtControlsValue = "QtControls";

} // namespace

std::array<std::uint8_t, TQtControls::Size> TQtControls::Encode() const
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    EncodeQuantControlsHead(out, *this, &TQtControls::ShowMarkCheck);
    out.i32(VisualCombo);
    out.u8(QuantView3D ? 1 : 0);
    out.zeros(3);
    return QuantControlsBlock<Size>(bytes);
}

bool TQtControls::Decode(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != Size)
        return false;
    core::ByteReader in(bytes);
    TQtControls read;
    DecodeQuantControlsHead(in, read, &TQtControls::ShowMarkCheck, "ShowMarkCheck");
    read.VisualCombo = in.i32("VisualCombo");
    read.QuantView3D = in.u8("QuantPopupView3D") != 0;
    *this = read;
    return true;
}

bool TQtControls::Read(TSettingsStore& store)
{
    return ReadQuantControls(store, kQtControlsValue, *this);
}

bool TQtControls::Write(TSettingsStore& store) const
{
    return WriteQuantControls(store, kQtControlsValue, *this);
}
