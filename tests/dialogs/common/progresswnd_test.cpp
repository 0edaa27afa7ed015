#include "dialogs/common/progresswnd.h"

#include <csignal>
#include <cstdlib>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QProgressBar>
#include <QPushButton>

#include "core/termsignal.h"
#include "foundation/progress.h"
#include "support/widgetevents.h"
#include "widgets/kit/messagewnd.h"

namespace {

TEST(ProgressShares, NegativeShareTakesTheRestOfTheRun)
{
    TProgressShares first;
    first.StartRun();
    first.BeginStep(-1, 1);
    EXPECT_EQ(first.StepShare, 100);

    TProgressShares later;
    later.StartRun();
    later.BeginStep(20, 1);
    later.BeginStep(30, 1);
    later.BeginStep(-1, 1);
    EXPECT_EQ(later.DoneShare, 50);
    EXPECT_EQ(later.StepShare, 50);
}

TEST(ProgressShares, AllStepsBarNeverGoesBackNorPast100)
{
    TProgressShares s;
    s.StartRun();
    s.BeginStep(40, 1);
    s.BeginStep(20, 1);
    s.AllValue = 45;
    s.Progress(10); // 40 + 2 = 42
    EXPECT_EQ(s.AllValue, 45);
    s.Progress(50); // 40 + 10
    EXPECT_EQ(s.AllValue, 50);
    s.Progress(0);
    EXPECT_EQ(s.AllValue, 50);

    TProgressShares over;
    over.StartRun();
    over.BeginStep(80, 1);
    over.BeginStep(60, 1);
    over.Progress(100);
    EXPECT_EQ(over.AllValue, 100);
}

TEST(ProgressShares, DivisorTruncatesAndZeroLeavesTheValue)
{
    TProgressShares s;
    s.StartRun();
    s.BeginStep(100, 2);
    s.Progress(199);
    EXPECT_EQ(s.StepValue, 99);
    s.BeginStep(100, 0);
    s.Progress(150);
    EXPECT_EQ(s.StepValue, 150);
}

class ProgressWndTest : public ::testing::Test
{
protected:
    TProgressWnd wnd;
};

TEST_F(ProgressWndTest, StepsShowTextPercentsAndBars)
{
    wnd.setWindowTitle(QStringLiteral("Анализ ЭКГ"));
    wnd.Setup(1, 0);
    wnd.BeginStep(QStringLiteral("Разметка ЭКГ"), 40, 1);
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_TRUE(wnd.isModal() || wnd.windowModality() == Qt::ApplicationModal);
    EXPECT_EQ(wnd.PartLabel->text(), QStringLiteral("Разметка ЭКГ..."));
    wnd.SetStepProgress(150);
    EXPECT_EQ(wnd.PartPercent->text(), QStringLiteral("150%"));
    EXPECT_EQ(wnd.PartGauge->value(), 100);
    EXPECT_EQ(wnd.AllPercent->text(), QStringLiteral("60%"));
    wnd.BeginStep(QStringLiteral("Кластеризация"), -1, 2);
    wnd.SetStepProgress(101);
    EXPECT_EQ(wnd.PartPercent->text(), QStringLiteral("50%"));
    EXPECT_EQ(wnd.AllGauge->value(), 70); // 40 + 50 x 60 / 100
    wnd.Finish();
    EXPECT_FALSE(wnd.isVisible());
    EXPECT_TRUE(wnd.PartLabel->text().isEmpty());
    wnd.Finish(); // harmless when hidden
    EXPECT_FALSE(wnd.isVisible());

    // A new run starts from zero.
    wnd.BeginStep(QStringLiteral("Сохранение"), 50, 1);
    EXPECT_EQ(wnd.AllGauge->value(), 0);
    EXPECT_EQ(wnd.Shares().DoneShare, 0);
    wnd.Finish();
}

TEST_F(ProgressWndTest, SameStepTextIgnoresLatinCaseOnly)
{
    wnd.BeginStep(QStringLiteral("Step ЭКГ"), 30, 1);
    wnd.SetStepProgress(50);
    wnd.BeginStep(QStringLiteral("STEP ЭКГ"), 60, 1); // the same step: nothing changes
    EXPECT_EQ(wnd.Shares().StepShare, 30);
    EXPECT_EQ(wnd.Shares().StepValue, 50);
    wnd.BeginStep(QStringLiteral("STEP экг"), 60, 1); // Cyrillic case differs: a new step
    EXPECT_EQ(wnd.Shares().StepShare, 60);
    EXPECT_EQ(wnd.Shares().DoneShare, 30);
    wnd.Finish();
}

TEST_F(ProgressWndTest, CancelQuestionNamesTheOperation)
{
    wnd.setWindowTitle(QStringLiteral("Анализ ЭКГ"));
    EXPECT_EQ(wnd.CancelQuestion(), QStringLiteral("Прервать анализ ЭКГ?"));
    wnd.setWindowTitle(QString());
    EXPECT_EQ(wnd.CancelQuestion(), QStringLiteral("Прервать ?"));
    wnd.GenericQuestion = true;
    EXPECT_EQ(wnd.CancelQuestion(), QStringLiteral("Прервать текущую операцию?"));
}

TEST_F(ProgressWndTest, AnsweringNoGoesOnAndYesCancelsUntilRead)
{
    wnd.setWindowTitle(QStringLiteral("Экспорт данных"));
    QString asked;
    int answer = kMrNo;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        asked = box.MessageText();
        EXPECT_EQ(box.Kind(), 3);
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Отмена"));
        return answer;
    });
    wnd.BeginStep(QStringLiteral("Запись"), 50, 1);
    wnd.CancelButton->click();
    EXPECT_EQ(asked, QStringLiteral("Прервать экспорт данных?"));
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_FALSE(wnd.Cancelled());

    answer = kMrYes;
    wnd.CancelButton->click();
    EXPECT_FALSE(wnd.isVisible());
    EXPECT_TRUE(wnd.CancelPending());

    // A caller that begins its next step before reading the mark does not lose it, nor is the
    // window shown again.
    wnd.BeginStep(QStringLiteral("Упаковка"), 50, 1);
    EXPECT_FALSE(wnd.isVisible());
    EXPECT_TRUE(wnd.Cancelled());
    EXPECT_TRUE(wnd.Cancelled()); // reading does not clear it

    // Once read, the next run starts afresh.
    wnd.BeginStep(QStringLiteral("Новая операция"), 100, 1);
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_FALSE(wnd.Cancelled());
    wnd.Finish();
}

