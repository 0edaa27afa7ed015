/*
 * Exercises TStQuanta, which fills the value table, the depth texts and a TPairView for the
 * quantum at a position, against a scripted library. SqFixture clears the shared counters in g_sq,
 * builds the study, installs the library and updates the page state; Make then creates the object
 * under test. Update reads the results, calls the library and writes both to the object and to the
 * view, so the tests compare those with the call counts. Tests that count the calls of a later
 * step reset g_sq just before it. The remaining tests cover storing dragged borders, trend values,
 * stepping and selection.
 */
#include "pages/st/stquanta.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/datapaths.h"
#include "pages/st/stmodel.h"
#include "render/complex/pairview.h"
#include "render/graph/graphpicture.h"
#include "study/recognize/beats/selector.h"
#include "tests/pages/st/ststudy.h"

using sttest::StStudy;

namespace {

// An ST library whose page entries answer by script and count their calls: pictures of a fixed
// length, characters 1 + lead, dynamics 5 + lead, depth counts 1-4 for every lead.
struct SqScript
{
    int Pictures = 0;
    int Characters = 0;
    int Dynamics = 0;
    int Depths = 0;
    // Goes up once per quantum measured again, so it tells whether moved borders reached them all.
    int Updates = 0;
    std::vector<const TStQuant*> DepthLists; // the list entry StBrowseDepth was given
    // Kept in call order, which shows that the current quantum's picture is made before the
    // etalon's.
    std::vector<std::int32_t> PicturePositions;
};
SqScript g_sq;

void sqInit(const TStParams*, TStEventFunc, void*) { }
void sqUpdate(TComplex* const*, TStQuant*)
{
    ++g_sq.Updates;
}
void sqScan(const TStQuant*, TStQuant* const*, std::int32_t) { }
// Fills in only the origin and the length, which is enough to tell that a picture exists; the
// beats and the signal view are ignored.
void sqPicture(TComplex* const*, const TStQuant* quant, TQuantPicture* picture, const TSignalView*)
{
    ++g_sq.Pictures;
    g_sq.PicturePositions.push_back(quant->Position);
    picture->Origin = 40;
    picture->Count = 120;
}
std::int32_t sqCharacter(const TStQuant*, std::int32_t lead)
{
    ++g_sq.Characters;
    return 1 + lead;
}
std::int32_t sqDynamics(const TStQuant*, const TStQuant*, std::int32_t lead)
{
    ++g_sq.Dynamics;
    return 5 + lead;
}
// The four counts differ from each other, so a count copied to the wrong field of the view would
// show. Recording quanta[0] reveals at which quantum the list handed over begins.
void sqDepth(const TStQuant*, TStQuant* const* quanta, TStDeflex* counts, std::int32_t)
{
    ++g_sq.Depths;
    g_sq.DepthLists.push_back(quanta[0]);
    *counts = { 1, 2, 3, 4 };
}

const TSegmonApi& sqLibrary()
{
    static const TSegmonApi api { .StInitAnalysis = sqInit,
        .StUpdateQuant = sqUpdate,
        .StScanIshemia = sqScan,
        .StMakePicture = sqPicture,
        .StCalcCharacters = sqCharacter,
        .StCalcDynamics = sqDynamics,
        .StBrowseDepth = sqDepth };
    return api;
}

// A study of `quanta` ST quanta under the scripted library, the automatic etalon at quantum 0.
struct SqFixture
{
    // Eight beats per quantum give exactly `quanta` quanta with no beats left over. The results
    // are completed before State.Update, because the state takes the etalon from them.
    explicit SqFixture(int quanta, int leads = 3)
        : Study(8 * quanta, leads)
        , State(Study.Study(), Study.Profile)
    {
        g_sq = {};
        Study.AddStQuanta();
        TRecognize& r = Study.Results();
        r.StLibrary = &sqLibrary();
        // A copy: later changes to quantum 0 do not reach the etalon, and changes to the etalon do
        // not reach quantum 0.
        r.StEtalon = *r.StQuants[0];
        r.StEtalonMode = 1;
        State.Update();
        View.LeadCount = leads;
        View.SetSize(600, 400);
    }

    // Settings and profile fields changed after this call still take effect at the next Update;
    // several tests rely on that.
    TStQuanta Make() { return TStQuanta(Study.Study(), Study.Profile, Settings, Colors, State); }

