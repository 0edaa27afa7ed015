/*
 * Draws the frame, the grid and the scale text into GridPicture, which Paint() copies as the
 * ground of each repaint. PaintGrid() runs only when Redraw() finds NeedsGrid set, so traces and
 * caliper can be redrawn without laying out the lines again. Horizontal lines are counted from the
 * first lead's baseline and vertical ones from the left frame edge; PaintGrid() chooses a pattern
 * for each and DrawGridLine() lays out its dots.
 */
#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPolygon>

#include "foundation/ui/colormath.h"
#include "platform/core/format.h"
#include "render/avgcomplexview.h"

namespace {

enum class Pattern
{
    None,
    Solid,
    MmDots,
    FineDots,
    Ticks
};

int RoundPos(double v)
{
    return static_cast<int>(std::floor(v + 0.5));
}

Pattern PatternOfType(int type)
{
    switch (type) {
    case 0:
        return Pattern::None;
    case 1:
        return Pattern::MmDots;
    case 3:
        return Pattern::Ticks;
    case 4:
        return Pattern::Solid;
    // Type 2 also lands here, but PaintGrid() picks its patterns line by line and needs only a
    // result other than None.
    default:
        return Pattern::FineDots;
    }
}

// Draws one grid line from `from` to `to` along one axis (inclusive), horizontal when
// `horizontal`, at the cross position `at`. `mm` is the pixel length of a millimetre along it.
void DrawGridLine(QPainter& painter, Pattern pattern, bool horizontal, int at, int from, int to, double mm,
    const QColor& color, const QColor& background)
{
    const auto point
        = [&](int along, int across) { return horizontal ? QPoint(along, at + across) : QPoint(at + across, along); };
    const int direction = to >= from ? 1 : -1;
    const int length = std::abs(to - from);
    QPolygon dots;
    switch (pattern) {
    case Pattern::None:
        return;
    case Pattern::Solid:
        painter.setPen(QPen(color, 0));
        painter.drawLine(point(from, 0), point(to, 0));
        return;
    case Pattern::FineDots:
        // Clears the dots that the horizontal lines, drawn earlier, left in this column; the
        // vertical line's own dots then show alone.
        if (!horizontal) {
            painter.setPen(QPen(background, 0));
            painter.drawLine(point(from, 0), point(to, 0));
        }
        for (int d = 0; d <= length; d += 2)
            dots.append(point(from + direction * d, 0));
        break;
    case Pattern::MmDots:
    case Pattern::Ticks:
        // This also lets the loop below end: with 0 the distance would never pass the length.
        if (mm < 1)
            mm = 1; // a millimetre under a pixel would only make a solid line slowly
        for (int k = 0;; ++k) {
            // Each position is rounded from k * mm, not from the last dot, so errors do not add
            // up: 3.78 pixels give 0, 4, 8, 11, 15.
            const int d = RoundPos(k * mm);
            if (d > length)
                break;
            const int along = from + direction * d;
            dots.append(point(along, 0));
            if (pattern == Pattern::Ticks && k % 5 == 0) {
                dots.append(point(along, -1));
                dots.append(point(along, 1));
            }
        }
        break;
    }
    painter.setPen(QPen(color, 0));
    painter.drawPoints(dots);
}

} // namespace

void TQuantView::PaintGrid()
{
    const int w = GridPicture.width();
    const int h = GridPicture.height();
    if (h == 0 || w == 0)
        return;
    QPainter painter(&GridPicture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(Font());
    painter.fillRect(QRect(0, 0, w, h), ToQColor(clWindow));
    painter.fillRect(QRect(3, 3, w - 6, h - 6), Entry(0));
    painter.setPen(QPen(Entry(1), 0));
    painter.drawRect(QRect(3, 3, w - 7, h - 7));

    const QColor line = Entry(1);
    const QColor background = Entry(0);
    const bool paper = GridType == 2;
    // Type 2 has its step held at 10 mm by SetGridStep(), so these are 1 mm between horizontal
    // lines and 5 mm between vertical ones.
    const double stepY = paper ? GridStepY * 0.1 : GridStepY;
    const double stepX = paper ? GridStepX * 0.5 : GridStepX;
    const int mmDivisor = std::max(GridStep, 1);
    const double mmAlongX = GridStepX / mmDivisor;
    const double mmAlongY = GridStepY / mmDivisor;
    const int b0 = Baselines[0];
    const Pattern plain = PatternOfType(GridType);

    // A step of zero would keep the loops from ending.
    if (plain != Pattern::None && stepY >= 1) {
        const auto horizontalPattern = [&](int n) {
            if (!paper)
                return plain;
            return n % 10 == 0 ? Pattern::Solid : (n % 5 == 0 ? Pattern::FineDots : Pattern::MmDots);
        };
        for (int n = 0;; ++n) {
            const int y = RoundPos(b0 - n * stepY);
            if (y <= 3)
                break;
            // The baseline may lie below the picture, so such lines are skipped while the loop
            // goes on upwards.
            if (y < h - 3)
                DrawGridLine(painter, horizontalPattern(n), true, y, 3, w - 4, mmAlongX, line, background);
        }
        // Starts at 1 because the loop above has dealt with the baseline's own line.
        for (int n = 1;; ++n) {
            const int y = RoundPos(b0 + n * stepY);
            if (y >= h - 3)
                break;
            if (y > 3)
                DrawGridLine(painter, horizontalPattern(n), true, y, 3, w - 4, mmAlongX, line, background);
        }
    }
    if (plain != Pattern::None && stepX >= 1) {
        for (int m = 0;; ++m) {
            const int x = RoundPos(3 + m * stepX);
            if (x >= w - 3)
                break;
            const Pattern pattern = paper ? (m % 2 == 0 ? Pattern::Solid : Pattern::FineDots) : plain;
            // Two halves from the baseline, so that the dots of every line start on it.
            DrawGridLine(painter, pattern, false, x, b0, 3, mmAlongY, line, background);
            DrawGridLine(painter, pattern, false, x, b0, h - 4, mmAlongY, line, background);
        }
    }

    // Speed is in tenths of mm/s: 250 prints as 25 and 125 as 12.5.
    const std::string scale = Speed % 10 == 0 ? core::Format("%d мм/мВ, %d мм/сек", Amplitude, Speed / 10)
                                              : core::Format("%d мм/мВ, %1.1f мм/сек", Amplitude, Speed * 0.1);
    DrawTextBox(painter, -(PixelsPerCmX / 2), QString::fromStdString(scale), PixelsPerCmY / 2);
}
