/*
 * Checks the tables that EmiasCreator builds from a study's events: hourly ectopy and pauses, ST
 * and QT episodes, and patient marks. Each test fills an EmiasStudy by hand, sets a creator on it
 * and compares cell texts of the returned table. The creator reads the study anew at each build,
 * so a test may change the study and ask the same creator again. The built table lives in the
 * creator's Table member, so texts needed later are copied out before the next build. Positions
 * are in samples, 250 a second, and recordings start at 09:00.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emias/holtertables.h"
#include "emiastables.h"

namespace {

using emiastest::CellTexts;
using emiastest::EmiasCreator;
using emiastest::EmiasStudy;
using namespace emias;

// 3,600 seconds of 250 samples each.
constexpr std::int32_t kEventsHour = 900000;

TEST(EventTablesTest, EctopyCountsInEveryHourAnEventTouchesOverAllThreeLists)
{
    EmiasStudy s(StudyKindChest);
    s.MapSilentSignal(5 * 3600);
    auto& violates = s.Results().Violates;
    // Lies across the hour's edge at 900,000, so it has to count once in hour 0 and once more in
    // hour 1.
    violates.Single.push_back({ 885000, 915000, 256 });
    // Single events to the end of the recording, so that the group list alone tells hour 3.
    for (std::int32_t p = 1000000; p < 5 * kEventsHour - 1000; p += 100000)
        violates.Single.push_back({ p, p + 20, 261 });
    // The one event with code 264, and it is in the group list: cell 7 of hour 3 can become 1
    // through this list alone.
    violates.Group.push_back({ 3 * kEventsHour + 5000, 3 * kEventsHour + 9000, 264 });
    violates.TachyBrady.push_back({ 2 * kEventsHour + 10, 2 * kEventsHour + 5000, 258 });

    EmiasCreator creator(s);
    const TJsonTable* ventricular = creator.HourlyVentricularTable();
    ASSERT_NE(ventricular, nullptr);
    // Three heading rows come before the five hours, so hour h is found in row h + 3.
    ASSERT_EQ(ventricular->Count, 8);
    EXPECT_EQ(ventricular->Rows[0].Cells[0].ColSpan, 10);
    EXPECT_EQ(CellTexts(ventricular, 3)[4], "1"); // hour 0
    EXPECT_EQ(CellTexts(ventricular, 4)[4], "1"); // hour 1
    EXPECT_EQ(CellTexts(ventricular, 5)[4], "—");
    EXPECT_EQ(CellTexts(ventricular, 5)[6], "1"); // the run of the third list
    EXPECT_EQ(CellTexts(ventricular, 5).size(), 10u);

    const TJsonTable* supra = creator.HourlySupraventricularTable();
    ASSERT_NE(supra, nullptr);
    // The closing sample of an hour belongs to it as well. Starts at 2,700,000, 2,800,000 and so
    // on to 3,600,000 make ten; with an open end the cell would read 9.
    const std::vector<std::string> hour3 = CellTexts(supra, 6);
    EXPECT_EQ(hour3[7], "1"); // "НЖ бигем"
    EXPECT_EQ(hour3[4], "10"); // 2,700,000 .. 3,600,000, both boundary events included
    EXPECT_EQ(CellTexts(supra, 3)[7], "—");
}

TEST(EventTablesTest, TablesWithoutTheirEventsAreLeftOut)
{
    EmiasStudy s(StudyKindChest);
    s.MapSilentSignal(600);
    // The lists are not empty, but these codes belong to none of the hourly tables asked for
    // below, so a filled list alone must not bring out a table.
    s.Results().Violates.Single.push_back({ 1000, 1100, 512 });
    s.Results().Violates.Group.push_back({ 2000, 2100, 513 });
    EmiasCreator creator(s);
    EXPECT_EQ(creator.HourlySupraventricularTable(), nullptr);
    EXPECT_EQ(creator.HourlyVentricularTable(), nullptr);
    EXPECT_EQ(creator.HourlyPauseTable(), nullptr);
    EXPECT_EQ(creator.StEpisodeTable(), nullptr);
    EXPECT_EQ(creator.QtEpisodeTable(), nullptr);
    EXPECT_EQ(creator.PatientMarkTable(), nullptr);
}

TEST(EventTablesTest, PausesAreMeasuredAcrossTheirNeighboursAndTheEarlierLongestIsShown)
{
    EmiasStudy s(StudyKindChest);
    s.MapSilentSignal(2 * 3600);
    s.AddBeat(10000);
    s.AddBeat(12100); // 2,100 samples after the beat before
    auto& singles = s.Results().Violates.Single;
    // Without a beat before it, the pause is as long as the event itself, both ends included: 500
    // samples of 4 ms, or 2000 ms.
    singles.push_back({ 0, 499, 266 }); // at the start: no beat before it
    // The event spans 2,077 samples, but the beats around it are 2,100 apart, and that distance
    // gives the 8400 ms.
    singles.push_back({ 10013, 12089, 266 });
    singles.push_back({ kEventsHour + 100000, kEventsHour + 100999, 266 });
    // As long as the event before it, 1,000 samples, so hour 1 has a tie for the longest pause.
    singles.push_back({ kEventsHour + 200000, kEventsHour + 200999, 266 });

    EmiasCreator creator(s);
    const TJsonTable* table = creator.HourlyPauseTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Count, 5);
    std::vector<std::string> hour0 = CellTexts(table, 3);
    ASSERT_EQ(hour0.size(), 6u);
    EXPECT_EQ(hour0[4], "2");
    EXPECT_EQ(hour0[5], "8400 мс, время 09:00:44"); // middle 11,051

    std::vector<std::string> hour1 = CellTexts(table, 4);
    EXPECT_EQ(hour1[4], "2");
    EXPECT_EQ(hour1[5], "4000 мс, время 10:06:41"); // the earlier, middle 1,000,499

    // The reference leads to the study's own list, so the next build no longer finds the 8400 ms
    // pause, and the 500-sample one becomes the longest of hour 0.
    singles.erase(singles.begin() + 1);
    hour0 = CellTexts(creator.HourlyPauseTable(), 3);
    EXPECT_EQ(hour0[4], "1");
    EXPECT_EQ(hour0[5], "2000 мс, время 09:00:00");
    EXPECT_EQ(CellTexts(creator.Table.Rows[4])[4], "2");
}

TEST(EventTablesTest, StEpisodesAreNumberedInTheTableWithDeviationsInMillivolts)
{
    EmiasStudy s(StudyKindChest);
    s.MapSilentSignal(3600);
    const auto add = [&s](std::int32_t type, bool included, std::string comment) {
        auto episode = std::make_unique<TIshemia>();
        episode->Lead = 1;
        episode->Start = 250 * 60;
        episode->Length = 250 * 90;
        episode->Type = type;
        episode->MaxPosition = 250 * 100;
        episode->MaxDeviation = -37;
        episode->Comment = std::move(comment);
        episode->Included = included ? 1 : 0;
        s.Results().StEpisodes.push_back(std::move(episode));
    };
    add(3, true, "ST|1^HC3");
    // An episode that is not included takes no number: the next one in the list is shown as 2, not
    // 3.
    add(1, false, "");
    // Type 7 has no name, which leaves its cell empty, and a comment of blanks alone is shown as
    // empty text.
    add(7, true, "   ");

    EmiasCreator creator(s);
    const TJsonTable* table = creator.StEpisodeTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Count, 4);
    EXPECT_EQ(CellTexts(table, 2),
        (std::vector<std::string> { "1", "Ишемическая депрессия ST", "2", "09:01:00", SamplesToTimeText(250 * 90),
            "09:01:40", "-0.37", "ST|1^HC3" }));
    // The signs | and ^H in a comment are plain text and must not switch on the highlight.
    EXPECT_FALSE(table->Rows[2].Cells[7].Highlight);
    const std::vector<std::string> second = CellTexts(table, 3);
    ASSERT_EQ(second.size(), 8u);
    EXPECT_EQ(second[0], "2");
    EXPECT_EQ(second[1], "");
    EXPECT_EQ(second[7], "");

    // A unit was 0.01 mV until here; at 12 bits it is a quarter of that, so -37 becomes -0.0925
    // and is shown as -0.09.
    s.Study->Signal->AdcBits = 12;
    EXPECT_EQ(CellTexts(creator.StEpisodeTable(), 2)[6], "-0.09");
}

TEST(EventTablesTest, QtEpisodesGiveDirectionTimesRateAndValues)
{
    EmiasStudy s(StudyKindChest);
    s.MapSilentSignal(3600);
    emiastest::AddBeats(s, 0, 100000, 250);
    // Kind 1 is a lengthening and kind 0 a shortening; this order puts them in rows 2 and 3.
    for (const std::uint8_t kind : { 1, 0 }) {
        auto episode = std::make_unique<TQtEpisode>();
        episode->Start = 250 * 30;
        episode->Duration = 250 * 60;
        episode->Kind = kind;
        episode->ExtremumPos = 250 * 45;
        episode->QT = 452;
        episode->QTc = 471;
        s.Results().QtEpisodes.push_back(std::move(episode));
    }
    EmiasCreator creator(s);
    const TJsonTable* table = creator.QtEpisodeTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Count, 4);
    EXPECT_EQ(CellTexts(table, 2),
        (std::vector<std::string> { "1", "Удлинение интервала QTc", "09:00:30", SamplesToTimeText(250 * 60),
            "09:00:45", "60", "452", "471" }));
    EXPECT_EQ(CellTexts(table, 3)[1], "Укорочение интервала QTc");
}

TEST(EventTablesTest, LabelsOutsideTheRecordingKeepTheirNumberAndTheNearestValidPressureIsShown)
{
    EmiasStudy s(StudyKindChest);
    s.MapSilentSignal(3600);
    // In list order, whatever their positions.
    auto& labels = s.Study->Journal->Labels;
    labels.push_back({ "одышка \"сильная\"", 250 * 60 });
    // Ten seconds past the end of the recording. Its row is dropped but its number stays taken, so
    // the next label is numbered 3, unlike the ST episodes, which close the gap.
    labels.push_back({ "после конца", 250 * 3610 });
    labels.push_back({ "'боль'|за грудиной^H", 250 * 120 });

    EmiasCreator creator(s);
    const TJsonTable* table = creator.PatientMarkTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Count, 4);
    EXPECT_EQ(table->Rows[1].Cells[0].Text, "  №  ");
    EXPECT_EQ(CellTexts(table, 2),
        (std::vector<std::string> { "1", "09:01:00", "—", "—", "одышка \\\"сильная\\\"" }));
    EXPECT_EQ(CellTexts(table, 3),
        (std::vector<std::string> { "3", "09:02:00", "—", "—", "'боль'|за грудиной^H" }));

    // One valid measurement five hours away is still the nearest.
    s.AddMeasurements({ 4 * 60 }); // 04:00, the labels at 09:01 and 09:02
    const std::vector<std::string> row = CellTexts(creator.PatientMarkTable(), 2);
    EXPECT_NE(row[3], "—");
    EXPECT_NE(row[3].find('/'), std::string::npos);
}

TEST(EventTablesTest, ALabelOfBlanksOrInQuotesReadsAsTheRowParserWouldHaveIt)
{
    EmiasStudy s(StudyKindChest);
    s.MapSilentSignal(600);
    s.Study->Journal->AddLabel({ "  ", 1000 });
    // Quotes are taken off when they enclose the whole label. A label that merely begins with a
    // quoted word keeps them, as 'боль' does in the test above.
    s.Study->Journal->AddLabel({ "'abc'", 2000 });
    EmiasCreator creator(s);
    const TJsonTable* table = creator.PatientMarkTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(CellTexts(table, 2)[4], "");
    EXPECT_EQ(CellTexts(table, 3)[4], "abc");
    EXPECT_NE(table->ToJson().find("{\"cell\":\"abc\"}"), std::string::npos);
}

} // namespace
