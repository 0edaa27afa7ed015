/*
 * Runs the disc writer against a small imitation of the system. Text files in a scratch folder
 * play the drive list and the mount table, and a shell script plays the xorriso program. The
 * script stores its arguments in a file and ends with a chosen exit code, so a test can check both
 * the command line and the reaction to success or failure. A configuration is built first, then
 * the writer from it, and the burn area is filled before a burn is asked for.
 */
#include "foundation/cdburn.h"

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/scratchfolder.h"

namespace fs = std::filesystem;

namespace {

class CdWriterTest : public ScratchFolderTest
{
protected:
    std::string text(const std::string& name, const std::string& content)
    {
        fs::create_directories(fs::path(path(name)).parent_path());
        std::ofstream(path(name)) << content;
        return path(name);
    }

    CdWriterConfig config(bool canWrite, const std::string& xorriso)
    {
        CdWriterConfig c;
        // The recorder is sr0, while the mount table names only sr1. The recorder therefore has no
        // mount point, and its paths start at the device name.
        c.DrivesInfoPath
            = text("info", std::string("drive name:\tsr0\nCan write CD-R:\t") + (canWrite ? "1" : "0") + "\n");
        c.MountsPath = text("mounts", "/dev/sda1 / ext4 rw 0 0\n/dev/sr1 /media/disc iso9660 ro 0 0\n");
        c.BurnAreaFolder = path("burn");
        c.Program = xorriso;
        return c;
    }

    std::string fakeXorriso(int exitCode)
    {
        // Each argument goes on a line of its own, so a search for two arguments joined by a line
        // break proves that they are neighbours. The file must also be made executable before it
        // can be run.
        const std::string p = text("bin/xorriso",
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + path("args") + "\"\nexit " + std::to_string(exitCode) + "\n");
        ::chmod(p.c_str(), 0755);
        return p;
    }
};

} // namespace

TEST_F(CdWriterTest, WithoutARecorderOnlyMountedDiscsAreCdPaths)
{
    const TCdWriter writer(config(false, fakeXorriso(0)));
    EXPECT_FALSE(writer.HasCdRecorder());
    EXPECT_EQ(writer.BurnAreaFolder(), path("burn") + "/");
    EXPECT_TRUE(writer.IsCdPath("/media/disc/Study/a.rsh")); // an iso9660 mount
    EXPECT_EQ(writer.CdPathRoot("/media/disc/Study/a.rsh"), "/media/disc/");
    // Shares the text "/media/disc" but not the folder: the mount point has to end at a path
    // separator.
    EXPECT_FALSE(writer.IsCdPath("/media/discs/a.rsh"));
    EXPECT_FALSE(writer.IsCdPath(path("burn") + "/Study/a.rsh")); // the area counts only while writing works
    std::string staged = path("burn") + "/Study/a.rsh";
    writer.MapBurnAreaPath(staged);
    EXPECT_EQ(staged, path("burn") + "/Study/a.rsh");
}

TEST_F(CdWriterTest, WithoutXorrisoNothingWrites)
{
    TCdWriter writer(config(true, path("bin/none")));
    EXPECT_FALSE(writer.HasCdRecorder());
    EXPECT_FALSE(writer.BurnStagedFiles());
}

TEST_F(CdWriterTest, StagedPathsMapToTheRecorderAndBurn)
{
    TCdWriter writer(config(true, fakeXorriso(0)));
    ASSERT_TRUE(writer.HasCdRecorder());
    const std::string area = writer.BurnAreaFolder();
    std::string staged = area + "Study/Иванов.rsh";
    EXPECT_TRUE(writer.IsCdPath(staged));
    fs::create_directories(area + "Study");
    writer.MapBurnAreaPath(staged);
    EXPECT_EQ(staged, "/dev/sr0/Study/Иванов.rsh"); // the blank disc is not mounted: its device is the root
    EXPECT_FALSE(fs::exists(area + "Study")); // the empty folder was removed
    EXPECT_TRUE(writer.IsCdPath(staged));
    EXPECT_EQ(writer.CdPathRoot(staged), "/dev/sr0/");
    std::string elsewhere = "/tmp" + area + "x.rsh"; // contains the area, does not begin with it
    writer.MapBurnAreaPath(elsewhere);
    EXPECT_EQ(elsewhere, "/tmp" + area + "x.rsh");

    text("burn/Study/Иванов.rsh", "study");
    EXPECT_TRUE(writer.BurnStagedFiles());
    EXPECT_FALSE(writer.IsBurning());
    EXPECT_FALSE(fs::exists(area + "Study")); // on the disc now, gone from the area
    std::ifstream args(path("args"));
    std::string all((std::istreambuf_iterator<char>(args)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("/dev/sr0\n"), std::string::npos);
    // The area folder is followed at once by "/", so its content lands in the root of the disc.
    EXPECT_NE(all.find(area + "\n/\n"), std::string::npos);

    TCdWriter failing(config(true, fakeXorriso(32)));
    text("burn/keep.rsh", "study");
    // The script ends with 32 here, and any staged file must outlive that.
    EXPECT_FALSE(failing.BurnStagedFiles());
    EXPECT_EQ(failing.LastBurnResult(), core::BurnResult::Failed);
    EXPECT_TRUE(fs::exists(area + "keep.rsh")); // kept for another try
}
