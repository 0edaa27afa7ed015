/*
 * Checks how the report list of the variability page adds, replaces, edits and deletes items in
 * the study's report and how its entries read. A test sets the sub-page, the period or selection
 * and the controls, refills the list and then calls TVarReport, which asks the user through
 * IVarReportDialogs; a scripted implementation answers and records what was asked. Entries carry
 * the index of their item in the report, so the list has to be refilled when the sub-page or the
 * items change from outside. The last test runs TVarReportDialogs itself over a scripted dialog
 * host.
 */
#include "pages/hrv/varreport.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDialog>

#include "core/datetime.h"
#include "core/tempfolder.h"
#include "dialogs/reports/pairnotewnd.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "pages/varreportdialogs.h"
#include "spanstudy.h"
#include "study/recordingjournal/journal.h"
#include "study/reportitems/reportitems.h"
#include "study/signal/timebase.h"
#include "support/pagecontextkit.h"
#include "widgets/kit/messagewnd.h"

namespace {

using hrvtest::kHour;
using hrvtest::SpanStudy;

// Answers the note dialog and the question as scripted and keeps what was asked.
struct ScriptedReportDialogs : IVarReportDialogs
{
    // The scripted answers: Accept and Enter are for the note dialog, Yes is for the question.
    // They stay in force until a test changes them.
    bool Accept = true;
    std::string Enter;
    bool Yes = true;
    // The records grow by one element per call and are not reset between the cases of a test.
    // Presets keeps the note as it came in, before Enter replaces it.
    std::vector<TPairNoteFields> Asked;
    std::vector<std::string> Presets;
    std::vector<int> SelectedWhenAsked;
    std::vector<TVarQuestion> Questions;
    // Lets AskNote see which entry is selected at the moment the dialog opens; without a report -1
    // is recorded.
    const TVarReport* Report = nullptr;

    bool AskNote(const TPairNoteFields& fields, std::string& note) override
    {
        // Recorded before the answer is given, so a cancelled dialog leaves its trace as well.
        Asked.push_back(fields);
        Presets.push_back(note);
        SelectedWhenAsked.push_back(Report ? Report->Selected : -1);
        // On cancel the note stays as the caller passed it.
        if (!Accept)
            return false;
        note = Enter;
        return true;
    }
    bool Confirm(const TVarQuestion& question) override
    {
        Questions.push_back(question);
        return Yes;
    }
};

// A time on the day the recordings of this file start, so that it compares with the full date and
// time stored for a fragment.
TDateTime At(int hour, int minute, int second, int ms = 0)
{
    return core::EncodeDateTime(2024, 3, 5, hour, minute, second, ms);
}

// For checks of the wording and order alone, where the item indexes of the entries do not matter.
std::vector<std::string> Texts(const std::vector<TVarReportEntry>& entries)
{
    std::vector<std::string> out;
    for (const TVarReportEntry& e : entries)
        out.push_back(e.Text);
    return out;
}

// A day's recording from 09:00 with a beat every second during its first hour: beat i lies at
// 09:00:i, its extent from 40 samples before to 90 after.
class VarReportTest : public ::testing::Test
{
protected:
    VarReportTest()
        : span(24, 9)
    {
        // The signal lasts a day but the beats fill its first hour, so the valid beat indexes are
        // 0 to 3599.
        span.Lay(0, kHour, 250);
        dialogs.Report = &report;
    }

    TResearch& study() { return span.Study(); }
    TReportItems& items() { return *span.Study().Report; }

    // The list follows the sub-page only when it is refilled, so both steps belong together.
    // Refilling also drops the selected entry.
    void show(int subPage)
    {
        periods.SubPageIndex = subPage;
        report.RefillReportList();
    }
    // Takes the ends as given, in either order, and does not refill the list.
    void select(std::int32_t begin, std::int32_t end)
    {
        periods.SelBegin = begin;
        periods.SelEnd = end;
    }
    // The note and the answer remain set afterwards, so a later EditSelected in the same test gets
    // them too unless it sets its own.
    bool add(const std::string& note, bool accept = true)
    {
        dialogs.Enter = note;
        dialogs.Accept = accept;
        return report.AddToReport(dialogs);
    }

