#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/datetime.h"

// The 1024-byte text prefix "QOR Prefix V 3.0" at the start of every signal file (".ecg", ".ad",
// ".reo", ".rsp", ".acc") and of the recorder library's study files. Numbers are decimal text in
// fixed-width fields, texts are CP1251 in fixed-width fields, bytes nobody fills are zero; the
// samples begin at byte 1024.
//
// This is the one codec of the prefix, shared by every writer (the signal-file writer, the prefix
// rewrite of a saved study, the Altonika import, the recorder library) and every reader:
//  - TStudyFilePrefix holds the 1024 bytes and offers the field primitives: numbers in the forms
//    the writers use, texts cut to their field in CP1251, dates and times, and the number rules
//    of the readers (each reader keeps its own rule: DigitsNumber, LeadingNumber, FirstDigitsNumber).
//  - StudyPrefixContent and WriteStudyPrefix fill a whole prefix from values; the writers differ
//    only in how a few numbers are formatted, which StudyPrefixOptions states.
// Nothing here reads or writes files; callers move the 1024 bytes. Nothing throws, and no field
// access reaches outside the 1024 bytes whatever the offsets and values.
namespace formats {

inline constexpr std::size_t StudyFilePrefixSize = 1024;
inline constexpr std::string_view StudyFilePrefixMagic = "QOR Prefix V 3.0"; // + a zero byte

struct PrefixField
{
    std::size_t Offset;
    std::size_t Size;
};

// The fields, as every writer places them.
namespace prefixfield {
inline constexpr PrefixField Magic { 0, 17 };
inline constexpr PrefixField Rate { 17, 4 };
inline constexpr PrefixField Channels { 21, 4 }; // per frame, auxiliary channels included
inline constexpr PrefixField AuxChannels { 25, 4 }; // pacemaker channels after the leads
inline constexpr PrefixField LeadSystem { 29, 1 }; // 'A', 'C' (restored leads), 'E' (EASI)
inline constexpr PrefixField LeadSystemDigit { 30, 1 }; // recorder library only
inline constexpr PrefixField LeadsText { 32, 24 }; // "Отведений-3,разрядов-10", zero-terminated
inline constexpr PrefixField AdcBits { 53, 2 }; // the last two digits of LeadsText
inline constexpr PrefixField Surname { 56, 20 };
inline constexpr PrefixField FirstName { 76, 20 };
inline constexpr PrefixField Patronymic { 96, 20 };
inline constexpr PrefixField Sex { 116, 1 }; // CP1251 'М' or 'Ж', zero when not given
inline constexpr PrefixField BirthDate { 117, 19 };
inline constexpr PrefixField Age { 136, 4 };
inline constexpr PrefixField StartDate { 140, 10 }; // "dd.mm.yyyy"
inline constexpr PrefixField StartTime { 150, 8 }; // "hh:nn:ss"
inline constexpr PrefixField SerialNumber { 158, 8 };
inline constexpr PrefixField RecorderType { 166, 8 };
inline constexpr PrefixField Duration { 174, 8 }; // "%2d:%02d" hours and minutes
inline constexpr PrefixField ChannelSet { 182, 20 };
inline constexpr PrefixField OptionValue { 202, 4 };
inline constexpr PrefixField BpSignal { 206, 4 }; // "%02d%02d"
inline constexpr PrefixField BpIndicate { 210, 4 }; // "%02d%02d"
inline constexpr PrefixField Drugs { 214, 80 }; // four texts of 20
inline constexpr PrefixField Identifier { 294, 20 };
inline constexpr PrefixField Doctor { 314, 20 };
inline constexpr PrefixField Diagnostician { 334, 20 };
inline constexpr PrefixField Assistant { 354, 20 };
inline constexpr PrefixField InsuranceCompany { 374, 20 };
inline constexpr PrefixField InsurancePolicy { 394, 20 };
inline constexpr PrefixField Height { 414, 4 };
inline constexpr PrefixField Weight { 418, 4 };
inline constexpr PrefixField Ward { 422, 8 };
inline constexpr PrefixField Department { 430, 20 };
inline constexpr PrefixField MedicalCard { 450, 20 };
inline constexpr PrefixField Site { 470, 3 }; // "H", "F" or "HF" with a zero
inline constexpr PrefixField DayStart { 480, 8 }; // "hh:nn:ss"
inline constexpr PrefixField DayEnd { 488, 8 };
inline constexpr PrefixField DayInterval { 496, 4 };
inline constexpr PrefixField NightStart { 500, 8 };
inline constexpr PrefixField NightEnd { 508, 8 };
inline constexpr PrefixField NightInterval { 516, 4 };
inline constexpr PrefixField Extra1Start { 520, 8 };
inline constexpr PrefixField Extra1End { 528, 8 };
inline constexpr PrefixField Extra1Interval { 536, 4 };
inline constexpr PrefixField Extra2Start { 540, 8 };
inline constexpr PrefixField Extra2End { 548, 8 };
inline constexpr PrefixField Extra2Interval { 556, 4 };
inline constexpr PrefixField NoteLength { 560, 4 };
inline constexpr PrefixField Note { 564, 460 };
} // namespace prefixfield

// How a number is written into its field.
enum class PrefixNumberForm
{
    Plain, // "%d" and a terminating zero when the field has room for it
    Right4, // "%4d": right-aligned in four characters
    Zero4, // "%04d"
    Left8, // "%-8d": left-aligned, blank-padded to eight characters
};

// How the birth date is written.
enum class PrefixBirthDateForm
{
    Date, // "dd.mm.yyyy"
    DateAndTime, // "dd.mm.yyyy hh:nn:ss": always followed by the time of day
    DateTimeUnlessMidnight, // followed by " hh:nn:ss" only when the time of day is not 00:00:00
};

class TStudyFilePrefix
{
public:
    TStudyFilePrefix() noexcept { m_bytes.fill(0); }

