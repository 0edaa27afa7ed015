/*
 * Checks how the three criteria pages of a profile, for ECG, variability and blood pressure, turn
 * stored numbers into cell texts and back. A load function fills a page from the profile, the test
 * edits cells as a user would, and a store function writes the page back. Stored and shown units
 * often differ, so many checks are about what a round trip rounds, cuts or replaces. The last test
 * reads percentile tables from a scratch file and checks their hints.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abpm/bpgeneral.h"
#include "dialogs/analysis/profiles/bpcriteria.h"
#include "dialogs/analysis/profiles/criteriavalues.h"
#include "dialogs/analysis/profiles/ecgcriteria.h"
#include "dialogs/analysis/profiles/normtable.h"
#include "dialogs/analysis/profiles/varcriteria.h"
#include "foundation/percentiles.h"
#include "support/scratchfolder.h"

namespace {

// A copy of the built-in profile with the marker cleared, so a test can change it freely while
// BuiltInProfile() still gives the values to compare with.
TProfileV27 userProfile()
{
    TProfileV27 profile = BuiltInProfile();
    profile.BuiltInMarker = 0;
    return profile;
}

// ---- ECG page ------------------------------------------------------------------------------------

TEST(EcgCriteria, GridUnitsRoundTrip)
{
    TProfileV27 profile = userProfile();
    profile.HrAverageInterval = 15000;
    profile.MinPause = 350;
    profile.TachyMinDuration = 0;
    profile.RefractoryPeriod = 0;
    profile.QtFormula = 2;
    TEcgCriteriaPage page;
    LoadEcgCriteria(profile, page);
    EXPECT_EQ(page.GridEcg.Text(0, 4), "Интервал усреднения для расчета ЧСС, сек");
    // Row 4 shows the stored value divided by 250 (15000 as 60), row 10 shows it times 4 (350 as
    // 1400). A stored 0 shows as an empty cell in row 7 and as "Авто" in row 13.
    EXPECT_EQ(page.GridEcg.Text(1, 4), "60");
    EXPECT_EQ(page.GridEcg.Text(1, 10), "1400");
    EXPECT_EQ(page.GridEcg.Text(1, 7), "");
    EXPECT_EQ(page.GridEcg.Text(1, 13), "Авто");
    EXPECT_EQ(page.GridQt.Text(1, 4), "Фрамингем");

    page.GridEcg.SetText(1, 4, "61");
    page.GridEcg.SetText(1, 10, "1402");
    page.GridEcg.SetText(1, 13, "300");
    page.GridQt.SetText(1, 4, "Базетт");
    StoreEcgCriteria(page, profile);
    EXPECT_EQ(profile.HrAverageInterval, 15250);
    // 1402 / 4 is 350.5 and the fraction is dropped, so the reload below shows 1400 again and not
    // what was typed.
    EXPECT_EQ(profile.MinPause, 350);
    EXPECT_EQ(profile.TachyMinDuration, 0);
    EXPECT_EQ(profile.RefractoryPeriod, 300);
    EXPECT_EQ(profile.QtFormula, 0);
    LoadEcgCriteria(profile, page);
    EXPECT_EQ(page.GridEcg.Text(1, 10), "1400");

    // Cells that are not numbers: the built-in value, but 0 for the empty and the "Авто" rows.
    const struct
    {
        int row;
        const char* text;
        // A pointer to member lets one loop check a different field in each case.
        int32_t TProfileV27::*field;
        // Where the cell counts in units of 250, the fallback passes through that unit too;
        // dividing and multiplying in integers drops the same remainder.
        int32_t stored;
    } cases[] = {
        { 1, "", &TProfileV27::MaxClusters, BuiltInProfile().MaxClusters },
        { 4, "x", &TProfileV27::HrAverageInterval, BuiltInProfile().HrAverageInterval / 250 * 250 },
        { 7, "", &TProfileV27::TachyMinDuration, 0 },
        { 7, "x", &TProfileV27::TachyMinDuration, BuiltInProfile().TachyMinDuration / 250 * 250 },
        { 10, "", &TProfileV27::MinPause, 0 },
        { 12, "x", &TProfileV27::MaxPreEctopic, BuiltInProfile().MaxPreEctopic },
        { 14, "Авто", &TProfileV27::RonTRr, 0 },
        { 3, "да", &TProfileV27::RrInClustering, 1 },
        { 9, "Нет", &TProfileV27::RhythmRegularity, 0 },
    };
    for (const auto& c : cases) {
        TEcgCriteriaPage edited;
        // Loaded afresh for each case, so a text set by an earlier case can't affect this one.
        LoadEcgCriteria(profile, edited);
        edited.GridEcg.SetText(1, c.row, c.text);
        TProfileV27 stored = profile;
        StoreEcgCriteria(edited, stored);
        EXPECT_EQ(stored.*c.field, c.stored) << c.row << " " << c.text;
    }
}

TEST(EcgCriteria, StValuesMaskAndQtLevels)
{
    TProfileV27 profile = userProfile();
    profile.StDepression = -10;
    profile.StLeadMask = 0x7FFF;
    TEcgCriteriaPage page;
    LoadEcgCriteria(profile, page);
    // Depression is stored negative and in hundredths, but the page holds it as a positive number:
    // -10 is 0.10.
    EXPECT_DOUBLE_EQ(page.Depr, 0.10);
    EXPECT_EQ(page.StCorr, (std::array<bool, 7> { true, true, true, true, true, true, true }));

    page.Depr = 0.25;
    page.Elev = 0.29;
    page.StCorr = { false, false, false, false, false, false, true };
    StoreEcgCriteria(page, profile);
    EXPECT_EQ(profile.StDepression, -25);
    // 0.29 * 100 falls just below 29 in binary floating point, so a plain cut to an integer would
    // store 28.
    EXPECT_EQ(profile.StElevation, 29);
    // The seven boxes stand for bits 0 to 2, 4 to 6 and 8. The seventh alone is therefore 1 << 8,
    // or 256.
    EXPECT_EQ(profile.StLeadMask, 256);
    page.StCorr.fill(true);
    StoreEcgCriteria(page, profile);
    EXPECT_EQ(profile.StLeadMask, 0x177); // bits 3, 7 and 9 upward cleared

    page.QtMaxLevel = 440;
    page.QtMinLevel = 500;
    // The flag tells which level gives way when the lower one exceeds the upper: false brings the
    // minimum down to the maximum, true raises the maximum to the minimum. The result is true when
    // a level was changed.
    EXPECT_TRUE(QtLevelsExit(page, false));
    EXPECT_EQ(page.QtMinLevel, 440);
    page.QtMaxLevel = 0;
    page.QtMinLevel = 500;
    // A maximum of 0 is not taken as a limit, so the minimum of 500 stays.
    EXPECT_FALSE(QtLevelsExit(page, false));
    EXPECT_EQ(page.QtMinLevel, 500);
    page.QtMaxLevel = 300;
    EXPECT_TRUE(QtLevelsExit(page, true));
    EXPECT_EQ(page.QtMaxLevel, 500);
}

// ---- Variability page ----------------------------------------------------------------------------

TEST(VarCriteria, StandardSplitsAreRecognisedAndUndone)
{
    TProfileV27 profile = userProfile();
    TVarCriteriaPage page;
    LoadVarCriteria(profile, page);
    // True applies the split into eight ranges, false the one into three.
    ApplyStandardSplit(page, true);
    EXPECT_TRUE(page.CheckStd8);
    EXPECT_FALSE(page.CheckStd3);
    std::vector<std::string> conditions;
    for (int row = 1; row <= 8; ++row)
        conditions.push_back(page.GridSplits.Text(1, row));
    EXPECT_EQ(conditions.front(), "ниже");
    EXPECT_EQ(conditions[1], "от 572 до");
    EXPECT_EQ(conditions[7], "выше 1024");
    EXPECT_EQ(page.GridSplits.Text(2, 7), "1024");
    EXPECT_EQ(page.GridSplits.Text(3, 1), "3,04");
    EXPECT_EQ(page.GridSplits.Text(3, 7), "1,15");
    // Eight ranges need seven bounds: the last row is open upwards, and its condition repeats the
    // bound of row 7.
    EXPECT_EQ(page.GridSplits.Text(2, 8), "");

    page.GridSplits.SetText(3, 7, "1,01");
    UpdateStandardSplitChecks(page);
    // One differing weight is enough for the split to count as the user's own; the bounds still
    // match here.
    EXPECT_FALSE(page.CheckStd8);
    page.GridSplits.SetText(3, 7, "1,15");
    UpdateStandardSplitChecks(page);
    EXPECT_TRUE(page.CheckStd8);

    StoreVarCriteria(page, profile);
    EXPECT_EQ(profile.NnRangeCount, 8);
    // Weights are stored in hundredths, so "1,15" is 115. Bounds are stored as a quarter of what
    // is shown, so 1024 is 256.
    EXPECT_EQ(profile.NnWeights[6], 115);
    EXPECT_EQ(profile.NnBounds[6], 256);

    page.GridSplits.SetText(3, 2, "1,234");
    StoreVarCriteria(page, profile);
    // The third decimal is cut off, as there is no place for it in hundredths.
    EXPECT_EQ(profile.NnWeights[1], 123);

    ApplyStandardSplit(page, false);
    // Storing and loading again shows that the split is recognised from the profile's numbers, not
    // from a check mark left on the page.
    StoreVarCriteria(page, profile);
    LoadVarCriteria(profile, page);
    EXPECT_TRUE(page.CheckStd3);
    EXPECT_FALSE(page.CheckStd8);

    // Emptying the only bound leaves no range: "ниже" and "выше" 0, both weights emptied.
    profile.NnRangeCount = 2;
    // 162 * 4 is the 648 seen in the cell. One bound makes two ranges, the second open upwards.
    profile.NnBounds = { 162 };
    profile.NnWeights = { 300, 100 };
    LoadVarCriteria(profile, page);
    ASSERT_EQ(page.GridSplits.Text(2, 1), "648");
    page.GridSplits.SetText(2, 1, "");
    // The labels are rebuilt before storing, as happens when the cell is left. The arguments are
    // the column holding the bounds and the decimals to show them with.
    RebuildRangeLabels(page.GridSplits, 2, 0);
    StoreVarCriteria(page, profile);
    EXPECT_EQ(profile.NnRangeCount, 0);
}

TEST(VarCriteria, AgeCategories)
{
    TProfileV27 profile = userProfile();
    // Unused places stay 0 and end the list, so two bounds give three categories.
    profile.AgeBounds = { 18, 60 };
    profile.SvvrNorms[2].SetGradeText(0, "старше 60");
    TVarCriteriaPage page;
    LoadVarCriteria(profile, page);
    EXPECT_EQ(page.Ages, (std::vector<std::string> { "Младше 18 лет", "От 18 до 60 лет", "Старше 60 лет" }));
    EXPECT_EQ(LastAgeBound(profile), 60);
    // A new bound must lie above the last one; an equal one is refused.
    EXPECT_FALSE(AddAgeCategory(profile, 60));
    ASSERT_TRUE(AddAgeCategory(profile, 75));
    LoadVarCriteria(profile, page);
    ASSERT_EQ(page.Ages.size(), 4u);
    EXPECT_EQ(page.Ages.back(), "Старше 75 лет");

    // Each call takes the highest bound away, first 75 and then 60, which leaves 18.
    DeleteLastAgeCategory(profile);
    DeleteLastAgeCategory(profile);
    LoadVarCriteria(profile, page);
    EXPECT_EQ(page.Ages, (std::vector<std::string> { "Младше 18 лет", "Старше 18 лет" }));
    // The norms of a deleted category go with it, or the old text would return when a bound is
    // added again.
    EXPECT_FALSE(NormItemHasText(profile.SvvrNorms[2]));

    // No categories at all: the list stays empty until a first bound is added.
    profile.AgeBounds = {};
    // A selection from an earlier list, which loading has to reset to -1 because there is no
    // category left to select.
    page.AgeIndex = 1;
    LoadVarCriteria(profile, page);
    EXPECT_TRUE(page.Ages.empty());
    EXPECT_EQ(page.AgeIndex, -1);
    EXPECT_EQ(CountFilledRows(page.GridSvvrs, 0), 0);
    EXPECT_EQ(LastAgeBound(profile), 0);
    ASSERT_TRUE(AddAgeCategory(profile, 18));
    LoadVarCriteria(profile, page);
    EXPECT_EQ(page.Ages, (std::vector<std::string> { "Младше 18 лет", "Старше 18 лет" }));

    // Nine bounds: no tenth is written past the record's bounds.
    profile.AgeBounds = { 10, 20, 30, 40, 50, 60, 70, 80, 90 };
    EXPECT_FALSE(CanAddAgeCategory(profile));
    const TProfileV27 before = profile;
    EXPECT_FALSE(AddAgeCategory(profile, 95));
    EXPECT_EQ(profile.AgeBounds, before.AgeBounds);
    // Nine bounds make ten categories, and index 9 is the open one above 90. A refused addition
    // must not touch it either.
    EXPECT_EQ(profile.SvvrNorms[9].Thresholds, before.SvvrNorms[9].Thresholds);
}

TEST(VarCriteria, ConclusionBoundsInMilliseconds)
{
    TProfileV27 profile = userProfile();
    profile.AgeBounds = { 40 };
    profile.SvvrNorms[0] = NormScale();
    profile.SvvrNorms[0].Thresholds = { 162.0f, 0, 0 };
    profile.SvvrNorms[0].SetGradeText(0, "низкая");
    profile.SvvrNorms[0].SetGradeText(1, "норма");
    TVarCriteriaPage page;
    LoadVarCriteria(profile, page);
    ASSERT_EQ(page.AgeIndex, 0);
    EXPECT_EQ(page.GridSvvrs.Text(1, 1), "648");
    EXPECT_EQ(page.GridSvvrs.Text(0, 2), "выше 648");
    page.GridSvvrs.SetText(1, 1, "650");
    StoreVarCriteria(page, profile);
    // 650 / 4 is 162.5, and only the whole part is stored although the field is a float.
    EXPECT_EQ(profile.SvvrNorms[0].Thresholds[0], 162.0f);
    // The text of the open range has no bound of its own and must survive the change of the bound
    // below it.
    EXPECT_EQ(profile.SvvrNorms[0].GradeText(1), "норма");
}

// ---- BP page -------------------------------------------------------------------------------------

TEST(BpCriteria, StatisticsPeriodsAndNormBodies)
{
    EXPECT_EQ(BpParamItems(0).size(), 20u);
    EXPECT_EQ(BpParamItems(2).size(), 20u);
    EXPECT_EQ(BpParamItems(4).size(), 12u);
    EXPECT_EQ(BpParamItems(kHemodynamicsCategory).size(), 53u);
    EXPECT_EQ(BpParamItems(0).back().Text, "Амплитуда косинорной функции");
    EXPECT_EQ(BpParamItems(0).front().Text, BpStatisticTitle(0, 0));

    EXPECT_FALSE(IsPeriodApplicable(0, 3));
    EXPECT_TRUE(IsPeriodApplicable(0, 18));
    EXPECT_FALSE(IsPeriodApplicable(kHemodynamicsCategory, 0));

    const struct
    {
        int code;
        int position;
        // The index of the norm within its block, or -1 for a pair that has none.
        int body;
    } bodies[] = { { 0, 0, 0 }, { 0, 2, 2 }, { 1, 1, 4 }, { 3, 0, 6 }, { 16, 2, 13 }, { 26, 0, 15 }, { 17, 0, 20 },
        { 24, 2, 43 }, { 2, -1, -1 }, { 13, 0, -1 } };
    for (const auto& b : bodies)
        EXPECT_EQ(BpNormBodyIndex(b.code, b.position), b.body) << b.code;

    TProfileV27 profile = userProfile();
    TProfileEx norms;
    norms.LoadDefaults();
    // "День" of the mean of the diastolic pressure is body 0 of its block, "Сутки" body 2.
    EXPECT_EQ(FindBpNorm(profile, norms, 2, 0, kPeriodPositions[1]), &profile.BpNormsOf(BpNormBlock::Diastolic)[0]);
    // The period list and the norm bodies are in different orders, and kPeriodPositions translates
    // between them. Addresses are compared because the page must write into the profile's own norm
    // and not into a copy.
    EXPECT_EQ(FindBpNorm(profile, norms, 2, 0, kPeriodPositions[0]), &profile.BpNormsOf(BpNormBlock::Diastolic)[2]);
    EXPECT_EQ(FindBpNorm(profile, norms, 4, 20, 0), nullptr); // no load statistics for the pulse rate
    EXPECT_EQ(FindBpNorm(profile, norms, kHemodynamicsCategory, 1, 0), &norms.GetItem(1)->Scale);
}

TEST(BpCriteria, NormsLevelsAndLimits)
{
    TProfileV27 profile = userProfile();
    TProfileEx norms;
    // A reference into the profile, so the checks after storing read the new values through it.
    // Body 2 is the one for "Сутки", the period the page opens with.
    NormScale& body = profile.BpNormsOf(BpNormBlock::Systolic)[2];
    body = NormScale();
    body.Thresholds = { 120.0f, 135.27f, 150.0f };
    body.SetGradeText(3, "высокое");
    body.Colors[3] = normcolor::Red;
    TPercentiles tables;
    TBpCriteriaPage page;
    // The category is chosen first, as loading fills the page for the category already selected.
    SelectBpCategory(profile, norms, page, 0);
    LoadBpCriteria(profile, norms, tables, page);
    ASSERT_EQ(page.Period, 0); // "Сутки"
    EXPECT_EQ(page.GridNotes.Text(1, 2), "135,3");
    EXPECT_EQ(page.GridNotes.Text(0, 3), "от 135,3 до");
    EXPECT_EQ(page.GridNotes.Text(0, 4), "выше 150,0");
    EXPECT_EQ(page.GridNotes.Color(3, 4), normcolor::Red);
    EXPECT_EQ(page.GridLevels.Text(1, 1), std::to_string(profile.BpThresholds[0]));
    EXPECT_EQ(page.GridBreak.Text(2, 4), std::to_string(profile.BreakLimits[7]));

    // The limits run along the rows, two to a row: column c of row r is index (r - 1) * 2 + c - 1.
    // Column 1 of row 2 is therefore index 2, and column 2 of row 4 is index 7.
    page.GridBreak.SetText(1, 2, "");
    page.GridLevels.SetText(2, 3, "95");
    StoreBpCriteria(page, profile, norms);
    // Storing reads the cell, not the old number, so 135.27 becomes the 135.3 that was shown.
    EXPECT_FLOAT_EQ(body.Thresholds[1], 135.3f);
    EXPECT_EQ(body.GradeText(3), "высокое");
    EXPECT_EQ(body.Colors[3], normcolor::Red);
    // An emptied limit takes the built-in value and not 0.
    EXPECT_EQ(profile.BreakLimits[2], BuiltInProfile().BreakLimits[2]);
    EXPECT_EQ(profile.BpThresholds[5], 95);
}

class PercentileHints : public ScratchFolderTest
{
};

TEST_F(PercentileHints, BreakAfterTheBlankAtOrAfterEachFiftiethCharacter)
{
    // "Источник: " is 10 characters; the sources put a blank at the 50th character or not at all.
    const std::string blankAt50 = std::string(39, 'a').append(" ").append(60, 'b').append(" c");
    const std::string shortSource = "MZ RF";
    std::vector<uint8_t> bytes;
    for (const std::string& source : { shortSource, blankAt50 }) {
        // The record is filled with zeros, so a shorter text ends at a zero byte. The source
        // starts at byte 30; the 14 bytes of the name end well before it.
        std::vector<uint8_t> record(kPercentileRecordSize, 0);
        const std::string name = "Таблица";
        std::copy(name.begin(), name.end(), record.begin()); // UTF-8 bytes: only the source is checked
        std::copy(source.begin(), source.end(), record.begin() + 30);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    TPercentiles tables;
    tables.LoadFromFile(writeFile("tables.pct", bytes));
    ASSERT_EQ(tables.Count(), 2);
    // Entry 0 of the list stands before the tables, so entry n belongs to item n - 1. With two
    // tables, 3 is already past the end, and both give an empty hint.
    EXPECT_EQ(PercentileHint(tables, 0), "");
    EXPECT_EQ(PercentileHint(tables, 3), "");
    EXPECT_EQ(PercentileHint(tables, 1), "Источник: " + tables.GetItem(0)->Source() + "|");
    // 10 characters and 39 letters put the blank at the 50th place, so the line breaks right after
    // it. The next 50 characters end inside the run of 60, so that break waits for the blank
    // behind the run.
    EXPECT_EQ(PercentileHint(tables, 2), "Источник: " + std::string(39, 'a') + " \n" + std::string(60, 'b') + " \nc|");
    EXPECT_EQ(PercentileItems(tables).size(), 3u);
}

} // namespace
