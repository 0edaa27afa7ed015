#pragma once

#include <QString>
#include <QWidget>

class QFont;
class QLabel;
enum class TVersionForm;

// The title panel that the splash and the About window share: a picture under transparent,
// centred labels. A label's "Tag" property tells a shadow (non-zero) from a title (zero), and
// ColorLogoLabels colours them by it, as both windows do when they are created.

// The suite's title and the maker's notice line, neutral texts of our own.
inline const QString kSuiteNameText = QStringLiteral("Рабочее место врача");
inline const QString kMakerNoticeText = QStringLiteral("© Разработчик программного комплекса");

// A title and beneath it its shadow (tag 1) one pixel right and down.
struct TShadowedTitle
{
    QLabel* Title = nullptr;
    QLabel* Shadow = nullptr;
};

// The panel and the labels of it that both windows fill the same way; each window places them.
struct TLogoPanel
{
    QWidget* Panel = nullptr;
    TShadowedTitle Suite;
    TShadowedTitle Soft; // the product's name
    QLabel* SoftDesc = nullptr;
    QLabel* SoftVersion = nullptr;

    // The panel over `geometry` of `parent`, with the picture filling it.
    void MakePanel(QWidget* parent, const QRect& geometry);
    // Colours the labels by their tags and writes the program's version in `form`.
    void ShowVersion(TVersionForm form);
};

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
TShadowedTitle MakeShadowedTitle(QWidget* panel, const QString& text, const QFont& font, const QRect& geometry);

// Every label of the panel: clMedGray when its tag is not 0, else the dark blue 0x900A20
// (red 32, green 10, blue 144).
void ColorLogoLabels(QWidget* panel);

// A raised bevel line across `width` pixels at (left, top).
QWidget* MakeBevelLine(QWidget* panel, int left, int top, int width);
