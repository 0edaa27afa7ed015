#include "dialogs/setup/aboutwnd.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

#include "dialogs/setup/logopanel.h"
#include "dialogs/setup/updateswnd.h"
#include "dialogs/setup/versiontext.h"
#include "foundation/appsettings.h"
#include "foundation/sysutils.h"
#include "tests/dialogs/common/settingsdialogkit.h"

namespace {

using settingsdialog::Snapshot;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

TEST(VersionTexts, EachWindowWritesTheVersionItsWay)
{
    const struct
    {
        int release; // the third field: 0 makes a beta
        const char* splash;
        const char* about;
        const char* update;
    } cases[] = {
        { 1, "Версия 2.12", "Версия 2.12.2405", "2.12.2405" },
        { 0, "Версия 2.12.2405 beta", "Версия 2.12.2405 beta", "2.12.2405 beta" },
    };
    for (const auto& c : cases) {
        const bool beta = c.release == 0;
        EXPECT_EQ(VersionText(TVersionForm::Splash, 2, 12, 2405, beta), c.splash);
        EXPECT_EQ(VersionText(TVersionForm::About, 2, 12, 2405, beta), c.about);
        EXPECT_EQ(VersionText(TVersionForm::Update, 2, 12, 2405, beta), c.update);
    }
    // Our own releases are never betas.
    bool beta = true;
    GetProgramVersion(nullptr, nullptr, nullptr, &beta);
    EXPECT_FALSE(beta);
    EXPECT_EQ(ProgramVersionText(TVersionForm::About).find("beta"), std::string::npos);
}

// The titles in dark blue, their shadows in the medium grey.
void ExpectLogoColours(QWidget* panel)
{
    int shadows = 0;
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        const QColor ink = label->palette().color(QPalette::WindowText);
        if (label->property("Tag").toInt() != 0) {
            ++shadows;
            EXPECT_EQ(ink, QColor(160, 160, 164)) << label->text().toStdString();
        } else {
            EXPECT_EQ(ink, QColor(32, 10, 144)) << label->text().toStdString();
        }
    }
    EXPECT_EQ(shadows, 2);
}

TEST(AboutWindow, ShowsTheProgramAndOpensItsLinks)
{
    TAppSettings settings;
    settings.MakerMail = "service@clinic.test";
    settings.MakerSite = "https://clinic.test";
    TAboutWnd wnd(settings);
    std::vector<QUrl> opened;
    wnd.OpenUrl = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    EXPECT_EQ(wnd.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(wnd.size(), QSize(397, 276));
    EXPECT_EQ(wnd.Logo.Soft.Title->text(), QStringLiteral("Комплекс «Холтер-ЮКС»"));
    EXPECT_EQ(wnd.Logo.Soft.Shadow->text(), wnd.Logo.Soft.Title->text());
    EXPECT_EQ(wnd.Logo.SoftDesc->text(), QStringLiteral("Регистрация и обработка ЭКГ"));
    EXPECT_EQ(wnd.Logo.SoftVersion->text(), Q(ProgramVersionText(TVersionForm::About)));
    EXPECT_TRUE(wnd.Logo.SoftVersion->text().startsWith(QStringLiteral("Версия ")));
    ExpectLogoColours(wnd.Logo.Panel);

    wnd.show();
    EXPECT_FALSE(testsupport::Child<QLabel>(wnd, "LabelAddress")->isVisible());
    EXPECT_FALSE(testsupport::Child<QLabel>(wnd, "LabelPhones")->isVisible());
    componenttest::ClickAt(wnd.LabelMailto, QPoint(2, 2));
    componenttest::ClickAt(wnd.LabelGoWeb, QPoint(2, 2));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("mailto:service@clinic.test"));
    EXPECT_EQ(opened[1].toString(), QStringLiteral("https://clinic.test"));
    Snapshot(wnd, "aboutwnd");
    wnd.ButtonOk->click();
    EXPECT_EQ(wnd.result(), 1);
}

