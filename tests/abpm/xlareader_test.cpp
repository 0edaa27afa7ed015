/*
 * Checks the import of a plain text table into the protocol image. table() builds 23 lines in
 * CP1251 with the measurements after them, and readWith replaces one of those lines and imports
 * the result, so a case shows the effect of a single line. The reader has to find a value by the
 * number of its line and by the gaps or fixed places in it, and to fall back to empty, zero or a
 * default start when it cannot. Birth dates and centuries are worked out from TestNow(), which
 * lies in 2025.
 */
#include "abpm/xlareader.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

#include "abpm/pcpprotocol.h"
#include "pcpbuilders.h"

using namespace pcptest;

namespace {

// A table in CP1251: the labelled lines 0..16, the unread lines up to 22, then the measurements.
std::vector<std::string> table(const std::vector<std::string>& measurements = {})
{
    std::vector<std::string> lines { "Монитор ПРВ-11", "Врач Сидоров А.А.", "Фамилия Петров", "Имя Пётр",
        "Код пациента 000123", "Возраст 40", "Пол M", "Рост 178", "Вес 82", "Время 08:30", "Дата 05.03.24", "-", "-",
        "-", "-", "-", "Сон 22:30-06:45", "-", "-", "-", "-", "-", "-" };
    for (std::string& line : lines)
        line = Bytes1251(line);
    // These lines are added after the conversion and go in unchanged. The ones used here are plain
    // ASCII, which has the same bytes in CP1251.
    lines.insert(lines.end(), measurements.begin(), measurements.end());
    return lines;
}

class XlaReader : public ProtocolImageTest
{
protected:
    bool read(const std::vector<std::string>& lines) { return read(JoinLines(lines)); }
    bool read(const std::string& text) { return image.ImportTableText(files.Write("table.xla", text)); }

