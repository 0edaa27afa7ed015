/*
 * Checks the texts, choice lists and rules behind the editing of a study's patient data, without
 * any window. A study is loaded into a plain set of values, the values are changed through their
 * choice lists, and storing them writes them back. A choice list holds coded items and a selected
 * index, where -1 means nothing chosen and the caller's fallback value is used instead. Some lists
 * carry a placeholder item that must be taken away when the list opens and settled when it closes.
 * The remaining tests cover the name check, the reanalysis warning, the interval grid and the
 * steps of the collapsing window.
 */
#include "dialogs/studybase/patdatamodel.h"

#include <gtest/gtest.h>

#include "patdatastudy.h"
#include "core/datetime.h"
#include "study/research/research.h"
#include "support/studybuilder.h"

namespace {

using patdatatest::at;
using patdatatest::fillStudy;
using testsupport::BuiltStudy;

} // namespace

// Runs each kind against four lead counts. When several system bits are set, one wins: twelve
// leads together with chest reads as chest. A kind without ECG bits gives "Нет" whatever the
// count.
TEST(PatDataTexts, LeadSystemTextNamesTheCountAndTheFirstSystemBit)
{
    struct Case
    {
        std::uint32_t kind;
        std::array<const char*, 4> texts; // for 0, 1, 3 and 12 leads
    } cases[] = {
        { StudyKindChest,
            { "0 грудное отведение", "1 грудное отведение", "3 грудных отведения", "12 грудных отведений" } },
        { StudyKindOrthogonal,
            { "0 ортогональное отведение", "1 ортогональное отведение", "3 ортогональных отведения",
                "12 ортогональных отведений" } },
        { StudyKindEasi,
            { "0 отведение в системе EASI", "1 отведение в системе EASI", "3 отведения в системе EASI",
                "12 отведений в системе EASI" } },
        { StudyKindTwelveLeads,
            { "0 стандартное отведение", "1 стандартное отведение", "3 стандартных отведения",
                "12 стандартных отведений" } },
        { 0x2000, { "0 отведение", "1 отведение", "3 отведения", "12 отведений" } }, // Einthoven
        { StudyKindUnnamedLeads, { "0 отведение", "1 отведение", "3 отведения", "12 отведений" } },
        { StudyKindTwelveLeads | StudyKindChest,
            { "0 грудное отведение", "1 грудное отведение", "3 грудных отведения", "12 грудных отведений" } },
        { StudyKindOscillometric | StudyKindRheogram, { "Нет", "Нет", "Нет", "Нет" } },
    };
    // Same order as the four texts of each case, since one index runs over both. The counts 0 and
    // 1 share the singular form.
    const std::array<std::int32_t, 4> leads { 0, 1, 3, 12 };
    for (const Case& c : cases)
        for (std::size_t i = 0; i < leads.size(); ++i)
            EXPECT_EQ(LeadSystemText(c.kind, leads[i]), c.texts[i]) << c.kind << " " << leads[i];
    // Not the Russian plural: 21 and 22 leads keep the many-form.
    EXPECT_EQ(LeadSystemText(StudyKindChest, 21), "21 грудных отведений");
    // The few-form still holds at 4, as it does at 3.
    EXPECT_EQ(LeadSystemText(StudyKindChest, 4), "4 грудных отведения");
}

