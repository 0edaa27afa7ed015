#include "pages/violations/viomodel.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "core/registry.h"
#include "core/tempfolder.h"
#include "viostudy.h"

using viotest::kHourSamples;
using viotest::kSecond;
using viotest::VioStudy;

namespace {

constexpr std::int32_t kTwoHours = 2 * kHourSamples;

// Kinds and types of the tests.
constexpr int kVentricularRun = 258; // kind 2
constexpr int kVentricularQuadrigeminy = 271; // kind 5
constexpr int kSupraventricularBigeminy = 264; // kind 9

// Two hours of beats a second apart, from 09:00:00.
class Day : public VioStudy
{
public:
    Day()
        : VioStudy(kTwoHours + 10 * kSecond)
    {
        Beats(100, kTwoHours, kSecond);
        Sorted();
    }
};

std::vector<int> currentMiddles(const TVioModel& model)
{
    std::vector<int> out;
    for (int i = 0; i < model.Count(); ++i)
        out.push_back(model.MiddleAt(i));
    return out;
}

// The model as the page first fills it, at the study's start.
struct UpdatedModel : TVioModel
{
    explicit UpdatedModel(TResearch& study)
        : TVioModel(study)
    {
        Update(0);
    }
};

} // namespace

TEST(VioKinds, TypesNamesAndSeriesFollowTheKindOrder)
{
    // Quadrigeminy after trigeminy in both groups, the undetermined events last.
    const std::vector<int> types { 256, 257, 258, 259, 260, 271, 261, 262, 263, 264, 265, 272, 266, 267, 268, 270, 512,
        513, 269 };
    for (int kind = 0; kind < vio::kKindCount; ++kind) {
        EXPECT_EQ(vio::KindToType(kind), types[static_cast<std::size_t>(kind)]);
        EXPECT_EQ(vio::TypeToKind(types[static_cast<std::size_t>(kind)]), kind);
        EXPECT_EQ(vio::SeriesToKind(kind + 1), kind);
        EXPECT_EQ(vio::SeriesToType(kind + 1), types[static_cast<std::size_t>(kind)]);
    }
    for (int outside : { -1, 19, 100 })
        EXPECT_EQ(vio::KindToType(outside), 514);
    for (int other : { 514, 273, 517, 0 })
        EXPECT_EQ(vio::TypeToKind(other), -1);
    EXPECT_EQ(vio::SeriesToKind(0), -1);
    EXPECT_EQ(vio::SeriesToType(0), 514);
    EXPECT_EQ(vio::SeriesToType(20), 514);
    EXPECT_EQ(vio::Kinds[5].LongName, "Желудочковая квадригеминия");
    EXPECT_EQ(vio::Kinds[11].ShortName, "Наджел. квадригеминия");
    EXPECT_EQ(vio::Kinds[16].LongName, "Эпизоды тахикардии");
    EXPECT_EQ(vio::Kinds[18].MenuSuffix, "Undefine");
    // The hourly table: 19 headings, the kinds' columns in kind order.
    EXPECT_EQ(TVioHourTable::HeadingText(0), "Время");
    EXPECT_EQ(TVioHourTable::HeadingText(11), "Ж квадригем");
    EXPECT_EQ(TVioHourTable::HeadingText(17), "НЖ квадригем");
    EXPECT_EQ(TVioHourTable::HeadingText(18), "Паузы");
    EXPECT_EQ(TVioHourTable::HeadingText(19), "");
}

TEST(VioModel, WithoutComplexesEverythingIsEmptyAndNoKindIsCurrent)
{
    VioStudy study(kHourSamples);
    study.Event(1000, 1040, 256); // events without beats are never listed
    UpdatedModel model(*study.Study);
    for (int kind = 0; kind < vio::kKindCount; ++kind) {
        EXPECT_TRUE(model.KindList(kind).empty());
        EXPECT_EQ(model.CountText(kind), "");
        EXPECT_FALSE(model.KindEnabled(kind));
        EXPECT_EQ(model.RowStyle(kind, true), TVioModel::TRowStyle::Grey);
    }
    EXPECT_EQ(model.CurrentKind(), -1);
    EXPECT_EQ(model.ActiveText(), "Нарушения ритма");
    EXPECT_EQ(model.Count(), 0);
    EXPECT_EQ(model.Grid.MarkedCount(), 0);
    EXPECT_FALSE(model.EpisodBox().Enabled);
    EXPECT_EQ(model.Hours().RowCount(), 1); // the headings only
    EXPECT_TRUE(model.Hours().Heading(0));
    EXPECT_EQ(model.Hours().Cell(1, 0), "ЧСС");
    EXPECT_TRUE(model.StripPositions().empty());
}

