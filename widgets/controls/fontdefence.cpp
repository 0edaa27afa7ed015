/*
 * Registers one sans face as the substitute for two dialog faces and, when the screen is not at 96
 * dpi, replaces the bitmap face throughout a form. The constructor installs the substitutes and
 * starts watching its owner; the owner's Show event or a direct call then reaches Loaded(), where
 * m_loaded lets UpdateFonts start from the owner a single time.
 */
#include "widgets/controls/fontdefence.h"

#include <cmath>
#include <mutex>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void InstallComponentFontSubstitutes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString sans = QStringLiteral("Liberation Sans");
        for (const char* face : { "MS Sans Serif", "Tahoma" }) {
            if (!QFont::substitutes(QString::fromLatin1(face)).contains(sans, Qt::CaseInsensitive))
                QFont::insertSubstitution(QString::fromLatin1(face), sans);
        }
    });
}

TFontDefence::TFontDefence(QWidget* owner, std::function<int()> screenDpi)
    : QObject(owner)
    , m_owner(owner)
    , m_screenDpi(std::move(screenDpi))
{
    InstallComponentFontSubstitutes();
    if (m_owner)
        m_owner->installEventFilter(this);
}

int TFontDefence::ScreenLogicalDpi(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, 96 makes IsSmallFont true, so UpdateFonts leaves the fonts alone.
    if (!screen)
        return 96;
    // Qt divides the desktop's resolution by the device pixel ratio it derives from it; the
    // product is the resolution the user set.
    return static_cast<int>(std::lround(screen->logicalDotsPerInchX() * screen->devicePixelRatio()));
}

bool TFontDefence::IsSmallFont() const
{
    const int dpi = m_screenDpi ? m_screenDpi() : ScreenLogicalDpi(m_owner);
    return dpi == 96;
}

void TFontDefence::ReplaceFont(QFont& font)
{
    if (font.family().compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        font.setFamily(QStringLiteral("Arial"));
}

void TFontDefence::UpdateFonts(QWidget* control) const
{
    if (!control || IsSmallFont())
        return;
    QFont font = control->font();
    // Kept so that setFont runs only for a changed family: a font set on a widget itself stops it
    // following its parent's.
    const QString before = font.family();
    ReplaceFont(font);
    // A child that inherits its parent's font has already followed the parent.
    if (font.family() != before)
        control->setFont(font);
    for (QObject* child : control->children()) {
        // Child windows, such as dialogs owned by the form, are not entered.
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            UpdateFonts(widget);
    }
}

void TFontDefence::Loaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    if (m_owner)
        m_owner->removeEventFilter(this);
    UpdateFonts(m_owner);
}

bool TFontDefence::eventFilter(QObject* watched, QEvent* event)
{
    // A filter sees the event before the owner does, so the fonts are replaced before the owner
    // handles its first show.
    if (watched == m_owner && event->type() == QEvent::Show && !m_loaded)
        Loaded();
    return QObject::eventFilter(watched, event);
}
