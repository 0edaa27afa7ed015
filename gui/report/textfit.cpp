#include "gui/report/textfit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <set>
#include <tuple>

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextItem>

#include "gui/paint/pagemetric.h"
#include "gui/report/pagestore.h"
#include "gui/report/reportunits.h"

namespace gui {

namespace {

// How far in from its tight outline a text's ink is taken, as a share of the outline's height:
// a line that only grazes an accent, a descender or a letter's side bearing hides nothing.
constexpr double kInkInset = 0.15;

struct PaintedText
{
    QString Text;
    QRectF Ink; // device pixels, drawn in by kInkInset
    QRectF Outline; // device pixels, the glyphs' tight outline
    std::optional<QRectF> AboveBaseline; // the ink above the baseline, for upright text
    std::optional<QRectF> Clip; // device pixels
    int Order = 0;
};

struct PaintedLine
{
    QLineF Line; // device pixels
    double HalfWidth = 0.5;
    int Order = 0;
};

struct PaintedFill
{
    QPolygonF Area; // device pixels
    QRectF Bounds;
    int Order = 0;
};

struct Recording
{
    std::vector<PaintedText> Texts;
    std::vector<PaintedLine> Lines;
    std::vector<PaintedFill> Fills;
    int Next = 0;
};

// Keeps what the painter draws, in device pixels, and draws nothing.
class RecordingEngine : public QPaintEngine
{
public:
    explicit RecordingEngine(Recording& recording)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , m_recording(recording)
    {
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyPen)
            m_pen = state.pen();
        if (state.state() & QPaintEngine::DirtyBrush)
            m_brush = state.brush();
    }

    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { }

    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            Stroke(QPolygonF({ lines[i].p1(), lines[i].p2() }), false);
    }

    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QPolygonF area(rects[i]);
            Fill(area);
            Stroke(area, true);
        }
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        const QPolygonF polygon(QList<QPointF>(points, points + count));
        if (mode != QPaintEngine::PolylineMode)
            Fill(polygon);
        Stroke(polygon, mode != QPaintEngine::PolylineMode);
    }

    void drawPath(const QPainterPath& path) override
    {
        // Each closed outline as an area of its own: a path's holes are not worth the cost of
        // finding them here.
        for (const QPolygonF& polygon : path.toSubpathPolygons()) {
            Fill(polygon);
            Stroke(polygon, false);
        }
    }

    void drawTextItem(const QPointF& origin, const QTextItem& item) override
    {
        const QString text = item.text();
        if (text.trimmed().isEmpty())
            return;
        const QFontMetricsF metrics(item.font(), paintDevice());
        const QRectF tight = metrics.tightBoundingRect(text).translated(origin);
        const QTransform transform = painter()->combinedTransform();
        // Drawn in along the text's own height, whichever way it is turned.
        const double inset = std::min(kInkInset * tight.height(), 2 * kInkInset * tight.width());
        PaintedText painted;
        painted.Text = text;
        painted.Outline = transform.mapRect(tight);
        painted.Ink = transform.mapRect(tight.adjusted(inset, inset, -inset, -inset));
        if (painter()->hasClipping())
            painted.Clip = transform.mapRect(painter()->clipBoundingRect());
        painted.Order = m_recording.Next++;
        // Level lines are checked against the letters above the baseline only: the text's own
        // underline stands below it, and a rule that only touches a "р" hides nothing.
        if (transform.isAffine() && std::abs(transform.m12()) < 1e-9 && std::abs(transform.m21()) < 1e-9
            && transform.m22() > 0)
            painted.AboveBaseline = transform.mapRect(QRectF(QPointF(tight.left() + inset, tight.top() + inset),
                QPointF(tight.right() - inset, origin.y() - 0.08 * tight.height())));
        m_recording.Texts.push_back(std::move(painted));
    }

