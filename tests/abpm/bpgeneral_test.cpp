/*
 * Pins down the titles, units, decimals and groups that label blood-pressure results. The title
 * and field functions run through tables of inputs with their expected text, parameter items are
 * compared with the rows they are built from, and the general list is checked after Fill has
 * gathered those items. The last test adds service records to an analysis, where the order of the
 * records decides which notes appear. Texts are compared whole, so a changed space or unit fails a
 * case.
 */
#include "abpm/bpgeneral.h"

#include <string>

#include <gtest/gtest.h>

#include "abpm/bptables.h"
#include "core/datetime.h"

namespace {

// The unit can depend on both indexes: kind 0 is in мм рт.ст for parameter 0 but in уд/мин for
// parameter 4, while kind 3 is a percentage for parameters 3 and 7 alike. That is why parameter 7,
// outside the table, loses its unit with kind 0 and keeps it with kind 3. An unknown kind gives an
// empty title.
TEST(BpGeneral, StatisticTitlesCarryTheUnitOfTheirKindAndParameter)
{
    struct Case
    {
        int parameter, kind;
        const char* title;
    };
    const Case cases[] = {
        { 4, 7, "Скорость утреннего подъема, (уд/мин)/час" },
        { 0, 7, "Скорость утреннего подъема, мм рт.ст/час" },
        { 6, 11, "Скорость подъема линейного тренда, усл.ед/час" },
        { 0, 19, "Индекс площади гипертонии, мм рт.ст * час" },
        { 2, 23, "Индекс площади гипотонии, мм рт.ст * час" },
        { 2, 27, "Акрофаза 24 час, чч:мм:сс" },
        { 5, 29, "Акрофаза 12 час, чч:мм:сс" },
        { 3, 3, "Степень ночного снижения, %" },
        { 4, 16, "Процент перерегулирования, %" },
        { 0, 17, "Индекс измерений гипертонии, %" },
        { 2, 22, "Индекс времени гипотонии, %" },
        { 4, 9, "Индекс утренних часов, усл.ед" },
        { 0, 0, "Среднеинтегральное значение, мм рт.ст" },
        { 4, 0, "Среднеинтегральное значение, уд/мин" },
        { 5, 4, "Наибольшее значение, усл.ед" },
        { 0, 20, "Норм. индекс площади гипертонии, мм рт.ст" },
        { 1, 26, "Амплитуда 24 час, мм рт.ст" },
        // Not applicable: the load statistics of MAP, pulse pressure, pulse rate and the indices.
        { 1, 18, "" },
        { 4, 17, "" },
        { 6, 24, "" },
        // Outside the tables.
        { 0, 30, "" },
        { 0, -1, "" },
        { 7, 0, "Среднеинтегральное значение" },
        { 7, 3, "Степень ночного снижения, %" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(BpStatisticTitle(c.parameter, c.kind), c.title) << c.parameter << " " << c.kind;

    // Counts the refused pairs, so that a pair refused or accepted by mistake shows up even if no
    // case above names it. The eight load kinds 17 to 24 times the five parameters 1, 3, 4, 5 and
    // 6 give 40.
    int refused = 0;
    for (int p = 0; p < 7; ++p)
        for (int k = 0; k < 30; ++k)
            refused += IsBpStatisticApplicable(p, k) ? 0 : 1;
    EXPECT_EQ(refused, 8 * 5);
    // The edges of the refused block: parameters 0 and 2 keep the load kinds, and parameter 3 is
    // accepted again at 16 and 25, just outside them.
    EXPECT_TRUE(IsBpStatisticApplicable(0, 24));
    EXPECT_TRUE(IsBpStatisticApplicable(2, 17));
    EXPECT_TRUE(IsBpStatisticApplicable(3, 16));
    EXPECT_TRUE(IsBpStatisticApplicable(3, 25));
}

// Fields are numbered from 0 to 3, and field 3 takes the rest of the text with any further
// separators, hence "d|e". Indexes 4 and -1 give an empty string, even where the text has a last
// field to offer.
TEST(BpGeneral, TextFieldsSplitAtTheSeparators)
{
    struct Case
    {
        const char* text;
        int i;
        const char* field;
    };
    const Case cases[] = {
        { "0|Скорость пульсовой волны (PWV), м/с|PWV|1", 0, "0" },
        { "0|Скорость пульсовой волны (PWV), м/с|PWV|1", 1, "Скорость пульсовой волны (PWV), м/с" },
        { "0|Скорость пульсовой волны (PWV), м/с|PWV|1", 2, "PWV" },
        { "0|Скорость пульсовой волны (PWV), м/с|PWV|1", 3, "1" },
        { "0|Скорость пульсовой волны (PWV), м/с|PWV|1", 4, "" },
        { "0|Скорость пульсовой волны (PWV), м/с|PWV|1", -1, "" },
        { "083|Утечка воздуха в манжете|", 1, "Утечка воздуха в манжете" },
        { "083|Утечка воздуха в манжете|", 2, "" },
        { "083|Утечка воздуха в манжете|", 3, "" },
        { "a|b|c|d|e", 3, "d|e" },
        // A missing separator leaves the text that remains.
        { "a|b", 2, "b" },
        { "a|b", 3, "b" },
        { "plain", 0, "plain" },
        { "plain", 3, "plain" },
        { "", 1, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(BpTextField(c.text, c.i), c.field) << c.text << " " << c.i;

    // The first field of a row is its group number, an index from 0 to 4 into the five titles.
    // Numbers on either side of that range, 5 and -1, give an empty title and not group 0.
    EXPECT_EQ(BpItemGroupTitle(kBpParameterRows[20]), "Показатели центрального аортального давления");
    EXPECT_EQ(BpItemGroupTitle("4|x|y|1"), "Показатели АД в задней большеберцовой артерии");
    EXPECT_EQ(BpItemGroupTitle("x|y"), "Показатели ригидности артерий"); // not a number: group 0
    EXPECT_EQ(BpItemGroupTitle("5|y"), "");
    EXPECT_EQ(BpItemGroupTitle("-1|y"), "");
}

TEST(BpGeneral, ParameterItemsComeFromTheirRows)
{
    // A new item is a placeholder: until a value is set it shows the text about insufficient data
    // in grey, with Valid at 0.
    const TBpValueEx first = MakeBpParameterItem(0);
    EXPECT_EQ(first.GroupTitle, "Показатели ригидности артерий");
    EXPECT_EQ(first.Name, "Скорость пульсовой волны (PWV), м/с");
    EXPECT_EQ(first.ShortName, "PWV");
    EXPECT_EQ(first.Decimals, 1);
    EXPECT_EQ(first.Value, 0);
    EXPECT_EQ(first.Text, "Недостаточно данных для расчета");
    EXPECT_EQ(first.Color, 0xC0C0C0u);
    EXPECT_EQ(first.Valid, 0);

    const TBpValueEx ed = MakeBpParameterItem(35);
    EXPECT_EQ(ed.GroupTitle, "Характеристики сердечного цикла");
    EXPECT_EQ(ed.Name, "Время изгнания левого желудочка (Ejection Duration) (ED), c");
    EXPECT_EQ(ed.ShortName, "ED");
    EXPECT_EQ(ed.Decimals, 2);
    const TBpValueEx last = MakeBpParameterItem(52);
    EXPECT_EQ(last.ShortName, "Satp");
    EXPECT_EQ(last.GroupTitle, "Показатели АД в задней большеберцовой артерии");

    // Decimals of every row as the parameter table gives them: 3 for the viscosity, 0 for four
    // rows, 2 for ABI, PPA, PSSao, РЭ, the arteries' sizes and the times of the cardiac cycle.
    const int decimals[53] = {
        1, 1, 1, 1, 1, 1, 2, 1, 1, 0, // PWV .. E
        1, 0, 1, 1, 3, 0, 1, 1, 2, 2, // ПСС .. Sar
        1, 1, 1, 1, 2, 1, 1, 1, 0, 2, // САДao .. PSSao
        2, 2, 2, 2, 2, 2, 1, 2, 1, 1, // Dao .. ОСВ
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // Psyst .. ПАДatp
        1, 2, 2, // ASIatp, Datp, Satp
    };
    // The array is matched to the rows by position, so a row inserted in the middle must get its
    // entry at the same index or the later checks shift by one.
    for (int i = 0; i < 53; ++i) {
        const TBpValueEx item = MakeBpParameterItem(i);
        EXPECT_EQ(item.Decimals, decimals[i]) << i;
        EXPECT_GE(item.Decimals, 0);
        EXPECT_LE(item.Decimals, 3);
        EXPECT_FALSE(item.GroupTitle.empty()) << i;
        // Each name shows its short name in brackets.
        EXPECT_NE(item.Name.find("(" + item.ShortName + ")"), std::string::npos) << i;
    }
    EXPECT_EQ(MakeBpParameterItem(6).Decimals, 2);
    EXPECT_EQ(MakeBpParameterItem(14).ShortName, "viscos");

    // Index 53 is one past the last row. The item has no name but still carries the text about
    // insufficient data.
    const TBpValueEx outside = MakeBpParameterItem(53);
    EXPECT_TRUE(outside.Name.empty());
    EXPECT_EQ(outside.Text, "Недостаточно данных для расчета");
}

TEST(BpGeneral, FillListsTheItemsAndEachGroupOnce)
{
    TBpGeneral general;
    TBpGeneral::Fill(general);
    ASSERT_EQ(general.Count(), 53);
    ASSERT_EQ(general.GroupTitles().size(), 5u);
    for (size_t g = 0; g < 5; ++g)
        EXPECT_EQ(general.GroupTitles()[g], kBpGroupTitles[g]);
    EXPECT_EQ(general.Items(16).ShortName, "(dP/dt)max");
    EXPECT_EQ(general.Items(53).Name, "");
    EXPECT_EQ(general.Items(-1).Name, "");

    // Fill appends and does not clear: 53 + 53 = 106 items, with PWV again at index 53. The group
    // titles stay at five because each is already listed.
    TBpGeneral::Fill(general);
    EXPECT_EQ(general.Count(), 106);
    EXPECT_EQ(general.GroupTitles().size(), 5u);
    EXPECT_EQ(general.Items(53).ShortName, "PWV");

    TBpValueEx own;
    // The trailing space makes this title differ from that of group 0, which adds a sixth group.
    own.GroupTitle = "Показатели ригидности артерий ";
    general.Add(own);
    EXPECT_EQ(general.GroupTitles().size(), 6u); // only an exact match is the same group
}

TEST(BpGeneral, ServiceRecordsKeptForDebuggingSayWhatTheyAre)
{
    // The three records share minute 600 and differ in their code: 151 and 156 make service
    // records, 0 a measurement. The order matters, since the timing note needs a measurement
    // before it at the same time.
    TBpOptions debug;
    debug.DebugMode = true;
    TBpAnalysis bp({}, debug);
    bp.Reset(core::EncodeDate(2024, 3, 5));
    TBpDeviceRecord r;
    r.SignalEnd = kDefaultBpDataRegionSize;
    r.Flags = 0x0003;
    r.Minutes = 600;
    r.Osc.Code = 151;
    ASSERT_TRUE(bp.AddDeviceMeasurement(r));
    EXPECT_EQ(bp.Measure(0)->Comment(), "Звуковая метка");
    // After the timing note of a record at the same time, within the comment's 20 characters.
    r.Osc.Code = 0;
    ASSERT_TRUE(bp.AddDeviceMeasurement(r));
    // "E:Time " takes 7 of the 20 characters and leaves 13 for the title, which therefore breaks
    // off at "пацие".
    r.Osc.Code = 156;
    ASSERT_TRUE(bp.AddDeviceMeasurement(r));
    EXPECT_EQ(bp.Measure(2)->Comment(), "E:Time Событие пацие");
    // A measurement gets no note (nor a timing note after a service record); without debugging
    // nothing is noted.
    EXPECT_EQ(bp.Measure(1)->Comment(), "");
    TBpAnalysis quiet;
    quiet.Reset(core::EncodeDate(2024, 3, 5));
    r.Minutes = 700;
    r.Osc.Code = 0;
    ASSERT_TRUE(quiet.AddDeviceMeasurement(r));
    EXPECT_EQ(quiet.Measure(0)->Comment(), "");
}

} // namespace
