/*
 * Builds the 1024-byte text prefix from study values and parses single fields back out of it. The
 * setters end in SetBytes or SetNumber, which clip to the buffer; UTF-8 text becomes CP1251 before
 * that, so field sizes count stored bytes. The number readers take their bytes from fieldBytes and
 * differ in how they treat signs, blanks and length. WriteStudyPrefix starts from zeros and writes
 * in rising offset order, so an unset value leaves zeros and a later field overwrites whatever an
 * earlier one ran into.
 */
#include "formats/studyfileprefix.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "core/codepage.h"
#include "core/format.h"

namespace formats {

namespace {

// Stops before the version, so HasMagic accepts these ten characters whatever follows them.
constexpr std::string_view kMagicWord = "QOR Prefix";

bool isDigit(std::uint8_t c)
{
    return c >= '0' && c <= '9';
}

std::uint8_t asciiUpper(std::uint8_t c)
{
    return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

// Accumulates decimal digits, holding at INT_MAX instead of overflowing.
int appendDigit(int value, std::uint8_t digit)
{
    const int d = digit - '0';
    // Tests before multiplying, since signed overflow is undefined. With 214748364 the digit 7
    // still fits and gives 2147483647, while 8 lowers the bound to 214748363 and holds; further
    // digits then stay at INT_MAX.
    if (value > (INT_MAX - d) / 10)
        return INT_MAX;
    return value * 10 + d;
}

// The bytes of a field, cut at the end of the prefix; none of a field that starts past it.
std::span<const std::uint8_t> fieldBytes(std::span<const std::uint8_t> prefix, PrefixField field)
{
    // Has to precede the subtraction below, which is unsigned and would wrap for an offset past
    // the end.
    if (field.Offset >= prefix.size())
        return {};
    return prefix.subspan(field.Offset, std::min<std::size_t>(field.Size, prefix.size() - field.Offset));
}

// The index of the first digit, the size when there is none.
std::size_t firstDigitAt(std::span<const std::uint8_t> bytes)
{
    std::size_t i = 0;
    while (i < bytes.size() && !isDigit(bytes[i]))
        ++i;
    return i;
}

// The widths are minimums: 12345 as Right4 yields five characters, and SetNumber does the cutting.
std::string numberText(long long value, PrefixNumberForm form)
{
    switch (form) {
    case PrefixNumberForm::Right4:
        return core::CFormat("%4lld", value);
    case PrefixNumberForm::Zero4:
        return core::CFormat("%04lld", value);
    case PrefixNumberForm::Left8:
        return core::CFormat("%-8lld", value);
    case PrefixNumberForm::Plain:
        break;
    }
    return core::CFormat("%lld", value);
}

} // namespace

TStudyFilePrefix TStudyFilePrefix::FromBytes(std::span<const std::uint8_t> bytes) noexcept
{
    TStudyFilePrefix prefix;
    const auto count = std::min(bytes.size(), StudyFilePrefixSize);
    std::copy_n(bytes.begin(), count, prefix.m_bytes.begin());
    return prefix;
}

void TStudyFilePrefix::SetMagic()
{
    // The text is 16 characters and the field 17 bytes, so the padding of SetBytes supplies the
    // terminating zero.
    SetBytes(prefixfield::Magic, StudyFilePrefixMagic);
}

void TStudyFilePrefix::SetBytes(PrefixField field, std::string_view cp1251)
{
    if (field.Offset >= StudyFilePrefixSize)
        return;
    const auto size = std::min(field.Size, StudyFilePrefixSize - field.Offset);
    const auto count = std::min(size, cp1251.size());
    // An empty text may carry no buffer at all: copy_n copies nothing then, where memcpy may not
    // be handed a null pointer.
    std::copy_n(cp1251.data(), count, m_bytes.begin() + static_cast<std::ptrdiff_t>(field.Offset));
    // Clears the tail of a longer text written earlier, which readers would otherwise see joined
    // to the new one.
    std::fill_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(field.Offset + count), size - count, 0);
}

// Unlike SetBytes, this does not clear the rest of the field. Plain 75 written over "1234" leaves
// '7', '5', a zero and the old '4'; the digit readers stop at that zero.
void TStudyFilePrefix::SetNumber(PrefixField field, long long value, PrefixNumberForm form)
{
    const auto text = numberText(value, form);
    if (field.Offset >= StudyFilePrefixSize)
        return;
    const auto size = std::min(field.Size, StudyFilePrefixSize - field.Offset);
    const auto count = std::min(size, text.size());
    std::memcpy(m_bytes.data() + field.Offset, text.data(), count);
    if (form == PrefixNumberForm::Plain && count < size)
        m_bytes[field.Offset + count] = 0;
}

void TStudyFilePrefix::SetText(PrefixField field, std::string_view utf8)
{
    SetBytes(field, core::Utf8ToCp1251(core::CutToCp1251Bytes(utf8, field.Size)));
}

void TStudyFilePrefix::SetDate(PrefixField field, TDateTime value)
{
    int year = 0, month = 0, day = 0;
    if (!core::DecodeDate(value, year, month, day))
        return;
    SetBytes(field, core::CFormat("%02d.%02d.%04d", day, month, year));
}

void TStudyFilePrefix::SetTimeOfDay(PrefixField field, TDateTime value)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (!core::DecodeTime(value, hour, minute, second, msec))
        return;
    // Milliseconds are dropped, not rounded. 13:05:09 becomes 47109, which SetSeconds splits back
    // into the same three numbers.
    SetSeconds(field, hour * 3600LL + minute * 60LL + second);
}

