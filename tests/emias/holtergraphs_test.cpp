/*
 * Checks the trends and pictures of the Holter graph items at three levels: the column values and
 * scales of single trends, the order and titles of the items in the JSON, and the finished
 * pictures. Helpers fill a study with events and ST or QT quanta, and a creator made from it
 * builds the trends. Studies need a mapped signal first, since its length sets how many samples
 * one column covers. Trend builders return null when there is nothing to draw, and the item tests
 * show that such a trend leaves no entry behind.
 */
#include "emias/holtergraphs.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

#include "emiasstudy.h"
#include "foundation/colortable.h"
#include "render/trend/trendview.h"
#include "study/recognize/recognize.h"
#include "study/reportitems/reportitems.h"

namespace {

using emiastest::EmiasCreator;
using emiastest::EmiasStudy;
using namespace emias;

using Item = std::pair<std::string, std::string>; // type key, item title

// The graph items of the study as (type, title), the titles kept out of the pictures.
std::vector<Item> graphItems(EmiasStudy& s, const std::string& fragmentsType = "AdditionalInformation")
{
    EmiasCreator creator(s);
    creator.SupressTitle = false;
    // BuildDocument takes this key from the study kind; here HolterGraphs is called directly, so
    // the helper sets it.
    creator.FragmentsType = fragmentsType;
    const std::string run = creator.HolterGraphs();
    std::vector<Item> items;
    for (const QJsonValue& v : emiastest::ParseDocument("[" + RemoveTrailingCommas(run) + "]").array()) {
        const QJsonObject item = v.toObject();
        // An item with an empty picture would still parse and keep its place in the list, so the
        // data is checked here.
        EXPECT_FALSE(item.value("item").toObject().value("data").toString().isEmpty());
        // Order and repeats are kept, because the tests compare whole sequences in which many
        // titles are empty.
        items.emplace_back(item.value("type").toString().toStdString(),
            item.value("item").toObject().value("title").toString().toStdString());
    }
    return items;
}

std::vector<Item> itemsOf(const std::vector<Item>& items, const std::string& type)
{
    std::vector<Item> out;
    for (const Item& i : items)
        if (i.first == type)
            out.push_back(i);
    return out;
}

// The header takes part of the picture width, so a trend has fewer columns than the 720 by which
// the column period is worked out.
int trendColumns()
{
    TTrendView view;
    return GraphWidth - view.GetHeaderHeight();
}

void addEvent(std::vector<TViolate>& list, std::int32_t start, std::int32_t end, std::int16_t type)
{
    TViolate e;
    e.Start = start;
    e.End = end;
    e.Type = type;
    list.push_back(e);
}

// Levels are set for lead 1 only. Its shift is level 1 less level 2, which is the shift passed in;
// its slope is level 2 less level 3, which is twice that. Zero complexes marks the quantum as
// unmeasured, and a longest run below 4 keeps it out of the scale.
void addStQuant(EmiasStudy& s, std::int32_t position, std::int32_t shift, std::uint16_t run = 8,
    std::uint16_t complexes = 8)
{
    auto q = std::make_unique<TStQuant>();
    q->Position = position;
    q->ComplexCount = complexes;
    q->LongestRun = run;
    q->Level1[0] = shift;
    q->Level2[0] = 0;
    q->Level3[0] = -2 * shift;
    s.Results().StQuants.Append(std::move(q));
}

// Qt is in samples, so 100 is 400 ms, while qtc is in tenths of a sample, so 1,000 is 400 ms as
// well.
void addQtQuant(EmiasStudy& s, std::int32_t position, std::int32_t qtc, std::uint16_t complexes = 8)
{
    auto q = std::make_unique<QTQuant>();
    q->Position = position;
    q->ComplexCount = complexes;
    q->Qt = 100;
    q->Qtc = qtc;
    s.Results().QtQuants.Append(std::move(q));
}

// The trend must have at least n columns, as nothing here checks the range.
std::vector<int> firstValues(const TGraphTrend& trend, int n)
{
    return std::vector<int>(trend.Series.Values.begin(), trend.Series.Values.begin() + n);
}

TEST(HolterGraphsTest, TrendPeriodIsTheStudyOver720ColumnsInWholeSeconds)
{
    // 900,000 samples over 720 columns are 1,250 each, which is 5 s and needs no rounding.
    EXPECT_EQ(GraphTrendPeriod(900000), 1250); // one hour
    EXPECT_EQ(GraphTrendPeriod(21600000), 30000); // a day
    EXPECT_EQ(GraphTrendPeriod(720 * 374), 250); // 374 rounds down to 250
    EXPECT_EQ(GraphTrendPeriod(720 * 375), 500); // halves round up
    EXPECT_EQ(GraphTrendPeriod(720 * 124), 2500); // rounds to 0: ten seconds
    // An empty recording gets the same ten seconds, so the period never becomes zero in these
    // cases.
    EXPECT_EQ(GraphTrendPeriod(0), 2500);
}

// Columns of 1250 samples over an hour; values worked out by hand.
TEST(HolterGraphsTest, TrendColumnsMatchHandComputedValues)
{
    // One hour gives the period of 1,250 samples on which the positions below are laid out: column
    // 0 is 0 to 1,249, column 1 is 1,250 to 2,499.
    EmiasStudy s(StudyKindChest);
    s.MapSilentSignal(3600);
    const int columns = trendColumns();
    ASSERT_GT(columns, 600);

    // Column 0: four rates of 60. Column 1: 60, 100, then an artefact and the beat after it left
    // out, then 50 -> 70. Column 2: 30, 30, 150 -> 70. Column 3: a rate of 15 only (left out).
    for (const auto& [at, cls] : std::vector<std::pair<std::int32_t, char>> { { 0, 'N' }, { 250, 'N' },
             { 500, 'N' }, { 750, 'N' }, { 1000, 'N' }, { 1250, 'N' }, { 1400, 'V' }, { 1500, 'A' }, { 1700, 'N' },
             { 2000, 'N' }, { 2500, 'N' }, { 3000, 'N' }, { 3100, 'N' }, { 4100, 'N' } })
        s.AddBeat(at, cls);
    // A rate is 15,000 / RR and belongs to the column of the later beat, so the interval from
    // 1,000 to 1,250 counts in column 1. The beat at 0 ends no interval. The creator is a
    // temporary that is gone after this line, so the trend has to stand without it.
    const auto pulse = PulseTrend(EmiasCreator(s), columns);
    ASSERT_NE(pulse, nullptr);
    EXPECT_EQ(pulse->Series.Count(), columns);
    EXPECT_EQ(pulse->Series.Period, 1250);
    // Columns without a usable rate hold 0.
    EXPECT_EQ(firstValues(*pulse, 5), (std::vector<int> { 60, 70, 70, 0, 0 }));
    EXPECT_EQ(pulse->Series.Kind, 0);
    EXPECT_EQ(pulse->Height, 192);
    EXPECT_TRUE(pulse->LeftCaption.isEmpty());
    EXPECT_TRUE(pulse->RightCaption.startsWith("Средняя ЧСС: "));

    // Events by their middle: 1250 is the end of column 0, so (1240, 1260) falls in column 1.
    auto& single = s.Results().Violates.Single;
    // The middles 200, 1,300 and 2,650 of the plain cases fall in columns 0, 1 and 2.
    addEvent(single, 100, 300, 256);
    addEvent(single, 1200, 1400, 256);
    addEvent(single, 1240, 1260, 256);
    addEvent(single, 1300, 1310, 261); // another code in the same list
    addEvent(single, 2600, 2700, 256);
    const auto events = EventTrend(EmiasCreator(s), 256, columns);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(firstValues(*events, 4), (std::vector<int> { 1, 2, 1, 0 }));
    EXPECT_EQ(events->LeftCaption.toStdString(), ViolateName(256));
    // The total takes the four events of code 256 and leaves out the one of 261.
    EXPECT_EQ(events->RightCaption, "Всего: 4");
    EXPECT_EQ(events->Series.Kind, 1);
    EXPECT_EQ(events->Series.Color, ColorTable().Color(20));
    EXPECT_EQ(EventTrend(EmiasCreator(s), 261, columns)->Series.Color, ColorTable().Color(21));

    // ST shift of lead 1: column 0 averages 10 and 30; an unmeasured quantum does not count.
    s.Results().StElevationThreshold = 100;
    s.Results().StDepressionThreshold = -100;
    s.Results().StEtalonMode = 0;
    addStQuant(s, 0, 10);
    addStQuant(s, 600, 30);
    // Were this quantum counted, column 1 would average 500 and -60 to 220.
    addStQuant(s, 1300, 500, 8, 0);
    addStQuant(s, 1400, -60);
    const auto st = StTrend(EmiasCreator(s), 1, columns);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(firstValues(*st, 3), (std::vector<int> { 20, -60, 0 }));
    const auto slope = StTrend(EmiasCreator(s), 4, columns);
    EXPECT_EQ(firstValues(*slope, 3), (std::vector<int> { 40, -120, 0 })); // level2 - level3

    // QTc of column 0: (1000 + 1100) x 4 / 20 = 420 ms; the caption divides first: 2100 / 20 x 4.
    addQtQuant(s, 0, 1000);
    addQtQuant(s, 600, 1100);
    // Zero complexes again: this value of 3,000 must reach neither column 0 nor the mean in the
    // caption.
    addQtQuant(s, 700, 3000, 0);
    addQtQuant(s, 1300, 999);
    const auto qtc = QtTrend(EmiasCreator(s), 2, columns);
    ASSERT_NE(qtc, nullptr);
    // Column 1 is 999 x 4 / 10 = 399.6, with the fraction dropped.
    EXPECT_EQ(firstValues(*qtc, 3), (std::vector<int> { 420, 399, 0 }));
    EXPECT_EQ(qtc->RightCaption, "Среднее QTc: 413 мс"); // 4 x 3099 / 30
    EXPECT_EQ(qtc->LeftCaption, "Корригированный интервал QTc");
    const auto qt = QtTrend(EmiasCreator(s), 1, columns);
    EXPECT_EQ(firstValues(*qt, 3), (std::vector<int> { 400, 400, 0 }));
    EXPECT_EQ(qt->RightCaption, "Среднее QT: 400 мс");
}

TEST(HolterGraphsTest, StTrendsScaleTheThresholdsToTheAdcAndFollowTheEtalon)
{
    struct Case
    {
        int Bits;
        int High;
        int Low;
    };
    // The thresholds hold for 10 bits as they stand. Two bits more multiply them by 4 and two
    // fewer divide them by 4; -152 is a multiple of 4, so -38 depends on no rounding.
    for (const Case c : { Case { 10, 100, -152 }, Case { 12, 400, -608 }, Case { 8, 25, -38 } }) {
        SCOPED_TRACE(c.Bits);
        EmiasStudy s(StudyKindChest);
        // The arguments are the seconds, the number of channels and the bits of a sample.
        s.MapSilentSignal(60, 1, c.Bits);
        s.Results().StElevationThreshold = 100;
        s.Results().StDepressionThreshold = -152;
        s.Results().StEtalonMode = 0;
        auto trend = StTrend(EmiasCreator(s), 1, trendColumns());
        ASSERT_NE(trend, nullptr);
        EXPECT_EQ(trend->Series.RefHigh, c.High);
        EXPECT_EQ(trend->Series.RefLow, c.Low);
        EXPECT_EQ(trend->Series.RefMark, 0);
        EXPECT_EQ(trend->Series.Kind, 2);

        // With an etalon its shift is the zero line and raises both thresholds.
        s.Results().StEtalonMode = 1;
        // The shift of the etalon is level 1 less level 2, 7 - 2 = 5, worked out as for a quantum.
        s.Results().StEtalon.Level1[0] = 7;
        s.Results().StEtalon.Level2[0] = 2;
        trend = StTrend(EmiasCreator(s), 1, trendColumns());
        EXPECT_EQ(trend->Series.RefMark, 5);
        EXPECT_EQ(trend->Series.RefHigh, c.High + 5);
        EXPECT_EQ(trend->Series.RefLow, c.Low + 5);
    }
}

TEST(HolterGraphsTest, ReliableStQuantaWidenTheRangeWithinFourTimesTheThresholds)
{
    EmiasStudy s(StudyKindChest);
    s.MapSilentSignal(3600);
    s.Results().StElevationThreshold = 100;
    s.Results().StDepressionThreshold = -100;
    s.Results().StEtalonMode = 0;
    addStQuant(s, 0, 1000); // reliable: clamped to 400
    addStQuant(s, 1300, -150, 4); // reliable
    addStQuant(s, 2600, -900, 3); // run below 4: a value, but no range
    const auto trend = StTrend(EmiasCreator(s), 1, trendColumns());
    // The limits touch the scale alone: the columns keep 1000 and -900 as measured.
    EXPECT_EQ(firstValues(*trend, 3), (std::vector<int> { 1000, -150, -900 }));
    // Four times the threshold of 100 caps the maximum at 400. The -150 is past its threshold but
    // inside -400, so it becomes the minimum unchanged.
    EXPECT_EQ(trend->Series.FixedMax, 400);
    EXPECT_EQ(trend->Series.FixedMin, -150);
}

TEST(HolterGraphsTest, OneLeadGivesExactlyTwoStTrends)
{
    EmiasStudy s(StudyKindChest);
    s.MapSilentSignal(60);
    const EmiasCreator creator(s);
    // Kinds 1 and 4 are the shift and the slope of lead 1. The kinds between and after them would
    // need further leads, and 0 and 7 lie outside the range; they give null.
    for (int kind = 0; kind <= 7; ++kind) {
        const auto trend = StTrend(creator, kind, trendColumns());
        EXPECT_EQ(trend != nullptr, kind == 1 || kind == 4) << kind;
        if (trend != nullptr) {
            EXPECT_EQ(trend->RightCaption, "Отведение: 1");
        }
    }
    // Ten columns are enough, as only the captions are read.
    EXPECT_EQ(StTrend(creator, 1, 10)->LeftCaption, "Смещение сегмента ST");
    EXPECT_EQ(StTrend(creator, 4, 10)->LeftCaption, "Наклон сегмента ST");
    // The group title goes to the first trend, and the second has an empty one.
    EXPECT_EQ(itemsOf(graphItems(s), "ST"), (std::vector<Item> { { "ST", "Тренды динамики сегмента ST" }, { "ST", "" } }));
}

// Without ST or QT analysis: every trend is still drawn with empty columns, the QT trends have no
// mean, and the picked quanta give no pictures.
TEST(HolterGraphsTest, AStudyWithoutStOrQtAnalysisDrawsEmptyTrendsAndNoQuanta)
{
    EmiasStudy s(StudyKindChest);
    // Three channels give six ST trends, a shift and a slope for each lead.
    s.MapSilentSignal(600, 3);
    s.Study->Report->Quant.AddItem(TQuantPair { -1, 0, 5000, {} });
    s.Study->Report->QtQuant.AddItem(TQuantPair { 0, 0, 5000, {} });
    const std::vector<Item> items = graphItems(s);
    EXPECT_EQ(items,
        (std::vector<Item> { { "Pulse", "Частота сердечных сокращений" }, { "ST", "Тренды динамики сегмента ST" },
            { "ST", "" }, { "ST", "" }, { "ST", "" }, { "ST", "" }, { "ST", "" },
            { "QT", "Тренды характеристик интервала QT" }, { "QT", "" }, { "QT", "" }, { "QT", "" }, { "QT", "" } }));
    // QtTrend knows kinds 1 to 10, though the item list above holds five QT trends.
    for (int kind = 1; kind <= 10; ++kind) {
        const auto trend = QtTrend(EmiasCreator(s), kind, 100);
        ASSERT_NE(trend, nullptr);
        EXPECT_TRUE(trend->RightCaption.isEmpty()) << kind;
        // The scale has a maximum of 800 even when no quantum was measured.
        EXPECT_EQ(trend->Series.FixedMax, 800);
    }
    EXPECT_EQ(QtTrend(EmiasCreator(s), 0, 100), nullptr);
    EXPECT_EQ(QtTrend(EmiasCreator(s), 11, 100), nullptr);
}

TEST(HolterGraphsTest, EventTrendTitlesPassToTheFirstTrendThatExists)
{
    EmiasStudy s(StudyKindChest);
    s.MapSilentSignal(600);
    auto& lists = s.Results().Violates;
    // Code 261 has no events here, so its trend is missing and the title passes to the trend of
    // 262. Codes 262, 263 and 265 give the three items, whether their events lie in Single or in
    // Group.
    addEvent(lists.Single, 100, 200, 262);
    addEvent(lists.Single, 300, 400, 263);
    addEvent(lists.Group, 500, 900, 265);
    addEvent(lists.Single, 1000, 1100, 267); // drawn by no group
    const std::vector<Item> sv = itemsOf(graphItems(s), "Supraventricular");
    EXPECT_EQ(sv,
        (std::vector<Item> { { "Supraventricular", "Тренды наджелудочковой эктопической активности" },
            { "Supraventricular", "" }, { "Supraventricular", "" } }));
    // No ventricular events and no pauses: those groups write nothing.
    EXPECT_TRUE(itemsOf(graphItems(s), "Ventricular").empty());
    EXPECT_TRUE(itemsOf(graphItems(s), "BlockadeAndPause").empty());

    // The pause trend is its group's first entry and carries the title itself.
    addEvent(lists.Single, 2000, 2700, 266);
    EXPECT_EQ(itemsOf(graphItems(s), "BlockadeAndPause"),
        (std::vector<Item> { { "BlockadeAndPause", "Распределение пауз (выпадений QRS)" } }));

    EXPECT_EQ(EventTrend(EmiasCreator(s), 261, 100), nullptr); // no events of it
    EXPECT_EQ(EventTrend(EmiasCreator(s), 273, 100), nullptr); // not in the table
    // The table gives an index into the colours, and -1 for a code that has no trend.
    EXPECT_EQ(EventTrendColorEntry(266), 25);
    EXPECT_EQ(EventTrendColorEntry(512), 19);
    EXPECT_EQ(EventTrendColorEntry(514), -1);
}

TEST(HolterGraphsTest, OnlyIncludedEpisodesAreDrawnAndNameTheirTitle)
{
    EmiasStudy s(StudyKindChest);
    s.MapSilentSignal(600);
    // Beats at 60 per minute up to sample 99,850, so the episode positions below, 5,000 to 22,000,
    // lie among beats.
    for (int b = 0; b < 400; ++b)
        s.AddBeat(100 + 250 * b);
    auto& episodes = s.Results().Episodes.Items;
    // Captures the study by reference and makes a new creator for each call, so changed include
    // flags show at once.
    const auto suffix = [&] { return TachyBradyTitleSuffix(EmiasCreator(s)); };

    // The fields used are the position, the code and, last, the include flag. Code 512 counts as
    // tachycardia and 513 as bradycardia.
    episodes.push_back({ 5000, 512, {}, 0 });
    episodes.push_back({ 9000, 513, {}, 0 });
    EXPECT_EQ(suffix(), "");
    EXPECT_TRUE(itemsOf(graphItems(s), "Pulse").size() == 1); // the heart-rate trend alone

    episodes[1].Include = 1;
    EXPECT_EQ(suffix(), "брадикардии");
    EXPECT_EQ(itemsOf(graphItems(s), "Pulse"),
        (std::vector<Item> { { "Pulse", "Частота сердечных сокращений" }, { "Pulse", "Примеры эпизодов брадикардии" } }));
    episodes[0].Include = 1;
    EXPECT_EQ(suffix(), "тахикардии и брадикардии");
    episodes[1].Include = 0;
    EXPECT_EQ(suffix(), "тахикардии");

    // The ventricular examples: the longest run counts with its events, an excluded one not.
    episodes.push_back({ 20000, 514, {}, 1 });
    episodes.push_back({ 21000, 256, {}, 0 });
    episodes.push_back({ 22000, 256, {}, 1 });
    // The pictures come from 514 and from the included 256. The event lists are empty, so no
    // ventricular trend stands ahead of them and the first example carries the group title.
    EXPECT_EQ(itemsOf(graphItems(s), "Ventricular"),
        (std::vector<Item> { { "Ventricular", "Примеры эпизодов желудочковой эктопической активности" },
            { "Ventricular", "" } }));
}

TEST(HolterGraphsTest, FragmentsAreKeyedByTheStudyKind)
{
    for (const auto& [kind, key] : { std::pair<std::uint32_t, std::string> { StudyKindChest, "AdditionalInformation" },
             { StudyKindChest | StudyKindOscillometric, "AdditionalInfo" } }) {
        EmiasStudy s(kind);
        s.MapSilentSignal(60);
        s.Study->Report->Ecg.AddItem(TEcgFragment { 2000, 10, 250, 2, 0x10000, {} });
        EmiasCreator creator(s);
        // The whole document is built here, because the key is chosen from the study kind on that
        // path: with the oscillometric bit it is the shorter AdditionalInfo.
        const std::string document = creator.BuildDocument();
        emiastest::ParseDocument(document);
        // Searches the raw text rather than the parsed value, so the order of the fields is
        // checked along with the key and the title.
        EXPECT_NE(document.find("{\"type\":\"" + key + "\",\"title\":\"Дополнительные данные\",\"item\":{\"title\":\"\""),
            std::string::npos)
            << key;
    }
}

TEST(HolterGraphsTest, TrendPicturesHaveThePartsSizesAndReplaceTheWorkingPicture)
{
    EmiasStudy s(StudyKindChest);
    s.MapSilentSignal(3600);
    // Intervals are 230 samples, and 160 where b % 7 falls back to 0, so the rate swings between
    // about 65 and 94 per minute.
    for (int b = 0; b < 4000; ++b)
        s.AddBeat(100 + 220 * b + (b % 7) * 10);
    addEvent(s.Results().Violates.Single, 100000, 100200, 256);
    // The last quantum is at 798,000, within the 900,000 samples of the hour.
    for (int q = 0; q < 400; ++q) {
        addStQuant(s, q * 2000, (q % 40) - 20);
        addQtQuant(s, q * 2000, 3800 + q);
    }
    s.Results().StElevationThreshold = 100;
    s.Results().StDepressionThreshold = -100;
    EmiasCreator creator(s);
    // Each builder replaces the working picture, so each one is looked at before the next runs.
    struct Shot
    {
        const char* Name;
        std::function<QImage*()> Make;
        int Height;
    };
    // The lambdas put off the drawing until the loop calls them; built up front, the four results
    // would point at a picture already replaced.
    const std::vector<Shot> shots {
        { "pulse", [&] { return creator.PulseTrendPicture(); }, 192 },
        { "events256", [&] { return creator.EventTrendPicture(256); }, 144 },
        { "st1", [&] { return creator.StTrendPicture(1); }, 144 },
        { "qt2", [&] { return creator.QtTrendPicture(2); }, 144 },
    };
    for (const Shot& shot : shots) {
        // The creator keeps ownership of the picture; the pointer holds good until the next
        // builder runs.
        QImage* picture = shot.Make();
        ASSERT_NE(picture, nullptr) << shot.Name;
        EXPECT_EQ(picture, creator.Picture.get());
        EXPECT_EQ(picture->size(), QSize(720, shot.Height)) << shot.Name;
        // Writes the picture to the working directory. The result is not looked at, so a failed
        // save does not fail the test.
        picture->save(QString("emias_trend_%1.png").arg(shot.Name));
    }
    // The last builder's picture is the one the context holds; nothing to draw keeps it.
    const QImage* held = creator.Picture.get();
    // There are no events of code 257 and no second lead. A caller has to test for null, because
    // creator.Picture still shows the QT trend drawn before.
    EXPECT_EQ(creator.EventTrendPicture(257), nullptr);
    EXPECT_EQ(creator.StTrendPicture(2), nullptr);
    EXPECT_EQ(creator.Picture.get(), held);
}

} // namespace
