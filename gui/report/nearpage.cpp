#include "gui/report/nearpage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

namespace gui {
namespace {

// How far a flattened piece of a curve may stray from it, in device pixels.
constexpr double Flatness = 0.1;
// Halvings of a curve at most: enough for a kilometre at 10,000 dpi down to the flatness.
constexpr int MaxDepth = 40;

using Polyline = std::vector<QPointF>;

struct Subpath
{
    Polyline Points; // on the device
    bool Closed = false; // ends where it began
};

bool Outside(const std::array<QPointF, 4>& c, const QRectF& keep)
{
    const auto all = [&](auto&& test) { return std::all_of(c.begin(), c.end(), test); };
    return all([&](const QPointF& p) { return p.x() < keep.left(); })
        || all([&](const QPointF& p) { return p.x() > keep.right(); })
        || all([&](const QPointF& p) { return p.y() < keep.top(); })
        || all([&](const QPointF& p) { return p.y() > keep.bottom(); });
}

double DistanceToChord(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF d = b - a;
    const double length = std::hypot(d.x(), d.y());
    if (length == 0)
        return std::hypot(p.x() - a.x(), p.y() - a.y());
    return std::abs(d.x() * (p.y() - a.y()) - d.y() * (p.x() - a.x())) / length;
}

// The curve from c[0] as lines into `out` (c[0] already in it).
void Flatten(const std::array<QPointF, 4>& c, const QRectF& keep, int depth, Polyline& out)
{
    // Beyond one side of `keep` the chord does for the curve: the two bound a region beyond that
    // side, which covers nothing inside and shows nothing of a stroke.
    const bool flat = DistanceToChord(c[1], c[0], c[3]) <= Flatness && DistanceToChord(c[2], c[0], c[3]) <= Flatness;
    if (flat || depth >= MaxDepth || Outside(c, keep)) {
        out.push_back(c[3]);
        return;
    }
    const QPointF ab = (c[0] + c[1]) / 2, bc = (c[1] + c[2]) / 2, cd = (c[2] + c[3]) / 2;
    const QPointF abc = (ab + bc) / 2, bcd = (bc + cd) / 2;
    const QPointF middle = (abc + bcd) / 2;
    Flatten({ c[0], ab, abc, middle }, keep, depth + 1, out);
    Flatten({ middle, bcd, cd, c[3] }, keep, depth + 1, out);
}

std::vector<Subpath> DeviceSubpaths(const QPainterPath& path, const QTransform& device, const QRectF& keep)
{
    std::vector<Subpath> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        const QPointF p = device.map(QPointF(e.x, e.y));
        if (e.type == QPainterPath::MoveToElement || out.empty()) {
            out.push_back({ { p }, false });
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < path.elementCount()) {
            const QPointF c2 = device.map(QPointF(path.elementAt(i + 1).x, path.elementAt(i + 1).y));
            const QPointF end = device.map(QPointF(path.elementAt(i + 2).x, path.elementAt(i + 2).y));
            Flatten({ out.back().Points.back(), p, c2, end }, keep, 0, out.back().Points);
            i += 2;
        } else {
            out.back().Points.push_back(p);
        }
    }
    for (Subpath& s : out)
        s.Closed = s.Points.size() > 2 && s.Points.front() == s.Points.back();
    return out;
}

// A closed outline cut to one side of `keep` (Sutherland and Hodgman): what lies beyond goes
// along that side, so every point on this side keeps its winding.
template<class Inside, class Cross>
Polyline CutClosed(const Polyline& in, Inside inside, Cross cross)
{
    Polyline out;
    if (in.empty())
        return out;
    QPointF previous = in.back();
    bool previousIn = inside(previous);
    for (const QPointF& p : in) {
        const bool pIn = inside(p);
        if (pIn != previousIn)
            out.push_back(cross(previous, p));
        if (pIn)
            out.push_back(p);
        previous = p;
        previousIn = pIn;
    }
    return out;
}

Polyline CutClosed(Polyline outline, const QRectF& keep)
{
    const auto atX = [](double x) {
        return [x](const QPointF& a, const QPointF& b) {
            const double t = (x - a.x()) / (b.x() - a.x());
            return QPointF(x, a.y() + t * (b.y() - a.y()));
        };
    };
    const auto atY = [](double y) {
        return [y](const QPointF& a, const QPointF& b) {
            const double t = (y - a.y()) / (b.y() - a.y());
            return QPointF(a.x() + t * (b.x() - a.x()), y);
        };
    };
    outline = CutClosed(outline, [&](const QPointF& p) { return p.x() >= keep.left(); }, atX(keep.left()));
    outline = CutClosed(outline, [&](const QPointF& p) { return p.x() <= keep.right(); }, atX(keep.right()));
    outline = CutClosed(outline, [&](const QPointF& p) { return p.y() >= keep.top(); }, atY(keep.top()));
    outline = CutClosed(outline, [&](const QPointF& p) { return p.y() <= keep.bottom(); }, atY(keep.bottom()));
    return outline;
}

// The part of the line from a to b inside `keep` (Liang and Barsky), as parameters along it.
bool CutLine(const QPointF& a, const QPointF& b, const QRectF& keep, double& t0, double& t1)
{
    t0 = 0;
    t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const std::array<std::pair<double, double>, 4> sides { {
        { -dx, a.x() - keep.left() },
        { dx, keep.right() - a.x() },
        { -dy, a.y() - keep.top() },
        { dy, keep.bottom() - a.y() },
    } };
    for (const auto& [p, q] : sides) {
        if (p == 0) {
            if (q < 0)
                return false;
            continue;
        }
        const double t = q / p;
        if (p < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

double Length(const QPointF& a, const QPointF& b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

} // namespace

QRectF NearPage(const QPainter& painter, const QRectF& page)
{
    const QTransform device = painter.deviceTransform();
    const QPen pen = painter.pen();
    const double stretch
        = std::max(std::hypot(device.m11(), device.m12()), std::hypot(device.m21(), device.m22()));
    const double width = std::max(pen.widthF(), 1.0) * (pen.isCosmetic() ? 1.0 : stretch);
    const bool mitred = pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin;
    const double reach = width * std::max(mitred ? pen.miterLimit() : 1.0, 1.5) + 2;
    return page.adjusted(-reach, -reach, reach, reach);
}

bool InsideNearPage(const QPainter& painter, const QRectF& bounds, const QRectF& keep)
{
    // Compared side by side: a straight line's box has no height or width, which QRectF takes
    // for no rectangle at all.
    const QRectF b = painter.deviceTransform().mapRect(bounds);
    return b.left() >= keep.left() && b.right() <= keep.right() && b.top() >= keep.top()
        && b.bottom() <= keep.bottom();
}

void DrawPathNearPage(QPainter& painter, const QPainterPath& path, bool filled, const QRectF& keep)
{
    const QTransform device = painter.deviceTransform();
    bool invertible = false;
    const QTransform back = device.inverted(&invertible);
    if (!invertible)
        return;
    const std::vector<Subpath> subpaths = DeviceSubpaths(path, device, keep);
    const QBrush brush = painter.brush();
    const QPen pen = painter.pen();
    painter.save();
    if (filled && brush.style() != Qt::NoBrush) {
        QPainterPath cut;
        cut.setFillRule(path.fillRule());
        for (const Subpath& s : subpaths) {
            const Polyline outline = CutClosed(s.Points, keep);
            if (outline.size() < 3)
                continue;
            cut.moveTo(back.map(outline.front()));
            for (std::size_t i = 1; i < outline.size(); ++i)
                cut.lineTo(back.map(outline[i]));
            cut.closeSubpath();
        }
        painter.setPen(Qt::NoPen);
        painter.drawPath(cut);
    }
    if (pen.style() != Qt::NoPen) {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A dash pattern runs on along a stroke, so each run cut out of a dashed stroke starts as
        // far into the pattern as the stroke had gone there: the length so far, in the pen's
        // widths, of the page's coordinates (of the device's for a cosmetic pen).
        const bool dashed = pen.style() != Qt::SolidLine;
        const double unit = pen.widthF() > 0 ? pen.widthF() : 1.0;
        QPainterPath runs;
        for (const Subpath& whole : subpaths) {
            // A closed outline is walked from a corner beyond `keep`, so that no run breaks at a
            // corner that shows, whose join would turn into two ends.
            Subpath s = whole;
            double along = 0;
            std::size_t restart = s.Points.size(); // where the turned outline passes its first corner
            if (s.Closed) {
                const auto beyond = std::find_if(
                    s.Points.begin(), s.Points.end(), [&](const QPointF& p) { return !keep.contains(p); });
                if (beyond != s.Points.end() && beyond != s.Points.begin()) {
                    const auto k = beyond - s.Points.begin();
                    for (auto i = 1; i <= k; ++i) {
                        const QPointF& a = s.Points[static_cast<std::size_t>(i - 1)];
                        const QPointF& b = s.Points[static_cast<std::size_t>(i)];
                        along += pen.isCosmetic() ? Length(a, b) : Length(back.map(a), back.map(b));
                    }
                    restart = s.Points.size() - 1 - static_cast<std::size_t>(k);
                    Polyline turned(s.Points.begin() + k, s.Points.end());
                    turned.insert(turned.end(), s.Points.begin() + 1, s.Points.begin() + k + 1);
                    s.Points = std::move(turned);
                }
            }
            bool open = false;
            QPainterPath run;
            double runStart = 0;
            const auto flush = [&] {
                if (!open)
                    return;
                if (dashed) {
                    QPen offset = pen;
                    offset.setDashOffset(pen.dashOffset() + runStart / unit);
                    painter.setPen(offset);
                    painter.drawPath(run);
                } else {
                    runs.addPath(run);
                }
                run = QPainterPath();
                open = false;
            };
            for (std::size_t i = 1; i < s.Points.size(); ++i) {
                if (dashed && i - 1 == restart) {
                    // The pattern begins again where the outline began.
                    flush();
                    along = 0;
                }
                const QPointF& a = s.Points[i - 1];
                const QPointF& b = s.Points[i];
                const double length = pen.isCosmetic() ? Length(a, b) : Length(back.map(a), back.map(b));
                double t0 = 0, t1 = 1;
                if (!CutLine(a, b, keep, t0, t1)) {
                    flush();
                } else {
                    const QPointF from = a + t0 * (b - a);
                    const QPointF to = a + t1 * (b - a);
                    if (t0 > 0)
                        flush();
                    if (!open) {
                        run.moveTo(back.map(from));
                        runStart = along + t0 * length;
                        open = true;
                    }
                    run.lineTo(back.map(to));
                    if (t1 < 1)
                        flush();
                }
                along += length;
            }
            flush();
        }
        if (!dashed)
            painter.drawPath(runs);
    }
    painter.restore();
}

} // namespace gui
