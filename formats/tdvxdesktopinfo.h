#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/datetime.h"

// The study set-up ("desktop") of a recorder and the summary of the recording it holds: a 431-byte
// record that crosses the recorder library's C border. The library fills it from the recorder and
// writes it into the recorder to prepare a new study; the program reads and edits it in between.
// Packed and little-endian; texts are CP1251, zero-padded, not terminated when they fill their
// 21 bytes. Flags are bytes, non-zero meaning set. Times of day are unsigned minutes after
// midnight. The bytes named ReservedNNN are not used by any reader or writer yet.
//
// Zero a record with `TdvxDesktopInfo setup{};` before handing it over. The date-time fields sit at
// odd offsets and are byte-aligned copies of SYSTEMTIME (TdvxSystemTime): copy them out
// (`SYSTEMTIME t = setup.StudyStart;`) and assign SYSTEMTIME values to them.

#pragma pack(push, 1)

// A SYSTEMTIME as it sits in the record: the same eight 16-bit fields, byte-aligned so that it can
// sit at an odd offset. It converts to and from SYSTEMTIME, so `SYSTEMTIME t = setup.StudyStart;`
// and `setup.StudyStart = t;` read and write it.
struct TdvxSystemTime
{
    std::uint16_t wYear;
    std::uint16_t wMonth;
    std::uint16_t wDayOfWeek;
    std::uint16_t wDay;
    std::uint16_t wHour;
    std::uint16_t wMinute;
    std::uint16_t wSecond;
    std::uint16_t wMilliseconds;

    TdvxSystemTime() = default;
    // The fields lie in the same order in both (checked below), so a conversion copies the bytes.
    TdvxSystemTime(const SYSTEMTIME& t)
        : TdvxSystemTime(std::bit_cast<TdvxSystemTime>(t))
    {
    }
    operator SYSTEMTIME() const { return std::bit_cast<SYSTEMTIME>(*this); }
};

// One drug of the recorder's diary: name and time of day.
struct TdvxDrugEntry
{
    char Name[21];
    std::int16_t Time;
};

