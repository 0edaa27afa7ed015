#pragma once

#include <array>

#include <Qt>

class QLabel;
class QString;
class QWidget;

// The counts of a page header over a grid of thumbnails (the complexes and violations pages) laid
// out from the right edge of a header `width` wide: the selected count 6 pixels from the edge with
// its title before it, the total 16 pixels further left with its title before it. In: the widths
// of the total's title and number and of the selected count's title and number; out: their lefts
// in the same order.
std::array<int, 4> HeaderCountLefts(int width, const std::array<int, 4>& widths);

// Places the labels of a header line by HeaderCountLefts, each at its text's width and centred in
// the header's height (a null label leaves its place empty), and stretches `stretched` from 6
// pixels to 16 pixels before the first of them.
void LineUpHeaderCounts(QWidget& header, const std::array<QLabel*, 4>& counts, QLabel* stretched);

// A label of a page header, named for the tests and the gallery.
QLabel* MakeHeaderLabel(QWidget* header, const QString& text, const char* name);

// The header line of a page over a grid of thumbnails (the complexes, episodes and violations
// pages): the title of what the grid shows, then the total and the selected count, each number
// after its title. The labels belong to the header; the page places them.
struct THeaderCounts
{
    QLabel* ActiveLabel = nullptr;
    QLabel* CountTitle = nullptr; // "Всего: "
    QLabel* CountLabel = nullptr;
    QLabel* SelectTitle = nullptr; // "Выделено: "
    QLabel* SelectLabel = nullptr;

    // Makes the labels on `header`, named as the members: the title reading `active`, both numbers
    // at 0 and aligned right and `vertical`.
    void Build(QWidget* header, const QString& active, Qt::Alignment vertical);
    // The counts in the order HeaderCountLefts and LineUpHeaderCounts take them.
    std::array<QLabel*, 4> Counts() const { return { CountTitle, CountLabel, SelectTitle, SelectLabel }; }
};
