/*
 * Converts the recorder's two set-up blocks to and from TdvxDesktopInfo at fixed byte offsets. The
 * first block carries the patient data, start time, duration and rate; the second has its own pair
 * of functions and stores its date in plain binary, not BCD. What the first block says about
 * channels depends on the hardware code, so decoding needs that code and encoding does not. Decode
 * the first block before the second: the patient part assigns BpSwitches2 whole, and the second
 * block then sets one more bit in it.
 */
#include "dvxlink/kit/setupblock.h"

#include <cstdio>
#include <cstring>
#include <span>

#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/modeltable.h"
#include "core/recordfields.h"

namespace DVX {

namespace {

// Nibbles are not checked: 0x59 gives 59, but 0x1F gives 25.
int bcd(std::uint8_t v)
{
    return (v >> 4) * 10 + (v & 15);
}

// Folds any value into 0..99 so that both nibbles stay decimal: 123 gives 0x23, -1 gives 0x99.
std::uint8_t toBcd(int v)
{
    v = ((v % 100) + 100) % 100;
    return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10));
}

bool bitSet(std::uint8_t v, int n)
{
    return ((v >> n) & 1) != 0;
}

bool oneOf(std::uint8_t hw, std::initializer_list<int> codes)
{
    for (const int c : codes)
        if (hw == c)
            return true;
    return false;
}

// Two periods of {start, end, interval} lie in a block as the four 16-bit bounds, then the two
// 8-bit intervals: stored value j (from `at`) is period value kPeriodOrder[j].
constexpr std::size_t kPeriodOrder[6] = { 0, 1, 3, 4, 2, 5 };

// With at = 10 the four bounds fill bytes 10 to 17 and the two intervals bytes 18 and 19.
std::uint16_t periodValue(std::span<const std::uint8_t> b, std::size_t at, std::size_t j)
{
    return j < 4 ? core::GetU16(b, at + 2 * j) : b[at + 4 + j];
}

// Writes the layout periodValue reads. An interval keeps its low byte alone, so 300 would be
// stored as 44.
void putPeriodValue(std::span<std::uint8_t> b, std::size_t at, std::size_t j, std::uint16_t value)
{
    if (j < 4)
        core::PutU16(b, at + 2 * j, value);
    else
        b[at + 4 + j] = static_cast<std::uint8_t>(value);
}

bool inRange(std::uint8_t hw, int first, int last)
{
    return hw >= first && hw <= last;
}

// Both sexes are stored as the capital letters; the lower-case ones mean the same.
std::uint8_t sexLetter(std::uint8_t v)
{
    if (v == 230)
        return 198;
    if (v == 236)
        return 204;
    return v;
}

// A name part: 20 bytes of the block into a 21-byte field, which stays terminated.
void takeText(const std::uint8_t* from, char* to)
{
    std::memcpy(to, from, 20);
    to[20] = 0;
}

} // namespace

SYSTEMTIME DecodeRecorderTime(const std::uint8_t* p, int yearOverride)
{
    SYSTEMTIME t {};
    t.wSecond = static_cast<std::uint16_t>(bcd(p[0]));
    t.wMinute = static_cast<std::uint16_t>(bcd(p[1]));
    t.wHour = static_cast<std::uint16_t>(bcd(p[2]));
    // The top two bits of the day byte carry the year modulo 4 and must be masked off: 0x95 is day
    // 15.
    t.wDay = static_cast<std::uint16_t>(((p[3] >> 4) & 3) * 10 + (p[3] & 15));
    t.wMonth = static_cast<std::uint16_t>((bitSet(p[4], 4) ? 10 : 0) + (p[4] & 15));
    // An override of 0 or more replaces the stored year; otherwise bytes 0x20 and 0x26 give 2026.
    t.wYear = static_cast<std::uint16_t>(yearOverride >= 0 ? yearOverride : bcd(p[6]) * 100 + bcd(p[5]));
    return t;
}

