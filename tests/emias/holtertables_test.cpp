/*
 * Checks the tables of the Holter report cell by cell, from the division of a recording into hours
 * and the parsing of a row up to the JSON of the whole group. A table method fills the one Table
 * held by the creator and returns a pointer to it, or null when the table does not apply, so a
 * later call on the same creator overwrites what an earlier pointer shows. Expected shares and
 * times often come from the same text functions the tables use, which leaves the sample counts as
 * the thing under test.
 */
#include "emias/holtertables.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "emiastables.h"

namespace {

using emiastest::CellTexts;
using emiastest::EmiasCreator;
using emiastest::EmiasStudy;
using emiastest::ScriptedVrs;
using namespace emias;

// One hour at 250 samples per second.
constexpr std::int32_t kTablesHour = 900000;

TEST(HolterTablesTest, HoursShareTheirBoundarySampleAndTheLastEndsWithTheRecording)
{
    struct Case
    {
        std::int64_t Length;
        std::int32_t Hours;
        std::int32_t LastFirst;
        std::int32_t LastLast;
    };
    const std::vector<Case> cases {
        { 0, 0, 0, 0 },
        { 1, 1, 0, 0 },
        { 250, 1, 0, 249 },
        { kTablesHour, 1, 0, kTablesHour - 1 },
        { kTablesHour + 1, 2, kTablesHour, kTablesHour },
        { 2 * kTablesHour, 2, kTablesHour, 2 * kTablesHour - 1 },
        { 21600250, 25, 21600000, 21600249 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Length);
        // A started hour counts in full: one sample past the first hour opens a second one, whose
        // first and last sample are both 900,000.
        ASSERT_EQ(GridHourCount(c.Length), c.Hours);
        // An empty recording has no last hour to ask for.
        if (c.Hours == 0)
            continue;
        const TGridHour last = GridHour(c.Length, c.Hours - 1);
        EXPECT_EQ(last.First, c.LastFirst);
        EXPECT_EQ(last.Last, c.LastLast);
    }
    // A full hour ends on the next hour's first sample.
    EXPECT_EQ(GridHour(3 * kTablesHour, 0).Last, kTablesHour);
    EXPECT_EQ(GridHour(3 * kTablesHour, 1).First, kTablesHour);
}

TEST(HolterTablesTest, StudyTextsStayOneCellWithTheRowParsersFieldRules)
{
    struct Case
    {
        std::string Text;
        std::string Cell;
    };
    const std::vector<Case> cases {
        { "a|b^HC3", "a|b^HC3" },
        { "   ", "" },
        { "", "" },
        { "'abc'", "abc" },
        { "'", "'" },
        { "он сказал \"да\"", "он сказал \\\"да\\\"" },
        { "\"abc\"", "\\\"abc\\\"" },
        { " два  пробела ", " два  пробела " },
    };
    for (const Case& c : cases) {
        TJsonTableRow row;
        // The fixed part ends in a separator and the study text becomes the third cell. A bar in
        // it must not start a new cell, nor may "^HC3" set the highlight or the span. Quotes
        // around the whole text are taken off if single and escaped if double; a lone single quote
        // stays.
        ParseRowWithStudyText(row, "1|x| ", c.Text);
        ASSERT_EQ(row.Count, 3) << c.Text;
        // Text of blanks alone becomes empty, while blanks around other text are kept.
        EXPECT_EQ(row.Cells[2].Text, c.Cell) << c.Text;
        EXPECT_FALSE(row.Cells[2].Highlight) << c.Text;
        EXPECT_EQ(row.Cells[2].ColSpan, 1) << c.Text;
    }
}

TEST(HolterTablesTest, TheHourlyRhythmTableCountsHoursFromTheFirstSample)
{
    EmiasStudy s(StudyKindChest);
    s.Study->SetStartTime(core::EncodeDateTime(2024, 3, 5, 9, 13, 27, 0));
    s.MapSilentSignal(86401); // 21,600,250 samples: 24 h 0 min 1 s
    s.AddBeat(1000);
    auto& rhythms = s.Results().Violates.BaseRhythms;
    rhythms.push_back({ 0, kTablesHour, 4 }); // a full hour of one rhythm, and the next hour's first sample
    rhythms.push_back({ kTablesHour + 1000, kTablesHour + 1999, 13 });
    rhythms.push_back({ kTablesHour + 3000, kTablesHour + 3999, 20 });
    rhythms.push_back({ 2 * kTablesHour - 500, 2 * kTablesHour + 499, 2 });

    EmiasCreator creator(s);
    const TJsonTable* table = creator.HourlyRhythmTable();
    ASSERT_NE(table, nullptr);
    // Three heading rows and 25 hours; the one second past 24 hours has a row of its own.
    ASSERT_EQ(table->Count, 28);
    EXPECT_TRUE(table->Rows[0].Header && table->Rows[1].Header && table->Rows[2].Header);
    EXPECT_FALSE(table->Rows[3].Header);
    EXPECT_TRUE(table->Rows[0].Cells[0].Highlight);
    EXPECT_EQ(table->Rows[0].Cells[0].ColSpan, 15);
    ASSERT_EQ(table->Rows[2].Count, 14);

    // Row 3 is the first hour, as the rows of hours follow the three headings.
    const std::vector<std::string> first = CellTexts(table, 3);
    ASSERT_EQ(first.size(), 15u);
    // The hours run from the start time, 09:13:27, not from full clock hours.
    EXPECT_EQ(first[0], "09:13 - 10:13");
    // The inclusive count runs one past w - v: the share is clamped.
    EXPECT_EQ(first[5], "100,0%");
    // Cells 4 to 14 are the shares of the rhythms. Kind 4 is in cell 5, and a rhythm that does not
    // occur in the hour shows a dash.
    for (std::size_t k = 4; k < 15; ++k) {
        if (k != 5) {
            EXPECT_EQ(first[k], "—") << k;
        }
    }
    EXPECT_EQ(first[1], "—"); // a single beat gives no rate

    const std::vector<std::string> second = CellTexts(table, 4);
    EXPECT_EQ(second[0], "10:13 - 11:13");
    // Sample 900,000 belongs to hour 1 as well: one sample of 900,000 is below 0.1%.
    EXPECT_EQ(second[5], "< 0.1%");
    // Kind 13 and a kind past the known ones are "Другой": 2,000 samples.
    EXPECT_EQ(second[14], PercentText(2000, kTablesHour));
    // The segment across the next boundary adds its part to each hour.
    EXPECT_EQ(second[4], PercentText(501, kTablesHour));
    EXPECT_EQ(CellTexts(table, 5)[4], PercentText(500, kTablesHour));

    // Row 27 is three headings plus hour 24, which holds just the last 250 samples.
    const std::vector<std::string> last = CellTexts(table, 27);
    EXPECT_EQ(last[0], IntervalText(s.Study->TimeBase(), 21600000, 21600249));
}

TEST(HolterTablesTest, TheBaseRhythmTableAveragesKindsAndShowsTheEarlierOfEqualLongestEpisodes)
{
    EmiasStudy s(StudyKindChest);
    s.MapSilentSignal(3600);
    // The arguments are the first sample, the end and the distance between beats; 15,000 divided
    // by that distance is the rate.
    emiastest::AddBeats(s, 0, 60000, 250); // 60 per minute
    emiastest::AddBeats(s, 60000, 120000, 200); // 75 per minute
    auto& rhythms = s.Results().Violates.BaseRhythms;
    // Both episodes are 60,000 samples long, so the longest one is a tie and the earlier has to
    // win.
    rhythms.push_back({ 0, 59999, 0 });
    rhythms.push_back({ 60000, 119999, 0 });
    rhythms.push_back({ 120000, 120999, 13 });
    rhythms.push_back({ 121000, 121999, 14 });

    EmiasCreator creator(s);
    const TJsonTable* table = creator.BaseRhythmTable();
    ASSERT_NE(table, nullptr);
    // Four heading rows, one row for kind 0 and one shared by kinds 13 and 14.
    ASSERT_EQ(table->Count, 6);
    EXPECT_EQ(table->Rows[0].Cells[0].ColSpan, 13);
    EXPECT_EQ(table->Rows[3].Count, 3);

    const std::vector<std::string> sinus = CellTexts(table, 4);
    ASSERT_EQ(sinus.size(), 13u);
    EXPECT_EQ(sinus[0], RhythmKindName(0));
    EXPECT_EQ(sinus[1], SamplesToTimeText(120000));
    // The share is of the whole hour, not of the 122,000 samples that have a rhythm.
    EXPECT_EQ(sinus[2], " " + PercentText(120000, 900000) + " ");
    EXPECT_EQ(sinus[3], "2");
    EXPECT_EQ(sinus[6], SamplesToTimeText(60000));
    EXPECT_EQ(sinus[8], "60"); // the earlier episode's mean
    EXPECT_EQ(sinus[11], "67"); // (60 + 75) / 2, the fraction dropped

    const std::vector<std::string> other = CellTexts(table, 5);
    EXPECT_EQ(other[0], "Другой базовый ритм");
    // The two kinds are put together under one name, so their episodes add up to 2.
    EXPECT_EQ(other[3], "2");

    EmiasStudy empty(StudyKindChest);
    empty.MapSilentSignal(60);
    // Without a single beat the segment gives no row: the four headings are left, and the result
    // is still not null.
    empty.Results().Violates.BaseRhythms.push_back({ 0, 100, 0 });
    EmiasCreator none(empty);
    ASSERT_NE(none.BaseRhythmTable(), nullptr);
    EXPECT_EQ(none.Table.Count, 4);
}

TEST(HolterTablesTest, ThePacingTableHasFourRowsForOneChamberAndSortsByMarksOtherwise)
{
    EmiasStudy s(StudyKindChest);
    s.MapSilentSignal(600);
    s.AddBeat(1000, 'P');
    s.AddBeat(2000, 'P');
    s.AddBeat(3000, 'P');
    s.AddBeat(4000, 'P');
    s.AddBeat(5000, 'N');
    auto& beats = s.Results().Complexes;
    // The marks cover the four cases: atrial alone, ventricular alone, both, and a fourth paced
    // beat with neither.
    beats[0]->AtrialSpike = -40;
    beats[1]->VentricularSpike = -5;
    beats[2]->AtrialSpike = -40;
    beats[2]->VentricularSpike = -5;

    s.Study->PacingType = 2; // ventricular
    EmiasCreator creator(s);
    const TJsonTable* table = creator.PacingTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Count, 4);
    // The cell holds a backslash and an n as two characters, the form a line break has inside a
    // JSON string.
    EXPECT_EQ(table->Rows[1].Cells[2].Text, "% от общего числа\\nкомплексов");
    std::vector<std::string> all = CellTexts(table, 3);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[1], "4");
    // The total of four is split over two cells, and the test checks their sum rather than the
    // split.
    EXPECT_EQ(std::stoi(all[2]) + std::stoi(all[3]), 4);
    // Four paced beats of all five.
    EXPECT_EQ(all[4], PercentText(4, 5));

    s.Study->PacingType = 22; // DDD, dual-chamber
    table = creator.PacingTable();
    ASSERT_EQ(table->Count, 7);
    // One beat for each of the three marked cases. The beat without marks is in the total but in
    // none of these rows.
    EXPECT_EQ(CellTexts(table, 4)[1], "1");
    EXPECT_EQ(CellTexts(table, 5)[1], "1");
    EXPECT_EQ(CellTexts(table, 6)[1], "1");
    EXPECT_EQ(CellTexts(table, 6)[0], "– порожденные двухкамерной стимуляцией");

    s.Study->PacingType = 0;
    EXPECT_EQ(creator.PacingTable(), nullptr);
    // Null leaves the former rows in place, so the caller must go by the pointer and not by Table.
    EXPECT_EQ(creator.Table.Count, 7); // left as it was
}