private:
    void Fill(const QPolygonF& polygon)
    {
        if (m_brush.style() == Qt::NoBrush || polygon.size() < 3)
            return;
        const QPolygonF area = painter()->combinedTransform().map(polygon);
        m_recording.Fills.push_back({ area, area.boundingRect(), m_recording.Next++ });
    }

    void Stroke(const QPolygonF& polygon, bool closed)
    {
        if (m_pen.style() == Qt::NoPen || polygon.size() < 2)
            return;
        const QTransform transform = painter()->combinedTransform();
        const QPolygonF mapped = transform.map(polygon);
        double half = 0.5;
        if (!m_pen.isCosmetic() && m_pen.widthF() > 0)
            half = std::max(0.5, m_pen.widthF() * std::sqrt(std::abs(transform.determinant())) / 2);
        const int order = m_recording.Next++;
        for (qsizetype i = 1; i < mapped.size(); ++i)
            m_recording.Lines.push_back({ QLineF(mapped[i - 1], mapped[i]), half, order });
        if (closed && mapped.size() > 2)
            m_recording.Lines.push_back({ QLineF(mapped.back(), mapped.front()), half, order });
    }

    Recording& m_recording;
    QPen m_pen;
    QBrush m_brush;
};

class RecordingDevice : public QPaintDevice
{
public:
    RecordingDevice(Recording& recording, QSize pixels, double dpi)
        : m_engine(recording)
        , m_pixels(pixels)
        , m_dpi(dpi)
    {
    }
    ~RecordingDevice() override = default;

    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        return FixedPageMetric(metric, m_pixels, QSizeF(m_pixels) * 25.4 / m_dpi, m_dpi);
    }

private:
    mutable RecordingEngine m_engine;
    QSize m_pixels;
    double m_dpi;
};

bool Level(const QLineF& line)
{
    return std::abs(line.dy()) <= 0.02 * std::abs(line.dx());
}

bool LineCrosses(const PaintedLine& line, const QRectF& ink)
{
    const QRectF box = ink.adjusted(-line.HalfWidth, -line.HalfWidth, line.HalfWidth, line.HalfWidth);
    if (box.isEmpty())
        return false;
    const QLineF& l = line.Line;
    if (std::max(l.x1(), l.x2()) < box.left() || std::min(l.x1(), l.x2()) > box.right()
        || std::max(l.y1(), l.y2()) < box.top() || std::min(l.y1(), l.y2()) > box.bottom())
        return false;
    if (box.contains(line.Line.p1()) || box.contains(line.Line.p2()))
        return true;
    const QLineF edges[] = { { box.topLeft(), box.topRight() }, { box.topRight(), box.bottomRight() },
        { box.bottomRight(), box.bottomLeft() }, { box.bottomLeft(), box.topLeft() } };
    for (const QLineF& edge : edges)
        if (line.Line.intersects(edge, nullptr) == QLineF::BoundedIntersection)
            return true;
    return false;
}

// Whether the area and the box share some of their insides.
bool Meets(const PaintedFill& fill, const QRectF& box)
{
    if (!fill.Bounds.intersects(box))
        return false;
    for (const QPointF& point : fill.Area)
        if (box.contains(point))
            return true;
    const QPointF corners[] = { box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight() };
    for (const QPointF& corner : corners)
        if (fill.Area.containsPoint(corner, Qt::OddEvenFill))
            return true;
    for (qsizetype i = 0; i < fill.Area.size(); ++i)
        if (LineCrosses({ QLineF(fill.Area[i], fill.Area[(i + 1) % fill.Area.size()]), 0, 0 }, box))
            return true;
    return false;
}

bool Covers(const PaintedFill& fill, const QRectF& box)
{
    if (!fill.Bounds.contains(box))
        return false;
    const QPointF corners[] = { box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight() };
    return std::all_of(std::begin(corners), std::end(corners),
        [&](const QPointF& corner) { return fill.Area.containsPoint(corner, Qt::OddEvenFill); });
}

// Whether what was painted at `before` under `box` is hidden by an area painted over all of it
// before `after`: a caption's own box over the bars it stands on.
bool HiddenBetween(const Recording& recording, int before, int after, const QRectF& box)
{
    return std::any_of(recording.Fills.begin(), recording.Fills.end(),
        [&](const PaintedFill& fill) { return fill.Order > before && fill.Order < after && Covers(fill, box); });
}

