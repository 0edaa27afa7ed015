/*
 * Turns a monitor's line-based text report into a filled protocol image. ReadReportText loads the
 * lines into a ReportReader and then runs read, which finds the sections by their marker lines and
 * takes each value from a fixed distance below its marker. Header and patient data go in first,
 * then the period starts and serial number, then the measurements, which pass through the
 * measurement block as records and end as derived rows. The order matters: an hour-based report
 * has its period starts converted after they are stored, and the first measurement time is read
 * back from the finished rows.
 */
#include "abpm/rptreader.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "abpm/monitorfile.h"
#include "abpm/pcpprotocol.h"
#include "core/codepage.h"
#include "core/format.h"

namespace abpm {

namespace {

constexpr std::string_view kTextData = "<<<Text Data>>>";
constexpr std::string_view kBpmData = "<<<BPM Data>>>";
// Differs from the marker above only by its second space, which tells the two report forms apart
// and must be kept.
constexpr std::string_view kBpmDataHours = "<<<BPM  Data>>>";
constexpr std::string_view kTestMeasurements = "<<<Test Measurements>>>";

// A capital letter as the report's writer may have encoded it: CP1251, or the OEM code page.
struct Letter
{
    char cp1251;
    char cp866;
};
constexpr Letter kEm { '\xCC', '\x8C' }; // М
constexpr Letter kZhe { '\xC6', '\x86' }; // Ж
constexpr Letter kEl { '\xCB', '\x8B' }; // Л
constexpr Letter kPe { '\xCF', '\x8F' }; // П
constexpr Letter kU { '\xD3', '\x93' }; // У
constexpr Letter kKha { '\xD5', '\x95' }; // Х

constexpr uint16_t kDefaultDayStart = 420;
constexpr uint16_t kDefaultNightStart = 660;
constexpr std::string_view kUnknownSerial = "Неизвестный";
constexpr std::string_view kMonitorModel = "ПРВ-11";
constexpr uint8_t kMonitorType = 1;

bool contains(std::string_view line, Letter letter)
{
    return line.find(letter.cp1251) != std::string_view::npos || line.find(letter.cp866) != std::string_view::npos;
}

// The code of the last letter of `letters` that the line holds (codes 1, 2, ...), 0 for none.
uint8_t letterCode(std::string_view line, std::initializer_list<Letter> letters)
{
    // Later letters overwrite earlier ones, so the order of the list decides: with M and Zhe both
    // in the line the result is 2. Only the capital forms match.
    uint8_t code = 0;
    uint8_t k = 0;
    for (const Letter& letter : letters) {
        ++k;
        if (contains(line, letter))
            code = k;
    }
    return code;
}

int findMarker(const std::vector<std::string_view>& lines, std::string_view marker)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (core::EqualsNoCase(lines[i], marker))
            return static_cast<int>(i);
    }
    return -1;
}

class ReportReader : public TMonitorTextReader
{
public:
    using TMonitorTextReader::TMonitorTextReader;

    bool read();

private:
    void setOemText(TPcpTextField field, int i);
    void readHeader();
    void readTextData(int t);
    void readTestMeasurements(int m);
    void readMeasurements(int first, int end);
};

void ReportReader::setOemText(TPcpTextField field, int i)
{
    // The cut is made on the OEM bytes, where one byte is one character, so it cannot split a
    // character as a cut in UTF-8 could.
    const std::string_view raw = line(i).substr(0, field.Width);
    m_image.SetRawText(field, core::Utf8ToCp1251(core::Cp866ToUtf8(raw)));
}

