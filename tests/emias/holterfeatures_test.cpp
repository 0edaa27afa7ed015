/*
 * Checks the Russian texts of the Holter findings items against small studies built by hand, with
 * sample positions at 250 per second. Two helpers append ST and QT episodes to a study's results;
 * findings() sends the whole group of items through an EmiasCreator and the JSON parser, while the
 * other tests call single text functions on a creator. Several tests change the study after making
 * the creator and expect the next text to follow the change.
 */
#include "emias/holterfeatures.h"

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "emiasstudy.h"

namespace {

using emiastest::EmiasCreator;
using emiastest::EmiasStudy;
using namespace emias;

// The descriptions of the findings items by type key.
std::map<std::string, std::string> findings(EmiasStudy& s)
{
    EmiasCreator creator(s);
    creator.EcgCommonType = "Common";
    const std::string run = creator.HolterFeatures();
    // The run is a list of items that ends in a comma, so it parses as a JSON array only after
    // that comma is dropped and brackets are put round it.
    const QJsonArray items = emiastest::ParseDocument("[" + RemoveTrailingCommas(run) + "]").array();
    std::map<std::string, std::string> out;
    for (const QJsonValue& v : items) {
        const QJsonObject item = v.toObject();
        EXPECT_EQ(item.value("item").toObject().value("title").toString(), "");
        // A second item of the same type would overwrite the first, so the size of the map counts
        // distinct types, not items.
        out[item.value("type").toString().toStdString()]
            = item.value("item").toObject().value("description").toString().toStdString();
    }
    return out;
}

// Start and length are in samples, so a length of 10,000 is 40 s.
void addSt(EmiasStudy& s, std::int32_t start, std::int32_t length, std::int32_t type, bool included = true)
{
    auto episode = std::make_unique<TIshemia>();
    episode->Start = start;
    episode->Length = length;
    episode->Type = type;
    episode->Included = included ? 1 : 0;
    s.Results().StEpisodes.push_back(std::move(episode));
}

// The duration is in samples too; kind 1 is the long QT of the texts below.
void addQt(EmiasStudy& s, std::int32_t duration, std::uint8_t kind, bool included = true)
{
    auto episode = std::make_unique<TQtEpisode>();
    episode->Duration = duration;
    episode->Kind = kind;
    episode->Included = included ? 1 : 0;
    s.Results().QtEpisodes.push_back(std::move(episode));
}

TEST(HolterFeaturesTest, AStudyWithoutEventsSaysNoneFoundAndLeavesOutDurations)
{
    EmiasStudy s(StudyKindChest);
    s.Study->Signal->Channels = 3;
    s.Results().StElevationThreshold = 100;
    // Thresholds are in hundredths of a millivolt and the text drops the sign: -150 reads 1.50 мВ.
    s.Results().StDepressionThreshold = -150;
    s.Results().QtLongThreshold = 450;
    s.Results().QtShortThreshold = 340;
    s.Defaults.CurrentProfile.QtFormula = 1;
    const auto items = findings(s);
    // Seven of the eight items have their text compared below; the eighth takes part in this count
    // only.
    EXPECT_EQ(items.size(), 8U);
    EXPECT_EQ(items.at("Common"),
        "Режим мониторирования ЭКГ: 3 грудных отведения\n"
        "Отведения: 1-CM5, 2-CM2, 3-CM3\n"
        "Количество проанализированных комплексов QRS: 0\n"
        "Артефакты: 0,0%\n");
    EXPECT_EQ(items.at("Rhythm"), "Искусственный водитель ритма: Нет\n");
    EXPECT_EQ(items.at("Pulse"), "Эпизодов тахикардии: Не выявлено\nЭпизодов брадикардии: Не выявлено\n");
    EXPECT_EQ(items.at("Supraventricular"),
        "Эпизодов наджелудочковой эктопической активности: Не выявлено\n"
        "    - Наджелудочковых экстрасистол: Не выявлено\n"
        "    - Наджелудочковых куплетов: Не выявлено\n"
        "    - Пробежек наджелудочковой тахикардии: Не выявлено\n"
        "    - Эпизодов наджелудочковой бигеминии: Не выявлено\n"
        "    - Эпизодов наджелудочковой тригеминии: Не выявлено\n"
        "    - Эпизодов наджелудочковой квадригеминии: Не выявлено\n");
    EXPECT_EQ(items.at("BlockadeAndPause"), "Всего пауз: Не выявлено\n");
    EXPECT_EQ(items.at("ST"),
        "Значимой динамики сегмента ST не обнаружено\n"
        "Параметры анализа сегмента ST: \n"
        "    - Порог элевации сегмента ST: 1.00 мВ\n"
        "    - Порог депрессии сегмента ST: 1.50 мВ\n");
    EXPECT_EQ(items.at("QT"),
        "Значимой динамики интервала QT не обнаружено\n"
        "Параметры анализа интервала QT: \n"
        "    - Порог длинного QT: 450 мс\n"
        "    - Порог короткого QT: 340 мс\n"
        "Метод определения корригированных показателей QT : Фредерик (Fridericia)\n");
}

TEST(HolterFeaturesTest, RrIntervalsCountInTheirRangeOnly)
{
    EmiasStudy s(StudyKindChest);
    std::int32_t at = 1000;
    s.AddBeat(at);
    // RR of 499, 500, 750, 751, 2500 and 2501 samples, then an artefact of 600.
    for (const std::int32_t rr : { 499, 500, 750, 751, 2500, 2501 }) {
        at += rr;
        s.AddBeat(at);
    }
    at += 600;
    s.AddBeat(at, 'A');
    EmiasCreator bridge(s);
    // The limits are milliseconds at 4 ms a sample, both included: 500 and 750 samples are 2,000
    // and 3,000 ms, 751 and 2,500 are 3,004 and 10,000 ms. The 499 (1,996 ms) and 2,501 (10,004
    // ms) fall outside both ranges.
    EXPECT_EQ(RrCountText(bridge, 2000, 3000), "2");
    EXPECT_EQ(RrCountText(bridge, 3001, 10000), "2");
    // The 600 samples before the artefact are exactly 2,400 ms, so the empty text shows that this
    // interval is left out, and that a count of zero is written as nothing rather than as 0.
    EXPECT_EQ(RrCountText(bridge, 2400, 2400), "");
    EXPECT_EQ(RrCountText(bridge, 1996, 1996), "1");
    // One artefact among eight beats: the first one, the six of the loop and the artefact itself.
    EXPECT_EQ(ArtefactShareText(bridge), "12,5%");
}

TEST(HolterFeaturesTest, StDurationsAreTheUnionOfTheSelectedEpisodes)
{
    EmiasStudy s(StudyKindChest);
    // Two of kind 1 overlapping by 2,500 samples: 10,000 + 7,500 = 70 s.
    addSt(s, 1000, 10000, 1);
    addSt(s, 8500, 10000, 1);
    EmiasCreator bridge(s);
    EXPECT_EQ(StEpisodeDurationText(bridge, 1), " 0:01:10");
    // A third overlapping both adds only what lies past them; the Part's own sum would have
    // subtracted both later ones from the first.
    addSt(s, 2000, 20000, 1);
    // The third runs from 2,000 to 22,000, so the union is 1,000 to 22,000: 21,000 samples or 84
    // s.
    EXPECT_EQ(StEpisodeDurationText(bridge, 1), " 0:01:24");
    // Other kinds and episodes left out of the report do not count.
    addSt(s, 100000, 5000, 1, false);
    addSt(s, 100000, 5000, 2);
    EXPECT_EQ(StEpisodeDurationText(bridge, 1), " 0:01:24");
    EXPECT_EQ(StEpisodeDurationText(bridge, 2), " 0:00:20");
    // A kind without episodes gives an empty text, not a zero time.
    EXPECT_EQ(StEpisodeDurationText(bridge, 3), "");
}

TEST(HolterFeaturesTest, StAndQtItemsShowTheirEpisodesOrTheNoDynamicsLine)
{
    EmiasStudy s(StudyKindChest);
    addSt(s, 1000, 10000, 3, false);
    addSt(s, 1000, 10000, 2);
    // 90,000 samples are 360 s, and 360 of the 86,400 s of a day are the 0.42% expected below.
    addQt(s, 90000, 1);
    addQt(s, 5000, 0, false);
    s.Results().StElevationThreshold = 100;
    s.Results().StDepressionThreshold = -100;
    const auto items = findings(s);
    // Compares just the lines ahead of the analysis parameters, which the first test checks in
    // full.
    EXPECT_EQ(items.at("ST").substr(0, items.at("ST").find("Параметры")),
        "Продолжительность эпизодов значительной элевации ST:  0:00:40\n");
    EXPECT_EQ(items.at("QT").substr(0, items.at("QT").find("Параметры")),
        "Суммарная продолжительность эпизодов длинного QT:  0:06:00 (0.42% в сутки)\n");

    // A study whose episodes are all left out of the report must read like one that has none.
    EmiasStudy quiet(StudyKindChest);
    addSt(quiet, 1000, 10000, 3, false);
    addQt(quiet, 5000, 0, false);
    const auto none = findings(quiet);
    EXPECT_TRUE(none.at("ST").starts_with("Значимой динамики сегмента ST не обнаружено\nПараметры")) << none.at("ST");
    EXPECT_TRUE(none.at("QT").starts_with("Значимой динамики интервала QT не обнаружено\nПараметры")) << none.at("QT");
}

TEST(HolterFeaturesTest, NumbersUseTheCommaOrThePointAsEachTextSays)
{
    // Both values come out with four digits: 9.5 is padded to three decimals, 12.25 keeps two. A
    // burden of zero gives no text.
    EXPECT_EQ(IschaemicBurdenText(9.5), "9,500 мВ*мин");
    EXPECT_EQ(IschaemicBurdenText(12.25), "12,25 мВ*мин");
    EXPECT_EQ(IschaemicBurdenText(0.0), "");
}

TEST(HolterFeaturesTest, TheCircadianIndexIsTheDayRateOverTheNightRate)
{
    EmiasStudy s(StudyKindChest);
    // From 22:30 to 07:30: a rate of 80 (RR 187) by day and of 60 (RR 250) in the night 23:00-07:00.
    s.Study->SetStartTime(core::EncodeDateTime(2024, 3, 5, 22, 30, 0, 0));
    s.Study->SleepStart = core::EncodeDateTime(2024, 3, 5, 23, 0, 0, 0);
    s.Study->SleepEnd = core::EncodeDateTime(2024, 3, 6, 7, 0, 0, 0);
    const std::int32_t sleepStart = 30 * 60 * 250;
    const std::int32_t sleepEnd = sleepStart + 8 * 3600 * 250;
    const std::int32_t end = sleepEnd + 30 * 60 * 250;
    // One minute more than the nine hours of beats, so the last beat lies within the signal.
    s.MapSilentSignal(9 * 3600 + 60);
    for (std::int32_t at = 100; at < end;) {
        s.AddBeat(at);
        // The step depends on the position of the beat just added: 15,000 / 187 is about 80 per
        // minute, 15,000 / 250 is 60, and 80 / 60 gives 1.33.
        at += at >= sleepStart && at < sleepEnd ? 250 : 187;
    }
    EmiasCreator bridge(s);
    EXPECT_EQ(CircadianIndexText(bridge), "1,33");
    // A night of no length leaves no night rate to divide by, and the text is empty.
    s.Study->SleepEnd = s.Study->SleepStart;
    EXPECT_EQ(CircadianIndexText(bridge), "");
}

TEST(HolterFeaturesTest, LeadTextsFollowTheLeadSystem)
{
    EmiasStudy chest(StudyKindChest);
    chest.Study->Signal->Channels = 2;
    EmiasCreator chestBridge(chest);
    EXPECT_EQ(EcgModeText(chestBridge), "2 грудных отведения");
    EXPECT_EQ(AnalysedLeadsText(chestBridge), "1-CM5, 2-CM2");

    EmiasStudy twelve(StudyKindTwelveLeads);
    twelve.Study->Signal->Channels = 12;
    // Bit n picks the lead at index n, so bits 0, 1 and 10 are I, II and V5. The number printed is
    // the place among the picked leads: V5 gets 3, not 11.
    twelve.Study->ConversionChoice = (1 << 0) | (1 << 1) | (1 << 10);
    EmiasCreator twelveBridge(twelve);
    EXPECT_EQ(EcgModeText(twelveBridge), "12 стандартных отведений");
    EXPECT_EQ(AnalysedLeadsText(twelveBridge), "Выбрано для анализа: 1-I, 2-II, 3-V5");
    // The same creator sees the new channel count: with two channels the third picked lead drops
    // out.
    twelve.Study->Signal->Channels = 2;
    EXPECT_EQ(AnalysedLeadsText(twelveBridge), "Выбрано для анализа: 1-I, 2-II");
    twelve.Study->ConversionChoice = 0;
    EXPECT_EQ(AnalysedLeadsText(twelveBridge), "");

    EmiasStudy single(StudyKindUnnamedLeads);
    single.Study->Signal->Channels = 1;
    EmiasCreator singleBridge(single);
    EXPECT_EQ(EcgModeText(singleBridge), "1 отведение");
    EXPECT_EQ(AnalysedLeadsText(singleBridge), "");
    // A count above the number of names stops at the last name, and a count of zero gives an empty
    // text.
    EXPECT_EQ(LeadNamesText("a|b|c", 5), "a, b, c");
    EXPECT_EQ(LeadNamesText("a|b|c", 0), "");
}

TEST(HolterFeaturesTest, EventsRunsAndPausesAreCountedOverAllLists)
{
    EmiasStudy s(StudyKindChest);
    // Beats at 1,000, 1,200 ... 8,800: 40 complexes, the base of the percentage below.
    for (std::int32_t i = 0; i < 40; ++i)
        s.AddBeat(1000 + i * 200);
    TViolateLists& events = s.Results().Violates;
    // An event takes in the beats between its start and end: here one (1,200), in the next event
    // two (1,600 and 1,800).
    events.Single.push_back(TViolate { 1190, 1210, 261 });
    events.Single.push_back(TViolate { 1590, 1810, 262 });
    // A run over the beats at 2,200 ... 3,000: five beats.
    events.Group.push_back(TViolate { 2190, 3010, 263 });
    // Three beats: 4,200, 4,400 and 4,600.
    events.Group.push_back(TViolate { 4190, 4610, 263 });
    events.TachyBrady.push_back(TViolate { 1000, 1999, 512 });
    events.TachyBrady.push_back(TViolate { 5000, 5499, 512 });
    // A pause between the beats at 6,000 and 6,200.
    events.Single.push_back(TViolate { 6010, 6190, 266 });
    EmiasCreator bridge(s);
    EXPECT_EQ(EventCountText(bridge, 512), "2");
    // The end sample counts as well: 1,000 + 500 samples are 6 s.
    EXPECT_EQ(EventDurationText(bridge, 512), " 0:00:06");
    EXPECT_EQ(EventDurationText(bridge, 513), "");
    EXPECT_EQ(RunsText(bridge, 263), "2 (комплексов в пробежках: 8)");
    // Four events with 1 + 2 + 5 + 3 = 11 beats out of 40 make 27.5%. The pause, code 266, is not
    // among them.
    EXPECT_EQ(SvEctopyText(bridge), "4 (27,5% от общего числа комплексов QRS)");
    // The run starts at sample 2,190, which is 8.76 s into the study; the fraction of the second
    // is dropped.
    EXPECT_TRUE(LongestRunText(bridge, 263).starts_with("5 комплексов в 09:00:08, ЧСС ")) << LongestRunText(bridge, 263);
    EXPECT_EQ(LongestRunText(bridge, 258), "");
    // The length is taken between the beats on either side, 200 samples or 800 ms; the event's own
    // 6,010 to 6,190 would give 720 ms.
    EXPECT_EQ(MaxPauseText(bridge), "800 мс в 09:00:24");
    EXPECT_EQ(VEctopyText(bridge), "Не выявлено");
}

TEST(HolterFeaturesTest, PacemakerAndBaseRhythmTexts)
{
    EmiasStudy s(StudyKindChest);
    EmiasCreator bridge(s);
    s.Study->PacingType = -1;
    // A type of -1 still counts as a pacemaker, with its mode named as another one; 0 means there
    // is none.
    EXPECT_EQ(PacemakerText(bridge), "Есть, режим стимуляции Другой");
    s.Study->PacingType = 0;
    EXPECT_EQ(PacemakerText(bridge), "Нет");
    EXPECT_EQ(BaseRhythmText(bridge), "");
}

} // namespace