    // Declared first because State is constructed from it, and members are initialised in the
    // order of declaration.
    StStudy Study;
    TStPageState State;
    TAppSettings Settings;
    TColorTable Colors;
    TPairView View;
};

// Appends in call order, which matters where episodes of one lead overlap. The last sample covered
// is start + length - 1.
void addEpisode(TRecognize& r, int lead, int type, std::int32_t start, std::int32_t length)
{
    auto episode = std::make_unique<TIshemia>();
    episode->Lead = lead;
    episode->Type = type;
    episode->Start = start;
    episode->Length = length;
    r.StEpisodes.push_back(std::move(episode));
}

} // namespace

TEST(StQuanta, CurrentQuantumShowsItsValuesPicturesAndDepthCounts)
{
    SqFixture f(10);
    f.Settings.ShowDynST = true;
    TStQuant& q = *f.Study.Results().StQuants[2];
    // Displacement is Level1 - Level2, here 30 - 10 = 20 units, and slope is Level2 - Level3, here
    // 10 - 15 = -5 units.
    q.Level1[0] = 30; // displacement 0.20 mV, slope -0.05 mV at 100 units per mV
    q.Level2[0] = 10;
    q.Level3[0] = 15;
    q.ComplexCount = 7;
    q.LongestRun = 5;
    TStQuanta quanta = f.Make();
    // Five samples past the start of beat 16, so the quantum has to be found by the range it
    // covers and not by an equal position.
    quanta.Update(f.View, sttest::StStudy::BeatAt(16) + 5, TStQuanta::CurrentTab);

    ASSERT_EQ(quanta.Values.size(), 15u);
    // After the time, the number of beats and the longest run come groups of three rows, one per
    // lead: displacement from 3, slope from 6, character from 9 and dynamics from 12. Row 11 is
    // thus the character of the third lead, for which the script answers 3.
    const std::pair<std::size_t, std::string> rows[] { { 0, f.State.SampleText(q.Position) }, { 1, "7 комплексов" },
        { 2, "5 комплексов подряд" }, { 3, "0,20 мВ" }, { 6, "-0,05 мВ" }, { 9, "Горизонтальный" },
        { 11, "Имеет тенденцию к снижению" }, { 12, "Горизонтальное снижение ST" },
        { 14, "Корытообразное снижение ST" } };
    for (const auto& [row, text] : rows)
        EXPECT_EQ(quanta.Values[row], text) << "row " << row;
    // The current picture from quantum 2's beats and the etalon's from quantum 0's.
    EXPECT_EQ(f.View.Quantum, &quanta.CurrentPicture);
    EXPECT_EQ(f.View.Reference, &quanta.EtalonPicture);
    EXPECT_EQ(f.View.QuantumPosition, q.Position);
    EXPECT_EQ(f.View.ReferencePosition, f.Study.Results().StEtalon.Position);
    EXPECT_EQ(g_sq.PicturePositions, (std::vector<std::int32_t> { q.Position, sttest::StStudy::BeatAt(0) }));
    // Quantum 2 lies more than N quanta before the end only with a depth of 7 or less.
    EXPECT_EQ(g_sq.Depths, 0);
    EXPECT_EQ(f.View.IschaemicElevation, (std::array<std::int32_t, 3> {}));
    EXPECT_EQ(f.View.CaptionAnchor, 20);
    EXPECT_EQ(quanta.Depth,
        (std::array<std::string, 3> { "Нет значимой динамики", "Нет значимой динамики", "Нет значимой динамики" }));

    // With depth 4 there are enough quanta after quantum 2, so the counts are asked once per lead,
    // with a list that begins at the current quantum. The script's fourth count is the one that
    // lands in SignificantDepression.
    f.Study.Profile.StDepth = 4;
    quanta.Update(f.View, q.Position, TStQuanta::CurrentTab);
    EXPECT_EQ(g_sq.Depths, 3);
    EXPECT_EQ(g_sq.DepthLists.front(), &q);
    EXPECT_EQ(f.View.BrowseDepth, 4);
    EXPECT_EQ(f.View.SignificantDepression, (std::array<std::int32_t, 3> { 4, 4, 4 }));
}

