/*
 * Checks the listing of optical drives, the reading of the mount table and the burning of discs
 * through xorriso, with no drive or disc needed. The kernel's lists are written as scratch files,
 * and a shell script takes the program's place, so its printed lines and exit code decide the
 * result of a burn. Building the arguments and parsing progress lines are also tested alone, as
 * static calls.
 */
#include "core/xorriso.h"

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/reportrecorder.h"
#include "support/scratchfolder.h"

namespace fs = std::filesystem;

namespace {

class XorrisoTest : public ScratchFolderTest
{
protected:
    // The unnamed stream closes at the end of its statement, so the content is on disk before the
    // path is returned.
    std::string file(const std::string& name, const std::string& content)
    {
        const std::string p = (m_dir / name).string();
        std::ofstream(p) << content;
        return p;
    }

    // A stand-in for xorriso that records its arguments and prints what a write prints.
    std::string fakeProgram(const std::string& body)
    {
        // Each script is written to the same path and replaces the one before, so a runner has to
        // finish its burn before the next script is made.
        const std::string p
            = file("xorriso", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (m_dir / "args").string() + "\"\n" + body);
        ::chmod(p.c_str(), 0755);
        return p;
    }
};

} // namespace

TEST_F(XorrisoTest, DrivesFromTheKernelList)
{
    const std::string info = file("info",
        "CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\n"
        "drive name:\t\tsr1\tsr0\n"
        "drive speed:\t\t24\t24\n"
        "Can write CD-R:\t\t0\t1\n");
    const auto drives = core::ListOpticalDrives(info);
    ASSERT_EQ(drives.size(), 2u);
    // The kernel lists sr1 first, but the result is ordered by name, and the write flag must move
    // with its column: 0 belongs to sr1 and 1 to sr0.
    EXPECT_EQ(drives[0].Device, "/dev/sr0");
    EXPECT_TRUE(drives[0].CanWriteCd);
    EXPECT_EQ(drives[1].Device, "/dev/sr1");
    EXPECT_FALSE(drives[1].CanWriteCd);
    EXPECT_TRUE(core::ListOpticalDrives(file("empty", "")).empty());
    EXPECT_TRUE(core::ListOpticalDrives((m_dir / "missing").string()).empty());
    const auto odd = core::ListOpticalDrives(file("odd", "drive name:\t../etc\tsr2\n"));
    ASSERT_EQ(odd.size(), 1u); // a name that leaves /dev is not a drive
    EXPECT_EQ(odd[0].Device, "/dev/sr2");
}

TEST_F(XorrisoTest, MountTable)
{
    const auto mounts = core::ReadMounts(
        file("mounts", "/dev/sda1 / ext4 rw 0 0\n/dev/sr0 /media/user/DISC\\040ONE iso9660 ro 0 0\nbroken\n"));
    // The line "broken" has too few fields and is dropped, so three lines give two mounts. In this
    // table \040 is the octal code of a space.
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[1].MountPoint, "/media/user/DISC ONE");
    EXPECT_EQ(core::MountPointOf("/dev/sr0", mounts), "/media/user/DISC ONE");
    EXPECT_EQ(core::MountPointOf("/dev/sr9", mounts), "");
}

TEST(XorrisoArguments, NewSessionWithAnArgumentList)
{
    const auto args = core::XorrisoRunner::BurnArguments(
        "/dev/sr0", { { "/tmp/burn/", "/" }, { "/tmp/Иванов -x.rsh", "Study/Иванов -x.rsh" } }, "holter 2025!");
    // A target without a leading slash gets one, and the volume name is put in capitals with the
    // space and the exclamation mark turned into underscores.
    const std::vector<std::string> expected { "-pkt_output", "on", "-report_about", "UPDATE", "-abort_on", "FAILURE",
        "-outdev", "/dev/sr0", "-joliet", "on", "-volid", "HOLTER_2025_", "-map", "/tmp/burn/", "/", "-map",
        "/tmp/Иванов -x.rsh", "/Study/Иванов -x.rsh", "-commit" };
    EXPECT_EQ(args, expected);
    for (const std::string& a : args)
        EXPECT_EQ(a.find("-blank"), std::string::npos); // nothing is ever erased
}

