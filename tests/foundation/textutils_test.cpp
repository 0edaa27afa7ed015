#include "foundation/textutils.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/systemtime.h"

namespace {

TEST(TextUtils, RoundToMultiple)
{
    struct Case
    {
        int value;
        int step;
        int down;
        int nearest;
    };
    const Case cases[] = {
        { 6, 5, 5, 5 }, { 7, 5, 5, 10 }, // the halved odd step is 2, so a remainder of 2 rounds up
        { 10, 4, 8, 12 }, // a remainder of exactly half a step rounds up
        { 9, 4, 8, 8 }, { -8, 5, -5, -5 }, // negative values go towards zero
        { -2, 5, 0, 0 }, { 15, 5, 15, 15 }, { 0, 7, 0, 0 }, { 5, 1, 5, 5 }, // a step of 1 leaves every value alone
        { -5, 1, -5, -5 }, { 7, -5, 5, 10 }, // a negative step rounds like its magnitude
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundDownToMultiple(c.value, c.step), c.down) << c.value << "/" << c.step;
        EXPECT_EQ(RoundToMultiple(c.value, c.step), c.nearest) << c.value << "/" << c.step;
    }
}

TEST(TextUtils, RoundingNeverDividesByZeroOrOverflows)
{
    EXPECT_EQ(RoundDownToMultiple(17, 0), 17);
    EXPECT_EQ(RoundToMultiple(17, 0), 17);
    EXPECT_EQ(RoundDownToMultiple(INT_MIN, -1), INT_MIN);
    EXPECT_EQ(RoundToMultiple(INT_MAX, 10), 2147483640);
}

TEST(TextUtils, TrimText)
{
    EXPECT_EQ(TrimText(" \t Иванов И.\r\n"), "Иванов И.");
    EXPECT_EQ(TrimText(" \t\r\n"), "");
    EXPECT_EQ(TrimText("a b"), "a b");
}

TEST(TextUtils, SignText)
{
    EXPECT_EQ(SignText(0.5), "+");
    EXPECT_EQ(SignText(0.0), "  ");
    EXPECT_EQ(SignText(-0.0), "  ");
    EXPECT_EQ(SignText(-3), "\xE2\x80\x93"); // en dash
}

TEST(TextUtils, BytesToInt)
{
    const uint8_t bytes[4] = { 0xFF, 0xFE, 0x01, 0x80 };
    EXPECT_EQ(BytesToInt(bytes, 2, true), 0xFFFEu);
    EXPECT_EQ(BytesToInt(bytes, 2, false), 0xFEFFu);
    EXPECT_EQ(BytesToInt(bytes, 4, true), 0xFFFE0180u);
    EXPECT_EQ(BytesToInt(bytes, 4, false), 0x8001FEFFu);
    EXPECT_EQ(BytesToInt(bytes, 1, false), 0xFFu);
    EXPECT_EQ(BytesToInt(bytes, 3, false), 0x01FEFFu);
    EXPECT_EQ(BytesToInt(bytes, 0, true), 0u);
    EXPECT_EQ(BytesToInt(bytes, 9, true), 0xFFFE0180u); // never reads past the four bytes
}

TEST(TextUtils, UnsetMarkersAndAbsoluteOrder)
{
    EXPECT_TRUE(IsUnsetShort(0));
    EXPECT_TRUE(IsUnsetShort(-1));
    EXPECT_FALSE(IsUnsetShort(1));
    EXPECT_FALSE(IsUnsetShort(-32768));
    EXPECT_TRUE(IsUnsetValue(0));
    EXPECT_TRUE(IsUnsetValue(-1));
    EXPECT_FALSE(IsUnsetValue(-2));

    EXPECT_EQ(CompareAbsValues(-7, 5), 2);
    EXPECT_EQ(CompareAbsValues(3, -3), 0);
    EXPECT_LT(CompareAbsValues(1, -9), 0);
    EXPECT_GT(CompareAbsValues(INT32_MIN, 0), 0);
    EXPECT_LT(CompareAbsValues(0, INT32_MIN), 0);
    EXPECT_GT(CompareAbsValues(INT32_MIN, INT32_MAX), 0);
}

TEST(TextUtils, NewCString)
{
    const std::unique_ptr<char[]> copy = NewCString("Иван");
    EXPECT_STREQ(copy.get(), "Иван");
    EXPECT_STREQ(NewCString("").get(), "");
}

