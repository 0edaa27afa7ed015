// The memory-card driver's device description and study set-up, both read from and written to the
// recorder's set-up sector on the card (8449). The sector carries the later-generation recorder's
// own blocks, so the conversion is that recorder's codec; what differs is what a card knows better
// (what was actually recorded, as the recorder counted it) and what it cannot do (no commands, no
// clock).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dvxlink/drivers/card/carddriver.h"
#include "dvxlink/drivers/h12/h12setup.h"
#include "dvxlink/drivers/transfer/recorderlink.h"
#include "dvxlink/kit/converters.h"
#include "dvxlink/kit/fileutils.h"
#include "dvxlink/kit/geometry.h"
#include "dvxlink/kit/modeltable.h"
#include "core/codepage.h"
#include "core/recordfields.h"

namespace DVX {

namespace {

constexpr std::uint32_t SetupSector = 8449;

// Where the recorder's parts lie in the set-up sector.
constexpr std::size_t IdentityAt = 0; // the 16-byte identification block
constexpr std::size_t BlockAt = 16; // the 96-byte set-up block
constexpr std::size_t SecondAt = 112; // the 40-byte second block
constexpr std::size_t ScheduleEighthAt = 152; // the eighth schedule value (int16)
constexpr std::size_t OptionsCAt = 170;
constexpr std::size_t MotionSegmentAt = 178; // int16
constexpr std::size_t BpSegmentAt = 180; // int16
constexpr std::size_t ExtraOptionsAt = 182; // bytes 182-191
constexpr std::size_t ExtraOptionsSize = 10;
constexpr std::size_t CablePlacementsAt = 382; // u16
constexpr std::size_t StartMonthAt = BlockAt + 91;
constexpr std::size_t FirstEntryFlagsAt = 263; // byte 7 of the first segment entry

// A recording shorter than this carries no usable motion channel.
constexpr std::uint64_t ShortestMotionMs = 14464;

bool bit(std::uint64_t v, int n)
{
    return OptionBit(v, n);
}

// The recorder as its set-up sector describes it; a card keeps one firmware byte.
TH12Identity cardIdentity(const TRecorderDesktop& s)
{
    TH12Identity id;
    id.HwCode = s.HardwareCode();
    id.Firmware = id.Firmware2 = s.FirmwareSubVersion();
    id.DeviceFlags = s.DeviceFlags();
    id.OptionsA = s.CapabilitySet1();
    id.OptionsB = s.CapabilitySet2();
    return id;
}

// The study's start month byte holds a month (its low nibble or bit 4).
bool holdsStudy(const TRecorderDesktop& s)
{
    return (s.Byte(StartMonthAt) & 0x1F) != 0;
}

std::int16_t int16At(const TRecorderDesktop& s, std::size_t offset)
{
    return static_cast<std::int16_t>(s.Word(offset));
}

void putInt16(TRecorderDesktop& s, std::size_t offset, std::int16_t value)
{
    core::PutU16(s.Bytes, offset, static_cast<std::uint16_t>(value));
}

// A set-up read from a card describes a card recorder, its own hardware code or none, and states
// capabilities the USB recorder does not report the same way: the card's own rules where they
// differ from the recorder's.
void applyCardCapabilities(const TH12Identity& id, TdvxDeviceInfo& info)
{
    const std::uint8_t hw = id.HwCode;
    const bool c0 = HwIsC0Series(hw);
    const auto A = [&id](int n) -> std::uint8_t { return OptionBit(id.OptionsA, n); };
    const auto F = [&id](int n) -> std::uint8_t { return (id.DeviceFlags >> n) & 1; };

    info.PacemakerDetector = HwHasEcg(hw);
    info.Flag89 = F(2);
    info.CardRecorder = 1;
    info.UnboundCard = hw == 0;
    info.Flag96 = c0 || A(4);
    info.OptionA3 = 0;
    info.OptionA20 = 0;
    info.OptionA21 = 0;
    info.Features99 = static_cast<std::uint16_t>((A(12) ? 5 : 0) | (A(16) ? 2 : 0));
    info.ExpressOnDisplay = info.Features99 != 0 && A(17);
    info.AdcRates = HwHasEcg(hw) ? ((c0 || info.ExtraWithPieces) ? 0x0E : 0x0F) : 0;
    if (HwHasBp(hw) && c0)
        info.BpFlags = static_cast<std::uint16_t>(info.BpFlags | 8);
    if (HwHasEcg(hw))
        info.EcgFlags = EcgLeadFlags(info, info.AutoLeadSelection ? 6 : 0);
    info.ExtBpSettings = HwHasExtBpSettings(hw, id.Firmware2, id.OptionsA);
    info.C0Series = c0;
    info.Model200Or208 = HwIs200Or208(hw);
}

// What the card's set-up says of the recorded leads, from the recorder's own counts.
TH12RecordedLeads recordedLeads(const TRecorderDesktop& s)
{
    TH12RecordedLeads leads;
    const int pace = RecorderPaceChannelCount(s);
    leads.PacemakerChannels = static_cast<std::uint8_t>(pace);
    if (RecorderEcgChannelCount(s) == 8) {
        leads.ChannelCount = static_cast<std::uint8_t>(pace + 12);
        leads.LeadSystemA = bit(s.CapabilitySet1(), 6);
    } else {
        leads.ChannelCount = static_cast<std::uint8_t>(RecorderSignalChannelCount(s));
    }
    if (RecorderSegmentBlocks(s) == 0 && (s.DeviceFlags() & 0x04) && bit(s.CapabilitySet3(), 0)) {
        // Set up for the recorder to choose its leads, and nothing recorded yet.
        leads.ChannelCount = 0;
    } else {
        leads.OrthogonalLeads = RecorderIsReduced12Lead(s);
        leads.EasiLeads = RecorderIsEasi(s);
    }
    leads.EcgRate = static_cast<std::uint16_t>(RecorderEcgSampleRate(s));
    return leads;
}

// A voice note needs the recorder's voice option and, on the recorders that number their voice
// area, that area to belong to this study.
bool cardVoiceNote(const TRecorderDesktop& s)
{
    const std::uint64_t A = s.CapabilitySet1();
    if (!bit(A, 4) || !bit(s.CapabilitySet3(), 1))
        return false;
    if (!bit(s.CapabilitySet2(), 16))
        return true;
    const std::int16_t motion = int16At(s, MotionSegmentAt);
    const std::int16_t bp = int16At(s, BpSegmentAt);
    if (motion == 0 || motion == -1 || bp == 0 || bp == -1)
        return false;
    const auto expected = static_cast<std::uint16_t>(RecorderSegmentNumber(s) + (holdsStudy(s) ? 0 : 1));
    return static_cast<std::uint16_t>(motion) == expected;
}

} // namespace

TDateTime TCardDriver::computerTime() const
{
    return m_computerClock ? m_computerClock() : core::Now();
}

void TCardDriver::GetDeviceInfo(TdvxDeviceInfo* info)
{
    if (!info || !cardOpen())
        return;
    const TRecorderDesktop& s = m_card.Desktop();
    const TH12Identity id = cardIdentity(s);
    std::memset(info, 0, sizeof *info);
    info->LinkKind = LinkCard;
    FillH12Capabilities(id, *info);
    applyCardCapabilities(id, *info);
    TakeH12IdentityBlock(std::span<const std::uint8_t, 16>(s.Bytes.data() + IdentityAt, 16), *info);

    const int firmware = id.Firmware;
    if (firmware != 0 && HwDualModuleOld(id.HwCode)) {
        // The card's firmware byte is the ECG module's; the BP module's is not on the card.
        char version[8] = {};
        std::snprintf(version, sizeof version, "%X.%X", firmware >> 4, firmware & 15);
        const std::string text = version + core::Utf8ToCp1251(" (модуль ЭКГ)");
        std::snprintf(info->Firmware, sizeof info->Firmware, "%s", text.c_str());
    } else {
        PutFirmwareText(*info, id.Firmware, id.Firmware2, false);
    }
    if (HwHasEcg(id.HwCode))
        info->AdcBits = static_cast<std::uint8_t>(RecorderAdcBits(s));
    LastError = DvxOk;
}

void TCardDriver::GetDesktop(TdvxDesktopInfo* setup)
{
    if (!setup)
        return;
    TdvxDesktopInfo& d = *setup;
    std::memset(&d, 0, sizeof d);
    if (!cardOpen())
        return;
    LastError = DvxOk;
    const TRecorderDesktop& s = m_card.Desktop();
    const TH12Identity id = cardIdentity(s);
    const std::uint8_t hw = id.HwCode;
    const std::uint64_t A = id.OptionsA;
    const std::uint64_t B = id.OptionsB;
    const std::uint64_t C = s.CapabilitySet3();

    TSetupBlock block {};
    std::copy_n(s.Bytes.begin() + BlockAt, block.size(), block.begin());
    if (HwInList9(hw)) {
        d.CardAbsent = H12SetupEmpty(block);
        if (d.CardAbsent && bit(A, 21)) {
            H12EmptySetupDefaults(id, d);
            return;
        }
    }
    TH12OptionsC optionsC;
    optionsC.Word = C;
    optionsC.SetBytes();

    SYSTEMTIME today {};
    const TDateTime now = computerTime();
    core::DateTimeToSystemTime(now, today);
    const TH12RecordedLeads leads = recordedLeads(s);
    DecodeH12SetupBlock(block, optionsC, id, today.wYear, d, &leads);

    if (!d.Valid && d.NameTrailer) {
        // Only a set-up that holds patient data carries a trailer; an empty one keeps the bytes
        // as text.
        std::memset(d.Patronymic, 0, sizeof d.Patronymic);
        std::memcpy(d.Patronymic, &block[66], sizeof d.Patronymic - 1);
        d.NameTrailer = 0;
    }

    d.VoiceNote = cardVoiceNote(s);
    d.RespirationChannel = bit(C, 15);
    d.AccelLeadM = bit(C, 36);
    if (bit(B, 58))
        d.CablePlacements = s.Word(CablePlacementsAt);

    // The extra event options: the card keeps them in bytes 182-187, not in options C.
    d.FeatureBits = 0;
    d.TachyThreshold = d.BradyThreshold = d.EventInterval = 0;
    if (bit(C, 6)) {
        if (bit(A, 12)) {
            d.TachyThreshold = s.Byte(ExtraOptionsAt);
            d.BradyThreshold = s.Byte(ExtraOptionsAt + 1);
            d.EventInterval = s.Byte(ExtraOptionsAt + 2);
            d.ExtraEventValue1 = s.Byte(ExtraOptionsAt + 4);
            d.ExtraEventValue2 = s.Byte(ExtraOptionsAt + 5);
            if (d.TachyThreshold != 0 || d.BradyThreshold != 0)
                d.FeatureBits = static_cast<std::int16_t>(d.FeatureBits | 1);
            if (d.ExtraEventValue1 != 0 || d.ExtraEventValue2 != 0)
                d.FeatureBits = static_cast<std::int16_t>(d.FeatureBits | 4);
        }
        if (bit(A, 16))
            d.FeatureBits = static_cast<std::int16_t>(d.FeatureBits | 2);
    }

    if (d.EcgRecorded)
        d.CardSegmentCount = static_cast<std::uint8_t>(RecorderSegmentCount(s));

    // The duration is what the recorder recorded: the recount's minutes on the C0 series, else the
    // recorded samples.
    const bool c0 = HwIsC0Series(hw);
    const std::uint64_t samples = RecorderRecordedSamples(s);
    const std::uint64_t rate = static_cast<std::uint64_t>(std::max(1, RecorderEcgSampleRate(s)));
    std::uint64_t duration = 0;
    if (c0) {
        duration = static_cast<std::uint64_t>(SetupDuration(block, bit(B, 15)));
    } else {
        duration = samples / (rate * 60);
        if (duration == 0 && RecorderSegmentBlocks(s) != 0)
            duration = 1;
    }
    d.DurationMinutes = static_cast<std::uint16_t>(std::min<std::uint64_t>(duration, 0xFFFF));
    d.DurationUncertain = HwInList9(hw) && !bit(B, 10) && d.DurationMinutes != 0;
    if (!bit(A, 7) && samples * 1000 / rate < ShortestMotionMs)
        d.MotionChannel = 0;

    const bool bpOn = d.OscillometricBp || d.AuscultatoryBp;
    d.EcgNotReceivable = c0 && bit(C, 12) && d.EcgRecorded && bpOn && d.MotionChannel;
    d.CardResultsPending = !c0 && d.DurationMinutes != 0 && !(s.Byte(FirstEntryFlagsAt) & 0x80) && !bit(A, 23)
        && ((d.MotionChannel && !bit(A, 7)) || bpOn);

    TSecondSetupBlock second {};
    std::copy_n(s.Bytes.begin() + SecondAt, second.size(), second.begin());
    DecodeSecondSetupBlock(second, d);
    d.Drugs[7].Time = int16At(s, ScheduleEighthAt);
    DesktopBpDefaults(d, hw, id.Firmware2, A);
    if (d.DurationMinutes != 0)
        RepairH12Start(d, id, now); // a card has no clock to put right
}

bool TCardDriver::MemoryFull()
{
    TdvxDesktopInfo scratch {};
    GetDesktop(&scratch);
    return LastError == DvxOk && scratch.DurationMinutes != 0;
}

void TCardDriver::ClearMemory()
{
    if (!cardOpen())
        return;
    const std::uint8_t hw = m_card.Desktop().HardwareCode();
    TdvxDesktopInfo empty {};
    empty.EcgRecorded = HwHasEcg(hw);
    empty.OscillometricBp = HwHasBp(hw);
    PutDesktop(&empty);
}

void TCardDriver::PutDesktop(TdvxDesktopInfo* setup)
{
    if (!setup)
        return;
    LastError = DvxNoAnswer;
    if (!m_card.IsOpen())
        return;
    const TdvxDesktopInfo& d = *setup;
    TRecorderDesktop s = m_card.Desktop();
    const TH12Identity id = cardIdentity(s);
    const std::uint64_t A = id.OptionsA;

    // The card's recorder reads the lead mode whatever its kind.
    TH12SetupBlocks blocks = EncodeH12Setup(d, id, IsHostOwnProgram(), true);
    std::uint64_t C = blocks.OptionsC.Word & ~(std::uint64_t { 1 } << 6);
    if ((bit(A, 12) || bit(A, 16)) && d.FeatureBits != 0) {
        C |= std::uint64_t { 1 } << 6;
        std::fill_n(s.Bytes.begin() + ExtraOptionsAt, ExtraOptionsSize, std::uint8_t { 0 });
        if (d.FeatureBits & 1) {
            s.Bytes[ExtraOptionsAt] = d.TachyThreshold;
            s.Bytes[ExtraOptionsAt + 1] = d.BradyThreshold;
        }
        if (d.FeatureBits & 4) {
            s.Bytes[ExtraOptionsAt + 4] = d.ExtraEventValue1;
            s.Bytes[ExtraOptionsAt + 5] = d.ExtraEventValue2;
        }
        s.Bytes[ExtraOptionsAt + 2] = d.EventInterval;
    }
    if (d.RespirationChannel)
        C |= std::uint64_t { 1 } << 15;

    std::copy(blocks.Block.begin(), blocks.Block.end(), s.Bytes.begin() + BlockAt);
    std::copy(blocks.Second.begin(), blocks.Second.end(), s.Bytes.begin() + SecondAt);
    putInt16(s, ScheduleEighthAt, d.Drugs[7].Time);
    core::PutU32(s.Bytes, OptionsCAt, static_cast<std::uint32_t>(C));
    core::PutU32(s.Bytes, OptionsCAt + 4, static_cast<std::uint32_t>(C >> 32));
    // The next study's areas get their numbers from the recorder.
    putInt16(s, MotionSegmentAt, -1);
    putInt16(s, BpSegmentAt, -1);
    if (m_card.WriteSector(SetupSector, s.Bytes.data()))
        LastError = DvxOk;
}

} // namespace DVX