    // The order matters: the periods are built from the study, and the report from the study and
    // the periods.
    SpanStudy span;
    TVarPeriods periods { span.Study() };
    TVarReport report { span.Study(), periods };
    ScriptedReportDialogs dialogs;
};

TEST_F(VarReportTest, AddingTheSameFragmentAgainReplacesItWithItsNotePreset)
{
    show(0);
    // The ends are given backwards; the stored item has them in ascending order, 4 to 8.
    select(8, 4);
    ASSERT_TRUE(report.CanAdd());
    ASSERT_TRUE(add("первый"));
    ASSERT_EQ(dialogs.Asked.size(), 1u);
    EXPECT_EQ(dialogs.Asked[0].Kind, 5);
    EXPECT_EQ(dialogs.Asked[0].InfoTitle, "Ритмограмма");
    // Beat 4 lies at sample 1000, which is 4 s. The text takes the positions of the beats: the
    // extent of beat 4 starts at 960 and would read 09:00:03.
    EXPECT_EQ(dialogs.Asked[0].InfoText, "09:00:04 - 09:00:08");
    EXPECT_EQ(dialogs.Presets[0], "");
    EXPECT_EQ(items().Rhythm.Items(), (std::vector<TRhythmSite> { { 4, 8, "первый" } }));
    // The second value of an entry is the index of its item in the report form.
    EXPECT_EQ(report.Entries, (std::vector<TVarReportEntry> { { "09:00:04 - 09:00:08 первый", 0 } }));
    EXPECT_EQ(report.Selected, 0);

    // An earlier fragment sorts first and is the one selected.
    select(1, 2);
    ASSERT_TRUE(add(""));
    // With an empty note a fragment's text still ends in the space that follows the times.
    EXPECT_EQ(
        Texts(report.Entries), (std::vector<std::string> { "09:00:01 - 09:00:02 ", "09:00:04 - 09:00:08 первый" }));
    EXPECT_EQ(report.Selected, 0);

    // Cancelled: the equal item was selected and preset, and nothing changed.
    select(4, 8);
    EXPECT_FALSE(add("не то", false));
    EXPECT_EQ(dialogs.Presets.back(), "первый");
    // The matching entry, now second behind the earlier fragment, is selected before the dialog
    // opens, so the user sees which one would be replaced.
    EXPECT_EQ(dialogs.SelectedWhenAsked.back(), 1);
    EXPECT_EQ(items().Rhythm.Items().size(), 2u);
    EXPECT_EQ(items().Rhythm.Items()[1].Note, "первый");

    // The reversed ends match the stored 4 to 8, so the ends are put in order before items are
    // compared.
    select(8, 4);
    ASSERT_TRUE(add("второй"));
    EXPECT_EQ(dialogs.Presets.back(), "первый");
    EXPECT_EQ(items().Rhythm.Items(), (std::vector<TRhythmSite> { { 1, 2, "" }, { 4, 8, "второй" } }));
    EXPECT_EQ(report.Selected, 1);
}

TEST_F(VarReportTest, NothingIsAddedWithoutASelectionOrOnAPageWithoutReportItems)
{
    struct Case
    {
        int subPage;
        std::int32_t begin;
        std::int32_t end;
    };
    // Beat 3600 is one past the last beat, so 3 to 3600 is no fragment. In the last four cases 2
    // to 9 would be a valid one, and it is the sub-page that refuses.
    const Case cases[] = {
        { 0, -1, -1 }, { 0, 5, 5 }, { 0, 3, 3600 }, { 6, -1, -1 }, { 6, 7, 7 }, // no fragment
        { 1, 2, 9 }, { 2, 2, 9 }, { 3, 2, 9 }, { 7, 2, 9 }, // sub-pages without a list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sub-page " << c.subPage << " " << c.begin << ".." << c.end);
        show(c.subPage);
        select(c.begin, c.end);
        EXPECT_FALSE(report.CanAdd());
        EXPECT_FALSE(add("x"));
    }
    // The refusal comes before the note dialog: the user is not asked for a note that could not be
    // stored.
    EXPECT_TRUE(dialogs.Asked.empty());
    EXPECT_TRUE(items().Rhythm.Items().empty());
    EXPECT_TRUE(items().Spectr.Items().empty());
}

TEST_F(VarReportTest, DistributionsAreEncodedByPeriodPageAndIntervals)
{
    // Becomes interval 0 of the journal, which the last case chooses over its night row.
    study().Journal->AddInterval(TInterval { core::EncodeTime(14, 0, 0, 0), core::EncodeTime(15, 30, 0, 0), 0 });
    struct Case
    {
        const char* name;
        TVarPeriod row;
        std::int32_t interval;
        int subPage;
        bool onlyNN;
        std::int32_t kind;
        TDateTime begin;
        TDateTime end;
        std::int32_t first;
        std::int32_t last;
        const char* note;
        const char* text;
        const char* title;
    };
    // The kind adds up three things: the period (0 whole study, 1 night, 2 morning, 3 fragment, 4
    // extra interval), 16 on sub-page 5, and 32 when only NN intervals are taken. The morning case
    // gives 2 + 16 + 32 = 50, the fragment 3 + 16 = 19.
    const Case cases[] = {
        { "whole study", vpWholeStudy, -1, 4, true, 32, study().StartTime, study().GetEndTime(), -1, -1, "весь",
            "Все исследование весь", "Все исследование" },
        { "night", vpNight, -1, 4, false, 1, NightBegin, NightEnd, -1, -1, "", "Ночные часы", "Ночные часы" },
        { "morning, differential", vpMorning, -1, 5, true, 50, MorningBegin, MorningEnd, -1, -1, "утро",
            "Утренние часы утро", "Утренние часы" },
        { "fragment", vpFragment, -1, 5, false, 19, At(9, 0, 9, 840), At(9, 0, 20, 360), 10, 20, "",
            "09:00:09 - 09:00:20", "Ритмограмма" },
        { "extra interval over the row", vpNight, 0, 4, false, 4, core::EncodeTime(14, 0, 0, 0),
            core::EncodeTime(15, 30, 0, 0), -1, -1, "", "14:00:00 - 15:30:00", "Интервал" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting each case from an empty form makes the new item the single one, at index 0.
        items().ClearItems();
        periods.ChooseRow(c.row);
        periods.ChooseInterval(c.interval);
        // The selection is set in all cases, but just the fragment stores beats 10 and 20; the
        // others keep -1. Its times cover the extents of the beats: (2500 - 40) / 250 = 9.84 s and
        // (5000 + 90) / 250 = 20.36 s after 09:00.
        select(20, 10);
        report.Controls.OnlyNNCheck = c.onlyNN;
        report.Controls.HystoEdit = 25;
        show(c.subPage);
        ASSERT_TRUE(add(c.note));

        ASSERT_EQ(items().VrsRRs.Items().size(), 1u);
        const TVrsDiagram& d = items().VrsRRs.Items()[0];
        EXPECT_EQ(d.Kind, c.kind);
        // The whole study and the fragment store date and time, the night, the morning and the
        // interval bare times of day. The tolerance allows for rounding where times are computed
        // from samples.
        EXPECT_NEAR(d.Begin, c.begin, 1e-9);
        EXPECT_NEAR(d.End, c.end, 1e-9);
        EXPECT_EQ(d.First, c.first);
        EXPECT_EQ(d.Last, c.last);
        EXPECT_EQ(d.BinCount, 25);
        EXPECT_EQ(report.Entries, (std::vector<TVarReportEntry> { { c.text, 0 } }));
        EXPECT_EQ(report.Selected, 0);

        const TPairNoteFields& asked = dialogs.Asked.back();
        // The dialog has a numbering of its own, 3 and 6 for the two distribution pages, unrelated
        // to the kind stored in the item.
        EXPECT_EQ(asked.Kind, c.subPage == 4 ? 3 : 6);
        EXPECT_EQ(asked.OnlyNN, c.onlyNN);
        EXPECT_EQ(asked.InfoTitle, c.title);
    }
    // Asked has collected all the cases, so index 1 is the night.
    EXPECT_EQ(dialogs.Asked[1].InfoText, "01:00:00 - 05:00:00");
}

TEST_F(VarReportTest, AFragmentDistributionNeedsASelection)
{
    // It is the fragment row that needs the selection: the next test adds night distributions
    // without making one.
    periods.ChooseRow(vpFragment);
    select(-1, -1);
    show(4);
    EXPECT_FALSE(add("x"));
    EXPECT_TRUE(dialogs.Asked.empty());
    EXPECT_TRUE(items().VrsRRs.Items().empty());
}

TEST_F(VarReportTest, AnEqualDistributionHasTheSameKindRangesAndTimes)
{
    show(4);
    periods.ChooseRow(vpNight);
    report.Controls.HystoEdit = 10;
    ASSERT_TRUE(add("десять"));
    report.Controls.HystoEdit = 20;
    ASSERT_TRUE(add("двадцать"));
    report.Controls.OnlyNNCheck = !report.Controls.OnlyNNCheck;
    ASSERT_TRUE(add("другие интервалы"));
    // No preset in three additions: a different bin count or a different choice of intervals makes
    // a new item.
    EXPECT_EQ(dialogs.Presets, (std::vector<std::string> { "", "", "" }));
    EXPECT_EQ(items().VrsRRs.Items().size(), 3u);

    // Both controls are back at the values of the first item, so that one is replaced and the
    // count stays at three.
    report.Controls.OnlyNNCheck = !report.Controls.OnlyNNCheck;
    report.Controls.HystoEdit = 10;
    ASSERT_TRUE(add("снова десять"));
    EXPECT_EQ(dialogs.Presets.back(), "десять");
    EXPECT_EQ(items().VrsRRs.Items().size(), 3u);
    ASSERT_TRUE(report.HasSelectedEntry());
    // Found through Selected, so the test does not depend on how the form orders the three items.
    EXPECT_EQ(report.Entries[static_cast<std::size_t>(report.Selected)].Text, "Ночные часы снова десять");
}

TEST_F(VarReportTest, EachDistributionPageListsAndDeletesOnlyItsOwnKind)
{
    periods.ChooseRow(vpNight);
    show(4);
    ASSERT_TRUE(add("простое"));
    show(5);
    ASSERT_TRUE(add("разностное"));
    periods.ChooseRow(vpMorning);
    ASSERT_TRUE(add(""));
    show(5);
    // Unlike a fragment, a distribution without a note has no space after its title.
    EXPECT_EQ(Texts(report.Entries), (std::vector<std::string> { "Ночные часы разностное", "Утренние часы" }));
    // Adding had selected the new entry; the refill by show() has cleared that.
    EXPECT_EQ(report.Selected, -1);

    // Two entries are listed, so the deletion asks first, and a refusal leaves all three items in
    // the form.
    dialogs.Yes = false;
    EXPECT_FALSE(report.DeleteAll(dialogs));
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Text, "Удалить все элементы из отчета?");
    EXPECT_EQ(dialogs.Questions[0].Caption, "Удаление");
    EXPECT_EQ(items().VrsRRs.Items().size(), 3u);

    dialogs.Yes = true;
    EXPECT_TRUE(report.DeleteAll(dialogs));
    EXPECT_TRUE(report.Entries.empty());
    ASSERT_EQ(items().VrsRRs.Items().size(), 1u);
    EXPECT_EQ(items().VrsRRs.Items()[0].Note, "простое");
    show(4);
    // The list depends on the sub-page, not on the chosen row: the night is listed although the
    // morning is still chosen.
    EXPECT_EQ(Texts(report.Entries), (std::vector<std::string> { "Ночные часы простое" }));
}

TEST_F(VarReportTest, DeletingAllOfOneEntryDoesNotAskAndClearsTheWholeForm)
{
    // The beats end at index 3599, so this item gets no entry. Deleting the one entry that is
    // listed still empties the form, this item included.
    items().Rhythm.AddItem({ 5000, 5010, "вне записи" });
    items().Rhythm.AddItem({ 2, 6, "" });
    show(0);
    ASSERT_EQ(report.Entries.size(), 1u);
    EXPECT_TRUE(report.DeleteAll(dialogs));
    EXPECT_TRUE(dialogs.Questions.empty());
    EXPECT_TRUE(items().Rhythm.Items().empty());

    show(0);
    // With no entry left there is nothing to delete, and the result says so.
    EXPECT_FALSE(report.DeleteAll(dialogs));
}

TEST_F(VarReportTest, SpectraCarryScaleAndViewFlags)
{
    show(6);
    select(30, 10);
    report.Scale = 4;
    ASSERT_TRUE(add("плоский"));
    report.Controls.View3DCheck = true;
    report.Controls.View3DSlider = 7;
    ASSERT_TRUE(add("объемный"));
    // The fourth value packs the view: the 3D box adds 16, and the slider is stored from bit 16
    // up, 7 * 65536 = 458752, so the second pair holds 3 + 16 + 458752 = 458771.
    EXPECT_EQ(items().Spectr.Items(),
        (std::vector<TSpectrPair> { { 10, 30, 4, 3, "плоский" }, { 10, 30, 4, 3 + 16 + 7 * 65536, "объемный" } }));
    EXPECT_EQ(dialogs.Asked[0].Kind, 4);
    EXPECT_EQ(dialogs.Asked[0].InfoTitle, "Ритмограмма");
    // Same beats and scale, but another view, so the second pair is not taken for the first one.
    EXPECT_EQ(dialogs.Presets, (std::vector<std::string> { "", "" }));
    EXPECT_EQ(Texts(report.Entries),
        (std::vector<std::string> { "09:00:10 - 09:00:30 плоский", "09:00:10 - 09:00:30 объемный" }));
    EXPECT_EQ(report.Selected, 1);

    // The same scale and view again: the equal pair is replaced.
    ASSERT_TRUE(add("объемный 2"));
    EXPECT_EQ(dialogs.Presets.back(), "объемный");
    EXPECT_EQ(items().Spectr.Items().size(), 2u);
    // The scale belongs to the comparison as well, so this adds a third pair instead of replacing
    // one.
    report.Scale = 5;
    ASSERT_TRUE(add("другой масштаб"));
    EXPECT_EQ(items().Spectr.Items().size(), 3u);
}

TEST_F(VarReportTest, EntriesKeepTheirItemsWhenItemsOutsideTheBeatsAreLeftOut)
{
    // Fragments and spectra are kept in different forms of the report but have to behave alike, so
    // both go through the same steps.
    for (int subPage : { 0, 6 }) {
        SCOPED_TRACE(subPage);
        items().ClearItems();
        const auto put = [&](std::int32_t first, std::int32_t last, const std::string& note) {
            if (subPage == 0)
                items().Rhythm.AddItem({ first, last, note });
            else
                items().Spectr.AddItem({ first, last, 0, 3, note });
        };
        // The notes in the order of the form, including items that have no entry in the list.
        const auto notes = [&] {
            std::vector<std::string> out;
            if (subPage == 0)
                for (const TRhythmSite& s : items().Rhythm.Items())
                    out.push_back(s.Note);
            else
                for (const TSpectrPair& p : items().Spectr.Items())
                    out.push_back(p.Note);
            return out;
        };
        // Starts before beat 0, so it is left out of the list but still takes index 0 in the form.
        // The entries 0 and 1 therefore point to the items 1 and 2.
        put(-5, 3, "до записи");
        put(2, 6, "a");
        put(7, 9, "b");
        show(subPage);
        EXPECT_EQ(report.Entries,
            (std::vector<TVarReportEntry> { { "09:00:02 - 09:00:06 a", 1 }, { "09:00:07 - 09:00:09 b", 2 } }));

        // Entry 0 stands for item 1. Taking the place in the list for the index in the form would
        // delete the unlisted item instead.
        report.Selected = 0;
        ASSERT_TRUE(report.DeleteSelected());
        EXPECT_EQ(notes(), (std::vector<std::string> { "до записи", "b" }));
        EXPECT_EQ(report.Selected, -1);

        // The list was refilled by the deletion, so entry 0 now means the item with the note b,
        // which has moved to index 1.
        report.Selected = 0;
        dialogs.Enter = "новая";
        ASSERT_TRUE(report.EditSelected(dialogs));
        EXPECT_EQ(dialogs.Asked.back().Kind, subPage == 0 ? 5 : 4);
        EXPECT_EQ(dialogs.Asked.back().InfoTitle, "Ритмограмма");
        EXPECT_EQ(dialogs.Asked.back().InfoText, "09:00:07 - 09:00:09");
        EXPECT_EQ(dialogs.Presets.back(), "b");
        EXPECT_EQ(notes(), (std::vector<std::string> { "до записи", "новая" }));
        // Editing keeps the edited entry selected, while deleting leaves none.
        EXPECT_EQ(report.Selected, 0);
        EXPECT_EQ(report.Entries[0].Text, "09:00:07 - 09:00:09 новая");
    }
}

TEST_F(VarReportTest, EditingADistributionShowsItsOwnPeriodAndIntervals)
{
    struct Case
    {
        std::int32_t kind;
        const char* title;
    };
    // In the order the form sorts them.
    const Case cases[] = { { 0, "Все исследование" }, { 2, "Утренние часы" }, { 4, "Интервал" },
        { 1 + 32, "Ночные часы" }, { 3 + 32, "Ритмограмма" } };
    // Adding 16 puts the items on sub-page 5. The kinds become 16, 18, 20, 49 and 51, which is
    // ascending, so entry i belongs to cases[i].
    for (const Case& c : cases)
        items().VrsRRs.AddItem({ c.kind + 16, At(10, 0, 0), At(11, 30, 15), -1, -1, 10, "было" });
    show(5);
    ASSERT_EQ(report.Entries.size(), 5u);
    // Two of the items were made with NN intervals only. With the control off, the check below
    // shows that the dialog is told what the item holds and not what the page is set to.
    report.Controls.OnlyNNCheck = false;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].title);
        report.Selected = static_cast<int>(i);
        // Cancelling keeps the notes as they are while the loop goes through the entries.
        dialogs.Accept = false;
        EXPECT_FALSE(report.EditSelected(dialogs));
        const TPairNoteFields& asked = dialogs.Asked.back();
        EXPECT_EQ(asked.Kind, 6);
        EXPECT_EQ(asked.InfoTitle, cases[i].title);
        // The times come from the item: even the night shows them and not 01:00:00 - 05:00:00.
        EXPECT_EQ(asked.InfoText, "10:00:00 - 11:30:15");
        EXPECT_EQ(asked.OnlyNN, (cases[i].kind & 32) != 0);
        EXPECT_EQ(dialogs.Presets.back(), "было");
    }

    // Entry 3 is the night with NN intervals only, kind 1 + 16 + 32 = 49.
    report.Selected = 3;
    dialogs.Accept = true;
    dialogs.Enter = "стало";
    ASSERT_TRUE(report.EditSelected(dialogs));
    EXPECT_EQ(items().VrsRRs.Items()[3].Note, "стало");
    EXPECT_EQ(report.Entries[3].Text, "Ночные часы стало");
    EXPECT_EQ(report.Selected, 3);
}

