/*
 * Turns dates, times and numbers into text and back, with Russian month and day names and
 * printf-style formatting that does not depend on the process locale. Date output breaks the value
 * into fields, then walks a pattern in which some specifiers expand into whole patterns by bounded
 * recursion. Date input goes through a small scanner that holds a position in the text, and
 * results reach the caller only when the whole text fits. The printf part takes each directive
 * apart, rebuilds it with clamped sizes and hands it to snprintf for one argument at a time.
 * FormatFloat and FloatToStr work on decimal digits in text form instead.
 */
#include "core/format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include <locale.h>
#include <sys/types.h>

namespace core {

namespace {

constexpr std::array<const char*, 12> kShortMonthNames
    = { "янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек" };
constexpr std::array<const char*, 12> kLongMonthNames = { "Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль",
    "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь" };
// The form a month takes after a day number, used only by the pattern of six or more d.
constexpr std::array<const char*, 12> kGenitiveMonthNames = { "января", "февраля", "марта", "апреля", "мая", "июня",
    "июля", "августа", "сентября", "октября", "ноября", "декабря" };
// Sunday first, as SYSTEMTIME counts.
constexpr std::array<const char*, 7> kShortDayNames = { "Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб" };
constexpr std::array<const char*, 7> kLongDayNames
    = { "воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота" };

// Upper limit for widths and precisions in VFormat, so a huge number in a format can neither
// overflow an int nor ask for an enormous buffer.
constexpr int kMaxFieldWidth = 65536;

// ---------------------------------------------------------------------------------------------
// FormatDateTime

void AppendNumber(std::string& out, int value, int minDigits)
{
    char buf[16];
    // The precision pads with zeros but does not cut: 7 with two digits gives "07", while 2024
    // with two stays "2024".
    const int n = std::snprintf(buf, sizeof buf, "%.*d", minDigits, value);
    if (n > 0)
        out.append(buf, static_cast<size_t>(n));
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Upper(char c)
{
    // Changes ASCII letters only, so the bytes of UTF-8 text pass through unchanged.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Appends `st` as `format` describes. `level` counts nested expansions: the caller starts at 0,
// and at level 2 the specifiers c, t and ddddd add nothing, so patterns that refer to each other
// cannot recurse without end. Month names are indexed with wMonth - 1, so `st` must hold a valid
// date.
void AppendDateTime(std::string& out, std::string_view format, const SYSTEMTIME& st, int level)
{
    // The last letter token seen. Separators, blanks and quoted text leave it alone, which is what
    // lets an m find the h before it.
    char lastToken = ' ';
    size_t i = 0;
    while (i < format.size()) {
        const char starter = format[i];
        size_t count = 1;
        while (i + count < format.size() && format[i + count] == starter)
            ++count;
        char token = Upper(starter);
        if (IsAsciiLetter(starter)) {
            // An m whose preceding letter token is h means minutes. In "hh:mm mm" the first pair
            // is minutes and, as the token was then recorded as N, the second is the month.
            // Another letter between them breaks the link too.
            if (token == 'M' && lastToken == 'H')
                token = 'N';
            lastToken = token;
        }
        // Only the specifier letters and the separators consume a run; everything else one char.
        switch (token) {
        case 'Y':
            // One or two y give the year within its century (2024 gives "24"); three or more give
            // four digits.
            if (count <= 2)
                AppendNumber(out, st.wYear % 100, 2);
            else
                AppendNumber(out, st.wYear, 4);
            break;
        case 'M':
            if (count <= 2)
                AppendNumber(out, st.wMonth, static_cast<int>(count));
            else
                out += count == 3 ? kShortMonthNames[st.wMonth - 1] : kLongMonthNames[st.wMonth - 1];
            break;
        case 'D':
            if (count <= 2)
                AppendNumber(out, st.wDay, static_cast<int>(count));
            else if (count == 3)
                out += kShortDayNames[st.wDayOfWeek];
            else if (count == 4)
                out += kLongDayNames[st.wDayOfWeek];
            else if (count == 5) {
                if (level < 2)
                    AppendDateTime(out, kShortDateFormat, st, level + 1);
            } else {
                // Six or more d give the long form with the genitive month, such as "5 марта 2024
                // г.".
                AppendNumber(out, st.wDay, 1);
                out += ' ';
                out += kGenitiveMonthNames[st.wMonth - 1];
                out += ' ';
                AppendNumber(out, st.wYear, 4);
                out += " г.";
            }
            break;
        case 'H':
            AppendNumber(out, st.wHour, static_cast<int>(std::min<size_t>(count, 2)));
            break;
        case 'N':
            AppendNumber(out, st.wMinute, static_cast<int>(std::min<size_t>(count, 2)));
            break;
        case 'S':
            AppendNumber(out, st.wSecond, static_cast<int>(std::min<size_t>(count, 2)));
            break;
        case 'Z':
            // The run length sets the least number of digits: 7 ms is "7" for z and "007" for zzz.
            AppendNumber(out, st.wMilliseconds, static_cast<int>(std::min<size_t>(count, 3)));
            break;
        case 'T':
            if (level < 2)
                AppendDateTime(out, count == 1 ? kShortTimeFormat : kLongTimeFormat, st, level + 1);
            break;
        case 'C':
            if (level < 2) {
                AppendDateTime(out, kShortDateFormat, st, level + 1);
                // At exactly midnight only the date is written. Milliseconds are not looked at, so
                // a time of 00:00:00.500 is left out as well.
                if (st.wHour != 0 || st.wMinute != 0 || st.wSecond != 0) {
                    out += ' ';
                    AppendDateTime(out, kLongTimeFormat, st, level + 1);
                }
            }
            break;
        case '/':
            out.append(count, kDateSeparator);
            break;
        case ':':
            out.append(count, kTimeSeparator);
            break;
        case '\'':
        case '"': {
            // Quoted text is copied as it stands, up to the same kind of quote or, without one, to
            // the end of the format. The run length counted above is replaced: for 'at' it becomes
            // 4, both quotes included.
            const size_t close = format.find(starter, i + 1);
            const size_t end = close == std::string_view::npos ? format.size() : close;
            out.append(format.substr(i + 1, end - i - 1));
            count = close == std::string_view::npos ? format.size() - i : close - i + 1;
            break;
        }
        default:
            // A run of an unknown character is taken one at a time, each copied in its original
            // case.
            count = 1;
            out += starter;
            break;
        }
        i += count;
    }
}

// ---------------------------------------------------------------------------------------------
// Date and time parsing

class Scanner
{
public:
    // Only a view is kept, so the text must outlive the scanner.
    explicit Scanner(std::string_view text)
        : m_text(text)
    {
    }

    void blanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }

    bool atEnd()
    {
        // Skipping blanks first makes trailing ones acceptable at the end of a value.
        blanks();
        return m_pos == m_text.size();
    }

    // Takes `c` if it comes next after blanks. On a mismatch the blanks stay consumed but nothing
    // else does, so callers can test for an optional separator and go on.
    bool ch(char c)
    {
        blanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Up to four digits; a fifth digit makes it fail.
    bool number(int& value, int& digits)
    {
        blanks();
        return digitsUpTo(4, value, digits);
    }

    // A fraction of a second right after its separator: one to three digits, as milliseconds.
    bool fraction(int& msec)
    {
        // Unlike number(), this skips no blanks, so the digits must touch the separator.
        int digits = 0;
        if (!digitsUpTo(3, msec, digits))
            return false;
        // Scales by the digits written: "5" becomes 500 and "05" becomes 50.
        for (int k = digits; k < 3; ++k)
            msec *= 10;
        return true;
    }

    size_t position() const { return m_pos; }
    // Lets a caller try a second reading of the same text from its start.
    void reset() { m_pos = 0; }

private:
    // One to `most` digits here, taken with their value and count; none, or one more, takes
    // nothing and fails.
    bool digitsUpTo(size_t most, int& value, int& digits)
    {
        size_t end = m_pos;
        int v = 0;
        while (end < m_text.size() && m_text[end] >= '0' && m_text[end] <= '9') {
            // A digit beyond the limit fails before m_pos moves, so the number is refused whole
            // and not split in two. The small limit also keeps `v` far from overflow.
            if (end - m_pos == most)
                return false;
            v = v * 10 + (m_text[end] - '0');
            ++end;
        }
        if (end == m_pos)
            return false;
        digits = static_cast<int>(end - m_pos);
        value = v;
        m_pos = end;
        return true;
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

// Reads the clock on each call, so the meaning of a short or missing year moves with the current
// date.
int CurrentYear()
{
    int y = 0, m = 0, d = 0;
    DecodeDate(Now(), y, m, d);
    return y;
}

// Reads day, month and an optional year, in that order. A separator after the month makes the year
// mandatory, and one more separator after the year is tolerated. Text after the date is left for
// the caller to judge.
bool ScanDate(Scanner& s, TDateTime& out)
{
    int day = 0, month = 0, year = 0, dayDigits = 0, monthDigits = 0, yearDigits = 0;
    if (!s.number(day, dayDigits) || !s.ch(kDateSeparator) || !s.number(month, monthDigits))
        return false;
    if (s.ch(kDateSeparator)) {
        if (!s.number(year, yearDigits))
            return false;
        if (yearDigits <= 2) {
            // Places a one- or two-digit year in the hundred years that start 50 years back. With
            // 2024 as the current year the base is 1974: 80 becomes 1980, while 30 first becomes
            // 1930, lies below the base and moves to 2030.
            const int centuryBase = CurrentYear() - 50;
            year += centuryBase / 100 * 100;
            if (year < centuryBase)
                year += 100;
        }
        s.ch(kDateSeparator);
    } else {
        year = CurrentYear();
    }
    return TryEncodeDate(year, month, day, out);
}

// Reads an hour with optional minutes, seconds and fraction; an hour alone is enough and the rest
// stay zero. Each separator taken must be followed by its number.
bool ScanTime(Scanner& s, TDateTime& out)
{
    int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
    if (!s.number(hour, digits))
        return false;
    if (s.ch(kTimeSeparator)) {
        if (!s.number(minute, digits))
            return false;
        if (s.ch(kTimeSeparator)) {
            if (!s.number(second, digits))
                return false;
            // Both the configured decimal separator and a plain dot may introduce the fraction.
            if ((s.ch(kDecimalSeparator) || s.ch('.')) && !s.fraction(msec))
                return false;
        }
    }
    return TryEncodeTime(hour, minute, second, msec, out);
}

// The whole text as one value of the scanner's kind; `out` is left as it was when it is not.
bool ScanWhole(std::string_view text, bool (*scan)(Scanner&, TDateTime&), TDateTime& out)
{
    Scanner s(text);
    // Scans into a local value, since the scan may succeed and the text still hold something after
    // it.
    TDateTime value = 0;
    if (!scan(s, value) || !s.atEnd())
        return false;
    out = value;
    return true;
}

// ---------------------------------------------------------------------------------------------
// printf-style formatting

// The "C" locale for the calling thread while a text is formatted, so that a locale set by the
// process (Qt sets the user's) never changes a digit or a separator.
class CLocaleScope
{
public:
    CLocaleScope()
    {
        // Created once, on first use, and shared by all later scopes; it is not freed. uselocale()
        // affects the calling thread only, so other threads keep their locale.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (cLocale)
            m_previous = uselocale(cLocale);
    }
    ~CLocaleScope()
    {
        // Null when the "C" locale could not be created or set; then there is nothing to restore.
        if (m_previous)
            uselocale(m_previous);
    }
    // A copy would restore the previous locale a second time, possibly in the middle of another
    // scope.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous = nullptr;
};

// Formats one argument with a one-directive spec. The type T must be the one the spec's conversion
// expects, as snprintf cannot check it.
template <typename T> void AppendPiece(std::string& out, const std::string& spec, T value)
{
    char buf[256];
    const int n = std::snprintf(buf, sizeof buf, spec.c_str(), value);
    // snprintf reports an encoding error with a negative result; the piece then adds nothing.
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<size_t>(n));
        return;
    }
    // `n` is the full length needed without the terminator, so the second pass gets one byte more,
    // which the resize then drops.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    big.resize(static_cast<size_t>(n));
    out += big;
}

// The argument size named by a directive's length letters. It decides which type is taken from the
// argument list.
enum class Length
{
    None,
    Char,
    Short,
    Long,
    LongLong,
    IntMax,
    Size,
    PtrDiff,
    LongDouble,
};

int ClampField(long long v)
{
    // Limits only from above; callers pass values that are not negative.
    return static_cast<int>(std::min<long long>(v, kMaxFieldWidth));
}

// Reads a run of digits and moves `p` past it. The value is capped at every step, so 99999999 ends
// as 65536 and no digit count can overflow; no digits at all give 0.
long long ParseDigits(const char*& p)
{
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = std::min<long long>(v * 10 + (*p - '0'), kMaxFieldWidth);
        ++p;
    }
    return v;
}

// Takes one signed argument of the given length and widens it to long long. The list comes by
// reference so that the caller's position moves on with it.
long long SignedArg(Length len, va_list& ap)
{
    switch (len) {
    case Length::Char:
        // Variadic arguments narrower than int arrive promoted, so they are read as int and then
        // cut back: 300 with "hh" becomes 44.
        return static_cast<signed char>(va_arg(ap, int));
    case Length::Short:
        return static_cast<short>(va_arg(ap, int));
    case Length::Long:
        return va_arg(ap, long);
    case Length::LongLong:
        return va_arg(ap, long long);
    case Length::IntMax:
        return static_cast<long long>(va_arg(ap, intmax_t));
    case Length::Size:
        return static_cast<long long>(va_arg(ap, ssize_t));
    case Length::PtrDiff:
        return static_cast<long long>(va_arg(ap, ptrdiff_t));
    default:
        return va_arg(ap, int);
    }
}

// The unsigned counterpart of SignedArg; here the cut keeps the low bits without a sign, so
// 0xFFFFFFFF with "hh" becomes 255.
unsigned long long UnsignedArg(Length len, va_list& ap)
{
    switch (len) {
    case Length::Char:
        return static_cast<unsigned char>(va_arg(ap, unsigned int));
    case Length::Short:
        return static_cast<unsigned short>(va_arg(ap, unsigned int));
    case Length::Long:
        return va_arg(ap, unsigned long);
    case Length::LongLong:
        return va_arg(ap, unsigned long long);
    case Length::IntMax:
        return static_cast<unsigned long long>(va_arg(ap, uintmax_t));
    case Length::Size:
        return va_arg(ap, size_t);
    case Length::PtrDiff:
        return static_cast<unsigned long long>(va_arg(ap, ptrdiff_t));
    default:
        return va_arg(ap, unsigned int);
    }
}

// The length letters; "h" and "l" name another length when they come twice.
struct LengthLetter
{
    char Letter;
    Length Once;
    // None marks a letter without a doubled form; its second occurrence is left in the format and
    // read as the conversion.
    Length Twice;
};
constexpr LengthLetter kLengthLetters[] = {
    { 'h', Length::Short, Length::Char },
    { 'l', Length::Long, Length::LongLong },
    { 'q', Length::LongLong, Length::None },
    { 'j', Length::IntMax, Length::None },
    { 'z', Length::Size, Length::None },
    { 'Z', Length::Size, Length::None },
    { 't', Length::PtrDiff, Length::None },
    { 'L', Length::LongDouble, Length::None },
};

// Consumes the length letters at `p`, if there are some, and leaves `p` on the conversion
// character.
Length ParseLength(const char*& p)
{
    for (const LengthLetter& l : kLengthLetters) {
        if (*p != l.Letter)
            continue;
        ++p;
        if (l.Twice != Length::None && *p == l.Letter) {
            ++p;
            return l.Twice;
        }
        return l.Once;
    }
    return Length::None;
}

// Replaces the first dot at or after `from` only. Starting there protects dots in text written
// earlier; a result without a dot, such as "inf", stays as it is.
void ReplaceDecimalPoint(std::string& text, size_t from, char separator)
{
    if (separator == '.')
        return;
    const size_t dot = text.find('.', from);
    if (dot != std::string::npos)
        text[dot] = separator;
}

// Delphi's scientific form of a "%.15G" text: no '+' and no leading zeros in the exponent.
std::string DelphiExponent(std::string text)
{
    const size_t e = text.find('E');
    if (e == std::string::npos)
        return text;
    size_t digits = e + 1;
    std::string sign;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) {
        if (text[digits] == '-')
            sign = "-";
        ++digits;
    }
    // Stops before the last digit, so "1E-07" becomes "1E-7" and an exponent of all zeros keeps
    // one.
    while (digits + 1 < text.size() && text[digits] == '0')
        ++digits;
    return text.substr(0, e + 1) + sign + text.substr(digits);
}

} // namespace

std::string FormatDateTime(std::string_view format, TDateTime value)
{
    SYSTEMTIME st;
    // A value that cannot be broken into fields gives an empty text.
    if (!DateTimeToSystemTime(value, st))
        return {};
    std::string out;
    AppendDateTime(out, format.empty() ? std::string_view("c") : format, st, 0);
    return out;
}

std::string DateToStr(TDateTime value)
{
    return FormatDateTime("ddddd", value);
}

std::string TimeToStr(TDateTime value)
{
    return FormatDateTime("tt", value);
}

std::string DateTimeToStr(TDateTime value)
{
    return FormatDateTime("c", value);
}

bool TryStrToDate(std::string_view text, TDateTime& out)
{
    return ScanWhole(text, ScanDate, out);
}

bool TryStrToTime(std::string_view text, TDateTime& out)
{
    return ScanWhole(text, ScanTime, out);
}

bool TryStrToDateTime(std::string_view text, TDateTime& out)
{
    Scanner s(text);
    TDateTime date = 0, time = 0;
    // A date alone counts as a full value with time zero; otherwise a time must follow and end the
    // text.
    if (ScanDate(s, date) && (s.atEnd() || (ScanTime(s, time) && s.atEnd()))) {
        out = ComposeDateTime(date, time);
        return true;
    }
    // The failed date attempt has moved the position, so the text is read again from the start as
    // a time alone.
    s.reset();
    if (ScanTime(s, time) && s.atEnd()) {
        out = time;
        return true;
    }
    return false;
}

// Formats like vsnprintf, but builds the result piece by piece and writes `decimalSeparator` in
// floating-point numbers. A null format gives an empty text. The argument types must match the
// directives, as with printf.
std::string VFormat(char decimalSeparator, const char* format, va_list args)
{
    std::string out;
    if (!format)
        return out;
    CLocaleScope cLocale;
    va_list ap;
    // Works on a copy, which leaves the caller's list untouched. A local variable is also needed
    // for the helpers' va_list&, because a va_list parameter may have decayed to a pointer.
    va_copy(ap, args);
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            const char* next = std::strchr(p, '%');
            const size_t n = next ? static_cast<size_t>(next - p) : std::strlen(p);
            out.append(p, n);
            p += n;
            continue;
        }
        // Remembers the percent sign, so that a directive that is not understood can be copied out
        // as written.
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        // The directive is rebuilt here: flags, width and precision are carried over, while the
        // length is left out and set again to fit the widened argument.
        std::string spec = "%";
        for (; *p && std::strchr("-+ #0'I", *p); ++p) {
            if (*p != '\'' && *p != 'I') // no locale grouping or locale digits
                spec += *p;
        }
        if (*p == '*') {
            ++p;
            // A negative width argument means left alignment, as in printf. Holding it as long
            // long lets even the smallest int be negated without overflow.
            const long long width = va_arg(ap, int);
            if (width < 0)
                spec += '-';
            spec += std::to_string(ClampField(width < 0 ? -width : width));
        } else if (*p >= '0' && *p <= '9') {
            spec += std::to_string(ClampField(ParseDigits(p)));
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                ++p;
                const int precision = va_arg(ap, int);
                if (precision >= 0) // a negative precision counts as none
                    spec += "." + std::to_string(ClampField(precision));
            } else {
                // A dot with no digits after it means precision 0, which is what ParseDigits
                // returns there.
                spec += "." + std::to_string(ClampField(ParseDigits(p)));
            }
        }
        const Length len = ParseLength(p);
        const char conv = *p;
        // The format ended inside a directive; its text is copied as it stands.
        if (conv == '\0') {
            out.append(start);
            break;
        }
        ++p;
        switch (conv) {
        case 'd':
        case 'i':
            // SignedArg has already widened the value, so the spec is given "ll" whatever the
            // original length: "%5hd" runs as "%5lld".
            AppendPiece(out, spec + "lld", SignedArg(len, ap));
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            AppendPiece(out, spec + "ll" + conv, UnsignedArg(len, ap));
            break;
        case 'c':
            if (len == Length::Long)
                AppendPiece(out, spec + "lc", va_arg(ap, wint_t));
            else
                AppendPiece(out, spec + "c", va_arg(ap, int));
            break;
        case 's':
            if (len == Length::Long)
                AppendPiece(out, spec + "ls", va_arg(ap, const wchar_t*));
            else
                AppendPiece(out, spec + "s", va_arg(ap, const char*));
            break;
        case 'p':
            AppendPiece(out, spec + "p", va_arg(ap, void*));
            break;
        // Writes nothing through the pointer, but still takes it from the list so that later
        // directives get their own arguments.
        case 'n':
            (void)va_arg(ap, void*);
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            // Marks where this number begins, so that only its own dot is replaced.
            const size_t from = out.size();
            if (len == Length::LongDouble)
                AppendPiece(out, spec + "L" + conv, va_arg(ap, long double));
            else
                AppendPiece(out, spec + conv, va_arg(ap, double));
            ReplaceDecimalPoint(out, from, decimalSeparator);
            break;
        }
        default:
            // An unknown conversion is copied out and takes no argument of its own, though a '*'
            // in it has already taken one.
            out.append(start, static_cast<size_t>(p - start));
            break;
        }
    }
    va_end(ap);
    return out;
}