void EncodeRecorderTime(const SYSTEMTIME& time, std::uint8_t* p)
{
    p[0] = toBcd(time.wSecond);
    p[1] = toBcd(time.wMinute);
    p[2] = toBcd(time.wHour);
    // Day 15 of 2026 gives 0x15, and 2026 % 4 = 2 adds 0x80, making 0x95.
    p[3] = static_cast<std::uint8_t>((toBcd(time.wDay) & 0x3F) | (time.wYear % 4) << 6);
    p[4] = static_cast<std::uint8_t>((time.wMonth % 10) | (time.wMonth >= 10 ? 0x10 : 0));
    p[5] = toBcd(time.wYear % 100);
    p[6] = toBcd(time.wYear / 100);
}

bool SetupHoldsStudy(const TSetupBlock& block)
{
    // Byte 91 is the month byte of the start time at 87, so a month of 0 marks a block without a
    // study.
    return (block[91] & 0x1F) != 0;
}

int SetupDuration(const TSetupBlock& b, bool binary)
{
    if (!SetupHoldsStudy(b))
        return 0;
    // The caller must know the encoding: an hour byte of 0x24 is 24 in BCD but 36 in binary.
    return binary ? b[95] * 60 + b[94] : bcd(b[95]) * 60 + bcd(b[94]);
}

// Leaves the start time alone, so SetupDuration reads back 0 until byte 91 holds a month. BCD
// hours end at 99, which limits that form to 5999 minutes.
void PutSetupDuration(TSetupBlock& b, int minutes, bool binary)
{
    const int m = minutes % 60;
    const int h = minutes / 60;
    b[94] = binary ? static_cast<std::uint8_t>(m) : toBcd(m);
    b[95] = binary ? static_cast<std::uint8_t>(h) : toBcd(h);
}

// The two-bit codes do not follow the order of the rates, so they cannot be compared as numbers.
int SetupRate(std::uint8_t byte2)
{
    switch (byte2 >> 6) {
    case 1:
        return 125;
    case 3:
        return 500;
    case 2:
        return 1000;
    default:
        return 250;
    }
}

// The inverse of SetupRate, already shifted for byte 2. An unlisted rate becomes 0, which reads
// back as 250.
std::uint8_t SetupRateBits(int rate)
{
    switch (rate) {
    case 125:
        return 0x40;
    case 500:
        return 0xC0;
    case 1000:
        return 0x80;
    default:
        return 0;
    }
}

void DecodeSetupPatient(const TSetupBlock& b, int currentYear, TdvxDesktopInfo& d)
{
    const std::uint8_t b2 = b[2];
    d.BpSwitches = static_cast<std::uint8_t>(bitSet(b2, 0) | bitSet(b2, 4) << 1);
    d.BpSwitches2 = static_cast<std::uint8_t>(bitSet(b2, 1) | bitSet(b2, 5) << 1);
    d.BpProgram = b[3];
    d.DayStart = core::GetU16(b, 4);
    d.NightStart = core::GetU16(b, 6);
    d.DayInterval = b[8];
    d.NightInterval = b[9];
    for (std::size_t j = 0; j < 6; ++j)
        d.ExtraPeriods[kPeriodOrder[j]] = periodValue(b, 10, j);

    // A zero number, like a zero birth day and month below, leaves the field as the caller passed
    // it; start from a cleared d if old values must not show through.
    if (const unsigned number = core::GetU16(b, 20); number != 0)
        std::snprintf(d.StudyNumber, sizeof d.StudyNumber, "%u", number);
    if (b[22] != 0 || b[23] != 0) {
        SYSTEMTIME birth {};
        birth.wDay = b[22];
        birth.wMonth = b[23];
        // Only two year digits are stored, so a value above the current year's goes to the 1900s:
        // in 2025, 30 is 1930 and 25 is 2025.
        birth.wYear = static_cast<std::uint16_t>(b[24] + (b[24] > currentYear % 100 ? 1900 : 2000));
        d.BirthDate = birth;
    }
    d.Sex = sexLetter(b[25]);
    takeText(&b[26], d.Surname);
    takeText(&b[46], d.FirstName);
    TTrailerValues trailer;
    // The same bytes hold either the patronymic or a trailer of two numbers, and the check tells
    // which.
    if (BlockTrailerCheck(std::span(&b[66], BlockTrailerSize), &trailer))
        SetNameTrailer(d, trailer.First, trailer.Second);
    else
        takeText(&b[66], d.Patronymic);
}

