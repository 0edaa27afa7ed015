#include "foundation/progressrules.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A progress window that records what it is told; it is visible once set up, hidden when
// finished, and its Cancel button is pressed by the test. Reports show by the rules under test.
struct FakeWindow : IProgress
{
    bool visible = false;
    bool cancel = false;
    int finishes = 0;
    std::string caption;
    std::vector<std::string> calls;
    std::vector<std::int32_t> values;
    TProgressRules rules;

    bool Report(std::int32_t step, std::int64_t done, std::int64_t total) override
    {
        return rules.Report(*this, step, done, total);
    }
    bool Visible() override { return visible; }
    void Open(const std::string& text, std::uint8_t mode, std::int8_t animation) override
    {
        caption = text;
        visible = true;
        calls.push_back("setup " + std::to_string(mode) + " " + std::to_string(animation));
    }
    void BeginStep(const std::string& text, std::int32_t share, std::int32_t divisor) override
    {
        calls.push_back(text + " " + std::to_string(share) + "/" + std::to_string(divisor));
    }
    void SetStepProgress(std::int32_t value) override { values.push_back(value); }
    bool Cancelled() override { return cancel; }
    void Finish() override
    {
        ++finishes;
        visible = false;
    }
};

TEST(FileProgressTest, SetsTheWindowUpOnceAndReportsPercent)
{
    struct Case
    {
        std::int32_t operation;
        const char* caption;
        const char* step;
        const char* setup;
    };
    const std::vector<Case> cases = {
        { 0, "Сохранение данных", "Сохранение файлов исследования 100/1", "setup 0 2" },
        { 1, "Экспорт данных", "Экспорт файлов исследования 100/1", "setup 0 2" },
        { 3, "Экспорт данных", "Буфферизация файлов исследования 20/1", "setup 1 2" },
        { 7, "Распаковка данных", "Распаковка файлов исследования 100/1", "setup 0 2" },
        { 9, "Экспорт данных", " 100/1", "setup 0 2" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        FakeWindow window;
        // Sizes past 32 bits, as a day-long signal has them.
        const std::int64_t total = 6'000'000'000;
        EXPECT_FALSE(window.Report(c.operation, total / 4, total));
        EXPECT_FALSE(window.Report(c.operation, total + 5, total));
        EXPECT_EQ(window.caption, c.caption);
        EXPECT_EQ(window.calls, (std::vector<std::string> { c.setup, c.step }));
        EXPECT_EQ(window.values, (std::vector<std::int32_t> { 25, 100 }));
    }
}

TEST(FileProgressTest, EmptyFileNeverMovesTheBarAndCancelStops)
{
    FakeWindow window;
    EXPECT_FALSE(window.Report(FileOperationSave, 0, 0));
    EXPECT_TRUE(window.values.empty());
    window.cancel = true;
    EXPECT_TRUE(window.Report(FileOperationSave, 50, 100));
    window.cancel = false;
    EXPECT_FALSE(window.Report(FileOperationLoad, 10, 100));
}

TEST(FileProgressTest, BurnStagesShareTheBar)
{
    // Set up by the routine itself: the writing stage takes the 20 left over.
    FakeWindow window;
    TProgressRules& progress = window.rules;
    EXPECT_FALSE(progress.BurnProgressCallback(window, 0, BurnStageWaiting));
    EXPECT_FALSE(progress.BurnProgressCallback(window, 10, BurnStageWriting));
    EXPECT_FALSE(progress.BurnProgressCallback(window, 60, BurnStageWriting));
    EXPECT_FALSE(progress.BurnProgressCallback(window, 100, BurnStageFinalising));
    EXPECT_FALSE(progress.BurnProgressCallback(window, 100, 0));
    EXPECT_EQ(window.caption, "Экспорт данных");
    EXPECT_EQ(window.calls,
        (std::vector<std::string> { "setup 1 2", "Ожидание готовности привода 1/1", "Запись файлов исследования 98/1",
            "Запись файлов исследования 78/1", "Финализация компакт-диска 1/1" }));
    EXPECT_EQ(progress.LeftOverShare(), 0);

    // After buffering the window is already up: the writing stage takes 78, and a report of the
    // writer goes the same way.
    FakeWindow buffered;
    buffered.visible = true;
    EXPECT_FALSE(buffered.Report(BurnStageWriting, 5, 100));
    EXPECT_EQ(buffered.calls, (std::vector<std::string> { "Запись файлов исследования 78/1" }));
    buffered.cancel = true;
    EXPECT_TRUE(buffered.rules.BurnProgressCallback(buffered, 6, BurnStageWriting));
}

TEST(StageProgressTest, StageProgressOpensItsOwnWindowOnlyWhenAlone)
{
    FakeWindow window;
    int pumped = 0;
    window.rules = TProgressRules([&pumped] { ++pumped; });
    bool cancel = false;
    // Alone: opens at the first report, closes at 100.
    cancel = window.Report(AnalysisStepClusters, 0, 100);
    cancel = window.Report(AnalysisStepClusters, 50, 100);
    cancel = window.Report(AnalysisStepClusters, 100, 100);
    EXPECT_EQ(window.caption, "Анализ ЭКГ");
    EXPECT_EQ(window.calls, (std::vector<std::string> { "setup 0 1", "Кластеризация 100/1" }));
    EXPECT_EQ(window.finishes, 1);
    EXPECT_EQ(pumped, 1);
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(cancel);
    // A first report at 40 % or more opens nothing.
    window.Report(AnalysisStepSt, 60, 100);
    EXPECT_EQ(window.calls.size(), 2u);
    // Inside a run (window open): moves the step only and passes the cancel flag on.
    window.visible = true;
    window.cancel = true;
    cancel = window.Report(AnalysisStepQt, 10, 100);
    cancel = window.Report(AnalysisStepQt, 100, 100);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(window.calls.size(), 2u);
    EXPECT_EQ(window.finishes, 1);
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.values, (std::vector<std::int32_t> { 0, 50, 100, 10, 100 }));
}

