/*
 * Checks the conversion of dates, times and numbers to text and back, in the Russian regional form
 * with a decimal comma and, for CFormat, with a point. Most tests run a table of inputs through
 * one function, and the parsers are also fed the formatters' own output to show that the two
 * agree. The last test repeats a mixed set of conversions under several process locales, using
 * CommaLocale to get one with a decimal comma, and expects the same text each time.
 */
#include "core/format.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

// POSIX leaves it to the program to declare this variable; posix_spawnp below passes it on, so
// localedef gets the environment of the test.
extern char** environ;

using namespace core;

namespace {

// 2024-03-05 (a Tuesday) 09:05:07.045
TDateTime Sample()
{
    return EncodeDateTime(2024, 3, 5, 9, 5, 7, 45);
}

// Gives the date expected from a text without a year, such as "5.3", which the parser completes
// with the current year.
TDateTime CurrentYearDate(int month, int day)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(Now(), y, m, d);
    return EncodeDate(y, month, day);
}

// Puts the process into a Russian locale (decimal comma, as Qt does with the user's locale), compiling
// it into a private folder when the system has none installed; restores "C" at the end.
class CommaLocale
{
public:
    // Tries the installed locale first and compiles one only if that fails. Whatever goes wrong on
    // the way, the object stays usable and active() returns false, so a caller has to ask before
    // relying on the comma.
    CommaLocale()
    {
        if (trySet())
            return;
        char pattern[] = "/tmp/holter-locale-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        m_dir = pattern;
        // The folder bears the locale's name because setlocale looks for a folder of that name
        // under LOCPATH.
        const std::string target = m_dir + "/ru_RU.UTF-8";
        const char* argv[] = { "localedef", "-i", "ru_RU", "-f", "UTF-8", target.c_str(), nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output and error of localedef go to /dev/null, which keeps its messages out of
        // the test output.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // There is a process to wait for only if the start succeeded. The exit status isn't
        // examined, since the second trySet shows whether a usable locale came out.
        if (posix_spawnp(&pid, "localedef", &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
        }
        posix_spawn_file_actions_destroy(&actions);
        // Has to be set before the next setlocale call, which reads it to find the compiled
        // locale.
        setenv("LOCPATH", m_dir.c_str(), 1);
        trySet();
    }
    // Returns to "C" in any case, but removes LOCPATH and the folder only if the constructor made
    // one.
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, "C");
        if (!m_dir.empty()) {
            unsetenv("LOCPATH");
            // With an error code remove_all reports a failure there instead of throwing out of the
            // destructor.
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
        }
    }
    bool active() const { return m_active; }

private:
    bool trySet()
    {
        // A locale that can be set but has another decimal mark doesn't count as active, because
        // the comma is what the test needs.
        m_active = std::setlocale(LC_ALL, "ru_RU.UTF-8") && std::string(std::localeconv()->decimal_point) == ",";
        return m_active;
    }

    // Empty as long as no private folder was made; the destructor takes this as the sign that
    // there is nothing to undo but the locale.
    std::string m_dir;
    bool m_active = false;
};

} // namespace

TEST(FormatDateTime, DelphiSpecifiers)
{
    struct Case
    {
        const char* format;
        const char* text;
    };
    // In the sample the month is 3 and the minute 5, so each row with mm shows which of the two
    // was taken. The last rows cover the lenient cases: an empty format works like "c", a quote
    // left open runs to the end, and unknown characters are copied.
    const Case cases[] = {
        { "dd.mm.yyyy", "05.03.2024" },
        { "d/m/yy", "5.3.24" },
        { "yyyymmdd", "20240305" },
        { "hh:nn:ss", "09:05:07" },
        { "h:n:s", "9:5:7" },
        { "hh:mm", "09:05" }, // mm right after hh is the minute
        { "hh:mm:ss", "09:05:07" },
        { "HH:NN", "09:05" },
        { "hh' ч 'mm", "09 ч 05" },
        { "mm", "03" },
        { "hh dd mm", "09 05 03" }, // another specifier in between: the month again
        { "dd.mm.yyyy hh:mm", "05.03.2024 09:05" },
        { "ddddd tt", "05.03.2024 09:05:07" },
        { "ddddd t", "05.03.2024 09:05" },
        { "ddddd tt '-' ", "05.03.2024 09:05:07 - " },
        { " ddddd tt", " 05.03.2024 09:05:07" },
        { "d mmm yyyy", "5 мар 2024" },
        { "mmmm", "Март" },
        { "ddd dddd", "Вт вторник" },
        { "dddddd", "5 марта 2024 г." },
        { "s.z", "7.45" },
        { "ss.zzz", "07.045" },
        { "c", "05.03.2024 09:05:07" },
        { "", "05.03.2024 09:05:07" },
        { "\"at\" hh", "at 09" },
        { "'open", "open" },
        { "x#", "x#" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, Sample()), c.text) << c.format;
}

