/*
 * Checks the summary table of the conclusion page: which rows it has, what its cells say and what
 * text is copied out of it. Tests of ECG values add beats to a SummaryStudy, call Finish to sort
 * them and fill their RR, add rhythm events and pass the study to laidOut. Tests of the layout
 * alone give the study kind and pacing straight to the grid and need no study. Cells are addressed
 * by column and then row, with labels in column 0, values in column 1 and pressure remarks in
 * column 2. Expected row numbers are absolute, so a row added to the layout shifts the ones below
 * it.
 */
#include "pages/conclusion/summarygrid.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abpm/bpanalysis.h"
#include "abpm/bpdevicerecord.h"
#include "formats/violate.h"
#include "core/format.h"
#include "study/recognize/heartrate/episodes.h"
#include "summarystudy.h"

using summarytest::At;
using summarytest::kPerHour;
using summarytest::SummaryStudy;

namespace {

// Expected text where an ECG count is zero or a value does not exist. The pressure counts differ:
// without measurements they show a written 0.
const std::string kDash = "—";

// The layout comes first because it fixes which rows this study has; Rebuild then writes the
// values into those rows.
TSummaryGrid laidOut(TResearch& study, bool highlight = false)
{
    TSummaryGrid grid;
    grid.BuildSummaryLayout(study, highlight);
    grid.Rebuild(study);
    return grid;
}

// Goes through the study's own time base, so expected times follow the start set in SummaryStudy.
// At 250 samples a second, sample 900000 is one hour after 20:00.
std::string timeOf(TResearch& study, std::int32_t sample)
{
    return core::TimeToStr(SampleToDateTime(study.TimeBase(), sample));
}

// The rows of the arrhythmia values, from "     Всего" to "     Наибольшая пробежка" and the
// three allorhythmia rows, for the block whose title is at row `title`.
std::vector<std::string> blockValues(const TSummaryGrid& grid, int title)
{
    std::vector<std::string> values;
    // Offset 7 is passed over, so the seventh value of the result comes from title + 8, not title
    // + 7.
    for (int row : { 1, 2, 3, 4, 5, 6, 8, 9, 10 })
        values.push_back(grid.Text(1, title + row));
    return values;
}

} // namespace

TEST(SummaryGrid, OneThreeComplexVentricularRun)
{
    SummaryStudy s;
    // 47 normal beats, 3 ventricular ones and 50 more normal ones make 100 in all, so a share in
    // percent equals a number of beats.
    std::int32_t next = s.AddBeats(100, 100 + 47 * 200, 200);
    const std::int32_t runStart = next;
    next = s.AddBeats(next, next + 3 * 120, 120, 'V');
    s.AddBeats(next, next + 50 * 200, 200);
    s.Finish();
    // The run reaches from the QRS onset of its first beat (9500 - 10) to the T end of its last
    // (9740 + 60). The text gives the time of its middle, (9490 + 9800) / 2 = 9645.
    const TViolate run { runStart - 10, runStart + 2 * 120 + 60, formats::ViolateVentricularRun };
    s.AddEvent(run.Start, run.End, run.Type);
    const TSummaryGrid grid = laidOut(s.Study());
    ASSERT_EQ(grid.EcgBase(), 1);
    EXPECT_EQ(grid.Text(1, 1), "100");
    // The expected rate comes from the same function and settings as the program's results, so
    // this checks that the grid shows that rate for the run, not how the rate is computed.
    const std::string rate = std::to_string(ViolateHr(run, s.Results().Complexes, s.Results().HeartRateSettings()));
    const std::string longest = "3 компл (" + timeOf(s.Study(), (run.Start + run.End) / 2) + ", " + rate + " уд/мин)";
    // One event covers 3 of the 100 beats, hence "1 (3%)". The next two rows stay empty because a
    // run is counted in its own rows: one run, three complexes in it.
    EXPECT_EQ(blockValues(grid, 3),
        (std::vector<std::string> { "1 (3%)", kDash, kDash, "1", "3", longest, kDash, kDash, kDash }));
    // The second arrhythmia block starts eleven rows below the first and must not pick up the
    // ventricular run.
    EXPECT_EQ(blockValues(grid, 14), std::vector<std::string>(9, kDash));
    EXPECT_EQ(grid.Text(1, 2), kDash) << "no artefacts";
    EXPECT_EQ(grid.Text(1, 25), kDash) << "no pauses";
    EXPECT_EQ(grid.Text(1, 26), kDash);
}

