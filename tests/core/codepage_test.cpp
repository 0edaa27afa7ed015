/*
 * Checks the conversions between UTF-8, CP1251 and CP866, along with the cutting, case mapping and
 * comparison built around them. Most tests run a table of inputs through a function and, where a
 * reverse exists, back again. A rule shared by many of the cases is that one character, or one
 * malformed byte, becomes exactly one code page byte, with '?' standing in where there is no
 * match. The last test repeats conversions from several threads and compares them with results
 * computed beforehand.
 */
#include "core/codepage.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using core::CodePage;

// Gives the byte values in ascending order, zero included. The counter is an int because an
// unsigned char would wrap from 255 to 0 and the loop would not end.
std::string allBytesBut(std::initializer_list<unsigned char> excluded)
{
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        if (std::find(excluded.begin(), excluded.end(), b) == excluded.end())
            bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

TEST(CodePage, Cp1251KnownLettersAndSigns)
{
    struct Case
    {
        const char* bytes;
        const char* utf8;
    };
    // Each row is checked in both directions, so it may hold just characters that have a CP1251
    // byte of their own.
    const Case cases[] = {
        { "\xC0\xDF\xE0\xFF", "АЯая" },
        { "\xA8\xB8", "Ёё" },
        { "\x80\x90\xA1\xA2\xA5\xB4", "ЂђЎўҐґ" },
        { "\xB9\x88\x96\x97", "№€–—" },
        { "Plain ASCII 0-9", "Plain ASCII 0-9" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::Cp1251ToUtf8(c.bytes), c.utf8) << c.utf8;
        EXPECT_EQ(core::Utf8ToCp1251(c.utf8), c.bytes) << c.utf8;
    }
}

TEST(CodePage, EveryDefinedByteSurvivesTheRoundTrip)
{
    // 0x98 is left out because it has no character in CP1251: it decodes to U+FFFD, which could
    // not be turned back into 0x98.
    const std::string cp1251 = allBytesBut({ 0x98 });
    const std::string utf8 = core::Cp1251ToUtf8(cp1251);
    EXPECT_TRUE(core::IsValidUtf8(utf8));
    EXPECT_EQ(core::Utf8ToCp1251(utf8), cp1251);

    // CP866 assigns a character to each of its 256 bytes, so nothing is excluded.
    const std::string cp866 = allBytesBut({});
    EXPECT_EQ(core::Utf8ToCp866(core::Cp866ToUtf8(cp866)), cp866);
    EXPECT_EQ(core::Cp866ToUtf8("\x80\x9F\xA0\xEF\xF0\xF1\xFC"), "АЯаяЁё№");
}

TEST(CodePage, ZeroBytesAreConvertedNotTreatedAsTheEnd)
{
    // The explicit length keeps the text after the zero, which a plain literal would lose. In
    // UTF-8 the same text takes 2 + 1 + 2 = 5 bytes.
    const std::string bytes("\xC0\0\xC1", 3);
    EXPECT_EQ(core::Cp1251ToUtf8(bytes), std::string("А\0Б", 5));
    EXPECT_EQ(core::Utf8ToCp1251(std::string("А\0Б", 5)), bytes);
}

TEST(CodePage, UndefinedByteBecomesReplacementCharacter)
{
    EXPECT_EQ(core::Cp1251ToUtf8("a\x98z"), "a\uFFFDz");
}

TEST(CodePage, TextsCp1251LacksAreTransliterated)
{
    struct Case
    {
        const char* text;
        bool fits;
        const char* transliterated;
    };
    // fits tells whether the text can be stored unchanged. Transliteration may lengthen a text, as
    // ß gives "ss" and Œ gives "OE", so its size cannot be taken from the character count of the
    // input.
    const Case cases[] = {
        { "Иванов Ёжик «№1» і ї ґ ў", true, "Иванов Ёжик «№1» і ї ґ ў" },
        { "Müller Zoë", false, "Muller Zoe" },
        { "Łukasz Wałęsa", false, "Lukasz Walesa" },
        { "Straße Œuvre Øre", false, "Strasse OEuvre Ore" },
        { "Čapek Ďurica Ñandú", false, "Capek Durica Nandu" },
        { "王 →", false, "? ?" },
        { "\xff", false, "?" }, // a malformed byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::FitsCp1251(c.text), c.fits) << c.text;
        const std::string out = core::TransliterateForCp1251(c.text);
        EXPECT_EQ(out, c.transliterated) << c.text;
        // Whatever went in, the result itself must fit, including rows that fell back to '?'.
        EXPECT_TRUE(core::FitsCp1251(out)) << c.text;
    }
}

TEST(CodePage, UnmappableCharactersBecomeOneQuestionMarkEach)
{
    // The three-byte 中 and the four-byte emoji give one '?' each, so the count follows characters
    // and not UTF-8 bytes.
    EXPECT_EQ(core::Utf8ToCp1251("a中b😀c"), "a?b?c");
    EXPECT_EQ(core::Utf8ToCp866("€5"), "?5"); // the euro sign is in CP1251 only
    EXPECT_EQ(core::Utf8ToCp1251("Ωμ"), "??");
}

// Sizes of fixed text fields are computed from the character count before the text is written,
// so every character, whatever it is, must give exactly one byte: its code or '?'.
TEST(CodePage, EveryCharacterGivesExactlyOneByte)
{
    for (const CodePage page : { CodePage::Cp1251, CodePage::Cp866 }) {
        std::u32string characters;
        for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
            // Surrogates are not characters and have no valid UTF-8 form, so they are left out of
            // the sweep.
            if (cp < 0xD800 || cp > 0xDFFF) {
                characters.push_back(cp);
            }
        }
        const std::string bytes = core::FromUtf8(core::CodePointsToUtf8(characters), page);
        // This has to hold before the loop below, which pairs byte i with character i. One dropped
        // or doubled character would shift the rest.
        ASSERT_EQ(bytes.size(), characters.size());
        for (std::size_t i = 0; i < characters.size(); ++i) {
            // A '?' may be a substitute or the question mark itself, so it proves nothing about
            // the mapping and is passed over. Other bytes must decode to the very character they
            // came from.
            if (bytes[i] != '?') {
                ASSERT_EQ(
                    core::Utf8ToCodePoints(core::ToUtf8(bytes.substr(i, 1), page)), std::u32string(1, characters[i]))
                    << std::hex << static_cast<uint32_t>(characters[i]);
            }
        }
    }
    // The tag characters, which the system converter drops without a word.
    EXPECT_EQ(core::Utf8ToCp1251("a\U000E0001\U000E0041b\U000E007F"), "a??b?");
    EXPECT_EQ(core::Utf8ToCp866("\U000E0020Ж"), "?\x86");
}

