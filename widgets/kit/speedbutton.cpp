/*
 * Builds a flat tool button as a child of its parent, which therefore owns and deletes it.
 */
#include "widgets/kit/speedbutton.h"

#include <QToolButton>

QToolButton* MakeSpeedButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& toolTip,
    const QRect& geometry, const std::function<void()>& onClick)
{
    auto* button = new QToolButton(parent);
    // The parent must not be null, as its style supplies the picture.
    button->setIcon(parent->style()->standardIcon(icon));
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    if (!geometry.isNull())
        button->setGeometry(geometry);
    if (onClick)
        QObject::connect(button, &QToolButton::clicked, button, onClick);
    return button;
}