bool ReportReader::read()
{
    // Every line the header and the text section need must be there before anything is filled.
    if (lineCount() < 5)
        return false;
    const int t = findMarker(m_lines, kTextData);
    if (t >= 1 && t + 18 >= lineCount())
        return false;

    readHeader();
    if (t >= 1)
        readTextData(t);
    m_image.SetU8(TPcpProtocol::MeasurementsPresentOffset, 1);

    // Must run before the search for the measurement marker, because the hour conversion below
    // works on the period starts stored here.
    const int m = findMarker(m_lines, kTestMeasurements);
    if (m >= 1)
        readTestMeasurements(m);

    int b = findMarker(m_lines, kBpmData);
    if (b < 0) {
        b = findMarker(m_lines, kBpmDataHours);
        // The older marker goes with period starts in hours.
        const uint16_t day = static_cast<uint16_t>(m_image.U16(TPcpProtocol::DayStartOffset) * 60 % 1440);
        // The product is computed as int, so it does not wrap at 16 bits. For example 7 becomes
        // 420 and 23 becomes 1380, while 24 wraps to 0, midnight.
        const uint16_t night = static_cast<uint16_t>(m_image.U16(TPcpProtocol::NightStartOffset) * 60 % 1440);
        m_image.SetU16(TPcpProtocol::DayStartOffset, day);
        m_image.SetU16(TPcpProtocol::SleepEndOffset, day);
        m_image.SetU16(TPcpProtocol::NightStartOffset, night);
        m_image.SetU16(TPcpProtocol::SleepStartOffset, night);
    }
    // Measurements run from the line after their marker up to the test section, or to the end of
    // the report when there is none.
    if (b >= 1)
        readMeasurements(b + 1, m >= 1 ? m : lineCount());

    // Needs the rows built by readMeasurements. With no measurement stored, row 0 is zero and so
    // is this time.
    m_image.SetU16(TPcpProtocol::FirstMeasurementOffset, m_image.Row(0).Time);
    return true;
}

void ReportReader::readHeader()
{
    setOemText(TPcpProtocol::Surname, 0);
    setOemText(TPcpProtocol::PatientId, 1);
    // The date is packed as year, month and day in bits 16 and up, 8 to 15 and 0 to 7, the time as
    // hour and minute in the same way. So 131728143 is 2010-03-15 and 2078 is 08:30. The unsigned
    // casts keep the shifts free of sign extension.
    const auto date = static_cast<uint32_t>(LeadingNumber(line(3)));
    const auto time = static_cast<uint32_t>(LeadingNumber(line(4)));
    TDateTime start = 0;
    if (!core::TryEncodeDateTime(
            int(date >> 16), int((date >> 8) & 0xFF), int(date & 0xFF), int(time >> 8), int(time & 0xFF), 0, 0, start))
        start = m_image.CurrentTime() - 1;
    m_image.SetF64(TPcpProtocol::StartOffset, start);
}

void ReportReader::readTextData(int t)
{
    setOemText(TPcpProtocol::MedicalCard, t + 1);
    setOemText(TPcpProtocol::Department, t + 2);
    setOemText(TPcpProtocol::Ward, t + 3);
    setOemText(TPcpProtocol::Conclusion, t + 4);
    setOemText(TPcpProtocol::Address, t + 5);
    setOemText(TPcpProtocol::Telephone, t + 6);

    const int32_t age = LeadingNumber(line(t + 7));
    // Age 0 means not given. Otherwise the birth date is approximate, counted in years of 365
    // days: age 40 goes back 14600 days, about ten fewer than the calendar.
    if (age != 0) {
        // An age beyond the calendar leaves the birth date unset.
        const TDateTime birth = m_image.CurrentTime() - 365.0 * age;
        int y = 0, mo = 0, d = 0;
        if (core::DecodeDate(birth, y, mo, d))
            m_image.SetF64(TPcpProtocol::BirthDateOffset, birth);
    }
    m_image.SetU8(TPcpProtocol::SexOffset, letterCode(line(t + 8), { kEm, kZhe }));
    m_image.SetU16(TPcpProtocol::HeightOffset, static_cast<uint16_t>(LeadingNumber(line(t + 9))));
    m_image.SetU16(TPcpProtocol::WeightOffset, static_cast<uint16_t>(LeadingNumber(line(t + 10))));
    setOemText(TPcpProtocol::AttendingDoctor, t + 13);
    setOemText(TPcpProtocol::Diagnostician, t + 14);
    m_image.SetU8(TPcpProtocol::CuffArmOffset, letterCode(line(t + 17), { kEl, kPe }));
    m_image.SetU16(TPcpProtocol::CuffArmNumberOffset, static_cast<uint16_t>(LeadingNumber(line(t + 17))));
    m_image.SetU8(TPcpProtocol::SleepQualityOffset, letterCode(line(t + 18), { kPe, kU, kKha }));
}

