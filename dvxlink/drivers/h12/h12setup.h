#pragma once

#include <array>
#include <cstdint>

#include "dvxlink/kit/setupblock.h"
#include "formats/tdvxdesktopinfo.h"

// The later-generation recorders' set-up as the border's set-up record: their own 96-byte block
// (its bytes 2-86 shared with the first generation), the 40-byte second block of the first
// generation, and the third option word ("options C") of the card recorders. Pure functions; the
// driver adds what needs the recorder (the profile overlay, the start-date repair).
namespace DVX {

// What a later-generation recorder told about itself when it was opened.
struct TH12Identity
{
    std::uint8_t HwCode = 0;
    std::uint8_t Firmware = 0; // main module
    std::uint8_t Firmware2 = 0; // second module (the main one's on single-module recorders)
    std::uint8_t DeviceFlags = 0;
    std::uint64_t OptionsA = 0;
    std::uint64_t OptionsB = 0;
};

// Options C as the recorder exchanges it: the 64-bit word in bytes 0-7, and on the recorders with
// options A bit 12 eight more bytes, of which 12-14 carry the event thresholds (tachycardia,
// bradycardia, event interval).
struct TH12OptionsC
{
    std::uint64_t Word = 0;
    std::array<std::uint8_t, 16> Bytes {};
    int Size = 8; // bytes exchanged: 16 with options A bit 12

    void SetFromBytes(); // Word from Bytes
    void SetBytes(); // Bytes 0-7 from Word
};

// The size of options C for a recorder: 16 with options A bit 12, else 8.
int OptionsCSize(const TH12Identity& id);

// The recorder's set-up block holds nothing: its first three bytes are zero.
bool H12SetupEmpty(const TSetupBlock& block);

// The defaults an empty set-up block (first three bytes zero) gives on a recorder with options A
// bit 21, into a zeroed record.
void H12EmptySetupDefaults(const TH12Identity& id, TdvxDesktopInfo& setup);

// Everything the 96-byte block and options C say, into a record the caller has zeroed (the second
// block is DecodeSecondSetupBlock's): recording switches, lead mode, pacemaker channels, rates,
// option-word fields, patient, start (its year plus 2000, or `startYearOverride` when >= 0) and
// duration. `currentYear` dates the two-digit birth year.
void DecodeH12SetupBlock(const TSetupBlock& block, const TH12OptionsC& optionsC, const TH12Identity& id,
    int currentYear, TdvxDesktopInfo& setup);

struct TH12SetupBlocks
{
    TSetupBlock Block {};
    TSecondSetupBlock Second {};
    TH12OptionsC OptionsC;
};

// The inverse: the blocks and options C a set-up record is written as. The start carries the
// start's time of day and date with the year of the set-up stamp (107). `hostOwnProgram` lets the
// driver choose the pacemaker selectors (407, 408) whatever the record says.
TH12SetupBlocks EncodeH12Setup(const TdvxDesktopInfo& setup, const TH12Identity& id, bool hostOwnProgram);

} // namespace DVX
