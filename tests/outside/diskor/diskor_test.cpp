#include "outside/diskor/diskor.h"

#include <fstream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/fakexorriso.h"
#include "support/reportrecorder.h"
#include "support/scratchfolder.h"

namespace {

class DiskorTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        fake = std::make_unique<testsupport::FakeXorriso>(m_dir.string());
        SetDiskorConfig({ fake->InfoPath(), fake->ProgramPath() });
    }
    void TearDown() override
    {
        SetDiskorConfig({});
        ScratchFolderTest::TearDown();
    }

    std::string file(const std::string& name)
    {
        std::ofstream(path(name)) << name;
        return path(name);
    }

    // One whole job over the files; the last error.
    std::int32_t burn(const std::vector<std::string>& files, IProgress* progress = nullptr)
    {
        EXPECT_TRUE(SelectDevice('E'));
        EXPECT_TRUE(PrepareBurning(progress));
        for (const std::string& f : files)
            AddToBurning("Исследования/2024/", f);
        StartBurning();
        CloseBurning();
        return BurningLastError();
    }

    std::unique_ptr<testsupport::FakeXorriso> fake;
};

} // namespace

TEST_F(DiskorTest, SupportNeedsADriveAndXorrisoAndSelectionAWritableDrive)
{
    EXPECT_TRUE(BurningSupported());
    EXPECT_TRUE(SelectDevice('D')); // any letter: the first drive is meant

    fake->Drives("sr0", false);
    EXPECT_TRUE(BurningSupported()); // a reader is still a drive
    EXPECT_FALSE(SelectDevice('D'));
    EXPECT_FALSE(PrepareBurning(nullptr));
    EXPECT_EQ(BurningLastError(), BurningFailed);

    fake->Drives("", false);
    EXPECT_FALSE(BurningSupported());
    fake->Drives("sr0", true);
    SetDiskorConfig({ fake->InfoPath(), path("no-xorriso") });
    EXPECT_FALSE(BurningSupported());
    EXPECT_EQ(BurningLastError(), BurningOk);
}

TEST_F(DiskorTest, AJobWritesItsFilesInTheirDiscFolderAndSkipsMissingOnes)
{
    const std::string rsh = file("Иванов И.И.rsh");
    const std::string ecg = file("Иванов И.И.ecg");
    testsupport::ReportRecorder reports;
    fake->Program("echo 'I:1: xorriso : UPDATE : Writing:  1000s   40.0%'\n"
                  "echo 'I:1: xorriso : UPDATE : Closing track/session.'",
        0);
    EXPECT_EQ(burn({ rsh, path("missing.ad"), ecg }, &reports), BurningOk);
    const std::string args = fake->TakeArguments();
    EXPECT_NE(args.find("-outdev\n/dev/sr0\n"), std::string::npos) << args;
    EXPECT_NE(args.find("-map\n" + rsh + "\n/Исследования/2024/Иванов И.И.rsh\n"), std::string::npos) << args;
    EXPECT_NE(args.find("-map\n" + ecg + "\n/Исследования/2024/Иванов И.И.ecg\n"), std::string::npos) << args;
    EXPECT_EQ(args.find("missing.ad"), std::string::npos);
    ASSERT_FALSE(reports.Reports.empty());
    EXPECT_EQ(reports.Reports.back(), (testsupport::ReportRecorder::Entry { core::kBurnStageFinalising, 100, 100 }));

    // A file in the root of the disc.
    ASSERT_TRUE(PrepareBurning(nullptr));
    AddToBurning("", rsh);
    StartBurning();
    EXPECT_EQ(BurningLastError(), BurningOk);
    EXPECT_NE(fake->TakeArguments().find("\n/Иванов И.И.rsh\n"), std::string::npos);
}

TEST_F(DiskorTest, OutcomesOfAWriteBecomeTheLibrarysErrorCodes)
{
    const std::string rsh = file("a.rsh");
    struct Case
    {
        const char* body;
        int exitCode;
        bool cancel;
        std::int32_t error;
    };
    for (const Case& c : {
             Case { "echo 'I:1: xorriso : FAILURE : Image size 700000s exceeds free space on media 300000s'", 32, false,
                 BurningNoSpace },
             Case { "", 5, false, BurningFailed },
             Case { "sleep 30", 0, true, BurningCancelled },
             Case { "", 0, false, BurningOk },
         }) {
        SCOPED_TRACE(c.body);
        fake->Program(c.body, c.exitCode);
        testsupport::ReportRecorder progress;
        progress.Answer = [&](const testsupport::ReportRecorder::Entry&) { return c.cancel; };
        EXPECT_EQ(burn({ rsh }, &progress), c.error);
    }

    // Nothing to write, or no job open, is no success.
    fake->Program("", 0);
    fake->TakeArguments();
    EXPECT_EQ(burn({ path("missing.rsh") }), BurningFailed);
    EXPECT_TRUE(fake->TakeArguments().empty()) << "xorriso did not run";
    StartBurning();
    EXPECT_EQ(BurningLastError(), BurningFailed);
    AddToBurning("", rsh); // no job: ignored
    ASSERT_TRUE(PrepareBurning(nullptr));
    StartBurning();
    EXPECT_EQ(BurningLastError(), BurningFailed);
}