TEST(SummaryGrid, OfTwoRunsOfEqualLengthTheEarlierIsTheLongest)
{
    SummaryStudy s;
    s.AddBeats(100, 100 + 200 * 200, 200);
    s.Finish();
    // The later run is added first, so taking the first of equal runs in list order would give the
    // wrong time. Both runs hold two beats.
    s.AddEvent(20000, 20401, formats::ViolateSupraventricularRun); // beats at 20100, 20300
    s.AddEvent(10000, 10401, formats::ViolateSupraventricularRun); // beats at 10100, 10300
    const TSummaryGrid grid = laidOut(s.Study());
    const std::string text = grid.Text(1, 20);
    // The text is compared up to the comma, which leaves out the rate. The middle of 10000 to
    // 10401 would be 10200 by integer division, and that of 20000 to 20401 is 20200.
    EXPECT_EQ(text.substr(0, text.find(',')), "2 компл (" + timeOf(s.Study(), 20200)) << text;
    EXPECT_EQ(grid.Text(1, 18), "2");
    // Four complexes in two runs. All beats here are of class N, so they are counted by the span
    // of the events and not by a class letter.
    EXPECT_EQ(grid.Text(1, 19), "4");
}

TEST(SummaryGrid, SharesOfArtefactsRoundHalfUpAboveNineTenths)
{
    struct Case
    {
        int complexes;
        int artefacts;
        // The shares are 0.9%, 0.95%, 2.5% and none. The first stays "<1%", the second already
        // becomes 1%, the third rounds up to 3%, and a zero count shows the dash without any
        // percentage.
        const char* text;
    } cases[] = {
        { 1000, 9, "9 (<1%)" },
        { 2000, 19, "19 (1%)" },
        { 1000, 25, "25 (3%)" },
        { 1000, 0, "—" },
    };
    for (const Case& c : cases) {
        SummaryStudy s;
        // The returned position is the place of the next beat, so the artefacts continue the same
        // rhythm without a gap or an overlap.
        std::int32_t next = s.AddBeats(100, 100 + (c.complexes - c.artefacts) * 200, 200);
        s.AddBeats(next, next + c.artefacts * 200, 200, 'A');
        s.Finish();
        EXPECT_EQ(laidOut(s.Study()).Text(1, 2), c.text) << c.artefacts << " of " << c.complexes;
    }
}

// Day beats from 20:00 to 22:00 and night beats from 22:00 on for four hours: the sleep window
// (22:00 to 06:00) holds the night rate.
TEST(SummaryGrid, DayAndNightRatesWithTheCircadianIndex)
{
    struct Case
    {
        std::int32_t dayRr, nightRr;
        const char* rates;
        const char* index;
    } cases[] = {
        { 200, 250, "/75/60 уд/мин", "1,25 (25%)" },
        { 200, 200, "/75/75 уд/мин", "1,00 (0%)" },
        { 147, 148, "/102/101 уд/мин", "1,01 (<1%)" },
    };
    for (const Case& c : cases) {
        SummaryStudy s;
        const std::int32_t night = s.AddBeats(100, 2 * kPerHour, c.dayRr);
        s.AddBeats(night, 6 * kPerHour, c.nightRr);
        s.Finish();
        const TSummaryGrid grid = laidOut(s.Study());
        EXPECT_EQ(grid.Text(0, 27), "ЧСС (за сутки/днем/ночью)");
        const std::string rates = grid.Text(1, 27);
        // The text is compared from the first slash on. The whole-recording mean before it depends
        // on how many beats each part holds and is left out.
        EXPECT_EQ(rates.substr(rates.find('/')), c.rates) << rates;
        EXPECT_EQ(grid.Text(1, 28), c.index);
    }
}

TEST(SummaryGrid, EqualSleepStartAndEndGiveTheMeanRateOnly)
{
    SummaryStudy s;
    s.AddBeats(100, kPerHour, 200);
    s.Finish();
    // With no time between falling asleep and waking there is no night, so the label changes, the
    // day and night parts disappear and the circadian index has no value.
    s.Study().SleepEnd = s.Study().SleepStart;
    const TSummaryGrid grid = laidOut(s.Study());
    EXPECT_EQ(grid.Text(0, 27), "Средняя ЧСС");
    EXPECT_EQ(grid.Text(1, 27), "75 уд/мин");
    EXPECT_EQ(grid.Text(1, 28), kDash);
    // A starts-with check. The recording lasts one hour from 20:00, so the time begins with 20
    // whichever beat it belongs to.
    EXPECT_EQ(grid.Text(1, 29).rfind("75 уд/мин (20:", 0), 0u) << grid.Text(1, 29);
}