// The hardware code picks the branch that interprets status byte s. A code in no branch keeps the
// caller's channel flags, while the patient data, rate, start and duration are still read.
void DecodeSetupBlock(
    const TSetupBlock& b, std::uint8_t hw, std::uint64_t capabilities, int currentYear, TdvxDesktopInfo& d)
{
    d.Valid = b[0] != 0;
    const std::uint8_t s = b[1];
    if (oneOf(hw, { 2, 3, 6, 7, 34, 35, 38, 39 })) {
        d.EcgRecorded = oneOf(hw, { 2, 3, 6, 7 }) ? 1 : bitSet(s, 7);
        d.PacemakerChannel = HwInList21(hw);
        d.ChannelCount = d.PacemakerChannel ? 4 : 3;
        d.PacemakerChannels = d.PacemakerChannel ? 1 : 0;
        d.OrthogonalLeads = 1;
        if (hw >= 34) {
            d.OscillometricBp = bitSet(s, 0);
            d.AuscultatoryBp = bitSet(s, 1);
        }
    } else if (oneOf(hw, { 18, 21, 25, 100 })) {
        d.OscillometricBp = bitSet(s, 0);
        d.AuscultatoryBp = bitSet(s, 1);
        // With neither method bit set the recorder counts as oscillometric, so this branch does
        // not end without a method.
        if (!d.OscillometricBp && !d.AuscultatoryBp)
            d.OscillometricBp = 1;
    } else if (oneOf(hw, { 17, 20, 22, 24 })) {
        d.OscillometricBp = 1;
    } else if (inRange(hw, 48, 51) || inRange(hw, 80, 83) || inRange(hw, 112, 115) || inRange(hw, 64, 67)
        || inRange(hw, 96, 99)) {
        if (inRange(hw, 64, 67) || inRange(hw, 96, 99)) {
            d.OscillometricBp = bitSet(s, 0);
            d.AuscultatoryBp = bitSet(s, 1);
            d.EcgRecorded = bitSet(s, 7);
        } else {
            d.EcgRecorded = 1;
            d.MotionChannel = bitSet(s, 4);
            d.RheogramChannel = bitSet(s, 3);
        }
        d.PacemakerChannel = HwInList21(hw);
        d.ChannelCount = static_cast<std::uint8_t>((hw & 1) + 2);
        if (d.PacemakerChannel) {
            // The pacemaker channels are counted from the bare ECG count, before it grows on the
            // next line. Hardware 51 has 3 ECG channels, so the total is 3 + 3 = 6 with capability
            // bit 0 and 3 + 1 = 4 without.
            d.PacemakerChannels = (capabilities & 1) ? d.ChannelCount : 1;
            d.ChannelCount = static_cast<std::uint8_t>(d.ChannelCount + d.PacemakerChannels);
        }
    }

    DecodeSetupPatient(b, currentYear, d);
    d.PieceRecording = HwFastCommands(hw) && HwHasEcg(hw) && bitSet(b[2], 3);
    d.EcgRate = static_cast<std::uint16_t>(SetupRate(b[2]));
    d.StudyStart = DecodeRecorderTime(&b[87]);
    d.DurationMinutes = static_cast<std::uint16_t>(SetupDuration(b, false));
}

