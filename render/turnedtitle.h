#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

class QPainter;

namespace render {

// A table column title turned 90 degrees, for columns too narrow for their title: two lines
// (the text before and after "|") side by side, each reading upwards and centred on the height.
// With h the line height and W x H the picture's size, the first line's text cell stands with its
// top-left corner at (h / 10 + W / 2 - h, (H + w1) / 2), the second's at (W / 2 - h / 10,
// (H + w2) / 2), w1 and w2 the lines' widths; so the two lines flank the middle a tenth of a line
// apart. Device pixels of the painter's system; text measured as render/paperdraw.h measures it;
// nothing is drawn behind the text. A text without "|" is the first line alone.
void PaintTurnedTitle(
    QPainter& painter, const QSize& size, const QFont& font, const QString& text, const QColor& color = Qt::black);

} // namespace render
