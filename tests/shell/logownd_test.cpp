/*
 * Builds the splash window and checks its size, titles, version line and label colours, then shows
 * it and takes a snapshot. Texts are compared with fixed strings, except the version, which must
 * match what the program reports for its splash form.
 */
#include "shell/logownd.h"

#include <QLabel>

#include <gtest/gtest.h>

#include "dialogs/setup/versiontext.h"
#include "support/widgetevents.h"

namespace {

TEST(LogoWindow, ShowsTheTitlesWithTheirShadowsAndTheVersion)
{
    TLogoWnd wnd;
    EXPECT_EQ(wnd.size(), QSize(352, 201));
    EXPECT_EQ(wnd.Logo.Soft.Title->text(), QStringLiteral("«Холтер-ЮКС»"));
    EXPECT_EQ(wnd.Logo.Soft.Shadow->text(), wnd.Logo.Soft.Title->text());
    EXPECT_EQ(wnd.Logo.Suite.Shadow->text(), wnd.Logo.Suite.Title->text());
    EXPECT_EQ(wnd.Logo.Soft.Shadow->geometry().topLeft(), wnd.Logo.Soft.Title->geometry().topLeft() + QPoint(1, 1));
    EXPECT_EQ(wnd.Logo.SoftDesc->text(), QStringLiteral("Комплекс регистрации и обработки ЭКГ"));
    EXPECT_EQ(wnd.Logo.SoftVersion->text(), QString::fromStdString(ProgramVersionText(TVersionForm::Splash)));
    // The third number appears only for a beta: 2405 is dropped from the release text, while even
    // a 0 is written out in 2.1.0 beta.
    EXPECT_EQ(TLogoWnd::VersionText(2, 12, 2405, false), QStringLiteral("Версия 2.12"));
    EXPECT_EQ(TLogoWnd::VersionText(2, 1, 0, true), QStringLiteral("Версия 2.1.0 beta"));
    EXPECT_FALSE(wnd.Notice->text().isEmpty());

    for (QLabel* label : wnd.Logo.Panel->findChildren<QLabel*>()) {
        // The two shadow labels are grey; every other label on the panel must have the dark blue
        // text colour.
        const bool shadow = label == wnd.Logo.Suite.Shadow || label == wnd.Logo.Soft.Shadow;
        EXPECT_EQ(label->palette().color(QPalette::WindowText), shadow ? QColor(160, 160, 164) : QColor(32, 10, 144))
            << label->text().toStdString();
    }
    wnd.show();
    testsupport::Snapshot(wnd, "logownd");
}

} // namespace
