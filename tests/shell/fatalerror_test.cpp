#include "shell/fatalerror.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "fakestudy.h"

namespace {

TEST(FatalError, TextAsksToSaveOnlyWithAStudy)
{
    EXPECT_EQ(FatalErrorText(false), QStringLiteral("Обнаружена критическая ошибка. Приложение будет закрыто."));
    EXPECT_EQ(FatalErrorText(true),
        QStringLiteral("Обнаружена критическая ошибка. Приложение будет закрыто.\nСохранить файлы исследования?"));
}

TEST(FatalError, RecoveryNameIsNewAndNeverTheStudysOwn)
{
    const QDateTime now(QDate(2026, 12, 12), QTime(17, 5, 9));
    std::set<std::string> taken;
    auto exists = [&](const std::string& p) { return taken.count(p) > 0; };
    EXPECT_EQ(RecoveryCopyName("/data/", "/data/ivanov_01.rsh", now, exists), "/data/ivanov_01_recovery_20261212_170509.rsh");
    EXPECT_EQ(RecoveryCopyName("/data/", "", now, exists), "/data/study_recovery_20261212_170509.rsh");
    taken.insert("/data/ivanov_01_recovery_20261212_170509.rsh");
    taken.insert("/data/ivanov_01_recovery_20261212_170509_2.rsh");
    EXPECT_EQ(RecoveryCopyName("/data/", "/data/ivanov_01.rsh", now, exists), "/data/ivanov_01_recovery_20261212_170509_3.rsh");
}

class FatalErrorHandler : public ::testing::Test
{
protected:
    void SetUp() override { ResetFatalErrorHandler(); }
    void TearDown() override { ResetFatalErrorHandler(); }

    TFatalErrorUi Ui(bool answer)
    {
        TFatalErrorUi ui;
        ui.Ask = [this, answer](const QString& text, bool question) {
            asked.push_back(text);
            questions.push_back(question);
            return answer;
        };
        ui.Tell = [this](const QString& text) { told.push_back(text); };
        return ui;
    }

    std::vector<QString> asked;
    std::vector<bool> questions;
    std::vector<QString> told;
};

TEST_F(FatalErrorHandler, YesWritesARecoveryCopyBesideTheStudyAndNamesIt)
{
    FakeStudy study;
    study.LoadEcg(1000);
    study.fileName = "/data/ivanov.rsh";
    HandleFatalError(&study, "/data/", Ui(true));
    ASSERT_EQ(questions, std::vector<bool> { true });
    ASSERT_EQ(study.copies.size(), 1u);
    EXPECT_NE(study.copies[0], study.fileName);
    EXPECT_EQ(study.copies[0].rfind("/data/ivanov_recovery_", 0), 0u);
    EXPECT_EQ(study.saves, 0); // the study's own files are never rewritten
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].contains(QString::fromStdString(study.copies[0])));

    // Only the first error is handled.
    HandleFatalError(&study, "/data/", Ui(true));
    EXPECT_EQ(study.copies.size(), 1u);
}

TEST_F(FatalErrorHandler, NoStudyOrNoSavesNothing)
{
    FakeStudy none;
    HandleFatalError(&none, "/data/", Ui(true));
    EXPECT_EQ(questions, std::vector<bool> { false });
    EXPECT_TRUE(none.copies.empty());
    EXPECT_TRUE(told.empty());

    ResetFatalErrorHandler();
    HandleFatalError(nullptr, "/data/", Ui(true));
    EXPECT_EQ(questions.size(), 2u);

    ResetFatalErrorHandler();
    FakeStudy study;
    study.LoadEcg(10);
    HandleFatalError(&study, "/data/", Ui(false));
    EXPECT_TRUE(study.copies.empty());
}

TEST_F(FatalErrorHandler, AFailingCopyIsReportedAndGoesNoFurther)
{
    FakeStudy study;
    study.LoadEcg(10);
    study.onCopy = [](const std::string&) -> int { throw std::runtime_error("damaged"); };
    EXPECT_NO_THROW(HandleFatalError(&study, "/data/", Ui(true)));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], QStringLiteral("Копию исследования сохранить не удалось."));
}

} // namespace