TEST(VioModel, KindsWithoutEventsShowADashAndCannotBeChosen)
{
    Day study;
    study.Event(5000, 5040, 256);
    study.Event(9000, 9040, 256);
    study.Event(20000, 20400, kVentricularQuadrigeminy);
    UpdatedModel model(*study.Study);
    EXPECT_EQ(model.CountText(0), "2");
    EXPECT_EQ(model.CountText(5), "1");
    EXPECT_EQ(model.CountText(1), "—");
    EXPECT_FALSE(model.KindEnabled(1));
    EXPECT_EQ(model.RowStyle(1, true), TVioModel::TRowStyle::Grey);
    EXPECT_EQ(model.RowStyle(0, true), TVioModel::TRowStyle::Current);
    EXPECT_EQ(model.RowStyle(0, false), TVioModel::TRowStyle::Normal);
    model.DropRow = 1;
    EXPECT_EQ(model.RowStyle(1, true), TVioModel::TRowStyle::DropTarget);
    EXPECT_EQ(model.CurrentKind(), 0);
    EXPECT_EQ(model.ActiveText(), "Желудочковые экстрасистолы");
    EXPECT_EQ(currentMiddles(model), (std::vector<int> { 5020, 9020 }));
    // The group list's quadrigeminy is listed by its combined index after the single events.
    EXPECT_EQ(model.KindList(5), (std::vector<std::int32_t> { 2 }));
}

TEST(VioModel, AnEmptyKindGivesWayToTheNextKindWithEventsAfterTheCurrentOne)
{
    Day study;
    study.Event(3000, 3040, kVentricularRun);
    study.Event(6000, 6400, kVentricularQuadrigeminy);
    study.Event(9000, 9400, kSupraventricularBigeminy);
    UpdatedModel model(*study.Study);
    model.ShowKindAt(kVentricularQuadrigeminy, 0);
    ASSERT_EQ(model.CurrentKind(), 5);
    // Only kinds 2 and 9 keep events; kind 5 stays current until a kind is asked for.
    study.Results().Violates.Group.erase(study.Results().Violates.Group.begin());
    model.BuildKindLists();
    EXPECT_EQ(model.CurrentKind(), 5);
    model.ShowKindAt(256, 0);
    EXPECT_EQ(model.CurrentKind(), 9); // searched after the current kind first, not kind 2
    // From kind 9 the search wraps to kind 2.
    model.ShowKindAt(266, 0);
    EXPECT_EQ(model.CurrentKind(), 2);
    // A type of no kind leaves none current.
    model.ShowKindAt(514, 0);
    EXPECT_EQ(model.CurrentKind(), -1);
    EXPECT_EQ(model.ActiveText(), "Нарушения ритма");
    EXPECT_EQ(model.Count(), 0);
    EXPECT_FALSE(model.EpisodBox().Enabled);
}

TEST(VioModel, TheEventAtThePositionIsSelectedElseTheFirst)
{
    Day study;
    for (std::int32_t at : { 2000, 4000, 6000, 8000 })
        study.Event(at, at + 100, 256);
    TVioModel model(*study.Study);
    model.Update(6050);
    EXPECT_EQ(model.Grid.Current(), 2);
    EXPECT_EQ(model.Grid.MarkedCount(), 1);
    model.ShowKindAt(256, 7000); // between events
    EXPECT_EQ(model.Grid.Current(), 0);
    EXPECT_TRUE(model.Grid.IsMarked(0));
    // Without the position the current cell stays, clamped into the list.
    model.Grid.ResetTo(3);
    study.Results().Violates.Single.pop_back();
    model.Rebuild(0);
    EXPECT_EQ(model.Grid.Current(), 2);
    EXPECT_EQ(model.Count(), 3);
}