TEST_F(ProgressWndTest, ReportsOfLongLoopsShowOnTheWindowAndAnswerItsCancelMark)
{
    IProgress& channel = wnd;
    EXPECT_FALSE(channel.Report(FileOperationSave, 25, 100));
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_EQ(wnd.windowTitle(), QStringLiteral("Сохранение данных"));
    EXPECT_EQ(wnd.PartLabel->text(), QStringLiteral("Сохранение файлов исследования..."));
    EXPECT_EQ(wnd.PartPercent->text(), QStringLiteral("25%"));

    // The user cancels: the loop learns it at its next report, which does not show the window
    // again; the mark it read lets the next operation start afresh.
    ScopedMessageScript script([](const TMessageWnd&) { return kMrYes; });
    wnd.CancelButton->click();
    EXPECT_FALSE(wnd.isVisible());
    EXPECT_TRUE(channel.Report(FileOperationSave, 50, 100));
    EXPECT_FALSE(wnd.isVisible());
    EXPECT_FALSE(channel.Report(FileOperationExport, 10, 100));
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_EQ(wnd.PartLabel->text(), QStringLiteral("Экспорт файлов исследования..."));
    wnd.Finish();

    // A stage of the analysis alone opens its own window and closes it at its end.
    EXPECT_FALSE(channel.Report(AnalysisStepClusters, 0, 100));
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_EQ(wnd.windowTitle(), QStringLiteral("Анализ ЭКГ"));
    EXPECT_EQ(wnd.PartLabel->text(), QStringLiteral("Кластеризация..."));
    EXPECT_FALSE(channel.Report(AnalysisStepClusters, 100, 100));
    EXPECT_FALSE(wnd.isVisible());
}