TEST(StQuanta, EtalonTabShowsTheZeroAndTheAutomaticEtalon)
{
    SqFixture f(6, 2);
    f.Settings.ShowDynST = true;
    TRecognize& r = f.Study.Results();
    // Changes only the etalon's copy. Its Level2 in this lead is 0, so the displacement is 100
    // units, 1.00 mV, in row 4.
    r.StEtalon.Level1[1] = 100;
    TStQuanta quanta = f.Make();

    quanta.Update(f.View, r.StQuants[3]->Position, TStQuanta::EtalonTab);
    EXPECT_EQ(quanta.Values[0], "Авто, " + f.State.SampleText(r.StEtalon.Position));
    EXPECT_EQ(quanta.Values[4], "1,00 мВ");
    EXPECT_EQ(quanta.Values[5], "—"); // the signal has two leads
    EXPECT_EQ(quanta.Values[12], "—"); // no dynamics of the etalon against itself
    EXPECT_EQ(g_sq.Dynamics, 0);

    r.StEtalonMode = 0;
    r.StEtalon = TStQuant {};
    // The position has to be set by hand, since -1 is what marks a zero etalon. Its levels are all
    // zero, hence the 0,00 rows for the two existing leads and dashes where there is nothing to
    // measure.
    r.StEtalon.Position = -1;
    g_sq = {};
    quanta.Update(f.View, r.StQuants[3]->Position, TStQuanta::EtalonTab);
    const std::vector<std::string> zero = { "Нулевой эталон", "—", "—", "0,00 мВ", "0,00 мВ", "—", "0,00 мВ", "0,00 мВ",
        "—", "—", "—", "—", "—", "—", "—" };
    EXPECT_EQ(quanta.Values, zero);
    EXPECT_EQ(g_sq.Characters, 0);
    // A zero etalon has no picture: the view shows its flat reference.
    EXPECT_EQ(f.View.Reference, nullptr);
}

TEST(StQuanta, WithoutDynamicsRowsOrAveragedBeatsTheLibraryIsNotAsked)
{
    SqFixture f(6);
    TRecognize& r = f.Study.Results();
    TStQuanta quanta = f.Make();
    quanta.Update(f.View, r.StQuants[1]->Position, TStQuanta::CurrentTab);
    // Twelve rows because ShowDynST is off; the three dynamics rows are then left out and their
    // library entry is not called.
    EXPECT_EQ(quanta.RowCount(), 12);
    EXPECT_EQ(quanta.Values.size(), 12u);
    EXPECT_EQ(g_sq.Dynamics, 0);
    EXPECT_EQ(g_sq.Characters, 3);

    // An empty quantum: no character or dynamics asked, both undetermined.
    f.Settings.ShowDynST = true;
    r.StQuants[1]->ComplexCount = 0;
    r.StQuants[1]->LongestRun = 0;
    g_sq = {};
    quanta.Update(f.View, r.StQuants[1]->Position, TStQuanta::CurrentTab);
    EXPECT_EQ(g_sq.Characters, 0);
    EXPECT_EQ(g_sq.Dynamics, 0);
    EXPECT_EQ(quanta.Values[1], "0 комплексов");
    EXPECT_EQ(quanta.Values[2], "Нет комплексов подряд");
    EXPECT_EQ(quanta.Values[9], "Не определен");
    EXPECT_EQ(quanta.Values[12], "Не определена");

    // No quantum at all: empty values, no pictures, no call.
    r.StQuants.Clear();
    g_sq = {};
    quanta.Update(f.View, sttest::StStudy::BeatAt(3), TStQuanta::CurrentTab);
    // ShowDynST is still on, so the table keeps its 15 rows and they are just blank.
    EXPECT_EQ(quanta.Values, std::vector<std::string>(15));
    EXPECT_EQ(f.View.Quantum, nullptr);
    EXPECT_EQ(f.View.Reference, nullptr);
    EXPECT_EQ(g_sq.Pictures + g_sq.Characters + g_sq.Depths, 0);
}