TEST(TextUtils, TranslitLookupTakesTheFirstPair)
{
    EXPECT_STREQ(TranslitLookup(U'щ'), "shch");
    EXPECT_STREQ(TranslitLookup(U'ц'), "cz");
    EXPECT_STREQ(TranslitLookup(U'ъ'), "''");
    EXPECT_STREQ(TranslitLookup(U'х'), "kh");
    EXPECT_STREQ(TranslitLookup(U'ь'), "'");
    EXPECT_EQ(TranslitLookup(U'Щ'), nullptr); // the table holds lower-case letters
    EXPECT_EQ(TranslitLookup(U'і'), nullptr);
    EXPECT_EQ(TranslitLookup(U'a'), nullptr);
    // Every Russian letter has a pair.
    for (char32_t c = U'а'; c <= U'я'; ++c)
        EXPECT_NE(TranslitLookup(c), nullptr) << static_cast<unsigned>(c);
    EXPECT_NE(TranslitLookup(U'ё'), nullptr);

    EXPECT_TRUE(IsUpperLetter(U'A'));
    EXPECT_TRUE(IsUpperLetter(U'Я'));
    EXPECT_FALSE(IsUpperLetter(U'Ё'));
    EXPECT_FALSE(IsUpperLetter(U'я'));
    EXPECT_FALSE(IsUpperLetter(U'Ї'));
}

TEST(TextUtils, CyrillicToLatin)
{
    struct Case
    {
        const char* cyrillic;
        const char* latin;
    };
    const Case cases[] = {
        { "Щукин", "Shchukin" },
        { "Иванов", "Ivanov" },
        { "ЁЖ", "yoZh" }, // Ё does not count as a capital
        { "ЩУКИН", "ShchUKIN" },
        { "Съешь объём", "S''esh' ob''yom" },
        { "Цой Эрнст, 1977 r.", "Czoy E'rnst, 1977 r." },
        { "Хижняк Ґ Ї", "Khizhnyak Ґ Ї" }, // letters without a pair pass unchanged
        { "bad\xFF\xD0", "bad\xFF\xD0" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CyrillicToLatin(c.cyrillic), c.latin) << c.cyrillic;
}

TEST(TextUtils, LatinToCyrillic)
{
    struct Case
    {
        const char* latin;
        const char* cyrillic;
    };
    const Case cases[] = {
        { "Shchukin", "Щукин" },
        { "Tcoj", "Цой" },
        { "Czoj", "Цой" },
        { "Ivanov", "Иванов" },
        { "IVANOV", "ИВАНОВ" },
        { "Yozhik", "Ёжик" },
        { "S''esh' ob''yom", "Съешь объём" },
        { "Sy`r E`ta", "Сыр Эта" },
        { "Jakovlev Jurij", "Яковлев Юрий" },
        // Capitals after a long sequence are still found where they were in the input.
        { "ShchukinIvan", "ЩукинИван" },
        { "shhIYaKhSh", "щИЯХШ" },
        { "Qw 12 Ж", "qw 12 ж" }, // no pair: lower-cased like the rest of the working text
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LatinToCyrillic(c.latin), c.cyrillic) << c.latin;

    // Transliteration there and back keeps a Russian name.
    for (const char* name : { "Щукин", "Цой", "Хижняк", "Объёмов", "Эльдар Юрьевич" })
        EXPECT_EQ(LatinToCyrillic(CyrillicToLatin(name)), name) << name;
}

TEST(TextUtils, LatinToCyrillicBufferStaysInsideItsSize)
{
    // A Latin letter is one byte, its Cyrillic letter two: the result is cut on a whole character.
    struct Case
    {
        const char* text;
        int size;
        const char* result;
    };
    const Case cases[] = {
        { "abv", 4, "а" }, // "абв" needs 7 bytes; 3 usable bytes hold one letter
        { "abv", 7, "абв" },
        { "abv", 6, "аб" },
        { "Tcoj", 5, "Цо" },
        { "x", 1, "" },
    };
    for (const Case& c : cases) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        std::memcpy(buffer, c.text, std::strlen(c.text) + 1);
        char before[sizeof buffer];
        std::memcpy(before, buffer, sizeof buffer);
        LatinToCyrillicBuffer(buffer, c.size);
        EXPECT_STREQ(buffer, c.result) << c.text << " / " << c.size;
        for (std::size_t i = static_cast<std::size_t>(c.size); i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], before[i]) << "written past the size at " << i;
    }

    char unterminated[4] = { 'a', 'b', 'c', 'd' };
    LatinToCyrillicBuffer(unterminated, 4);
    EXPECT_STREQ(unterminated, "а");
    LatinToCyrillicBuffer(nullptr, 10);
    char untouched[2] = { 'a', 0 };
    LatinToCyrillicBuffer(untouched, 0);
    EXPECT_STREQ(untouched, "a");
}

TEST(TextUtils, Base64Encode)
{
    struct Case
    {
        std::string bytes;
        const char* encoded;
    };
    const Case cases[] = {
        { "abc", "YWJj" },
        { "ab", "YWI=" },
        { "a", "YQ==" },
        { "foobar", "Zm9vYmFy" },
        { std::string("\xFB\xFF\0", 3), "+/8A" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Base64Encode(c.bytes.data(), static_cast<int>(c.bytes.size())), c.encoded);
    EXPECT_EQ(Base64Encode("abc", 0), "");
    EXPECT_EQ(Base64Encode("abc", -1), "");
}

TEST(TextUtils, AnsiToUtf8)
{
    EXPECT_EQ(AnsiToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2 \xB9"
                         "1"),
        "Привет №1");
    EXPECT_EQ(AnsiToUtf8(""), "");
}

