/*
 * Checks the fixed 1024-byte study prefix at the byte level: tests write through the setters or
 * WriteStudyPrefix, then compare raw slices at literal offsets, so a shifted, overrun or wrongly
 * padded field shows up. Reader tests go the other way, planting raw bytes and asking for the
 * number or text they give. The whole-prefix tests fill a StudyPrefixContent and write it under
 * one of several option sets, which decide how the same values are laid out. Literal text is UTF-8
 * here and CP1251 in the prefix, so expected Cyrillic bytes pass through cp().
 */
#include "formats/studyfileprefix.h"

#include <string>

#include <gtest/gtest.h>

#include "core/codepage.h"

using formats::PrefixField;
using formats::PrefixNumberForm;
using formats::StudyPrefixContent;
using formats::TStudyFilePrefix;
namespace f = formats::prefixfield;

namespace {

// The bytes of a prefix from `offset` on, `size` of them, as a string (zeros included).
std::string at(const TStudyFilePrefix& p, std::size_t offset, std::size_t size)
{
    // The explicit size keeps embedded zeros, which a plain C string would stop at. Nothing is
    // bounds-checked, so offset plus size must not exceed 1024.
    return std::string(reinterpret_cast<const char*>(p.Bytes().data()) + offset, size);
}

std::string cp(std::string_view utf8)
{
    return core::Utf8ToCp1251(utf8);
}

// Plants raw bytes without going through any setter, so readers can be tested on input the setters
// would not produce. The copy is unchecked: the bytes must fit between the offset and the end of
// the prefix.
TStudyFilePrefix withBytes(std::size_t offset, std::string_view bytes)
{
    TStudyFilePrefix p;
    std::copy(bytes.begin(), bytes.end(), p.MutableBytes().begin() + static_cast<std::ptrdiff_t>(offset));
    return p;
}

} // namespace

TEST(StudyFilePrefix, NumberFormsFillTheirFieldAsTheWritersDo)
{
    struct Case
    {
        PrefixNumberForm form;
        long long value;
        PrefixField field;
        std::string expected; // the field's bytes and the byte after it
    };
    // Expected strings with zeros inside need the (pointer, size) constructor, since the
    // one-argument form ends at the first zero. A number too wide for its field keeps its leading
    // characters: 12345 in the four-byte rate becomes "1234".
    const Case cases[] = {
        { PrefixNumberForm::Right4, 250, f::Rate, std::string(" 250") + '\0' },
        { PrefixNumberForm::Right4, 3, f::Channels, std::string("   3") + '\0' },
        { PrefixNumberForm::Plain, 5, f::RecorderType, std::string("5\0\0\0\0\0\0\0", 8) + '\0' },
        { PrefixNumberForm::Plain, 123456789, f::RecorderType, std::string("12345678") + '\0' }, // cut, no terminator
        { PrefixNumberForm::Zero4, 7, f::Age, std::string("0007") + '\0' },
        { PrefixNumberForm::Left8, 42, f::RecorderType, std::string("42      ") + '\0' },
        { PrefixNumberForm::Right4, 12345, f::Rate, std::string("1234") + '\0' },
        { PrefixNumberForm::Right4, -5, f::Rate, std::string("  -5") + '\0' },
    };
    for (const auto& c : cases) {
        TStudyFilePrefix p;
        p.SetNumber(c.field, c.value, c.form);
        // One byte more than the field is compared, so a terminator or digit written past the end
        // fails the case.
        EXPECT_EQ(at(p, c.field.Offset, c.field.Size + 1), c.expected) << c.value;
    }
}

TEST(StudyFilePrefix, PlainNumberEndsWithAZeroThatClearsWhatWasThere)
{
    // Offset 202 is the four-byte option value. Writing 7 replaces the first two X bytes with '7'
    // and a zero and leaves the last two, so the plain form does not pad the rest of the field.
    auto p = withBytes(202, "XXXX");
    p.SetNumber(f::OptionValue, 7, PrefixNumberForm::Plain);
    EXPECT_EQ(at(p, 202, 4), std::string("7\0XX", 4));
}

