/*
 * Checks the logic behind the episodes page without any widget: names, grid cells, selection,
 * report flags, deleting, renaming, sorting, statistics and saving. Tests load a study through
 * Loaded, act on the model or its Grid as the page would, and compare the results with the study's
 * own episode items, which the model changes in place. Selection lives in model.Grid, and the
 * operations on several episodes take the marked ones from there. Types are plain numbers, and
 * 514, 515 and 516 are handled as variants of 258, 263 and 266.
 */
#include "pages/episodes/epismodel.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "episstudy.h"
#include "foundation/settings.h"
#include "pages/episodes/episnames.h"
#include "core/registry.h"
#include "core/tempfolder.h"

using episodetest::EpisodeStudy;
using episodetest::Extrasystoles;
using episodetest::kFirst;
using episodetest::kStep;

namespace {

// The model over a study, loaded as the page loads it after a study was opened.
struct Loaded
{
    // Sets the columns before Update, which reads the study's episodes and leaves the first one
    // current and marked.
    explicit Loaded(const std::vector<int>& types, int columns = 6)
        : built(types)
        , model(built.Study())
    {
        model.Grid.SetColumns(columns);
        model.Update();
    }
    // Must stay above model, which is constructed from its study: members are constructed in this
    // order and destroyed in the reverse one.
    EpisodeStudy built;
    TEpisModel model;
};

// Toggles the mark of one episode and makes it current. The shift state stays in the grid until it
// is set again, so it goes back to None; otherwise the next plain Select would act as a Ctrl-click
// too.
void ctrlClick(TEpisModel& model, int index)
{
    model.Grid.SetShift(thumbs::TShift::Ctrl);
    model.Grid.Select(index);
    model.Grid.SetShift(thumbs::TShift::None);
}

} // namespace

TEST(EpisodeNames, TypesHaveTheirShortNamesAndStatisticsRows)
{
    struct Case
    {
        int type;
        std::string_view name;
        int row;
    };
    // The 51x variants share the row of their plain type, as 514 and 258 do in row 3. Types
    // without a row of their own fall into row 19, and 269 and 273 have no short name either.
    const Case cases[] = {
        { 256, "Жел экстр", 1 },
        { 258, "Проб жел тах", 3 },
        { 514, "Макс проб жел тах", 3 },
        { 263, "Проб наджел тах", 9 },
        { 515, "Макс проб надж тах", 9 },
        { 266, "Пауза", 13 },
        { 516, "Макс пауза", 13 },
        { 272, "Наджел квадригем", 12 },
        { 512, "Тахикардия", 17 },
        { 513, "Брадикардия", 18 },
        { 517, "Мин ЧСС", 19 },
        { 518, "Макс ЧСС", 19 },
        { 269, "", 19 },
        { 273, "", 19 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EpisodeShortName(c.type), c.name) << c.type;
        EXPECT_EQ(EpisodeStatRow(c.type), c.row) << c.type;
    }
    // The array has no entry for the heading, so row r is at index r - 1: row 3 at 2 and row 19 at
    // 18.
    EXPECT_EQ(EpisodeStatNames[2].Caption, "Проб. жел. тах.");
    EXPECT_EQ(EpisodeStatNames[18].Caption, "Другие");
}

// Cells are given as column and row, and number 0 of each is the heading. Index 6 therefore wraps
// to column 1 of row 2, and a full second row is followed by an empty third one.
TEST(EpisodeModel, SixColumnsPutEpisodesZeroToFiveInTheFirstRowAndTwelveTakeThreeRows)
{
    Loaded page(Extrasystoles(12));
    ASSERT_EQ(page.model.Count(), 12);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(page.model.Grid.CellOf(i), (thumbs::TCell { i + 1, 1 }));
    EXPECT_EQ(page.model.Grid.CellOf(6), (thumbs::TCell { 1, 2 }));
    EXPECT_EQ(page.model.Grid.RowCount(), 4) << "a heading row and three thumbnail rows";
    EXPECT_EQ(page.model.Grid.IndexAt({ 1, 3 }), -1) << "the third thumbnail row is empty";
    EXPECT_EQ(page.model.Grid.Current(), 0);
    EXPECT_EQ(page.model.Grid.MarkedCount(), 1);
}

