/*
 * Fills a protocol image from a BP monitor's text table, taking header values by line number and
 * measurements from the lines below them. Small helpers cut a value out of a line and return no
 * result when it has no gap, so the caller can leave the field alone or fall back. One reader
 * works directly on the caller's image: after a successful load, the patient, start, sleep and
 * measurement steps write into it in turn. The rows are built once the records are in, and the
 * first row's time is then copied to its own field.
 */
#include "abpm/xlareader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "abpm/monitorfile.h"
#include "abpm/pcpprotocol.h"
#include "foundation/textutils.h"

namespace abpm {

namespace {

// Counted from zero, so this is the 24th line. A file of 17 to 23 lines is still accepted and
// simply adds no measurements.
constexpr int kFirstMeasurementLine = 23;
constexpr size_t kMeasurementLineLimit = 256;
constexpr size_t kIdentifierLimit = 30;

bool isGap(char c)
{
    return c == ' ' || c == '\t';
}

// The text from the first blank or tab on, `width` characters counting the gap, trimmed.
std::optional<std::string_view> afterFirstGap(std::string_view line, size_t width)
{
    // Written as i + 1 < size because size() - 1 would wrap round on an empty line. With width 4,
    // "Model ABCD" gives the piece " ABC" and so the text "ABC".
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        if (isGap(line[i]))
            return TrimBlanks(line.substr(i, width));
    }
    return std::nullopt;
}

// The text from the last blank or tab of the right-trimmed line on, at most `limit` characters
// counting the gap, trimmed.
std::optional<std::string_view> afterLastGap(std::string_view line, size_t limit = std::string_view::npos)
{
    size_t end = line.size();
    // The cast matters where char is signed: letters above 0x7F would be negative, compare as
    // below 0x20 and be cut off as blanks.
    while (end > 0 && static_cast<unsigned char>(line[end - 1]) <= 0x20)
        --end;
    const std::string_view trimmed = line.substr(0, end);
    // Trailing blanks are already gone, so the gap found here stands before the last word: "Height
    // 175  " gives "175". A line of a single word has no gap and gives no result.
    for (size_t i = trimmed.size(); i-- > 0;) {
        if (isGap(trimmed[i]))
            return TrimBlanks(trimmed.substr(i, limit));
    }
    return std::nullopt;
}

// The two-digit group k (0..3) of a word: characters 3k+1 and 3k+2, trimmed.
std::string_view group(std::string_view word, size_t k)
{
    const size_t at = 3 * k;
    // The check is needed because substr throws when its start lies past the end; a group beyond
    // the word comes back empty. "22:30-07:00" splits at 0, 3, 6 and 9 into "22", "30", "07" and
    // "00".
    return at < word.size() ? TrimBlanks(word.substr(at, 2)) : std::string_view {};
}

int currentYear(const TPcpProtocol& image)
{
    int y = 0, m = 0, d = 0;
    core::DecodeDate(image.CurrentTime(), y, m, d);
    return y;
}

class TableReader : public TMonitorTextReader
{
public:
    using TMonitorTextReader::TMonitorTextReader;

