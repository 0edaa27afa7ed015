/*
 * Paints the background of the averaged beat: border, frame, grid lines in one of several patterns
 * and a box with the amplitude and speed scale. Horizontal lines are counted from the first lead's
 * baseline and vertical ones from the left frame, so the lead placement in the geometry must be
 * settled first. Each line goes through one helper that works along either axis. The paper variant
 * hands its sizes to a shared routine instead.
 */
#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPolygon>

#include "gui/paint/colormath.h"
#include "gui/paint/drawutils.h"
#include "core/format.h"
#include "render/complex/avgcomplexpaint.h"
#include "render/paperdraw.h"

namespace render {

namespace {


enum class Pattern
{
    None,
    Solid,
    MmDots,
    FineDots,
    Ticks
};

// Halves go up for negative values too (-2.5 gives -2), so rounding has the same direction on both
// sides of zero.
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
    // Type 2 also lands here; Grid then picks a pattern for each line itself and needs only a
    // result other than None.
    default:
        return Pattern::FineDots;
    }
}

// Draws one grid line from `from` to `to` along one axis (inclusive), horizontal when
// `horizontal`, at the cross position `at`. `mm` is the pixel length of a millimetre along it;
// `dot` the device pixels of a screen pixel (the spacing of fine dots, the reach of ticks).
void DrawGridLine(QPainter& painter, Pattern pattern, bool horizontal, int at, int from, int to, double mm,
    const QPen& pen, const QColor& background, int dot)
{
    // Turns a position along the line and an offset across it into a point, so the patterns below
    // need no code of their own for each axis.
    const auto point
        = [&](int along, int across) { return horizontal ? QPoint(along, at + across) : QPoint(at + across, along); };
    const int direction = to >= from ? 1 : -1;
    const int length = std::abs(to - from);
    QPolygon dots;
    switch (pattern) {
    case Pattern::None:
        return;
    case Pattern::Solid:
        painter.setPen(pen);
        painter.drawLine(point(from, 0), point(to, 0));
        return;
    case Pattern::FineDots: {
        // Horizontal lines are already painted when the vertical ones come. Clearing the column
        // first removes their dots, which could otherwise fill the gaps between this line's own.
        if (!horizontal) {
            QPen erase = pen;
            erase.setColor(background);
            painter.setPen(erase);
            painter.drawLine(point(from, 0), point(to, 0));
        }
        const int step = std::max(2 * dot, 1);
        for (int d = 0; d <= length; d += step)
            dots.append(point(from + direction * d, 0));
        break;
    }
    case Pattern::MmDots:
    case Pattern::Ticks:
        if (mm < 1)
            mm = 1; // a millimetre under a pixel would only make a solid line slowly
        for (int k = 0;; ++k) {
            // Each distance is rounded from the full product, so errors do not add up: 3.8 pixels
            // per mm gives 0, 4, 8, 11, 15.
            const int d = RoundPos(k * mm);
            if (d > length)
                break;
            const int along = from + direction * d;
            dots.append(point(along, 0));
            // Each fifth millimetre gets a dot on both sides of the line, which forms a small
            // cross stroke.
            if (pattern == Pattern::Ticks && k % 5 == 0) {
                dots.append(point(along, -dot));
                dots.append(point(along, dot));
            }
        }
        break;
    }
    painter.setPen(pen);
    painter.drawPoints(dots);
}

} // namespace