    // Reads the standard table with line `index` replaced.
    bool readWith(size_t index, const std::string& utf8Line)
    {
        std::vector<std::string> lines = table();
        // at() throws on an index outside the table, so a wrong number in a case fails the test
        // and does not write past the end.
        lines.at(index) = Bytes1251(utf8Line);
        return read(lines);
    }
};

TEST_F(XlaReader, ATableFillsTheImage)
{
    // Six columns follow the line's number and the time. The second and third are stored in the
    // opposite order and the fourth is not taken, so 120 80 93 0 72 0 becomes { 120, 93, 80, 72, 0
    // }.
    ASSERT_TRUE(read(table({ "1 08:30 120 80 93 0 72 0", "2 23:50 130 85 100 0 75 0", "3 00:10 140 90 107 0 80 85" })));

    EXPECT_EQ(image.Text(TPcpProtocol::MonitorModel), "ПРВ-11");
    EXPECT_EQ(image.RawText(TPcpProtocol::MonitorModel), Bytes1251("ПРВ-11")); // taken as it is
    EXPECT_EQ(image.Text(TPcpProtocol::AttendingDoctor), "Сидоров А.А.");
    EXPECT_EQ(image.Text(TPcpProtocol::Surname), "Петров");
    EXPECT_EQ(image.Text(TPcpProtocol::FirstName), "Пётр");
    EXPECT_EQ(image.Text(TPcpProtocol::PatientId), "000123");
    // The age is taken from the year alone, 2025 - 40 = 1985, and the day is set to 1 January. The
    // report import counts back in days instead, so the two give different birth dates for the
    // same age.
    EXPECT_EQ(image.F64(TPcpProtocol::BirthDateOffset), core::EncodeDate(1985, 1, 1));
    EXPECT_EQ(image.U8(TPcpProtocol::SexOffset), 1);
    EXPECT_EQ(image.U16(TPcpProtocol::HeightOffset), 178);
    EXPECT_EQ(image.U16(TPcpProtocol::WeightOffset), 82);
    EXPECT_EQ(image.F64(TPcpProtocol::StartOffset), core::EncodeDateTime(2024, 3, 5, 8, 30, 0, 0));
    // 22 * 60 + 30 = 1350 and 6 * 60 + 45 = 405. The night starts with the sleep and the day
    // starts at its end, so each time fills two fields.
    EXPECT_EQ(image.U16(TPcpProtocol::SleepStartOffset), 1350);
    EXPECT_EQ(image.U16(TPcpProtocol::NightStartOffset), 1350);
    EXPECT_EQ(image.U16(TPcpProtocol::SleepEndOffset), 405);
    EXPECT_EQ(image.U16(TPcpProtocol::DayStartOffset), 405);
    EXPECT_EQ(image.U8(TPcpProtocol::MeasurementsPresentOffset), 1);
    // The monitor type stays 0 here, although the model is filled in; the import of a report sets
    // it to 1.
    EXPECT_EQ(image.U8(TPcpProtocol::MonitorTypeOffset), 0);

    ASSERT_EQ(image.RecordCount(), 3);
    EXPECT_EQ(image.Record(0).Osc, (TBpMethodValues { 120, 93, 80, 72, 0 }));
    EXPECT_EQ(image.Record(0).Flags, 1);
    EXPECT_EQ(image.Record(2).Osc.Code, 85);
    EXPECT_EQ(times(), (std::vector<int32_t> { 510, 1430, 1450 }));
    EXPECT_EQ(image.U16(TPcpProtocol::FirstMeasurementOffset), 510);
    EXPECT_TRUE(image.MeasureBlock().RowsBuilt());
}

TEST_F(XlaReader, TextAfterTheFirstGap)
{
    struct Case
    {
        std::string line;
        std::string surname;
    };
    // The text runs from the first blank or tab to the end of the line, so gaps inside it are kept
    // and those at the end are dropped. A line without a gap has no value, and in one that starts
    // with a gap everything else is the value. The limit of 30 characters includes the gap, which
    // leaves 29 of the 40 letters.
    const Case cases[] = {
        { "Фамилия", "" }, { "Фамилия ", "" }, // the last character is not examined
        { " Петров", "Петров" }, { "Фамилия\tПетров  Иван ", "Петров  Иван" },
        { "Ф " + std::string(40, 'x'), std::string(29, 'x') }, // 30 characters counting the gap
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(readWith(2, c.line));
        EXPECT_EQ(image.Text(TPcpProtocol::Surname), c.surname) << c.line;
    }
}

TEST_F(XlaReader, ValuesAfterTheLastGap)
{
    struct Case
    {
        size_t index;
        std::string line;
        std::string id;
        uint8_t sex;
    };
    // Here the value follows the last gap, once blanks at the end are dropped: "Код пациента 77"
    // gives "77", where the first gap would give "пациента 77". The sex goes by the first letter
    // of the value, M or F in either case, and the Cyrillic Ж is not among them. Each case
    // replaces one of the two lines, so the other field shows the table's own value, "000123" or
    // 1.
    const Case cases[] = {
        { 4, "Код", "", 1 },
        { 4, "Код пациента 77  \t ", "77", 1 },
        { 4, "Код " + std::string(40, '9'), std::string(29, '9'), 1 },
        { 6, "Пол m", "000123", 1 },
        { 6, "Пол Female", "000123", 2 },
        { 6, "Пол f", "000123", 2 },
        { 6, "Пол Ж", "000123", 0 },
        { 6, "Пол", "000123", 0 },
        { 6, "Пол X", "000123", 0 },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(readWith(c.index, c.line));
        EXPECT_EQ(image.Text(TPcpProtocol::PatientId), c.id) << c.line;
        EXPECT_EQ(image.U8(TPcpProtocol::SexOffset), c.sex) << c.line;
    }
}

TEST_F(XlaReader, AgeBecomesTheFirstOfJanuary)
{
    struct Case
    {
        std::string line;
        TDateTime birth;
    };
    // The smallest year accepted is 1, reached by 2025 - 2024; one more year of age gives year 0
    // and no date. An age of 0 also leaves the field 0 and does not mean 1 January 2025.
    const Case cases[] = {
        { "Возраст 40", core::EncodeDate(1985, 1, 1) },
        { "Возраст 0", 0 },
        { "Возраст", 0 },
        { "Возраст 2024", core::EncodeDate(1, 1, 1) },
        { "Возраст 2025", 0 }, // year 0 is before the calendar
        { "Возраст 99999999999", 0 },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(readWith(5, c.line));
        EXPECT_EQ(image.F64(TPcpProtocol::BirthDateOffset), c.birth) << c.line;
    }
}

TEST_F(XlaReader, StartFromTheTimeAndDateLines)
{
    struct Case
    {
        std::string time, date;
        TDateTime start;
    };
    // A two-digit year must not lead into the future: 25 becomes 2025, 26 becomes 1926 and 99
    // becomes 1999. An impossible date or an hour of 25 discards the whole start in favour of one
    // day before TestNow(), while a time line without a gap costs only the time and gives 0:00.
    // The hour of "8:5" is read as 8, although the sleep line does not accept "7:" as a number.
    const Case cases[] = {
        { "Время 08:30", "Дата 05.03.24", core::EncodeDateTime(2024, 3, 5, 8, 30, 0, 0) },
        { "Время 08:30", "Дата 05.03.25", core::EncodeDateTime(2025, 3, 5, 8, 30, 0, 0) },
        { "Время 08:30", "Дата 05.03.26", core::EncodeDateTime(1926, 3, 5, 8, 30, 0, 0) }, // not in the future
        { "Время 08:30", "Дата 05.03.99", core::EncodeDateTime(1999, 3, 5, 8, 30, 0, 0) },
        { "Время 08-05", "Дата 05/03/24", core::EncodeDateTime(2024, 3, 5, 8, 5, 0, 0) }, // separators not examined
        { "Время0830", "Дата 05.03.24", core::EncodeDateTime(2024, 3, 5, 0, 0, 0, 0) },
        { "Время 08:30", "Дата05.03.24", TestNow() - 1 },
        { "Время 08:30", "Дата 31.02.24", TestNow() - 1 },
        { "Время 8:5", "Дата 05.03.24",
            core::EncodeDateTime(2024, 3, 5, 8, 0, 0, 0) }, // fixed positions: "5" is past the word
        { "Время 25:00", "Дата 05.03.24", TestNow() - 1 },
    };
    for (const Case& c : cases) {
        // Both lines change together, so the table is built here and not through readWith, which
        // replaces just one.
        std::vector<std::string> lines = table();
        lines[9] = Bytes1251(c.time);
        lines[10] = Bytes1251(c.date);
        ASSERT_TRUE(read(lines));
        EXPECT_EQ(image.F64(TPcpProtocol::StartOffset), c.start) << c.time << " " << c.date;
    }
}

TEST_F(XlaReader, SleepLineStopsAtTheFirstGroupThatIsNotANumber)
{
    struct Case
    {
        std::string line;
        uint16_t start, end;
    };
    // The four groups stand at fixed places, two characters each. In "23:00-7:00" the third group
    // is "7:", so the start 23 * 60 = 1380 is kept and the end stays 0. In "2x:00-07:00" the first
    // group already fails, and the correct end after it is not reached.
    const Case cases[] = {
        { "Сон 22:30-06:45", 1350, 405 },
        { "Сон 23:00-7:00", 1380, 0 }, // "7:" is not a number
        { "Сон 2x:00-07:00", 0, 0 },
        { "Сон 23:00", 1380, 0 },
        { "Сон", 0, 0 },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(readWith(16, c.line));
        EXPECT_EQ(image.U16(TPcpProtocol::SleepStartOffset), c.start) << c.line;
        EXPECT_EQ(image.U16(TPcpProtocol::NightStartOffset), c.start) << c.line;
        EXPECT_EQ(image.U16(TPcpProtocol::SleepEndOffset), c.end) << c.line;
        EXPECT_EQ(image.U16(TPcpProtocol::DayStartOffset), c.end) << c.line;
    }
}

TEST_F(XlaReader, MeasurementLines)
{
    struct Case
    {
        std::string line;
        bool taken;
        TBpMethodValues osc;
        int32_t minutes;
    };
    // The readable part is 22 characters long and 240 blanks follow, so "85" begins at index 262,
    // beyond the part of the line that is read.
    const std::string longLine = "1 08:30 120 80 93 0 72" + std::string(240, ' ') + "85";
    // Blanks, tabs and punctuation all separate numbers, and "x1" is passed over without using up
    // a column. In the third case 12 is the line's number, 8 and 30 are the time, 9 is the column
    // not taken and 99 comes after the code. In "08:30" the 08 is used up as the line's number and
    // 30 as the hour, so the minute is missing and no record is made.
    const Case cases[] = {
        { "1 08:30 120 80 93 0 72 0", true, { 120, 93, 80, 72, 0 }, 510 },
        { "1-08-30-120-80-93-0-72-85", true, { 120, 93, 80, 72, 85 }, 510 },
        { "\t 12. 8.30, x1 120 80 93 9 72 85 99", true, { 120, 93, 80, 72, 85 }, 510 }, // "x1" is no number
        { "1 08:30 120", true, { 120, 0, 0, 0, 0 }, 510 },
        { longLine, true, { 120, 93, 80, 72, 0 }, 510 }, // the code lies past character 256
        { "1 08", false, {}, 0 },
        { "08:30", false, {}, 0 }, // the first token is the line's number
        { "", false, {}, 0 },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(read(table({ c.line })));
        ASSERT_EQ(image.RecordCount(), c.taken ? 1 : 0) << c.line;
        if (!c.taken)
            continue;
        EXPECT_EQ(image.Record(0).Osc, c.osc) << c.line;
        EXPECT_EQ(image.Record(0).Minutes, c.minutes) << c.line;
    }
}

TEST_F(XlaReader, TimesThatStepBackMoveOnADayEachTime)
{
    // 0:10 comes after 23:50 and moves on a day: 10 + 1440 = 1450. 23:40 stays on that day, 1420 +
    // 1440 = 2860, and 0:30 needs a second one, 30 + 2880 = 2910.
    ASSERT_TRUE(read(table({ "1 23:50 1 1 1 1 1 0", "2 00:10 1 1 1 1 1 0", "3 00:20 1 1 1 1 1 0", "4 23:40 1 1 1 1 1 0",
        "5 00:30 1 1 1 1 1 0" })));
    EXPECT_EQ(times(), (std::vector<int32_t> { 1430, 1450, 1460, 2860, 2910 }));
}

TEST_F(XlaReader, ShortTablesAreRefusedWithTheImageZero)
{
    std::vector<std::string> lines = table();
    // The sleep line at index 16 is the last one required. With 16 lines the table ends just
    // before it and is refused; with 17 it is accepted, although the lines up to the measurements
    // are missing.
    lines.resize(16);
    // A leftover byte, so that the zeros below have to come from the refused import.
    image.SetU8(0, 9);
    EXPECT_FALSE(read(lines));
    EXPECT_TRUE(std::all_of(image.Bytes().begin(), image.Bytes().end(), [](uint8_t b) { return b == 0; }));
    EXPECT_FALSE(read(std::string()));
    EXPECT_FALSE(image.ImportTableText(files.Folder() + "/missing.xla"));

    lines = table();
    lines.resize(17);
    ASSERT_TRUE(read(lines));
    EXPECT_EQ(image.RecordCount(), 0);
    // The field is set even though there is no record, so it cannot be used to tell whether any
    // measurement was read.
    EXPECT_EQ(image.U8(TPcpProtocol::MeasurementsPresentOffset), 1);
}

TEST_F(XlaReader, AZeroByteReadsAsABlank)
{
    std::string text = JoinLines(table({ "1 08:30 120 80 93 0 72 0" }));
    // In CP1251 each letter is one byte, so the blank after the seven letters lies 7 bytes into
    // the match. It is swapped for a zero byte and the length stays the same.
    text.replace(text.find(Bytes1251("Фамилия ")) + 7, 1, 1, '\0');
    ASSERT_TRUE(read(text));
    EXPECT_EQ(image.Text(TPcpProtocol::Surname), "Петров");
    EXPECT_EQ(image.RecordCount(), 1); // the lines after it are still read
}

TEST_F(XlaReader, AtMostThreeHundredMeasurementsAreKept)
{
    // Hours and minutes are not padded here, as in "0:5". Measurement lines allow that because
    // their numbers are split at separators and do not stand at fixed places.
    std::vector<std::string> rows;
    for (int i = 0; i < 310; ++i)
        rows.push_back(
            std::to_string(i) + " " + std::to_string(i / 60) + ":" + std::to_string(i % 60) + " 120 80 93 0 72 0");
    ASSERT_TRUE(read(table(rows)));
    EXPECT_EQ(image.RecordCount(), 300);
    EXPECT_EQ(image.Record(299).Minutes, 299);
}

// Whatever the bytes, the reader stays inside them and keeps the image consistent.
TEST_F(XlaReader, ArbitraryTablesAreReadSafely)
{
    // A fixed seed repeats the same texts on each run, provided the fragments and limits below
    // stay the same.
    std::mt19937 random(2410);
    const std::string fragments[] = { " ", "\t", "\r\n", "\n", ":", ".", "-", "12", "99999999999", "M" };
    for (int round = 0; round < 40; ++round) {
        const std::string text = pcptest::MixedText(random, fragments, 40, 4, 160);
        // Refusal is a valid outcome too; an accepted table must keep its count within the 300
        // slots.
        if (read(text)) {
            EXPECT_LE(image.RecordCount(), 300);
        }
    }
}

} // namespace
