/*
 * Turns a monitor's text file into lines and numbers for the text readers.
 * TMonitorTextReader::load empties the image, reads the bytes and splits them into views;
 * LeadingNumber and WholeNumber share one digit scanner and differ in how strict they are.
 * TMinuteClock remembers its last result, so times must be passed in list order, with a fresh
 * clock for each list.
 */
#include "abpm/monitorfile.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "abpm/pcpprotocol.h"

namespace abpm {

bool ReadMonitorText(const std::string& fileName, std::string& content)
{
    if (!core::ReadWholeFile(fileName, kMaxMonitorTextBytes, content))
        return false;
    std::replace(content.begin(), content.end(), '\0', ' ');
    return true;
}

TMonitorTextReader::TMonitorTextReader(TPcpProtocol& image)
    : m_image(image)
{
}

bool TMonitorTextReader::load(const std::string& fileName)
{
    m_image.Clear();
    // The old views look into m_text, so they are dropped before it is rewritten; a failed load
    // therefore leaves no lines.
    m_lines.clear();
    if (!ReadMonitorText(fileName, m_text))
        return false;
    m_lines = SplitLines(m_text);
    return true;
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
        if (pos < text.size() && text[pos] == '\r')
            ++pos;
        if (pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return lines;
}

std::string_view TrimBlanks(std::string_view text)
{
    // The cast matters where char is signed: bytes from 0x80 up, such as Cyrillic letters, would
    // be negative and be trimmed as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    size_t first = 0;
    while (first < text.size() && blank(text[first]))
        ++first;
    size_t last = text.size();
    while (last > first && blank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits from `pos` on; false when there is none. Saturates beyond the 32-bit range.
bool readDigits(std::string_view text, size_t& pos, bool negative, int64_t& value, bool& overflow)
{
    const size_t start = pos;
    value = 0;
    overflow = false;
    // The negative side reaches one further, to 2147483648. As value is cut back to the limit
    // after each digit, the 64-bit product cannot overflow, however long the number.
    const int64_t limit
        = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min()) : std::numeric_limits<int32_t>::max();
    while (pos < text.size() && isDigit(text[pos])) {
        value = value * 10 + (text[pos] - '0');
        if (value > limit) {
            value = limit;
            overflow = true;
        }
        ++pos;
    }
    if (negative)
        value = -value;
    return pos > start;
}

// An optional sign and the digits after it, from `pos` on; false when there is no digit.
bool readSignedDigits(std::string_view text, size_t& pos, int64_t& value, bool& overflow)
{
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    return readDigits(text, pos, negative, value, overflow);
}

} // namespace

int32_t LeadingNumber(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    int64_t value = 0;
    bool overflow = false;
    if (!readSignedDigits(text, pos, value, overflow))
        return 0;
    return static_cast<int32_t>(value);
}

bool WholeNumber(std::string_view text, int32_t& out)
{
    size_t pos = 0;
    int64_t value = 0;
    bool overflow = false;
    if (!readSignedDigits(text, pos, value, overflow) || overflow || pos != text.size())
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

int32_t TMinuteClock::Next(int32_t minuteOfDay)
{
    int64_t minutes = static_cast<int64_t>(minuteOfDay) + m_dayOffset;
    // The comparison is with the last result, not the last minute of the day: after 2860 with an
    // offset of 1440, 00:30 gives 1470, which is earlier, so the offset becomes 2880 and the
    // result 2910. Equal times stay on the same day. The upper bound keeps the offset from
    // overflowing.
    if (minutes < m_previous && m_dayOffset <= std::numeric_limits<int32_t>::max() - 2 * 1440) {
        m_dayOffset += 1440;
        minutes += 1440;
    }
    minutes = std::clamp<int64_t>(minutes, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    m_previous = static_cast<int32_t>(minutes);
    return m_previous;
}

} // namespace abpm