struct TdvxDesktopInfo
{
    std::uint8_t Valid; // 0: the recorder holds a set-up (with patient data)
    char StudyNumber[21]; // 1: the number kept with the set-up, decimal; empty for 0
    char Surname[21]; // 22
    char FirstName[21]; // 43
    char Patronymic[21]; // 64: or two int32 trailer values at 66 and 70 (see 428, GetNameTrailer)
    TdvxSystemTime BirthDate; // 85
    std::uint8_t Sex; // 101: CP1251 'М' (204) or 'Ж' (198); 0 unknown
    std::uint8_t OscillometricBp; // 102
    std::uint8_t AuscultatoryBp; // 103
    std::uint8_t EcgRecorded; // 104
    std::uint8_t ChannelCount; // 105: recorded channels (written: ECG leads, 0 automatic)
    std::uint8_t PacemakerChannel; // 106: pacemaker detection on
    TdvxSystemTime NameStamp; // 107: when the recorder was set up; names the study's files
    TdvxSystemTime StudyStart; // 123: recording start
    std::uint16_t DurationMinutes; // 139: 0 = the recorder holds no study
    std::uint8_t BpProgram; // 141: blood-pressure program byte, copied into the journal
    std::uint8_t BpSwitches; // 142: bits 0 and 1
    std::uint8_t BpSwitches2; // 143: bits 0 and 1, bit 4 an extra flag
    std::uint16_t DayStart; // 144: day period start = end of sleep
    std::uint16_t NightStart; // 146: day period end = begin of sleep
    std::uint16_t DayInterval; // 148: BP measurement interval by day, minutes
    std::uint16_t NightInterval; // 150: by night
    std::uint16_t ExtraPeriods[6]; // 152: two extra periods {start, end, interval}
    std::uint16_t BpProgramValues[6]; // 164
    TdvxDrugEntry Drugs[8]; // 176
    std::uint16_t ProfileValues[3]; // 360: profile identification values
    std::uint8_t BpProgramSwitches[4]; // 366: 368 is a profile identification byte
    std::uint8_t MotionChannel; // 370
    std::uint8_t RheogramChannel; // 371
    std::uint8_t PieceRecording; // 372: piece recording with battery change
    std::uint16_t EcgRate; // 373: ECG sample rate in Hz (0 = default)
    std::uint8_t PacemakerChannels; // 375: pacemaker channels among the recorded channels
    std::uint8_t OrthogonalLeads; // 376
    std::uint8_t CardAbsent; // 377: empty late-generation set-up block: no memory card
    std::uint8_t CardSegmentCount; // 378: memory card: the study's segments (with ECG on)
    std::uint8_t Reserved379; // 379
    std::uint8_t CardResultsPending; // 380: results not yet written to the memory card
    std::uint8_t VoiceNote; // 381: a voice note is present
    std::uint8_t LeadSystemA; // 382: lead-system letter 'A' in the signal-file prefix
    std::uint8_t PrefixFlag; // 383: flag written into the prefix at offset 30
    std::uint8_t PrefixDigit; // 384: digit written into the prefix at offset 30
    std::int16_t FeatureBits; // 385: bit 0 event thresholds, bit 1 screening
    std::uint8_t TachyThreshold; // 387
    std::uint8_t BradyThreshold; // 388
    std::uint8_t EventInterval; // 389
    std::uint8_t ExtraEventValue1; // 390: memory card: two more event values (FeatureBits bit 2)
    std::uint8_t ExtraEventValue2; // 391
    std::uint8_t Reserved392[5]; // 392
    std::uint32_t OptionWord[2]; // 397: the recorder's 64-bit recording option word, low half first
    std::uint8_t StartTimeUnknown; // 405: the recording start is no valid date
    std::uint8_t DurationUncertain; // 406
    std::uint8_t PaceSelector1; // 407: 255 = chosen by the driver
    std::uint8_t PaceSelector2; // 408
    std::uint8_t AccelRange; // 409: accelerometer range in g
    std::uint8_t GainCode; // 410: ECG gain code 1, 2, 3, 4, 6, 8, 12 (option-word bits 20-23)
    std::uint8_t ShowExpress; // 411: show express results on the recorder's display
    std::uint8_t EasiLeads; // 412
    std::int16_t BpSignalRate; // 413: Hz; 63 when not given
    std::uint8_t ExtBpSetting1; // 415
    std::uint8_t ExtBpSetting2; // 416
    std::uint8_t BpSwitch417; // 417
    std::uint8_t HfMark; // 418: the study's "HF" measurement-site mark
    std::uint8_t DurationLimit; // 419: 0 none, 1 8 h, 2 12 h, 3 24 h, 4 48 h, 5 72 h (bits 32-35)
    std::uint8_t EcgNotReceivable; // 420: the ECG cannot be received over the present link
    std::uint16_t PaceRate; // 421: pacemaker-channel sample rate (0 = default)
    std::uint8_t RespirationChannel; // 423
    std::uint8_t AccelLeadM; // 424: the accelerometer file's prefix carries the letter 'M'
    std::uint16_t CablePlacements; // 425: cable-placement count of a smart patient cable
    std::uint8_t Spo2Channel; // 427
    std::uint8_t NameTrailer; // 428: the Patronymic field holds the trailer values
    std::uint8_t Reserved429[2]; // 429
};

#pragma pack(pop)

static_assert(sizeof(SYSTEMTIME) == 16);
static_assert(sizeof(TdvxSystemTime) == 16 && alignof(TdvxSystemTime) == 1);
static_assert(offsetof(TdvxSystemTime, wDayOfWeek) == offsetof(SYSTEMTIME, wDayOfWeek)
    && offsetof(TdvxSystemTime, wMilliseconds) == offsetof(SYSTEMTIME, wMilliseconds));
static_assert(
    std::is_trivially_default_constructible_v<TdvxSystemTime> && std::is_trivially_copyable_v<TdvxSystemTime>);
