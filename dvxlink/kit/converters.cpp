/*
 * Converts recorder blocks to and from the library's records and blood-pressure file header bytes,
 * and works out where a card's recording data starts. The record conversions build a byte array
 * with fixed offsets and copy it to or from the struct in one go, so struct padding and alignment
 * play no part in the field access. One place table and one flag table drive both directions of
 * the custom profile, which keeps them inverse to each other. Both header builders copy the two
 * extra blood-pressure settings first and apply the model's defaults afterwards. Nothing is kept
 * between calls.
 */
#include "dvxlink/kit/converters.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "dvxlink/kit/modeltable.h"
#include "core/recordfields.h"

namespace DVX {

namespace {

// Writes 16 bytes in the Win32 SYSTEMTIME field order, where the day of the week stands between
// month and day. At offset 39 that fills header bytes 39 to 54, ending just before the value at
// 55.
void putSystemTime(std::span<std::uint8_t> record, std::size_t offset, const SYSTEMTIME& t)
{
    const std::uint16_t words[8]
        = { t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds };
    for (std::size_t i = 0; i < 8; ++i)
        core::PutU16(record, offset + 2 * i, words[i]);
}

std::uint8_t bit(std::uint8_t byte, int n)
{
    return static_cast<std::uint8_t>((byte >> n) & 1);
}

// The two extra blood-pressure settings at header 64 and 65 by the header's own model values.
void extraBpDefaults(std::span<std::uint8_t> h, bool bpOn)
{
    // The model values come out of the header being filled, so bytes 4, 6 to 13 and 27 must be set
    // before this runs. A setting that is not 0 is kept; if the recorder lacks the settings, even
    // a value just copied is wiped.
    if (bpOn && HwHasExtBpSettings(h[4], h[27], core::GetU64(h, 6))) {
        if (h[64] == 0)
            h[64] = 3;
        if (h[65] == 0)
            h[65] = 4;
    } else {
        h[64] = 0;
        h[65] = 0;
    }
}

// Where each field of the profile lives in the recorder's blocks.
enum class Width
{
    Byte,
    Word
};
struct ProfilePlace
{
    // Offsets may be odd, so fields go through the byte helpers and not through typed pointers.
    std::size_t Offset; // in the profile
    Width Kind;
    bool InY; // block Y, else X
    std::size_t Position; // in the block
};

// Profile bytes that neither this table, the flag table nor the packed bytes name, such as 8 and
// 10, are not sent to the recorder and read back as 0.
constexpr ProfilePlace kProfilePlaces[] = {
    { 0, Width::Byte, false, 3 },
    { 3, Width::Word, false, 4 },
    { 5, Width::Word, false, 6 },
    { 7, Width::Byte, false, 8 },
    { 9, Width::Byte, false, 9 },
    { 11, Width::Word, false, 10 },
    { 13, Width::Word, false, 12 },
    { 15, Width::Byte, false, 18 },
    { 17, Width::Word, false, 14 },
    { 19, Width::Word, false, 16 },
    { 21, Width::Byte, false, 19 },
    { 23, Width::Word, true, 8 },
    { 25, Width::Word, true, 10 },
    { 27, Width::Byte, true, 16 },
    { 29, Width::Word, true, 12 },
    { 31, Width::Word, true, 14 },
    { 33, Width::Byte, true, 17 },
    { 35, Width::Word, true, 18 },
    { 37, Width::Word, true, 22 },
    { 39, Width::Byte, true, 20 },
};

// Profile flags held as single bits of Y[24]: profile offset and bit.
constexpr std::pair<std::size_t, int> kProfileFlags[]
    = { { 41, 3 }, { 42, 2 }, { 43, 1 }, { 44, 0 }, { 47, 5 }, { 48, 6 } };

} // namespace

void ScreeningFromDevice(std::span<const std::uint8_t, DeviceScreeningSize> record, TdvxScreening& out)
{
    // Pairs are destination first, then source: { 12, 52 } puts the recorder's value at 52 into
    // record offset 12.
    static constexpr std::pair<std::size_t, std::size_t> kMoves[]
        = { { 0, 0 }, { 4, 4 }, { 8, 8 }, { 12, 52 }, { 16, 36 }, { 20, 40 }, { 24, 16 }, { 28, 20 }, { 32, 24 },
              { 36, 56 }, { 40, 44 }, { 44, 48 }, { 48, 28 }, { 52, 12 }, { 56, 64 }, { 60, 60 }, { 64, 68 } };
    std::array<std::uint8_t, sizeof(TdvxScreening)> bytes {};
    for (const auto& [to, from] : kMoves)
        core::PutI32(bytes, to, core::GetI32(record, from));
    // The 64-bit count makes the division 64-bit, so the lowest int32 divided by -1 cannot
    // overflow in it. The quotient is cut towards zero: sum 100 with count 8 gives 12. With count
    // 0 both averages stay 0.
    if (const std::int64_t count = core::GetI32(record, 92); count != 0) {
        core::PutI32(bytes, 68, static_cast<std::int32_t>(core::GetI32(record, 84) / count));
        core::PutI32(bytes, 72, static_cast<std::int32_t>(core::GetI32(record, 88) / count));
    }
    std::memcpy(&out, bytes.data(), sizeof out);
}

void CustomProfileToDevice(const TdvxCustomProfile& profile, std::span<std::uint8_t, ProfileBlockXSize> x,
    std::span<std::uint8_t, ProfileBlockYSize> y)
{
    std::array<std::uint8_t, sizeof(TdvxCustomProfile)> p;
    std::memcpy(p.data(), &profile, p.size());
    std::fill(x.begin(), x.end(), 0);
    std::fill(y.begin(), y.end(), 0);
    for (const auto& place : kProfilePlaces) {
        // The two blocks have different fixed-size span types, so both are turned into the dynamic
        // type to share one variable.
        const auto block = place.InY ? std::span<std::uint8_t>(y) : std::span<std::uint8_t>(x);
        if (place.Kind == Width::Byte)
            block[place.Position] = p[place.Offset];
        else
            core::PutU16(block, place.Position, core::GetU16(p, place.Offset));
    }
    // Interleaves the two low bits of p[1] and p[2]: p[1] goes to bits 0 and 4, p[2] to bits 1 and
    // 5. With p[1] = 3 and p[2] = 1 the result is 1 + 16 + 2 = 0x13. Higher bits of both are
    // dropped.
    x[2] = static_cast<std::uint8_t>(bit(p[1], 0) | bit(p[2], 0) << 1 | bit(p[1], 1) << 4 | bit(p[2], 1) << 5);
    // Any value but 0 sets the flag's bit, so a flag stored as 5 comes back from the recorder as
    // 1.
    for (const auto& [offset, n] : kProfileFlags)
        if (p[offset] != 0)
            y[24] |= static_cast<std::uint8_t>(1u << n);
    // Two 4-bit values share the byte: 3 and 4 become 0x43. The masks keep a value above 15 from
    // spilling into its neighbour, at the cost of its upper bits.
    y[25] = static_cast<std::uint8_t>((p[45] & 15) | (p[46] & 15) << 4);
}

void CustomProfileFromDevice(std::span<const std::uint8_t, ProfileBlockXSize> x,
    std::span<const std::uint8_t, ProfileBlockYSize> y, TdvxCustomProfile& profile)
{
    std::array<std::uint8_t, sizeof(TdvxCustomProfile)> p {};
    for (const auto& place : kProfilePlaces) {
        const auto block = place.InY ? std::span<const std::uint8_t>(y) : std::span<const std::uint8_t>(x);
        if (place.Kind == Width::Byte)
            p[place.Offset] = block[place.Position];
        else
            core::PutU16(p, place.Offset, core::GetU16(block, place.Position));
    }
    // Undoes the interleaving of CustomProfileToDevice: 0x13 gives p[1] = 3 and p[2] = 1.
    p[1] = static_cast<std::uint8_t>(bit(x[2], 0) | bit(x[2], 4) << 1);
    p[2] = static_cast<std::uint8_t>(bit(x[2], 1) | bit(x[2], 5) << 1);
    for (const auto& [offset, n] : kProfileFlags)
        p[offset] = bit(y[24], n);
    p[45] = y[25] & 15;
    p[46] = y[25] >> 4;
    std::memcpy(&profile, p.data(), p.size());
}

void DesktopFromDeviceV1(
    std::span<const std::uint8_t, StudyBlockSize> block, std::span<std::uint8_t, BpHeaderSize> header)
{
    const auto b = block;
    const auto h = header;
    h[38] = b[0] == 0xAA ? 1 : 0;
    SYSTEMTIME start;
    start.wYear = core::GetU16(b, 6);
    start.wMonth = b[5];
    start.wDay = b[4];
    start.wHour = b[3];
    start.wMinute = b[2];
    start.wSecond = b[1];
    putSystemTime(h, 39, start);
    core::PutU16(h, 55, core::GetU16(b, 18));
    h[57] = b[20];
    core::PutU16(h, 58, core::GetU16(b, 22));
    // Bits 0 to 3 become one header byte each, lowest bit first: 0x05 sets h[60] and h[62] to 1
    // and the other two to 0.
    for (int i = 0; i < 4; ++i)
        h[60 + i] = bit(b[24], i);
    h[64] = b[25] & 15;
    h[65] = b[25] >> 4;
    // Must follow the two lines above, since it only replaces zeros. The block is taken as having
    // blood pressure on, so the model alone decides here.
    extraBpDefaults(h, true);
    h[66] = bit(b[24], 5);
    h[67] = bit(b[24], 6);
}

void DesktopFromDeviceV2(const TdvxDesktopInfo& setup, std::span<std::uint8_t, BpHeaderSize> header)
{
    const auto h = header;
    const SYSTEMTIME stamp = setup.NameStamp;
    // Only the value 1 depends on the time stamp: with an impossible date it becomes 0, while
    // other values pass unchanged.
    h[38] = setup.Valid == 1 && !core::IsValidSystemTime(stamp) ? 0 : setup.Valid;
    putSystemTime(h, 39, stamp);
    // The profile values are not in header order: index 2 goes between 0 and 1, and only its low
    // byte is kept.
    core::PutU16(h, 55, setup.ProfileValues[0]);
    h[57] = static_cast<std::uint8_t>(setup.ProfileValues[2]);
    core::PutU16(h, 58, setup.ProfileValues[1]);
    // The switches run the other way round in the set-up record: header byte 60 takes switch 3 and
    // byte 63 takes switch 0.
    for (int i = 0; i < 4; ++i)
        h[60 + i] = setup.BpProgramSwitches[3 - i];
    h[64] = setup.ExtBpSetting1;
    h[65] = setup.ExtBpSetting2;
    h[66] = setup.BpSwitch417;
    h[67] = setup.HfMark;
    extraBpDefaults(h, setup.OscillometricBp != 0 || setup.AuscultatoryBp != 0);
}

void DesktopBpDefaults(
    TdvxDesktopInfo& setup, std::uint8_t hw, std::uint8_t firmwareSubVersion, std::uint64_t optionSetA)
{
    // Same rule as extraBpDefaults, but on the set-up record and with the model values passed in;
    // a change to the defaults belongs in both.
    const bool bpOn = setup.OscillometricBp != 0 || setup.AuscultatoryBp != 0;
    if (bpOn && HwHasExtBpSettings(hw, firmwareSubVersion, optionSetA)) {
        if (setup.ExtBpSetting1 == 0)
            setup.ExtBpSetting1 = 3;
        if (setup.ExtBpSetting2 == 0)
            setup.ExtBpSetting2 = 4;
    } else {
        setup.ExtBpSetting1 = 0;
        setup.ExtBpSetting2 = 0;
    }
}

int CardIndexCapacity(std::uint8_t hw, std::uint64_t optionSetA)
{
    // The option bit is tested first and so wins over the model rules below.
    if (OptionBit(optionSetA, 23))
        return 1023;
    if (hw == 176 || (HwBpOnly(hw) && HwGeneration(hw) == 4 && hw != 24))
        return 500;
    return 300;
}

int CardDataStart(std::uint8_t hw, std::uint64_t optionSetA)
{
    // Counts 1024 bytes for each index slot plus a fixed lead of 1024 or 2048. With 300 slots and
    // the larger lead the data starts at 307200 + 2048 = 309248.
    return CardIndexCapacity(hw, optionSetA) * 1024 + (HwInList9(hw) ? 1024 : 2048);
}

} // namespace DVX