TEST(HolterTablesTest, TheHeartRateTableShowsDayAndNightEachInItsRow)
{
    EmiasStudy s(StudyKindChest);
    s.Study->SetStartTime(core::EncodeDateTime(2024, 3, 5, 22, 0, 0, 0));
    s.MapSilentSignal(2 * 3600);
    s.Study->SleepStart = emiastest::At(0, 23, 0);
    s.Study->SleepEnd = emiastest::At(0, 7, 0);
    // The two hours have different steady rates, so a beat put in the wrong period would change
    // its row.
    emiastest::AddBeats(s, 0, kTablesHour, 250); // 22:00-23:00, day, 60 per minute
    emiastest::AddBeats(s, kTablesHour, 2 * kTablesHour, 300); // 23:00-00:00, night, 50 per minute

    EmiasCreator creator(s);
    const TJsonTable* table = creator.HeartRateTable();
    ASSERT_NE(table, nullptr);
    // Two headings, then the whole study, the day and the night.
    ASSERT_EQ(table->Count, 5);
    const std::vector<std::string> day = CellTexts(table, 3);
    ASSERT_EQ(day.size(), 6u);
    EXPECT_EQ(day[0], "Дневные часы");
    // The extremes are padded with blanks and followed by their time; the mean in cell 3 is not
    // padded.
    EXPECT_EQ(day[1], "   60   ");
    EXPECT_EQ(day[3], "60");
    // rfind with position 0 can match at the start only, so this asks whether the text begins with
    // the given words.
    EXPECT_EQ(day[2].rfind("время 22:", 0), 0u) << day[2];
    const std::vector<std::string> night = CellTexts(table, 4);
    EXPECT_EQ(night[0], "Ночные часы");
    EXPECT_EQ(night[3], "50");
    EXPECT_EQ(night[4], "   50   ");
    EXPECT_EQ(night[5].rfind("время ", 0), 0u) << night[5];

    // A base rhythm at the extreme is named in front of its time.
    s.Results().Violates.BaseRhythms.push_back({ 0, 2 * kTablesHour, 0 });
    EXPECT_EQ(CellTexts(creator.HeartRateTable(), 4)[5].rfind(RhythmName(0) + ", время ", 0), 0u);
}

