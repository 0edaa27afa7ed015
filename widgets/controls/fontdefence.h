#pragma once

#include <functional>

#include <QFont>
#include <QObject>

class QWidget;

// The dialog fonts of the program are "MS Sans Serif" and "Tahoma", which a Linux desktop does
// not have. They are mapped, once per process, to an installed sans font (Liberation Sans), so a
// form looks the same on every workstation. Idempotent; needs a QGuiApplication. The library's
// components call it themselves; the program may call it early in main().
void InstallComponentFontSubstitutes();

// Keeps a form's fonts readable on screens whose logical resolution is not 96 dots per inch:
// there every "MS Sans Serif" font of the form and of all its controls (nested ones too) becomes
// "Arial" at the same size and style, since the old bitmap face does not scale. On a 96-dpi
// screen every font stays as designed.
//
// Create it in the form's constructor with the form as its owner; it acts once when the form has
// been built: either when the form calls Loaded(), or at the form's first show, whichever comes
// first. It does not follow later font changes or resolution changes.
//
// Qt forms are never rescaled by a font-size setting (Qt scales by the device pixel ratio), so the
// owner form needs no counterpart of "not scaled".
class TFontDefence : public QObject
{
    Q_OBJECT

public:
    // `screenDpi` gives the screen's logical resolution; by default the resolution of the screen
    // that shows the owner (the desktop's setting, before Qt's device pixel ratio is taken out).
    explicit TFontDefence(QWidget* owner, std::function<int()> screenDpi = {});

    // True when the screen's horizontal logical resolution is 96.
    bool IsSmallFont() const;

    // "MS Sans Serif" (in any letter case) becomes "Arial"; any other face stays.
    static void ReplaceFont(QFont& font);

    // Nothing on a small-font screen; otherwise ReplaceFont on the widget's font and, in child
    // order, on every child widget's font, descending into each child.
    void UpdateFonts(QWidget* control) const;

    // The form has been built: runs UpdateFonts on the owner once.
    void Loaded();

    // The logical resolution of the screen that shows (or will show) the widget.
    static int ScreenLogicalDpi(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_owner;
    std::function<int()> m_screenDpi;
    bool m_loaded = false;
};