void TStudyFilePrefix::SetSeconds(PrefixField field, long long secondsOfDay)
{
    SetBytes(
        field, core::CFormat("%02lld:%02lld:%02lld", secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60));
}

void TStudyFilePrefix::SetLeadsText(int leads, int adcBits, bool dashAlways)
{
    // The dash stands in for a missing tens digit: "Отведений-3" and "Отведений12" are both 11
    // bytes in CP1251. Ten more bytes of ",разрядов-" then put the ADC digits at 32 + 21 = 53,
    // where SignalAdcBits looks for them.
    const char* dash = dashAlways || leads < 10 ? "-" : "";
    SetText(prefixfield::LeadsText, core::CFormat("Отведений%s%d,разрядов-%02d", dash, leads, adcBits));
}

std::string TStudyFilePrefix::RawText(PrefixField field) const
{
    const auto bytes = fieldBytes(m_bytes, field);
    return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), std::uint8_t { 0 }));
}

std::string TStudyFilePrefix::Text(PrefixField field) const
{
    return core::Cp1251ToUtf8(RawText(field));
}

// A zero byte before the digits is skipped like any other non-digit: a zero followed by "75" gives
// 75 here but 0 in LeadingNumber.
int TStudyFilePrefix::DigitsNumber(PrefixField field) const
{
    const auto bytes = fieldBytes(m_bytes, field);
    int value = 0;
    for (std::size_t i = firstDigitAt(bytes); i < bytes.size() && isDigit(bytes[i]); ++i)
        value = appendDigit(value, bytes[i]);
    return value;
}

// Blanks are accepted only before the sign, so "- 5" gives 0. Accumulation stops at INT_MAX, so
// the negation at the end cannot overflow.
int TStudyFilePrefix::LeadingNumber(PrefixField field) const
{
    const auto bytes = fieldBytes(m_bytes, field);
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] == ' ')
        ++i;
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '-' || bytes[i] == '+')) {
        negative = bytes[i] == '-';
        ++i;
    }
    int value = 0;
    for (; i < bytes.size() && isDigit(bytes[i]); ++i)
        value = appendDigit(value, bytes[i]);
    return negative ? -value : value;
}

// The limit of two digits keeps the result at 99 or less, so no overflow guard is needed.
// "Отведений12,разрядов-10" gives 12, and with "-3," the comma ends the number at 3.
int TStudyFilePrefix::FirstDigitsNumber(PrefixField field) const
{
    const auto bytes = fieldBytes(m_bytes, field);
    std::size_t i = firstDigitAt(bytes);
    int value = 0;
    for (int n = 0; n < 2 && i < bytes.size() && isDigit(bytes[i]); ++n, ++i)
        value = value * 10 + (bytes[i] - '0');
    return value;
}

bool TStudyFilePrefix::HasMagic(std::size_t count) const
{
    // Keeps the index inside kMagicWord. A count of 0 compares nothing and returns true.
    count = std::min(count, kMagicWord.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (asciiUpper(m_bytes[i]) != asciiUpper(static_cast<std::uint8_t>(kMagicWord[i])))
            return false;
    }
    return true;
}