TEST(HolterTablesTest, PeriodsWithoutARateGetSixCellsOnlyTheTitleFilled)
{
    EmiasStudy s(StudyKindChest);
    s.MapSilentSignal(600);
    EmiasCreator creator(s);
    const TJsonTable* table = creator.HeartRateTable();
    ASSERT_NE(table, nullptr);
    const char* titles[] = { "Все исследование", "Дневные часы", "Ночные часы" };
    // Without beats the three rows remain with all six cells, so the table keeps its shape.
    for (std::size_t r = 2; r < 5; ++r) {
        const std::vector<std::string> cells = CellTexts(table, r);
        EXPECT_EQ(cells, (std::vector<std::string> { titles[r - 2], "", "", "", "", "" }));
    }
}

TEST(HolterTablesTest, TheTableGroupKeepsItsOrderAndNumbersWithoutTheOptionalTables)
{
    EmiasStudy s(StudyKindChest);
    s.MapSilentSignal(600);
    emiastest::AddBeats(s, 0, 150000, 250);
    ScriptedVrs vrs;
    // The variability tables take their values from the scripted object passed in here.
    EmiasCreator creator(s, vrs);

    // Gives each table as "type number size" and builds the group anew at each call, so it follows
    // the changes made to the study below.
    const auto items = [&creator] {
        const QJsonArray list
            = emiastest::ParseDocument("[" + RemoveTrailingCommas(creator.HolterTables()) + "]").array();
        std::vector<std::string> out;
        for (const QJsonValue& v : list) {
            const QJsonObject item = v.toObject();
            out.push_back(item.value("type").toString().toStdString() + " "
                + std::to_string(item.value("number").toInt()) + " "
                + std::to_string(item.value("size").toInt()));
            // The stated size must agree with the rows really written.
            EXPECT_EQ(item.value("size").toInt(), item.value("rows").toArray().size());
        }
        return out;
    };
    // Numbers start again at 1 in each type, and tables with nothing to show take none.
    EXPECT_EQ(items(),
        (std::vector<std::string> {
            "Rhythm 1 4", "Rhythm 2 4", "Pulse 1 5", "Variability 1 18", "Variability 2 8" }));

    // Pacing, a ventricular event and a label each bring in one table. The pacing table comes
    // third in Rhythm, so the numbers of the tables already there do not move.
    s.Study->PacingType = 1;
    s.Results().Violates.Single.push_back({ 1000, 1010, 256 });
    s.Study->Journal->AddLabel({ "плохо", 5000 });
    EXPECT_EQ(items(),
        (std::vector<std::string> { "Rhythm 1 4", "Rhythm 2 4", "Rhythm 3 4", "Pulse 1 5", "Ventricular 1 4",
            "Variability 1 18", "Variability 2 8", "BadMarks 1 3" }));
}

} // namespace
