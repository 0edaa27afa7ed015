#include "foundation/textutils.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#include "core/bytes.h"
#include "core/codepage.h"

namespace {

struct TranslitPair
{
    char32_t cyrillic;
    const char* latin;
};

// The order matters: a letter's first pair is its Cyrillic-to-Latin form, and longer sequences
// come before the shorter ones they contain.
constexpr TranslitPair kTranslit[] = {
    { U'щ', "shch" },
    { U'щ', "shh" },
    { U'ё', "yo" },
    { U'ж', "zh" },
    { U'х', "kh" },
    { U'ц', "cz" },
    { U'ц', "tc" },
    { U'ч', "ch" },
    { U'ш', "sh" },
    { U'ъ', "''" },
    { U'ъ', "``" },
    { U'ы', "y'" },
    { U'ы', "y`" },
    { U'э', "e'" },
    { U'э', "e`" },
    { U'ю', "yu" },
    { U'ю', "ju" },
    { U'я', "ya" },
    { U'я', "ja" },
    { U'а', "a" },
    { U'б', "b" },
    { U'в', "v" },
    { U'г', "g" },
    { U'д', "d" },
    { U'е', "e" },
    { U'з', "z" },
    { U'и', "i" },
    { U'й', "y" },
    { U'й', "j" },
    { U'к', "k" },
    { U'л', "l" },
    { U'м', "m" },
    { U'н', "n" },
    { U'о', "o" },
    { U'п', "p" },
    { U'р', "r" },
    { U'с', "s" },
    { U'т', "t" },
    { U'у', "u" },
    { U'ф', "f" },
    { U'х', "x" },
    { U'ц', "c" },
    { U'ъ', "\"" },
    { U'ь', "'" },
    { U'ь', "`" },
};
static_assert(std::size(kTranslit) == 45);

bool isWordSeparator(char32_t cp)
{
    return cp != 0 && cp < 0x80 && std::strchr(" -+.,:;?!", static_cast<int>(cp)) != nullptr;
}

// True when DecodeUtf8Char stood in for a malformed byte rather than read an encoded U+FFFD.
bool isMalformed(char32_t cp, std::size_t length)
{
    return cp == core::kReplacementChar && length == 1;
}

// One character of the working text of the Latin-to-Cyrillic replacement. A malformed input byte
// is kept as it is (raw) and never matches a sequence.
struct WorkChar
{
    char32_t cp = 0;
    bool capital = false; // the input character this one stands for was capital
    int raw = -1;
};

std::string latinToCyrillicText(std::string_view text)
{
    std::vector<WorkChar> work;
    work.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t cp = core::DecodeUtf8Char(text, pos);
        if (isMalformed(cp, pos - start))
            work.push_back({ 0, false, static_cast<unsigned char>(text[start]) });
        else
            work.push_back({ core::ToLowerChar(cp), IsUpperLetter(cp), -1 });
    }

    // Replacing each next occurrence left to right equals replacing the first occurrence again and
    // again: an inserted Cyrillic letter never takes part in a Latin sequence.
    std::vector<WorkChar> next;
    for (const TranslitPair& pair : kTranslit) {
        const std::string_view latin(pair.latin);
        next.clear();
        std::size_t i = 0;
        while (i < work.size()) {
            bool match = i + latin.size() <= work.size();
            for (std::size_t k = 0; match && k < latin.size(); ++k)
                match = work[i + k].raw < 0 && work[i + k].cp == static_cast<unsigned char>(latin[k]);
            if (match) {
                const bool capital = work[i].capital;
                next.push_back({ capital ? core::ToUpperChar(pair.cyrillic) : pair.cyrillic, false, -1 });
                i += latin.size();
            } else {
                next.push_back(work[i++]);
            }
        }
        work.swap(next);
    }

    std::string out;
    out.reserve(text.size() * 2);
    for (const WorkChar& c : work) {
        if (c.raw >= 0)
            out.push_back(static_cast<char>(c.raw));
        else
            core::AppendUtf8(out, c.cp);
    }
    return out;
}

// Byte length of the longest prefix of `text` that fits in `maxBytes` without splitting a character.
std::size_t fittingPrefixLength(std::string_view text, std::size_t maxBytes)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = pos;
        core::DecodeUtf8Char(text, next);
        if (next > maxBytes)
            break;
        pos = next;
    }
    return pos;
}

} // namespace

int RoundDownToMultiple(int value, int step)
{
    if (step == 0 || step == 1 || step == -1)
        return value; // also keeps INT_MIN / -1 from overflowing
    return (value / step) * step;
}

int RoundToMultiple(int value, int step)
{
    if (step == 0)
        return value;
    // An exact multiple stays where it is (with a step of 1 the halving gives 0, which would
    // otherwise push every value up by one), and a negative step rounds like its magnitude.
    const int64_t magnitude = step < 0 ? -int64_t(step) : int64_t(step);
    const int64_t down = RoundDownToMultiple(value, step);
    const int64_t remainder = int64_t(value) - down;
    if (remainder == 0 || remainder < magnitude / 2)
        return static_cast<int>(down);
    const int64_t up = down + magnitude;
    return static_cast<int>(up > INT_MAX ? down : up);
}

std::string SignText(double value)
{
    if (value > 0)
        return "+";
    if (value < 0)
        return "\u2013";
    return "  ";
}

uint32_t BytesToInt(const uint8_t* bytes, int count, bool bigEndian)
{
    if (bytes == nullptr || count < 1)
        return 0;
    const int n = std::min(count, 4);
    core::ByteReader in(std::span(bytes, static_cast<std::size_t>(n)));
    uint32_t result = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t b = in.u8("byte");
        result = bigEndian ? result << 8 | b : result | b << (8 * i);
    }
    return result;
}