TEST(SummaryGrid, APacedStudyHasOneMoreRowAndItsHighlightedBlocksMoveDown)
{
    const auto highlighted = [](const TSummaryGrid& grid) {
        std::vector<int> rows;
        // Looks at the label column alone, which is enough to tell which rows carry the flag.
        for (int row = 0; row < grid.RowCount(); ++row)
            if ((grid.Cell(0, row).Flags() & SummaryHighlight) != 0)
                rows.push_back(row);
        return rows;
    };
    TSummaryGrid unpaced;
    unpaced.BuildSummaryLayout(StudyKindChest, 0, true, true);
    TSummaryGrid paced;
    // A pacing count above zero adds the paced row at 2. Artefacts and everything below move down
    // by one, so the ventricular title goes from row 3 to row 4.
    paced.BuildSummaryLayout(StudyKindChest, 3, true, true);
    EXPECT_EQ(unpaced.RowCount(), 31);
    EXPECT_EQ(paced.RowCount(), 32);
    EXPECT_EQ(paced.Text(0, 2), "Стимулированных");
    EXPECT_EQ(paced.Text(0, 4), "Желудочковые аритмии");
    // Each arrhythmia block is highlighted from its title to the longest run, seven rows; the
    // allorhythmia rows after it are not. The last pair is the two pause rows. With pacing each
    // number is one higher.
    EXPECT_EQ(highlighted(unpaced), (std::vector<int> { 3, 4, 5, 6, 7, 8, 9, 14, 15, 16, 17, 18, 19, 20, 25, 26 }));
    EXPECT_EQ(highlighted(paced), (std::vector<int> { 4, 5, 6, 7, 8, 9, 10, 15, 16, 17, 18, 19, 20, 21, 26, 27 }));
    TSummaryGrid plain;
    plain.BuildSummaryLayout(StudyKindChest, 3, true, false);
    EXPECT_TRUE(highlighted(plain).empty());
}

TEST(SummaryGrid, MergeIdentifiersAndFlagsOfTheLayout)
{
    TSummaryGrid grid;
    grid.BuildSummaryLayout(StudyKindChest, 0, true, false);
    for (int column = 0; column < 3; ++column) {
        // Attr holds the merge identifier in its upper 16 bits and the flags in the lower ones.
        // The three columns of a heading or group title share one identifier, which makes them one
        // merged cell.
        EXPECT_EQ(grid.Cell(column, 0).Attr, (1u << 16) | SummaryHeading | SummaryCentred);
        EXPECT_EQ(grid.Cell(column, 3).Attr, 5u << 16) << "the ventricular group title";
    }
    EXPECT_EQ(grid.Cell(0, 1).Attr, 0u);
    EXPECT_EQ(grid.Cell(1, 1).Attr, (2u << 16) | SummaryCentred);
    // Identifier 3 is skipped when the paced row is absent: row 1 has 2, row 2 has 4, row 3 has 5
    // and row 30 has 32. An identifier therefore is not simply the row number plus one.
    EXPECT_EQ(grid.Cell(2, 2).Attr, (4u << 16) | SummaryCentred) << "artefacts keep identifier 4 unpaced";
    EXPECT_EQ(grid.Cell(1, 30).Attr, (32u << 16) | SummaryCentred);
    EXPECT_EQ(grid.Text(0, 4), "     Всего");
}