TEST(StudyFilePrefix, TextsAreCp1251CutToTheFieldAndZeroPadded)
{
    TStudyFilePrefix p;
    p.SetText(f::Surname, "Иванов");
    EXPECT_EQ(at(p, 56, 20), cp("Иванов") + std::string(14, '\0'));

    // As long as the field: no terminator, the next field untouched.
    p.SetText(f::FirstName, "Константин-Александр"); // 20 characters
    p.SetText(f::Patronymic, "Абвгдеёжзийклмнопрстуфх"); // 23 characters, cut
    EXPECT_EQ(at(p, 76, 20), cp("Константин-Александр"));
    EXPECT_EQ(at(p, 96, 20), cp("Абвгдеёжзийклмнопрст"));
    // Byte 116 directly follows the patronymic (96 to 115), so a zero here shows that the three
    // surplus characters were dropped.
    EXPECT_EQ(p.Bytes()[116], 0);
    // The field has no terminator and the patronymic follows at once, so the reader has to stop at
    // the field's width.
    EXPECT_EQ(p.Text(f::FirstName), "Константин-Александр");

    p.SetText(f::Surname, "Ли");
    EXPECT_EQ(at(p, 56, 20), cp("Ли") + std::string(18, '\0')); // a shorter text clears the rest
}

TEST(StudyFilePrefix, WritesNeverLeaveThePrefix)
{
    TStudyFilePrefix p;
    // The writes overlap on purpose and their order matters. The text fills 1015 to 1023 with
    // "abcdefghi", the number puts "12" at 1022, the bytes at 5000 go nowhere, and "01:00:00" is
    // cut to "01:0" at 1020. That leaves "abcde" in front of it.
    p.SetText({ 1015, 20 }, "abcdefghijklmnop");
    p.SetNumber({ 1022, 8 }, 123456, PrefixNumberForm::Left8);
    p.SetBytes({ 5000, 4 }, "abcd");
    p.SetSeconds({ 1020, 8 }, 3600);
    EXPECT_EQ(at(p, 1015, 5), "abcde");
    EXPECT_EQ(at(p, 1020, 4), "01:0");
    // Reads are clipped as well: a 100-byte field at 1020 yields just the last four bytes, and a
    // field that starts beyond the end reads as 0.
    EXPECT_EQ(p.RawText({ 1020, 100 }), "01:0");
    EXPECT_EQ(p.DigitsNumber({ 2000, 4 }), 0);
    EXPECT_EQ(p.LeadingNumber({ 1023, 40 }), 0);
}

// The two rules differ on signs and leading text. DigitsNumber skips to the first run of digits,
// so " -12" gives 12 and "ab12" gives 12. LeadingNumber accepts spaces and a sign but gives 0 when
// a letter comes first. Both stop at the first non-digit after the number, so "1 23" gives 1.
TEST(StudyFilePrefix, ReadersKeepTheirOwnNumberRules)
{
    struct Case
    {
        std::string bytes; // at offset 17, width 4
        int digits; // the signal store's rule
        int leading; // the study readers' rule
    };
    const Case cases[] = {
        { " 250", 250, 250 },
        { "    ", 0, 0 },
        { std::string("\0\0\0\0", 4), 0, 0 },
        { " -12", 12, -12 }, // the store never reads a negative number
        { "+7  ", 7, 7 },
        { "ab12", 12, 0 },
        { "12ab", 12, 12 },
        { "1 23", 1, 1 },
        { "9999", 9999, 9999 },
    };
    for (const auto& c : cases) {
        const auto p = withBytes(17, c.bytes);
        EXPECT_EQ(p.DigitsNumber(f::Rate), c.digits) << c.bytes;
        EXPECT_EQ(p.LeadingNumber(f::Rate), c.leading) << c.bytes;
    }
    EXPECT_EQ(withBytes(0, std::string(30, '9')).DigitsNumber({ 0, 30 }), 2147483647); // held, not wrapped
}

// The leads text holds two numbers, the channel count and then the ADC bits. The reader skips the
// words and takes the first run of digits, so 3 channels with 10 bits gives 3. No digits gives 0.
TEST(StudyFilePrefix, FirstDigitsReadTheChannelCountOfTheLeadsText)
{
    TStudyFilePrefix p;
    p.SetLeadsText(3, 10);
    EXPECT_EQ(p.FirstDigitsNumber(f::LeadsText), 3);
    p.SetLeadsText(12, 16);
    EXPECT_EQ(p.FirstDigitsNumber(f::LeadsText), 12);
    EXPECT_EQ(withBytes(32, "03").FirstDigitsNumber(f::LeadsText), 3);
    EXPECT_EQ(TStudyFilePrefix().FirstDigitsNumber(f::LeadsText), 0);
}