TEST(EpisodeModel, TextsOfAThumbnailAndItsHint)
{
    Loaded page({ 258, 266 });
    page.built.Items()[1].Comment = "Моя пауза";
    EXPECT_EQ(page.model.EpisodeLabel(0), "Проб жел тах");
    EXPECT_EQ(page.model.EpisodeLabel(1), "•Моя пауза");
    EXPECT_EQ(page.model.EpisodeName(1), "Моя пауза");
    // 09:30:00 plus 5,000 samples of 4 ms.
    EXPECT_EQ(page.model.TimeLabel(0), "09:30:20");
    // rfind with position 0 finds the text only at the very start, which makes it a prefix test.
    // The next line reads the number behind the prefix and asks only for a plausible rate.
    EXPECT_EQ(page.model.HrLabel(0).rfind("ЧСС ", 0), 0u);
    EXPECT_GT(std::stoi(page.model.HrLabel(0).substr(std::string("ЧСС ").size())), 50);
    EXPECT_EQ(page.model.EpisodeHint(0), "|Позиция эпизода: 05.03.2024 09:30:20     <Shift>, <Ctrl> - выделение");
    // Index 2 is one past the last of two episodes and gives an empty hint.
    EXPECT_EQ(page.model.EpisodeHint(2), "");
    // 250 samples are one second, so this is 61 seconds after 09:30:00.
    EXPECT_EQ(page.model.PointerHint(250 * 61), "|Позиция указателя: 05.03.2024 09:31:01");
    EXPECT_EQ(page.model.ActiveText(), "Проб жел тах, 09:30:20");
}

TEST(EpisodeModel, TheReportBoxFollowsHowManySelectedAreIncluded)
{
    Loaded page(Extrasystoles(4));
    page.built.Items()[1].Include = 1;
    // Episode 0 is marked from loading, so this makes two marked episodes, of which only episode 1
    // is included.
    ctrlClick(page.model, 1);
    TEpisModel::TReportBox box = page.model.ReportBox();
    EXPECT_TRUE(box.Grey) << "one of two included";
    EXPECT_FALSE(box.Checked);

    // A click on the grey box checks it: both are included.
    EXPECT_TRUE(page.model.ApplyReport(true));
    EXPECT_EQ(page.built.Items()[0].Include, 1);
    EXPECT_EQ(page.built.Items()[1].Include, 1);
    box = page.model.ReportBox();
    EXPECT_TRUE(box.Checked);
    EXPECT_FALSE(box.Grey);
    EXPECT_EQ(page.model.ReportCount(), 2);
    EXPECT_FALSE(page.model.ApplyReport(true)) << "nothing left to change";

    // The toggle acts on the current episode alone.
    EXPECT_FALSE(page.model.ToggleCurrentReport());
    EXPECT_EQ(page.built.Items()[1].Include, 0);
    EXPECT_EQ(page.built.Items()[0].Include, 1);
}

// Eight episodes in six columns leave four cells of the second row empty. Were those marked as
// well, the count would be 12, and a Ctrl-click would not leave 7.
TEST(EpisodeModel, SelectAllMarksOnlyTheEpisodesSoACtrlClickLeavesOneLess)
{
    Loaded page(Extrasystoles(8));
    page.model.Grid.SelectAll();
    EXPECT_EQ(page.model.Grid.MarkedCount(), 8);
    ctrlClick(page.model, 5);
    EXPECT_EQ(page.model.Grid.MarkedCount(), 7);
    EXPECT_FALSE(page.model.Grid.IsMarked(5));
}

