/*
 * Translates between the recorder's identity and set-up bytes and the structures that describe a
 * device and its study. FillH12Capabilities works out what a recorder can do from its hardware
 * code, flags and option words. DecodeH12SetupBlock and EncodeH12Setup are counterparts: both
 * spread the settings over the set-up block and the options C word, and which bits count depends
 * on the identity, so a block must be read with the identity it was written for. Options C exists
 * as bytes and as a word, which SetFromBytes and SetBytes bring into step. RepairH12Start corrects
 * the start time once a block is decoded.
 */
#include "dvxlink/drivers/h12/h12setup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dvxlink/drivers/transfer/recorderlink.h"
#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/optionword.h"
#include "core/bytes.h"
#include "core/recordfields.h"

namespace DVX {

namespace {

bool bit(std::uint64_t v, int n)
{
    return OptionBit(v, n);
}

// The pacemaker selectors' value when the record leaves the choice to the driver.
constexpr std::uint8_t SelectorDefault = 255;

} // namespace

// Must run after the bytes are read and before DecodeH12SetupBlock, which takes its option bits
// from Word.
void TH12OptionsC::SetFromBytes()
{
    Word = core::GetU64(Bytes, 0);
}

// Stores the low byte first: 0x0102 gives Bytes[0] = 2 and Bytes[1] = 1. Bytes from 8 on are left
// alone, so the thresholds that EncodeH12Setup has put at 12 to 14 survive.
void TH12OptionsC::SetBytes()
{
    for (int i = 0; i < 8; ++i)
        Bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(Word >> (8 * i));
}

// Reads the three lead fields of info, which must therefore be filled beforehand. EASI leads set
// 0x20 and take bit 1 away: base 6 with 12 leads and EASI goes from 6 to 0x16 and ends as 0x34.
std::uint16_t EcgLeadFlags(const TdvxDeviceInfo& info, std::uint16_t base)
{
    std::uint16_t ecg = base;
    if (!info.No12Leads)
        ecg |= 0x10;
    if (info.OrthogonalLeads)
        ecg |= 8;
    if (info.EasiLeads)
        ecg = static_cast<std::uint16_t>((ecg | 0x20) & ~2);
    return ecg;
}

// Some fields are only or-ed into (AdcRates, Flag94) and others are written under a condition
// (BpFlags, EcgFlags, ExtraChannels), so whatever info held before shows through. The order
// matters as well, because later lines read fields that earlier ones set.
void FillH12Capabilities(const TH12Identity& id, TdvxDeviceInfo& info)
{
    const std::uint8_t hw = id.HwCode;
    const auto A = [&id](int n) -> std::uint8_t { return OptionBit(id.OptionsA, n); };
    const auto B = [&id](int n) -> std::uint8_t { return OptionBit(id.OptionsB, n); };
    const auto F = [&id](int n) -> std::uint8_t { return (id.DeviceFlags >> n) & 1; };

    info.DeviceType = DeviceTypeOfHwCode(hw, id.OptionsB);
    std::snprintf(info.ModelName, sizeof info.ModelName, "%s", DeviceModelName(info.DeviceType));
    info.HardwareCode = hw;
    info.FlagsByte = id.DeviceFlags;
    info.OptionsA = id.OptionsA;
    info.OptionsB = id.OptionsB;

    info.PacemakerDetector = HwInList21(hw);
    info.OptionA0 = A(0);
    info.AutoLeadSelection = F(2);
    info.Flag89 = F(2) && HwInList9(hw);
    info.Flag85 = F(5);
    info.CardRecorder = HwInList9(hw) && !HwIs208(hw);
    info.OptionA1 = A(1);
    info.DurationLimitChoice = A(27);
    info.PieceRecording = info.AdcRateChoice = HwHasEcg(hw);
    info.ExtraWithPieces = B(4);
    info.RespirationChannel = B(58) && B(59);
    info.SmartCable = HwDualModule(hw) && B(58);
    info.OptionA10 = A(10);
    if (info.AdcRateChoice)
        info.AdcRates |= info.ExtraWithPieces ? 0x0E : 0x0F;
    info.OrthogonalLeads = A(2);
    info.EasiLeads = A(22);
    info.Flag96 = A(4);
    info.OptionA3 = A(3);
    info.OptionA21 = A(21);
    info.OptionA20 = A(20);
    info.No12Leads = B(5);
    // Needs No12Leads from the line before; without 12 leads there is no choice of pace channels
    // even when the option bit is set.
    info.PaceChannelChoice = B(4) && !info.No12Leads;
    info.GainChoice = B(4) ? 3 : 0;
    info.Features99 = static_cast<std::uint16_t>((A(12) ? 1 : 0) | (A(16) ? 2 : 0));
    info.ExpressOnDisplay = info.Features99 != 0 && A(17);
    info.MotionChannel = F(7);
    info.RheogramChannel = F(6);
    if (info.MotionChannel || info.RheogramChannel) {
        info.Flag94 |= info.MotionChannel ? 1 : 0;
        // Options A bit 7 leaves ExtraChannels as it was, even though a motion or rheogram channel
        // is present.
        if (!A(7))
            info.ExtraChannels = F(4) ? 2 : 1;
    }
    if (HwHasBp(hw)) {
        std::uint16_t bp = 1;
        if (HwHasAusMethod(hw)) {
            // Only recorders for blood pressure alone, from generation 4 on, tell their methods by
            // device flags, and flag 4 counts when clear. Flag 4 clear and flag 5 set give 1 + 2 +
            // 4 = 7; the others get fixed bits by series.
            if (HwBpOnly(hw) && HwGeneration(hw) >= 4) {
                if (!F(4))
                    bp |= 2;
                if (F(5))
                    bp |= 4;
            } else {
                bp |= HwIsC0Series(hw) ? 6 : 2;
            }
        }
        info.BpFlags = bp;
        info.OptionA23 = A(23);
        info.ExtBpSettings = HwHasExtBpSettings(hw, id.Firmware2, id.OptionsA);
    }
    if (HwHasEcg(hw)) {
        // Has to follow the lead fields and AutoLeadSelection above, since both the base value and
        // EcgLeadFlags depend on them.
        info.EcgFlags = EcgLeadFlags(info, HwIs208(hw) ? 4 : (info.AutoLeadSelection ? 6 : 0));
        info.AdcBits = static_cast<std::uint8_t>(AdcBitsOfOptions(id.DeviceFlags, id.OptionsA));
    }
}

void TakeH12IdentityBlock(std::span<const std::uint8_t, 16> block, TdvxDeviceInfo& info)
{
    core::ByteReader r(block);
    r.seek(2, "serial");
    const unsigned low = r.u16("serial low");
    const unsigned high = r.u8("serial high");
    // The serial number has 24 bits, the low 16 stored first: high 1 and low 5 print as 65541.
    std::snprintf(info.SerialNumber, sizeof info.SerialNumber, "%u", high * 65536 + low);
    r.seek(6, "date");
    info.DateDay = static_cast<std::uint16_t>(BcdToInt(r.u8("day")));
    info.DateMonth = static_cast<std::uint16_t>(BcdToInt(r.u8("month")));
    info.DateYear = static_cast<std::uint16_t>(BcdToInt(r.u16("year")));
}

// Judges by the first three bytes alone, the valid mark and the two flag bytes; patient and start
// data further on do not count.
bool H12SetupEmpty(const TSetupBlock& block)
{
    return IsZeroTriple(std::span<const std::uint8_t, 3>(block.data(), 3));
}

int OptionsCSize(const TH12Identity& id)
{
    // The same bit lets DecodeH12SetupBlock read the thresholds at bytes 12 to 14, which an 8-byte
    // block could not hold.
    return OptionBit(id.OptionsA, 12) ? 16 : 8;
}

// Describes the recorder by its abilities when there is no set-up to decode. The channel count is
// 12 leads plus the pacemaker channels: 15 with options A bit 0, otherwise 13.
void H12EmptySetupDefaults(const TH12Identity& id, TdvxDesktopInfo& d)
{
    const std::uint8_t hw = id.HwCode;
    d.EcgRecorded = HwHasEcg(hw);
    d.OscillometricBp = HwHasBp(hw);
    d.AuscultatoryBp = HwHasAusMethod(hw);
    d.PacemakerChannels = OptionBit(id.OptionsA, 0) ? 3 : 1;
    d.PacemakerChannel = 1;
    d.ChannelCount = static_cast<std::uint8_t>(d.PacemakerChannels + 12);
    d.EcgRate = 250;
    d.LeadSystemA = OptionBit(id.OptionsA, 6);
}

// The leads and rate come from recorded when it is given, otherwise from the flag bits, except in
// the 8000-Hz mode, which goes first. PacemakerChannels, PrefixFlag and FeatureBits are written
// only under conditions, so d should come in with its defaults.
void DecodeH12SetupBlock(const TSetupBlock& b, const TH12OptionsC& optionsC, const TH12Identity& id, int currentYear,
    TdvxDesktopInfo& d, const TH12RecordedLeads* recorded)
{
    const std::uint8_t hw = id.HwCode;
    const std::uint64_t A = id.OptionsA;
    const std::uint64_t B = id.OptionsB;
    const std::uint64_t C = optionsC.Word;
    const std::uint8_t s = b[1];
    const std::uint8_t b2 = b[2];

    d.Valid = b[0] != 0;
    // The card's set-up block tells what the recorder did record, whatever its hardware group.
    d.EcgRecorded = (recorded || HwHasEcg(hw)) && bit(s, 7);
    d.OscillometricBp = (recorded || HwHasBp(hw)) && bit(s, 0);
    d.AuscultatoryBp = (recorded || HwHasAusMethod(hw)) && bit(s, 1);
    d.MotionChannel = bit(s, 4);
    d.RheogramChannel = bit(s, 3);
    DecodeSetupPatient(b, currentYear, d);

    d.OptionWord[0] = static_cast<std::uint32_t>(C);
    d.OptionWord[1] = static_cast<std::uint32_t>(C >> 32);
    // Three parties must agree: the recorder has the option, this set-up has it switched on, and
    // the hardware of list 9 also needs options B bit 29.
    d.VoiceNote = bit(A, 4) && (!HwInList9(hw) || bit(B, 29)) && bit(C, 1);
    d.ShowExpress = bit(A, 17) && bit(C, 27);
    // The recorder records respiration (its card's set-up says so in the same bit): a download
    // over the link then writes the ".rsp" as the card read in a reader does.
    d.RespirationChannel = bit(C, 15);
    // A block that names no recording at all is read as one for everything the hardware does,
    // apart from the auscultatory method, which stays off.
    if (!d.EcgRecorded && !d.OscillometricBp && !d.AuscultatoryBp) {
        d.EcgRecorded = HwHasEcg(hw);
        d.OscillometricBp = HwHasBp(hw);
    }

    const bool holds = SetupHoldsStudy(b);
    if (d.EcgRecorded) {
        if (bit(C, 2)) {
            // The 8000-Hz mode: one channel, its digit in the signal file's prefix.
            d.PrefixFlag = 1;
            // With C = 0x2C, bit 2 selects the mode and bits 3 to 5 give the digit 5.
            d.PrefixDigit = static_cast<std::uint8_t>((C >> 3) & 7);
            d.ChannelCount = 1;
            d.EcgRate = 8000;
        } else if (recorded) {
            d.ChannelCount = recorded->ChannelCount;
            d.PacemakerChannels = recorded->PacemakerChannels;
            d.PacemakerChannel = d.PacemakerChannels != 0;
            d.OrthogonalLeads = recorded->OrthogonalLeads;
            d.EasiLeads = recorded->EasiLeads;
            d.LeadSystemA = recorded->LeadSystemA;
            d.EcgRate = recorded->EcgRate;
        } else {
            d.ChannelCount = 12;
            d.LeadSystemA = bit(A, 6);
            if (bit(id.DeviceFlags, 2) || HwIs208(hw)) {
                const bool twelve = bit(b2, 2);
                const bool three = bit(s, 5);
                // The two bits make four modes: twelve alone is 12 leads, both are 3 orthogonal
                // leads, three alone is 3 plain leads, and neither is 3 EASI leads if the recorder
                // has them, else 2.
                d.ChannelCount = (twelve && !three) ? 12 : (twelve || three || bit(A, 22)) ? 3 : 2;
                d.OrthogonalLeads = twelve && three;
                d.EasiLeads = bit(A, 22) && !twelve && !three;
            }
            if (bit(s, 6)) {
                // There cannot be more pacemaker channels than leads, so 3 becomes 2 on a two-lead
                // recording. With options B bit 4 the number is 2 regardless.
                int pace = std::min<int>(bit(A, 0) ? 3 : 1, d.ChannelCount);
                if (bit(B, 4))
                    pace = 2;
                d.PacemakerChannels = static_cast<std::uint8_t>(pace);
            }
            d.PacemakerChannel = d.PacemakerChannels != 0;
            // Options C bit 0 leaves the lead choice to the recorder, but only while the block
            // holds no study. Once it holds one, the count is leads plus pacemaker channels, such
            // as 12 + 3 = 15.
            if (holds || !bit(id.DeviceFlags, 2) || !bit(C, 0))
                d.ChannelCount = static_cast<std::uint8_t>(d.ChannelCount + d.PacemakerChannels);
            else
                d.ChannelCount = d.OrthogonalLeads = d.EasiLeads = 0; // the recorder chooses its leads
            // Options C goes first because EncodeH12Setup writes 2000 and 4000 Hz there; a 0 means
            // that the rate is in the third byte.
            const int rate = EcgRateOfOptionBits(C);
            d.EcgRate = static_cast<std::uint16_t>(rate != 0 ? rate : SetupRate(b2));
        }
        if (bit(B, 4)) {
            d.AccelRange = static_cast<std::uint8_t>(AccRangeOfOptionBits(C));
            d.GainCode = static_cast<std::uint8_t>(LeadsOfOptionBits(C));
            d.PaceSelector1 = static_cast<std::uint8_t>((C >> 8) & 3);
            d.PaceSelector2 = static_cast<std::uint8_t>((C >> 10) & 3);
        }
        if (bit(C, 6)) {
            if (bit(A, 12)) {
                d.TachyThreshold = optionsC.Bytes[12];
                d.BradyThreshold = optionsC.Bytes[13];
                d.EventInterval = optionsC.Bytes[14];
                // Two zero thresholds mean that the function is not in use, so the feature bit
                // stays clear even though options C bit 6 is set.
                if (d.TachyThreshold != 0 || d.BradyThreshold != 0)
                    d.FeatureBits = static_cast<std::int16_t>(d.FeatureBits | 1);
            }
            if (bit(A, 16))
                d.FeatureBits = static_cast<std::int16_t>(d.FeatureBits | 2);
        }
        d.PieceRecording = bit(b2, 3);
        if (bit(A, 27))
            d.DurationLimit = static_cast<std::uint8_t>(GainCodeOfOptionBits(C));
        if (bit(B, 17))
            d.PaceRate = static_cast<std::uint16_t>(PaceRateOfOptionBits(C));
    }
    // Without options A bit 23 the set-up has no rate field for this signal, and the rate follows
    // from the hardware series.
    if (d.OscillometricBp || d.AuscultatoryBp)
        d.BpSignalRate = static_cast<std::int16_t>(bit(A, 23) ? BpRateOfOptionBits(C) : HwIsC0Series(hw) ? 1000 : 63);

    d.StudyStart = DecodeRecorderTime(&b[87], 2000 + BcdToInt(b[92]));
    int duration = SetupDuration(b, bit(B, 15));
    if (HwInList9(hw) && !bit(B, 10)) {
        // These recorders record until stopped: a start without a duration is a day's recording.
        if (duration == 0 && holds)
            duration = 1440;
        // A recorder that runs until stopped may end at another time, so a duration read from the
        // block is as uncertain as the assumed 1440 minutes. Without a study, 0 stays 0 and is not
        // marked.
        d.DurationUncertain = duration != 0;
    }
    d.DurationMinutes = static_cast<std::uint16_t>(duration);
}

bool RepairH12Start(TdvxDesktopInfo& d, const TH12Identity& id, TDateTime now)
{
    SYSTEMTIME today {};
    core::DateTimeToSystemTime(now, today);
    SYSTEMTIME start = d.StudyStart;
    // The decoder adds the block's two-digit year to 2000, so in practice this catches 99, read as
    // 2099, and only on recorders known to need the workaround.
    const bool standIn = start.wYear > 2098 && HwDateWorkaround(id.HwCode, id.Firmware, id.OptionsB);
    if (standIn) {
        // The clock was set to the recorder's October stand-in: the start's month and year are
        // today's, or the month before when that start lies ahead.
        start.wYear = today.wYear;
        start.wMonth = today.wMonth;
        TDateTime when = 0;
        // The day and time of day are kept. If today is 10 January 2024 and the start is on the
        // 20th, 20 January lies ahead, so it becomes 20 December 2023. A day that the month does
        // not have fails to convert, and then no month is taken off.
        if (core::TrySystemTimeToDateTime(start, when) && when > now) {
            if (start.wMonth == 1) {
                start.wMonth = 12;
                --start.wYear;
            } else {
                --start.wMonth;
            }
        }
    }
    start = RepairStartYear(start, now);
    d.StudyStart = start;
    d.StartTimeUnknown = core::IsValidSystemTime(start) ? 0 : 1;
    return standIn;
}

// Collects the flag bytes in s and b2 and the options in C, and stores them only at the end,
// because later settings can still change earlier bits.
TH12SetupBlocks EncodeH12Setup(
    const TdvxDesktopInfo& d, const TH12Identity& id, bool hostOwnProgram, bool leadModeAlways)
{
    const std::uint8_t hw = id.HwCode;
    const std::uint64_t A = id.OptionsA;
    const std::uint64_t B = id.OptionsB;
    TH12SetupBlocks out;
    TSetupBlock& b = out.Block;
    std::uint64_t C = 0;
    out.OptionsC.Size = OptionsCSize(id);

    b[0] = d.Valid ? 0xFF : 0;
    EncodeSetupPatient(d, b);
    std::uint8_t s = static_cast<std::uint8_t>((d.EcgRecorded ? 0x80 : 0) | (d.OscillometricBp ? 0x01 : 0)
        | (d.AuscultatoryBp ? 0x02 : 0) | (d.MotionChannel ? 0x10 : 0) | (d.RheogramChannel ? 0x08 : 0)
        | (d.PacemakerChannel ? 0x40 : 0));
    // Read after EncodeSetupPatient, so that bits it may have set in this byte are kept; the
    // second byte is built afresh in s.
    std::uint8_t b2 = b[2];

    int rate = d.EcgRate;
    if (d.PrefixFlag || rate == 8000) {
        // This mode takes neither a lead mode nor another rate, so the whole branch below is
        // passed over.
        C |= 0x04 | static_cast<std::uint64_t>(d.PrefixDigit & 7) << 3;
        b2 |= 0x84;
    } else {
        // The rheogram channel does not fit beside the pacemaker channel at 1000 Hz.
        if (d.PacemakerChannel && rate == 1000 && !bit(B, 4))
            s &= static_cast<std::uint8_t>(~0x08);
        if (d.PieceRecording) {
            b2 |= 0x08;
            if (!bit(B, 4))
                rate = 125;
        }
        if (rate == 2000 || rate == 4000)
            C |= EcgRateToOptionBits(rate);
        else
            b2 |= SetupRateBits(rate);
        if (HwInList9(hw) || leadModeAlways) {
            // The lead mode; 2 is the mode without either bit.
            switch (d.ChannelCount) {
            case 0:
                C |= 1;
                break;
            case 2:
                break;
            case 3:
                // EASI leads are told by the absence of both bits, which the decoder reads as EASI
                // when options A bit 22 is set.
                if (!(d.EasiLeads && bit(A, 22)))
                    s |= 0x20;
                if (d.OrthogonalLeads)
                    b2 |= 0x04;
                break;
            default:
                b2 |= 0x04;
                break;
            }
        }
    }
    if (bit(B, 4)) {
        C |= AccRangeToOptionBits(d.AccelRange) | LeadsToOptionBits(d.GainCode);
        int first = d.PaceSelector1;
        int second = d.PaceSelector2;
        // Two- and three-lead recordings get 2 and 3 as defaults, others 1 and 0. The pair 2 and 3
        // is packed as (2 + 12) << 8 = 0xE00, from which the decoder takes 2 at bit 8 and 3 at bit
        // 10.
        if (first == SelectorDefault || hostOwnProgram)
            first = (d.ChannelCount == 2 || d.ChannelCount == 3) ? 2 : 1;
        if (second == SelectorDefault || hostOwnProgram)
            second = (d.ChannelCount == 2 || d.ChannelCount == 3) ? 3 : 0;
        C |= static_cast<std::uint64_t>((first & 3) | (second & 3) << 2) << 8;
    }
    if (bit(B, 17))
        C |= PaceRateToOptionBits(d.PaceRate);
    if ((bit(A, 12) || bit(A, 16)) && (d.FeatureBits & 1)) {
        // The decoder looks at the threshold bytes only when this bit is set.
        C |= 1u << 6;
        out.OptionsC.Bytes[12] = d.TachyThreshold;
        out.OptionsC.Bytes[13] = d.BradyThreshold;
        out.OptionsC.Bytes[14] = d.EventInterval;
    }
    if (d.ShowExpress && bit(A, 17))
        C |= 1u << 27;
    if ((d.OscillometricBp || d.AuscultatoryBp) && bit(A, 23))
        C |= BpRateToOptionBits(d.BpSignalRate);
    if (bit(A, 27))
        C |= GainCodeToOptionBits(d.DurationLimit);
    b[1] = s;
    b[2] = b2;

    SYSTEMTIME start = d.StudyStart;
    const SYSTEMTIME stamp = d.NameStamp;
    // The year written is that of NameStamp; the other parts of the start come from StudyStart.
    start.wYear = stamp.wYear;
    EncodeRecorderTime(start, &b[87]);
    // Options B bit 15 selects the form of the duration and must be the same bit that the decoder
    // passes to SetupDuration.
    PutSetupDuration(b, d.DurationMinutes, bit(B, 15));

    out.Second = EncodeSecondSetupBlock(d);
    out.OptionsC.Word = C;
    // Comes last, after Word has its final value, since the bytes are a copy and do not follow
    // later changes.
    out.OptionsC.SetBytes();
    return out;
}

} // namespace DVX
