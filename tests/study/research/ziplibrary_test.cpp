#include "study/research/ziplibrary.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/progress.h"
#include "support/reportrecorder.h"
#include "support/scratchfolder.h"

namespace {

class ZipLibraryTest : public ScratchFolderTest
{
};

TEST_F(ZipLibraryTest, ListTextQuotesOnlyWhatNeedsIt)
{
    EXPECT_EQ(ZipFileListText({}), "");
    EXPECT_EQ(ZipFileListText({ "/a/b.rsh", "/a/b.ecg" }), "/a/b.rsh;/a/b.ecg");
    EXPECT_EQ(
        ZipFileListText({ "/a b/c.rsh", "/q\"x/y;z.ecg", "/п/р.reo" }), "\"/a b/c.rsh\";\"/q\"\"x/y;z.ecg\";/п/р.reo");
}

// The program's loader finds the library by its historical name and the files it packs come
// back whole, named by their base names, however odd their paths.
TEST_F(ZipLibraryTest, PacksAndUnpacksThroughTheProgramsLoader)
{
    TZipLibrary zip;
    ASSERT_NE(zip.Module(), nullptr);
    ASSERT_NE(zip.CreateZip, nullptr);
    std::filesystem::create_directories(path("a \"b\";c"));
    const std::vector<uint8_t> one { 1, 2, 3 }, two { 4, 5 };
    const std::vector<std::string> files { writeFile("a \"b\";c/Иванов И.rsh", one), writeFile("x;y.ecg", two) };
    const std::string archive = path("study.zip");
    const auto pack = ZipParameters(nullptr, 6, 5);
    ASSERT_EQ(zip.CreateZip(archive.c_str(), ZipFileListText(files).c_str(), &pack), PackoraOk);

    std::array<char, PackoraNameBufferSize> name {};
    ASSERT_TRUE(zip.EnumerateZipItems(archive.c_str(), 0, name.data()));
    EXPECT_EQ(std::string(name.data()), "Иванов И.rsh");
    ASSERT_TRUE(zip.EnumerateZipItems(archive.c_str(), 1, name.data()));
    EXPECT_EQ(std::string(name.data()), "x;y.ecg");
    EXPECT_FALSE(zip.EnumerateZipItems(archive.c_str(), 2, name.data()));

    std::filesystem::create_directories(path("out"));
    const auto unpack = ZipParameters(nullptr, 7, 0);
    ASSERT_EQ(zip.ExtractZip(archive.c_str(), path("out").c_str(), &unpack), PackoraOk);
    EXPECT_EQ(readFile(path("out/Иванов И.rsh")), one);
    EXPECT_EQ(readFile(path("out/x;y.ecg")), two);
}

// The library's routine carries only an operation code: the binding leads its reports to the
// window, and only the window's stop becomes the library's cancel answer 1.
TEST(ZipProgress, TheRoutineReachesTheBoundWindowUnderTheOperationCode)
{
    using Entry = testsupport::ReportRecorder::Entry;
    void* const unpack = reinterpret_cast<void*>(static_cast<std::intptr_t>(FileOperationUnpack));
    EXPECT_EQ(TZipProgress(nullptr).Routine(), nullptr);

    testsupport::ReportRecorder window;
    bool stop = false;
    window.Answer = [&stop](const Entry&) { return stop; };
    TPackoraProgress routine = nullptr;
    {
        const TZipProgress bound(&window);
        routine = bound.Routine();
        ASSERT_NE(routine, nullptr);
        EXPECT_EQ(routine(6'000'000'000, 1'500'000'000, 0, 0, 0, 0, nullptr, nullptr, unpack), 0u);
        stop = true;
        EXPECT_EQ(routine(6'000'000'000, 3'000'000'000, 0, 0, 0, 0, nullptr, nullptr, unpack), 1u);
        {
            // An inner binding without a window hides the outer one until it ends.
            const TZipProgress none(nullptr);
            EXPECT_EQ(routine(100, 50, 0, 0, 0, 0, nullptr, nullptr, unpack), 0u);
        }
        EXPECT_EQ(routine(100, 60, 0, 0, 0, 0, nullptr, nullptr, unpack), 1u);
    }
    // Once the binding has ended, the routine goes on without reaching the window.
    EXPECT_EQ(routine(100, 70, 0, 0, 0, 0, nullptr, nullptr, unpack), 0u);
    EXPECT_EQ(window.Reports,
        (std::vector<Entry> { { FileOperationUnpack, 1'500'000'000, 6'000'000'000 },
            { FileOperationUnpack, 3'000'000'000, 6'000'000'000 }, { FileOperationUnpack, 60, 100 } }));
}

} // namespace