TEST(CodePage, MalformedUtf8BecomesOneQuestionMarkPerByte)
{
    struct Case
    {
        std::string utf8;
        std::string cp1251;
    };
    // The number of '?' equals the number of malformed bytes: the overlong C0 AF gives two and the
    // surrogate ED A0 80 gives three. In the last row the valid letter between two stray bytes
    // still converts.
    const Case cases[] = {
        { "\xFF", "?" }, { "a\xD0", "a?" }, // sequence cut by the end
        { "\xD0"
          "b",
            "?b" }, // lead byte without continuation
        { "\xC0\xAF", "??" }, // overlong "/"
        { "\xED\xA0\x80", "???" }, // surrogate
        { "\xF4\x90\x80\x80", "????" }, // above U+10FFFF
        { "\x80Ж\xBF", "?\xC6?" }, // stray continuation bytes around a letter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::Utf8ToCp1251(c.utf8), c.cp1251);
        EXPECT_EQ(core::Utf8ToCp866(c.utf8).size(), c.cp1251.size());
        // Utf8CharCount must agree with the converted size, since fields are sized from the count.
        EXPECT_EQ(core::Utf8CharCount(c.utf8), c.cp1251.size());
    }
}

TEST(CodePage, CutKeepsWholeCharactersWithinTheCp1251Size)
{
    struct Case
    {
        std::string text;
        std::size_t maxBytes;
        std::string cut;
    };
    // maxBytes counts CP1251 bytes, while the cut text stays in UTF-8. "Ива" is 3 by that measure
    // but 6 bytes long as stored, and a malformed byte counts as one and is kept as it is.
    const Case cases[] = {
        { "Иванов", 3, "Ива" },
        { "Иванов", 6, "Иванов" },
        { "Иванов", 100, "Иванов" },
        { "Иванов", 0, "" },
        { "", 5, "" },
        { "ab😀cd", 3, "ab😀" }, // a four-byte character is one '?' in CP1251
        { "ab\xFF\xFE", 3, "ab\xFF" },
        { "a\xD0", 1, "a" },
    };
    for (const Case& c : cases) {
        const std::string cut = core::CutToCp1251Bytes(c.text, c.maxBytes);
        EXPECT_EQ(cut, c.cut) << c.text << " / " << c.maxBytes;
        EXPECT_LE(core::Utf8ToCp1251(cut).size(), c.maxBytes);
    }
}