    bool read();

private:
    void readPatient();
    void readStart();
    void readSleep();
    void readMeasurements();
};

bool TableReader::read()
{
    if (m_lines.size() < 17)
        return false;
    readPatient();
    readStart();
    readSleep();
    readMeasurements();
    m_image.SetU8(TPcpProtocol::MeasurementsPresentOffset, 1);
    m_image.MeasureBlock().BuildRows();
    // Row 0 is read only after BuildRows; keep this order.
    m_image.SetU16(TPcpProtocol::FirstMeasurementOffset, m_image.Row(0).Time);
    return true;
}

void TableReader::readPatient()
{
    const auto setText = [&](TPcpTextField field, int i) {
        if (const auto text = afterFirstGap(line(i), field.Width))
            m_image.SetRawText(field, *text);
    };
    setText(TPcpProtocol::MonitorModel, 0);
    setText(TPcpProtocol::AttendingDoctor, 1);
    setText(TPcpProtocol::Surname, 2);
    setText(TPcpProtocol::FirstName, 3);
    if (const auto id = afterLastGap(line(4), kIdentifierLimit))
        m_image.SetRawText(TPcpProtocol::PatientId, *id);

    if (const auto ageText = afterLastGap(line(5))) {
        // The birth date is 1 January of the current year less the age: age 40 in 2024 gives 1
        // January 1984. The subtraction is done in 64 bits so that an extreme age cannot overflow,
        // and age 0 sets no date.
        const int32_t age = LeadingNumber(*ageText);
        // An age that leaves the calendar (years 1..9999) leaves the birth date unset.
        const int64_t year = int64_t(currentYear(m_image)) - age;
        TDateTime birth = 0;
        if (age != 0 && year >= 1 && year <= 9999 && core::TryEncodeDate(int(year), 1, 1, birth))
            m_image.SetF64(TPcpProtocol::BirthDateOffset, birth);
    }
    if (const auto sex = afterLastGap(line(6)); sex && !sex->empty()) {
        // Only the first letter counts, and any other letter leaves the field untouched.
        const char c = (*sex)[0];
        if (c == 'M' || c == 'm')
            m_image.SetU8(TPcpProtocol::SexOffset, 1);
        else if (c == 'F' || c == 'f')
            m_image.SetU8(TPcpProtocol::SexOffset, 2);
    }
    if (const auto height = afterLastGap(line(7)))
        m_image.SetU16(TPcpProtocol::HeightOffset, static_cast<uint16_t>(LeadingNumber(*height)));
    if (const auto weight = afterLastGap(line(8)))
        m_image.SetU16(TPcpProtocol::WeightOffset, static_cast<uint16_t>(LeadingNumber(*weight)));
}

void TableReader::readStart()
{
    int hour = 0, minute = 0, day = 0, month = 0, yy = 0;
    if (const auto word = afterLastGap(line(9))) {
        hour = LeadingNumber(group(*word, 0));
        minute = LeadingNumber(group(*word, 1));
    }
    // Without a date word, day and month stay 0, so the encoding below fails and the fallback
    // start is used. A missing time word alone means midnight.
    if (const auto word = afterLastGap(line(10))) {
        day = LeadingNumber(group(*word, 0));
        month = LeadingNumber(group(*word, 1));
        yy = LeadingNumber(group(*word, 2));
    }
    // Two digits name no century; a monitoring start lies in the past, so take the latest year
    // with these digits that is not after the current one.
    int year = 1900 + yy;
    // In 2024, "24" becomes 2024 while "25" becomes 1925.
    if (yy >= 0 && yy <= 99 && 2000 + yy <= currentYear(m_image))
        year = 2000 + yy;
    TDateTime start = 0;
    if (!core::TryEncodeDateTime(year, month, day, hour, minute, 0, 0, start))
        start = m_image.CurrentTime() - 1;
    m_image.SetF64(TPcpProtocol::StartOffset, start);
}

void TableReader::readSleep()
{
    const auto word = afterLastGap(line(16));
    if (!word)
        return;
    std::array<int32_t, 4> v {};
    // Each pair is stored as soon as its second group is read, so a bad end time still leaves the
    // start in place. "22:30-07:00" stores 1350 as sleep and night start, and 420 as sleep end and
    // day start, in minutes from midnight.
    for (size_t k = 0; k < v.size(); ++k) {
        if (!WholeNumber(group(*word, k), v[k]))
            return;
        if (k == 1) {
            const auto start = static_cast<uint16_t>(v[0] * 60 + v[1]);
            m_image.SetU16(TPcpProtocol::SleepStartOffset, start);
            m_image.SetU16(TPcpProtocol::NightStartOffset, start);
        } else if (k == 3) {
            const auto end = static_cast<uint16_t>(v[2] * 60 + v[3]);
            m_image.SetU16(TPcpProtocol::SleepEndOffset, end);
            m_image.SetU16(TPcpProtocol::DayStartOffset, end);
        }
    }
}

void TableReader::readMeasurements()
{
    // The block is zero from the image's clearing; it is not Reset.
    TPcpMeasureBlock block = m_image.MeasureBlock();
    // Shared by all lines, because it must see the times in file order to notice a step back:
    // 23:50 then 00:10 gives 1430 and then 10 + 1440 = 1450.
    TMinuteClock clock;
    std::vector<std::string> tokens;
    for (size_t i = kFirstMeasurementLine; i < m_lines.size(); ++i) {
        SplitToStrings(m_lines[i].substr(0, kMeasurementLineLimit), " \t:.,-", tokens);
        // hour, minute, SBP, DBP, MAP, skipped, pulse rate, result code
        std::array<int32_t, 8> v {};
        size_t found = 0;
        // Starts at 1 to pass over the running number. "5 08:15 120 80 93 0 70 0" fills v with 8,
        // 15, 120, 80, 93, 0, 70, 0. A token that does not begin with a digit takes no place in v.
        for (size_t k = 1; k < tokens.size() && found < v.size(); ++k) {
            if (!tokens[k].empty() && tokens[k][0] >= '0' && tokens[k][0] <= '9')
                v[found++] = LeadingNumber(tokens[k]);
        }
        // This skip comes before the clock is asked, so a line without a time cannot shift the day
        // of the lines after it.
        if (found < 2)
            continue;
        TBpDeviceRecord r;
        // The hour can be any number the line holds, so the product is formed in 64 bits and
        // clamped before it is narrowed.
        r.Minutes
            = clock.Next(static_cast<int32_t>(std::clamp<int64_t>(int64_t(v[0]) * 60 + v[1], INT32_MIN, INT32_MAX)));
        r.Flags = TBpDeviceRecord::FlagOscillometric;
        r.Osc.Sbp = static_cast<uint16_t>(v[2]);
        r.Osc.Dbp = static_cast<uint16_t>(v[3]);
        r.Osc.Map = static_cast<uint16_t>(v[4]);
        r.Osc.Pulse = static_cast<uint16_t>(v[6]);
        r.Osc.Code = static_cast<uint16_t>(v[7]);
        if (!block.AddRecord(r))
            break; // all slots taken: the rest is dropped
    }
}

} // namespace

// The && keeps read() from running on a file that did not load.
bool ReadTableText(TPcpProtocol& image, const std::string& fileName)
{
    TableReader reader(image);
    return reader.load(fileName) && reader.read();
}

} // namespace abpm