TEST(StQuanta, EpisodesAtThePositionNameTheirLeadsInTheCaption)
{
    struct Case
    {
        std::vector<int> Leads;
        std::string Caption;
        std::uint32_t Mask;
    };
    // The mask holds four bits per lead with the episode's type in them: type 1 in lead 0 and type
    // 3 in lead 2 give 0x001 + 0x300 = 0x301. The caption counts leads from 1 and uses the
    // singular for one lead.
    const std::vector<Case> cases = {
        { { 0, 2 }, "Значимая динамика ST. Отведения: 1, 3", 0x301u },
        { { 1 }, "Значимая динамика ST. Отведение: 2", 0x20u },
        { {}, "", 0u },
    };
    for (const Case& c : cases) {
        SqFixture f(6);
        TRecognize& r = f.Study.Results();
        const std::int32_t at = r.StQuants[2]->Position;
        // Kind 1 on lead 1, 2 on lead 2, 3 on lead 3; an earlier episode of the lead is overwritten.
        for (int lead : c.Leads) {
            // Both episodes end exactly at `at`: the last sample of the first is at - 1000 + 1001
            // - 1. Type 4 comes first in the list and must leave no trace in the mask.
            addEpisode(r, lead, 4, at - 1000, 1001);
            addEpisode(r, lead, lead + 1, at - 10, 11);
        }
        TStQuanta quanta = f.Make();
        quanta.Update(f.View, at, TStQuanta::CurrentTab);
        EXPECT_EQ(f.View.Caption.toStdString(), c.Caption);
        EXPECT_EQ(quanta.DynamicsMask, c.Mask);
        for (int lead : c.Leads)
            EXPECT_EQ(quanta.Depth[static_cast<std::size_t>(lead)],
                lead == 1       ? "Значительная элевация"
                    : lead == 0 ? "Ишемическая элевация"
                                : "Ишемическая депрессия");
    }
}

TEST(StQuanta, ThreeDimensionalViewAddsTheNeighboursWithinTheDepth)
{
    SqFixture f(10);
    TRecognize& r = f.Study.Results();
    f.View.ShowImages = true;
    TStQuanta quanta = f.Make();

    // Depth d asks for the shifts -d to d - 1 without 0, so depth 1 leaves only the quantum
    // before.
    f.Study.Profile.StDepth = 1;
    quanta.Update(f.View, r.StQuants[4]->Position, TStQuanta::CurrentTab);
    ASSERT_EQ(f.View.Images.size(), 1u);
    EXPECT_EQ(f.View.Images[0].Shift, -1);

    // Near the end the neighbours stop at the last quantum; near the start they begin at 0.
    f.Study.Profile.StDepth = 3;
    // Depth 3 would give -3 to 2, but quantum 8 is followed only by quantum 9, so shift 2 is
    // dropped. From quantum 1 the shifts -3 and -2 would fall before quantum 0.
    quanta.Update(f.View, r.StQuants[8]->Position, TStQuanta::CurrentTab);
    std::vector<std::int32_t> shifts;
    for (const TQuantImage& image : f.View.Images)
        shifts.push_back(image.Shift);
    EXPECT_EQ(shifts, (std::vector<std::int32_t> { -3, -2, -1, 1 }));
    quanta.Update(f.View, r.StQuants[1]->Position, TStQuanta::CurrentTab);
    shifts.clear();
    for (const TQuantImage& image : f.View.Images)
        shifts.push_back(image.Shift);
    EXPECT_EQ(shifts, (std::vector<std::int32_t> { -1, 1, 2 }));

    // Switching the images off must also empty the list left by the previous Update.
    f.View.ShowImages = false;
    quanta.Update(f.View, r.StQuants[1]->Position, TStQuanta::CurrentTab);
    EXPECT_TRUE(f.View.Images.empty());
}

TEST(StQuanta, MarkingPointsFollowTheMarkingMode)
{
    SqFixture f(6);
    TRecognize& r = f.Study.Results();
    r.StBorders = { -30, -26, 30, 41 };
    TStQuanta quanta = f.Make();
    const std::int32_t at = r.StQuants[2]->Position;

    r.StMarking = TStResults::StMarkingManual;
    quanta.Update(f.View, at, TStQuanta::CurrentTab);
    EXPECT_EQ(f.View.Points, (std::array<std::int32_t, 4> { 0, 0, 0, 0 })); // "AllowSetST" off
    f.Settings.AllowSetST = true;
    quanta.Update(f.View, at, TStQuanta::CurrentTab);
    EXPECT_EQ(f.View.Points, (std::array<std::int32_t, 4> { -30, -26, 30, 41 }));
    EXPECT_EQ(f.View.Letter, 0);
    EXPECT_EQ(f.View.CaptionAnchor, 40);

    // J marking: only the ST point, the middle of the ST window, and the J mark at the etalon's
    // J point (QRS end 12 + 8).
    r.StMarking = TStResults::StMarkingJunction;
    quanta.Update(f.View, at, TStQuanta::CurrentTab);
    // The middle of 30 and 41 is 35 after integer division.
    EXPECT_EQ(f.View.Points, (std::array<std::int32_t, 4> { 0, 0, 0, 35 }));
    EXPECT_EQ(f.View.Letter, 'J');
    EXPECT_EQ(f.View.LetterOffset, 20);
    // The ST point lies 35 - 20 = 15 samples after J, which is 60 ms at 4 ms a sample. rfind with
    // position 0 tests that the hint starts with this text, whatever follows the bar.
    EXPECT_EQ(quanta.PictureHint(f.View, -100, -100, 3).rfind("Положение ST относительно точки J: 60 мс|", 0), 0u);
}