void DecodeSecondSetupBlock(const TSecondSetupBlock& b, TdvxDesktopInfo& d)
{
    // Without the marker nothing is decoded and d stays as it was.
    if (b[0] != SecondSetupMarker)
        return;
    SYSTEMTIME stamp {};
    stamp.wSecond = b[1];
    stamp.wMinute = b[2];
    stamp.wHour = b[3];
    stamp.wDay = b[4];
    stamp.wMonth = b[5];
    stamp.wYear = core::GetU16(b, 6);
    d.NameStamp = stamp;
    for (std::size_t j = 0; j < 6; ++j)
        d.BpProgramValues[kPeriodOrder[j]] = periodValue(b, 8, j);
    d.ProfileValues[0] = core::GetU16(b, 18);
    // Value 2 is a single byte between the two words, hence the index order 0, 2, 1. Byte 21 is
    // not read.
    d.ProfileValues[2] = b[20];
    d.ProfileValues[1] = core::GetU16(b, 22);
    const std::uint8_t sw = b[24];
    // Replaces bit 4 alone, keeping the two low bits that came from the first block.
    d.BpSwitches2 = static_cast<std::uint8_t>((d.BpSwitches2 & ~0x10) | (bitSet(sw, 4) ? 0x10 : 0));
    // The bits run backwards: bit 3 is entry 0 and bit 0 is entry 3.
    d.BpProgramSwitches[0] = bitSet(sw, 3);
    d.BpProgramSwitches[1] = bitSet(sw, 2);
    d.BpProgramSwitches[2] = bitSet(sw, 1);
    d.BpProgramSwitches[3] = bitSet(sw, 0);
    d.BpSwitch417 = bitSet(sw, 5);
    d.HfMark = bitSet(sw, 6);
    d.ExtBpSetting1 = b[25] & 15;
    d.ExtBpSetting2 = b[25] >> 4;
    // The eighth drug time would lie beyond the 40 bytes the recorder keeps.
    for (std::size_t i = 0; i < 7; ++i)
        d.Drugs[i].Time = static_cast<std::int16_t>(core::GetU16(b, 26 + 2 * i));
}

void EncodeSetupPatient(const TdvxDesktopInfo& d, TSetupBlock& b)
{
    // Assigns byte 2 whole, so EncodeSetupBlock must add the rate and piece-recording bits after
    // this call.
    b[2] = static_cast<std::uint8_t>((bitSet(d.BpSwitches, 0) ? 0x01 : 0) | (bitSet(d.BpSwitches, 1) ? 0x10 : 0)
        | (bitSet(d.BpSwitches2, 0) ? 0x02 : 0) | (bitSet(d.BpSwitches2, 1) ? 0x20 : 0));
    b[3] = d.BpProgram;
    core::PutU16(b, 4, d.DayStart);
    core::PutU16(b, 6, d.NightStart);
    b[8] = static_cast<std::uint8_t>(d.DayInterval);
    b[9] = static_cast<std::uint8_t>(d.NightInterval);
    for (std::size_t j = 0; j < 6; ++j)
        putPeriodValue(b, 10, j, d.ExtraPeriods[kPeriodOrder[j]]);

    // One byte longer than the field, so the digits end at a zero even when the field is full.
    char number[sizeof d.StudyNumber + 1] = {};
    std::memcpy(number, d.StudyNumber, sizeof d.StudyNumber);
    unsigned long value = 0;
    for (const char* c = number; *c >= '0' && *c <= '9'; ++c)
        value = (value * 10 + static_cast<unsigned>(*c - '0')) & 0xFFFFFFFFu;
    // Only the low 16 bits are stored: 70000 becomes 4464. Text without leading digits gives 0,
    // which decodes as no number.
    core::PutU16(b, 20, static_cast<unsigned>(value & 0xFFFF));

    const SYSTEMTIME birth = d.BirthDate;
    b[22] = static_cast<std::uint8_t>(birth.wDay);
    b[23] = static_cast<std::uint8_t>(birth.wMonth);
    b[24] = static_cast<std::uint8_t>(birth.wYear % 100);
    b[25] = sexLetter(d.Sex);
    // Copies 20 bytes without the terminator, which takeText restores on reading.
    std::memcpy(&b[26], d.Surname, 20);
    std::memcpy(&b[46], d.FirstName, 20);
    if (d.NameTrailer) {
        std::int32_t first = 0;
        std::int32_t second = 0;
        GetNameTrailer(d, first, second);
        BlockTrailerMake(std::span(&b[66], BlockTrailerSize), first, second);
    } else {
        std::memcpy(&b[66], d.Patronymic, 20);
    }
}