TEST_F(VarReportTest, EditingAndDeletingNeedASelectedEntryWhoseItemStillExists)
{
    items().VrsRRs.AddItem({ 1, NightBegin, NightEnd, -1, -1, 10, "ночь" });
    show(4);
    // A refill selects nothing, so neither call has an entry to work on.
    EXPECT_FALSE(report.HasSelectedEntry());
    EXPECT_FALSE(report.EditSelected(dialogs));
    EXPECT_FALSE(report.DeleteSelected());

    // The form is emptied without a refill, so entry 0 is still listed while its item is gone.
    // Editing has to notice this before it opens the dialog.
    report.Selected = 0;
    items().VrsRRs.ClearItems();
    EXPECT_FALSE(report.EditSelected(dialogs));
    EXPECT_TRUE(dialogs.Asked.empty());
}

TEST_F(VarReportTest, ALongEntryShowsItsWholeTextAsHint)
{
    items().Rhythm.AddItem({ 2, 6, "заметка" });
    show(0);
    // The hint appears when the text is wider than the room for it: 201 against 200 gives one, an
    // equal width does not. An index without an entry gives an empty hint however large the width.
    EXPECT_EQ(report.EntryHint(0, 201, 200), "09:00:02 - 09:00:06 заметка|");
    EXPECT_EQ(report.EntryHint(0, 200, 200), "");
    EXPECT_EQ(report.EntryHint(1, 500, 200), "");
}

