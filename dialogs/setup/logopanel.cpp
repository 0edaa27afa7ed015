/*
 * Builds the parts of a title panel: a painted background, transparent labels above it, titles
 * with a shadow, and a bevel line. Each label carries its kind in the "Tag" property, which the
 * colouring pass reads later, so the labels must exist before it runs. MakePanel sets only Panel;
 * the caller has to fill in SoftVersion before ShowVersion writes to it.
 */
#include "dialogs/setup/logopanel.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>

#include "dialogs/setup/versiontext.h"
#include "foundation/colortable.h"
#include "gui/paint/colormath.h"

namespace {

constexpr TColor kMedGray = 0xA4A0A0; // clMedGray
constexpr TColor kTitleInk = 0x900A20;

} // namespace

void TLogoPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(250, 250, 255));
    gradient.setColorAt(1, QColor(214, 222, 240));
    painter.fillRect(rect(), gradient);
    painter.setPen(QColor(128, 128, 144));
    // A one-pixel pen draws the right and bottom edges just outside the given rectangle; taking
    // one off keeps them inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

QLabel* MakeLogoLabel(QWidget* panel, const QString& text, const QFont& font, const QRect& geometry, int tag)
{
    auto* label = new QLabel(text, panel);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setGeometry(geometry);
    label->setProperty("Tag", tag);
    return label;
}

TShadowedTitle MakeShadowedTitle(QWidget* panel, const QString& text, const QFont& font, const QRect& geometry)
{
    // The shadow is created first because later siblings stack higher, so the title covers it.
    QLabel* shadow = MakeLogoLabel(panel, text, font, geometry.translated(1, 1), 1);
    QLabel* title = MakeLogoLabel(panel, text, font, geometry);
    return { title, shadow };
}

void ColorLogoLabels(QWidget* panel)
{
    // The search is recursive, and a label without a "Tag" reads as 0 and gets the title ink.
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ToQColor(label->property("Tag").toInt() != 0 ? kMedGray : kTitleInk));
        label->setPalette(palette);
    }
}

QWidget* MakeBevelLine(QWidget* panel, int left, int top, int width)
{
    auto* line = new QFrame(panel);
    line->setFrameStyle(QFrame::HLine | QFrame::Raised);
    line->setGeometry(left, top, width, 2);
    return line;
}

void TLogoPanel::MakePanel(QWidget* parent, const QRect& geometry)
{
    Panel = new QWidget(parent);
    Panel->setObjectName(QStringLiteral("PanelLogo"));
    Panel->setGeometry(geometry);
    auto* picture = new TLogoPicture(Panel);
    picture->setGeometry(Panel->rect());
}

void TLogoPanel::ShowVersion(TVersionForm form)
{
    ColorLogoLabels(Panel);
    SoftVersion->setText(QString::fromStdString(ProgramVersionText(form)));
}