// The first argument says whether there is a pacer channel: at 0 the channel count is ignored. A
// count of 0 is shown as 1, and from 2 on the word keeps one form, even for 5.
TEST(PatDataTexts, PacerChannelAndOtherSignals)
{
    EXPECT_EQ(PacerChannelText(0, 2), "Нет");
    EXPECT_EQ(PacerChannelText(1, 0), "Есть, 1 канал");
    EXPECT_EQ(PacerChannelText(1, 1), "Есть, 1 канал");
    EXPECT_EQ(PacerChannelText(1, 2), "Есть, 2 канала");
    EXPECT_EQ(PacerChannelText(2, 5), "Есть, 5 канала");

    // k is the number of parts to show, and the wording shortens as it grows. The rheogram reads
    // "Реопневмограмма" for k of 1 and 2, "Реограмма" for 3 and "Рео" from 4 on. The order of the
    // parts is the same in each case, and the blood pressure kinds all give one "АД" part.
    struct Case
    {
        std::uint32_t kind;
        bool screening;
        const char* text;
    } cases[] = {
        { StudyKindChest, false, "Нет" },
        // k = 1: every part in its long form.
        { StudyKindOscillometric, false, "Мониторирование АД" },
        { 0, true, "Скрининг-диагностика" },
        { StudyKindRheogram, false, "Реопневмограмма" },
        { StudyKindRespiration, false, "Дыхание" },
        { StudyKindMotion, false, "Движение пациента" },
        { StudyKindSpO2, false, "SpO2" },
        // k = 2.
        { StudyKindAuscultatory | StudyKindRheogram, false, "АД, Реопневмограмма" },
        { StudyKindMotion, true, "Скрининг, Движение" },
        // k = 3.
        { StudyKindOscillometric | StudyKindRheogram, true, "АД, Скрининг, Реограмма" },
        // k = 4 and all six.
        { StudyKindOscillometric | StudyKindRheogram | StudyKindMotion, true, "АД, Скрининг, Рео, Движение" },
        { StudyKindBp | StudyKindRheogram | StudyKindRespiration | StudyKindMotion | StudyKindSpO2, true,
            "АД, Скрининг, Рео, Дыхание, Движение, SpO2" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(OtherSignalsText(c.kind, c.screening), c.text) << c.text;
}

TEST(PatDataTexts, EndStatusAndInitialisation)
{
    EXPECT_EQ(EndStatusText(0, false), "Штатное завершение");
    // The code sits in the upper 16 bits, so 255 is shifted into place. With false as the second
    // argument even this code reads as a normal end.
    EXPECT_EQ(EndStatusText(255u << 16, false), "Штатное завершение");
    EXPECT_EQ(EndStatusText(0x12, true), "Неизвестно"); // the low half is the recorder type
    EXPECT_EQ(EndStatusText((16u << 16) | 0x12, true), "Заполнение памяти");
    // A code without a text of its own is shown by number: 42 << 16 gives back 42.
    EXPECT_EQ(EndStatusText(42u << 16, true), "Код 42");
    EXPECT_EQ(InitTimeText(0), "Не выполнялась");
    // 0.75 is a time of day, 18:00, with no date part, so it counts as not set just like 0.
    EXPECT_EQ(InitTimeText(0.75), "Не выполнялась");
    EXPECT_EQ(InitTimeText(core::EncodeDateTime(2024, 3, 4, 18, 5, 0, 0)), "04.03.2024 18:05:00");
}

TEST(PatDataLists, LeadSystemItemsFollowTheLeadCount)
{
    // Takes the codes in list order, so the checks cover which systems are offered and also how
    // they are sorted.
    const auto values = [](const TChoiceList& list) {
        std::vector<std::int32_t> out;
        for (const TCodedText& item : list.Items)
            out.push_back(item.Code);
        return out;
    };
    EXPECT_EQ(values(LeadSystemChoices(StudyKindChest, 1)), (std::vector<std::int32_t> { 1 }));
    EXPECT_EQ(values(LeadSystemChoices(StudyKindChest, 2)), (std::vector<std::int32_t> { 1, 8192 }));
    // Three leads offer the widest choice here. With fewer leads, or with 8 or 12, the systems
    // that do not suit the count drop out.
    EXPECT_EQ(values(LeadSystemChoices(StudyKindChest, 3)), (std::vector<std::int32_t> { 1, 4096, 2, 8192 }));
    EXPECT_EQ(values(LeadSystemChoices(StudyKindTwelveLeads, 8)), (std::vector<std::int32_t> { 4, 1 }));
    EXPECT_EQ(values(LeadSystemChoices(StudyKindTwelveLeads, 12)), (std::vector<std::int32_t> { 4 }));
    // This is an index, not a code. In the list 1, 4096, 2, 8192 the orthogonal system, code 2,
    // happens to stand at index 2 as well.
    EXPECT_EQ(LeadSystemChoices(StudyKindOrthogonal, 3).Selected, 2);
    // Bits the list cannot show bring the placeholder up, selected.
    for (const std::uint32_t kind : { StudyKindUnnamedLeads, StudyKindOrthogonal | StudyKindEasi }) {
        // Neither unnamed leads nor two systems at once match a single item. The four items for
        // three leads get the placeholder as a fifth, at index 4.
        const TChoiceList list = LeadSystemChoices(kind, 3);
        ASSERT_EQ(list.Items.size(), 5u);
        EXPECT_EQ(list.Items.back(), (TCodedText { "Уточните тип отведений...", 8 }));
        EXPECT_EQ(list.Selected, 4);
    }
}

// The placeholder goes away on drop-down and comes back on close-up only when nothing was chosen.
TEST(PatDataLists, PlaceholdersAreNeverAChoice)
{
    TChoiceList list = LeadSystemChoices(StudyKindUnnamedLeads, 3);
    // Opening the list removes the selected item, so nothing is selected and the value comes from
    // the fallback. The placeholder's own code is passed as that fallback, so the value stays 8
    // throughout.
    PlaceholderDropDown(list, kLeadSystemPlaceholder);
    EXPECT_EQ(list.Items.size(), 4u);
    EXPECT_EQ(list.Selected, -1);
    EXPECT_EQ(list.SelectedValue(kLeadSystemPlaceholder), 8);
    PlaceholderCloseUp(list, kLeadSystemPlaceholder, kLeadSystemPlaceholderText);
    // Compares the whole list: opening and closing without a choice must leave it exactly as it
    // was first built.
    EXPECT_EQ(list, LeadSystemChoices(StudyKindUnnamedLeads, 3));

    PlaceholderDropDown(list, kLeadSystemPlaceholder);
    list.Selected = 2; // the user picks "Ортогональные отведения"
    PlaceholderCloseUp(list, kLeadSystemPlaceholder, kLeadSystemPlaceholderText);
    EXPECT_EQ(list.Items.size(), 4u);
    // The fallback 8 is not used here, since a real item is selected; the 2 is that item's code.
    EXPECT_EQ(list.SelectedValue(8), 2);

    // A pacing type of -1 or above 22 shows the placeholder; its value is -1.
    for (const std::int32_t type : { -1, 23, 1000 }) {
        // The types 0 to 22 make 23 items, and the placeholder is the 24th.
        const TChoiceList pace = PacingChoices(type);
        EXPECT_EQ(pace.Items.size(), 24u) << type;
        EXPECT_EQ(pace.Items[static_cast<std::size_t>(pace.Selected)].Text, "Есть, уточните тип стимуляции...");
        // The fallback is 0 on purpose: getting -1 shows that the value comes from the selected
        // placeholder and not from the fallback.
        EXPECT_EQ(pace.SelectedValue(0), -1) << type;
    }
    TChoiceList pace = PacingChoices(0);
    EXPECT_EQ(pace.Items.size(), 23u);
    // Type 0 is a real choice, not a missing one, so 0 must come back although the fallback is -1.
    EXPECT_EQ(pace.SelectedValue(-1), 0);
    PlaceholderDropDown(pace, kPacingPlaceholder); // nothing to take away
    EXPECT_EQ(pace.SelectedValue(-1), 0);

    // The sleep quality's "Не определено" lives only while the list is open, and choosing it
    // leaves nothing chosen.
    TChoiceList sleep = SleepQualityChoices(3);
    EXPECT_EQ(sleep.SelectedValue(0), 3);
    // Works the other way round from the placeholder lists: opening adds an item at the end and
    // closing takes it away again.
    UndefinedDropDown(sleep);
    ASSERT_EQ(sleep.Items.size(), 5u);
    EXPECT_EQ(sleep.Items.back().Text, "Не определено");
    sleep.Selected = 4;
    UndefinedCloseUp(sleep);
    EXPECT_EQ(sleep.Items.size(), 4u);
    // The chosen item vanished on closing, which leaves no selection, so the fallback 0 is
    // returned.
    EXPECT_EQ(sleep.SelectedValue(0), 0);
    UndefinedDropDown(sleep);
    sleep.Selected = 1;
    UndefinedCloseUp(sleep);
    // Index 1 gives code 2, because the sleep qualities start at 1 and not at 0.
    EXPECT_EQ(sleep.SelectedValue(0), 2);
}

// ECG quality is clamped to 0..2 and is the index itself. Sleep quality is clamped to 0..4 and
// lies one above its index, so a stored 9 becomes 4 and selects 3, while 0 and below select
// nothing.
TEST(PatDataLists, QualitiesSelectTheirClampedItems)
{
    struct Case
    {
        std::int32_t stored;
        int ecg;
        int sleep;
    } cases[] = { { -3, 0, -1 }, { 0, 0, -1 }, { 1, 1, 0 }, { 2, 2, 1 }, { 4, 2, 3 }, { 9, 2, 3 } };
    for (const Case& c : cases) {
        EXPECT_EQ(EcgQualityChoices(c.stored).Selected, c.ecg) << c.stored;
        EXPECT_EQ(SleepQualityChoices(c.stored).Selected, c.sleep) << c.stored;
    }
}

// Loads a filled study, stores the values into a second one and compares both. A field forgotten
// in loading or in storing shows up as a difference.
TEST(PatDataStore, EveryFieldRoundTrips)
{
    BuiltStudy source;
    fillStudy(*source.Study);
    const TPatDataValues values = LoadPatData(*source.Study);
    EXPECT_EQ(values.Name, "Петров Иван Сергеевич");
    EXPECT_EQ(values.Sex, 2);
    EXPECT_EQ(values.EcgType.SelectedValue(0), 2);
    EXPECT_EQ(values.Pace.SelectedValue(0), 7);
    EXPECT_EQ(values.EcgQuality.Selected, 1);
    EXPECT_EQ(values.SleepQuality.SelectedValue(0), 3);
    EXPECT_NEAR(values.SleepStart, at(23, 15), 1e-9); // the time of day alone
    EXPECT_NEAR(values.SleepEnd, at(6, 45), 1e-9);
    EXPECT_EQ(values.Intervals.size(), 2u);

    BuiltStudy target;
    // The return value tells whether the birth date changed, so the same values give true on the
    // first store and false on the second.
    EXPECT_TRUE(StorePatData(values, *target.Study)); // the birth date was none
    TResearch& t = *target.Study;
    const TResearch& s = *source.Study;
    // Compares what the pointers lead to; the two studies own separate patients and journals.
    EXPECT_EQ(*t.Patient, *s.Patient);
    EXPECT_EQ(*t.Journal, *s.Journal);
    EXPECT_EQ(t.Kind, s.Kind);
    EXPECT_EQ(t.PacingType, 7);
    EXPECT_EQ(t.EcgQuality, 1);
    EXPECT_DOUBLE_EQ(t.StartTime, s.StartTime);
    EXPECT_EQ(t.SleepStart, values.SleepStart);
    EXPECT_EQ(t.SleepEnd, values.SleepEnd);
    EXPECT_EQ(LoadPatData(t), values);
    // Stored again unchanged, nothing moves and the birth date counts as the same.
    EXPECT_FALSE(StorePatData(values, t));
    EXPECT_EQ(LoadPatData(t), values);
}

TEST(PatDataStore, UnchosenListsStoreTheirPlaceholdersValues)
{
    BuiltStudy built;
    TResearch& study = *built.Study;
    TPatDataValues values = LoadPatData(study);
    values.Name = "Иванов";
    values.EcgType.Selected = -1;
    values.Pace.Selected = -1;
    values.SleepQuality.Selected = -1;
    // Set to something other than 0 first, so that the 0 found later must have been written by the
    // store.
    study.Journal->SleepQuality = 2;
    StorePatData(values, study);
    // The mask keeps just the lead system bits, so other bits of the kind cannot disturb the
    // check.
    EXPECT_EQ(study.Kind & StudyKindEcg, StudyKindUnnamedLeads);
    EXPECT_EQ(study.PacingType, -1);
    EXPECT_EQ(study.Journal->SleepQuality, 0);

    // "Не определено" chosen stores 0 as well.
    values.Pace = PacingChoices(0);
    UndefinedDropDown(values.SleepQuality);
    // Index 4 exists only while the list is open: four qualities and the added item after them.
    values.SleepQuality.Selected = 4;
    UndefinedCloseUp(values.SleepQuality);
    study.Journal->SleepQuality = 2;
    StorePatData(values, study);
    EXPECT_EQ(study.Journal->SleepQuality, 0);
    EXPECT_EQ(study.PacingType, 0);
}

TEST(PatDataStore, AStudyWithoutEcgKeepsItsLeadSystemPacingAndQuality)
{
    BuiltStudy built;
    TResearch& study = *built.Study;
    patdatatest::makeBpOnly(study);
    const TPatDataValues values = LoadPatData(study);
    // Without ECG the lists are empty, which is a different state from a filled list with nothing
    // chosen.
    EXPECT_TRUE(values.EcgType.Items.empty());
    EXPECT_TRUE(values.Pace.Items.empty());
    EXPECT_EQ(values.EcgQuality.Selected, -1);
    const TPatSummary summary = PatSummaryTexts(study);
    EXPECT_EQ(summary[0], "Нет");
    EXPECT_EQ(summary[1], "Нет");
    EXPECT_EQ(summary[2], "Мониторирование АД");
    for (const std::uint32_t code : { 0u, 255u }) {
        // The end code belongs in the upper half of the word, hence the shift by 16. Both codes
        // must read as a normal end for this study.
        study.Journal->RecorderWord = code << 16;
        EXPECT_EQ(PatSummaryTexts(study)[5], "Штатное завершение") << code;
    }
    StorePatData(values, study);
    EXPECT_EQ(study.Kind, StudyKindOscillometric);
    // The empty list must not be stored as "nothing chosen": that would overwrite the 7 with -1,
    // as the test before this one shows for a study with ECG.
    EXPECT_EQ(study.PacingType, 7);
    EXPECT_EQ(study.EcgQuality, 2);
    EXPECT_EQ(ReanalysisWarning(study, values), "");
}

// Blanks and tabs alone count as no name. A slash or braces are refused, while dots and inner
// spaces pass; an empty result means the name is accepted.
TEST(PatDataStore, NameChecks)
{
    struct Case
    {
        const char* name;
        const char* error;
    } cases[] = {
        { "", "Введите фамилию пациента" },
        { "  \t ", "Введите фамилию пациента" },
        { "Иванов/Петров", "Некорректная фамилия пациента" },
        { "Иванов {И}", "Некорректная фамилия пациента" },
        { "Иванов И. И.", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PatNameError(c.name), c.error) << c.name;
}

TEST(PatDataStore, OneReanalysisWarningForPacingAndQuality)
{
    BuiltStudy built;
    TResearch& study = *built.Study;
    // The warning depends on analysed complexes being there, so without them the cases below would
    // compare against an empty text.
    ASSERT_GT(study.Results->Complexes.Count(), 0);
    study.PacingType = 0;
    study.EcgQuality = 0;
    struct Case
    {
        std::int32_t pacing;
        int quality;
        const char* text;
    } cases[] = {
        { 0, 0, "" },
        { 5, 0, "Вы должны провести повторный анализ ЭКГ для учета особенностей кардиостимулятора" },
        { 0, 2, "Вы должны провести повторный анализ ЭКГ для учета качества записи ЭКГ" },
        { 5, 1,
            "Вы должны провести повторный анализ ЭКГ для учета особенностей кардиостимулятора и качества записи "
            "ЭКГ" },
    };
    for (const Case& c : cases) {
        // Loaded afresh for each case, so the choices of one case do not carry over into the next.
        // The study itself stays unchanged, as the warning compares the values with it before they
        // are stored.
        TPatDataValues values = LoadPatData(study);
        values.Pace.SelectValue(c.pacing);
        values.EcgQuality.Selected = c.quality;
        EXPECT_EQ(ReanalysisWarning(study, values), c.text);
    }
    // Nothing analysed: nothing to warn about.
    study.Results->Complexes.Clear();
    // The same two changes would give the joined warning if complexes were still there.
    TPatDataValues values = LoadPatData(study);
    values.Pace.SelectValue(5);
    values.EcgQuality.Selected = 2;
    EXPECT_EQ(ReanalysisWarning(study, values), "");
}

// The row count is the largest of 8, the current number of rows and the number of intervals: (8,
// 10) grows to 10 and (10, 3) stays at 10.
TEST(PatDataIntervals, RowsGrowButNeverShrinkAndRecorderIntervalsStay)
{
    EXPECT_EQ(IntervalGridRows(8, 0), 8);
    EXPECT_EQ(IntervalGridRows(0, 3), 8);
    EXPECT_EQ(IntervalGridRows(8, 10), 10);
    EXPECT_EQ(IntervalGridRows(10, 3), 10);
    EXPECT_EQ(IntervalText({ at(9, 5), at(17, 30), 0 }), "09:05:00 - 17:30:00");

    // Only the first interval has a frequency other than 0, which marks it as one that cannot be
    // deleted.
    std::vector<TInterval> intervals { { at(8, 0), at(9, 0), 15 }, { at(10, 0), at(11, 0), 0 },
        { at(12, 0), at(13, 0), 0 } };
    EXPECT_FALSE(IntervalDeletable(intervals, 0));
    EXPECT_EQ(DeleteIntervalAt(intervals, 0), -1);
    // An index just past the end or below 0 is refused with -1, as is a protected row, and the
    // intervals stay untouched.
    EXPECT_EQ(DeleteIntervalAt(intervals, 3), -1);
    EXPECT_EQ(DeleteIntervalAt(intervals, -1), -1);
    EXPECT_EQ(intervals.size(), 3u);
    EXPECT_EQ(DeleteIntervalAt(intervals, 2), 1); // the current row moves back to the last
    // After this only the protected interval is left, and its row becomes the current one.
    EXPECT_EQ(DeleteIntervalAt(intervals, 1), 0);
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_EQ(intervals[0].Frequency, 15);
}

// The height moves by 16 between 414 and 531, and the extra height shifts both limits, so 20 gives
// 434 to 551. A step that would pass a limit stops on it: 428 - 16 = 412 becomes 414, and 518 + 16
// = 534 becomes 531. Landing exactly on a limit, as 430 - 16 = 414 does, also counts as done.
TEST(PatDataCollapse, TicksStepSixteenPixelsAndStopAtTheLimits)
{
    struct Case
    {
        int height;
        int direction;
        int extra;
        int next;
        bool done;
    } cases[] = {
        { 531, -1, 0, 515, false },
        { 428, -1, 0, 414, true },
        { 430, -1, 0, 414, true },
        { 414, 1, 0, 430, false },
        { 518, 1, 0, 531, true },
        { 551, -1, 20, 535, false },
        { 538, 1, 20, 551, true },
        { 438, -1, 20, 434, true },
    };
    for (const Case& c : cases) {
        // Reset for each case, so a true left by the case before cannot pass for a result.
        bool done = false;
        EXPECT_EQ(CollapseTick(c.height, c.direction, c.extra, done), c.next) << c.height;
        EXPECT_EQ(done, c.done) << c.height;
    }
}