TEST(CodePage, CaseMappingCoversEveryLetterOfCp1251)
{
    const std::string upper = "ABCXYZ АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ ЁЂЃЄЅІЇЈЉЊЋЌЎЏҐ";
    const std::string lower = "abcxyz абвгдежзийклмнопрстуфхцчшщъыьэюя ёђѓєѕіїјљњћќўџґ";
    EXPECT_EQ(core::ToLowerUtf8(upper), lower);
    EXPECT_EQ(core::ToUpperUtf8(lower), upper);

    // Over all of CP1251: 73 capitals (26 Latin, 32 А-Я, Ё and 14 others) change, each into a
    // letter that CP1251 holds, and mapping back gives the same text.
    const std::u32string all = core::Utf8ToCodePoints(core::Cp1251ToUtf8(allBytesBut({ 0x98 })));
    int capitals = 0;
    for (char32_t cp : all) {
        const char32_t lower = core::ToLowerChar(cp);
        if (lower != cp) {
            // Counting the changes catches a capital that the mapping misses, which the checks
            // inside this branch alone would pass over.
            ++capitals;
            EXPECT_EQ(core::ToUpperChar(lower), cp);
            EXPECT_NE(core::Utf8ToCp1251(core::EncodeUtf8(lower)), "?") << static_cast<unsigned>(cp);
        }
    }
    EXPECT_EQ(capitals, 73);

    EXPECT_EQ(core::ToLowerChar(U'Ё'), U'ё');
    EXPECT_EQ(core::ToUpperChar(U'ґ'), U'Ґ');
}

TEST(CodePage, CaseMappingLeavesOtherCharactersAndMalformedBytesAlone)
{
    // µ and ß are lowercase letters whose Unicode capitals CP1251 lacks, so they stay as they are;
    // the two malformed bytes at the end must also pass through unaltered.
    const std::string others = "0-9 №€–µ§ 中 \xFF\xD0";
    EXPECT_EQ(core::ToLowerUtf8(others), others);
    EXPECT_EQ(core::ToUpperUtf8(others), others);
    EXPECT_EQ(core::ToUpperChar(U'ß'), U'ß');
}

