#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The splash shown while the main window starts: a borderless window that stays on top, centred
// on the screen, 352 x 201, with the product's title, description and version. The main window
// fades it out half a second after it was shown and frees it.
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

    QLabel* SoftName = nullptr;
    QLabel* SoftDesc = nullptr;
    QLabel* SoftVersion = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};