std::string Format(const char* format, ...)
{
    // Numbers get kDecimalSeparator here; CFormat differs only in using a dot.
    va_list args;
    va_start(args, format);
    std::string out = VFormat(kDecimalSeparator, format, args);
    va_end(args);
    return out;
}

std::string CFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = VFormat('.', format, args);
    va_end(args);
    return out;
}

std::string IntToText(long long value)
{
    return std::to_string(value);
}

std::string FloatToStr(double value)
{
    // These cases are settled first, as to_chars would write "nan" and "inf" in lower case.
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0"; // also for -0
    char buf[64];
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives 0.3. to_chars takes no notice
    // of the locale, so no CLocaleScope is needed.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string text(buf, r.ptr);
    // DelphiExponent looks for a capital E, so this must come before it.
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c == 'e' ? 'E' : c; });
    text = DelphiExponent(std::move(text));
    ReplaceDecimalPoint(text, 0, kDecimalSeparator);
    return text;
}

std::string FloatToStrFixed(double value, int decimals)
{
    // Rounding follows the stored binary value: 1.005 with two decimals ends in 00, as it lies
    // just below. FormatFloat rounds the written digits and ends in 01.
    return Format("%1.*f", std::clamp(decimals, 0, 18), value);
}

std::string FormatFloat(std::string_view pattern, double value)
{
    // Without a pattern, or for infinity and NaN, there are no digits to place.
    if (pattern.empty() || !std::isfinite(value))
        return FloatToStr(value);

    // The digit places: how many before and after the separator, and how many must print.
    int intPlaces = 0, minInt = 0, fracPlaces = 0, minFrac = 0;
    bool afterPoint = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            const size_t close = pattern.find(c, i + 1);
            // Skips quoted text, so that a 0 or # inside it is not counted as a place.
            i = close == std::string_view::npos ? pattern.size() : close;
        } else if (c == '.') {
            afterPoint = true;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++fracPlaces;
                // The last 0 after the point sets the least number of decimals: "0.0#" gives 1 and
                // "0.#0" gives 2.
                if (c == '0')
                    minFrac = fracPlaces;
            } else {
                ++intPlaces;
                // From the first 0 on, every integer place must print, # included, so "#0#" needs
                // two digits.
                if (c == '0' && minInt == 0)
                    minInt = 1;
                else if (minInt > 0)
                    ++minInt;
            }
        }
    }

    // The shortest decimal text of the value, rounded half away from zero as written (2.5 gives 3
    // and 1.0005 gives 1.001 with three places, where the binary value lies just below).
    char buf[512];
    // The buffer holds the extremes of a double in fixed form: 309 integer digits at the large
    // end, and some 324 decimals at the small end.
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    const std::string_view exact(buf, static_cast<size_t>(written.ptr - buf));
    const size_t point = exact.find('.');
    std::string intDigits(exact.substr(0, point));
    std::string fracDigits(point == std::string_view::npos ? std::string_view() : exact.substr(point + 1));
    if (static_cast<int>(fracDigits.size()) > fracPlaces) {
        const bool up = fracDigits[static_cast<size_t>(fracPlaces)] >= '5';
        fracDigits.resize(static_cast<size_t>(fracPlaces));
        // Integer and decimal digits are joined so that a carry can cross the point. For 9.995
        // with two places, "999" turns into "000", gets a 1 in front, and is split again into "10"
        // and "00".
        std::string digits = intDigits + fracDigits;
        for (size_t i = digits.size(); up; --i) {
            // The carry ran out of digits. This test must come before the access to i - 1.
            if (i == 0) {
                digits.insert(0, 1, '1');
                break;
            }
            if (digits[i - 1] == '9') {
                digits[i - 1] = '0';
            } else {
                ++digits[i - 1];
                break;
            }
        }
        intDigits = digits.substr(0, digits.size() - fracDigits.size());
        fracDigits = digits.substr(intDigits.size());
    }
    while (static_cast<int>(fracDigits.size()) < fracPlaces)
        fracDigits += '0';
    // Judged after rounding, so -0.001 with "0.00" prints without a minus.
    const bool negative = value < 0 && (intDigits + fracDigits).find_first_not_of('0') != std::string::npos;
    // Drops leading zeros, a lone 0 too; with no other digit the search yields npos, and the
    // minimum then erases everything. The padding below brings back the zeros the pattern demands.
    intDigits.erase(0, std::min(intDigits.find_first_not_of('0'), intDigits.size()));
    if (static_cast<int>(intDigits.size()) < minInt)
        intDigits.insert(0, static_cast<size_t>(minInt) - intDigits.size(), '0');
    while (static_cast<int>(fracDigits.size()) > minFrac && fracDigits.back() == '0')
        fracDigits.pop_back();

    // Integer place j (from the left) takes digit j + shift; the first place also takes the
    // digits before that.
    const int shift = static_cast<int>(intDigits.size()) - intPlaces;
    std::string out;
    int place = 0, fracPlace = 0;
    bool signPending = negative;
    // The minus is held back until the first digit or the decimal separator, so text in front of
    // the number comes before it: -5 with "(0)" gives "(-5)".
    const auto sign = [&] {
        if (signPending)
            out += '-';
        signPending = false;
    };
    afterPoint = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            const size_t close = std::min(pattern.find(c, i + 1), pattern.size());
            out.append(pattern.substr(i + 1, close - i - 1));
            i = close;
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
            // With no decimals left the separator is dropped as well: 3 with "0.##" gives "3".
            if (!fracDigits.empty()) {
                sign();
                out += kDecimalSeparator;
            }
        } else if ((c == '0' || c == '#') && afterPoint) {
            if (fracPlace < static_cast<int>(fracDigits.size()))
                out += fracDigits[static_cast<size_t>(fracPlace)];
            ++fracPlace;
        } else if (c == '0' || c == '#') {
            const int from = place == 0 ? 0 : place + shift;
            const int to = place + shift + 1;
            // A place to the left of the number's first digit has nothing to print.
            if (to > std::max(from, 0)) {
                sign();
                out.append(
                    intDigits, static_cast<size_t>(std::max(from, 0)), static_cast<size_t>(to - std::max(from, 0)));
            }
            ++place;
        } else if (c != '.') {
            // Other characters are copied, but a second dot in the pattern prints nothing.
            out += c;
        }
    }
    return out;
}