TEST(VioModel, ARebuildMovesOnFromAKindThatLostItsLastEventOrEmpties)
{
    Day study;
    study.Event(2000, 2040, 256);
    study.Event(3000, 3400, kVentricularRun);
    study.Event(5000, 5400, 266);
    UpdatedModel model(*study.Study);
    model.ShowKindAt(266, 0); // kind 12, the last with events
    auto& single = study.Results().Violates.Single;
    single.pop_back();
    model.Rebuild(0);
    EXPECT_EQ(model.CurrentKind(), 0); // wrapped to the first kind with events
    single.erase(single.begin());
    model.Rebuild(0);
    EXPECT_EQ(model.CurrentKind(), 2);
    single.clear();
    model.Rebuild(0);
    EXPECT_EQ(model.CurrentKind(), -1);
    EXPECT_EQ(model.Count(), 0);
    EXPECT_EQ(model.Grid.Count(), 0);
}

TEST(VioModel, UpdateWithoutVentricularExtrasystolesTakesTheNextKindAfterTheOneShownBefore)
{
    Day study;
    study.Event(2000, 2040, 257); // kind 1
    study.Event(4000, 4400, 263); // kind 8
    study.Event(6000, 6400, 512); // kind 16
    UpdatedModel model(*study.Study);
    EXPECT_EQ(model.CurrentKind(), 1);
    model.ShowKindAt(263, 0);
    model.Update(0);
    EXPECT_EQ(model.CurrentKind(), 16); // after kind 8, not the first kind with events
    model.Update(0);
    EXPECT_EQ(model.CurrentKind(), 1); // wrapped
}

TEST(VioModel, EventsAfterTheEndOfTheLastComplexAreNeitherListedNorCounted)
{
    VioStudy study(kHourSamples);
    study.Beats(100, 10000, 300); // the last beat ends at 10090
    study.Sorted();
    study.Event(5000, 5040, 256);
    study.Event(10000, 10180, 256); // middle 10090: kept
    study.Event(10200, 10240, 256); // middle after the end
    study.Event(12000, 12040, 266);
    UpdatedModel model(*study.Study);
    EXPECT_EQ(model.KindCount(0), 2);
    EXPECT_EQ(model.KindCount(12), 0);
    ASSERT_EQ(model.Hours().RowCount(), 2);
    EXPECT_EQ(model.Hours().Cell(6, 1), "2");
    EXPECT_EQ(model.Hours().Cell(18, 1), "—");
}

TEST(VioModel, TheHourSlicesRunFromTheStartToTheEndOfTheLastComplex)
{
    // 10:15:30 to 12:40:00: the last beat ends 2:24:30 after the start.
    VioStudy study(3 * kHourSamples, core::EncodeDateTime(2024, 3, 5, 10, 15, 30, 0));
    const std::int32_t end = (2 * 3600 + 24 * 60 + 30) * kSecond;
    study.Beats(100, end - 90, 300);
    study.Beat(end - 90); // ends exactly at 12:40:00
    study.Sorted();
    UpdatedModel model(*study.Study);
    const TVioHourTable& hours = model.Hours();
    ASSERT_EQ(hours.RowCount(), 4);
    EXPECT_EQ(hours.Cell(0, 1), "10:15:30 - 11:15:29");
    EXPECT_EQ(hours.Cell(0, 2), "11:15:30 - 12:15:29");
    EXPECT_EQ(hours.Cell(0, 3), "12:15:30 - 12:40:00");
    EXPECT_FALSE(hours.Heading(1));
    // Complexes 300 samples apart: 1200 ms both ways, a heart rate of 50.
    EXPECT_EQ(hours.Cell(4, 1), "1200");
    EXPECT_EQ(hours.Cell(5, 1), "1200");
    EXPECT_EQ(hours.Cell(1, 1), "50");
    EXPECT_EQ(hours.Position(4, 1), 400); // the first pair's ending complex
    // Events of kinds 13-18 have no column; no count is a dash.
    for (int column = 6; column < 19; ++column)
        EXPECT_EQ(hours.Cell(column, 2), "—");
}

