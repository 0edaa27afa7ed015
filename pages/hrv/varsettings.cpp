/*
 * Converts three groups of page settings between records and the fixed-size binary blocks of a
 * settings store. Writing goes from the fields through Encode into a named value of a section.
 * Reading fills a zeroed block from the store and hands it to Decode, which checks the size before
 * it touches the record. The grid widths are also translated between their six stored slots and a
 * table whose column count varies.
 */
#include "pages/hrv/varsettings.h"

#include <algorithm>

#include "core/bytes.h"
#include "foundation/settings.h"

namespace {

constexpr const char* kVrsPreference = "Preference";
constexpr const char* kVrsDesktop = "Desktop";
constexpr const char* kVrsControlsValue = "VrsControls";
constexpr const char* kRhythmStateValue = "RhythmState";
constexpr const char* kRhythmGridValue = "RhythmGrid";

// Bytes beyond N are cut and missing ones stay zero, so the result is N bytes long whatever the
// writer produced.
template <std::size_t N> std::array<std::uint8_t, N> fixedBlock(const std::vector<std::uint8_t>& bytes)
{
    std::array<std::uint8_t, N> block {};
    std::copy_n(bytes.begin(), std::min(bytes.size(), N), block.begin());
    return block;
}

template <std::size_t N>
bool readVrsBlock(TSettingsStore& store, const char* section, const char* name, std::array<std::uint8_t, N>& block)
{
    return store.readBinaryInSection(section, name, block.data(), block.size());
}

template <std::size_t N>
bool writeVrsBlock(
    TSettingsStore& store, const char* section, const char* name, const std::array<std::uint8_t, N>& block)
{
    return store.storeInSection(section, [&] { return store.writeBinary(name, block.data(), block.size()); });
}

} // namespace

std::array<std::uint8_t, TVrsControls::Size> TVrsControls::Encode() const
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    out.u8(ShowShortSegValues ? 1 : 0);
    out.u8(ShowDistribValues ? 1 : 0);
    // Two filler bytes put the next integer at offset 4; the second pair moves the last integer
    // from offset 10 to 12, which brings the block to 16 bytes.
    out.zeros(2);
    out.i32(HystoEdit);
    out.u8(OnlyNNCheck ? 1 : 0);
    out.u8(View3DCheck ? 1 : 0);
    out.zeros(2);
    out.i32(View3DSlider);
    return fixedBlock<Size>(bytes);
}

bool TVrsControls::Decode(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != Size)
        return false;
    core::ByteReader in(bytes);
    // Fields are gathered in a separate record and assigned together at the end, so a read that is
    // broken off halfway cannot leave this one half changed.
    TVrsControls read;
    read.ShowShortSegValues = in.u8("short-segment marks") != 0;
    read.ShowDistribValues = in.u8("distribution marks") != 0;
    in.skip(2, "reserved");
    // A stored 0 becomes 1 and a stored 500 becomes 100.
    read.HystoEdit = std::clamp(in.i32("histogram ranges"), HystoMin, HystoMax);
    read.OnlyNNCheck = in.u8("NN only") != 0;
    read.View3DCheck = in.u8("3-D view") != 0;
    in.skip(2, "reserved");
    read.View3DSlider = std::clamp(in.i32("3-D detail"), View3DMin, View3DMax);
    *this = read;
    return true;
}

bool TVrsControls::Read(TSettingsStore& store)
{
    std::array<std::uint8_t, Size> block {};
    return readVrsBlock(store, kVrsPreference, kVrsControlsValue, block) && Decode(block);
}

bool TVrsControls::Write(TSettingsStore& store) const
{
    return writeVrsBlock(store, kVrsPreference, kVrsControlsValue, Encode());
}

std::array<std::uint8_t, TRhythmState::Size> TRhythmState::Encode() const
{
    std::array<std::uint8_t, Size> block {};
    // Size is one less than the number of flags, so flag 7 is not written; Decode likewise leaves
    // it as it was.
    for (std::size_t i = 0; i < Size; ++i)
        block[i] = Flags[i] ? 1 : 0;
    return block;
}

bool TRhythmState::Decode(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != Size)
        return false;
    for (std::size_t i = 0; i < Size; ++i)
        Flags[i] = bytes[i] != 0;
    return true;
}

bool TRhythmState::Read(TSettingsStore& store)
{
    std::array<std::uint8_t, Size> block {};
    const bool read = readVrsBlock(store, kVrsDesktop, kRhythmStateValue, block) && Decode(block);
    // Set after Decode and regardless of its result, so a stored 0 in byte 6 cannot switch this
    // flag off.
    Flags[SpectralSubPage] = true;
    return read;
}

bool TRhythmState::Write(TSettingsStore& store) const
{
    return writeVrsBlock(store, kVrsDesktop, kRhythmStateValue, Encode());
}

std::array<std::uint8_t, TRhythmGridWidths::Size> TRhythmGridWidths::Encode() const
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    for (std::int32_t width : Widths)
        out.i32(width);
    return fixedBlock<Size>(bytes);
}

bool TRhythmGridWidths::Decode(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != Size)
        return false;
    core::ByteReader in(bytes);
    for (std::int32_t& width : Widths)
        width = in.i32("column width");
    return true;
}

std::vector<std::int32_t> TRhythmGridWidths::ColumnWidths(std::int32_t rangeCount) const
{
    const std::int32_t n = std::max(rangeCount, 0);
    // For n = 3 there are 8 columns: 0 and 1 are headings, 2 to 4 keep the mean width from this
    // fill, and 5, 6 and 7 take slots 5, 3 and 4. A negative count is treated as 0 and gives 5
    // columns.
    std::vector<std::int32_t> columns(static_cast<std::size_t>(n) + 5, Widths[2]);
    columns[0] = Widths[0];
    columns[1] = Widths[1];
    columns[static_cast<std::size_t>(n) + 2] = Widths[5];
    columns[static_cast<std::size_t>(n) + 3] = Widths[3];
    columns[static_cast<std::size_t>(n) + 4] = Widths[4];
    return columns;
}

bool TRhythmGridWidths::TakeColumnWidths(std::span<const std::int32_t> columns, std::int32_t rangeCount)
{
    // Refusing a count of 0 also protects the division by rangeCount below.
    if (rangeCount <= 0 || columns.size() != static_cast<std::size_t>(rangeCount) + 5)
        return false;
    const auto n = static_cast<std::size_t>(rangeCount);
    // Summed in 64 bits so that many wide columns cannot overflow; widths 100, 101 and 101 give
    // 302 / 3 = 100.
    std::int64_t sum = 0;
    for (std::size_t i = 2; i < n + 2; ++i)
        sum += columns[i];
    // The slot order mirrors ColumnWidths: column n + 2 goes last, into slot 5. Both must change
    // together, or widths would swap columns at each save and load.
    Widths = { columns[0], columns[1], static_cast<std::int32_t>(sum / rangeCount), columns[n + 3], columns[n + 4],
        columns[n + 2] };
    return true;
}

bool TRhythmGridWidths::Read(TSettingsStore& store)
{
    std::array<std::uint8_t, Size> block {};
    return readVrsBlock(store, kVrsDesktop, kRhythmGridValue, block) && Decode(block);
}

bool TRhythmGridWidths::Write(TSettingsStore& store) const
{
    return writeVrsBlock(store, kVrsDesktop, kRhythmGridValue, Encode());
}
