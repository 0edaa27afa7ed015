#pragma once

#include <array>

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