TEST_F(VarReportTest, ItemsAddedOnThePageAreSavedWithTheStudyAndReadBack)
{
    show(0);
    // The selection 12 to 40 stays in force for all three additions, of which the distribution
    // uses it through the fragment row.
    select(40, 12);
    ASSERT_TRUE(add("участок"));
    periods.ChooseRow(vpFragment);
    show(5);
    ASSERT_TRUE(add("разностная"));
    show(6);
    report.Controls.View3DCheck = true;
    report.Controls.View3DSlider = 3;
    ASSERT_TRUE(add("спектр"));

    core::TempFolder folder(core::DefaultTempBase());
    const std::string path = folder.Path() + "/study.rsh";
    ASSERT_EQ(study().SaveStudyFile(path, false), 0);

    // The study is read into an object with defaults and settings of its own, so what it holds of
    // the report must come from the saved file.
    TDefaults defaults;
    InitBuiltInProfile(defaults);
    TAppSettings settings;
    TResearch back(defaults, settings, nullptr);
    ASSERT_EQ(back.LoadStudyFile(path), 0);
    EXPECT_EQ(back.Report->Rhythm.Items(), items().Rhythm.Items());
    EXPECT_EQ(back.Report->VrsRRs.Items(), items().VrsRRs.Items());
    EXPECT_EQ(back.Report->Spectr.Items(), items().Spectr.Items());
    ASSERT_EQ(back.Report->VrsRRs.Items().size(), 1u);
    // A fragment, 3, on sub-page 5, 16, with NN intervals only, 32. The test does not touch that
    // control, so this is its initial state.
    EXPECT_EQ(back.Report->VrsRRs.Items()[0].Kind, 3 + 16 + 32);

    // Nothing is selected or chosen here. Since the texts are made from the beats and the start of
    // the recording, equal entries show that these were read back along with the items.
    TVarPeriods backPeriods(back);
    TVarReport backReport(back, backPeriods);
    for (int subPage : { 0, 5, 6 }) {
        SCOPED_TRACE(subPage);
        show(subPage);
        backPeriods.SubPageIndex = subPage;
        backReport.RefillReportList();
        EXPECT_EQ(backReport.Entries, report.Entries);
        EXPECT_EQ(backReport.Entries.size(), 1u);
    }
}

