/*
 * Stores the trends page's control values as one 32-byte block and restores them. Encode and
 * Decode walk the same fields in the same order, padding included, so a change to one needs the
 * same change to the other. Read accepts a block only when both the store and Decode do, and Write
 * stores the encoded block inside its section.
 */
#include "pages/trends/trendcontrols.h"

#include <algorithm>
#include <span>
#include <vector>

#include "foundation/settings.h"
#include "core/bytes.h"

namespace {

constexpr const char* kSection = "Preference";
constexpr const char* kValue = "TrnControls";

} // namespace

std::array<std::uint8_t, TTrnControls::Size> TTrnControls::Encode() const
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    out.u8(FixHrt ? 1 : 0);
    out.zeros(3);
    out.i32(MeanItem);
    out.i32(MeanSeconds);
    out.i32(Scale);
    out.i32(Filter);
    out.i32(HystoWidth);
    out.u8(Hysto ? 1 : 0);
    out.u8(Mark ? 1 : 0);
    out.zeros(2);
    out.i32(HystoIntvs);
    std::array<std::uint8_t, Size> block {};
    // The smaller of the two sizes bounds the copy, and bytes not covered stay zero.
    std::copy_n(bytes.begin(), std::min(bytes.size(), Size), block.begin());
    return block;
}

bool TTrnControls::Decode(const std::uint8_t* bytes, std::size_t size)
{
    if (bytes == nullptr || size != Size)
        return false;
    core::ByteReader in(std::span<const std::uint8_t>(bytes, size));
    TTrnControls read;
    read.FixHrt = in.u8("fixed heart rate") != 0;
    in.skip(3, "reserved");
    read.MeanItem = in.i32("averaging");
    read.MeanSeconds = in.i32("seconds");
    read.Scale = in.i32("scale");
    read.Filter = in.i32("filter");
    const std::int32_t width = in.i32("histogram width");
    // An unfit width keeps this record's present value, not the fresh record's default: with 40
    // here, a stored 95 leaves 40, while a stored 90 is taken.
    read.HystoWidth = width >= 10 && width <= 90 ? width : HystoWidth;
    read.Hysto = in.u8("histogram") != 0;
    read.Mark = in.u8("values") != 0;
    in.skip(2, "reserved");
    read.HystoIntvs = in.i32("ranges");
    *this = read;
    return true;
}

bool TTrnControls::Read(TSettingsStore& store)
{
    std::array<std::uint8_t, Size> block {};
    return store.readBinaryInSection(kSection, kValue, block.data(), block.size()) && Decode(block.data(), block.size());
}

bool TTrnControls::Write(TSettingsStore& store) const
{
    const std::array<std::uint8_t, Size> block = Encode();
    return store.storeInSection(kSection, [&] { return store.writeBinary(kValue, block.data(), block.size()); });
}
