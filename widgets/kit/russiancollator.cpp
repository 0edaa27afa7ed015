/*
 * Builds one case-insensitive Russian collator on first use and shares that instance with every
 * later comparison made through CompareRussianText.
 */
#include "widgets/kit/russiancollator.h"

#include <QCollator>
#include <QLocale>

const QCollator& RussianCollator()
{
    static const QCollator collator = [] {
        QCollator made(QLocale(QLocale::Russian, QLocale::Russia));
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator;
}

int CompareRussianText(const QString& a, const QString& b)
{
    return RussianCollator().compare(a, b);
}
