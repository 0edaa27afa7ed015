/*
 * Checks how file and burn progress is turned into calls on a progress window. A fake window hands
 * out a set of callbacks and records what arrives through them, so a test can compare the
 * captions, the steps and the bar values. The window is set up by the first report if it is not
 * yet visible, and the work is then divided into steps that each take a share of the bar. The
 * program-wide callbacks use whichever view was installed last.
 */
#include "foundation/fileprogress.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A progress window that records what it is told; it is visible once set up, and its Cancel
// button is pressed by the test.
struct FakeWindow
{
    bool visible = false;
    bool cancel = false;
    std::string caption;
    std::vector<std::string> calls;
    std::vector<std::int32_t> values;

    TProgressView View()
    {
        // The callbacks hold a pointer to this window, so it must stay in place and outlive the
        // view. In return, a flag changed by the test takes effect at the next call.
        TProgressView v;
        v.IsVisible = [this] { return visible; };
        v.SetCaption = [this](const std::string& text) { caption = text; };
        v.Setup = [this](std::uint8_t mode, std::int8_t animation) {
            visible = true;
            calls.push_back("setup " + std::to_string(mode) + " " + std::to_string(animation));
        };
        v.BeginStep = [this](const std::string& text, std::int32_t share, std::int32_t divisor) {
            calls.push_back(text + " " + std::to_string(share) + "/" + std::to_string(divisor));
        };
        v.SetStepProgress = [this](std::int32_t value) { values.push_back(value); };
        v.Cancelled = [this] { return cancel; };
        return v;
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
    // Buffering, code 3, takes only 20 of the bar and sets the window up in mode 1, as burning
    // follows it. The unknown code 9 still gets a caption and a full step, but no step text.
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
        TFileProgress progress(window.View());
        // Sizes past 32 bits, as a day-long signal has them.
        const std::int64_t total = 6'000'000'000;
        // A quarter of 6,000,000,000 is 1,500,000,000, and times 100 that needs 64-bit arithmetic
        // to come out as 25. The next call reports more than the total and must stop at 100.
        EXPECT_EQ(progress.FileProgress(total, total / 4, c.operation), 0u);
        EXPECT_EQ(progress.FileProgress(total, total + 5, c.operation), 0u);
        EXPECT_EQ(window.caption, c.caption);
        // Two reports but one setup and one step: the second call only moves the bar.
        EXPECT_EQ(window.calls, (std::vector<std::string> { c.setup, c.step }));
        EXPECT_EQ(window.values, (std::vector<std::int32_t> { 25, 100 }));
    }
}

TEST(FileProgressTest, EmptyFileNeverMovesTheBarAndCancelStops)
{
    FakeWindow window;
    TFileProgress progress(window.View());
    // A total of 0 allows no percentage, so the bar is left alone instead of dividing by zero.
    EXPECT_EQ(progress.FileProgress(0, 0, FileOperationSave), 0u);
    EXPECT_TRUE(window.values.empty());
    window.cancel = true;
    // 1 tells the copy to stop, 0 to go on.
    EXPECT_EQ(progress.FileProgress(100, 50, FileOperationSave), 1u);

    // Through the program's routine, with the operation code in the context.
    SetProgressView(window.View());
    EXPECT_EQ(
        FileProgressCallback(100, 10, 100, 10, 0, 0, nullptr, nullptr, FileOperationContext(FileOperationLoad)), 1u);
    window.cancel = false;
    EXPECT_EQ(
        FileProgressCallback(100, 10, 100, 10, 0, 0, nullptr, nullptr, FileOperationContext(FileOperationLoad)), 0u);
    // An empty view takes the callbacks away before the window they point to is destroyed. A
    // report with no window must simply go on.
    SetProgressView({});
    EXPECT_EQ(FileProgressCallback(100, 10, 100, 10, 0, 0, nullptr, nullptr, nullptr), 0u);
}

TEST(FileProgressTest, BurnStagesShareTheBar)
{
    // Set up by the routine itself: the writing stage takes the 20 left over.
    FakeWindow window;
    TFileProgress progress(window.View());
    EXPECT_FALSE(progress.BurnProgress(0, BurnStageWaiting));
    EXPECT_FALSE(progress.BurnProgress(10, BurnStageWriting));
    EXPECT_FALSE(progress.BurnProgress(60, BurnStageWriting));
    EXPECT_FALSE(progress.BurnProgress(100, BurnStageFinalising));
    EXPECT_FALSE(progress.BurnProgress(100, 0));
    EXPECT_EQ(window.caption, "Экспорт данных");
    // The writing share is 78 plus the 20 that no buffering step has used, which gives 98. Using
    // it up is what brings the left-over share to 0.
    EXPECT_EQ(window.calls,
        (std::vector<std::string> { "setup 1 2", "Ожидание готовности привода 1/1", "Запись файлов исследования 98/1",
            "Запись файлов исследования 78/1", "Финализация компакт-диска 1/1" }));
    EXPECT_EQ(progress.LeftOverShare(), 0);

    // After buffering the window is already up: the writing stage takes 78.
    FakeWindow buffered;
    // A window that is already visible gets no second setup.
    buffered.visible = true;
    TFileProgress after(buffered.View());
    after.BurnProgress(5, BurnStageWriting);
    EXPECT_EQ(buffered.calls, (std::vector<std::string> { "Запись файлов исследования 78/1" }));
    buffered.cancel = true;
    EXPECT_TRUE(after.BurnProgress(6, BurnStageWriting));
    EXPECT_EQ(BurnProgressCallback(1, 0), 0);
}

} // namespace