TEST(FormatDateTime, EdgeValues)
{
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5)), "05.03.2024"); // midnight: no time
    // Half a second past midnight still counts as midnight for "c": the milliseconds alone don't
    // bring the time into the text.
    EXPECT_EQ(FormatDateTime("c", EncodeDateTime(2024, 3, 5, 0, 0, 0, 500)), "05.03.2024");
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss", 0.0), "30.12.1899 00:00:00");
    // In a negative value the whole part counts days back from 30.12.1899, but the fraction still
    // counts forward within the day. So -1.25 is one day back, 29.12.1899, plus 0.25 of a day,
    // 06:00.
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss", -1.25), "29.12.1899 06:00:00");
    // 1e-10 of a day is about 9 microseconds, so the value rounds up to midnight, and the carry
    // must reach the day, month and year as well.
    EXPECT_EQ(
        FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", EncodeDate(2024, 12, 31) + 1.0 - 1e-10), "01.01.2025 00:00:00.000");
    EXPECT_EQ(FormatDateTime("yyyy yy", EncodeDate(5, 1, 1)), "0005 05");
    // Values that stand for no date, such as NaN or one far out of range, give an empty text.
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy", std::nan("")), "");
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy", 1e12), "");

    EXPECT_EQ(DateToStr(Sample()), "05.03.2024");
    EXPECT_EQ(TimeToStr(Sample()), "09:05:07");
    EXPECT_EQ(DateTimeToStr(Sample()), "05.03.2024 09:05:07");
    EXPECT_EQ(TimeToStr(EncodeTime(23, 59, 59, 0)), "23:59:59");
}