void ReportReader::readTestMeasurements(int m)
{
    // The fallback serves only a report that ends before the line; a line that is present is used
    // whatever number it yields.
    const auto number = [&](int i, uint16_t fallback) {
        return i < lineCount() ? static_cast<uint16_t>(LeadingNumber(line(i))) : fallback;
    };
    const uint16_t day = number(m + 6, kDefaultDayStart);
    m_image.SetU16(TPcpProtocol::DayStartOffset, day);
    m_image.SetU16(TPcpProtocol::SleepEndOffset, day);
    const uint16_t night = number(m + 7, kDefaultNightStart);
    m_image.SetU16(TPcpProtocol::NightStartOffset, night);
    m_image.SetU16(TPcpProtocol::SleepStartOffset, night);
    if (m + 8 < lineCount()) {
        // The low ten bits are the first part of the serial number and the high six the second:
        // 5157 gives 037-05. A first part of 1000 or more prints seven characters, and the cut to
        // six drops the last digit.
        const uint16_t w = static_cast<uint16_t>(LeadingNumber(line(m + 8)));
        m_image.SetText(TPcpProtocol::MonitorSerial, core::CFormat("%3.3d-%2.2d", w & 0x3FF, w >> 10).substr(0, 6));
    } else {
        m_image.SetText(TPcpProtocol::MonitorSerial, kUnknownSerial);
    }
    m_image.SetText(TPcpProtocol::MonitorModel, kMonitorModel);
    m_image.SetU8(TPcpProtocol::MonitorTypeOffset, kMonitorType);
}

// SBP, MAP, DBP, pulse rate, hour, minute, result code, each ended by a comma; the last may lack
// it. Returns the number of fields found.
int splitFields(std::string_view text, std::array<int32_t, 7>& fields)
{
    fields.fill(0);
    int found = 0;
    while (found < 7) {
        const size_t comma = text.find(',');
        if (comma == std::string_view::npos) {
            // Text after the last comma counts as a field only when it is not blank, so a closing
            // comma adds none. An empty field between commas does count.
            if (!TrimBlanks(text).empty())
                fields[found++] = LeadingNumber(text);
            break;
        }
        fields[found++] = LeadingNumber(text.substr(0, comma));
        text.remove_prefix(comma + 1);
    }
    return found;
}

void ReportReader::readMeasurements(int first, int end)
{
    TPcpMeasureBlock block = m_image.MeasureBlock();
    // Must come before the first AddRecord: it sets the record count to 0 and the ratio means and
    // weight to 1.0, which a zero-filled image lacks.
    block.Reset();
    TMinuteClock clock;
    for (int i = first; i < end; ++i) {
        std::array<int32_t, 7> f {};
        // Six fields are enough, as the result code may be absent and then stays 0, meaning
        // success. The line "120,90,80,70,8,30" gives six fields and is taken.
        if (splitFields(line(i), f) < 6)
            continue; // no time: not a measurement (blank lines included)
        TBpDeviceRecord r;
        r.Osc.Sbp = static_cast<uint16_t>(f[0]);
        r.Osc.Map = static_cast<uint16_t>(f[1]);
        r.Osc.Dbp = static_cast<uint16_t>(f[2]);
        r.Osc.Pulse = static_cast<uint16_t>(f[3]);
        r.Osc.Code = static_cast<uint16_t>(f[6]);
        // Widened to 64 bits because an arbitrary hour number times 60 could overflow int; the
        // clamp then brings it back into the clock's range. Hour 8 and minute 30 give 510.
        const int64_t minutes = int64_t(f[4]) * 60 + f[5];
        r.Minutes = clock.Next(static_cast<int32_t>(std::clamp<int64_t>(minutes, INT32_MIN, INT32_MAX)));
        r.Flags = TBpDeviceRecord::FlagOscillometric;
        if (!block.AddRecord(r))
            break; // all slots taken
    }
    // Runs after the loop however it ended, so a report with more than 300 measurements still gets
    // rows for the first 300.
    block.BuildRows();
}

} // namespace

bool ReadReportText(TPcpProtocol& image, const std::string& fileName)
{
    ReportReader reader(image);
    // read is skipped when loading fails, since it relies on the lines that load leaves in the
    // reader.
    return reader.load(fileName) && reader.read();
}

} // namespace abpm
