#pragma once

#include <QString>
#include <QWidget>

#include "dialogs/setup/logopanel.h"

class QLabel;

// The splash shown while the main window starts: a borderless window that stays on top, centred
// on the screen, 352 x 201. One panel holds the picture, two bevel lines, the suite's and the
// product's titles with their shadows, the description, the version and the maker's notice; the
// labels are coloured by their tags (ColorLogoLabels). The main window fades it out half a second
// after it was shown and frees it.
class TLogoWnd : public QWidget
{
    Q_OBJECT

public:
    explicit TLogoWnd(QWidget* owner = nullptr);

    // Lowers the opacity from full to nothing in steps proportional to the time each step took,
    // processing events between steps, so the fade lasts about 250 ms on any machine.
    void FadeOut();

    // "Версия %d.%d", followed by ".%d beta" (the build) for a beta version.
    static QString VersionText(int major, int minor, int build, bool beta);

    TLogoPanel Logo;
    QLabel* Notice = nullptr;
};
