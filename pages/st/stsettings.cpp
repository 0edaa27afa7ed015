/*
 * Packs the ST page's control states into one fixed-size settings value and unpacks them again.
 * Encode and Decode must go through the shared head and then the two flags in the same order,
 * since nothing in the bytes marks a field. Read and Write pass the record to the shared
 * quantum-control helpers.
 */
#include "pages/st/stsettings.h"

#include <vector>

#include "core/bytes.h"
#include "foundation/settings.h"
#include "widgets/pagepieces/quantcontrols.h"

namespace {

constexpr const char* kStControlsValue = "StControls";

} // namespace

std::array<std::uint8_t, TStControls::Size> TStControls::Encode() const
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    EncodeQuantControlsHead(out, *this, &TStControls::AutostopCheck);
    out.u8(QuantImposition ? 1 : 0);
    out.zeros(3);
    out.i32(0);
    out.u8(QuantView3D ? 1 : 0);
    out.zeros(3);
    return QuantControlsBlock<Size>(bytes);
}

bool TStControls::Decode(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != Size)
        return false;
    core::ByteReader in(bytes);
    // Decoding fills a separate record, so this one changes only by the single assignment at the
    // end.
    TStControls read;
    DecodeQuantControlsHead(in, read, &TStControls::AutostopCheck, "AutostopCheck");
    read.QuantImposition = in.u8("PopupQuantImposition") != 0;
    in.skip(3, "reserved");
    in.skip(4, "reserved");
    read.QuantView3D = in.u8("PopupQuantView3D") != 0;
    *this = read;
    return true;
}

bool TStControls::Read(TSettingsStore& store)
{
    return ReadQuantControls(store, kStControlsValue, *this);
}

bool TStControls::Write(TSettingsStore& store) const
{
    return WriteQuantControls(store, kStControlsValue, *this);
}
