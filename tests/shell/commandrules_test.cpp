// The numbers behind the study, undo and profile commands.
#include "shell/commandrules.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kHour = 900'000; // samples
constexpr std::int64_t kMinute = 15'000;

TEST(CommandRules, AFragmentIsOneIntervalOfAtLeastOneMinute)
{
    struct Case
    {
        std::vector<TSelectedInterval> selection;
        std::int64_t samples;
        bool saved;
    };
    const Case cases[] = {
        { {}, 0, false },
        { { { 1000, 1000 + 14'999 } }, 15'000, true },
        { { { 1000, 1000 + 14'998 } }, 14'999, false },
        { { { 0, 5'000'000 } }, 5'000'001, true },
        // Two intervals count as none, whatever their length.
        { { { 0, 100'000 }, { 200'000, 300'000 } }, 0, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FragmentSamples(c.selection), c.samples);
        EXPECT_EQ(FragmentLongEnough(FragmentSamples(c.selection)), c.saved) << c.samples;
    }
}

TEST(CommandRules, DaysOfASplitCountWholeHours)
{
    struct Case
    {
        std::int64_t length;
        std::int32_t days;
    };
    const Case cases[] = {
        { 24 * kHour + 59 * kMinute, 1 },
        { 25 * kHour, 2 },
        { 47 * kHour + 59 * kMinute, 2 },
        { 48 * kHour, 2 },
        { 49 * kHour, 3 },
        { 49 * kHour - 1, 2 },
        { 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitDayCount(c.length), c.days) << c.length;
}

TEST(CommandRules, TheSplitQuestionTakesTheWordFormOfTheCount)
{
    const std::string head = "Сохранить текущее многосуточное исследование как ";
    struct Case
    {
        std::int32_t days;
        const char* tail;
    };
    const Case cases[] = {
        { 2, "2 суточных исследования?" },
        { 3, "3 суточных исследования?" },
        { 5, "5 суточных исследований?" },
        { 11, "11 суточных исследований?" },
        { 12, "12 суточных исследований?" },
        { 14, "14 суточных исследований?" },
        { 21, "21 суточное исследование?" },
        { 22, "22 суточных исследования?" },
        { 111, "111 суточных исследований?" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitQuestion(c.days), head + c.tail);
}

TEST(CommandRules, UndoMovesOnlyToABeatOffTheStrip)
{
    EXPECT_FALSE(UndoMovesView(-1, 100, 200)) << "nothing restored";
    EXPECT_FALSE(UndoMovesView(100, 100, 200));
    EXPECT_FALSE(UndoMovesView(200, 100, 200));
    EXPECT_TRUE(UndoMovesView(99, 100, 200));
    EXPECT_TRUE(UndoMovesView(201, 100, 200));
    EXPECT_TRUE(UndoMovesView(0, 100, 200));
}

TEST(CommandRules, TheProfileDialogReanalysesOnlyWhenItSavedWithAStudyOpen)
{
    struct Case
    {
        int result;
        bool saved;
        bool clustering;
        bool loaded;
        TProfileDialogEffects effects;
    };
    const Case cases[] = {
        { 2, true, true, true, { false, false, false } },
        { 1, false, true, true, { true, false, false } },
        { 1, true, false, true, { true, true, false } },
        { 1, true, true, true, { true, true, true } },
        { 1, true, true, false, { true, false, false } },
    };
    for (const Case& c : cases) {
        const TProfileDialogEffects e = ProfileDialogEffects(c.result, c.saved, c.clustering, c.loaded);
        EXPECT_EQ(e.SelectProfile, c.effects.SelectProfile);
        EXPECT_EQ(e.Reanalyse, c.effects.Reanalyse);
        EXPECT_EQ(e.Recluster, c.effects.Recluster);
    }
}

TEST(CommandRules, LoadAndSaveTextsFollowTheCode)
{
    EXPECT_EQ(StudyLoadErrorText(-1), "Недостаточно памяти для загрузки исследования");
    EXPECT_EQ(StudyLoadErrorText(-2), "Файлы исследования имеют некорректный формат");
    for (const std::int32_t code : { -3, -4, -5, -99, 7 })
        EXPECT_EQ(StudyLoadErrorText(code), "Ошибка загрузки файлов исследования") << code;
    EXPECT_EQ(StudySaveErrorText(-4, false), "Недостаточно места на диске для сохранения исследования");
    EXPECT_EQ(StudySaveErrorText(-4, true), "Недостаточно места на диске для сохранения файлов исследования");
    EXPECT_EQ(StudySaveErrorText(-5, true), "Ошибка сохранения файлов исследования");
    EXPECT_EQ(StudySaveErrorText(-5, false), "Ошибка сохранения файлов исследования");
}

} // namespace