TEST(ParseDateTime, Dates)
{
    struct Case
    {
        const char* text;
        TDateTime value;
    };
    // Spaces around the parts and a point after the year are accepted, and a missing year is the
    // current one.
    const Case good[] = {
        { "05.03.2024", EncodeDate(2024, 3, 5) },
        { " 5.3.2024 ", EncodeDate(2024, 3, 5) },
        { "05.03.2024.", EncodeDate(2024, 3, 5) },
        { "31 . 12 . 1975", EncodeDate(1975, 12, 31) },
        { "29.02.2024", EncodeDate(2024, 2, 29) },
        { "01.01.0001", EncodeDate(1, 1, 1) },
        { "5.3", CurrentYearDate(3, 5) },
    };
    for (const Case& c : good) {
        TDateTime v = -1;
        EXPECT_TRUE(TryStrToDate(c.text, v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    for (const char* bad : { "", " ", "32.01.2024", "29.02.2023", "05.13.2024", "00.01.2024", "05.03.20245",
             "05-03-2024", "05.03.2024x", "05.03.", "5", "05.03.2024 10:00", "..", "01.01.0000" }) {
        // The value 77 can't come from these texts, so finding it afterwards shows that a failed
        // parse leaves the caller's variable alone.
        TDateTime v = 77;
        EXPECT_FALSE(TryStrToDate(bad, v)) << bad;
        EXPECT_EQ(v, 77) << bad;
    }

    // Two-digit years: the first year not more than 50 years before the current one.
    int currentYear = 0, m = 0, d = 0;
    DecodeDate(Now(), currentYear, m, d);
    for (int yy : { 0, 24, 75, 99 }) {
        const int base = currentYear - 50;
        // Puts the two digits into the century of base and moves them on by 100 years if that
        // falls before base, so the year lies in base to base + 99. If the current year were 2030,
        // base would be 1980: 75 gives 1975, which is too early and becomes 2075, while 99 stays
        // 1999.
        int year = base / 100 * 100 + yy;
        if (year < base)
            year += 100;
        TDateTime v = 0;
        ASSERT_TRUE(TryStrToDate("01.06." + std::to_string(yy), v)) << yy;
        EXPECT_EQ(v, EncodeDate(year, 6, 1)) << yy;
    }
}

TEST(ParseDateTime, TimesAndDateTimes)
{
    struct Case
    {
        const char* text;
        TDateTime value;
    };
    // Minutes and seconds may be left out, and the fraction follows a comma or a point. It is a
    // decimal fraction, so ",5" means 500 milliseconds and not 5; a fourth digit is refused below.
    const Case goodTimes[] = {
        { "09:05:07", EncodeTime(9, 5, 7, 0) },
        { "9:5", EncodeTime(9, 5, 0, 0) },
        { "23", EncodeTime(23, 0, 0, 0) },
        { " 12:30:45,5 ", EncodeTime(12, 30, 45, 500) },
        { "12:30:45.123", EncodeTime(12, 30, 45, 123) },
        { "00:00:00", 0.0 },
    };
    for (const Case& c : goodTimes) {
        TDateTime v = -1;
        EXPECT_TRUE(TryStrToTime(c.text, v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    for (const char* bad :
        { "", "24:00", "12:60", "12:30:60", "12:", "12:30:45.1234", "12:30:45,", "ab", "-1:00", "12:30 x" }) {
        TDateTime v = 77;
        EXPECT_FALSE(TryStrToTime(bad, v)) << bad;
        EXPECT_EQ(v, 77) << bad;
    }

    // Either part may stand alone: a date means its midnight, and a time falls on day zero. The
    // row of 1899 is the reverse of the -1.25 case in the formatting test.
    const Case goodDateTimes[] = {
        { "05.03.2024 09:05:07", EncodeDateTime(2024, 3, 5, 9, 5, 7, 0) },
        { "05.03.2024", EncodeDate(2024, 3, 5) },
        { "29.12.1899 06:00", -1.25 },
        { "09:05", EncodeTime(9, 5, 0, 0) },
    };
    for (const Case& c : goodDateTimes) {
        TDateTime v = -1;
        EXPECT_TRUE(TryStrToDateTime(c.text, v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    // The date has to come first, and one bad part spoils the whole text.
    for (const char* bad : { "", "05.03.2024 25:00", "05.03.2024 x", "32.03.2024 10:00", "10:00 05.03.2024" }) {
        TDateTime v = 77;
        EXPECT_FALSE(TryStrToDateTime(bad, v)) << bad;
        EXPECT_EQ(v, 77) << bad;
    }

    // Every text written in the regional format reads back to the same second.
    for (TDateTime t = EncodeDate(1950, 1, 1) + 0.123; t < EncodeDate(2050, 1, 1); t += 97.3771) {
        TDateTime back = 0;
        ASSERT_TRUE(TryStrToDateTime(FormatDateTime("ddddd tt", t), back)) << t;
        // The texts are compared and not the values, because the format drops the milliseconds of
        // t.
        EXPECT_EQ(FormatDateTime("ddddd tt", back), FormatDateTime("ddddd tt", t));
    }
}

TEST(Format, PrintfConversions)
{
    EXPECT_EQ(Format("%2d:%2.2d:%2.2d", 0, 6, 15), " 0:06:15");
    EXPECT_EQ(Format("%2d:%2.2d:%2.2d", 30, 0, 0), "30:00:00");
    EXPECT_EQ(Format("%d-{%4.4d%2.2d%2.2d-%2.2d%2.2d}", 8, 2024, 3, 5, 9, 5), "8-{20240305-0905}");
    EXPECT_EQ(Format("[%02d:%02d:%02d.%03d]", 1, 2, 3, 4), "[01:02:03.004]");
    EXPECT_EQ(Format("%04X,%08X,%x,%o", 0xAB, 0xDEADBEEFu, 255u, 8u), "00AB,DEADBEEF,ff,10");
    EXPECT_EQ(Format("%s (%sот %s)", "Образцов", "ЭКГ ", "5 мар 2024"), "Образцов (ЭКГ от 5 мар 2024)");
    // A star takes the width from the arguments. In the next row a negative width, -4, means
    // left-aligned in 4 places, as in printf.
    EXPECT_EQ(Format("%-*s|", 6, "ab"), "ab    |");
    EXPECT_EQ(Format("%*d|", -4, 7), "7   |");
    EXPECT_EQ(Format("%.*f", -1, 0.5), "0,500000"); // a negative precision counts as none
    EXPECT_EQ(Format("%.3s", "abcdef"), "abc");
    EXPECT_EQ(Format("%c%c", 'o', 'k'), "ok");
    EXPECT_EQ(
        Format("%lld %llu", std::numeric_limits<long long>::min(), std::numeric_limits<unsigned long long>::max()),
        "-9223372036854775808 18446744073709551615");
    // The length letters narrow the value: 300 - 256 = 44 for hhd, and 70000 - 65536 = 4464 for
    // hu.
    EXPECT_EQ(Format("%zu %hhd %hu", size_t { 42 }, 300, 70000), "42 44 4464");
    // Every length letter takes an argument of its own width; a wide argument read as a narrow one
    // (or the other way round) would show in the value or in the argument after it.
    EXPECT_EQ(Format("%ld|%d", std::numeric_limits<long>::min(), 7), "-9223372036854775808|7");
    // The older letters q and Z are understood too, for long long and size_t. The trailing %d
    // would show the wrong number if an argument before it were taken with the wrong width.
    EXPECT_EQ(Format("%qd|%jd|%d", -5LL, std::intmax_t { -6 }, 7), "-5|-6|7");
    EXPECT_EQ(Format("%Zu|%td|%d", std::numeric_limits<size_t>::max(), std::ptrdiff_t { -8 }, 9),
        "18446744073709551615|-8|9");
    // Only the low bits stay: 16 of 0x12345 give 2345 and 8 of 0x1FF give ff, while lx keeps all
    // of its digits.
    EXPECT_EQ(Format("%hx|%hhx|%lx", 0x12345u, 0x1FFu, 0x123456789ABul), "2345|ff|123456789ab");
    EXPECT_EQ(Format("100%%"), "100%");
    EXPECT_EQ(Format("v1.%d", 2), "v1.2"); // points outside numbers stay
    EXPECT_EQ(Format("%s", "1.5"), "1.5");
    int written = 5;
    EXPECT_EQ(Format("ab%ncd", &written), "abcd");
    EXPECT_EQ(written, 5); // %n stores nothing
    // A width of ten million doesn't produce ten million characters: the result ends at 65536.
    EXPECT_EQ(Format("%10000000d", 1).size(), 65536u);
    EXPECT_EQ(Format(nullptr), "");
}

TEST(Format, DecimalSeparators)
{
    struct Case
    {
        const char* format;
        double value;
        const char* regional;
        const char* c;
    };
    const Case cases[] = {
        { "%1.1f%%", 12.5, "12,5%", "12.5%" },
        { "%1.2f", 0.25, "0,25", "0.25" },
        { "%1.0f%%", 99.6, "100%", "100%" },
        { "%g мм/сек", 12.5, "12,5 мм/сек", "12.5 мм/сек" },
        { "%g мм/сек", 25, "25 мм/сек", "25 мм/сек" },
        { "%+.2f", 1.5, "+1,50", "+1.50" },
        { "%08.3f", -3.14159, "-003,142", "-003.142" },
        { "%e", 1234.5, "1,234500e+03", "1.234500e+03" },
        { "< %1.1f%%", 0.1, "< 0,1%", "< 0.1%" },
    };
    // Both functions get the same format and value, so the two results may differ only in the
    // decimal mark. Where no fraction is printed, as for 99.6 with "%1.0f%%", they are equal.
    for (const Case& c : cases) {
        EXPECT_EQ(Format(c.format, c.value), c.regional) << c.format;
        EXPECT_EQ(CFormat(c.format, c.value), c.c) << c.format;
    }
    EXPECT_EQ(Format("%1.*f", 2, 135.271), "135,27");
    EXPECT_EQ(Format("%Lf", 1.5L), "1,500000");
}

TEST(Format, NumbersToText)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // Numbers are written with up to 15 significant digits, which turns 0.1 + 0.2 into 0,3 and
    // hides the binary remainder. 123456789012345 has just 15 digits and is written out, whereas
    // 1e15 would need 16 and gets an exponent; at the small end the change comes between 0.0001
    // and 0.00001. Negative zero loses its sign.
    const Case cases[] = {
        { 0.0, "0" },
        { -0.0, "0" },
        { 12.5, "12,5" },
        { 0.1, "0,1" },
        { 0.1 + 0.2, "0,3" },
        { 1.0 / 3.0, "0,333333333333333" },
        { 100.0, "100" },
        { -2.5, "-2,5" },
        { 123456789012345.0, "123456789012345" },
        { 1e15, "1E15" },
        { 0.0001, "0,0001" },
        { 0.00001, "1E-5" },
        { 1.5e-7, "1,5E-7" },
        { 1e300, "1E300" },
        { std::nan(""), "NAN" },
        { std::numeric_limits<double>::infinity(), "INF" },
        { -std::numeric_limits<double>::infinity(), "-INF" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;

    EXPECT_EQ(FloatToStrFixed(2, 1), "2,0");
    EXPECT_EQ(FloatToStrFixed(135.27, 1), "135,3");
    EXPECT_EQ(FloatToStrFixed(0.12, 2), "0,12");
    // A negative number of decimals counts as zero.
    EXPECT_EQ(FloatToStrFixed(2.4, -1), "2");
    EXPECT_EQ(IntToText(0), "0");
    EXPECT_EQ(IntToText(-1234567), "-1234567");
    EXPECT_EQ(IntToText(std::numeric_limits<long long>::max()), "9223372036854775807");
}

// Delphi's digit-place patterns as the charts use them: '0' always prints, '#' only when needed,
// '.' becomes the decimal comma and disappears with an empty fraction; all else is literal.
TEST(Format, FormatFloatPatterns)
{
    struct Case
    {
        const char* pattern;
        double value;
        const char* text;
    };
    // Two rows to trace: 9.96 with one optional decimal rounds to 10.0, whose fraction is empty,
    // so the comma goes too and "10" remains. And 2.5 with no decimals gives 3, where printf would
    // round to the even 2.
    const Case cases[] = {
        // the percent sign is text: no scaling
        { "###0.#%", 12.5, "12,5%" },
        { "###0.#%", 12.04, "12%" },
        { "###0.#%", 0, "0%" },
        { "###0.###", 0.1234, "0,123" },
        { "###0.###", 2.5, "2,5" },
        // half away from zero
        { "###0.###", -1.0005, "-1,001" },
        // integer digits beyond the places are kept
        { "###0.###", 123456.7, "123456,7" },
        { " ##0.##%  ", 7.456, " 7,46%  " },
        { " ##0.##%  ", 100, " 100%  " },
        { "###0", 2.5, "3" },
        // the carry reaches the integer digits
        { "###0.#", 9.96, "10" },
        // no sign on a value that rounds to zero
        { "###0", -0.4, "0" },
        { "###0%", 99.6, "100%" },
        { " ###0.00 ", 0.1, " 0,10 " },
        { " ###0.00 ", 0.4, " 0,40 " },
        { "00.0", 3.14159, "03,1" },
        // no '0' place before the point: no leading zero
        { "#.##", 0.5, ",5" },
        { "#", 0, "" },
        { "#.##", -0.5, "-,5" },
        // quoted text is copied without its quotes
        { "'x='0", 4, "x=4" },
        // an empty pattern is FloatToStr
        { "", 1.5, "1,5" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
    // Values that aren't finite ignore the pattern and give the same words as FloatToStr.
    EXPECT_EQ(FormatFloat("###0.#", std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FormatFloat("###0.#", -std::numeric_limits<double>::infinity()), "-INF");
}

TEST(Format, ParsingNumbers)
{
    struct Case
    {
        const char* text;
        double value;
    };
    // A comma and a point both work as the decimal mark, and digits may be missing on one side of
    // it.
    const Case good[] = {
        { "12,5", 12.5 },
        { "12.5", 12.5 },
        { " -3 ", -3 },
        { "+4", 4 },
        { "1e3", 1000 },
        { "1,5E-2", 0.015 },
        { ",5", 0.5 },
        { "5,", 5 },
        { "-0", 0 },
        { "135,27", 135.27 },
    };
    for (const Case& c : good) {
        double v = -1;
        EXPECT_TRUE(TryStrToFloat(c.text, v)) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    // The C function strtod would accept "inf", "nan" and "0x10"; here they are errors, as are two
    // decimal marks, a space between digits, an exponent without digits and 1e400, which exceeds
    // the range of double.
    for (const char* bad : { "", " ", "-", ",", "1,2,3", "1,2.3", "1 000", "abc", "1e", "1e+", "inf", "nan", "0x10",
             "1e400", "12,5 мм", "--1", "+-1" }) {
        double v = 77;
        EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
        EXPECT_EQ(v, 77) << bad;
    }
    // Every regional text reads back to the value it came from.
    for (int i = -300; i <= 300; ++i) {
        // The exponent runs from -30 to 30 in steps of a tenth, and odd steps are negative, so
        // plain and exponent forms are both met with either sign.
        const double x = std::pow(10.0, i / 10.0) * (i % 2 ? -1.2345678901234 : 9.87654321);
        double back = 0;
        ASSERT_TRUE(TryStrToFloat(FloatToStr(x), back)) << x;
        // The tolerance is relative because the text holds 15 significant digits: rounding there
        // changes a value by at most 5e-15 of its size.
        EXPECT_NEAR(back, x, std::abs(x) * 1e-14) << x;
    }
}

TEST(Format, TextsDoNotDependOnTheProcessLocale)
{
    // Gathers the results of formatters and parsers in one text, so a single comparison per locale
    // covers them all. A parser that fails shows up as "parse failed" at the end.
    const auto texts = [] {
        double parsed = 0;
        TDateTime date = 0;
        const bool ok = TryStrToFloat("12,5", parsed) && TryStrToDateTime("05.03.2024 09:05:07", date);
        return Format("%1.2f|%g|%d", 1234.5, 0.5, 1000000) + CFormat("|%1.2f", 1234.5) + "|" + FloatToStr(1234.5) + "|"
            + FormatDateTime("ddddd tt d mmm yyyy", Sample()) + "|" + FloatToStrFixed(parsed, 1) + "|"
            + (ok ? DateTimeToStr(date) : "parse failed");
    };
    const std::string expected
        = "1234,50|0,5|1000000|1234.50|1234,5|05.03.2024 09:05:07 5 мар 2024|12,5|05.03.2024 09:05:07";
    EXPECT_EQ(texts(), expected);

    ASSERT_TRUE(std::setlocale(LC_ALL, "C.UTF-8"));
    EXPECT_EQ(texts(), expected);
    // Back to "C" first, so the comma locale is set from the same state the test began with.
    std::setlocale(LC_ALL, "C");

    // Lives until the end of the test, also when it is skipped, and its destructor then restores
    // "C" for the tests that follow.
    CommaLocale russian;
    if (!russian.active())
        GTEST_SKIP() << "no locale with a decimal comma could be set (package 'locales' missing)";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5"); // the process really formats with a comma now
    EXPECT_EQ(texts(), expected);
}
