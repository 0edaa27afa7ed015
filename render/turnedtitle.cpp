/*
 * Splits a title at its bar and draws each part rotated about its own origin, saving and restoring
 * the painter so that the turns do not add up.
 */
#include "render/turnedtitle.h"

#include <QPainter>

#include "render/paperdraw.h"

namespace render {

void PaintTurnedTitle(QPainter& painter, const QSize& size, const QFont& font, const QString& text, const QColor& color)
{
    // Only the first bar splits; later ones stay in the second line's text.
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    const QString first = bar < 0 ? text : text.left(bar);
    const QString second = bar < 0 ? QString() : text.mid(bar + 1);
    const int h = PaperTextHeight(font);
    const int width = size.width();
    const int height = size.height();
    const auto line = [&](int x, const QString& words) {
        if (words.isEmpty())
            return;
        const int w = PaperTextWidth(font, words);
        painter.save();
        // Text runs upwards from here: height 200 and width 60 put the start at 130 and the end at
        // 70.
        painter.translate(x, (height + w) / 2);
        painter.rotate(-90);
        DrawPaperText(painter, 0, 0, words, color);
        painter.restore();
    };
    painter.setFont(font);
    line(h / 10 + width / 2 - h, first);
    line(width / 2 - h / 10, second);
}

} // namespace render
