#pragma once

#include <utility>

#include <QString>
#include <QWidget>

class QFont;
class QLabel;

// The title panel that the splash and the About window share: a picture under transparent,
// centred labels. A label's "Tag" property tells a shadow (non-zero) from a title (zero), and
// ColorLogoLabels colours them by it, as both windows do when they are created.

// The suite's title and the maker's notice line, neutral texts of our own.
inline const QString kSuiteNameText = QStringLiteral("Рабочее место врача");
inline const QString kMakerNoticeText = QStringLiteral("© Разработчик программного комплекса");

// The panel's picture: a soft light gradient with a thin frame.
class TLogoPicture : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A transparent label, centred in `geometry`, with its tag.
QLabel* MakeLogoLabel(QWidget* panel, const QString& text, const QFont& font, const QRect& geometry, int tag = 0);
// A title and beneath it its shadow (tag 1) one pixel right and down: {title, shadow}.
std::pair<QLabel*, QLabel*> MakeShadowedTitle(
    QWidget* panel, const QString& text, const QFont& font, const QRect& geometry);

// Every label of the panel: clMedGray when its tag is not 0, else the dark blue 0x900A20
// (red 32, green 10, blue 144).
void ColorLogoLabels(QWidget* panel);

// A raised bevel line across `width` pixels at (left, top).
QWidget* MakeBevelLine(QWidget* panel, int left, int top, int width);