TEST(StudyFilePrefix, LeadsTextPutsTheAdcBitsAt53)
{
    TStudyFilePrefix p;
    p.SetLeadsText(3, 12);
    // The text takes 23 bytes from offset 32: 21 characters up to the second dash, then two digits
    // at 53 and 54. A two-digit count drops its dash and bits below ten get a leading zero, so the
    // length and the position of the bits stay the same.
    EXPECT_EQ(at(p, 32, 24), cp("Отведений-3,разрядов-12") + '\0');
    EXPECT_EQ(p.DigitsNumber(f::AdcBits), 12);
    p.SetLeadsText(11, 8);
    EXPECT_EQ(at(p, 32, 24), cp("Отведений11,разрядов-08") + '\0');
    EXPECT_EQ(p.DigitsNumber(f::AdcBits), 8);
    // With the third argument set, the dash stays before a two-digit count, which makes the text
    // one byte longer and moves the bits to 54.
    p.SetLeadsText(12, 12, true);
    EXPECT_EQ(at(p, 32, 24), cp("Отведений-12,разрядов-12")); // fills its 24 bytes: no terminator
}

TEST(StudyFilePrefix, MagicIsComparedWithoutLetterCase)
{
    TStudyFilePrefix p;
    p.SetMagic();
    EXPECT_EQ(at(p, 0, 18), std::string("QOR Prefix V 3.0\0\0", 18));
    EXPECT_TRUE(p.HasMagic());
    // The default comparison ends before the version digit, since "2" passes against "3.0", but it
    // does cover the tenth character, as "Prefiz" fails. An argument of 9 leaves that character
    // out.
    EXPECT_TRUE(withBytes(0, "qor prefix v 2").HasMagic());
    EXPECT_FALSE(withBytes(0, "QOR Prefiz").HasMagic());
    EXPECT_FALSE(TStudyFilePrefix().HasMagic());
    EXPECT_TRUE(withBytes(0, "QOR PrefiZ").HasMagic(9));
}

TEST(StudyFilePrefix, FromBytesZeroPadsAShortPrefix)
{
    const std::uint8_t bytes[] = { 'Q', 'O', 'R' };
    const auto p = TStudyFilePrefix::FromBytes(bytes);
    EXPECT_EQ(at(p, 0, 4), std::string("QOR\0", 4));
    EXPECT_EQ(p.Bytes()[1023], 0);
}

TEST(StudyFilePrefix, RecorderLibraryForms)
{
    StudyPrefixContent c;
    c.Rate = 31;
    c.Channels = 12;
    c.AuxChannels = 1;
    c.LeadSystem = 'A';
    c.LeadSystemDigit = '2';
    c.LeadsTextCount = 11;
    c.AdcBits = 12;
    c.Surname = "Петров";
    c.SexLetter = "Ж";
    c.BirthDate = 18264.5; // 01.01.1950 12:00:00
    c.Age = 74;
    c.Start = 45358.37855324074; // 07.03.2024 09:05:07
    c.SerialNumber = "A123";
    c.RecorderType = 5;
    c.DurationMinutes = 1445;
    c.ChannelSet = "ЭКГ (12)";
    c.OptionValue = 3;
    c.BpSignal = { 1, 0 };
    c.BpIndicate = { 0, 1 };
    c.Drugs = { "Аспирин", "", "", "Бисопролол" };
    c.Identifier = "ID-1";
    c.Site = "HF";
    c.DayStart = 420 * 60;
    c.DayEnd = 1380 * 60;
    c.DayInterval = 15;
    c.NightStart = 1380 * 60;
    c.NightEnd = 420 * 60;
    c.NightInterval = 30;
    c.Extra1Start = 1500 * 60;
    const auto p = formats::WriteStudyPrefix(c, formats::RecorderPrefixOptions());

    // Rate, channels and auxiliary channels take four right-aligned bytes each, followed by the
    // lead system letter and its digit at 29 and 30.
    EXPECT_EQ(at(p, 17, 15), std::string("  31  12   1A2\0", 15));
    EXPECT_EQ(at(p, 32, 24), cp("Отведений11,разрядов-12") + '\0');
    EXPECT_EQ(at(p, 56, 20), cp("Петров") + std::string(14, '\0'));
    EXPECT_EQ(at(p, 116, 1), cp("Ж"));
    EXPECT_EQ(at(p, 117, 19), "01.01.1950 12:00:00");
    EXPECT_EQ(at(p, 136, 4), "0074");
    EXPECT_EQ(at(p, 140, 18), "07.03.202409:05:07");
    EXPECT_EQ(at(p, 158, 8), std::string("A123\0\0\0\0", 8));
    EXPECT_EQ(at(p, 166, 8), "5       ");
    // Hours are not wrapped at a day: 1445 minutes are 24 hours and 5 minutes. The extra start at
    // 520 behaves alike, 1500 minutes giving "25:00:00".
    EXPECT_EQ(at(p, 174, 8), std::string("24:05\0\0\0", 8));
    EXPECT_EQ(at(p, 182, 20), cp("ЭКГ (12)") + std::string(12, '\0'));
    // The four-byte option value is followed by the two signal and two indicate values as two
    // digits each: 01 00, then 00 01.
    EXPECT_EQ(at(p, 202, 12), "   301000001");
    EXPECT_EQ(at(p, 214, 20), cp("Аспирин") + std::string(13, '\0'));
    // Each drug has its own 20-byte slot, so the two empty ones leave a gap and the fourth stays
    // at 274 instead of moving up.
    EXPECT_EQ(at(p, 234, 40), std::string(40, '\0'));
    EXPECT_EQ(at(p, 274, 10), cp("Бисопролол"));
    EXPECT_EQ(at(p, 294, 5), std::string("ID-1\0", 5));
    EXPECT_EQ(at(p, 470, 3), std::string("HF\0", 3));
    // Day and night each take 20 bytes: start, end and a right-aligned interval. The night's end
    // is earlier than its start and is written as given.
    EXPECT_EQ(at(p, 480, 40), "07:00:0023:00:00  1523:00:0007:00:00  30");
    EXPECT_EQ(at(p, 520, 8), "25:00:00");
    EXPECT_EQ(at(p, 528, 8), std::string(8, '\0'));
    EXPECT_EQ(at(p, 560, 464), std::string(464, '\0')); // no note: its length stays zero too
}