// Without contacts in the settings the window shows none: no made-up address, telephone or site.
TEST(AboutWindow, ShowsNoContactThatIsNotConfigured)
{
    TAppSettings settings;
    TAboutWnd wnd(settings);
    wnd.show();
    for (QLabel* label : testsupport::Child<QWidget>(wnd, "PanelContact")->findChildren<QLabel*>()) {
        if (label == testsupport::Child<QLabel>(wnd, "LabelNotice"))
            continue;
        EXPECT_FALSE(label->isVisible()) << label->text().toStdString();
    }
    EXPECT_TRUE(testsupport::Child<QLabel>(wnd, "LabelNotice")->isVisible());
}

class UpdatesWindow : public settingsdialog::ScratchStoreTest
{
protected:
    int storedAutoUpdate()
    {
        int value = -100;
        m_store->openSection("Preference", false);
        m_store->readInt("AutoUpdate", value, 0, 0);
        m_store->closeSection();
        return value;
    }

    TAppSettings settings;
};

TEST_F(UpdatesWindow, ThePeriodListMapsTheStoredSetting)
{
    const struct
    {
        int stored;
        const char* shown;
        int written;
    } cases[] = {
        { 10, "Раз в неделю", 7 },
        { 2, "Каждый день", 1 },
        { -3, "Никогда", 0 },
        { 0, "Никогда", 0 },
        { 1, "Каждый день", 1 },
        { 3, "Каждый день", 1 },
        { 4, "Раз в неделю", 7 },
        { 14, "Раз в неделю", 7 },
        { 15, "Раз в месяц", 30 },
        { 30, "Раз в месяц", 30 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        settings.AutoUpdate = c.stored;
        TUpdatesWnd wnd(settings, *m_store, [] { return UpdateCheckResult::Checked; });
        wnd.show();
        EXPECT_EQ(testsupport::Child<QComboBox>(wnd, "ComboUpdate")->currentText(), QString::fromUtf8(c.shown));
        wnd.ButtonOk->click();
        EXPECT_EQ(wnd.result(), 1);
        EXPECT_EQ(settings.AutoUpdate, c.written);
        EXPECT_EQ(storedAutoUpdate(), c.written);
    }
}

TEST_F(UpdatesWindow, CancelStoresNothing)
{
    settings.AutoUpdate = 10;
    TUpdatesWnd wnd(settings, *m_store, [] { return UpdateCheckResult::Checked; });
    wnd.show();
    testsupport::Child<QComboBox>(wnd, "ComboUpdate")->setCurrentIndex(0);
    wnd.ButtonCancel->click();
    EXPECT_EQ(wnd.result(), 2);
    EXPECT_EQ(settings.AutoUpdate, 10);
    EXPECT_FALSE(sectionExists("Preference"));
}

TEST_F(UpdatesWindow, ACheckRunsOnceAtATimeAndSaysWhenThereIsNoService)
{
    int checks = 0;
    TUpdatesWnd* window = nullptr;
    QString captionDuringCheck;
    TUpdatesWnd wnd(settings, *m_store, [&] {
        ++checks;
        captionDuringCheck = testsupport::Child<QPushButton>(*window, "ButtonCheck")->text();
        // The user clicks again while the check is under way.
        testsupport::Child<QPushButton>(*window, "ButtonCheck")->click();
        return UpdateCheckResult::NoService;
    });
    window = &wnd;
    std::vector<QString> notices;
    wnd.Notice = [&](const QString& text) { notices.push_back(text); };
    wnd.show();
    EXPECT_EQ(testsupport::Child<QLabel>(wnd, "LabelVersion")->text(), Q(ProgramVersionText(TVersionForm::Update)));
    Snapshot(wnd, "updateswnd");

    testsupport::Child<QPushButton>(wnd, "ButtonCheck")->click();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(captionDuringCheck, QStringLiteral("Идет проверка..."));
    EXPECT_EQ(testsupport::Child<QPushButton>(wnd, "ButtonCheck")->text(), QStringLiteral("Проверить сейчас"));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].toStdString(), kNoUpdateServiceText);

    // Once it is over the next click checks again; a check that found the service says nothing.
    testsupport::Child<QPushButton>(wnd, "ButtonCheck")->click();
    EXPECT_EQ(checks, 2);
    TUpdatesWnd served(settings, *m_store, [&] { return UpdateCheckResult::Checked; });
    served.Notice = wnd.Notice;
    served.ButtonCheckClick();
    EXPECT_EQ(notices.size(), 2u);
}

} // namespace