bool IsUnsetShort(int16_t value)
{
    return value == 0 || value == -1;
}

bool IsUnsetValue(int32_t value)
{
    return value == 0 || value == -1;
}

int CompareAbsValues(int32_t a, int32_t b)
{
    const int64_t difference = (a < 0 ? -int64_t(a) : int64_t(a)) - (b < 0 ? -int64_t(b) : int64_t(b));
    return static_cast<int>(std::clamp<int64_t>(difference, INT_MIN, INT_MAX));
}

std::unique_ptr<char[]> NewCString(std::string_view text)
{
    auto copy = std::make_unique<char[]>(text.size() + 1);
    if (!text.empty())
        std::memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

const char* TranslitLookup(char32_t letter)
{
    for (const TranslitPair& pair : kTranslit) {
        if (pair.cyrillic == letter)
            return pair.latin;
    }
    return nullptr;
}

bool IsUpperLetter(char32_t letter)
{
    return (letter >= U'A' && letter <= U'Z') || (letter >= 0x0410 && letter <= 0x042F);
}

std::string CyrillicToLatin(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t cp = core::DecodeUtf8Char(text, pos);
        const char* latin = TranslitLookup(core::ToLowerChar(cp));
        if (latin == nullptr)
            out.append(text.substr(start, pos - start));
        else if (IsUpperLetter(cp))
            out.append(CapitalizeWords(latin));
        else
            out.append(latin);
    }
    return out;
}

void LatinToCyrillicBuffer(char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return;
    const std::size_t capacity = static_cast<std::size_t>(size);
    const std::string result = latinToCyrillicText(std::string_view(buffer, strnlen(buffer, capacity)));
    const std::size_t length = fittingPrefixLength(result, capacity - 1);
    std::memcpy(buffer, result.data(), length);
    buffer[length] = '\0';
}

std::string LatinToCyrillic(std::string_view text)
{
    // A Latin letter takes one byte and its Cyrillic letter two, so the result is built whole
    // rather than in a buffer of the input's size.
    if (text.empty())
        return {};
    return latinToCyrillicText(text);
}

std::string Base64Encode(const void* data, int count)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (data == nullptr || count <= 0)
        return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    const std::size_t n = static_cast<std::size_t>(count);
    std::string out;
    out.reserve((n + 2) / 3 * 4);
    for (std::size_t i = 0; i < n; i += 3) {
        const std::size_t left = n - i;
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (left > 1 ? uint32_t(bytes[i + 1]) << 8 : 0)
            | (left > 2 ? uint32_t(bytes[i + 2]) : 0);
        out.push_back(kAlphabet[(group >> 18) & 0x3F]);
        out.push_back(kAlphabet[(group >> 12) & 0x3F]);
        out.push_back(left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=');
        out.push_back(left > 2 ? kAlphabet[group & 0x3F] : '=');
    }
    return out;
}

std::string AnsiToUtf8(std::string_view cp1251)
{
    return core::Cp1251ToUtf8(cp1251);
}

std::string CapitalizeWords(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool wordStart = true;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t cp = core::DecodeUtf8Char(text, pos);
        if (isMalformed(cp, pos - start)) {
            out.append(text.substr(start, pos - start));
        } else {
            const char32_t lower = core::ToLowerChar(cp);
            core::AppendUtf8(out, wordStart ? core::ToUpperChar(lower) : lower);
        }
        wordStart = isWordSeparator(cp);
    }
    return out;
}

void SplitToStrings(std::string_view text, std::string_view delimiters, std::vector<std::string>& list)
{
    list.clear();
    const std::u32string delimiterChars = core::Utf8ToCodePoints(delimiters);
    const auto addToken = [&list](std::string_view token) {
        const bool blank
            = std::all_of(token.begin(), token.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
        if (blank)
            list.emplace_back();
        else if (token.size() >= 2 && token.front() == token.back() && (token.front() == '"' || token.front() == '\''))
            list.emplace_back(token.substr(1, token.size() - 2));
        else
            list.emplace_back(token);
    };

    std::size_t tokenStart = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t cp = core::DecodeUtf8Char(text, pos);
        const bool delimiter = !isMalformed(cp, pos - start) && delimiterChars.find(cp) != std::u32string::npos;
        if (delimiter) {
            if (start > tokenStart)
                addToken(text.substr(tokenStart, start - tokenStart));
            tokenStart = pos;
        }
    }
    if (text.size() > tokenStart)
        addToken(text.substr(tokenStart));
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return !suffix.empty() && text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool InRange(double x, double a, double b)
{
    return std::min(a, b) <= x && x <= std::max(a, b);
}

bool IsTimeWithin(const SYSTEMTIME& time, const SYSTEMTIME& start, int seconds)
{
    // Whole 100-ns ticks rather than TDateTime fractions, so that both ends compare exactly.
    FILETIME timeTicks;
    FILETIME startTicks;
    if (!core::SystemTimeToFileTime(time, timeTicks) || !core::SystemTimeToFileTime(start, startTicks))
        return false;
    const int64_t t = static_cast<int64_t>(core::FileTimeToUInt64(timeTicks));
    const int64_t from = static_cast<int64_t>(core::FileTimeToUInt64(startTicks));
    const int64_t to = from + int64_t(seconds) * 10'000'000;
    return std::min(from, to) <= t && t <= std::max(from, to);
}

std::string TrimText(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

std::string_view RussianPlural(std::int64_t count, std::string_view one, std::string_view few, std::string_view many)
{
    const std::uint64_t magnitude
        = count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    const std::uint64_t units = magnitude % 10;
    const std::uint64_t tens = magnitude % 100 / 10;
    if (tens == 1)
        return many;
    if (units == 1)
        return one;
    if (units >= 2 && units <= 4)
        return few;
    return many;
}
