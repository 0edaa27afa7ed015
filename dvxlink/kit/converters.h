#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/tdvxcustomprofile.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxscreening.h"

// Conversions between the recorders' own blocks and the records of the library's border, and the
// memory geometry of the later-generation recorders and cards. Pure functions.
namespace DVX {

inline constexpr std::size_t DeviceScreeningSize = 96;
inline constexpr std::size_t ProfileBlockXSize = 96;
inline constexpr std::size_t ProfileBlockYSize = 42;
inline constexpr std::size_t StudyBlockSize = 40; // the set-up's study block (set-up offset 112)
inline constexpr std::size_t BpHeaderSize = 1024; // the header of the blood-pressure file

// The recorder's 96-byte screening record (int32 values) to the 116-byte border record: the values
// in the border record's order, and the two ST averages (sum / count, when the count at 92 is not
// 0). `out` is zeroed first.
void ScreeningFromDevice(std::span<const std::uint8_t, DeviceScreeningSize> record, TdvxScreening& out);

// One stored blood-pressure program to and from the recorder's two blocks of 96 (X) and 42 (Y)
// bytes. Both outputs are zeroed first; the other bytes of the blocks (the program number at
// byte 0 among them) are the caller's.
void CustomProfileToDevice(const TdvxCustomProfile& profile, std::span<std::uint8_t, ProfileBlockXSize> x,
    std::span<std::uint8_t, ProfileBlockYSize> y);
void CustomProfileFromDevice(std::span<const std::uint8_t, ProfileBlockXSize> x,
    std::span<const std::uint8_t, ProfileBlockYSize> y, TdvxCustomProfile& profile);

// Bytes 38-67 of the blood-pressure file's header from the set-up's 40-byte study block. The
// header's hardware code (4), firmware sub-version (27) and option set A (6) must be in place: they
// decide whether the two extra blood-pressure settings (64, 65) get their defaults 3 and 4.
void DesktopFromDeviceV1(
    std::span<const std::uint8_t, StudyBlockSize> block, std::span<std::uint8_t, BpHeaderSize> header);

// Bytes 38-67 of the header from a border set-up record, the header's bytes 4, 6 and 27 in place
// as for DesktopFromDeviceV1.
void DesktopFromDeviceV2(const TdvxDesktopInfo& setup, std::span<std::uint8_t, BpHeaderSize> header);

// With a blood-pressure method on and the extra settings present, a 0 in set-up 415 becomes 3 and
// in 416 becomes 4; otherwise both become 0.
void DesktopBpDefaults(
    TdvxDesktopInfo& setup, std::uint8_t hw, std::uint8_t firmwareSubVersion, std::uint64_t optionSetA);

// Result slots of the card's index and the offset where its recording data starts.
int CardIndexCapacity(std::uint8_t hw, std::uint64_t optionSetA);
int CardDataStart(std::uint8_t hw, std::uint64_t optionSetA);

} // namespace DVX