TSetupBlock EncodeSetupBlock(const TdvxDesktopInfo& d)
{
    TSetupBlock b {};
    b[0] = d.Valid ? 0xFF : 0;
    b[1] = static_cast<std::uint8_t>((d.OscillometricBp ? 1 : 0) | (d.AuscultatoryBp ? 2 : 0)
        | (d.EcgRecorded ? 0x80 : 0) | (d.PacemakerChannel ? 0x40 : 0) | (d.MotionChannel ? 0x10 : 0)
        | (d.RheogramChannel ? 0x08 : 0));
    EncodeSetupPatient(d, b);
    std::uint8_t b2 = b[2];
    const bool ecgOnly = d.EcgRecorded && !d.OscillometricBp && !d.AuscultatoryBp;
    // Here EcgRate is ignored: bit 6 is rate code 1, so the block reads back as 125.
    if (ecgOnly && d.PieceRecording)
        b2 |= 0x48; // piece recording runs at the rate of bits 3 and 6
    else
        b2 |= SetupRateBits(d.EcgRate);
    b[2] = b2;
    SYSTEMTIME start = d.StudyStart;
    const SYSTEMTIME stamp = d.NameStamp;
    // The year must be replaced before encoding, because EncodeRecorderTime spreads it over the
    // two year bytes and the top bits of the day byte.
    start.wYear = stamp.wYear;
    EncodeRecorderTime(start, &b[87]);
    PutSetupDuration(b, d.DurationMinutes, false);
    return b;
}

TSecondSetupBlock EncodeSecondSetupBlock(const TdvxDesktopInfo& d)
{
    // Starts zeroed, so a byte that gets no value, such as 21, goes out as 0.
    TSecondSetupBlock b {};
    b[0] = SecondSetupMarker;
    const SYSTEMTIME stamp = d.NameStamp;
    b[1] = static_cast<std::uint8_t>(stamp.wSecond);
    b[2] = static_cast<std::uint8_t>(stamp.wMinute);
    b[3] = static_cast<std::uint8_t>(stamp.wHour);
    b[4] = static_cast<std::uint8_t>(stamp.wDay);
    b[5] = static_cast<std::uint8_t>(stamp.wMonth);
    core::PutU16(b, 6, stamp.wYear);
    for (std::size_t j = 0; j < 6; ++j)
        putPeriodValue(b, 8, j, d.BpProgramValues[kPeriodOrder[j]]);
    core::PutU16(b, 18, d.ProfileValues[0]);
    b[20] = static_cast<std::uint8_t>(d.ProfileValues[2]);
    core::PutU16(b, 22, d.ProfileValues[1]);
    b[24] = static_cast<std::uint8_t>((bitSet(d.BpSwitches2, 4) ? 0x10 : 0) | (d.BpProgramSwitches[0] ? 0x08 : 0)
        | (d.BpProgramSwitches[1] ? 0x04 : 0) | (d.BpProgramSwitches[2] ? 0x02 : 0)
        | (d.BpProgramSwitches[3] ? 0x01 : 0) | (d.BpSwitch417 ? 0x20 : 0) | (d.HfMark ? 0x40 : 0));
    // Each setting has four bits, so 18 would be stored as 2.
    b[25] = static_cast<std::uint8_t>((d.ExtBpSetting1 & 15) | (d.ExtBpSetting2 & 15) << 4);
    for (std::size_t i = 0; i < 7; ++i)
        core::PutU16(b, 26 + 2 * i, static_cast<std::uint16_t>(d.Drugs[i].Time));
    return b;
}

} // namespace DVX
