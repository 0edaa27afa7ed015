/*
 * Checks the import of a text report into the protocol image. The helpers header, textData and
 * testMeasurements return groups of lines, operator+ chains them into a report, and
 * RptReader::read writes the joined text to a file and imports it. The reader has to take five
 * header lines by position, find the sections after them by their markers, and replace unusable
 * values with fixed defaults. The loops import into the same image again and again, so an expected
 * zero also shows that the import cleared what the previous case had left.
 */
#include "abpm/rptreader.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

#include "abpm/pcpprotocol.h"
#include "pcpbuilders.h"

using namespace pcptest;

namespace {

// Year, month and day are packed into one number, which the report holds as decimal text:
// 132644864 + 768 + 5 = 132645637.
constexpr int32_t kDate2024_03_05 = 2024 * 65536 + 3 * 256 + 5;
// The hour is multiplied by 256 and the minute added: 8 * 256 + 30 = 2078.
constexpr int32_t kTime08_30 = 8 * 256 + 30;

// The five header lines of a report (name and identifier in CP866).
std::vector<std::string> header(int32_t date = kDate2024_03_05, int32_t time = kTime08_30)
{
    // The order is fixed: name, identifier, a line these tests do not check, date, time.
    return { Bytes866("Иванов Иван Петрович"), "12345", "-", std::to_string(date), std::to_string(time) };
}

// A "<<<Text Data>>>" section with the given sex, cuff-arm and sleep lines (raw bytes).
std::vector<std::string> textData(const std::string& sex, const std::string& cuff, const std::string& sleep)
{
    // The values are found by their distance from the marker: 7 is the age, 8 the sex, 9 and 10
    // height and weight, 13 and 14 the two doctors, 17 the cuff arm, 18 the sleep quality. The "-"
    // lines hold places, so removing one would shift all values after it.
    return { "<<<Text Data>>>", Bytes866("МК-77"), Bytes866("Кардиология"), "12", Bytes866("Норма"),
        Bytes866("Москва, ул. Ленина, 1"), "+7 495 000", "40", sex, "178", "82", "-", "-", Bytes866("Сидоров"),
        Bytes866("Кузнецова"), "-", "-", cuff, sleep };
}

std::vector<std::string> testMeasurements(const std::vector<std::string>& tail)
{
    // Five lines stand between the marker and the first value used. So tail[0] is the start of the
    // day, tail[1] the start of the night and tail[2] the word with the serial number, and a
    // shorter tail leaves out the later ones.
    std::vector<std::string> lines { "<<<Test Measurements>>>", "-", "-", "-", "-", "-" };
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
}

// The left side is taken by value and returned, so a chain of + keeps extending one list. A braced
// list cannot be an operand of +, which is why the callers spell out the vector type.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class RptReader : public ProtocolImageTest
{
protected:
    // Each call writes under the same name and returns what the import returned, so false means
    // that the report was refused.
    bool read(const std::string& text)
    {
        path = files.Write("report.rpt", text);
        return image.ImportReportText(path);
    }
    bool read(const std::vector<std::string>& lines) { return read(JoinLines(lines)); }

    std::string path;
};

TEST_F(RptReader, AnOemReportFillsTheImage)
{
    // A measurement line holds four values, the hour, the minute and the result code, separated by
    // commas. In the serial word the shift binds tighter than the |, so the number is 523 + 7 *
    // 1024 = 7691.
    const std::vector<std::string> lines = header()
        + textData(Bytes866("Мужской"), Bytes866("2 Левая рука"), Bytes866("Хорошо"))
        + std::vector<std::string> { "<<<BPM Data>>>", "120,93,80,72,8,30,0,", "135,100,85,80,23,50,0,",
              "0,0,0,0,0,10,85" }
        + testMeasurements({ "420", "1380", std::to_string(523 | 7 << 10) });
    ASSERT_TRUE(read(lines));

    EXPECT_EQ(image.Text(TPcpProtocol::Surname), "Иванов Иван Петрович");
    EXPECT_EQ(image.RawText(TPcpProtocol::Surname), Bytes1251("Иванов Иван Петрович"));
    EXPECT_EQ(image.Text(TPcpProtocol::PatientId), "12345");
    EXPECT_EQ(image.F64(TPcpProtocol::StartOffset), core::EncodeDateTime(2024, 3, 5, 8, 30, 0, 0));
    EXPECT_EQ(image.Text(TPcpProtocol::MedicalCard), "МК-77");
    EXPECT_EQ(image.Text(TPcpProtocol::Department), "Кардиология");
    EXPECT_EQ(image.Text(TPcpProtocol::Ward), "12");
    EXPECT_EQ(image.Text(TPcpProtocol::Conclusion), "Норма");
    EXPECT_EQ(image.Text(TPcpProtocol::Address), "Москва, ул. Ленина, 1");
    EXPECT_EQ(image.Text(TPcpProtocol::Telephone), "+7 495 000");
    // The age is counted back in years of 365 days without leap days: 40 years are 14600 days
    // before TestNow(). The start date of the report plays no part in it.
    EXPECT_DOUBLE_EQ(image.F64(TPcpProtocol::BirthDateOffset), TestNow() - 365 * 40);
    EXPECT_EQ(image.U8(TPcpProtocol::SexOffset), 1);
    EXPECT_EQ(image.U16(TPcpProtocol::HeightOffset), 178);
    EXPECT_EQ(image.U16(TPcpProtocol::WeightOffset), 82);
    EXPECT_EQ(image.Text(TPcpProtocol::AttendingDoctor), "Сидоров");
    EXPECT_EQ(image.Text(TPcpProtocol::Diagnostician), "Кузнецова");
    // One line supplies two fields: the capital Л gives arm 1, and the digit in front gives the
    // number 2.
    EXPECT_EQ(image.U8(TPcpProtocol::CuffArmOffset), 1);
    EXPECT_EQ(image.U16(TPcpProtocol::CuffArmNumberOffset), 2);
    EXPECT_EQ(image.U8(TPcpProtocol::SleepQualityOffset), 3);
    EXPECT_EQ(image.U8(TPcpProtocol::MeasurementsPresentOffset), 1);

    // Each period line fills two fields: the start of the day is also the end of sleep, and the
    // start of the night is also the start of sleep. With the single-space marker used here the
    // numbers are already minutes, so 420 stays 420.
    EXPECT_EQ(image.U16(TPcpProtocol::DayStartOffset), 420);
    EXPECT_EQ(image.U16(TPcpProtocol::SleepEndOffset), 420);
    EXPECT_EQ(image.U16(TPcpProtocol::NightStartOffset), 1380);
    EXPECT_EQ(image.U16(TPcpProtocol::SleepStartOffset), 1380);
    // The low ten bits of 7691 are 523 and the bits above them are 7, which is written with two
    // digits.
    EXPECT_EQ(image.Text(TPcpProtocol::MonitorSerial), "523-07");
    EXPECT_EQ(image.Text(TPcpProtocol::MonitorModel), "ПРВ-11");
    EXPECT_EQ(image.U8(TPcpProtocol::MonitorTypeOffset), 1);

    ASSERT_EQ(image.RecordCount(), 3);
    const TBpDeviceRecord r = image.Record(0);
    EXPECT_EQ(r.Osc, (TBpMethodValues { 120, 93, 80, 72, 0 }));
    EXPECT_EQ(r.Minutes, 510);
    EXPECT_EQ(r.Flags, 1);
    EXPECT_EQ(r.Ausc.Code, 100); // the method the report does not have
    // The failed measurement's code is its last field, with no comma after it; it also
    // steps back past midnight onto the next day.
    EXPECT_EQ(image.Record(2).Osc.Code, 85);
    EXPECT_EQ(image.Row(2).Status, 3);
    // 8:30 is 510 and 23:50 is 1430. 0:10 alone would be 10, less than the time before it, so a
    // day is added: 10 + 1440 = 1450.
    EXPECT_EQ(times(), (std::vector<int32_t> { 510, 1430, 1450 }));
    EXPECT_EQ(image.U16(TPcpProtocol::FirstMeasurementOffset), 510);
    EXPECT_TRUE(image.MeasureBlock().RowsBuilt());
}

TEST_F(RptReader, LetterLinesAreTestedOnRawBytesInBothCodePages)
{
    struct Case
    {
        std::string sex, cuff, sleep;
        uint8_t wantSex, wantCuff, wantSleep;
    };
    // The same letter has different byte values in CP866 and CP1251, so the capitals of both have
    // to be recognised. М gives 1 and Ж 2 for the sex, Л 1 and П 2 for the arm, П 1, У 2 and Х 3
    // for the sleep. In "Ж М" the Ж wins although it comes first, because it is tested after М. A
    // line without a known capital gives 0.
    const Case cases[] = {
        { Bytes1251("Мужской"), Bytes1251("Левая"), Bytes1251("Плохо"), 1, 1, 1 },
        { Bytes866("Мужской"), Bytes866("Левая"), Bytes866("Плохо"), 1, 1, 1 },
        { Bytes866("Женский"), Bytes866("Правая"), Bytes866("Удовлетворительно"), 2, 2, 2 },
        { Bytes1251("Женский"), Bytes1251("Правая"), Bytes1251("Удовлетворительно"), 2, 2, 2 },
        // A later letter overrides an earlier match, whatever the order in the line.
        { Bytes866("Ж М"), Bytes866("П Л"), Bytes866("Х П"), 2, 2, 3 },
        { Bytes866("мужской"), Bytes866("левая"), Bytes866("хорошо"), 0, 0, 0 }, // capitals only
        { "M", "L", "", 0, 0, 0 },
    };
    for (const Case& c : cases) {
        // The last two cases expect zeros right after cases that set other values, so they fail if
        // the import keeps anything of the old image.
        ASSERT_TRUE(read(header() + textData(c.sex, c.cuff, c.sleep)));
        EXPECT_EQ(image.U8(TPcpProtocol::SexOffset), c.wantSex) << core::Cp866ToUtf8(c.sex);
        EXPECT_EQ(image.U8(TPcpProtocol::CuffArmOffset), c.wantCuff) << core::Cp866ToUtf8(c.cuff);
        EXPECT_EQ(image.U8(TPcpProtocol::SleepQualityOffset), c.wantSleep) << core::Cp866ToUtf8(c.sleep);
    }
}

TEST_F(RptReader, WithoutTextDataOnlyTheHeaderFieldsAreSet)
{
    ASSERT_TRUE(read(header() + std::vector<std::string> { "<<<BPM Data>>>", "120,93,80,72,8,30,0," }));
    EXPECT_EQ(image.Text(TPcpProtocol::Surname), "Иванов Иван Петрович");
    EXPECT_EQ(image.Text(TPcpProtocol::Department), "");
    EXPECT_EQ(image.U8(TPcpProtocol::SexOffset), 0);
    // Without an age line the birth date stays 0 and is not set to the current date.
    EXPECT_EQ(image.F64(TPcpProtocol::BirthDateOffset), 0);
    EXPECT_EQ(image.U8(TPcpProtocol::MeasurementsPresentOffset), 1);
    EXPECT_EQ(image.Text(TPcpProtocol::MonitorModel), "");
    EXPECT_EQ(image.RecordCount(), 1);
    // No "<<<Test Measurements>>>": the measurements run to the last line.
}

TEST_F(RptReader, PeriodStartsFollowTheDataMarker)
{
    struct Case
    {
        std::vector<std::string> lines;
        uint16_t day, night;
        int records;
    };
    // The numbers 7 and 23 show which way the reader went: converted from hours they give 7 * 60 =
    // 420 and 23 * 60 = 1380, taken as minutes they stay 7 and 23.
    const std::vector<std::string> periods = testMeasurements({ "7", "23" });
    const Case cases[] = {
        // The older marker: period starts in hours.
        { header() + std::vector<std::string> { "<<<BPM  Data>>>", "120,93,80,72,8,30,0," } + periods, 420, 1380, 1 },
        { header() + std::vector<std::string> { "<<<bpm data>>>", "120,93,80,72,8,30,0," } + periods, 7, 23, 1 },
        // Neither marker: converted all the same, no measurements.
        { header() + periods, 420, 1380, 0 },
        // The marker on line 0 is no section, yet it stops the conversion.
        { std::vector<std::string> { "<<<BPM Data>>>", "1", "2", "3", "4", "120,93,80,72,8,30,0," } + periods, 7, 23,
            0 },
        // Missing lines of the test section give the defaults.
        { header() + std::vector<std::string> { "<<<BPM Data>>>" } + testMeasurements({}), 420, 660, 0 },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(read(c.lines));
        EXPECT_EQ(image.U16(TPcpProtocol::DayStartOffset), c.day) << c.lines[0];
        EXPECT_EQ(image.U16(TPcpProtocol::SleepEndOffset), c.day);
        EXPECT_EQ(image.U16(TPcpProtocol::NightStartOffset), c.night);
        EXPECT_EQ(image.U16(TPcpProtocol::SleepStartOffset), c.night);
        EXPECT_EQ(image.RecordCount(), c.records);
    }
}

TEST_F(RptReader, SerialWordBecomesAtMostSixCharacters)
{
    struct Case
    {
        std::vector<std::string> tail;
        std::string serial;
    };
    // The first number sits in the low ten bits and is padded to three digits, the second sits
    // above them and is padded to two. 1023 | 5 << 10 would read "1023-05", which is seven
    // characters, so the last one is cut off. A word of 0 is a serial number like any other,
    // whereas a missing line gives the text of the last case.
    const Case cases[] = {
        { { "420", "1380", std::to_string(1023 | 5 << 10) }, "1023-0" },
        { { "420", "1380", "0" }, "000-00" },
        { { "420", "1380", std::to_string(5 | 63 << 10) }, "005-63" },
        { { "420", "1380" }, "Неизвестный" },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(read(header() + testMeasurements(c.tail)));
        EXPECT_EQ(image.Text(TPcpProtocol::MonitorSerial), c.serial);
        // The model depends on the test section being there, not on the serial word: it is set
        // even in the last case, and it stays empty in the test whose report has no such section.
        EXPECT_EQ(image.Text(TPcpProtocol::MonitorModel), "ПРВ-11");
    }
}

TEST_F(RptReader, StartAndAgeOutsideTheCalendar)
{
    struct Case
    {
        int32_t date, time;
        std::string age;
        TDateTime start, birth;
    };
    // Month 13, hour 24 and the packed date -1 make no valid time, so the start falls back to one
    // day before TestNow(). An age of 0, an age without digits and one of 20000 years leave the
    // birth date at 0. An age of -1 is calculated like the others and lands 365 days after
    // TestNow().
    const Case cases[] = {
        { kDate2024_03_05, kTime08_30, "0", core::EncodeDateTime(2024, 3, 5, 8, 30, 0, 0), 0 },
        { 2024 * 65536 + 13 * 256 + 5, kTime08_30, "без цифр", TestNow() - 1, 0 },
        { kDate2024_03_05, 24 * 256, "20000", TestNow() - 1, 0 },
        { -1, 0, "-1", TestNow() - 1, TestNow() + 365 },
    };
    for (const Case& c : cases) {
        std::vector<std::string> text = textData("", "", "");
        // textData has no parameter for the age, so its line is replaced here, at distance 7 from
        // the marker.
        text[7] = c.age;
        ASSERT_TRUE(read(header(c.date, c.time) + text));
        EXPECT_DOUBLE_EQ(image.F64(TPcpProtocol::StartOffset), c.start) << c.date << " " << c.time;
        EXPECT_DOUBLE_EQ(image.F64(TPcpProtocol::BirthDateOffset), c.birth) << c.age;
    }
}

TEST_F(RptReader, MeasurementLines)
{
    struct Case
    {
        std::string line;
        bool taken;
        TBpMethodValues osc;
        int32_t minutes;
    };
    // Blanks around a number are ignored, an empty value reads as 0, and fields after the seventh
    // are not looked at. The result code may be missing, but the minute may not: in
    // "120,93,80,72,8," nothing follows the hour, so no record is made.
    const Case cases[] = {
        { "120,93,80,72,8,30,0,", true, { 120, 93, 80, 72, 0 }, 510 },
        { "120,93,80,72,8,30,17", true, { 120, 93, 80, 72, 17 }, 510 }, // last field without its comma
        { " 120 , 93,80,72,8,30,17,junk,", true, { 120, 93, 80, 72, 17 }, 510 },
        { "120,93,80,72,8,30", true, { 120, 93, 80, 72, 0 }, 510 }, // no result code
        { "120,93,80,72,8,30,", true, { 120, 93, 80, 72, 0 }, 510 },
        { "120,,80,72,8,30,0,", true, { 120, 0, 80, 72, 0 }, 510 },
        { "120,93,80,72,8,", false, {}, 0 }, // no minute: no time, no measurement
        { "", false, {}, 0 },
        { "   ", false, {}, 0 },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(read(header() + std::vector<std::string> { "<<<BPM Data>>>", c.line }));
        ASSERT_EQ(image.RecordCount(), c.taken ? 1 : 0) << '"' << c.line << '"';
        if (!c.taken)
            continue;
        EXPECT_EQ(image.Record(0).Osc, c.osc) << c.line;
        EXPECT_EQ(image.Record(0).Minutes, c.minutes) << c.line;
    }
}

TEST_F(RptReader, TimesThatStepBackMoveOnADayEachTime)
{
    // The added days pile up. 23:50 is 1430, 0:10 becomes 10 + 1440 = 1450, 23:40 keeps that day
    // and becomes 1420 + 1440 = 2860, and 0:30 steps back again and becomes 30 + 2880 = 2910. The
    // second 0:30 is equal to the one before it, not earlier, so no third day is added.
    const std::vector<std::string> lines = header(kDate2024_03_05, 20 * 256)
        + std::vector<std::string> { "<<<BPM Data>>>", "1,1,1,1,1,0,0,", "1,1,1,1,23,50,0,", "1,1,1,1,0,10,0,",
              "1,1,1,1,23,40,0,", "1,1,1,1,0,30,0,", "1,1,1,1,0,30,0," };
    ASSERT_TRUE(read(lines));
    // The first measurement is not compared with the start (20:00): it keeps 01:00.
    EXPECT_EQ(times(), (std::vector<int32_t> { 60, 1430, 1450, 2860, 2910, 2910 }));
    EXPECT_EQ(image.U16(TPcpProtocol::FirstMeasurementOffset), 60);
}

TEST_F(RptReader, TestMeasurementsBeforeTheDataLeaveNoMeasurements)
{
    // Measurements are taken from the data marker up to the test marker. With the test section in
    // front nothing lies in that range, yet the report is accepted and the rows are still built.
    ASSERT_TRUE(read(header() + testMeasurements({ "420", "1380", "1" })
        + std::vector<std::string> { "<<<BPM Data>>>", "120,93,80,72,8,30,0," }));
    EXPECT_EQ(image.RecordCount(), 0);
    EXPECT_TRUE(image.MeasureBlock().RowsBuilt());
}

TEST_F(RptReader, ShortReportsAreRefusedWithTheImageZero)
{
    const std::vector<std::string> full = header() + textData("", "", "");
    struct Case
    {
        size_t lines;
        bool accepted;
    };
    // Five header lines alone are a complete report. The sixth is the text marker, and once it is
    // there its whole section is required: 6 and 23 lines are refused, and the full 5 + 19 = 24
    // are taken.
    const Case cases[]
        = { { 0, false }, { 4, false }, { 5, true }, { 6, false }, { full.size() - 1, false }, { full.size(), true } };
    for (const Case& c : cases) {
        // A leftover byte makes sure that the zeros checked below come from the refused import and
        // not from an image that was zero anyway.
        image.SetU8(0, 9);
        const std::vector<std::string> lines(full.begin(), full.begin() + std::ptrdiff_t(c.lines));
        EXPECT_EQ(read(lines), c.accepted) << c.lines << " lines";
        if (!c.accepted) {
            EXPECT_TRUE(std::all_of(image.Bytes().begin(), image.Bytes().end(), [](uint8_t b) { return b == 0; }));
        }
    }
    EXPECT_FALSE(image.ImportReportText(files.Folder() + "/missing.rpt"));
    EXPECT_FALSE(image.ImportReportText(files.Folder()));
    // Far larger than any report: refused without being read.
    const std::string huge = files.Write("huge.rpt", JoinLines(header()));
    // The file starts with a valid header, so its contents are no reason to refuse it. Stretching
    // it to 64 * 1048576 = 67108864 bytes leaves the size as the reason.
    std::filesystem::resize_file(huge, 64u << 20);
    EXPECT_FALSE(image.ImportReportText(huge));
}

TEST_F(RptReader, ReadsInPlaceWithoutWritingBesideTheReport)
{
    // This file has the report's name with another extension. An import that made a working copy
    // under that name would overwrite the text, which is read back at the end.
    const std::string tmp = files.Write("report.tmp", std::string("keep me"));
    std::string name = Bytes866("Ив");
    name += '\0';
    name += Bytes866("анов");
    ASSERT_TRUE(read(JoinLines({ name, "1", "2", "3", "4" })));
    EXPECT_EQ(image.Text(TPcpProtocol::Surname), "Ив анов"); // a zero byte reads as a blank

    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(files.Folder()))
        ++entries;
    // The two entries are the report and report.tmp, so a third would be something the import had
    // left behind.
    EXPECT_EQ(entries, 2u);
    std::ifstream in(tmp);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "keep me");
}