    // The first 1024 bytes of `bytes`; missing bytes are zero.
    static TStudyFilePrefix FromBytes(std::span<const std::uint8_t> bytes) noexcept;

    std::span<const std::uint8_t, StudyFilePrefixSize> Bytes() const noexcept { return m_bytes; }
    std::span<std::uint8_t, StudyFilePrefixSize> MutableBytes() noexcept { return m_bytes; }

    // ---- Writing. Every write is cut at byte 1024. ----

    // "QOR Prefix V 3.0" and its zero.
    void SetMagic();

    // The number in the given form, cut to the field's size; the Plain form adds a zero when
    // the field has room after the digits.
    void SetNumber(PrefixField field, long long value, PrefixNumberForm form);

    // A UTF-8 text in CP1251, cut to the field's size (never inside a character) and padded with
    // zeros; a text as long as the field has no terminator.
    void SetText(PrefixField field, std::string_view utf8);

    // Raw CP1251 bytes at the offset, at most `size`, padded with zeros up to `size`.
    void SetBytes(PrefixField field, std::string_view cp1251);

    // "dd.mm.yyyy" and "hh:nn:ss" (seconds of the day, also beyond 24 hours: 1500 minutes give
    // "25:00:00"); a date-time that does not decode writes nothing.
    void SetDate(PrefixField field, TDateTime value);
    void SetTimeOfDay(PrefixField field, TDateTime value);
    void SetSeconds(PrefixField field, long long secondsOfDay);

    // "Отведений%s%d,разрядов-%02d": %s is "-" when leads < 10 (or always with dashAlways), then
    // the number and the ADC bits, which land at offset 53 for one or two digits of leads.
    void SetLeadsText(int leads, int adcBits, bool dashAlways = false);

    // ---- Reading. Fields past the end read as zero bytes. ----

    // The CP1251 bytes of the field up to its first zero (all of them when none).
    std::string RawText(PrefixField field) const;
    // RawText converted to UTF-8.
    std::string Text(PrefixField field) const;

    // The signal store's rule: non-digits (a minus sign too) are skipped from the left; the
    // digits from there up to the first non-digit or the field's end; 0 when there are none.
    int DigitsNumber(PrefixField field) const;

    // The study readers' rule: leading blanks skipped, an optional sign, digits up to the first
    // other character or the first zero byte; 0 when there are none.
    int LeadingNumber(PrefixField field) const;