TEST(EpisodeModel, DeletingRemovesTheSelectedAndMakesTheLowestIndexCurrent)
{
    Loaded page(Extrasystoles(6));
    page.built.Items()[5].Comment = "последний";
    page.model.Grid.Select(1);
    page.model.Grid.SetShift(thumbs::TShift::Shift);
    // With Shift the marks run from the current episode 1 to 3.
    page.model.Grid.Select(3);
    page.model.Grid.SetShift(thumbs::TShift::None);
    ASSERT_EQ(page.model.Grid.MarkedCount(), 3);
    EXPECT_TRUE(page.model.DeleteMarked());
    ASSERT_EQ(page.model.Count(), 3);
    EXPECT_EQ(page.built.Items()[0].Position, kFirst);
    // Episodes 0, 4 and 5 remain, so the former episode 4 is now at index 1.
    EXPECT_EQ(page.built.Items()[1].Position, kFirst + 4 * kStep);
    EXPECT_EQ(page.model.Grid.Current(), 1) << "the lowest deleted index";
    EXPECT_EQ(page.model.Grid.MarkedCount(), 1);
    EXPECT_EQ(page.model.Positions().size(), 3u);

    // The last episodes deleted: the current cell is held inside the shorter list.
    page.model.Grid.Select(2);
    EXPECT_TRUE(page.model.DeleteMarked());
    EXPECT_EQ(page.model.Grid.Current(), 1);
}

