/*
 * Creates the labels of a page header and lays them out from right to left. LineUpHeaderCounts
 * measures them, gets their positions from HeaderCountLefts and moves them, so it has to run again
 * after a text or the header's size changes.
 */
#include "widgets/pagepieces/headercounts.h"

#include <algorithm>

#include <QLabel>

std::array<int, 4> HeaderCountLefts(int width, const std::array<int, 4>& widths)
{
    std::array<int, 4> lefts {};
    // Width 400 with label widths 40, 20, 60, 20 gives lefts 238, 278, 314, 374.
    lefts[3] = width - widths[3] - 6;
    lefts[2] = lefts[3] - widths[2];
    lefts[1] = lefts[2] - 16 - widths[1];
    lefts[0] = lefts[1] - widths[0];
    return lefts;
}

void LineUpHeaderCounts(QWidget& header, const std::array<QLabel*, 4>& counts, QLabel* stretched)
{
    std::array<int, 4> widths {};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] != nullptr) {
            // The label must fit its current text before its width is read.
            counts[i]->adjustSize();
            widths[i] = counts[i]->width();
        }
    }
    const std::array<int, 4> lefts = HeaderCountLefts(header.width(), widths);
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i] != nullptr)
            counts[i]->move(lefts[i], (header.height() - counts[i]->height()) / 2);
    // Without the total's title the selected count's title bounds the stretched label, so one of
    // the two must exist.
    QLabel* first = counts[0] != nullptr ? counts[0] : counts[2];
    stretched->setGeometry(6, 0, std::max(first->x() - 16 - 6, 0), header.height());
}

QLabel* MakeHeaderLabel(QWidget* header, const QString& text, const char* name)
{
    auto* label = new QLabel(text, header);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

void THeaderCounts::Build(QWidget* header, const QString& active, Qt::Alignment vertical)
{
    ActiveLabel = MakeHeaderLabel(header, active, "ActiveLabel");
    CountTitle = MakeHeaderLabel(header, QStringLiteral("Всего: "), "CountTitle");
    CountLabel = MakeHeaderLabel(header, QStringLiteral("0"), "CountLabel");
    SelectTitle = MakeHeaderLabel(header, QStringLiteral("Выделено: "), "SelectTitle");
    SelectLabel = MakeHeaderLabel(header, QStringLiteral("0"), "SelectLabel");
    for (QLabel* number : { CountLabel, SelectLabel })
        number->setAlignment(Qt::AlignRight | vertical);
}