    // The first decimal digit of the field and the digit after it when there is one (at most two
    // digits); 0 when the field holds no digit. Reads the channel count from the leads text.
    int FirstDigitsNumber(PrefixField field) const;

    // True when the first `count` characters equal those of "QOR Prefix" without regard to
    // ASCII letter case (count at most 10).
    bool HasMagic(std::size_t count = 10) const;

    // The signal store's reading of the layout fields, shared by everything that maps a signal:
    // the rate field through the rate table (16, 31, 63, 125, 250, ... 8000), 250 otherwise;
    // channels per frame from the field at 21, or the first digits of the leads text when it
    // gives 0; the converter resolution from the leads text, 8 to 16, else 10.
    int SignalRate() const;
    int SignalChannels() const;
    int SignalAdcBits() const;

private:
    std::array<std::uint8_t, StudyFilePrefixSize> m_bytes;
};

// A prefix's values. Unset optionals and empty texts leave their fields zero.
struct StudyPrefixContent
{
    std::optional<int> Rate;
    std::optional<int> Channels;
    std::optional<int> AuxChannels;
    char LeadSystem = 0; // written as it is
    char LeadSystemDigit = 0; // written as it is
    std::optional<int> LeadsTextCount; // the number in the leads text (normally the leads)
    int AdcBits = 10; // the two digits of the leads text
    std::string Surname; // UTF-8 texts
    std::string FirstName;
    std::string Patronymic;
    std::string SexLetter; // one letter, "М" or "Ж"; empty when not given
    std::optional<TDateTime> BirthDate;
    std::optional<int> Age;
    std::optional<TDateTime> Start; // date at 140, time at 150
    std::string SerialNumber;
    std::optional<int> RecorderType;
    std::optional<int> DurationMinutes; // written as "%2d:%02d" hours and minutes
    std::string ChannelSet;
    std::optional<int> OptionValue;
    std::optional<std::array<int, 2>> BpSignal; // "%02d%02d"
    std::optional<std::array<int, 2>> BpIndicate;
    std::array<std::string, 4> Drugs;
    std::string Identifier;
    std::string Doctor;
    std::string Diagnostician;
    std::string Assistant;
    std::string InsuranceCompany;
    std::string InsurancePolicy;
    std::optional<int> Height;
    std::optional<int> Weight;
    std::string Ward;
    std::string Department;
    std::string MedicalCard;
    std::string Site; // "H", "F" or "HF"
    // Periods as seconds of the day.
    std::optional<long long> DayStart, DayEnd, NightStart, NightEnd;
    std::optional<int> DayInterval, NightInterval;
    std::optional<long long> Extra1Start, Extra1End, Extra2Start, Extra2End;
    std::optional<int> Extra1Interval, Extra2Interval;
    std::optional<int> NoteLength; // when not given, the note's CP1251 length (at most 460)
    std::string Note;
};

// The number forms where the writers differ. The defaults are the signal-file writer's.
struct StudyPrefixOptions
{
    PrefixNumberForm SignalCounts = PrefixNumberForm::Right4; // rate, channels, aux channels
    PrefixNumberForm Age = PrefixNumberForm::Right4;
    PrefixNumberForm RecorderType = PrefixNumberForm::Plain;
    PrefixNumberForm Settings = PrefixNumberForm::Plain; // option value and period intervals
    PrefixNumberForm NoteLength = PrefixNumberForm::Right4;
    PrefixBirthDateForm BirthDate = PrefixBirthDateForm::Date;
    bool LeadsTextDashAlways = false;
    bool ChannelSetRunsOn = false; // a channel-set text longer than 20 runs on into later fields
};

// Presets of the writers.
StudyPrefixOptions SignalWriterPrefixOptions(); // new signal files from imports
StudyPrefixOptions RewritePrefixOptions(); // the prefix rewrite of a saved study
StudyPrefixOptions RecorderPrefixOptions(); // the recorder library
StudyPrefixOptions AltonikaPrefixOptions(); // the Altonika import

// A zeroed prefix with the magic and every given value, fields written in offset order (where a
// text runs on into a later field, the later field wins).
TStudyFilePrefix WriteStudyPrefix(const StudyPrefixContent& content, const StudyPrefixOptions& options);

} // namespace formats