// The match is exact, with no rounding to a neighbour: 300 gives 250, and so does an empty field,
// which reads as 0.
int TStudyFilePrefix::SignalRate() const
{
    static constexpr std::array<int, 10> rates { 16, 31, 63, 125, 250, 500, 1000, 2000, 4000, 8000 };
    const int rate = DigitsNumber(prefixfield::Rate);
    return std::find(rates.begin(), rates.end(), rate) != rates.end() ? rate : 250;
}

// Zero counts as not given. The result is still 0 when the leads text holds no digit either, so
// callers must be ready for it.
int TStudyFilePrefix::SignalChannels() const
{
    const int channels = DigitsNumber(prefixfield::Channels);
    return channels != 0 ? channels : FirstDigitsNumber(prefixfield::LeadsText);
}

int TStudyFilePrefix::SignalAdcBits() const
{
    const int bits = DigitsNumber(prefixfield::AdcBits);
    return bits >= 8 && bits <= 16 ? bits : 10;
}

// The member defaults are this preset, and the other presets override only some of them, so
// changing a default can alter several writers at once.
StudyPrefixOptions SignalWriterPrefixOptions()
{
    return {};
}

StudyPrefixOptions RewritePrefixOptions()
{
    StudyPrefixOptions o;
    o.Age = PrefixNumberForm::Plain;
    o.NoteLength = PrefixNumberForm::Plain;
    o.BirthDate = PrefixBirthDateForm::DateAndTime;
    o.ChannelSetRunsOn = true;
    return o;
}

StudyPrefixOptions RecorderPrefixOptions()
{
    StudyPrefixOptions o;
    o.Age = PrefixNumberForm::Zero4;
    o.RecorderType = PrefixNumberForm::Left8;
    o.Settings = PrefixNumberForm::Right4;
    o.NoteLength = PrefixNumberForm::Plain;
    o.BirthDate = PrefixBirthDateForm::DateTimeUnlessMidnight;
    return o;
}

StudyPrefixOptions AltonikaPrefixOptions()
{
    StudyPrefixOptions o;
    o.SignalCounts = PrefixNumberForm::Plain;
    o.LeadsTextDashAlways = true;
    return o;
}

