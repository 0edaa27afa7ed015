/*
 * Checks the two heart rate variability tables against scripted analysis libraries, so that the
 * expected figures follow from known answers. Beats are added to a study, the creator hands spans
 * of them to the library, and the response is turned into table cells. Init starts a fresh
 * analysis and Continue joins a further span to it; the recorded calls show which spans were
 * joined. The time domain table has a column for each period, the variation table a row for each
 * period and each started hour.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emias/exportformat.h"
#include "emias/holtertables.h"
#include "emiastables.h"
#include "foundation/colortable.h"
#include "foundation/normitems.h"

namespace {

using emiastest::At;
using emiastest::CellTexts;
using emiastest::EmiasCreator;
using emiastest::EmiasStudy;
using emiastest::ScriptedVrs;
using namespace emias;

// Positions count 4 ms steps, 250 to the second, so an hour is 3600 * 250 = 900000.
constexpr std::int32_t kVrsHour = 900000;

// A study of `seconds` from 09:00 whose night runs from 23:00 to 07:00.
void vrsStudy(EmiasStudy& s, std::int64_t seconds)
{
    // The signal sets the length of the recording without adding beats; tests add those
    // themselves, so an hour can be left empty.
    s.MapSilentSignal(seconds);
    s.Study->SleepStart = At(0, 23, 0);
    s.Study->SleepEnd = At(0, 7, 0);
}

// False marks a fresh analysis, true a span joined to the one before, in the order of the calls.
std::vector<bool> continuedFlags(const ScriptedVrs& vrs)
{
    std::vector<bool> out;
    for (const ScriptedVrs::Call& call : vrs.Calls)
        out.push_back(call.Continued);
    return out;
}

TEST(VrsTablesTest, TheTimeDomainTableShowsEachPeriodsFiguresAndDashesWhereTheyFail)
{
    EmiasStudy s(StudyKindChest);
    vrsStudy(s, 3600);
    emiastest::AddBeats(s, 0, 50000, 250); // 200 beats, all in the day
    ScriptedVrs vrs;
    // The count is stored less one, so 99 means 100 intervals. Against the 200 beats that gives
    // the "100 (50,0%)" below.
    vrs.Response.NnCountWord = 99;
    // Durations are in 4 ms steps too: 30 is shown as 120 ms, and the shortest interval of 150 as
    // 600 ms. The 15% in row 7 is 30 / 200, the deviation over the mean.
    vrs.Response.Sdnn = 30;
    vrs.Response.MeanNn = 200;
    vrs.Response.MinNn = 150;
    vrs.Response.Nn50 = 5;
    vrs.Response.Pnn50 = 0;
    vrs.Response.TriangularIndex = 12.5;
    EmiasCreator creator(s, vrs);

    const TJsonTable* table = creator.TimeDomainHrvTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Count, 18);
    EXPECT_TRUE(table->Rows[1].Header);
    EXPECT_EQ(continuedFlags(vrs), (std::vector<bool> { false, false })); // the whole study, the day
    // The table is captured by reference, so after the second build below the same lambda reads
    // the new result.
    const auto row = [&](std::size_t r) { return CellTexts(table, r); };
    EXPECT_EQ(row(2), (std::vector<std::string> { "Всего интервалов RR", "200", "200", "—" }));
    EXPECT_EQ(row(3)[1], "100 (50,0%)");
    EXPECT_EQ(row(4)[1], "120");
    EXPECT_EQ(row(5)[1], "—");
    EXPECT_EQ(row(7)[1], "15%");
    EXPECT_EQ(row(8)[2], "5");
    // A share of 0 with a count of 5 is shown as "< 1%", not as a dash.
    EXPECT_EQ(row(9), (std::vector<std::string> { "pNN50", "< 1%", "< 1%", "—" }));
    EXPECT_EQ(row(10)[1], "—");
    EXPECT_EQ(row(12)[1], "12,50");
    EXPECT_EQ(row(13), (std::vector<std::string> { "Средняя ЧСС, уд/мин", "60", "60", "—" }));
    // No night rate: no circadian index; the day and night cells are empty.
    EXPECT_EQ(row(14), (std::vector<std::string> { "Циркадный индекс", "—", "", "" }));
    EXPECT_EQ(row(15)[3], "—");
    EXPECT_EQ(row(16)[1], "600");
    EXPECT_EQ(row(17)[1], "—");

    // With no such intervals counted, both rows show a dash, even though the share is 3.
    vrs.Response.Nn50 = 0;
    vrs.Response.Pnn50 = 3;
    table = creator.TimeDomainHrvTable();
    EXPECT_EQ(row(8)[1], "—");
    EXPECT_EQ(row(9)[1], "—");
}

// A period needs 100 NN intervals making up 20 % of its time from beat to beat for its figures;
// below either its column keeps the RR and NN counts and the heart rate, and dashes the rest.
TEST(VrsTablesTest, APeriodOfTooFewNnIntervalsShowsItsCountsButNoFigure)
{
    struct Case
    {
        std::int32_t nn;
        std::int64_t nnTime;
        bool shown;
    };
    // The cases sit on both limits: 200 of 1000 is exactly 20 % and passes, 199 fails despite 186
    // intervals, and 99 intervals fail although they fill the whole time.
    for (const Case& c : { Case { 100, 200, true }, Case { 99, 1000, false }, Case { 186, 199, false },
             Case { 5000, 630, true } }) {
        SCOPED_TRACE(c.nn);
        EmiasStudy s(StudyKindChest);
        vrsStudy(s, 3600);
        emiastest::AddBeats(s, 0, kVrsHour, 250);
        ScriptedVrs vrs;
        vrs.Response.NnCountWord = c.nn - 1;
        vrs.Response.IntervalTime = 1000;
        vrs.Response.NnTime = c.nnTime;
        vrs.Response.Sdnn = 30;
        vrs.Response.Sdann = 20;
        vrs.Response.SdnnIndex = 25;
        vrs.Response.Rmssd = 10;
        vrs.Response.Sdsd = 11;
        vrs.Response.Nn50 = 5;
        vrs.Response.Pnn50 = 2;
        vrs.Response.TriangularIndex = 12.5;
        vrs.Response.MeanNn = 200;
        vrs.Response.MinNn = 150;
        vrs.Response.MaxNn = 250;
        EmiasCreator creator(s, vrs);
        const TJsonTable* table = creator.TimeDomainHrvTable();
        ASSERT_NE(table, nullptr);
        for (std::size_t r : { 2u, 3u, 13u })
            EXPECT_NE(CellTexts(table, r)[1], "—") << r;
        // Row 14 is left out of both lists: the circadian index needs a night rate, and this study
        // has no night beats.
        for (std::size_t r : { 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 15u, 16u, 17u })
            EXPECT_EQ(CellTexts(table, r)[1] == "—", !c.shown) << r;
    }
}

TEST(VrsTablesTest, TheCircadianIndexDividesTheDayRateByTheNightRate)
{
    EmiasStudy s(StudyKindChest);
    // Starting at 22:00 puts the first hour in the day and the second in the night. Beats 300
    // steps apart are 1.2 s apart, a rate of 50, and 60 / 50 gives 1,20.
    s.Study->SetStartTime(core::EncodeDateTime(2024, 3, 5, 22, 0, 0, 0));
    vrsStudy(s, 2 * 3600);
    emiastest::AddBeats(s, 0, kVrsHour, 250); // day, 60
    emiastest::AddBeats(s, kVrsHour, 2 * kVrsHour, 300); // night, 50
    ScriptedVrs vrs;
    EmiasCreator creator(s, vrs);
    EXPECT_EQ(CellTexts(creator.TimeDomainHrvTable(), 14)[1], "1,20");
}

TEST(VrsTablesTest, EveryPeriodStartsFreshAndItsLaterDailyWindowsContinue)
{
    EmiasStudy s(StudyKindChest);
    // The windows are 09-23, 07-23 and 07-11 for the day, and 23-07 twice for the night.
    vrsStudy(s, 50 * 3600); // 09:00 to 11:00 two days later
    emiastest::AddBeats(s, 0, 50 * 3600 * 250, 2500);
    ScriptedVrs vrs;
    EmiasCreator creator(s, vrs);
    ASSERT_NE(creator.TimeDomainHrvTable(), nullptr);
    // The whole study; three day windows; two night windows.
    EXPECT_EQ(continuedFlags(vrs), (std::vector<bool> { false, false, true, true, false, true }));
    // Calls 1 to 3 are the day windows. Their beats add up to the RR count in the day column, so
    // that count must cover the joined windows and not just the last one.
    std::int64_t day = 0;
    for (std::size_t i = 1; i < 4; ++i)
        day += vrs.Calls[i].ComplexCount;
    EXPECT_EQ(CellTexts(creator.Table.Rows[2])[2], std::to_string(day));
}

TEST(VrsTablesTest, TheVariationTableHasOneRowPerStartedHour)
{
    struct Case
    {
        std::int64_t Seconds;
        std::int32_t Rows;
    };
    // Seven rows are fixed and the hours follow from row 7. One second past the hour starts
    // another row: 3601 s gives 7 + 2 = 9.
    for (const Case c : { Case { 1800, 8 }, Case { 3600, 8 }, Case { 3601, 9 }, Case { 2 * 3600, 9 } }) {
        EmiasStudy s(StudyKindChest);
        vrsStudy(s, c.Seconds);
        ScriptedVrs vrs;
        EmiasCreator creator(s, vrs);
        const TJsonTable* table = creator.RhythmogramVariationTable();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->Count, c.Rows) << c.Seconds;
        EXPECT_TRUE(table->Rows[6].Header);
        EXPECT_EQ(table->Rows[6].Cells[0].ColSpan, 11);
        EXPECT_TRUE(vrs.Calls.empty()); // no beats: nothing to analyse
    }
}

TEST(VrsTablesTest, HoursWalkTheSingleEventsOnAndHoursWithoutBeatsRunNothing)
{
    EmiasStudy s(StudyKindChest);
    vrsStudy(s, 3 * 3600);
    emiastest::AddBeats(s, 0, 2 * kVrsHour - 100000, 2500); // none in the last hour
    // One event falls in hour 0 and one in hour 1. Hour 0 is given both, hour 1 only the one still
    // ahead, so the list handed over starts at the hour but isn't cut at its end.
    s.Results().Violates.Single.push_back({ 100000, 100010, 256 });
    s.Results().Violates.Single.push_back({ 1000000, 1000010, 256 });
    ScriptedVrs vrs;
    vrs.Response.NnCountWord = 999;
    vrs.Response.Vkrm[0] = 10;
    vrs.Response.Svvr = 12;
    EmiasCreator creator(s, vrs);
    const TJsonTable* table = creator.RhythmogramVariationTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Count, 10);
    // Hours 0 and 1 (hour 2 lies after the last beat), then the whole study over both, then the day.
    ASSERT_EQ(vrs.Calls.size(), 4u);
    EXPECT_EQ(continuedFlags(vrs), (std::vector<bool> { false, false, false, false }));
    EXPECT_EQ(vrs.Calls[0].EventCount, 2);
    EXPECT_EQ(vrs.Calls[1].EventCount, 1);
    // Neighbouring hours share one beat at their border, so their counts add up to one more than
    // the joined span has.
    EXPECT_EQ(vrs.Calls[0].ComplexCount + vrs.Calls[1].ComplexCount, vrs.Calls[2].ComplexCount + 1);
    EXPECT_EQ(vrs.Calls[2].ComplexCount, s.Results().Complexes.Count());
    EXPECT_EQ(vrs.Calls[2].EventCount, 2);

    const std::vector<std::string> hour0 = CellTexts(table, 7);
    ASSERT_EQ(hour0.size(), 11u);
    EXPECT_EQ(hour0[0], IntervalText(s.Study->TimeBase(), 0, kVrsHour));
    // Cell 1 shows the first variation figure, 10 * 4 = 40, and cell 9 the value 12 * 4 = 48.
    // Figures left at 0 become dashes.
    EXPECT_EQ(hour0[1], "40");
    EXPECT_EQ(hour0[2], "—");
    EXPECT_EQ(hour0[9], "48");
    // The last hour's label ends one step before the end of the recording, unlike that of hour 0,
    // which runs to the full hour.
    const std::vector<std::string> hour2 = CellTexts(table, 9);
    EXPECT_EQ(hour2, (std::vector<std::string> { IntervalText(s.Study->TimeBase(), 2 * kVrsHour, 3 * kVrsHour - 1), "—",
                         "—", "—", "—", "—", "—", "—", "—", "—", "" }));
    // The night holds no beats: dashes and no grade, not what the day's analysis left.
    EXPECT_EQ(CellTexts(table, 5)[1], "—");
    EXPECT_EQ(CellTexts(table, 5)[10], "");
}

TEST(VrsTablesTest, APeriodWithoutBeatsInItsWindowsShowsDashesAndNoGrade)
{
    EmiasStudy s(StudyKindChest);
    vrsStudy(s, 2 * 3600);
    s.Study->SleepStart = At(0, 8, 0); // the whole recording lies in the night
    s.Study->SleepEnd = At(0, 12, 0);
    emiastest::AddBeats(s, 0, 2 * kVrsHour, 250);
    // The scales are all set alike, so the result doesn't depend on which one is chosen for the
    // patient.
    for (NormScale& scale : s.Defaults.CurrentProfile.SvvrNorms) {
        scale.Thresholds = { 10.0f, 0.0f, 0.0f };
        scale.SetGradeText(0, "снижена");
        scale.SetGradeText(1, "норма");
        scale.Colors = { 0x0000FF, 0x0000FF, 0, 0 };
    }
    ScriptedVrs vrs;
    vrs.Response.NnCountWord = 999;
    vrs.Response.Vkrm[3] = 20;
    vrs.Response.Svvr = 30;
    EmiasCreator creator(s, vrs);
    const TJsonTable* table = creator.RhythmogramVariationTable();
    ASSERT_NE(table, nullptr);
    // Rows 3, 4 and 5 are the whole study, the day and the night. The value 30 lies above the
    // threshold of 10 and so takes the second grade.
    EXPECT_EQ(CellTexts(table, 3)[4], "80");
    EXPECT_EQ(CellTexts(table, 3)[10], "норма");
    EXPECT_EQ(CellTexts(table, 4),
        (std::vector<std::string> { "Дневные часы", "—", "—", "—", "—", "—", "—", "—", "—", "—", "" }));
    EXPECT_FALSE(table->Rows[4].Cells[10].Highlight);
    EXPECT_EQ(CellTexts(table, 5)[9], "120");
}

TEST(VrsTablesTest, OnlyAGradeOfItsOwnColourIsHighlighted)
{
    struct Case
    {
        std::int32_t Svvr;
        TColor Colour;
        const char* Text;
        std::string Cell;
        bool Highlight;
    };
    // A highlight needs both a grade text and a colour that is neither 0 nor a system colour. The
    // quoted text also shows that a grade is escaped but not parsed as a specification: its quotes
    // and "|" stay.
    const std::vector<Case> cases {
        { 5, 0x0000FF, "снижена", "снижена", true },
        { 5, kSystemColorFlag | 8, "снижена", "снижена", false },
        { 5, 0, "снижена", "снижена", false },
        { 5, 0x0000FF, "", "", false },
        { 5, 0x0000FF, "\"a|b\"", "\\\"a|b\\\"", true },
        { 0, 0x0000FF, "снижена", "", false }, // an hour of СВВР 0 is not graded
    };
    for (const Case& c : cases) {
        EmiasStudy s(StudyKindChest);
        vrsStudy(s, 3600);
        emiastest::AddBeats(s, 0, 20000, 250);
        for (NormScale& scale : s.Defaults.CurrentProfile.SvvrNorms) {
            scale.Thresholds = { 10.0f, 0.0f, 0.0f };
            scale.SetGradeText(0, c.Text);
            scale.Colors = { c.Colour, 0, 0, 0 };
        }
        ScriptedVrs vrs;
        vrs.Response.NnCountWord = 999;
        // The value is graded before its conversion to milliseconds: 5 is below the threshold of
        // 10, whereas the 20 ms it stands for would not be.
        vrs.Response.Svvr = c.Svvr;
        EmiasCreator creator(s, vrs);
        const TJsonTable* table = creator.RhythmogramVariationTable();
        ASSERT_NE(table, nullptr);
        const TJsonTableCell& cell = table->Rows[7].Cells[10];
        EXPECT_EQ(cell.Text, c.Cell) << c.Svvr << " " << c.Colour << " " << c.Text;
        EXPECT_EQ(cell.Highlight, c.Highlight) << c.Svvr << " " << c.Colour << " " << c.Text;
    }
}

// A library whose answer depends on where its analysis starts: one whose first span lies in the
// second hour (a paced one) holds nine NN intervals, any other a thousand; both with the same
// variation.
class PacedHourVrs final : public emiastest::RunOnlyVrs
{
public:
    struct Call
    {
        bool Continued = false;
        std::int32_t FirstPosition = 0;
        std::int32_t ComplexCount = 0;
    };
    std::vector<Call> Calls;

    int Init(const _vrs_init_struct& params) override
    {
        Calls.push_back({ false, params.Complexes[0]->Position, params.ComplexCount });
        // The middle beat decides, as the ones at the ends lie at the borders between hours.
        m_paced = params.Complexes[params.ComplexCount / 2]->Position / kVrsHour == 1;
        return 0;
    }
    int Run() override { return 0; }
    // The paced flag is left as Init set it, so a joined analysis answers according to its first
    // span.
    int Continue(const _vrs_init_struct& params) override
    {
        Calls.push_back({ true, params.Complexes[0]->Position, params.ComplexCount });
        return 0;
    }
    int GetResponse(_vrs_responce_struct& response) override
    {
        response = {};
        // Nine intervals are below the 100 a period needs, so the figures filled in next must be
        // hidden by the table, not by a missing answer.
        response.NnCountWord = m_paced ? 8 : 999;
        for (int k = 0; k < 8; ++k)
            response.Vkrm[k] = 10 + k;
        response.Svvr = 30;
        return response.NnCountWord + 1;
    }

private:
    bool m_paced = false;
};

// Four hours from 09:00 whose second is paced and is the night: that hour and the night show
// dashes and no grade, and the whole study is one analysis of the other hours, the first alone and
// the last two joined.
TEST(VrsTablesTest, AnHourOrPeriodOfTooFewNnIntervalsShowsDashesAndTheStudySumsTheOtherHours)
{
    EmiasStudy s(StudyKindChest);
    vrsStudy(s, 4 * 3600);
    s.Study->SleepStart = At(0, 10, 0);
    s.Study->SleepEnd = At(0, 11, 0);
    emiastest::AddBeats(s, 0, 4 * kVrsHour, 250);
    for (NormScale& scale : s.Defaults.CurrentProfile.SvvrNorms) {
        scale.Thresholds = { 10.0f, 0.0f, 0.0f };
        scale.SetGradeText(0, "снижена");
        scale.SetGradeText(1, "норма");
        scale.Colors = { 0x0000FF, 0x0000FF, 0, 0 };
    }
    PacedHourVrs vrs;
    EmiasCreator creator(s, vrs);
    const TJsonTable* table = creator.RhythmogramVariationTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Count, 11);

    // The response gives 10 to 17 and 30; times 4 these are 40 to 68 and 120.
    const std::vector<std::string> figures { "40", "44", "48", "52", "56", "60", "64", "68", "120", "норма" };
    // Leaves out the label in the first cell, so rows of different periods can be compared.
    const auto cells = [&](std::size_t row) {
        const std::vector<std::string> all = CellTexts(table, row);
        return std::vector<std::string>(all.begin() + 1, all.end());
    };
    const std::vector<std::string> dashes { "—", "—", "—", "—", "—", "—", "—", "—", "—", "" };
    for (std::size_t hour = 0; hour < 4; ++hour)
        EXPECT_EQ(cells(7 + hour), hour == 1 ? dashes : figures) << hour;
    EXPECT_EQ(cells(3), figures); // the whole study
    EXPECT_EQ(cells(4), figures); // the day, whose first window starts in the first hour
    EXPECT_EQ(cells(5), dashes); // the night
    EXPECT_FALSE(table->Rows[5].Cells[10].Highlight);

    // Calls 0 to 3 are the four hours, 4 and 5 the whole study. The paced hour is analysed once on
    // its own and then left out of the sum.
    ASSERT_GE(vrs.Calls.size(), 6u);
    const PacedHourVrs::Call& first = vrs.Calls[4];
    const PacedHourVrs::Call& rest = vrs.Calls[5];
    EXPECT_FALSE(first.Continued);
    EXPECT_EQ(first.FirstPosition, 0);
    EXPECT_EQ(first.ComplexCount, vrs.Calls[0].ComplexCount);
    EXPECT_TRUE(rest.Continued);
    EXPECT_EQ(rest.FirstPosition, vrs.Calls[2].FirstPosition);
    // The last two hours go in as a single span, so the beat at their border counts once.
    EXPECT_EQ(rest.ComplexCount, vrs.Calls[2].ComplexCount + vrs.Calls[3].ComplexCount - 1);
}

} // namespace
