/*
 * Runs the program-wide log, and the LOG::TLogSupport object it hands out, against real files in a
 * scratch folder. OpenProgramLog creates a file named after the program and the time, ProgramLog
 * gives access to it while it is held, WriteProgramLog adds lines, and CloseProgramLog deletes the
 * file if it is still empty. That state outlives a single test, so the fixture closes the log
 * before the scratch folder goes. The last test drives TLogSupport directly to check what happens
 * to the current file when another is opened.
 */
#include "foundation/programlog.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/scratchfolder.h"
#include "support/systemtime.h"

namespace {

namespace fs = std::filesystem;

// A sorted set, because directory_iterator returns entries in no fixed order; only the last path
// component is kept.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class ProgramLogTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        // The folder is put in front of the file name as it stands, so it needs its own trailing
        // slash.
        m_logPath = m_dir.string() + "/";
    }
    void TearDown() override
    {
        // Also covers a test that a failed ASSERT ended early; for the others this is a second
        // close, which has to be harmless.
        CloseProgramLog();
        ScratchFolderTest::TearDown();
    }

    std::string m_logPath;
};

TEST(ProgramLogName, FormatsFolderNameAndTime)
{
    const SYSTEMTIME t = testsupport::SystemTime(2024, 3, 5, 9, 7, 3);
    EXPECT_EQ(ProgramLogFileName("/var/log/holter/", "holter", t), "/var/log/holter/holter-{20240305-090703}.log");
    EXPECT_EQ(ProgramLogFileName("", "Holter", t), "Holter-{20240305-090703}.log");
}

TEST_F(ProgramLogTest, NoLogWithoutALevel)
{
    for (const int level : { 0, -1 }) {
        OpenProgramLog("holter", level, m_logPath);
        EXPECT_EQ(ProgramLog(), nullptr);
    }
    EXPECT_TRUE(namesIn(m_dir).empty());
    CloseProgramLog();
}

TEST_F(ProgramLogTest, AnEmptyLogIsGoneAfterClosing)
{
    OpenProgramLog("holter", 1, m_logPath);
    ASSERT_NE(ProgramLog(), nullptr);
    ASSERT_TRUE(ProgramLog()->IsOpen());
    EXPECT_EQ(ProgramLog()->Flag(), 1);
    // Copied now, because ProgramLog() is null once the log is closed.
    const std::string path = ProgramLog()->Path();
    const std::set<std::string> names = namesIn(m_dir);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(*names.begin(), std::regex(R"(holter-\{\d{8}-\d{6}\}\.log)"))) << *names.begin();
    EXPECT_EQ(path, m_logPath + *names.begin());

    CloseProgramLog();
    EXPECT_EQ(ProgramLog(), nullptr);
    EXPECT_TRUE(namesIn(m_dir).empty());
}

TEST_F(ProgramLogTest, ALogWithAnyByteStays)
{
    OpenProgramLog("holter", 3, m_logPath);
    ASSERT_NE(ProgramLog(), nullptr);
    const std::string path = ProgramLog()->Path();
    // Writes through the bare handle, past WriteProgramLog, so one byte must be enough to keep the
    // file however it got there.
    ASSERT_EQ(::write(ProgramLog()->Handle(), "x", 1), 1);
    CloseProgramLog();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 1u);
}

TEST_F(ProgramLogTest, LinesGoToTheOpenLogWithTheirTime)
{
    WriteProgramLog("before any log"); // nowhere to go: nothing happens
    OpenProgramLog("holter", 1, m_logPath);
    ASSERT_NE(ProgramLog(), nullptr);
    const std::string path = ProgramLog()->Path();
    WriteProgramLog("Файл a.rsh не открыт, байт 66, поле checksum");
    WriteProgramLog("second");
    CloseProgramLog();
    WriteProgramLog("after closing");
    std::ifstream in(path);
    std::string first, second, third;
    ASSERT_TRUE(std::getline(in, first));
    ASSERT_TRUE(std::getline(in, second));
    // Exactly two lines: neither the text sent before opening nor the one sent after closing was
    // held back and written.
    EXPECT_FALSE(std::getline(in, third));
    EXPECT_TRUE(std::regex_match(first, std::regex(R"(\d\d:\d\d:\d\d Файл a\.rsh не открыт, байт 66, поле checksum)")))
        << first;
    EXPECT_TRUE(std::regex_match(second, std::regex(R"(\d\d:\d\d:\d\d second)"))) << second;
}

TEST_F(ProgramLogTest, EmptyFolderMeansTheWorkingFolder)
{
    const fs::path previous = fs::current_path();
    fs::current_path(m_dir);
    OpenProgramLog("holter", 1, "");
    ASSERT_NE(ProgramLog(), nullptr);
    const std::string path = ProgramLog()->Path();
    EXPECT_EQ(path.find('/'), std::string::npos);
    EXPECT_TRUE(fs::exists(path));
    CloseProgramLog();
    // The path is relative, so this check has to run before the working folder is changed back.
    EXPECT_FALSE(fs::exists(path));
    fs::current_path(previous);
}

TEST_F(ProgramLogTest, AFileThatCannotBeCreatedIsNotKept)
{
    OpenProgramLog("holter", 1, m_logPath + "no/such/folder/");
    // A failed open still leaves an object behind, so a non-null ProgramLog() is no proof of a
    // file; IsOpen() is. The requested level 1 is dropped too, and Flag() reads 0.
    ASSERT_NE(ProgramLog(), nullptr);
    EXPECT_FALSE(ProgramLog()->IsOpen());
    EXPECT_EQ(ProgramLog()->Handle(), LOG::TLogSupport::kInvalidHandle);
    EXPECT_EQ(ProgramLog()->Path(), "");
    EXPECT_EQ(ProgramLog()->Flag(), 0);
    CloseProgramLog();
    EXPECT_EQ(ProgramLog(), nullptr);
    EXPECT_TRUE(namesIn(m_dir).empty());
}

TEST_F(ProgramLogTest, OpenReplacesAndClosesThePreviousFile)
{
    const std::string first = m_logPath + "first.log";
    const std::string second = m_logPath + "second.log";
    // The temporary stream closes at the end of the statement, leaving 11 bytes that Open must cut
    // to 0.
    std::ofstream(second) << "old content";

    LOG::TLogSupport log;
    log.Open(first, 7);
    EXPECT_EQ(log.Path(), first);
    EXPECT_EQ(log.Flag(), 7);
    // Opening the next file closes the first one, which is empty and so deleted.
    log.Open(second, 1);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(log.Path(), second);
    EXPECT_EQ(fs::file_size(second), 0u);
    ASSERT_EQ(::write(log.Handle(), "abc", 3), 3);

    // A failed open still closes the current file first and leaves nothing open.
    log.Open(m_logPath + "missing/x.log", 1);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(log.Path(), "");
    EXPECT_EQ(fs::file_size(second), 3u);
    log.Close();
    EXPECT_EQ(namesIn(m_dir), (std::set<std::string> { "second.log" }));
}

} // namespace
