#include "core/codepage.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <unordered_map>

#include <iconv.h>

namespace core {

namespace {

// The lead bytes of the well-formed sequences of two to four bytes: the sequence's length, the
// bits the lead byte gives, and the range of the second byte (every later byte is 80..BF).
struct TLeadByte
{
    unsigned First;
    unsigned Last;
    std::size_t Length;
    unsigned Payload;
    unsigned Low;
    unsigned High;
};

constexpr TLeadByte kLeadBytes[] = {
    { 0xC2, 0xDF, 2, 0x1F, 0x80, 0xBF },
    { 0xE0, 0xE0, 3, 0x0F, 0xA0, 0xBF }, // E0 80..9F would be overlong
    { 0xE1, 0xEC, 3, 0x0F, 0x80, 0xBF },
    { 0xED, 0xED, 3, 0x0F, 0x80, 0x9F }, // ED A0..BF would be surrogates
    { 0xEE, 0xEF, 3, 0x0F, 0x80, 0xBF },
    { 0xF0, 0xF0, 4, 0x07, 0x90, 0xBF }, // F0 80..8F would be overlong
    { 0xF1, 0xF3, 4, 0x07, 0x80, 0xBF },
    { 0xF4, 0xF4, 4, 0x07, 0x80, 0x8F }, // F4 90..BF would be above U+10FFFF
};

// Length of the well-formed sequence at `pos` and its code point; 0 when the byte there does not
// start one. Follows the well-formed byte sequences table of the Unicode standard.
std::size_t decodeAt(std::string_view text, std::size_t pos, char32_t& cp)
{
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const std::size_t left = text.size() - pos;
    const unsigned b0 = byteAt(pos);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    const auto lead = std::find_if(std::begin(kLeadBytes), std::end(kLeadBytes),
        [b0](const TLeadByte& l) { return b0 >= l.First && b0 <= l.Last; });
    if (lead == std::end(kLeadBytes))
        return 0;
    if (left < lead->Length)
        return 0;
    cp = b0 & lead->Payload;
    for (std::size_t i = 1; i < lead->Length; ++i) {
        const unsigned b = byteAt(pos + i);
        if (i == 1 ? (b < lead->Low || b > lead->High) : (b < 0x80 || b > 0xBF))
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    return lead->Length;
}

// One cached iconv descriptor. A descriptor carries conversion state, so a call holds the lock
// for its whole conversion; the texts are short and the lock is rarely contended.
class Converter
{
public:
    Converter(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
    }

    // Never closed: converters live until the process ends, and a link thread may still convert
    // while static objects are being destroyed.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool available() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    std::mutex& lock() { return m_lock; }
    iconv_t descriptor() const { return m_cd; }

private:
    std::mutex m_lock;
    iconv_t m_cd;
};

Converter& decoder(CodePage page)
{
    // Deliberately leaked (see Converter); constructed once, thread-safely.
    static Converter* const cp1251ToUtf8 = new Converter("UTF-8", "CP1251");
    static Converter* const cp866ToUtf8 = new Converter("UTF-8", "CP866");
    return page == CodePage::Cp1251 ? *cp1251ToUtf8 : *cp866ToUtf8;
}

// Runs iconv over the whole input. `onBadInput` is called with the remaining input when iconv
// refuses a sequence; it appends a substitute to the output and returns how many input bytes to
// skip (at least 1).
template <typename OnBadInput>
std::string runIconv(Converter& conv, std::string_view input, std::size_t outputGuess, OnBadInput onBadInput)
{
    std::string out;
    out.resize(std::max<std::size_t>(outputGuess, 16));
    std::size_t used = 0;

    std::lock_guard<std::mutex> guard(conv.lock());
    iconv(conv.descriptor(), nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    while (inLeft > 0) {
        char* outPtr = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t rc = iconv(conv.descriptor(), &in, &inLeft, &outPtr, &outLeft);
        used = out.size() - outLeft;
        if (rc != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL (a sequence cut by the end of the input): substitute and go on.
        out.resize(used);
        const std::size_t skip
            = std::min(inLeft, std::max<std::size_t>(1, onBadInput(std::string_view(in, inLeft), out)));
        used = out.size();
        in += skip;
        inLeft -= skip;
        if (out.size() - used < 16)
            out.resize(out.size() + std::max<std::size_t>(16, inLeft * 3));
        iconv(conv.descriptor(), nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
}

// The byte of every character a code page holds, taken from the decoding direction so that the
// two directions agree. The system's encoder is not used: it drops some characters (the tag
// characters U+E0000-U+E007F) without a word, which would break one byte per character.
class Encoder
{
public:
    explicit Encoder(CodePage page)
    {
        for (int b = 0; b < 256; ++b) {
            const std::string utf8 = ToUtf8(std::string(1, static_cast<char>(b)), page);
            std::size_t pos = 0;
            const char32_t cp = DecodeUtf8Char(utf8, pos);
            if (cp != kReplacementChar && pos == utf8.size())
                m_bytes.emplace(cp, static_cast<char>(b));
        }
    }

    char byteOf(char32_t cp) const
    {
        const auto it = m_bytes.find(cp);
        return it == m_bytes.end() ? '?' : it->second;
    }

private:
    std::unordered_map<char32_t, char> m_bytes;
};

const Encoder& encoder(CodePage page)
{
    // Leaked like the converters, for the same reason.
    static const Encoder* const cp1251 = new Encoder(CodePage::Cp1251);
    static const Encoder* const cp866 = new Encoder(CodePage::Cp866);
    return page == CodePage::Cp1251 ? *cp1251 : *cp866;
}

// Comparison key of the character at `pos`: the lower-case code point, or a value above the
// Unicode range for a malformed byte, so that different malformed bytes stay different.
char32_t foldedKeyAt(std::string_view text, std::size_t& pos)
{
    char32_t cp = 0;
    const std::size_t length = decodeAt(text, pos, cp);
    if (length == 0)
        return 0x110000 + static_cast<unsigned char>(text[pos++]);
    pos += length;
    return ToLowerChar(cp);
}

template <typename MapChar> std::string mapCase(std::string_view text, MapChar mapChar)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        const std::size_t length = decodeAt(text, pos, cp);
        if (length == 0) {
            out.push_back(text[pos++]);
            continue;
        }
        AppendUtf8(out, mapChar(cp));
        pos += length;
    }
    return out;
}

} // namespace

bool IsValidUtf8(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        const std::size_t length = decodeAt(text, pos, cp);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

char32_t DecodeUtf8Char(std::string_view text, std::size_t& pos)
{
    if (pos >= text.size())
        return 0;
    char32_t cp = 0;
    const std::size_t length = decodeAt(text, pos, cp);
    if (length == 0) {
        ++pos;
        return kReplacementChar;
    }
    pos += length;
    return cp;
}

std::u32string Utf8ToCodePoints(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size())
        out.push_back(DecodeUtf8Char(text, pos));
    return out;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = kReplacementChar;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string EncodeUtf8(char32_t cp)
{
    std::string out;
    AppendUtf8(out, cp);
    return out;
}

std::string CodePointsToUtf8(std::u32string_view codePoints)
{
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t cp : codePoints)
        AppendUtf8(out, cp);
    return out;
}

std::size_t Utf8CharCount(std::string_view text)
{
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        DecodeUtf8Char(text, pos);
        ++count;
    }
    return count;
}

std::string ToUtf8(std::string_view bytes, CodePage page)
{
    if (bytes.empty())
        return {};
    Converter& conv = decoder(page);
    if (!conv.available()) {
        // Without the system's conversion tables only ASCII is known for certain.
        std::string out;
        for (char c : bytes)
            AppendUtf8(out, static_cast<unsigned char>(c) < 0x80 ? static_cast<char32_t>(c) : kReplacementChar);
        return out;
    }
    return runIconv(conv, bytes, bytes.size() * 2, [](std::string_view, std::string& out) {
        AppendUtf8(out, kReplacementChar);
        return std::size_t { 1 };
    });
}

std::string FromUtf8(std::string_view utf8, CodePage page)
{
    const Encoder& codes = encoder(page);
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size())
        out.push_back(codes.byteOf(DecodeUtf8Char(utf8, pos))); // a malformed byte is U+FFFD: '?'
    return out;
}

std::string CutToCp1251Bytes(std::string_view utf8, std::size_t maxBytes)
{
    // Every character, and every malformed byte, is one CP1251 byte.
    std::size_t pos = 0;
    for (std::size_t count = 0; count < maxBytes && pos < utf8.size(); ++count)
        DecodeUtf8Char(utf8, pos);
    return std::string(utf8.substr(0, pos));
}

char32_t ToLowerChar(char32_t cp)
{
    if (cp >= U'A' && cp <= U'Z')
        return cp + 0x20;
    if (cp >= 0x0410 && cp <= 0x042F) // А-Я
        return cp + 0x20;
    if (cp >= 0x0400 && cp <= 0x040F) // Ѐ Ё Ђ Ѓ Є Ѕ І Ї Ј Љ Њ Ћ Ќ Ѝ Ў Џ
        return cp + 0x50;
    if (cp == 0x0490) // Ґ
        return 0x0491;
    return cp;
}

char32_t ToUpperChar(char32_t cp)
{
    if (cp >= U'a' && cp <= U'z')
        return cp - 0x20;
    if (cp >= 0x0430 && cp <= 0x044F) // а-я
        return cp - 0x20;
    if (cp >= 0x0450 && cp <= 0x045F) // ѐ ё ђ ѓ є ѕ і ї ј љ њ ћ ќ ѝ ў џ
        return cp - 0x50;
    if (cp == 0x0491) // ґ
        return 0x0490;
    return cp;
}

std::string ToLowerUtf8(std::string_view text)
{
    return mapCase(text, ToLowerChar);
}

std::string ToUpperUtf8(std::string_view text)
{
    return mapCase(text, ToUpperChar);
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    std::size_t posA = 0;
    std::size_t posB = 0;
    while (posA < a.size() && posB < b.size()) {
        const char32_t keyA = foldedKeyAt(a, posA);
        const char32_t keyB = foldedKeyAt(b, posB);
        if (keyA != keyB)
            return keyA < keyB ? -1 : 1;
    }
    if (posA < a.size())
        return 1;
    if (posB < b.size())
        return -1;
    return 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return CompareNoCase(a, b) == 0;
}

bool FitsCp1251(std::string_view utf8)
{
    return IsValidUtf8(utf8) && Cp1251ToUtf8(Utf8ToCp1251(utf8)) == utf8;
}

namespace {

// The Latin letters of U+00C0..U+017F, one entry per code point ("" for none).
const char* latinLettersOf(char32_t cp)
{
    static const char* const latin1[64] = { "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I",
        "I", "I", "D", "N", "O", "O", "O", "O", "O", "x", "O", "U", "U", "U", "U", "Y", "Th", "ss", "a", "a", "a", "a",
        "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i", "d", "n", "o", "o", "o", "o", "o", "/", "o", "u",
        "u", "u", "u", "y", "th", "y" };
    // U+0100..U+017F: mostly an upper and a lower letter in turn.
    static const char* const extendedA[128] = { "A", "a", "A", "a", "A", "a", "C", "c", "C", "c", "C", "c", "C", "c",
        "D", "d", "D", "d", "E", "e", "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g", "G", "g", "G", "g",
        "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i", "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L",
        "l", "L", "l", "L", "l", "L", "l", "L", "l", "N", "n", "N", "n", "N", "n", "n", "N", "n", "O", "o", "O", "o",
        "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s", "S", "s", "T", "t", "T", "t",
        "T", "t", "U", "u", "U", "u", "U", "u", "U", "u", "U", "u", "U", "u", "W", "w", "Y", "y", "Y", "Z", "z", "Z",
        "z", "Z", "z", "s" };
    if (cp >= 0xC0 && cp < 0x100)
        return latin1[cp - 0xC0];
    if (cp >= 0x100 && cp < 0x180)
        return extendedA[cp - 0x100];
    return "";
}

} // namespace

std::string TransliterateForCp1251(std::string_view utf8)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const char32_t cp = DecodeUtf8Char(utf8, pos);
        const std::string_view one = utf8.substr(start, pos - start);
        if (FitsCp1251(one)) {
            out += one;
            continue;
        }
        const char* letters = latinLettersOf(cp);
        out += *letters != 0 ? letters : "?";
    }
    return out;
}

} // namespace core
