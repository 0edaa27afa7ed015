#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fileio.h"

class TPcpProtocol;

// Reading the files of BP monitors and of their programs (".pcp", ".rpt", ".xla", ".bpm"/".bpa"):
// the bytes of a regular file, and the small text rules shared by the text readers.
namespace abpm {

// Largest text file the text readers take: far above any monitor's report or table (a report's
// longest field is the 64 KiB conclusion, its longest list 300 measurement lines).
inline constexpr size_t kMaxMonitorTextBytes = 16u * 1024 * 1024;

// Splits a text into lines as the Windows string list does: each CR, LF or CR LF ends a line;
// a text that ends with a line break has no empty last line; LF CR is two breaks.
std::vector<std::string_view> SplitLines(std::string_view text);

// A monitor's text file whole, up to kMaxMonitorTextBytes, each zero byte read as a blank: a stray
// zero would end the text for the string list and lose every later line. False when it cannot be
// read.
bool ReadMonitorText(const std::string& fileName, std::string& content);

// The text without leading and trailing blanks and control characters (bytes up to 0x20).
std::string_view TrimBlanks(std::string_view text);

// The decimal integer at the start of a text: leading blanks, then an optional sign, then digits
// up to the first other character; no digits give 0. Saturates at the 32-bit range.
int32_t LeadingNumber(std::string_view text);

// A text that is one whole decimal number (an optional sign, then only digits, no blanks) into
// `out`; false (out untouched) otherwise or beyond the 32-bit range.
bool WholeNumber(std::string_view text, int32_t& out);

// Measurement times of a monitor's lists are minutes of the day with no date. A time that steps
// back moves on to the next day, and the day count keeps running: 23:50, 00:10, 23:40, 00:30 give
// 1430, 1450, 2860, 2910.
class TMinuteClock
{
public:
    int32_t Next(int32_t minuteOfDay);

private:
    int32_t m_previous = 0;
    int32_t m_dayOffset = 0;
};

// What every text reader starts from: the protocol image it fills, cleared first, and the lines of
// the monitor's text, which look into the text the reader keeps.
class TMonitorTextReader
{
public:
    explicit TMonitorTextReader(TPcpProtocol& image);

    // Clears the image and reads the file into lines (ReadMonitorText, SplitLines); false when the
    // file cannot be read.
    bool load(const std::string& fileName);

protected:
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    std::string_view line(int i) const { return m_lines[static_cast<size_t>(i)]; }

    TPcpProtocol& m_image;
    std::vector<std::string_view> m_lines;

private:
    std::string m_text;
};

} // namespace abpm
