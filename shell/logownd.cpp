/*
 * Builds the splash window and fades it out. The constructor lays out the panel, titles and labels
 * at fixed coordinates, fills in the version and centres the window on the primary screen. FadeOut
 * then blocks its caller while it lowers the opacity by the clock, handling events between steps.
 */
#include "shell/logownd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QThread>

#include "widgets/controls/fontdefence.h"
#include "dialogs/setup/logopanel.h"
#include "dialogs/setup/versiontext.h"

TLogoWnd::TLogoWnd(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LogoWnd"));
    setFixedSize(352, 201);
    setAttribute(Qt::WA_NoSystemBackground);

    QFont suiteFont(QStringLiteral("Arial"));
    suiteFont.setPixelSize(13);
    suiteFont.setBold(true);
    QFont nameFont(QStringLiteral("Arial Black"));
    nameFont.setPixelSize(30);
    nameFont.setWeight(QFont::Black);
    QFont textFont(QStringLiteral("Arial"));
    textFont.setPixelSize(13);
    QFont smallFont(QStringLiteral("Arial"));
    smallFont.setPixelSize(11);

    Logo.MakePanel(this, rect());
    // A margin of 16 on each side: 352 - 32 leaves 320 for every line and label.
    const int inner = width() - 32;
    Logo.Suite = MakeShadowedTitle(Logo.Panel, kSuiteNameText, suiteFont, QRect(16, 12, inner, 20));
    MakeBevelLine(Logo.Panel, 16, 36, inner);
    Logo.Soft = MakeShadowedTitle(Logo.Panel, QStringLiteral("«Холтер-ЮКС»"), nameFont, QRect(16, 44, inner, 44));
    Logo.SoftDesc = MakeLogoLabel(
        Logo.Panel, QStringLiteral("Комплекс регистрации и обработки ЭКГ"), textFont, QRect(16, 92, inner, 36));
    Logo.SoftDesc->setWordWrap(true);
    Logo.SoftVersion = MakeLogoLabel(Logo.Panel, QString(), textFont, QRect(16, 132, inner, 18));
    MakeBevelLine(Logo.Panel, 16, 156, inner);
    Notice = MakeLogoLabel(Logo.Panel, kMakerNoticeText, smallFont, QRect(16, 166, inner, 18));

    // FormCreate.
    Logo.ShowVersion(TVersionForm::Splash);

    new TFontDefence(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The screen's own origin is added because a primary screen need not start at 0,0. At 1920
        // x 1080 from the origin the window lands at 784, 439.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

QString TLogoWnd::VersionText(int major, int minor, int build, bool beta)
{
    // The leading :: reaches the free function; without it the name would find this four-argument
    // member and the call would not compile.
    return QString::fromStdString(::VersionText(TVersionForm::Splash, major, minor, build, beta));
}

void TLogoWnd::FadeOut()
{
    // The opacity follows the time since the fade began, so the fade lasts about 250 ms however
    // fast each step is; the steps are paced so that the screen can show them.
    constexpr qint64 kFadeMs = 250;
    // Platforms without window opacity (headless runs) show no fade.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 elapsed = clock.elapsed();
        // After 100 ms this gives 255 - 102 = 153, an opacity of 0.6. At 250 ms it is 0 and still
        // shown; at 251 ms it is -1 and the loop ends.
        const int alpha = static_cast<int>(255 - 255 * elapsed / kFadeMs);
        if (alpha < 0)
            break;
        setWindowOpacity(alpha / 255.0);
        // Handlers run here, so none of them may delete this window before the loop is over.
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    // A slow step can jump from a visible opacity straight past zero, so the end state is set
    // explicitly.
    setWindowOpacity(0.0);
}
