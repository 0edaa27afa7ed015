/*
 * Pins the contents and lookups of the blood pressure tables, whose rows are UTF-8 texts with
 * fields parted by '|'. Row checks cut their fields out with one splitting helper, while lookup
 * checks call the functions with known and unknown numbers and expect an empty text for the
 * unknown ones. Several row positions are written into the tests, so inserting or reordering rows
 * changes which row they look at.
 */
#include "abpm/bptables.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// Steps past `index` bars and returns what lies before the next bar or the end: field 2 of
// "0|A|B|1" is "B". Too few bars give an empty text, which looks the same as an empty field.
std::string Field(std::string_view row, int index)
{
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = row.find('|', start);
        if (start == std::string_view::npos)
            return {};
        ++start;
    }
    const size_t end = row.find('|', start);
    // `start` is at most the row's size, so substr does not throw, and a row that ends in a bar
    // has an empty last field.
    return std::string(row.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

TEST(BpTables, ResultCodeTextMatchesByLeadingNumber)
{
    struct Case
    {
        int code;
        const char* text;
    };
    const Case cases[] = {
        { 0, "Измерение завершено успешно|" },
        { 83, "Утечка воздуха в манжете|" },
        { 88, "Высокая двигательная активность пациента|" },
        { 89, "Высокая двигательная активность пациента|" },
        { 100, "Отключен микрофон или датчик пульсовой волны|" },
        { 150, "Служебное измерение|" },
        { 154, "Служебное измерение|" },
        { 155, "Служебное измерение|" },
        { 156, "Событие пациента|" },
        { 101, "" },
        { 1, "" },
        { -1, "" },
        { 999, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(BpResultCodeText(c.code), c.text) << c.code;
}

TEST(BpTables, ResultCodeRowsAreThreeDigitsAndClosed)
{
    std::set<std::string> codes;
    for (std::string_view row : kBpResultCodes) {
        // Must end the test on failure, because row[3] on a shorter view is undefined; six bytes
        // are the code, two bars and one byte of text.
        ASSERT_GE(row.size(), 6u);
        EXPECT_EQ(row[3], '|') << row;
        EXPECT_EQ(row.back(), '|') << row;
        codes.insert(std::string(row.substr(0, 3)));
    }
    EXPECT_EQ(codes.size(), kBpResultCodes.size()); // no code twice
    EXPECT_EQ(kBpResultCodes.front(), "000|Измерение завершено успешно|");
}

TEST(BpTables, ParameterRowsHaveFourFieldsInGroupOrder)
{
    int lastGroup = 0;
    std::set<std::string> shortNames;
    for (std::string_view row : kBpParameterRows) {
        const std::string group = Field(row, 0);
        ASSERT_EQ(group.size(), 1u) << row;
        const int g = group[0] - '0';
        // Groups may repeat or rise from row to row but not fall: 0, 0, 1 passes and 1, 0 fails.
        EXPECT_GE(g, lastGroup) << row;
        EXPECT_LT(g, static_cast<int>(kBpGroupTitles.size())) << row;
        lastGroup = g;
        EXPECT_FALSE(Field(row, 1).empty()) << row;
        shortNames.insert(Field(row, 2));
        const std::string decimals = Field(row, 3);
        ASSERT_EQ(decimals.size(), 1u) << row;
        EXPECT_TRUE(decimals[0] >= '0' && decimals[0] <= '3') << row;
    }
    EXPECT_EQ(shortNames.size(), kBpParameterRows.size());
    EXPECT_EQ(lastGroup, 4);
    EXPECT_EQ(kBpParameterRows[0], "0|Скорость пульсовой волны (PWV), м/с|PWV|1");
    EXPECT_EQ(Field(kBpParameterRows[14], 3), "3");
    for (int row : { 9, 11, 15, 28 })
        EXPECT_EQ(Field(kBpParameterRows[row], 3), "0") << row;
}

TEST(BpTables, UnitsKeepTheirLatinLetter)
{
    // Stored texts are compared byte for byte, so the Latin "c" of these units must stay Latin.
    EXPECT_EQ(Field(kBpParameterRows[2], 1),
        "Время распространения пульсовой волны (PTT), м"
        "c");
    // D0 BC is the Cyrillic "м" in UTF-8. A Latin "c" is the single byte 63, its Cyrillic
    // look-alike the two bytes D1 81, so a swapped letter makes the search fail.
    EXPECT_NE(kBpParameterRows[18].find("), c\xD0\xBC|"), std::string_view::npos); // "cм"
    EXPECT_NE(kBpParameterRows[32].find(", c|"), std::string_view::npos);
}

TEST(BpTables, NamesTitlesAndStatus)
{
    EXPECT_EQ(BpParameterName(0), "Систолическое АД");
    EXPECT_EQ(BpParameterName(6), "Вегетативный индекс");
    EXPECT_EQ(BpParameterName(7), "");
    EXPECT_EQ(BpParameterName(-1), "");
    // Titles repeat within this table, so a title's text does not identify its position.
    EXPECT_EQ(kBpStatisticTitles[13], kBpStatisticTitles[4]);
    EXPECT_EQ(kBpStatisticTitles[14], kBpStatisticTitles[5]);
    EXPECT_EQ(kBpStatisticTitles[29], "Акрофаза 12 час");
    EXPECT_EQ(BpStatusText(2), "Исключено врачом|");
    EXPECT_EQ(BpStatusText(3), "Неуспешное измерение|");
    EXPECT_EQ(BpStatusText(0), "");
    EXPECT_EQ(BpStatusText(5), "");
    EXPECT_EQ(kBpNoDataText, "Недостаточно данных для расчета");
}

} // namespace
