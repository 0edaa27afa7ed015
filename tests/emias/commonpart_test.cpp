/*
 * Checks the texts that make up the export's general block: labelled lines, durations, patient
 * data, code texts and the doctor's conclusion. The single text makers are called directly and
 * compared in their escaped form, where a line break is a backslash and an n. The whole block goes
 * through commonDescription, which parses the JSON, so there the same breaks are real newlines.
 * Each test builds its own study in memory, at 250 samples a second.
 */
#include "emias/commonpart.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "emiasstudy.h"

namespace {

using emiastest::EmiasCreator;
using emiastest::EmiasStudy;
using emiastest::kStart;
using namespace emias;

// The day counts from 5 March 2024, the date of kStart, so commonAt(1, 7, 0) is the next morning.
TDateTime commonAt(int day, int hour, int minute, int second = 0)
{
    return core::EncodeDateTime(2024, 3, 5 + day, hour, minute, second, 0);
}

std::string commonDescription(EmiasStudy& s)
{
    EmiasCreator creator(s);
    // The item comes with trailing commas, which JSON does not accept, so they are removed before
    // parsing.
    const QJsonObject item = emiastest::ParseDocument(RemoveTrailingCommas(creator.CommonItems())).object();
    EXPECT_EQ(item.value("type").toString(), "Common");
    EXPECT_EQ(item.value("title").toString(), "Общее");
    return item.value("item").toObject().value("description").toString().toStdString();
}

TEST(CommonPartTest, LinesAreLabelledAndEmptyValuesLeaveThemOut)
{
    EXPECT_EQ(LabelledLine("Рост пациента", "178"), "Рост пациента: 178\\n");
    EXPECT_EQ(LabelledLine("", "текст"), "текст\\n");
    EXPECT_EQ(LabelledLine("Рост пациента", ""), "");
}

TEST(CommonPartTest, DurationsDropSecondsAndPadMinutes)
{
    // 86759 seconds of samples are 24:05:59; the seconds are cut, not rounded up, and the hours
    // run on past 24.
    EXPECT_EQ(RecordedDurationText((24 * 3600 + 5 * 60 + 59) * 250LL), "24:05");
    EXPECT_EQ(RecordedDurationText(0), "0:00");
    // An end earlier than the start counts as the next morning, so a missing day step still gives
    // 8 hours.
    EXPECT_EQ(SleepDurationText(commonAt(0, 23, 0), commonAt(0, 7, 0)), "8:00");
    EXPECT_EQ(SleepDurationText(commonAt(0, 23, 0), commonAt(1, 7, 0)), "8:00");
    EXPECT_EQ(SleepDurationText(commonAt(0, 22, 30), commonAt(1, 6, 45)), "8:15");
    EXPECT_EQ(SleepDurationText(commonAt(0, 23, 0), commonAt(0, 23, 0)), "");
}

TEST(CommonPartTest, AnalysableTimeRunsFromTheFirstToTheLastBeat)
{
    EmiasStudy s(StudyKindChest);
    s.AddBeat(10 * 60 * 250);
    // The beats lie at 0:10:00 and 23:50:30; the 23:40:30 between them loses its seconds.
    s.AddBeat((23 * 3600 + 50 * 60 + 30) * 250);
    EXPECT_EQ(AnalysableTimeText(*s.Study, s.Study->Results.get(), s.Study->Pressure.get()), "23:40");

    EmiasStudy empty(0);
    EXPECT_EQ(AnalysableTimeText(*empty.Study, empty.Study->Results.get(), empty.Study->Pressure.get()), "0:00");
}

TEST(CommonPartTest, ASingleBloodPressureMeasurementCountsAMinute)
{
    EmiasStudy s(StudyKindOscillometric);
    s.AddMeasurements({ 9 * 60 });
    EXPECT_EQ(AnalysableTimeText(*s.Study, s.Study->Results.get(), s.Study->Pressure.get()), "0:01");
    EmiasStudy two(StudyKindOscillometric);
    // From 9:00 to 11:30 is 2:30: the minute given to a lone measurement is not added here.
    two.AddMeasurements({ 9 * 60, 11 * 60 + 30 });
    EXPECT_EQ(AnalysableTimeText(*two.Study, two.Study->Results.get(), two.Study->Pressure.get()), "2:30");
}

TEST(CommonPartTest, ThePatientBlockHoldsOnlyWhatIsGiven)
{
    EmiasStudy s(StudyKindChest);
    s.Study->SleepStart = commonAt(0, 23, 0);
    s.Study->SleepEnd = commonAt(1, 7, 0);
    // The leading newline is all that remains of the patient lines. Without a signal the end
    // equals the start.
    EXPECT_EQ(commonDescription(s),
        "\n"
        "Дата и время начала мониторирования: 05.03.2024 09:00\n"
        "Дата и время окончания мониторирования: 05.03.2024 09:00\n"
        "Длительность мониторирования: 0:00\n"
        "Время записи, пригодной для анализа: 0:00\n"
        "\n"
        "Время начала сна: 23:00\n"
        "Время окончания сна: 07:00\n"
        "Продолжительность сна: 8:00\n"
        "\n");
}

TEST(CommonPartTest, EveryPatientLineWithItsValueMaker)
{
    EmiasStudy s(StudyKindChest);
    TPatient& p = *s.Study->Patient;
    // Quotes here and the backslash in the policy must be escaped in the JSON, or parsing fails;
    // decoding brings them back.
    p.Name = "Петров \"Пётр\"";
    p.SetSex(2);
    p.BirthDate = core::EncodeDate(1961, 7, 14);
    p.SetHeight(170);
    p.SetWeight(65);
    p.Policy = "123\\456";
    p.SetNote("заметка");
    s.Study->Journal->SleepQuality = 4;
    s.Study->SleepStart = commonAt(0, 23, 0);
    s.Study->SleepEnd = commonAt(0, 23, 0);
    const std::string description = commonDescription(s);
    EXPECT_EQ(description.substr(0, description.find("Дата и время")),
        "Пациент: Петров \"Пётр\"\n"
        "Пол пациента: Женский\n"
        "Дата рождения: 14.07.1961\n"
        "Рост пациента: 170\n"
        "Вес пациента: 65\n"
        "Страховой полис: 123\\456\n"
        "Дополнительные сведения о пациенте: заметка\n"
        "\n");
    // Equal sleep times drop only the duration line; both clock times stay.
    EXPECT_TRUE(description.ends_with("Время начала сна: 23:00\nВремя окончания сна: 23:00\nКачество сна: Бессоница\n\n"))
        << description;
}

TEST(CommonPartTest, CodesGiveTheirTexts)
{
    EXPECT_EQ(SexText(1), "Мужской");
    EXPECT_EQ(SexText(0), "");
    EXPECT_EQ(SleepQualityText(1), "Полноценный сон");
    EXPECT_EQ(SleepQualityText(3), "Частые пробуждения");
    EXPECT_EQ(SleepQualityText(5), "");
    // The ends of the lists and codes far outside them.
    EXPECT_EQ(SexText(2), "Женский");
    EXPECT_EQ(SexText(3), "");
    EXPECT_EQ(SleepQualityText(4), "Бессоница");
    EXPECT_EQ(SexText(std::numeric_limits<std::int32_t>::min()), "");
    EXPECT_EQ(SleepQualityText(std::numeric_limits<std::int32_t>::max()), "");
    // 0.75 is a time of day with no whole days, so there is no date to show.
    EXPECT_EQ(BirthDateText(0.75), "");
    EXPECT_EQ(HeightText(0), "");
}

TEST(CommonPartTest, TheConclusionKeepsItsLineBreaksEscaped)
{
    EmiasStudy s(0);
    s.Study->Conclusion = "Первая\r\nвторая";
    EXPECT_EQ(DoctorDecisionText(s.Study.get()), "Первая\\r\\nвторая\\n");
    s.Study->Conclusion.clear();
    // Unlike LabelledLine, an empty conclusion still gives its closing line break.
    EXPECT_EQ(DoctorDecisionText(s.Study.get()), "\\n");
}

} // namespace
