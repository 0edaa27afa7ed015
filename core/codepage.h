#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The program's one code-page codec and its locale-free text helpers.
//
// Text inside the program is UTF-8. The 8-bit Windows Cyrillic code page (CP1251) and the DOS
// Cyrillic code page (CP866) appear only where bytes enter or leave the program: stored records,
// recorder dumps, monitor reports. Every conversion goes through this module.
//
// All functions are thread-safe (the recorder library converts on its link threads) and never
// fail: malformed input is replaced, never rejected, and never read past its end.
namespace core {

// ---- UTF-8 ----------------------------------------------------------------------------------

// The character that stands for an undecodable UTF-8 byte or an undefined 8-bit code.
constexpr char32_t kReplacementChar = 0xFFFD;

// True when the text is well-formed UTF-8: shortest forms only, no surrogates, nothing above
// U+10FFFF.
bool IsValidUtf8(std::string_view text);

// Decodes the character that starts at byte `pos` and moves `pos` past it. A byte that does not
// start a well-formed sequence gives kReplacementChar and moves `pos` by exactly one byte, so
// every malformed byte counts as one character. At or past the end: returns 0, `pos` unchanged.
char32_t DecodeUtf8Char(std::string_view text, std::size_t& pos);

// The code points of a text, malformed bytes as kReplacementChar (one per byte).
std::u32string Utf8ToCodePoints(std::string_view text);

// Appends the UTF-8 form of a code point; a surrogate or a value above U+10FFFF appends
// kReplacementChar.
void AppendUtf8(std::string& out, char32_t cp);
std::string EncodeUtf8(char32_t cp);
std::string CodePointsToUtf8(std::u32string_view codePoints);

// Number of characters as DecodeUtf8Char counts them.
std::size_t Utf8CharCount(std::string_view text);

// ---- Code pages -------------------------------------------------------------------------------

enum class CodePage
{
    Cp1251, // Windows Cyrillic ("ANSI" of a Russian Windows)
    Cp866, // DOS Cyrillic ("OEM" of a Russian Windows)
};

// 8-bit bytes to UTF-8. A byte the code page leaves undefined (0x98 in CP1251) gives U+FFFD.
// Zero bytes are converted like any other byte.
std::string ToUtf8(std::string_view bytes, CodePage page);

// UTF-8 to 8-bit bytes: exactly one byte per character as DecodeUtf8Char counts them. A character
// the code page cannot hold, and every malformed UTF-8 byte, becomes '?'.
std::string FromUtf8(std::string_view utf8, CodePage page);

inline std::string Cp1251ToUtf8(std::string_view bytes)
{
    return ToUtf8(bytes, CodePage::Cp1251);
}
inline std::string Utf8ToCp1251(std::string_view utf8)
{
    return FromUtf8(utf8, CodePage::Cp1251);
}
inline std::string Cp866ToUtf8(std::string_view bytes)
{
    return ToUtf8(bytes, CodePage::Cp866);
}
inline std::string Utf8ToCp866(std::string_view utf8)
{
    return FromUtf8(utf8, CodePage::Cp866);
}

// Whether every character of `utf8` has a CP1251 byte (its CP1251 form reads back as itself).
bool FitsCp1251(std::string_view utf8);

// The text with each character CP1251 lacks replaced by its Latin letters (the accented letters
// of the European languages by their base letters: "é" by "e", "ß" by "ss", "Ł" by "L"); a
// character with no such letters becomes '?'. For names that must travel in CP1251.
std::string TransliterateForCp1251(std::string_view utf8);

// The longest prefix of `utf8` whose CP1251 form (as Utf8ToCp1251 gives it) fits in `maxBytes`
// bytes; it never ends inside a character. Fixed-size text fields of stored records are cut with
// it: a field of N bytes with a terminating zero takes CutToCp1251Bytes(text, N - 1).
std::string CutToCp1251Bytes(std::string_view utf8, std::size_t maxBytes);

// ---- Letter case ------------------------------------------------------------------------------
// Independent of the process locale. Mapped: ASCII A-Z, the Cyrillic block U+0400-U+045F (Russian
// А-Я, Ё and the Ukrainian, Belarusian, Serbian and Macedonian letters of CP1251) and Ґ/ґ.
// Every other character maps to itself, so a mapped text keeps its byte length.

char32_t ToLowerChar(char32_t cp);
char32_t ToUpperChar(char32_t cp);
std::string ToLowerUtf8(std::string_view text);
std::string ToUpperUtf8(std::string_view text);

// Compares the texts character by character after lower-casing both, ordered by code point
// (a shorter text that is a prefix of the other comes first). Negative, zero or positive.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace core
