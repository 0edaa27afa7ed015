/*
 * Reads the comparison table for its printout and works out where the value columns go. Cell does
 * the bounds checks for the text functions, so they can be asked for columns or rows the table
 * lacks and get an empty string. The column layout is plain arithmetic on the widths it is given.
 */
#include "reports/forms/compare/comparetable.h"

#include <algorithm>

QString TCompareTable::Cell(int column, int row) const
{
    if (column < 0 || column >= Columns || row < 0 || row >= RowCount())
        return {};
    const QStringList& cells = Rows[static_cast<std::size_t>(row)];
    return column < cells.size() ? cells.at(column) : QString();
}

QString ColumnTitle(const TCompareTable& table, int column)
{
    QString title = table.Cell(column, 0);
    // The bar is cut first and the line feed is looked for in what remains: "A|B\nC" becomes
    // "B\nC", then "C".
    if (const qsizetype bar = title.indexOf(QLatin1Char('|')); bar >= 0)
        title = title.mid(bar + 1);
    if (const qsizetype feed = title.indexOf(QLatin1Char('\n')); feed >= 0)
        title = title.mid(feed + 1);
    return title;
}

QString CellText(const TCompareTable& table, int column, int row)
{
    QString text = table.Cell(column, row);
    // Only the first bar is replaced: "a|b|c" reads "a b|c".
    if (const qsizetype bar = text.indexOf(QLatin1Char('|')); bar >= 0)
        text = text.left(bar) + QLatin1Char(' ') + text.mid(bar + 1);
    return text;
}

QStringList CompareItems(const TCompareTable& table)
{
    QStringList items;
    for (int row = 1; row < table.RowCount(); ++row) {
        // A row beyond the end of Heading counts as a data row.
        const bool heading
            = row < static_cast<int>(table.Heading.size()) && table.Heading[static_cast<std::size_t>(row)];
        items.append(heading ? QStringLiteral("H") : QStringLiteral("D"));
    }
    return items;
}

TCompareColumns LayoutCompareColumns(
    int columns, double frameWidth, double frameLine, double labelLeft, double labelWidth, double separator)
{
    // At least 2 columns are assumed, which keeps the division by n - 1 below from being by zero.
    const int n = std::clamp(columns, 2, 5);
    TCompareColumns layout;
    layout.Count = n - 1;
    const double room = frameWidth - frameLine - labelWidth;
    layout.Width = (room - n * separator) / (n - 1);
    layout.SeparatorLefts[0] = labelLeft + labelWidth;
    double left = labelLeft + labelWidth + separator;
    for (std::size_t k = 0; k < 4; ++k) {
        layout.Lefts[k] = left;
        if (k > 0)
            layout.SeparatorLefts[k] = left - separator;
        left += layout.Width + separator;
    }
    return layout;
}