TStudyFilePrefix WriteStudyPrefix(const StudyPrefixContent& c, const StudyPrefixOptions& options)
{
    namespace f = prefixfield;
    TStudyFilePrefix p;
    // A value of 0 is still written, for example as "   0"; only an unset optional leaves the
    // field's bytes alone.
    const auto number = [&p](PrefixField field, const std::optional<int>& value, PrefixNumberForm form) {
        if (value)
            p.SetNumber(field, *value, form);
    };
    const auto seconds = [&p](PrefixField field, const std::optional<long long>& value) {
        if (value)
            p.SetSeconds(field, *value);
    };
    const auto text = [&p](PrefixField field, const std::string& value) {
        if (!value.empty())
            p.SetText(field, value);
    };
    const auto letter = [&p](PrefixField field, char value) {
        if (value != 0)
            p.SetBytes(field, std::string_view(&value, 1));
    };

    p.SetMagic();
    number(f::Rate, c.Rate, options.SignalCounts);
    number(f::Channels, c.Channels, options.SignalCounts);
    number(f::AuxChannels, c.AuxChannels, options.SignalCounts);
    letter(f::LeadSystem, c.LeadSystem);
    letter(f::LeadSystemDigit, c.LeadSystemDigit);
    // The ADC bits are stored only inside this text. Without a leads count AdcBits is not written,
    // and SignalAdcBits falls back to 10.
    if (c.LeadsTextCount)
        p.SetLeadsText(*c.LeadsTextCount, c.AdcBits, options.LeadsTextDashAlways);
    text(f::Surname, c.Surname);
    text(f::FirstName, c.FirstName);
    text(f::Patronymic, c.Patronymic);
    text(f::Sex, c.SexLetter);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    if (c.BirthDate && core::DecodeDateTime(*c.BirthDate, year, month, day, hour, minute, second, msec)) {
        // With the time the text is 10 + 1 + 8 = 19 bytes, exactly the field, so no terminator
        // separates it from the age at 136.
        const bool withTime = options.BirthDate == PrefixBirthDateForm::DateAndTime
            || (options.BirthDate == PrefixBirthDateForm::DateTimeUnlessMidnight
                && (hour != 0 || minute != 0 || second != 0));
        // Inside this block the name hides the text lambda above.
        auto text = core::CFormat("%02d.%02d.%04d", day, month, year);
        if (withTime)
            text += core::CFormat(" %02d:%02d:%02d", hour, minute, second);
        p.SetBytes(f::BirthDate, text);
    }
    number(f::Age, c.Age, options.Age);
    if (c.Start) {
        p.SetDate(f::StartDate, *c.Start);
        p.SetTimeOfDay(f::StartTime, *c.Start);
    }
    text(f::SerialNumber, c.SerialNumber);
    number(f::RecorderType, c.RecorderType, options.RecorderType);
    if (c.DurationMinutes) {
        const int m = *c.DurationMinutes;
        p.SetBytes(f::Duration, core::CFormat("%2d:%02d", m / 60, m % 60));
    }
    if (!c.ChannelSet.empty()) {
        // A run-on text covers its own bytes only, padded to the field's 20 when shorter.
        const auto room = options.ChannelSetRunsOn ? StudyFilePrefixSize - f::ChannelSet.Offset : f::ChannelSet.Size;
        const auto bytes = core::Utf8ToCp1251(core::CutToCp1251Bytes(c.ChannelSet, room));
        // A 30-byte run-on text covers bytes 182 to 211, across the option value and into
        // BpIndicate. Those fields must therefore be written after it; the ones left unset keep
        // its characters.
        p.SetBytes({ f::ChannelSet.Offset, std::max(bytes.size(), f::ChannelSet.Size) }, bytes);
    }
    number(f::OptionValue, c.OptionValue, options.Settings);
    if (c.BpSignal)
        p.SetBytes(f::BpSignal, core::CFormat("%02d%02d", (*c.BpSignal)[0], (*c.BpSignal)[1]));
    if (c.BpIndicate)
        p.SetBytes(f::BpIndicate, core::CFormat("%02d%02d", (*c.BpIndicate)[0], (*c.BpIndicate)[1]));
    // Each text has its own slot, so an empty entry leaves a gap and does not move the next: the
    // third stays at 214 + 40 = 254.
    for (std::size_t i = 0; i < c.Drugs.size(); ++i)
        text({ f::Drugs.Offset + 20 * i, 20 }, c.Drugs[i]);
    text(f::Identifier, c.Identifier);
    text(f::Doctor, c.Doctor);
    text(f::Diagnostician, c.Diagnostician);
    text(f::Assistant, c.Assistant);
    text(f::InsuranceCompany, c.InsuranceCompany);
    text(f::InsurancePolicy, c.InsurancePolicy);
    number(f::Height, c.Height, PrefixNumberForm::Plain);
    number(f::Weight, c.Weight, PrefixNumberForm::Plain);
    text(f::Ward, c.Ward);
    text(f::Department, c.Department);
    text(f::MedicalCard, c.MedicalCard);
    text({ f::Site.Offset, 2 }, c.Site); // the third byte stays the terminator
    // A measuring period of the blood-pressure recorder: its start, its end and its interval.
    const auto period = [&](PrefixField start, PrefixField end, PrefixField interval, const auto& startValue,
                            const auto& endValue, const auto& intervalValue) {
        seconds(start, startValue);
        seconds(end, endValue);
        number(interval, intervalValue, options.Settings);
    };
    period(f::DayStart, f::DayEnd, f::DayInterval, c.DayStart, c.DayEnd, c.DayInterval);
    period(f::NightStart, f::NightEnd, f::NightInterval, c.NightStart, c.NightEnd, c.NightInterval);
    period(f::Extra1Start, f::Extra1End, f::Extra1Interval, c.Extra1Start, c.Extra1End, c.Extra1Interval);
    period(f::Extra2Start, f::Extra2End, f::Extra2Interval, c.Extra2Start, c.Extra2End, c.Extra2Interval);
    // Converted before the length is written, because the default length counts CP1251 bytes: ten
    // Cyrillic letters are 10 here, not their 20 UTF-8 bytes.
    const auto note = core::Utf8ToCp1251(core::CutToCp1251Bytes(c.Note, f::Note.Size));
    // A given length wins even if it differs from the note's own size.
    if (c.NoteLength || !note.empty())
        p.SetNumber(f::NoteLength, c.NoteLength.value_or(static_cast<int>(note.size())), options.NoteLength);
    // Written even when empty, unlike the other texts, so the zero padding also removes a
    // channel-set text that ran past byte 564.
    p.SetBytes(f::Note, note);
    return p;
}

} // namespace formats