TEST(StQuanta, ReleasedBordersAreStoredOnlyWhenTheyMoved)
{
    SqFixture f(6);
    TRecognize& r = f.Study.Results();
    f.Settings.AllowSetST = true;
    r.StBorders = { -30, -26, 30, 40 };
    // The upper bits are there to show that a store replaces them while the marking mode itself
    // survives.
    r.StMarking = TStResults::StMarkingJunction | 0xABC00000u;
    TStQuanta quanta = f.Make();

    // J marking: a release where the point stood stores nothing.
    f.View.Points = { 0, 0, 0, 35 };
    // The window 30 to 40 has its middle at 35, so the point counts as unmoved and no quantum is
    // measured again.
    EXPECT_FALSE(quanta.StoreBorders(f.View));
    EXPECT_EQ(g_sq.Updates, 0);
    // Point 3 dragged to p: the ST window p - 5 .. p + 5, the baseline kept, the borders the
    // user's, every quantum measured again.
    f.View.Points = { 0, 0, 0, 52 };
    EXPECT_TRUE(quanta.StoreBorders(f.View));
    EXPECT_EQ(r.StBorders, (TStBorders { -30, -26, 47, 57 }));
    EXPECT_EQ(r.StMarking, TStResults::StMarkingJunction | 0x10000u);
    EXPECT_EQ(g_sq.Updates, 6);
    EXPECT_EQ(r.StEpisodesDirty, 1);

    // Manual marking stores the four points when any of them moved.
    r.StMarking = TStResults::StMarkingManual;
    f.View.Points = { -30, -26, 47, 57 };
    EXPECT_FALSE(quanta.StoreBorders(f.View));
    // One point moved by a single sample is enough to store all four.
    f.View.Points = { -31, -26, 47, 57 };
    EXPECT_TRUE(quanta.StoreBorders(f.View));
    EXPECT_EQ(r.StBorders, (TStBorders { -31, -26, 47, 57 }));
    EXPECT_EQ(r.StMarking, TStResults::StMarkingManual | 0x10000u);
}

TEST(StQuanta, QuantValuesOfTheTrendPainters)
{
    SqFixture f(3);
    TRecognize& r = f.Study.Results();
    TStQuant& q = *r.StQuants[1];
    q.Level1[2] = 50;
    q.Level2[2] = 20;
    q.Level3[2] = -5;
    // Beats 8-15: RR 200 (75 per minute), beat 9 an artefact (drops 9 and 10), beat 12 RR 1000
    // (15 per minute, left out).
    r.Complexes[9]->Class = 'A';
    r.Complexes[12]->Rr = 1000;
    r.Complexes[13]->Rr = 100; // 150 per minute
    TStQuanta quanta = f.Make();

    TAtomItem item;
    ASSERT_TRUE(quanta.QuantValue(1, 0, item));
    // A beat's rate is 15000 / RR. Beats 8, 11, 14 and 15 give 75 and beat 13 gives 150, so the
    // mean is 450 / 5 = 90. Rates are averaged, not intervals: the mean RR of 180 would give 83.
    EXPECT_EQ(item.Value, (75 * 4 + 150) / 5);
    EXPECT_EQ(item.Sample, q.Position);
    EXPECT_EQ(item.Color, f.Colors.Color(19));
    // Column 0 is the rate, 1 to 3 the displacement of each lead and 4 to 6 the slope. Column 3 is
    // therefore 50 - 20 and column 6 is 20 - (-5). Column 7 and quantum indexes outside the list
    // are refused.
    ASSERT_TRUE(quanta.QuantValue(1, 3, item));
    EXPECT_EQ(item.Value, 30);
    EXPECT_EQ(item.Color, QuantumColor(q.Status(), f.Colors));
    ASSERT_TRUE(quanta.QuantValue(1, 6, item));
    EXPECT_EQ(item.Value, 25);
    EXPECT_FALSE(quanta.QuantValue(1, 7, item));
    EXPECT_FALSE(quanta.QuantValue(3, 0, item));
    EXPECT_FALSE(quanta.QuantValue(-1, 1, item));
    // Quantum 0: beat 0 has no predecessor and counts for nothing.
    ASSERT_TRUE(quanta.QuantValue(0, 0, item));
    EXPECT_EQ(item.Value, 75);
}