TEST(VarReportDialogs, TheNoteDialogAndTheQuestionRunThroughTheDialogHost)
{
    testsupport::ScriptedDialogHost host;
    TTimeBase base;
    base.Start = At(9, 0, 0);
    TVarReportDialogs dialogs(host, base);

    TPairNoteFields fields;
    fields.Kind = 6;
    fields.OnlyNN = true;
    fields.InfoTitle = "Ночные часы";
    fields.InfoText = "01:00:00 - 05:00:00";
    TPairNoteFields shown;
    QString preset;
    int result = kMrOk;
    // Everything is captured by reference, so changing result later changes what the next dialog
    // returns.
    host.Answer = [&](QDialog& dialog) {
        auto* wnd = dynamic_cast<TPairNoteWnd*>(&dialog);
        // An EXPECT and an explicit return, because the ASSERT macros return without a value and
        // do not compile in a lambda that has to return one.
        EXPECT_NE(wnd, nullptr);
        if (!wnd)
            return kMrCancel;
        // Copies just the fields part of the window, as filled in when the dialog opened.
        shown = *wnd;
        preset = wnd->GetNote();
        // The note is typed in whatever the result, so the cancelled call below proves that the
        // typed text is dropped.
        wnd->SetNote(QStringLiteral("введено"));
        return result;
    };
    std::string note = "было";
    ASSERT_TRUE(dialogs.AskNote(fields, note));
    EXPECT_EQ(note, "введено");
    EXPECT_EQ(preset, QStringLiteral("было"));
    EXPECT_EQ(shown.Kind, 6);
    EXPECT_TRUE(shown.OnlyNN);
    EXPECT_EQ(shown.InfoTitle, "Ночные часы");
    EXPECT_EQ(shown.InfoText, "01:00:00 - 05:00:00");

    // The preset is passed again, since the accepted call has overwritten it.
    result = kMrCancel;
    note = "было";
    EXPECT_FALSE(dialogs.AskNote(fields, note));
    EXPECT_EQ(note, "было");

    QString text;
    QString caption;
    int kind = -1;
    int answer = kMrYes;
    // Keeps what the message was shown with and presses the button held in answer, which is again
    // changed between the calls.
    host.Message = [&](const QString& t, const QString& c, int k) {
        text = t;
        caption = c;
        kind = k;
        return answer;
    };
    EXPECT_TRUE(dialogs.Confirm({ "Удалить все элементы из отчета?", "Удаление" }));
    EXPECT_EQ(text, QStringLiteral("Удалить все элементы из отчета?"));
    EXPECT_EQ(caption, QStringLiteral("Удаление"));
    EXPECT_EQ(kind, 3);
    // Any wording will do here: the result depends on the button alone.
    answer = kMrNo;
    EXPECT_FALSE(dialogs.Confirm({ "?", "Удаление" }));
}

} // namespace