TEST(TextUtils, CapitalizeWords)
{
    struct Case
    {
        const char* text;
        const char* capitalized;
    };
    const Case cases[] = {
        { "a", "A" },
        { "ivanov-petrov", "Ivanov-Petrov" },
        { "ИВАНОВ иван иванович", "Иванов Иван Иванович" },
        { "ёлкин,ёжиков", "Ёлкин,Ёжиков" },
        { "a b", "A B" }, // a word that is the last character
        { "x.y:z;w?v!u+t", "X.Y:Z;W?V!U+T" },
        { "  mcDONALD", "  Mcdonald" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CapitalizeWords(c.text), c.capitalized) << c.text;
}

TEST(TextUtils, SplitToStrings)
{
    struct Case
    {
        const char* text;
        const char* delimiters;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        { "a;;\"b\"; c", ";", { "a", "b", " c" } },
        { ";;a;", ";", { "a" } },
        { "a; \t;'x'", ";", { "a", "", "x" } },
        { "'x\";\"", ";", { "'x\"", "\"" } }, // unlike quotes and a lone quote stay
        { "a,b c", ", ", { "a", "b", "c" } },
        { "один—два", "—", { "один", "два" } },
        { "", ";", {} },
    };
    for (const Case& c : cases) {
        std::vector<std::string> list = { "old" };
        SplitToStrings(c.text, c.delimiters, list);
        EXPECT_EQ(list, c.items) << c.text;
    }
}

TEST(TextUtils, EndsWithAndInRange)
{
    EXPECT_TRUE(EndsWith("abab", "ab"));
    EXPECT_FALSE(EndsWith("ab", "abab"));
    EXPECT_FALSE(EndsWith("ab", ""));
    EXPECT_FALSE(EndsWith("file.XML", ".xml"));
    EXPECT_TRUE(InRange(5, 10, 0));
    EXPECT_TRUE(InRange(0, 10, 0));
    EXPECT_TRUE(InRange(10, 0, 10));
    EXPECT_FALSE(InRange(10.001, 0, 10));
}

SYSTEMTIME at(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return testsupport::SystemTime(year, month, day, hour, minute, second, ms);
}

TEST(TextUtils, IsTimeWithin)
{
    const SYSTEMTIME start = at(2024, 2, 28, 23, 59, 30);
    EXPECT_TRUE(IsTimeWithin(start, start, 60));
    EXPECT_TRUE(IsTimeWithin(at(2024, 2, 29, 0, 0, 30), start, 60)); // end included, over a leap day
    EXPECT_FALSE(IsTimeWithin(at(2024, 2, 29, 0, 0, 30, 1), start, 60));
    EXPECT_FALSE(IsTimeWithin(at(2024, 2, 28, 23, 59, 29, 999), start, 60));
    EXPECT_TRUE(IsTimeWithin(at(2024, 2, 28, 23, 59, 0), start, -30)); // a range backwards
    EXPECT_TRUE(IsTimeWithin(at(2025, 1, 1, 0, 0, 0), at(2024, 12, 31, 0, 0, 0), 86400));
    EXPECT_FALSE(IsTimeWithin(at(2023, 3, 1, 0, 0, 0), at(2023, 2, 28, 0, 0, 0), 86399));

    // Calendar times that are no date never match.
    EXPECT_FALSE(IsTimeWithin(SYSTEMTIME {}, SYSTEMTIME {}, 60));
    EXPECT_FALSE(IsTimeWithin(at(2023, 2, 29, 0, 0, 0), at(2023, 2, 28, 0, 0, 0), 86400 * 2));
    EXPECT_FALSE(IsTimeWithin(at(2024, 1, 1, 24, 0, 0), at(2024, 1, 1, 0, 0, 0), 86400 * 2));
}

// The Russian noun after a count takes one of three forms by the count's last digits.
TEST(TextUtils, RussianPluralForm)
{
    struct Case
    {
        std::int64_t Count;
        std::string_view Form;
    };
    const Case cases[] = {
        { 0, "many" },
        { 1, "one" },
        { 2, "few" },
        { 4, "few" },
        { 5, "many" },
        { 11, "many" },
        { 12, "many" },
        { 14, "many" },
        { 21, "one" },
        { 22, "few" },
        { 101, "one" },
        { 111, "many" },
        { 112, "many" },
        { 1022, "few" },
        { -1, "one" }, // by the magnitude
        { -22, "few" },
        { 2'000'000'001, "one" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RussianPlural(c.Count, "one", "few", "many"), c.Form) << c.Count;
}

} // namespace