TEST(StQuanta, TrendClosuresMarkTheEpisodeOfTheRow)
{
    SqFixture f(6);
    TRecognize& r = f.Study.Results();
    // The + 1 makes the start of quantum 3 the last sample of the episode, and the interval
    // checked below includes its end.
    addEpisode(r, 0, 1, r.StQuants[1]->Position, r.StQuants[3]->Position - r.StQuants[1]->Position + 1);
    TStQuanta quanta = f.Make();
    std::int32_t start = 0;
    std::int32_t end = 0;
    ASSERT_TRUE(quanta.TrendMarkedInterval(0, start, end));
    EXPECT_EQ(start, r.StQuants[1]->Position);
    EXPECT_EQ(end, r.StQuants[3]->Position);
    int first = 0;
    int last = 0;
    ASSERT_TRUE(quanta.EpisodeQuantRange(0, first, last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    EXPECT_FALSE(quanta.TrendMarkedInterval(-1, start, end));
    EXPECT_FALSE(quanta.EpisodeQuantRange(1, first, last));
}

TEST(StQuanta, StepsStopAtEitherEndAndMoveToTheMiddleOfTheNextQuantum)
{
    SqFixture f(4);
    TRecognize& r = f.Study.Results();
    TStQuanta quanta = f.Make();
    EXPECT_TRUE(quanta.StepFrom(r.StQuants[0]->Position, -1).Stop);
    EXPECT_TRUE(quanta.StepFrom(r.StQuants[3]->Position, 1).Stop);
    // Beats 16-23 from the start of beat 16 (P at -40) to the T end of beat 23 (+90).
    const TQuantMove next = quanta.StepFrom(r.StQuants[1]->Position, 1);
    EXPECT_FALSE(next.Stop);
    // From 4200 - 40 = 4160 to 5600 + 90 = 5690, so the step lands on 4925.
    EXPECT_EQ(next.Position, (sttest::StStudy::BeatAt(16) - 40 + sttest::StStudy::BeatAt(23) + 90) / 2);
    EXPECT_EQ(quanta.StepFrom(r.StQuants[1]->Position, -1).Position,
        (sttest::StStudy::BeatAt(0) - 40 + sttest::StStudy::BeatAt(7) + 90) / 2);

    // The arguments are the switch, the mask before the step and the mask after it. A stop needs
    // something in the new mask that the old one lacks: 0x1 to 0x3 stops, while an unchanged or
    // emptied mask does not.
    EXPECT_TRUE(TStQuanta::AutoStop(true, 0, 0x1));
    EXPECT_TRUE(TStQuanta::AutoStop(true, 0x1, 0x3));
    EXPECT_FALSE(TStQuanta::AutoStop(true, 0x1, 0x1));
    EXPECT_FALSE(TStQuanta::AutoStop(true, 0x1, 0));
    EXPECT_FALSE(TStQuanta::AutoStop(false, 0, 0x1));
}

TEST(StQuanta, SelectionOfTheQuantumOnTheEcg)
{
    SqFixture f(4);
    TRecognize& r = f.Study.Results();
    // Bit i stands for beat i of the quantum. Bits 0, 2, 5 and 7 are set, which from beat 16 on
    // selects 16, 18, 21 and 23; only the low eight bits count.
    r.StQuants[2]->ComplexMask = 0b10100101u | 0xA0000000u; // the library's upper bits are no beats
    TStQuanta quanta = f.Make();
    TSelector& selection = *f.Study.Study().Selection;

    ASSERT_TRUE(quanta.SelectQuant(r.StQuants[2]->Position, false));
    ASSERT_EQ(selection.GetIntervalCount(), 1);
    EXPECT_EQ(selection.GetStart(), sttest::StStudy::BeatAt(16) - 40);
    EXPECT_EQ(selection.GetEnd(), sttest::StStudy::BeatAt(23) + 90);

    ASSERT_TRUE(quanta.SelectQuant(r.StQuants[2]->Position, true));
    EXPECT_EQ(selection.Complexes, (std::vector<std::int32_t> { 16, 18, 21, 23 }));

    r.StQuants.Clear();
    EXPECT_FALSE(quanta.SelectQuant(sttest::StStudy::BeatAt(16), false));
    // A refused selection leaves the earlier one in place.
    EXPECT_EQ(selection.Complexes.size(), 4u);
}
