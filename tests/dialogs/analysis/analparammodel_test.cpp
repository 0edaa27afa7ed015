/*
 * Drives TAnalParamModel directly, with no window. The tests fill its input fields, call Show to
 * derive what a dialog would display (ticks, enabled rows, list indexes, texts, heights), imitate
 * the user through the Click and Choose methods, and call Ok to write the displayed state back to
 * the fields. Choice then hands over the same results as a TAnalysisChoice. Inputs go in before
 * Show, because the checked display state is worked out from them there.
 */
#include "dialogs/analysis/analparammodel.h"

#include <gtest/gtest.h>

namespace {

// The defaults of -1 for both ends stand for no selection. Fields not passed here keep the model's
// own initial values.
TAnalParamModel Shown(int leads, bool hasAnalysis = false, std::int32_t start = -1, std::int32_t end = -1)
{
    TAnalParamModel m;
    m.LeadCount = leads;
    m.HasAnalysis = hasAnalysis;
    m.SelectionStart = start;
    m.SelectionEnd = end;
    m.Show();
    return m;
}

TEST(AnalParamModel, OneLeadRecordingDisablesTheOtherLeads)
{
    TAnalParamModel m = Shown(1);
    EXPECT_EQ(m.LeadEnabled, (std::array<bool, 3> { true, false, false }));
    EXPECT_EQ(m.LeadChecked, (std::array<bool, 3> { true, false, false }));
    // A quality index of -1 leaves the row of an absent lead with no item chosen, while the
    // present lead starts at item 0.
    EXPECT_EQ(m.QualityIndex, (std::array<int, 3> { 0, -1, -1 }));
    EXPECT_EQ(m.QualityEnabled, (std::array<bool, 3> { true, false, false }));
    EXPECT_EQ(m.RowAbsent, (std::array<bool, 3> { false, true, true }));
    m.Lead2Quality = 3; // never read back for a missing lead
    // Ok writes 0 for the absent leads, so the 3 planted above is overwritten.
    m.Ok();
    EXPECT_EQ(m.Lead2Quality, 0);
    EXPECT_EQ(m.Lead3Quality, 0);
    EXPECT_FALSE(m.Lead2Used);
}

TEST(AnalParamModel, TheLastCheckedLeadStaysChecked)
{
    TAnalParamModel m = Shown(3);
    m.ClickLead(0, false);
    m.ClickLead(1, false);
    // Leads 1 and 2 are already off, so this click would leave none in use and is refused.
    m.ClickLead(2, false);
    EXPECT_EQ(m.LeadChecked, (std::array<bool, 3> { false, false, true }));
    EXPECT_TRUE(m.Lead3Used);
    // The list is rebuilt from the used leads after the clicks: item 0 is "not set", followed here
    // by the one lead left.
    EXPECT_EQ(m.MainItems, (std::vector<std::string> { "Не задано", "Отведение № 3 (канал Z)" }));
}

TEST(AnalParamModel, MainLeadListFollowsTheUsedLeads)
{
    struct Case
    {
        std::array<bool, 3> used;
        // main is a zero-based lead number, with 255 for none, while expectedIndex counts list
        // items. With leads 1 and 3 used, the list is none, lead 1, lead 3, so main 2 sits at
        // index 2.
        std::int32_t main;
        int expectedIndex;
        std::int32_t expectedMain;
    };
    const Case cases[] = {
        { { true, true, true }, 1, 2, 1 },
        { { true, false, true }, 2, 2, 2 },
        { { true, false, true }, 1, 0, 255 }, // not used: falls back
        { { true, true, true }, 255, 0, 255 },
        { { true, true, true }, 7, 0, 255 },
    };
    for (const Case& c : cases) {
        TAnalParamModel m;
        m.Lead1Used = c.used[0];
        m.Lead2Used = c.used[1];
        m.Lead3Used = c.used[2];
        m.MainLead = c.main;
        m.Show();
        EXPECT_EQ(m.MainIndex, c.expectedIndex) << c.main;
        EXPECT_EQ(m.MainLead, c.expectedMain) << c.main;
    }
    TAnalParamModel m = Shown(3);
    // With all three leads listed, item 3 is the third lead and is stored as 2; item 0 is stored
    // as 255.
    m.ChooseMain(3);
    EXPECT_EQ(m.MainLead, 2);
    m.ChooseMain(0);
    EXPECT_EQ(m.MainLead, 255);
}

TEST(AnalParamModel, SelectionFragmentAndDuration)
{
    struct Case
    {
        std::int32_t start, end;
        bool valid;
        const char* delay;
    };
    // Both ends are included, at 250 samples a second: 1000 to 1249 is 250 samples, or 1 s, and 0
    // to 899999 is 900000 samples, or 3600 s. Equal ends or a negative start make no fragment. The
    // hour is padded to two characters, hence the leading space.
    const Case cases[] = {
        { 100, 100, false, "Нет" },
        { -1, 500, false, "Нет" },
        { 0, 899999, true, " 1:00:00" },
        { 1000, 1249, true, " 0:00:01" },
        { 0, 250 * 3661 - 1, true, " 1:01:01" },
    };
    for (const Case& c : cases) {
        TAnalParamModel m;
        // The fragment is requested in each case, so an unticked box below comes from the
        // selection being invalid.
        m.AnalyseFragment = true;
        m.SelectionStart = c.start;
        m.SelectionEnd = c.end;
        m.Show();
        EXPECT_EQ(m.FragmentEnabled, c.valid) << c.start << ".." << c.end;
        EXPECT_EQ(m.FragmentChecked, c.valid);
        EXPECT_EQ(m.DelayText, c.delay);
        if (!c.valid) {
            EXPECT_EQ(m.BeginText, "Нет");
        }
    }
}

TEST(AnalParamModel, SupplementOnlyWithPreviousAnalysisAndFragment)
{
    TAnalParamModel m = Shown(3, true, 1000, 5000);
    EXPECT_TRUE(m.PartialChecked);
    EXPECT_FALSE(m.PartialEnabled); // the whole recording is chosen
    m.ChooseFragment(true);
    EXPECT_TRUE(m.PartialEnabled);
    EXPECT_EQ(m.WarnText,
        "При повторном анализе выделенного участка ЭКГ на данном участке будут потеряны все корректировки, внесенные "
        "врачом");
    m.ChooseFragment(false); // back to the whole recording after ticking the supplement
    m.Ok();
    EXPECT_FALSE(m.Supplement);
    EXPECT_FALSE(m.AnalyseFragment);
    // The supplement tick outlives the switch to the whole recording: choosing the fragment again
    // brings it back with no new click.
    m.ChooseFragment(true);
    m.Ok();
    EXPECT_TRUE(m.Supplement);
    EXPECT_TRUE(m.AnalyseFragment);
    const TAnalysisChoice c = m.Choice();
    EXPECT_TRUE(c.Supplement);
    EXPECT_TRUE(c.AnalyseFragment);
    EXPECT_EQ(c.SelectionStart, 1000);
    EXPECT_EQ(c.SelectionEnd, 5000);
}

TEST(AnalParamModel, WarningBoxAndTexts)
{
    TAnalParamModel none = Shown(3);
    EXPECT_FALSE(none.WarnVisible);
    EXPECT_EQ(none.ClientHeight, 288);
    EXPECT_EQ(none.ButtonTop, 257);
    TAnalParamModel again = Shown(3, true);
    EXPECT_TRUE(again.WarnVisible);
    // The warning box adds 59 pixels to both height and button top (288 to 347, 257 to 316), so
    // the buttons stay 31 above the bottom edge.
    EXPECT_EQ(again.ClientHeight, 347);
    EXPECT_EQ(again.ButtonTop, 316);
    EXPECT_EQ(again.WarnText,
        "При повторном анализе ЭКГ будут потеряны все корректировки, внесенные врачом, и удалены элементы, включенные "
        "в "
        "отчет");
    TAnalParamModel screening;
    screening.Screening = true;
    screening.Show();
    EXPECT_TRUE(screening.WarnVisible);
    EXPECT_EQ(screening.WarnText,
        "При автоматическом анализе ЭКГ будут потеряны результаты скрининг-диагностики и корректировки, внесенные "
        "врачом");
}

TEST(AnalParamModel, PacemakerChoiceNeedsFragmentAndPacedStudy)
{
    struct Case
    {
        std::int32_t pacing;
        bool fragment;
        bool skip;
    };
    // Skipping needs a fragment and a non-zero pacing type; -1 counts as paced too.
    const Case cases[] = { { 0, true, false }, { 2, false, false }, { 2, true, true }, { -1, true, true } };
    for (const Case& c : cases) {
        TAnalParamModel m;
        m.PacingType = c.pacing;
        m.SelectionStart = 0;
        m.SelectionEnd = 1000;
        m.Show();
        // The tick is made while the whole recording is still chosen, and must count once a
        // fragment is chosen.
        m.ClickPace(true);
        m.ChooseFragment(c.fragment);
        m.Ok();
        EXPECT_EQ(m.SkipPacemaker, c.skip) << c.pacing << " " << c.fragment;
        EXPECT_EQ(m.Choice().SkipPacemaker, c.skip);
    }
}

TEST(AnalParamModel, QualitiesAreClampedAndReadBack)
{
    TAnalParamModel m;
    m.Lead1Quality = 9;
    m.Lead2Quality = -2;
    m.Lead3Quality = 2;
    m.Show();
    // Show holds qualities to 0..3: 9 becomes 3 and -2 becomes 0. Ok later writes back the held
    // value, so Lead1Quality ends as 3 and not 9.
    EXPECT_EQ(m.QualityIndex, (std::array<int, 3> { 3, 0, 2 }));
    m.ChooseQuality(1, 1);
    m.Ok();
    const TAnalysisChoice c = m.Choice();
    EXPECT_EQ(c.Lead1Quality, 3);
    EXPECT_EQ(c.Lead2Quality, 1);
    EXPECT_EQ(c.Lead3Quality, 2);
    EXPECT_STREQ(TAnalParamModel::QualityTexts[3], "Низкая амплитуда сигнала");
}

} // namespace