TEST(EpisodeModel, RenamingWithNamesEmptyNamesAndLetterCase)
{
    Loaded page({ 256, 266, 258 });
    page.model.Grid.SelectAll();
    // Collects what the dialog shows: a line with time and name for each marked episode, the line
    // to start on and the name to edit.
    TEpisModel::TRenameInput input = page.model.RenameInput();
    ASSERT_EQ(input.Lines.size(), 3u);
    EXPECT_EQ(input.Lines[1], "09:30:28  Пауза");
    EXPECT_EQ(input.CurrentLine, 0);
    EXPECT_EQ(input.Name, "") << "several selected: the name starts empty";

    EXPECT_TRUE(page.model.Rename("Находка"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(page.model.EpisodeLabel(i), "•Находка");

    // One selected: the dialog gets its label with the bullet.
    page.model.Grid.Select(1);
    input = page.model.RenameInput();
    EXPECT_EQ(input.Lines, std::vector<std::string> { "09:30:28  Находка" });
    EXPECT_EQ(input.Name, "•Находка");

    // The same name in other letters of the same case-insensitive spelling changes nothing.
    EXPECT_FALSE(page.model.Rename("НАХОДКА"));
    EXPECT_EQ(page.built.Items()[1].Comment, "Находка");

    // An empty name gives the type name back.
    EXPECT_TRUE(page.model.Rename(""));
    EXPECT_EQ(page.model.EpisodeLabel(1), "Пауза");
    EXPECT_FALSE(page.model.Rename("пАУЗА")) << "the type name in other case is no new name";
    EXPECT_TRUE(page.built.Items()[1].Comment.empty());

    // What the study file cannot keep is cut.
    EXPECT_TRUE(page.model.Rename(std::string(300, 'x')));
    EXPECT_EQ(page.built.Items()[1].Comment.size(), 260u);
}

TEST(EpisodeModel, SortingGoesToTheEpisodeWithinThreeSamplesElseTheFirst)
{
    // Ordered by position: 256, 266, 258, 263; by type: 256, 258, 263, 266.
    struct Case
    {
        std::int32_t position;
        int current;
    };
    // Three samples to either side still find the pause and four do not, in which case the first
    // episode becomes current.
    const Case cases[] = {
        { kFirst + kStep + 3, 3 }, // the pause, now last
        { kFirst + kStep - 3, 3 }, { kFirst + kStep + 4, 0 }, // too far: the first
        { kFirst + 2 * kStep, 1 }, // the run
    };
    for (const Case& c : cases) {
        // A new page for each case, because Sort rearranges the study's items themselves.
        Loaded page({ 256, 266, 258, 263 });
        page.model.Sort(1, c.position);
        EXPECT_EQ(page.model.SortOrder, 1);
        EXPECT_EQ(page.built.Items()[3].Type, 266);
        EXPECT_EQ(page.model.Grid.Current(), c.current) << c.position;
        EXPECT_EQ(page.model.Grid.MarkedCount(), 1);
    }
}

TEST(EpisodeModel, WithoutEpisodesTheCountsAreEmptyAndNothingIsEnabled)
{
    Loaded page({});
    EXPECT_EQ(page.model.Count(), 0);
    EXPECT_EQ(page.model.ActiveText(), "Эпизоды");
    EXPECT_EQ(page.model.Grid.MarkedCount(), 0);
    EXPECT_FALSE(page.model.ReportBox().Enabled);
    EXPECT_EQ(page.model.ReportCount(), 0);
    for (int row = 1; row <= kEpisodeStatRows; ++row) {
        // An empty list leaves the cells blank; the dash is used for a zero only when there are
        // episodes.
        EXPECT_EQ(page.model.StatText(row, 1), "") << row;
        EXPECT_EQ(page.model.StatText(row, 2), "") << row;
        EXPECT_FALSE(page.model.StatRowActive(row)) << row;
        EXPECT_EQ(page.model.StepInRow(row), -1) << row;
    }
    EXPECT_EQ(page.model.StatText(0, 0), "Эпизоды");
    EXPECT_EQ(page.model.StatText(0, 2), "Отчет");
    const TEpisModel::TMenuState menu = page.model.MenuState();
    EXPECT_FALSE(menu.Episodes);
    EXPECT_FALSE(menu.InReport);
    EXPECT_FALSE(menu.GotoVio);
    EXPECT_TRUE(menu.Rebuild) << "the study has beats";
    // With nothing marked, deleting and renaming change nothing and return false.
    EXPECT_FALSE(page.model.DeleteMarked());
    EXPECT_FALSE(page.model.Rename("x"));
}

// Row 3 holds the runs at indexes 1 to 3 and row 19 the types at 4 to 6. Stepping always starts
// from the current episode and wraps around at the end of the list.
TEST(EpisodeStatistics, CountsPerRowAndStepsThroughAKind)
{
    // 0: 258, 1: 514, 2: 256, 3: 258, 4: 269, 5: 517, 6: 518 in list order (the heart-rate
    // extremes move, so the list is loaded in type order to keep these indexes).
    Loaded page({ 258, 514, 256, 258, 269, 517, 518 });
    page.model.Sort(1, 0);
    ASSERT_EQ(page.model.Count(), 7);
    // Type order: 256, 258, 258, 514 (as 258), 269, 517, 518.
    EXPECT_EQ(page.built.Items()[0].Type, 256);
    page.built.Items()[3].Include = 1;
    // The flag was set directly in the item, so the counts have to be filled again before they are
    // read.
    page.model.FillStatistics();
    EXPECT_EQ(page.model.StatText(3, 1), "3");
    EXPECT_EQ(page.model.StatText(3, 2), "1");
    EXPECT_EQ(page.model.StatText(1, 1), "1");
    EXPECT_EQ(page.model.StatText(1, 2), "—");
    EXPECT_EQ(page.model.StatText(2, 1), "—");
    EXPECT_FALSE(page.model.StatRowActive(2));
    EXPECT_EQ(page.model.StatText(19, 1), "3") << "269, 517 and 518";
    EXPECT_EQ(page.model.ReportCount(), 1);

    // Row 3 from episode 0: the runs 1, 2, 3 (514), then around to 1; never the current one.
    std::vector<int> visited;
    for (int click = 0; click < 4; ++click) {
        const int next = page.model.StepInRow(3);
        visited.push_back(next);
        // Makes the found episode current, as the page does after a click, so that the next step
        // goes on from there.
        page.model.Grid.ResetTo(next);
    }
    EXPECT_EQ(visited, (std::vector<int> { 1, 2, 3, 1 }));

    // "Другие" reaches 517 and 518 but never 269.
    visited.clear();
    // Starts at episode 1, where the last loop ended. Type 269 at index 4 is counted in the row
    // but passed over by the steps.
    for (int click = 0; click < 3; ++click) {
        const int next = page.model.StepInRow(19);
        visited.push_back(next);
        page.model.Grid.ResetTo(next);
    }
    EXPECT_EQ(visited, (std::vector<int> { 5, 6, 5 }));

    // The only episode of a kind, current: the click finds nothing.
    page.model.Grid.ResetTo(0);
    EXPECT_EQ(page.model.StepInRow(1), -1);
}

TEST(EpisodeModel, ViolationTypesAndTheMenu)
{
    struct Case
    {
        int type;
        int violation;
    };
    // A violation of -1 means that the episode has no event to go to, and the menu item follows
    // that.
    const Case cases[]
        = { { 256, 256 }, { 513, 513 }, { 514, 258 }, { 515, 263 }, { 516, 266 }, { 517, -1 }, { 518, -1 } };
    for (const Case& c : cases) {
        Loaded page({ c.type, 256 });
        page.model.Sort(0, episodetest::kFirst);
        // The heart-rate extremes do not keep the place they were given, so the episode is looked
        // up by its type after sorting.
        const int index = page.built.Items()[0].Type == c.type ? 0 : 1;
        page.model.Grid.ResetTo(index);
        EXPECT_EQ(page.model.ViolationType(), c.violation) << c.type;
        EXPECT_EQ(page.model.MenuState().GotoVio, c.violation >= 0) << c.type;
        ctrlClick(page.model, 1 - index);
        EXPECT_FALSE(page.model.MenuState().GotoVio) << "two selected";
        EXPECT_FALSE(page.model.MenuState().InReport) << "two selected";
    }
}

TEST(EpisodeModel, RebuildingMakesTheListFromTheEvents)
{
    Loaded page(Extrasystoles(3));
    // Starts from an empty list, so whatever is found afterwards was made by MakeAuto.
    page.built.Items().clear();
    page.model.MakeAuto();
    // The heart-rate extremes are always among the automatic episodes.
    const auto has = [&page](int type) {
        for (int i = 0; i < page.model.Count(); ++i)
            if (page.model.Episode(i).Type == type)
                return true;
        return false;
    };
    EXPECT_TRUE(has(formats::ViolateMinHeartRate));
    EXPECT_TRUE(has(formats::ViolateMaxHeartRate));
    EXPECT_EQ(page.model.Positions().size(), static_cast<std::size_t>(page.model.Count()));
    EXPECT_EQ(page.model.Grid.MarkedCount(), 1);
}

TEST(EpisodeSortSetting, ReadWithoutCreatingTheSectionAndWritten)
{
    core::TempFolder folder(core::DefaultTempBase());
    core::RegistryHive hive(folder.Path() + "/episodes.reg");
    TSettingsStore store(hive);
    EXPECT_EQ(ReadEpisodeSort(store), 0);
    // The false asks the store not to create the section, so opening succeeds only if reading has
    // already made it.
    EXPECT_FALSE(store.openSection("Preference", false)) << "reading created the section";
    WriteEpisodeSort(store, 2);
    EXPECT_EQ(ReadEpisodeSort(store), 2);
    // The value is written as it is; it is the reading that turns an unknown order into 0.
    WriteEpisodeSort(store, 7);
    EXPECT_EQ(ReadEpisodeSort(store), 0) << "out of range";
}

// Changes one episode in each way, a name at 0, a report flag at 2 and a deletion at 3, then saves
// the study and loads it into a second one. The three remaining episodes must agree field by
// field.
TEST(EpisodeModel, ChangesReachTheStudyFile)
{
    Loaded page({ 256, 258, 266, 261 });
    // ResetTo leaves this episode as the only marked one, so each change below reaches a single
    // episode.
    page.model.Grid.ResetTo(0);
    page.model.Rename("Первый");
    page.model.Grid.ResetTo(2);
    page.model.ToggleCurrentReport();
    page.model.Grid.ResetTo(3);
    page.model.DeleteMarked();

    core::TempFolder folder(core::DefaultTempBase());
    const std::string path = folder.Path() + "/episodes.rsh";
    ASSERT_EQ(page.built.Study().SaveStudyFile(path, false), 0);
    TDefaults defaults;
    InitBuiltInProfile(defaults);
    TAppSettings settings;
    // A separate study object with its own defaults and settings, so the episodes compared can
    // only come from the file.
    TResearch reopened(defaults, settings, nullptr);
    ASSERT_EQ(reopened.LoadStudyFile(path), 0);
    const std::vector<TEpisode>& items = reopened.Results->Episodes.Items;
    ASSERT_EQ(items.size(), 3u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].Position, page.built.Items()[i].Position);
        EXPECT_EQ(items[i].Type, page.built.Items()[i].Type);
        EXPECT_EQ(items[i].Comment, page.built.Items()[i].Comment);
        EXPECT_EQ(items[i].Include, page.built.Items()[i].Include);
    }
    // Agreement alone would also hold if no change had been made, so the name and the flag are
    // checked by value as well.
    EXPECT_EQ(items[0].Comment, "Первый");
    EXPECT_EQ(items[2].Include, 1);
}