TEST(VioModel, RrExtremesSkipArtefactsAndKeepTheFirstPairOfEachExtreme)
{
    VioStudy study(3 * kHourSamples);
    // Hour 1: RR 250, 200, 300, 200, 300; hour 2: artefacts only; hour 3: one normal beat more.
    for (std::int32_t at : { 1000, 1250, 1450, 1750, 1950, 2250 })
        study.Beat(at);
    study.Beat(kHourSamples + 500, 'A');
    study.Beat(kHourSamples + 800, 'A');
    study.Beat(2 * kHourSamples + 500, 'A');
    study.Beat(2 * kHourSamples + 700);
    study.Beat(2 * kHourSamples + 950);
    study.Sorted();
    UpdatedModel model(*study.Study);
    const TVioHourTable& hours = model.Hours();
    ASSERT_EQ(hours.RowCount(), 4);
    EXPECT_EQ(hours.Cell(4, 1), "1200");
    EXPECT_EQ(hours.Position(4, 1), 1750);
    EXPECT_EQ(hours.Cell(5, 1), "800");
    EXPECT_EQ(hours.Position(5, 1), 1450);
    // The artefact slice: dashes and no target, no hint.
    EXPECT_EQ(hours.Cell(4, 2), "—");
    EXPECT_EQ(hours.Cell(5, 2), "—");
    EXPECT_EQ(model.HourTarget(4, 2), -1);
    EXPECT_EQ(model.HourTarget(5, 2), -1);
    EXPECT_EQ(model.HourHint(5, 2), "");
    // Hour 3: the pair after an artefact is skipped, the next one counts.
    EXPECT_EQ(hours.Cell(4, 3), "1000");
    EXPECT_EQ(hours.Position(4, 3), 2 * kHourSamples + 950);
    // Targets and hints of the first hour; column 0 and the counts do not react.
    EXPECT_EQ(model.HourTarget(5, 1), 1450);
    EXPECT_EQ(model.HourTarget(0, 1), -1);
    EXPECT_EQ(model.HourTarget(6, 1), -1);
    EXPECT_EQ(model.HourHint(4, 1), "05.03.2024 09:00:07|Позиция по ячейке таблицы: 05.03.2024 09:00:07");
    EXPECT_EQ(model.HourHint(0, 1), "");
}

TEST(VioModel, HeartRateColumnsShowTheStudysExtremesWithTheirPositions)
{
    Day study;
    UpdatedModel model(*study.Study);
    const TVioHourTable& hours = model.Hours();
    ASSERT_EQ(hours.RowCount(), 3);
    EXPECT_EQ(hours.Cell(1, 1), "60");
    EXPECT_EQ(hours.Cell(2, 1), "60");
    EXPECT_EQ(hours.Cell(3, 1), "60");
    EXPECT_GE(hours.Position(2, 1), 0);
    EXPECT_GE(hours.Position(3, 1), 0);
    // The heart-rate hints give the short time first.
    const std::string hint = model.HourHint(2, 1);
    EXPECT_EQ(hint.substr(0, hint.find('|')).substr(0, 14), "05.03.2024 09:");
    EXPECT_EQ(hint.find('|'), std::string("05.03.2024 09:00").size());
    EXPECT_NE(hint.find("|Позиция по ячейке таблицы: 05.03.2024 09:00:"), std::string::npos);
}

TEST(VioModel, AnEventCountsInTheSliceOfItsMiddle)
{
    Day study;
    const std::int32_t edge = kHourSamples; // 10:00:00, the second slice's start
    study.Event(edge - 200, edge + 100, 256); // middle edge - 50: the first slice
    study.Event(edge - 100, edge + 300, 256); // starts in the first slice, middle edge + 100: the second
    study.Event(edge + 2000, edge + 2040, 266);
    UpdatedModel model(*study.Study);
    const TVioHourTable& hours = model.Hours();
    ASSERT_EQ(hours.RowCount(), 3);
    EXPECT_EQ(hours.Cell(6, 1), "1");
    EXPECT_EQ(hours.Cell(6, 2), "1");
    EXPECT_EQ(hours.Cell(18, 2), "1");
    EXPECT_EQ(hours.Cell(18, 1), "—");
}

