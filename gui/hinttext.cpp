/*
 * Splits "short|long" hint texts and puts the parts on a widget, whose own tooltip and status tip
 * record what was last shown.
 */
#include "gui/hinttext.h"

#include <QCoreApplication>
#include <QStatusTipEvent>
#include <QToolTip>
#include <QWidget>

QString ShortHint(const QString& text)
{
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    return bar < 0 ? text : text.left(bar);
}

QString LongHint(const QString& text)
{
    // Only the first bar splits: "a|b|c" gives "b|c".
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    return bar < 0 ? text : text.mid(bar + 1);
}

void ShowWidgetHint(QWidget* widget, const QString& hint)
{
    const QString shortHint = ShortHint(hint);
    const QString longHint = LongHint(hint);
    if (widget->statusTip() == longHint && widget->toolTip() == shortHint)
        return;
    QToolTip::hideText();
    widget->setToolTip(shortHint);
    widget->setStatusTip(longHint);
    // setStatusTip only stores the text; this event shows it at once.
    QStatusTipEvent tip(longHint);
    QCoreApplication::sendEvent(widget, &tip);
}