// The fraction is the time of day, so .75 is 18:00:00. The field is 19 bytes wide, and a date
// alone leaves the last nine zero.
TEST(StudyFilePrefix, BirthDateForms)
{
    const struct
    {
        formats::PrefixBirthDateForm form;
        double value;
        std::string expected;
    } cases[] = {
        { formats::PrefixBirthDateForm::Date, 18264.75, std::string("01.01.1950") + std::string(9, '\0') },
        { formats::PrefixBirthDateForm::DateAndTime, 18264.0, "01.01.1950 00:00:00" },
        { formats::PrefixBirthDateForm::DateTimeUnlessMidnight, 18264.0,
            std::string("01.01.1950") + std::string(9, '\0') },
        { formats::PrefixBirthDateForm::DateTimeUnlessMidnight, 18264.75, "01.01.1950 18:00:00" },
        { formats::PrefixBirthDateForm::DateAndTime, 1e9, std::string(19, '\0') }, // does not decode
    };
    for (const auto& c : cases) {
        StudyPrefixContent content;
        content.BirthDate = c.value;
        formats::StudyPrefixOptions options;
        options.BirthDate = c.form;
        EXPECT_EQ(at(formats::WriteStudyPrefix(content, options), 117, 19), c.expected);
    }
}

TEST(StudyFilePrefix, RewriteFormsLetALongChannelSetTextRunOn)
{
    StudyPrefixContent c;
    c.Age = 52;
    c.ChannelSet = "ЭКГ (Груд) (EASI), АД (Осц)"; // 27 characters
    c.OptionValue = 3;
    c.Note = std::string(1000, 'n');
    const auto p = formats::WriteStudyPrefix(c, formats::RewritePrefixOptions());
    EXPECT_EQ(at(p, 136, 4), std::string("52\0\0", 4));
    // The option value is written after the text and wins where they meet.
    EXPECT_EQ(at(p, 182, 27), cp("ЭКГ (Груд) (EASI), А") + std::string("3\0", 2) + cp("(Осц)"));
    // The stored length is that of the cut note, not of the 1000 characters given: 460 bytes from
    // 564 end exactly at 1024.
    EXPECT_EQ(at(p, 560, 4), std::string("460\0", 4));
    EXPECT_EQ(at(p, 564, 460), std::string(460, 'n'));
}

TEST(StudyFilePrefix, AltonikaFormsWriteCountsPlainly)
{
    StudyPrefixContent c;
    c.Channels = 4;
    c.AuxChannels = 1;
    c.LeadsTextCount = 4;
    c.AdcBits = 12;
    const auto p = formats::WriteStudyPrefix(c, formats::AltonikaPrefixOptions());
    // The literal is split after "4\0\0\0" because "\01" would be read as a single octal escape.
    // The rate at 17 was not set and stays zero.
    EXPECT_EQ(at(p, 0, 56),
        std::string("QOR Prefix V 3.0\0\0\0\0\0", 21)
            + std::string("4\0\0\0"
                          "1\0\0\0\0\0\0",
                11)
            + cp("Отведений-4,разрядов-12") + '\0');
    EXPECT_EQ(at(p, 56, 968), std::string(968, '\0'));
}