TEST(SummaryGrid, BloodPressureRowsStartAtZeroAloneAndAfterTheEcgRowsOtherwise)
{
    struct Case
    {
        std::uint32_t kind;
        std::int32_t pacing;
        int bpBase;
        int rows;
    } cases[] = {
        { StudyKindOscillometric, 0, 0, 17 },
        { StudyKindChest | StudyKindOscillometric, 0, 31, 48 },
        { StudyKindChest | StudyKindOscillometric, 1, 32, 49 },
        { 0, 0, -1, 1 },
    };
    for (const Case& c : cases) {
        TSummaryGrid grid;
        grid.BuildSummaryLayout(c.kind, c.pacing, false, true);
        EXPECT_EQ(grid.BpBase(), c.bpBase) << c.kind;
        EXPECT_EQ(grid.RowCount(), c.rows) << c.kind;
        // A base of -1 means there are no pressure rows to address.
        if (c.bpBase < 0)
            continue;
        EXPECT_EQ(grid.Text(0, c.bpBase), "Основные результаты мониторирования АД");
        // Pressure identifiers count from 100 at the pressure title, wherever that title stands,
        // and so stay apart from those of the ECG rows above.
        EXPECT_EQ(grid.Cell(2, c.bpBase).Attr, (100u << 16) | SummaryHeading | SummaryCentred);
        EXPECT_EQ(grid.Cell(0, c.bpBase + 1).Attr, 0u);
        EXPECT_EQ(grid.Cell(2, c.bpBase + 2).Attr, (102u << 16) | SummaryCentred);
        EXPECT_EQ(grid.Text(0, c.bpBase + 16), "     Наименьшее ДАД");
        // The highlight covers the day block, checked at its title and last row; the night title
        // right after it must be without it.
        EXPECT_NE(grid.Cell(0, c.bpBase + 3).Flags() & SummaryHighlight, 0u);
        EXPECT_NE(grid.Cell(0, c.bpBase + 9).Flags() & SummaryHighlight, 0u);
        EXPECT_EQ(grid.Cell(0, c.bpBase + 10).Flags() & SummaryHighlight, 0u);
    }
}

TEST(SummaryGrid, APauseIsTheDistanceBetweenItsNeighbouringComplexes)
{
    SummaryStudy s;
    // AddBeats stops before 1100 and returns 1100, so the next series starts at 1500 and the RR
    // across the gap is 600 samples.
    std::int32_t next = s.AddBeats(100, 1100, 200); // the last one at 900
    next = s.AddBeats(next + 400, next + 400 + 10 * 200, 200); // from 1500 on
    s.Finish();
    s.AddEvent(961, 1489, formats::ViolatePause); // between the extents of 900 and 1500
    const TSummaryGrid grid = laidOut(s.Study());
    EXPECT_EQ(grid.Text(1, 25), "1");
    // 600 samples of 4 ms are 2400 ms. The event itself spans 528 samples, or 2112 ms, so its own
    // length would give another number; its middle, 1225, supplies the time.
    EXPECT_EQ(grid.Text(1, 26), "2400 мс (" + timeOf(s.Study(), (961 + 1489) / 2) + ")");
}

TEST(SummaryGrid, TheBloodPressurePartOfAStudyWithoutMeasurements)
{
    SummaryStudy s(StudyKindOscillometric);
    // Finish is not called: this study has no beats or signal, and the pressure part must build
    // without them.
    const TSummaryGrid grid = laidOut(s.Study());
    const TBpAnalysis& bp = *s.Study().Pressure;
    EXPECT_EQ(grid.Text(1, 1), "0 (из 0)");
    EXPECT_EQ(grid.Text(1, 2), "0 (0%)");
    EXPECT_EQ(grid.Text(0, 3),
        "Дневные часы  (" + core::TimeToStr(bp.DayStart()) + " - " + core::TimeToStr(bp.NightStart()) + ")");
    EXPECT_EQ(grid.Text(0, 10),
        "Ночные часы  (" + core::TimeToStr(bp.NightStart()) + " - " + core::TimeToStr(bp.DayStart()) + ")");
    // The first and last value rows of the day block (4 to 9) and of the night block (11 to 16).
    for (int row : { 4, 9, 11, 16 }) {
        EXPECT_EQ(grid.Text(1, row), kDash) << row;
        EXPECT_NE(grid.Cell(1, row).Flags() & SummaryCentred, 0u) << row;
    }
}

