#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "dvxlink/kit/setupblock.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"
#include "core/datetime.h"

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

// The device description as far as the recorder's identification decides it: type code and model
// name, hardware code, flags byte, option sets A and B, and the capability fields (81-150). The one
// rule table for every reader of these recorders; the memory card's reader changes only the few
// fields a card describes differently.
void FillH12Capabilities(const TH12Identity& id, TdvxDeviceInfo& info);
// The ECG lead flags of a description whose lead fields are filled, over the `base` bits of the
// automatic lead selection.
std::uint16_t EcgLeadFlags(const TdvxDeviceInfo& info, std::uint16_t base);

// The serial number (byte 4 x 65536 + the u16 at 2, as decimal text) and the recorder's own date
// (packed decimal: day at 6, month at 7, the u16 year at 8) of the recorder's 16-byte
// identification block, which the memory card keeps as its set-up sector's first 16 bytes.
void TakeH12IdentityBlock(std::span<const std::uint8_t, 16> block, TdvxDeviceInfo& info);

// The size of options C for a recorder: 16 with options A bit 12, else 8.
int OptionsCSize(const TH12Identity& id);

// The recorder's set-up block holds nothing: its first three bytes are zero.
bool H12SetupEmpty(const TSetupBlock& block);

// The defaults an empty set-up block (first three bytes zero) gives on a recorder with options A
// bit 21, into a zeroed record.
void H12EmptySetupDefaults(const TH12Identity& id, TdvxDesktopInfo& setup);

// What the memory card's copy of the set-up says of the recorded leads, from the geometry of its
// 512-byte sector: the card reader takes the recorder's own counts instead of deriving them from
// the lead-mode bits, and takes the mode bits as recorded, whatever the hardware group.
struct TH12RecordedLeads
{
    std::uint8_t ChannelCount = 0; // 105
    std::uint8_t PacemakerChannels = 0; // 375
    std::uint8_t OrthogonalLeads = 0; // 376
    std::uint8_t EasiLeads = 0; // 412
    std::uint8_t LeadSystemA = 0; // 382
    std::uint16_t EcgRate = 0; // 373
};

// Everything the 96-byte block and options C say, into a record the caller has zeroed (the second
// block is DecodeSecondSetupBlock's): recording switches, lead mode, pacemaker channels, rates,
// option-word fields, patient, start (its year plus 2000, or `startYearOverride` when >= 0) and
// duration. `currentYear` dates the two-digit birth year. With `recorded` (the memory card) the
// mode bits count as they are and the leads outside the 8000-Hz mode are the recorded ones.
void DecodeH12SetupBlock(const TSetupBlock& block, const TH12OptionsC& optionsC, const TH12Identity& id,
    int currentYear, TdvxDesktopInfo& setup, const TH12RecordedLeads* recorded = nullptr);

// The study start of a set-up that holds a recording, checked against the computer's time `now`.
// On the recorders with the October clock fault a start year past 2098 (the recorder's stand-in
// for October) takes today's month and year, or the month before when that start lies ahead; then
// a start year before the current year becomes the current one (the year before when that start
// lies ahead). 405 tells a start that is still no valid date. True when the October stand-in was
// repaired: a driver linked to the recorder then puts its clock right.
bool RepairH12Start(TdvxDesktopInfo& setup, const TH12Identity& id, TDateTime now);

struct TH12SetupBlocks
{
    TSetupBlock Block {};
    TSecondSetupBlock Second {};
    TH12OptionsC OptionsC;
};

// The inverse: the blocks and options C a set-up record is written as. The start carries the
// start's time of day and date with the year of the set-up stamp (107). `hostOwnProgram` lets the
// driver choose the pacemaker selectors (407, 408) whatever the record says. The lead-mode bits are
// written for the card recorders (HwInList9), or for every hardware code with `leadModeAlways`
// (the memory card, whose recorder reads them whatever its kind).
TH12SetupBlocks EncodeH12Setup(
    const TdvxDesktopInfo& setup, const TH12Identity& id, bool hostOwnProgram, bool leadModeAlways = false);

} // namespace DVX