void TQuantPainter::Grid()
{
    const TQuantGeometry& g = m_geometry;
    const int w = g.Width;
    const int h = g.Height;
    if (h == 0 || w == 0)
        return;
    const int frame = g.Px(3);
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.fillRect(QRect(0, 0, w, h), ToQColor(clWindow));
    m_painter.fillRect(QRect(frame, frame, w - 2 * frame, h - 2 * frame), Entry(color::Background));
    const QPen line = Pen(Entry(color::Divider));
    m_painter.setPen(line);
    // drawRect puts its right and bottom lines one pixel beyond the given size, hence the extra -1
    // to stay inside the filled area.
    m_painter.drawRect(QRect(frame, frame, w - 2 * frame - 1, h - 2 * frame - 1));

    const QColor background = Entry(color::Background);
    const int dot = g.Px(1);
    const int gridType = m_options.GridType;
    const bool paper = gridType == 2;
    // With type 2 the grid step is 10 mm, so horizontal lines come every 1 mm and vertical lines
    // every 5 mm.
    const double stepY = paper ? g.GridStepY * 0.1 : g.GridStepY;
    const double stepX = paper ? g.GridStepX * 0.5 : g.GridStepX;
    const int mmDivisor = std::max(m_options.GridStep, 1);
    // Dividing the step by its length in mm gives pixels per mm: a 5 mm step of 20 pixels gives 4.
    const double mmAlongX = g.GridStepX / mmDivisor;
    const double mmAlongY = g.GridStepY / mmDivisor;
    const int b0 = g.Baselines[0];
    const Pattern plain = PatternOfType(gridType);

    // A step under one pixel draws no lines. With a zero step the loops below would never reach
    // the frame.
    if (plain != Pattern::None && stepY >= 1) {
        const auto horizontalPattern = [&](int n) {
            if (!paper)
                return plain;
            return n % 10 == 0 ? Pattern::Solid : (n % 5 == 0 ? Pattern::FineDots : Pattern::MmDots);
        };
        for (int n = 0;; ++n) {
            const int y = RoundPos(b0 - n * stepY);
            if (y <= frame)
                break;
            if (y < h - frame)
                DrawGridLine(
                    m_painter, horizontalPattern(n), true, y, frame, w - frame - 1, mmAlongX, line, background, dot);
        }
        // Starts at 1 because the loop above has already drawn the baseline itself.
        for (int n = 1;; ++n) {
            const int y = RoundPos(b0 + n * stepY);
            if (y >= h - frame)
                break;
            if (y > frame)
                DrawGridLine(
                    m_painter, horizontalPattern(n), true, y, frame, w - frame - 1, mmAlongX, line, background, dot);
        }
    }
    if (plain != Pattern::None && stepX >= 1) {
        for (int m = 0;; ++m) {
            const int x = RoundPos(frame + m * stepX);
            if (x >= w - frame)
                break;
            const Pattern pattern = paper ? (m % 2 == 0 ? Pattern::Solid : Pattern::FineDots) : plain;
            // Two halves from the baseline, so that the dots of every line start on it.
            DrawGridLine(m_painter, pattern, false, x, b0, frame, mmAlongY, line, background, dot);
            DrawGridLine(m_painter, pattern, false, x, b0, h - frame - 1, mmAlongY, line, background, dot);
        }
    }
    m_painter.restore();

    const int amplitude = m_options.Amplitude;
    // Speed is in tenths of mm/s: 500 prints as 50, while 375 keeps its decimal and prints as
    // 37.5.
    const int speed = m_options.Speed;
    const std::string scale = speed % 10 == 0 ? core::Format("%d мм/мВ, %d мм/сек", amplitude, speed / 10)
                                              : core::Format("%d мм/мВ, %1.1f мм/сек", amplitude, speed * 0.1);
    // The negative x sets the box's right edge half a centimetre in from the right border.
    TextBox(-(g.CmX() / 2), QString::fromStdString(scale), g.CmY() / 2);
}

void TQuantPainter::PaperGrid(int base)
{
    const TQuantGeometry& g = m_geometry;
    // Without a paper style the grid gets a pen of 1 and dots.
    PaintMillimetrePaper(m_painter, g.Width, g.Height, g.CmX(), g.CmY(), base, m_paper != nullptr ? m_paper->Pen : 1,
        m_paper == nullptr || m_paper->Dots);
}

} // namespace render
