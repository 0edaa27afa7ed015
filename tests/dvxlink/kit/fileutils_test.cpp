/*
 * Runs the file helpers on real files in a scratch folder: backup names and copies, temporary
 * files, deletion by mask, and the checks of the host program's name and callback. The backup
 * tests combine BackupExistingFile with the core writers, because the study file has to survive
 * both the backup and a failed write. They switch a setting shared by the whole process and turn
 * it off again at the end.
 */
#include "dvxlink/kit/fileutils.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "dvxlink/kit/config.h"
#include "dvxlink/scratch.h"
#include "core/fileio.h"

using namespace DVX;

namespace {

// The file x.<ext> of the bytes 1, 2, 3 in the folder, beside an older backup x.~<ext> of the byte 9.
std::filesystem::path fileWithOlderBackup(const std::filesystem::path& dir, const std::string& ext)
{
    // The different contents tell the two apart: a backup that still holds 9 was not renewed.
    const auto file = dir / ("x." + ext);
    WriteBytes(file, { 1, 2, 3 });
    WriteBytes(dir / ("x.~" + ext), { 9 });
    return file;
}

} // namespace

// The extension begins at the last dot after the last slash. So "/da.ta/x" has none and gets ".~",
// and in "x.tar.gz" only "gz" is marked.
TEST(FileUtils, BackupNamesAndExtensions)
{
    EXPECT_EQ(BackupFileName("/data/x.ecg"), "/data/x.~ecg");
    EXPECT_EQ(BackupFileName("/data/x"), "/data/x.~");
    EXPECT_EQ(BackupFileName("/da.ta/x"), "/da.ta/x.~");
    EXPECT_EQ(BackupFileName("x.tar.gz"), "x.tar.~gz");
    EXPECT_EQ(StripFileExt("/a.b/c.ecg"), "/a.b/c");
    EXPECT_EQ(StripFileExt("/a.b/c"), "/a.b/c");
    EXPECT_EQ(StripFileExt("c."), "c");
}

TEST(FileUtils, BackupOnlyWhenTheSettingIsOn)
{
    const auto dir = ScratchFolder();
    const auto file = fileWithOlderBackup(dir, "ecg");
    Config().SetBackupCopy(false);
    // True means that the caller may go on writing. It is also the answer when backups are off or
    // there is no file to back up.
    EXPECT_TRUE(BackupExistingFile(file.string()));
    EXPECT_TRUE(std::filesystem::exists(file));

    Config().SetBackupCopy(true);
    EXPECT_TRUE(BackupExistingFile(file.string()));
    EXPECT_EQ(ReadBytes(file), (std::vector<std::uint8_t> { 1, 2, 3 })); // never moved away
    // The new copy has replaced the older backup with its byte 9.
    EXPECT_EQ(ReadBytes(dir / "x.~ecg"), (std::vector<std::uint8_t> { 1, 2, 3 }));
    std::filesystem::remove(file);
    EXPECT_TRUE(BackupExistingFile(file.string())); // nothing there any more: nothing to do

    WriteBytes(dir / "x", { 4 });
    EXPECT_TRUE(BackupExistingFile((dir / "x").string()));
    EXPECT_EQ(ReadBytes(dir / "x.~"), (std::vector<std::uint8_t> { 4 }));
    Config().SetBackupCopy(false);
}

