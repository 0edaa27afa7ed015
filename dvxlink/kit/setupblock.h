#pragma once

#include <array>
#include <cstdint>

#include "formats/tdvxdesktopinfo.h"
#include "core/datetime.h"

// The first-generation recorder's two set-up blocks (96 and 40 bytes) and their place in the
// border's set-up record, and the recorder's packed clock fields. Pure functions; the driver adds
// what needs the recorder (profiles, memory headers, the clock repair).
namespace DVX {

inline constexpr std::size_t SetupBlockSize = 96;
inline constexpr std::size_t SecondSetupBlockSize = 40;
using TSetupBlock = std::array<std::uint8_t, SetupBlockSize>;
using TSecondSetupBlock = std::array<std::uint8_t, SecondSetupBlockSize>;

// The marker of a second block that holds a set-up.
inline constexpr std::uint8_t SecondSetupMarker = 0xAA;

// The recorder's 7 packed time bytes: BCD second, minute, hour; the day in BCD with its tens in
// bits 4-5 and the year modulo 4 in bits 6-7; the month's units with its tens in bit 4; the BCD year
// modulo 100 and the BCD century. Decoding never fails; the result may be no valid date.
// `yearOverride` >= 0 replaces the year the bytes carry.
SYSTEMTIME DecodeRecorderTime(const std::uint8_t* bytes, int yearOverride = -1);
void EncodeRecorderTime(const SYSTEMTIME& time, std::uint8_t* bytes);

// A study is held when the start's month byte (91) is not zero in bit 4 or bits 0-3.
bool SetupHoldsStudy(const TSetupBlock& block);

// The duration bytes 94-95 (minutes, hours) in minutes: packed decimal, or binary on recorders
// that say so; 0 when the block holds no study.
int SetupDuration(const TSetupBlock& block, bool binary);
void PutSetupDuration(TSetupBlock& block, int minutes, bool binary);

// The ECG sample rate of the rate bits 7-6 of block byte 2, and back (an unknown rate gives 250's
// bits).
int SetupRate(std::uint8_t byte2);
std::uint8_t SetupRateBits(int rate);

// Everything the 96-byte block says, into a record the caller has zeroed: the recording switches
// by hardware group, the programme bytes, patient number, birth date (the two-digit year read
// against `currentYear`), sex, names or name trailer, start and duration. `capabilities` is the
// recorder's capability set (bit 0: the pacemaker channels are as many as the leads).
void DecodeSetupBlock(const TSetupBlock& block, std::uint8_t hw, std::uint64_t capabilities, int currentYear,
    TdvxDesktopInfo& setup);
// The second block (only when it carries the marker): the set-up stamp, programme values, profile
// identification, switch bits, extra BP settings and the first seven drug times.
void DecodeSecondSetupBlock(const TSecondSetupBlock& block, TdvxDesktopInfo& setup);

// The part both recorder generations' 96-byte blocks share: the switch bits 0, 1, 4, 5 of byte 2,
// the programme bytes 3-19, patient number, birth date (the two-digit year read against
// `currentYear`), sex, names or name trailer (bytes 20-86). Encoding sets byte 2 to the switch bits
// only; the caller adds its own bits.
void DecodeSetupPatient(const TSetupBlock& block, int currentYear, TdvxDesktopInfo& setup);
void EncodeSetupPatient(const TdvxDesktopInfo& setup, TSetupBlock& block);

// The inverse of the tables. The start bytes carry the start's time of day and date with the year
// of the set-up stamp (107); byte 0 is 0xFF when the record holds a set-up (byte 0 of it set).
TSetupBlock EncodeSetupBlock(const TdvxDesktopInfo& setup);
TSecondSetupBlock EncodeSecondSetupBlock(const TdvxDesktopInfo& setup);

} // namespace DVX