TEST_F(RptReader, LineBreaksOfEveryKind)
{
    const std::vector<std::string> lines
        = header() + std::vector<std::string> { "<<<BPM Data>>>", "120,93,80,72,8,30,0," };
    for (const std::string_view eol : { "\r\n", "\n", "\r" }) {
        ASSERT_TRUE(read(JoinLines(lines, eol)));
        // The message shows the code of the first character, 13 or 10, since a line break itself
        // would not be visible in it.
        EXPECT_EQ(image.RecordCount(), 1) << int(eol[0]);
        EXPECT_EQ(image.Text(TPcpProtocol::PatientId), "12345");
    }
    // LF CR is two breaks: the empty line between them is a line of its own.
    ASSERT_TRUE(read(std::string("a\n\rb\r\n") + JoinLines({ std::to_string(kDate2024_03_05), "0" })));
    // The five lines are "a", an empty one, "b", the date and "0". If LF CR were one break there
    // would be only four, too few for the header, and the import above would have failed.
    EXPECT_EQ(image.Text(TPcpProtocol::PatientId), "");
    EXPECT_EQ(image.F64(TPcpProtocol::StartOffset), core::EncodeDateTime(2024, 3, 5, 0, 0, 0, 0));
}

TEST_F(RptReader, AtMostThreeHundredMeasurementsAreKept)
{
    // The measurements are a minute apart, from 0:00 to 5:09, so index and minutes are equal and
    // no day is added. Record 299 at minute 299 shows that the first 300 are kept and the last ten
    // dropped.
    std::vector<std::string> lines = header();
    lines.push_back("<<<BPM Data>>>");
    for (int i = 0; i < 310; ++i)
        lines.push_back("120,93,80,72," + std::to_string(i / 60) + "," + std::to_string(i % 60) + ",0,");
    ASSERT_TRUE(read(lines));
    EXPECT_EQ(image.RecordCount(), 300);
    EXPECT_EQ(image.Record(299).Minutes, 299);
}

// Whatever the bytes, the reader stays inside them and keeps the image consistent.
TEST_F(RptReader, ArbitraryReportsAreReadSafely)
{
    // The fixed seed gives the same sequence of numbers on each run, so a failing round can be
    // repeated.
    std::mt19937 random(1707);
    // Markers, breaks and commas among the random bytes make it likelier that a text gets past the
    // header and into the sections. 99999999999 does not fit into 32 bits.
    const std::string fragments[] = { "<<<Text Data>>>", "<<<BPM Data>>>", "<<<BPM  Data>>>", "<<<Test Measurements>>>",
        "\r\n", "\n", ",", "65535,", "-1,", "99999999999," };
    for (int round = 0; round < 40; ++round) {
        const std::string text = pcptest::MixedText(random, fragments, 20, 2, 128);
        // A text may be accepted or refused. The checks apply to accepted ones, where the count
        // must stay within the 300 slots.
        if (read(text)) {
            EXPECT_LE(image.RecordCount(), 300);
            EXPECT_EQ(image.U8(TPcpProtocol::MeasurementsPresentOffset), 1);
        }
    }
}

} // namespace