TEST(FileUtils, TheBackedUpFileKeepsItsNameUntilItsReplacementIsComplete)
{
    const auto dir = ScratchFolder();
    const auto file = fileWithOlderBackup(dir, "ad");
    Config().SetBackupCopy(true);
    ASSERT_TRUE(BackupExistingFile(file.string()));
    // A writer that fails before its rename leaves the study file as it was.
    {
        core::PartFile failed(file.string());
        ASSERT_GE(failed.Create(), 0);
        failed.Discard();
    }
    EXPECT_EQ(ReadBytes(file), (std::vector<std::uint8_t> { 1, 2, 3 }));
    // One that completes replaces it; the backup keeps the old bytes.
    ASSERT_TRUE(core::WriteFileAtomically(file.string(), std::vector<std::uint8_t> { 4, 5 }));
    EXPECT_EQ(ReadBytes(file), (std::vector<std::uint8_t> { 4, 5 }));
    EXPECT_EQ(ReadBytes(dir / "x.~ad"), (std::vector<std::uint8_t> { 1, 2, 3 }));
    // Two entries, x.ad and x.~ad, show that neither the discarded nor the completed write left a
    // partial file behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 2);
    // Something that is not a file is not backed up.
    std::filesystem::create_directory(dir / "y.ecg");
    EXPECT_FALSE(BackupExistingFile((dir / "y.ecg").string()));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "y.ecg"));
    Config().SetBackupCopy(false);
}

TEST(FileUtils, TempFilesAndMaskDeletion)
{
    const auto dir = ScratchFolder();
    // The folder may be given with or without a trailing slash.
    const auto a = TempFileName(dir.string()), b = TempFileName(dir.string() + "/");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(std::filesystem::path(a).parent_path(), dir);
    EXPECT_EQ(std::filesystem::path(a).filename().string().rfind("tmp", 0), 0u);
    // The call creates the file and does not merely choose a name, so the name is already taken
    // when the next one is requested.
    EXPECT_TRUE(std::filesystem::exists(a));
    // An empty folder name still yields a file. It was not requested in the scratch folder, so the
    // test removes it itself.
    const auto own = TempFileName("");
    ASSERT_FALSE(own.empty());
    EXPECT_TRUE(std::filesystem::exists(own));
    std::filesystem::remove(own);
    EXPECT_EQ(TempFileName((dir / "absent").string()), "");

    for (const char* name : { "s.ecg", "s.ad", "s.wvс", "t.ecg", "s[1].ecg" })
        WriteBytes(dir / name, { 0 });
    std::filesystem::create_directory(dir / "s.dir");
    // The three are s.ecg, s.ad and the s.wv file. In "s[1].ecg" the s is not followed by a dot,
    // and s.dir is a folder.
    EXPECT_EQ(DeleteMatchingFiles((dir / "s.*").string()), 3);
    EXPECT_TRUE(std::filesystem::exists(dir / "t.ecg"));
    EXPECT_TRUE(std::filesystem::exists(dir / "s.dir")); // only files
    EXPECT_EQ(DeleteMatchingFiles((dir / "s[1].ec?").string()), 1); // brackets stand for themselves
    // A folder that does not exist counts as no matches, not as an error.
    EXPECT_EQ(DeleteMatchingFiles((dir / "absent" / "*").string()), 0);
}

TEST(FileUtils, HostProgramNamesAndAuthentication)
{
    // Letter case does not matter, and the name may come without ".exe".
    for (const char* name : { "Holter.exe", "HOLTER.EXE", "pelmar.exe", "TonvixLite.exe", "holter" })
        EXPECT_TRUE(IsOwnProgramName(name)) << name;
    // The whole name has to match: "holter2" merely begins with a known name and is refused.
    for (const char* name : { "holter2", "test_dvxlink", "Holter" })
        EXPECT_EQ(IsOwnProgramName(name), std::string(name) == "Holter") << name;
    EXPECT_FALSE(IsHostOwnProgram()); // this test program
    EXPECT_FALSE(LibraryFolder().empty());

    EXPECT_TRUE(BpAuthCallback(nullptr, 5));
    // The callback returns the opposite of the closure's answer. For 5 the closure says true,
    // which also proves that its first argument was 0, and the callback gives false; for 6 it is
    // the other way round. Without a closure the result is true.
    const TAuthClosure accept = [](int first, int value) { return first == 0 && value == 5; };
    EXPECT_FALSE(BpAuthCallback(&accept, 5));
    EXPECT_TRUE(BpAuthCallback(&accept, 6));
    PumpMessages();
}
