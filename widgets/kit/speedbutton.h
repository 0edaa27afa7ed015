#pragma once

#include <functional>

#include <QRect>
#include <QString>
#include <QStyle>

class QToolButton;
class QWidget;

// A speed button of the forms: flat until the mouse is over it, and taking no focus, so that a
// click leaves the focus in the field the user is working in. The picture is the style's standard
// one; an empty tooltip or a null geometry is left for the caller to set. A click runs `onClick`
// when one is given.
QToolButton* MakeSpeedButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& toolTip = QString(),
    const QRect& geometry = QRect(), const std::function<void()>& onClick = {});