TEST(VioModel, EpisodeBoxFollowsTheMarkedEventsEpisodes)
{
    Day study;
    for (std::int32_t at : { 2000, 4000, 6000 })
        study.Event(at, at + 100, 256);
    study.Results().Episodes.Items.push_back(TEpisode { 4050, 256, {}, 0 });
    UpdatedModel model(*study.Study);
    EXPECT_TRUE(model.EpisodBox().Enabled);
    EXPECT_FALSE(model.EpisodBox().Checked);
    model.Grid.SetShift(thumbs::TShift::Ctrl);
    model.Grid.Select(1);
    TVioModel::TEpisodBox box = model.EpisodBox();
    EXPECT_TRUE(box.Grey);
    model.Grid.SetShift(thumbs::TShift::None);
    model.Grid.Select(1);
    box = model.EpisodBox();
    EXPECT_TRUE(box.Checked);
    EXPECT_FALSE(box.Grey);
    EXPECT_TRUE(model.HasEpisode(1));
    EXPECT_FALSE(model.HasEpisode(0));
}

TEST(VioModel, HintsOfThumbnailsAndStrip)
{
    Day study;
    study.Event(2000, 2100, 256); // middle 2050: 09:00:08.2
    study.Event(4000, 4100, 256);
    UpdatedModel model(*study.Study);
    EXPECT_EQ(model.EventHint(0),
        "|Позиция нарушения: 05.03.2024 09:00:08     <Shift>, <Ctrl> - выделение     <Пробел> - быстрое меню");
    EXPECT_EQ(model.EventHint(1), "|Позиция нарушения: 05.03.2024 09:00:16     <Shift>, <Ctrl> - выделение");
    EXPECT_EQ(model.EventHint(2), "");
    EXPECT_EQ(model.TimeLabel(1), "09:00:16");
    EXPECT_EQ(model.PointerHint(250 * 60), "|Позиция указателя: 05.03.2024 09:01:00");
    study.Study->Loaded = false;
    EXPECT_EQ(model.PointerHint(250 * 60), "|Позиция указателя: 09:01:00");
}

TEST(VioModel, EntriesThatNoLongerResolveAreSkippedOnTheStrip)
{
    Day study;
    for (std::int32_t at : { 2000, 4000, 6000 })
        study.Event(at, at + 100, 256);
    UpdatedModel model(*study.Study);
    study.Results().Violates.Single.pop_back(); // corrected away, not yet rebuilt
    model.ShowCurrentKind(false, 0);
    EXPECT_EQ(model.Count(), 3);
    EXPECT_EQ(model.EventAt(2), nullptr);
    EXPECT_EQ(model.MiddleAt(2), -1);
    EXPECT_EQ(model.StripPositions().size(), 2u);
    EXPECT_EQ(model.ListIndexOf({ 0, 1 }), 1);
    EXPECT_FALSE(model.StripItemOf(2).Valid());
    EXPECT_EQ(model.StripItemOf(1), (thumbs::TStripItem { 0, 1 }));
}

TEST(VioControlsSetting, RoundTripsAndTakesOnlySixteenBytes)
{
    core::TempFolder folder { core::DefaultTempBase() };
    core::RegistryHive hive(folder.Path() + "/vio.reg");
    TSettingsStore store(hive);
    const TVioControls defaults = ReadVioControls(store);
    EXPECT_EQ(defaults.FixHrt, 0);
    EXPECT_EQ(defaults.MeanIndex, 2);
    EXPECT_EQ(defaults.MeanSeconds, 120);
    EXPECT_EQ(defaults.Scale, 109);
    WriteVioControls(store, TVioControls { 1, 3, 900, 150 });
    const TVioControls read = ReadVioControls(store);
    EXPECT_EQ(read.FixHrt, 1);
    EXPECT_EQ(read.MeanIndex, 3);
    EXPECT_EQ(read.MeanSeconds, 900);
    EXPECT_EQ(read.Scale, 150);
    // Fifteen bytes are not the setting.
    store.storeInSection("Preference", [&] {
        const std::uint8_t bytes[15] = { 1, 0, 0, 0, 3 };
        return store.writeBinary("VioControls", bytes, sizeof bytes);
    });
    EXPECT_EQ(ReadVioControls(store).MeanIndex, 2);
}