// Over a day of measurements the means are graded against the norms; the summary, which the
// physician copies into the signed conclusion, shows no grade for a mean, only the time and pulse
// of each extreme.
TEST(SummaryGrid, AMeanHasNoRemarkAndAnExtremeItsTimeAndPulse)
{
    SummaryStudy s(StudyKindOscillometric);
    TBpAnalysis& pressure = *s.Study().Pressure;
    // The start has to be set before measurements are added, because each record gives its time in
    // minutes from it.
    pressure.Reset(s.Study().StartTime);
    for (int minutes = 0; minutes < 24 * 60; minutes += 20) {
        const int clock = (20 * 60 + minutes) % (24 * 60);
        // The night crosses midnight, hence "or": minute 300 is clock 1500 % 1440 = 60, which is
        // 01:00 and night. Measurements every 20 minutes give 48 by day and 24 by night.
        const bool night = clock >= 22 * 60 || clock < 6 * 60;
        TBpDeviceRecord r;
        r.Minutes = minutes;
        r.Flags = TBpDeviceRecord::FlagOscillometric;
        r.SignalEnd = kDefaultBpDataRegionSize;
        // The remainder varies between 0 and 2, so the systolic values within a period are not all
        // equal.
        r.Osc.Sbp = static_cast<std::uint16_t>((night ? 110 : 136) + minutes % 3);
        r.Osc.Dbp = static_cast<std::uint16_t>(night ? 70 : 85);
        r.Osc.Map = static_cast<std::uint16_t>((r.Osc.Sbp + 2 * r.Osc.Dbp) / 3);
        r.Osc.Pulse = night ? 60 : 75;
        ASSERT_TRUE(pressure.AddDeviceMeasurement(r));
    }
    pressure.CompleteImport({});
    const TSummaryGrid grid = laidOut(s.Study());
    for (int first : { 4, 11 }) {
        for (int row : { first, first + 1 }) {
            EXPECT_NE(grid.Text(1, row), kDash) << row;
            EXPECT_EQ(grid.Text(2, row), "") << row;
        }
        // Each block has two rows of means and then four of extremes; the remark of an extreme is
        // in column 2.
        for (int row = first + 2; row < first + 6; ++row)
            EXPECT_NE(grid.Text(2, row).find(" уд/мин"), std::string::npos) << row << ": " << grid.Text(2, row);
    }
    const std::string text = grid.CopyText();
    // The line break straight after the value shows that no remark follows a mean in the copied
    // text either.
    EXPECT_NE(text.find("\r\n     Среднеинтеграл. САД: " + grid.Text(1, 4) + "\r\n"), std::string::npos) << text;
}

TEST(SummaryGrid, TheCopiedLineOfAPressureMaximumCarriesItsRemark)
{
    TSummaryGrid grid;
    grid.BuildSummaryLayout(StudyKindOscillometric, 0, false, false);
    TBpValue maximum;
    maximum.Value = 135.3f;
    maximum.Valid = 1;
    maximum.Time = At(5, 11);
    maximum.Text = "Время 05.03.2024 11:00:00,  Частота пульса 75 уд/мин";
    // Rows are set directly here, without a study. The pressure title is at row 0, so 6 is the
    // first extreme of the day block and 4 its first mean; the last argument separates the two
    // kinds.
    grid.SetBpValueRow(6, maximum, true);
    TBpValue mean;
    mean.Value = 120.0f;
    mean.Valid = 1;
    grid.SetBpValueRow(4, mean, false);
    const std::string text = grid.CopyText();
    // The date and the words of the stored text are dropped, leaving time and pulse in
    // parentheses. The decimal sign is a comma.
    EXPECT_NE(text.find("\r\n     Наибольшее САД: 135,3 (11:00:00, 75 уд/мин)\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n     Среднеинтеграл. САД: 120,0\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("\r\nОсновные результаты мониторирования АД\r\n\r\nДействительных измерений: ", 0), 0u)
        << text;
}

TEST(SummaryGrid, ExtremeRemarks)
{
    TBpValue value;
    value.Time = At(5, 9, 5);
    value.Text = "Время 05.03.2024 09:05:00,  Частота пульса 64 уд/мин";
    EXPECT_EQ(ExtremeRemark(value), "09:05:00, 64 уд/мин");
    // A text that is not in the time and pulse form is passed through whole, and an empty one
    // stays empty although Time is set.
    value.Text = "Норма";
    EXPECT_EQ(ExtremeRemark(value), "Норма");
    value.Text.clear();
    EXPECT_EQ(ExtremeRemark(value), "");
}

TEST(SummaryGrid, CopiesHeadingsBetweenEmptyLinesAndGroupTitlesWithTheirColon)
{
    SummaryStudy s;
    s.AddBeats(100, 100 + 100 * 200, 200);
    s.Finish();
    const std::string text = laidOut(s.Study()).CopyText();
    EXPECT_EQ(text.rfind("\r\nОсновные результаты регистрации ЭКГ\r\n\r\nВсего комплексов: 100\r\n", 0), 0u) << text;
    // A group title has no value of its own but still gets the colon and a space before the line
    // break.
    EXPECT_NE(text.find("\r\nЖелудочковые аритмии: \r\n     Всего: —\r\n"), std::string::npos) << text;
    EXPECT_TRUE(CanCopySummary(s.Study()));
    // A study with no beats added has no summary to copy.
    SummaryStudy empty;
    EXPECT_FALSE(CanCopySummary(empty.Study()));
}
