#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"

// Small text and number conversions shared across the program. Texts are UTF-8; letter case is
// the locale-free mapping of core/codepage.h.

// (value / step) * step, the division truncating towards zero. A step of 0 returns the value.
int RoundDownToMultiple(int value, int step);

// Rounds to a multiple of step: RoundDownToMultiple, plus one step when the remainder is at least
// step / 2 (integer halving). So (7, 5) gives 10 and (10, 4) gives 12, while negative values always
// go towards zero: (-8, 5) gives -5. An exact multiple stays unchanged (also with a step of 1); a
// negative step rounds like its magnitude; a result beyond the int range stays rounded down.
int RoundToMultiple(int value, int step);

// The text without the blanks, tabs and line ends at either end.
std::string TrimText(std::string_view text);

// "+" above zero, two blanks at zero (so signed columns line up), the en dash "–" below zero.
std::string SignText(double value);

// The value of the first `count` (1 to 4) bytes, the first byte most significant when bigEndian,
// else the last of them. Never sign-extended. A count outside 1..4 is clamped to it (0 below 1).
uint32_t BytesToInt(const uint8_t* bytes, int count, bool bigEndian);

// "Unset" markers of stored numbers: 0 and -1.
bool IsUnsetShort(int16_t value);
bool IsUnsetValue(int32_t value);

// |a| - |b|: orders integers by absolute value. Exact wherever the difference fits an int;
// otherwise the nearest int of the same sign.
int CompareAbsValues(int32_t a, int32_t b);

// An owned zero-terminated copy of the text (length + 1 bytes).
std::unique_ptr<char[]> NewCString(std::string_view text);

// ---- Transliteration between Cyrillic and Latin letters ----------------------------------------
// One table of 45 pairs (lower-case Cyrillic letter, Latin sequence); its order decides both
// directions: Cyrillic to Latin takes the first pair of a letter, Latin to Cyrillic accepts every
// sequence, longer ones first ("shch" before "sh", "y'" before "y").

// The Latin sequence of the first pair whose Cyrillic letter is `letter`, or nullptr.
const char* TranslitLookup(char32_t letter);

// Capital for transliteration: Latin A-Z or Cyrillic А-Я (U+0410..U+042F). Ё is not capital.
bool IsUpperLetter(char32_t letter);

// Each letter with a table entry becomes its Latin sequence, capitalised (CapitalizeWords) when
// the letter is capital: Щукин gives Shchukin, ЁЖ gives yoZh. Other characters pass unchanged.
std::string CyrillicToLatin(std::string_view text);

// Replaces, in a lower-cased copy of the zero-terminated UTF-8 text in `buffer`, every Latin
// sequence of the table, pair by pair, by its Cyrillic letter, capital when the first letter of
// the sequence was capital in the input (Tcoj gives Цой). Everything else comes out lower-cased.
// The result is written back, cut so that it and its zero byte fit in `size` bytes without
// splitting a character. Nothing is read or written past `size`; a size of 0 or less does nothing.
void LatinToCyrillicBuffer(char* buffer, int size);

// LatinToCyrillicBuffer on a copy of the text with room for the whole result.
std::string LatinToCyrillic(std::string_view text);

// ---- Other conversions ----------------------------------------------------------------------------

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks); empty for count <= 0.
std::string Base64Encode(const void* data, int count);

// CP1251 bytes to UTF-8 (bytes the code page leaves undefined become U+FFFD).
std::string AnsiToUtf8(std::string_view cp1251);

// Lower-cases the text, then upper-cases the first character of every word. A word starts at the
// beginning and after each of " -+.,:;?!": ivanov-petrov gives Ivanov-Petrov.
std::string CapitalizeWords(std::string_view text);

// Clears `list`, then adds the tokens of `text` cut at any of the `delimiters` characters; a run of
// delimiters counts as one and gives no empty token. A token of only blanks and control characters
// is added empty; a token of at least two characters that starts and ends with the same double
// quote or apostrophe loses both; any other token is added as it is, untrimmed.
void SplitToStrings(std::string_view text, std::string_view delimiters, std::vector<std::string>& list);

// True when `suffix` is not empty and `text` ends with it (case-sensitive).
bool EndsWith(std::string_view text, std::string_view suffix);

// The Russian form of a noun (or of its ending) after a count: `one` when the count ends in 1 but
// not in 11 (1, 21, 101), `few` when it ends in 2, 3 or 4 but not in 12 to 14 (2, 22, 104), `many`
// otherwise (0, 5-20, 111). A negative count takes the form of its magnitude.
std::string_view RussianPlural(std::int64_t count, std::string_view one, std::string_view few, std::string_view many);

// min(a, b) <= x <= max(a, b).
bool InRange(double x, double a, double b);

// True when `time` lies between `start` and `start` plus `seconds` (either order, both ends
// included), compared to the millisecond. A calendar time that is not a valid date and time, or
// lies before 1601, gives false.
bool IsTimeWithin(const SYSTEMTIME& time, const SYSTEMTIME& start, int seconds);