TEST(StageProgressTest, AStageWindowThatWasClosedIsNotOpenedAgainBeforeItsEnd)
{
    // The user cancelled the window a stage opened: it is hidden, and the stage's later reports
    // open no new one until the stage reaches 100; then the next stage may open one again.
    FakeWindow window;
    window.Report(AnalysisStepAlignment, 0, 100);
    window.visible = false;
    EXPECT_FALSE(window.Report(AnalysisStepAlignment, 10, 100));
    EXPECT_FALSE(window.Report(AnalysisStepAlignment, 100, 100));
    EXPECT_EQ(window.calls, (std::vector<std::string> { "setup 0 1", "Выравнивание базовой линии 100/1" }));
    window.Report(AnalysisStepPWave, 0, 100);
    EXPECT_EQ(window.calls.back(), "Выделение зубцов P 100/1");
}

TEST(ProgressStepsTest, CaptionsAndTextsOfTheSteps)
{
    const struct
    {
        std::int32_t step;
        const char* caption;
        const char* text;
    } cases[] = {
        { FileOperationPrepareCd, "Экспорт данных", "Подготовка к записи на компакт-диск" },
        { FileOperationImport, "Импорт данных", "Импорт файлов исследования" },
        { FileOperationLoad, "Загрузка данных", "Загрузка файлов исследования" },
        { FileOperationCompress, "Сжатие данных", "Сжатие файлов исследования" },
        { AnalysisStepPreliminary, "Анализ ЭКГ", "Предварительный анализ ЭКГ" },
        { AnalysisStepMarking, "Анализ ЭКГ", "Разметка ЭКГ" },
        { AnalysisStepRhythm, "Анализ ЭКГ", "Анализ ритма" },
        { AnalysisStepConversion, "Анализ ЭКГ", "Обработка ЭКГ" },
        { BurnStageWaiting, "Экспорт данных", "Ожидание готовности привода" },
        { 99, "Экспорт данных", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(ProgressCaption(c.step), c.caption);
        EXPECT_EQ(ProgressStepText(c.step), c.text);
    }
}

} // namespace