bool TryStrToFloat(std::string_view text, double& out)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);

    // sign? digits* [sep digits*] [e sign? digits+], with at least one mantissa digit.
    std::string normal;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        // A leading plus is dropped, because from_chars refuses it.
        if (text[i] == '-')
            normal += '-';
        ++i;
    }
    size_t mantissaDigits = 0;
    const auto digitsRun = [&](size_t& count) {
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            normal += text[i++];
            ++count;
        }
    };
    digitsRun(mantissaDigits);
    // Comma and dot are both accepted, whatever kDecimalSeparator is.
    if (i < text.size() && (text[i] == ',' || text[i] == '.')) {
        // A missing side is filled with a zero: ".5" becomes "0.5" and "5." becomes "5.0". A
        // separator alone is still refused below, since the added zeros are not counted.
        if (mantissaDigits == 0)
            normal += '0';
        normal += '.';
        ++i;
        const size_t before = mantissaDigits;
        digitsRun(mantissaDigits);
        if (mantissaDigits == before)
            normal += '0';
    }
    if (mantissaDigits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            normal += text[i++];
        size_t exponentDigits = 0;
        digitsRun(exponentDigits);
        if (exponentDigits == 0)
            return false;
    }
    // Whatever is left over, such as a unit or a second separator, makes the text invalid.
    if (i != text.size())
        return false;

    double value = 0;
    const auto r = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    // Also refuses values outside the range of a double, such as 1e999; `out` then keeps its old
    // value.
    if (r.ec != std::errc() || r.ptr != normal.data() + normal.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

} // namespace core