TEST(XorrisoProgress, Lines)
{
    // Both variables are updated in place by the parser, which returns false for a line that
    // carries no progress.
    int percent = 0, stage = core::kBurnStageWaiting;
    EXPECT_FALSE(
        core::XorrisoRunner::ParseProgressLine("I:1: xorriso : NOTE : Disc status unsuitable", percent, stage));
    EXPECT_TRUE(core::XorrisoRunner::ParseProgressLine(
        "I:1: xorriso : UPDATE :    1040 of  2080 MB written (fifo 100%) [buf  99%]   Writing:  532480s   47.5%",
        percent, stage));
    EXPECT_EQ(stage, core::kBurnStageWriting);
    // 47.5 is cut to 47, not rounded up, and the fifo's 100% and the buffer's 99% on the same line
    // must be passed over.
    EXPECT_EQ(percent, 47);
    EXPECT_TRUE(
        core::XorrisoRunner::ParseProgressLine("I:1: xorriso : UPDATE : Closing track/session.", percent, stage));
    EXPECT_EQ(stage, core::kBurnStageFinalising);
}

TEST_F(XorrisoTest, BurnReportsStagesAndResults)
{
    const std::string program = fakeProgram("echo 'I:1: xorriso : UPDATE : Writing:  1000s   20.0%'\n"
                                            "sleep 0.2\n"
                                            "echo 'I:1: xorriso : UPDATE : Writing:  4000s   80.0%'\n"
                                            "echo 'I:1: xorriso : UPDATE : Closing track/session.'\n"
                                            "exit 0\n");
    core::XorrisoRunner runner(program);
    EXPECT_TRUE(runner.IsAvailable());
    testsupport::ReportRecorder reports;
    EXPECT_EQ(runner.Burn("/dev/sr0", { { "/x", "/" } }, "", &reports), core::BurnResult::Written);
    ASSERT_FALSE(reports.Reports.empty());
    // The stage is the report's step, the percentage its done part.
    EXPECT_EQ(reports.Reports.back(), (testsupport::ReportRecorder::Entry { core::kBurnStageFinalising, 100, 100 }));
    // Read before the next burn, whose script would overwrite the recorded arguments.
    std::ifstream args((m_dir / "args").string());
    std::string first;
    std::getline(args, first);
    EXPECT_EQ(first, "-pkt_output");

    // Both this script and the next exit with an error; the message about free space is what makes
    // this one NoSpace instead of Failed.
    core::XorrisoRunner full(fakeProgram(
        "echo 'I:1: xorriso : FAILURE : Image size 700000s exceeds free space on media 300000s'\nexit 32\n"));
    EXPECT_EQ(full.Burn("/dev/sr0", {}, "", nullptr), core::BurnResult::NoSpace);
    core::XorrisoRunner failing(fakeProgram("exit 5\n"));
    EXPECT_EQ(failing.Burn("/dev/sr0", {}, "", nullptr), core::BurnResult::Failed);
    EXPECT_EQ(failing.ExitCode(), 5);
    core::XorrisoRunner slow(fakeProgram("sleep 30\n"));
    testsupport::ReportRecorder stopping;
    // An answer of true asks the burn to stop, so the test does not wait out the 30 seconds.
    stopping.Answer = [](const testsupport::ReportRecorder::Entry&) { return true; };
    EXPECT_EQ(slow.Burn("/dev/sr0", {}, "", &stopping), core::BurnResult::Cancelled);
    core::XorrisoRunner missing((m_dir / "no-such-xorriso").string());
    EXPECT_FALSE(missing.IsAvailable());
    EXPECT_EQ(missing.Burn("/dev/sr0", {}, "", nullptr), core::BurnResult::NoProgram);
}