// Once the session is asked to end (SIGTERM), the window stops an open, an import or an analysis
// as a cancel, but not a save, a split or an export, which would lose the user's work: they run
// under core::FinishBeforeEnding and end first. Run in a child: the request stays for the process;
// the child leaves by _exit, its toolkit's caches not torn down, so no leak check reads them.
TEST(ProgressWndEnding, TheEndOfTheSessionStopsOnlyWorkThatNeedNotFinish)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (core::InstallTerminationPipe() < 0 || ::raise(SIGTERM) != 0)
                ::_exit(90);
            TProgressWnd window;
            IProgress& channel = window;
            if (!channel.Report(FileOperationImport, 10, 100) || !window.Cancelled())
                ::_exit(1);
            {
                const core::FinishBeforeEnding saving;
                if (channel.Report(FileOperationSave, 10, 100) || window.Cancelled())
                    ::_exit(2);
                if (channel.Report(AnalysisStepSt, 10, 100))
                    ::_exit(3); // the ST results a save brings up to date
            }
            ::_exit(channel.Report(AnalysisStepClusters, 10, 100) ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ProgressWndTest, TheRealQuestionBoxCancelsTheRun)
{
    wnd.setWindowTitle(QStringLiteral("Анализ ЭКГ"));
    wnd.BeginStep(QStringLiteral("Разметка ЭКГ"), 100, 1);
    QString asked;
    QTimer::singleShot(0, &wnd, [&] {
        auto* box = qobject_cast<TMessageWnd*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        asked = box->MessageText();
        testsupport::Child<QPushButton>(*box, "ButtonYes")->click();
    });
    wnd.CancelButton->click();
    EXPECT_EQ(asked, QStringLiteral("Прервать анализ ЭКГ?"));
    EXPECT_FALSE(wnd.isVisible());
    EXPECT_TRUE(wnd.Cancelled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ProgressWndTest, CancelDisabledRefusesClosingButFinishCloses)
{
    int asked = 0;
    ScopedMessageScript script([&](const TMessageWnd&) {
        ++asked;
        return kMrYes;
    });
    wnd.BeginStep(QStringLiteral("Очистка памяти"), 100, 1);
    wnd.SetCancelDisabled(true);
    EXPECT_FALSE(wnd.CancelButton->isEnabled());
    wnd.close();
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_EQ(asked, 0);
    wnd.Finish();
    EXPECT_FALSE(wnd.isVisible());
    EXPECT_FALSE(wnd.Cancelled());
}

TEST_F(ProgressWndTest, LayoutFollowsModeAndPicture)
{
    wnd.SetMultiStep(2);
    EXPECT_EQ(wnd.height(), 99);
    EXPECT_TRUE(wnd.AllGauge->isHidden());
    wnd.SetMultiStep(1);
    EXPECT_EQ(wnd.height(), 127);
    EXPECT_FALSE(wnd.AllGauge->isHidden());

    wnd.SetAnimation(5);
    EXPECT_EQ(wnd.PartGauge->x(), 62);
    EXPECT_EQ(wnd.PartGauge->width(), 234);
    // No clip file beside the test program: no picture, full-width bars.
    wnd.SetAnimation(2);
    EXPECT_TRUE(wnd.Animate->isHidden());
    EXPECT_EQ(wnd.PartGauge->x(), 10);
    EXPECT_EQ(wnd.AllGauge->width(), 286);
}

} // namespace