std::vector<TextMisfit> Check(const Recording& recording, const QRectF& page)
{
    std::vector<TextMisfit> found;
    std::set<std::tuple<int, QString, QString>> seen;
    const auto note = [&](TextMisfit::Kind kind, const PaintedText& text, const QString& other = {}) {
        if (seen.insert({ static_cast<int>(kind), text.Text, other }).second)
            found.push_back({ kind, text.Text, other, text.Outline });
    };
    const auto& texts = recording.Texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const PaintedText& text = texts[i];
        // A text without a letter or a digit is a mark drawn with the font (a line style's sample
        // of dashes), not something read.
        if (text.Ink.isEmpty()
            || std::none_of(text.Text.begin(), text.Text.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            continue;
        if (text.Text.contains(QChar(0x2026)))
            note(TextMisfit::Kind::Elided, text);
        if (!page.contains(text.Ink))
            note(TextMisfit::Kind::OffPage, text);
        if (text.Clip && !text.Clip->contains(text.Ink))
            note(TextMisfit::Kind::Cut, text);
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            if (!texts[j].Ink.isEmpty() && text.Ink.intersects(texts[j].Ink)
                && !HiddenBetween(recording, text.Order, texts[j].Order, text.Ink)) {
                note(TextMisfit::Kind::RunsIntoText, text, texts[j].Text);
                break;
            }
        for (const PaintedLine& line : recording.Lines)
            if (LineCrosses(line, Level(line.Line) && text.AboveBaseline ? *text.AboveBaseline : text.Ink)
                && !HiddenBetween(recording, line.Order, text.Order, text.Ink)) {
                note(TextMisfit::Kind::CrossedByLine, text);
                break;
            }
        for (const PaintedFill& fill : recording.Fills)
            if (fill.Order > text.Order && Meets(fill, text.Ink)) {
                note(TextMisfit::Kind::Covered, text);
                break;
            }
    }
    return found;
}

} // namespace

std::vector<TextMisfit> FindTextMisfits(QSize pixels, double dpi, const std::function<void(QPainter&)>& paint)
{
    Recording recording;
    {
        RecordingDevice device(recording, pixels, dpi);
        QPainter painter(&device);
        paint(painter);
    }
    return Check(recording, QRectF(QPointF(0, 0), QSizeF(pixels)));
}

std::vector<TextMisfit> FindTextMisfits(const StoredPage& page, double dpi)
{
    const QSize pixels(static_cast<int>(std::lround(ToDevice(page.Size.width(), dpi))),
        static_cast<int>(std::lround(ToDevice(page.Size.height(), dpi))));
    return FindTextMisfits(pixels, dpi, [&](QPainter& painter) { DrawStoredPage(painter, page, dpi); });
}

QString DescribeTextMisfit(const TextMisfit& misfit, double dpi)
{
    QString what;
    switch (misfit.What) {
    case TextMisfit::Kind::RunsIntoText:
        what = QStringLiteral("runs into «%1»").arg(misfit.Other);
        break;
    case TextMisfit::Kind::CrossedByLine:
        what = QStringLiteral("is crossed by a line");
        break;
    case TextMisfit::Kind::Covered:
        what = QStringLiteral("is covered by an area painted over it");
        break;
    case TextMisfit::Kind::Cut:
        what = QStringLiteral("is cut by its clip");
        break;
    case TextMisfit::Kind::OffPage:
        what = QStringLiteral("runs off the page");
        break;
    case TextMisfit::Kind::Elided:
        what = QStringLiteral("is shortened with an ellipsis");
        break;
    }
    const double mm = 25.4 / dpi;
    return QStringLiteral("«%1» %2 at %3, %4 mm")
        .arg(misfit.Text, what)
        .arg(misfit.Box.left() * mm, 0, 'f', 1)
        .arg(misfit.Box.top() * mm, 0, 'f', 1);
}

} // namespace gui