static_assert(sizeof(TdvxDrugEntry) == 23);
static_assert(std::is_standard_layout_v<TdvxDesktopInfo> && std::is_trivially_copyable_v<TdvxDesktopInfo>);
static_assert(sizeof(TdvxDesktopInfo) == 431, "TdvxDesktopInfo crosses the library border as 431 bytes");
static_assert(offsetof(TdvxDesktopInfo, StudyNumber) == 1);
static_assert(offsetof(TdvxDesktopInfo, Surname) == 22);
static_assert(offsetof(TdvxDesktopInfo, Patronymic) == 64);
static_assert(offsetof(TdvxDesktopInfo, BirthDate) == 85);
static_assert(offsetof(TdvxDesktopInfo, Sex) == 101);
static_assert(offsetof(TdvxDesktopInfo, NameStamp) == 107);
static_assert(offsetof(TdvxDesktopInfo, StudyStart) == 123);
static_assert(offsetof(TdvxDesktopInfo, DurationMinutes) == 139);
static_assert(offsetof(TdvxDesktopInfo, DayStart) == 144);
static_assert(offsetof(TdvxDesktopInfo, ExtraPeriods) == 152);
static_assert(offsetof(TdvxDesktopInfo, BpProgramValues) == 164);
static_assert(offsetof(TdvxDesktopInfo, Drugs) == 176);
static_assert(offsetof(TdvxDesktopInfo, ProfileValues) == 360);
static_assert(offsetof(TdvxDesktopInfo, MotionChannel) == 370);
static_assert(offsetof(TdvxDesktopInfo, EcgRate) == 373);
static_assert(offsetof(TdvxDesktopInfo, CardAbsent) == 377);
static_assert(offsetof(TdvxDesktopInfo, CardSegmentCount) == 378);
static_assert(offsetof(TdvxDesktopInfo, CardResultsPending) == 380);
static_assert(offsetof(TdvxDesktopInfo, ExtraEventValue1) == 390 && offsetof(TdvxDesktopInfo, ExtraEventValue2) == 391);
static_assert(offsetof(TdvxDesktopInfo, FeatureBits) == 385);
static_assert(offsetof(TdvxDesktopInfo, OptionWord) == 397);
static_assert(offsetof(TdvxDesktopInfo, StartTimeUnknown) == 405);
static_assert(offsetof(TdvxDesktopInfo, GainCode) == 410);
static_assert(offsetof(TdvxDesktopInfo, BpSignalRate) == 413);
static_assert(offsetof(TdvxDesktopInfo, DurationLimit) == 419);
static_assert(offsetof(TdvxDesktopInfo, PaceRate) == 421);
static_assert(offsetof(TdvxDesktopInfo, CablePlacements) == 425);
static_assert(offsetof(TdvxDesktopInfo, Spo2Channel) == 427);
static_assert(offsetof(TdvxDesktopInfo, NameTrailer) == 428);
static_assert(offsetof(TdvxDesktopInfo, OscillometricBp) == 102);
static_assert(offsetof(TdvxDesktopInfo, ChannelCount) == 105);
static_assert(offsetof(TdvxDesktopInfo, BpProgram) == 141);
static_assert(offsetof(TdvxDesktopInfo, NightInterval) == 150);
static_assert(offsetof(TdvxDesktopInfo, BpProgramSwitches) == 366);
static_assert(offsetof(TdvxDesktopInfo, PacemakerChannels) == 375);
static_assert(offsetof(TdvxDesktopInfo, VoiceNote) == 381);
static_assert(offsetof(TdvxDesktopInfo, PrefixDigit) == 384);
static_assert(offsetof(TdvxDesktopInfo, TachyThreshold) == 387);
static_assert(offsetof(TdvxDesktopInfo, AccelRange) == 409);
static_assert(offsetof(TdvxDesktopInfo, EasiLeads) == 412);
static_assert(offsetof(TdvxDesktopInfo, ExtBpSetting1) == 415);
static_assert(offsetof(TdvxDesktopInfo, HfMark) == 418);
static_assert(offsetof(TdvxDesktopInfo, EcgNotReceivable) == 420);
static_assert(offsetof(TdvxDesktopInfo, RespirationChannel) == 423);
static_assert(offsetof(TdvxDesktopInfo, AccelLeadM) == 424);

// Offsets of the two int32 values of a recorder's 20-byte name trailer, which a set-up keeps in
// place of the third name part (bytes 64-84) when NameTrailer is set.
inline constexpr std::size_t TdvxNameTrailerFirst = 66;
inline constexpr std::size_t TdvxNameTrailerSecond = 70;

// The trailer values; meaningful only when NameTrailer is set.
inline void GetNameTrailer(const TdvxDesktopInfo& setup, std::int32_t& first, std::int32_t& second)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&setup);
    std::memcpy(&first, bytes + TdvxNameTrailerFirst, sizeof first);
    std::memcpy(&second, bytes + TdvxNameTrailerSecond, sizeof second);
}

// Stores the trailer values at 66 and 70 and sets NameTrailer; the other bytes of the third name
// part stay as they are.
inline void SetNameTrailer(TdvxDesktopInfo& setup, std::int32_t first, std::int32_t second)
{
    auto* bytes = reinterpret_cast<unsigned char*>(&setup);
    std::memcpy(bytes + TdvxNameTrailerFirst, &first, sizeof first);
    std::memcpy(bytes + TdvxNameTrailerSecond, &second, sizeof second);
    setup.NameTrailer = 1;
}