TEST(CodePage, CompareNoCase)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        { "Иванов И.И.", "иВАНОВ и.и.", 0 }, { "ЁЛКА.rsh", "ёлка.RSH", 0 }, { "Ґудзь", "ґУДЗЬ", 0 },
        { "abc", "ABD", -1 }, { "б", "А", 1 }, { "ab", "AB c", -1 }, { "", "", 0 }, { "", "a", -1 },
        { "\xFF", "\xFE", 1 }, // different malformed bytes stay different
        { "\xFF", "\xEF\xBF\xBD", 1 }, // and differ from an encoded U+FFFD
    };
    for (const Case& c : cases) {
        const int result = core::CompareNoCase(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because its sign is the contract and its size is not.
        // The swapped call must give the opposite sign, as a sort order needs.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
        const int reverse = core::CompareNoCase(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.a << " / " << c.b;
        EXPECT_EQ(core::EqualsNoCase(c.a, c.b), c.sign == 0);
    }
}

TEST(CodePage, Utf8DecodeAndEncode)
{
    const std::string text = "aЖ€😀";
    std::size_t pos = 0;
    EXPECT_EQ(core::DecodeUtf8Char(text, pos), U'a');
    EXPECT_EQ(core::DecodeUtf8Char(text, pos), U'Ж');
    EXPECT_EQ(core::DecodeUtf8Char(text, pos), U'€');
    EXPECT_EQ(core::DecodeUtf8Char(text, pos), U'😀');
    // The four calls moved pos by 1 + 2 + 3 + 4 bytes. At the end the result is 0 and pos stays
    // put, so a loop must test pos, as a zero byte in the text is also a character.
    EXPECT_EQ(pos, text.size());
    EXPECT_EQ(core::DecodeUtf8Char(text, pos), 0u);
    EXPECT_EQ(pos, text.size());

    // The two bytes of the cut sequence give one U+FFFD each, and decoding resumes at 'a'. The
    // literal is split because 'a' would otherwise be read as a hex digit of the escape.
    EXPECT_EQ(core::Utf8ToCodePoints("\xE2\x82"
                                     "a"),
        std::u32string(U"\uFFFD\uFFFDa"));
    EXPECT_EQ(core::CodePointsToUtf8(core::Utf8ToCodePoints(text)), text);
    // Values outside Unicode's scalar range are encoded as U+FFFD; 0x10FFFF below is the highest
    // one accepted.
    EXPECT_EQ(core::EncodeUtf8(0xD800), "\uFFFD");
    EXPECT_EQ(core::EncodeUtf8(0x110000), "\uFFFD");
    EXPECT_EQ(core::EncodeUtf8(0x10FFFF), "\xF4\x8F\xBF\xBF");

    EXPECT_TRUE(core::IsValidUtf8(text));
    EXPECT_TRUE(core::IsValidUtf8(""));
    // Each of these has lead and continuation bytes of the right form or is cut short, so a check
    // of bit patterns alone would not do. They cover overlong forms, a surrogate, a value above
    // U+10FFFF and a missing last byte.
    for (const char* bad :
        { "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xBF\xBF", "\xF0\x8F\xBF\xBF", "\xF5\x80\x80\x80", "\xE2\x82" })
        EXPECT_FALSE(core::IsValidUtf8(bad)) << bad;
}

TEST(CodePage, ConversionsFromManyThreadsAtOnce)
{
    const std::string cp1251 = allBytesBut({ 0x98 });
    const std::string utf8 = core::Cp1251ToUtf8(cp1251);
    const std::string cp866 = core::Utf8ToCp866(utf8);
    std::vector<std::thread> threads;
    // Has its full size before the first thread starts, so it is not reallocated, and each thread
    // writes just its own element. That makes a lock unnecessary.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        // t is captured by value since the loop changes it while threads run; the rest is shared
        // by reference and outlives them through the joins.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                if (core::Cp1251ToUtf8(cp1251) != utf8 || core::Utf8ToCp1251(utf8) != cp1251
                    || core::Utf8ToCp866(utf8) != cp866 || core::Utf8ToCp1251("\xFF中") != "??")
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Read after the joins, so the counts are final and the checks run on the main thread.
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

} // namespace
