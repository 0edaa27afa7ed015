/*
 * Tests the debug log from the formatting of one line up to concurrent use. Lines are first
 * checked as plain strings, then through the shared log, whose files are read back as raw bytes.
 * The fixture points the log folder at a scratch directory and closes the log after each test,
 * because the log and the configuration are shared by the whole process. Debug mode has to be
 * switched on before the log is opened, or no file appears.
 */
#include "dvxlink/kit/debuglog.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/kit/config.h"
#include "dvxlink/scratch.h"

using namespace DVX;

namespace {

// The text against a pattern in which '#' stands for one decimal digit.
bool matches(std::string_view text, std::string_view pattern)
{
    // Equal lengths are required first, which also keeps the index below valid for both texts.
    if (text.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool ok = pattern[i] == '#' ? text[i] >= '0' && text[i] <= '9' : text[i] == pattern[i];
        if (!ok)
            return false;
    }
    return true;
}

constexpr std::string_view kStamp = "[##:##:##.###]";

std::string fileText(const std::filesystem::path& path)
{
    const auto bytes = ReadBytes(path);
    return { bytes.begin(), bytes.end() };
}

class DebugLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = ScratchFolder();
        // Reset comes before the path is set, because it empties the log path.
        Config().Reset();
        Config().SetLogPath(dir.string());
    }
    void TearDown() override
    {
        // Closed here so that an open file does not carry over into the next test.
        CloseDebugLog();
        Config().Reset();
    }

    std::vector<std::filesystem::path> logFiles() const
    {
        // Lists everything in the folder, so an empty result proves that no file of any name was
        // created.
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            files.push_back(e.path());
        return files;
    }

    std::filesystem::path dir;
};

} // namespace

TEST(DebugLogLine, StampFormatAndLineEnds)
{
    const auto line = LogLine("%t ComSupport: Port %s connected, elapsed time = %d ms", "ttyUSB0", 15);
    EXPECT_TRUE(matches(line, std::string(kStamp) + " ComSupport: Port ttyUSB0 connected, elapsed time = 15 ms\r\n"))
        << line;
    struct Case
    {
        const char* format;
        const char* expected;
    };
    // A line end is added only when the text has none: a carriage return in the middle already
    // counts as one.
    for (const auto& c : { Case { "done\n", "done\n" }, Case { "a\rb", "a\rb" }, Case { "plain", "plain\r\n" },
             Case { "100%% sure", "100% sure\r\n" } })
        EXPECT_EQ(LogLine(c.format), c.expected) << c.format;
    EXPECT_EQ(LogLine("%.2f V", 0.5), "0.50 V\r\n"); // a decimal point, whatever the locale
    // A text from outside passed as an argument is written as it is.
    EXPECT_EQ(LogLine("%s", "50% %n %s"), "50% %n %s\r\n");
    // Only a leading %t becomes a stamp; the second is written literally.
    EXPECT_TRUE(matches(LogLine("%t%t"), std::string(kStamp) + "%t\r\n")) << LogLine("%t%t");
}

TEST_F(DebugLogTest, NothingIsWrittenWithDebugModeOff)
{
    OpenDebugLog("Dvxlink");
    Log("%t line");
    LogHex("abc", 3);
    EXPECT_FALSE(DebugLog().IsOpen());
    EXPECT_TRUE(logFiles().empty());
}

TEST_F(DebugLogTest, SearchLogGetsLinesAndHexDumps)
{
    Config().SetDebugMode(true);
    OpenDebugLog("Dvxlink");
    ASSERT_TRUE(DebugLog().IsOpen());
    const auto files = logFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(matches(files[0].filename().string(), "Dvxlink-{########-######}.log")) << files[0].filename();
    EXPECT_EQ(DebugLog().Path(), files[0].string());

    Log("first %d", 1);
    // One byte more than a dump row of 32 holds, to force a second row.
    std::vector<std::uint8_t> bytes(33);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 8);
    LogHex(bytes.data(), bytes.size());
    // An empty dump must add nothing, not even a line end; the exact comparison below would show
    // it.
    LogHex(bytes.data(), 0);
    CloseDebugLog();
    Log("after close");

    std::string expected = "first 1\r\n";
    // Builds the full first row: two upper-case digits and a comma per byte, the comma also after
    // the last one.
    for (std::size_t i = 0; i < 32; ++i) {
        static const char* hex = "0123456789ABCDEF";
        expected += hex[bytes[i] >> 4];
        expected += hex[bytes[i] & 15];
        expected += ',';
    }
    expected += "\r\n00,\r\n"; // the 33rd byte, 32 x 8, wrapped to 0
    EXPECT_EQ(fileText(files[0]), expected);
}

TEST_F(DebugLogTest, ClosingWhileAnotherThreadWritesIsSafe)
{
    Config().SetDebugMode(true);
    OpenDebugLog("race");
    std::atomic<bool> stop { false };
    std::thread writer([&] {
        while (!stop)
            Log("%t line %d", 42);
    });
    // The log is closed and reopened under the running writer, so lines may be dropped in between
    // but must not be cut or mixed.
    for (int i = 0; i < 200; ++i) {
        CloseDebugLog();
        DebugLog().Open((dir / "race.log").string());
    }
    // The writer is stopped and joined before the last close, so nothing is still being written
    // when the files are read.
    stop = true;
    writer.join();
    CloseDebugLog();
    // Every line that reached a file is whole.
    for (const auto& path : logFiles()) {
        const auto text = fileText(path);
        std::string line(kStamp);
        line += " line 42\r\n";
        // A whole line is 14 characters of stamp plus 10 of text and line end, so the file size
        // must be a multiple of 24. This holds for an empty file too.
        ASSERT_EQ(text.size() % line.size(), 0u) << path;
        for (std::size_t at = 0; at < text.size(); at += line.size())
            EXPECT_TRUE(matches(std::string_view(text).substr(at, line.size()), line)) << path;
    }
}
