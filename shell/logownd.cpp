#include "shell/logownd.h"

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include "foundation/sysutils.h"
#include "components/fontdefence.h"

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& text, const QFont& font, const QColor& color)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

TLogoWnd::TLogoWnd(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LogoWnd"));
    setFixedSize(352, 201);
    const QColor ink(32, 10, 144);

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

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 10);
    layout->setSpacing(4);
    layout->addWidget(MakeLabel(this, QStringLiteral("Программный комплекс"), suiteFont, ink));
    SoftName = MakeLabel(this, QStringLiteral("«Холтер-ЮКС»"), nameFont, ink);
    layout->addWidget(SoftName);
    SoftDesc = MakeLabel(this, QStringLiteral("Комплекс регистрации и обработки ЭКГ"), textFont, ink);
    SoftDesc->setWordWrap(true);
    layout->addWidget(SoftDesc);
    layout->addStretch(1);
    int major = 0, minor = 0, build = 0;
    bool beta = false;
    GetProgramVersion(&major, &minor, &build, &beta);
    SoftVersion = MakeLabel(this, VersionText(major, minor, build, beta), textFont, ink);
    layout->addWidget(SoftVersion);
    layout->addWidget(MakeLabel(this, QStringLiteral("© Qorvantis"), smallFont, QColor(Qt::darkGray)));

    new TFontDefence(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

QString TLogoWnd::VersionText(int major, int minor, int build, bool beta)
{
    QString text = QStringLiteral("Версия %1.%2").arg(major).arg(minor);
    if (beta)
        text += QStringLiteral(".%1 beta").arg(build);
    return text;
}

void TLogoWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(250, 250, 255));
    gradient.setColorAt(1, QColor(214, 222, 240));
    painter.fillRect(rect(), gradient);
    // Two raised bevel lines framing the title.
    for (int y : { 34, 150 }) {
        painter.setPen(QColor(160, 160, 176));
        painter.drawLine(16, y, width() - 17, y);
        painter.setPen(Qt::white);
        painter.drawLine(16, y + 1, width() - 17, y + 1);
    }
    painter.setPen(QColor(128, 128, 144));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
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
        const int alpha = static_cast<int>(255 - 255 * elapsed / kFadeMs);
        if (alpha < 0)
            break;
        setWindowOpacity(alpha / 255.0);
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    setWindowOpacity(0.0);
}
