/*
 * Checks when the mail and HIS commands of a TExchangeController act and when they stop early. The
 * controller asks its questions and opens its dialogs through the host, so the tests set the reply
 * or answer beforehand and then read the recorded boxes, dialogs, calls and program starts.
 * Whether a study is open is decided here by the FakeStudy, which starts without one until LoadEcg
 * is called.
 */
#include "shell/controllers/exchangecontroller.h"

#include <gtest/gtest.h>

#include "widgets/kit/messagewnd.h"
#include "study/research/research.h"
#include "support/recordinglauncher.h"
#include "../fakestudy.h"
#include "fakehost.h"

namespace {

class ExchangeHost final : public controllertest::FakeHost<IExchangeHost>
{
public:
    bool IsStudyModified() const override { return false; }
    void BringStQtResultsUpToDate() override { calls.push_back("st qt"); }
    void UpdateCaptionAndCommands() override { calls.push_back("commands"); }
    TReport& ReportSet() override
    {
        ADD_FAILURE() << "no report is made";
        // A reference must be returned and there is no report to refer to, so after the failure is
        // recorded the process ends here.
        std::abort();
    }
    ProgramLauncher& MailProgram() override { return launcher; }
    void WaitForHl7(int) override { calls.push_back("wait"); }

    testsupport::RecordingLauncher launcher;
};

class ExchangeControllerTest : public ::testing::Test
{
protected:
    analysistest::StudyOnSignal s { 250 * 60, 3, false };
    FakeStudy study;
    ExchangeHost host;
    TExchangeController exchange { study, s.Study.get(), host };
};

TEST_F(ExchangeControllerTest, TheStudyLetterAsksAboutTheTrafficFirstAndNoSendsNothing)
{
    exchange.MailStudy();
    EXPECT_TRUE(host.boxes.empty()) << "no study: no question";

    study.LoadEcg(250 * 60);
    host.reply = kMrNo;
    exchange.MailStudy();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_TRUE(host.boxes[0].startsWith(
        QStringLiteral("Предупреждение: Передача исследования по E-mail потребует значительных расходов")));
    EXPECT_EQ(host.launcher.runs, 0);
}

TEST_F(ExchangeControllerTest, TheHisCommandsFollowTheSetupAndNeedAStudy)
{
    exchange.SendToHis();
    EXPECT_TRUE(host.calls.empty()) << "no study: the results are not even brought up to date";
    EXPECT_TRUE(host.boxes.empty());

    // 2 is the dialog's Cancel and 1 its acceptance; only after 1 are the window's commands
    // refreshed, which gives the single entry in calls.
    host.answer = 2;
    exchange.SetupHis();
    EXPECT_EQ(host.dialogs, std::vector<std::string> { "THISSetupWnd" });
    EXPECT_TRUE(host.calls.empty()) << "cancelled: the commands stay as they are";
    host.answer = 1;
    exchange.SetupHis();
    EXPECT_EQ(host.calls, std::vector<std::string> { "commands" });
}

} // namespace
