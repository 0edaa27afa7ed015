/*
 * Lays out the strip's paper grid as data first and paints it second. StripGridRuns turns the
 * scale and options into runs that start at an anchor and go outward, AppendMarks turns a run into
 * solid bars and single points, and PaintStripGrid collects these into batches and draws them over
 * the window fill and the frame. The order of the runs matters, because runs in the paper colour
 * erase what lies under them before the dots of the same line go on. Millimetre paper for reports
 * takes a separate path and uses no runs.
 */
#include "gui/paint/drawutils.h"
#include "render/strip/stripgrid.h"

#include <algorithm>

#include <QPainter>

#include "gui/paint/colormath.h"
#include "render/strip/ecgviewmath.h"
#include "render/paperdraw.h"
#include "render/strip/stripoptions.h"
#include "render/strip/stripscale.h"
#include "render/surface.h"
#include "render/targetscope.h"

namespace render {

using detail::RoundHalfUp;

void TStripGridRun::AppendMarks(QPolygon& dots, QVector<QRect>& bars) const
{
    // A run may go backward, so its direction comes from the two ends, and To is excluded either
    // way.
    const int dir = To >= From ? 1 : -1;
    const auto before = [&](int p) { return dir > 0 ? p < To : p > To; };
    const auto dot = [&](int along, int across) {
        dots.append(Vertical ? QPoint(At + across, along) : QPoint(along, At + across));
    };
    switch (Style) {
    case 0: {
        if (From == To)
            break;
        // A rectangle needs its low end, so a backward run starts one past To: From 10 and To 3
        // give first 4 and length 7, pixels 4 to 10.
        const int first = dir > 0 ? From : To + 1;
        const int length = dir > 0 ? To - From : From - To;
        bars.append(Vertical ? QRect(At, first, 1, length) : QRect(first, At, length, 1));
        break;
    }
    case 2:
        for (int p = From; before(p); p += 2 * dir)
            dot(p, 0);
        break;
    case 1:
    case 3:
        // With a pitch of zero or less, p would never reach To and the loop below would not end.
        if (!(Pitch > 0))
            break;
        for (int j = 0;; ++j) {
            // Each mark is computed from From rather than from the previous mark, so rounding
            // errors do not add up: a pitch of 3.7 from 100 gives 100, 104, 107.
            const int p = RoundHalfUp(From + dir * j * Pitch);
            if (!before(p))
                break;
            if (Style == 3 && j % 5 == 0) {
                dot(p, -1);
                dot(p, 0);
                dot(p, 1);
            } else
                dot(p, 0);
        }
        break;
    default:
        break;
    }
}

std::vector<TStripGridRun> StripGridRuns(const TStripScale& scale, const TStripOptions& options)
{
    const int gridStep = options.GridStep;
    std::vector<TStripGridRun> runs;
    if (scale.Height <= 0 || scale.Width <= 0)
        return runs;
    const int left = 3, top = 3, right = scale.Width - 3, bottom = scale.Height - 3, centre = scale.Width / 2;
    // A baseline of 0 counts as a channel without a place, so the search goes on through leads 1
    // and 3 to the pacemaker channel.
    int y0 = scale.Baselines[1];
    for (int k : { 0, 2, 3 })
        if (y0 == 0)
            y0 = scale.Baselines[static_cast<std::size_t>(k)];

    const double cellWidth = scale.CellWidth, cellHeight = scale.CellHeight;
    const double mmX = gridStep != 0 ? cellWidth / gridStep : 0;
    const double mmY = gridStep != 0 ? cellHeight / gridStep : 0;
    // Each line in two runs outward from the anchor: left and right of the centre column, above
    // and below the anchor row.
    const auto hline = [&](int y, int style) {
        // Both halves begin on the centre column, so dots and ticks count from there in both
        // directions. The excluded ends, left and right - 1, are the frame's own columns.
        runs.push_back({ false, y, centre, right - 1, style, mmX, false });
        runs.push_back({ false, y, centre, left, style, mmX, false });
    };
    const auto vline = [&](int x, int style) {
        // The paper-coloured pair must come before the dotted pair: it wipes the marks that
        // horizontal lines left in this column, which would otherwise fill the gaps between the
        // dots.
        if (style == 2) {
            runs.push_back({ true, x, y0, top, 0, mmY, true });
            runs.push_back({ true, x, y0, bottom - 1, 0, mmY, true });
        }
        runs.push_back({ true, x, y0, top, style, mmY, false });
        runs.push_back({ true, x, y0, bottom - 1, style, mmY, false });
    };
    // Lines every `dy` up from the anchor row and down from it, and every `dx` right from the centre
    // column and left from it (the centre column again from `firstLeft` 0).
    const auto lines = [&](double dy, double dx, int firstLeft, auto hstyle, auto vstyle) {
        // A step that is not positive would keep the loops below on one spot forever.
        if (dy > 0) {
            for (int k = 0;; ++k) {
                const int y = RoundHalfUp(y0 - k * dy);
                if (y <= top)
                    break;
                hline(y, hstyle(k));
            }
            for (int k = 1;; ++k) {
                const int y = RoundHalfUp(y0 + k * dy);
                if (y >= bottom)
                    break;
                hline(y, hstyle(k));
            }
        }
        if (dx > 0) {
            for (int k = 0;; ++k) {
                const int x = RoundHalfUp(centre + k * dx);
                if (x >= right)
                    break;
                vline(x, vstyle(k));
            }
            for (int k = firstLeft;; ++k) {
                const int x = RoundHalfUp(centre - k * dx);
                if (x <= left)
                    break;
                vline(x, vstyle(k));
            }
        }
    };

    switch (options.GridType) {
    case 2:
        // With cells of 40 by 40 the horizontal lines are 4 pixels apart and the vertical ones 20;
        // k = 10 is a solid horizontal line, k = 5 a half-centimetre one.
        lines(
            cellHeight * 0.1, cellWidth * 0.5, 0, [](int k) { return k % 10 == 0 ? 0 : (k % 5 == 0 ? 2 : 1); },
            [](int k) { return k % 2 == 0 ? 0 : 2; });
        break;
    case 1:
    case 3:
    case 4: {
        // Types 1 and 3 double as style numbers; type 4 maps to style 0, solid.
        const int style = options.GridType == 4 ? 0 : options.GridType;
        const auto same = [style](int) { return style; };
        lines(cellHeight, cellWidth, 1, same, same);
        break;
    }
    default:
        break;
    }
    return runs;
}

void PaintStripGrid(
    QPainter& p, const QRect& target, const TSurface& surface, const TStripScale& scale, const TStripOptions& options)
{
    if (target.isEmpty())
        return;
    const TTargetScope scope(p, target);
    const int w = target.width(), h = target.height();
    p.fillRect(QRect(0, 0, w, h), ToQColor(clWindow));
    const QColor line = surface.Color(color::Divider);
    const QColor paper = surface.Color(color::Background);
    p.setPen(line);
    p.setBrush(paper);
    // The frame covers 3 .. w - 4 and 3 .. h - 4, as a Windows rectangle from 3 to w - 3.
    if (w - 6 >= 1 && h - 6 >= 1)
        p.drawRect(3, 3, w - 7, h - 7);

    // Runs of one colour go out together; a change of colour keeps the order of the runs.
    QPolygon dots;
    QVector<QRect> bars;
    bool inPaper = false;
    const auto flush = [&]() {
        const QColor& c = inPaper ? paper : line;
        for (const QRect& bar : bars)
            p.fillRect(bar, c);
        if (!dots.isEmpty()) {
            p.setPen(QPen(c, 1));
            p.drawPoints(dots);
        }
        dots.clear();
        bars.clear();
    };
    for (const TStripGridRun& run : StripGridRuns(scale, options)) {
        // Marks gathered so far must be drawn before the colour changes, since flush paints the
        // whole batch in one colour.
        if (run.Paper != inPaper) {
            flush();
            inPaper = run.Paper;
        }
        run.AppendMarks(dots, bars);
    }
    // The last batch has no colour change after it to send it out.
    flush();
}

void PaintMillimetrePaper(
    QPainter& p, const QRect& target, const TStripScale& scale, int base, int pen, bool screenMode)
{
    p.save();
    p.translate(target.topLeft());
    // Fractions of a pixel per centimetre are dropped, so 37.8 is passed as 37. The flag is
    // negated because the callee's last parameter has the opposite sense.
    PaintMillimetrePaper(p, scale.Width, scale.Height, detail::TruncInt(scale.PixelsPerCmX),
        detail::TruncInt(scale.PixelsPerCmY), base, pen, !screenMode);
    p.restore();
}

} // namespace render
