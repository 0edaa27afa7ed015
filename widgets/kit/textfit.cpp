#include "widgets/kit/textfit.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>

int ComboWidthNeeded(const QComboBox* combo, const QStringList& texts)
{
    const QFontMetrics metrics(combo->font());
    QSize text(0, metrics.height());
    for (const QString& item : texts)
        text.setWidth(std::max(text.width(), metrics.boundingRect(item).width()));
    QStyleOptionComboBox option;
    option.initFrom(combo);
    return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, combo).width();
}

int SpinWidthNeeded(const QAbstractSpinBox* spin, const QString& text)
{
    const QFontMetrics metrics(spin->font());
    // A cursor's width and the line edit's own margins beside the text.
    const QSize content(metrics.horizontalAdvance(text) + 6, metrics.height());
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.buttonSymbols = spin->buttonSymbols();
    option.frame = spin->hasFrame();
    return spin->style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, spin).width();
}
