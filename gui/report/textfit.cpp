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

#include "gui/emfclip.h"
#include "gui/paint/pagemetric.h"
#include "gui/report/pagestore.h"
#include "gui/report/reportunits.h"

namespace gui {

namespace {

// How far in from its tight outline a text's ink is taken, as a share of the outline's height,
// when texts are laid against each other: lines of a paragraph may share an accent's height.
constexpr double kInkInset = 0.15;

struct PaintedText
{
    QString Text;
    QRectF Ink; // device pixels, drawn in by kInkInset
    QRectF Outline; // device pixels, the glyphs' tight outline
    QPainterPath Glyphs; // device pixels, the glyphs themselves
    // The heights (device pixels) at which the font's underline, overline or strike-out would
    // run, how far either side of them, and their lines' width: upright text only.
    std::vector<double> Decorations;
    double DecorationReach = 0;
    double DecorationWidth = 0;
    double Start = 0; // device x where the text's advance begins and ends, upright text only
    double End = 0;
    std::optional<QRectF> Clip; // device pixels
    int Order = 0;
};

struct PaintedLine
{
    QLineF Line; // device pixels
    double HalfWidth = 0.5;
    int Order = 0;
    bool AfterText = false; // drawn straight after texts, as their decorations are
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

    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { m_afterText = false; }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        m_afterText = false;
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { m_afterText = false; }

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
            if (!OutlinedInItsFill())
                Stroke(area, true);
        }
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        const QPolygonF polygon(QList<QPointF>(points, points + count));
        if (mode != QPaintEngine::PolylineMode)
            Fill(polygon);
        if (mode == QPaintEngine::PolylineMode || !OutlinedInItsFill())
            Stroke(polygon, mode != QPaintEngine::PolylineMode);
    }

    void drawPath(const QPainterPath& path) override
    {
        // Each closed outline as an area of its own: a path's holes are not worth the cost of
        // finding them here.
        for (const QPolygonF& polygon : path.toSubpathPolygons()) {
            Fill(polygon);
            if (!OutlinedInItsFill())
                Stroke(polygon, false);
        }
    }

    void drawTextItem(const QPointF& origin, const QTextItem& item) override
    {
        const QString text = item.text();
        if (text.trimmed().isEmpty())
            return;
        const QFont font(item.font(), paintDevice());
        const QFontMetricsF metrics(font, paintDevice());
        const QRectF tight = metrics.tightBoundingRect(text).translated(origin);
        const QTransform transform = painter()->combinedTransform();
        // Drawn in along the text's own height, whichever way it is turned.
        const double inset = std::min(kInkInset * tight.height(), 2 * kInkInset * tight.width());
        PaintedText painted;
        painted.Text = text;
        painted.Outline = transform.mapRect(tight);
        painted.Ink = transform.mapRect(tight.adjusted(inset, inset, -inset, -inset));
        QPainterPath glyphs;
        glyphs.addText(origin, font, text);
        painted.Glyphs = transform.map(glyphs);
        if (painted.Glyphs.isEmpty())
            painted.Glyphs.addRect(painted.Ink);
        if (painter()->hasClipping())
            painted.Clip = transform.mapRect(painter()->clipBoundingRect());
        painted.Order = m_recording.Next++;
        // A font's decorations reach the engine as lines drawn after the glyphs (a prepared page
        // keeps them so, and not in the font), those of a line's runs of text maybe as one line
        // across them all: known by where they run and how wide they are.
        if (transform.type() <= QTransform::TxScale && transform.m22() > 0) {
            for (const double y : { origin.y() + metrics.underlinePos(), origin.y() - metrics.overlinePos(),
                     origin.y() - metrics.strikeOutPos() })
                painted.Decorations.push_back(transform.map(QPointF(0, y)).y());
            painted.DecorationReach = (metrics.lineWidth() + 1.5) * transform.m22();
            painted.DecorationWidth = metrics.lineWidth() * transform.m22();
            painted.Start = transform.map(origin).x();
            painted.End = transform.map(origin + QPointF(item.width(), 0)).x();
        }
        m_recording.Texts.push_back(std::move(painted));
        m_afterText = true;
    }

private:
    // An area outlined in its own colour (a table's shaded row) shows no line at its edge.
    bool OutlinedInItsFill() const
    {
        return m_brush.style() == Qt::SolidPattern && m_pen.style() != Qt::NoPen
            && m_pen.brush().style() == Qt::SolidPattern && m_pen.color() == m_brush.color();
    }

    void Fill(const QPolygonF& polygon)
    {
        m_afterText = false;
        if (m_brush.style() == Qt::NoBrush || polygon.size() < 3)
            return;
        const QTransform transform = painter()->combinedTransform();
        QPolygonF area = transform.map(polygon);
        if (painter()->hasClipping()) {
            const QRectF clip = transform.mapRect(painter()->clipBoundingRect());
            if (!clip.contains(area.boundingRect()))
                area = area.intersected(QPolygonF(clip));
            if (area.size() < 3) {
                ++m_recording.Next;
                return;
            }
        }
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
        // Only what the clip lets onto the paper is drawn: a strip's trace or grid running past
        // its cell hides nothing beyond it.
        std::optional<QRectF> clip;
        if (painter()->hasClipping())
            clip = transform.mapRect(painter()->clipBoundingRect());
        const auto keep = [&](QLineF line) {
            if (clip && !ClipLine(line, clip->adjusted(-half, -half, half, half)))
                return;
            m_recording.Lines.push_back({ line, half, order, m_afterText });
        };
        for (qsizetype i = 1; i < mapped.size(); ++i)
            keep(QLineF(mapped[i - 1], mapped[i]));
        if (closed && mapped.size() > 2)
            keep(QLineF(mapped.back(), mapped.front()));
    }

    // Cuts the line to the box (Liang-Barsky); false when nothing of it lies inside.
    static bool ClipLine(QLineF& line, const QRectF& box)
    {
        QPointF start = line.p1(), end = line.p2();
        if (!ClipSegment(start, end, box))
            return false;
        line = QLineF(start, end);
        return true;
    }

    Recording& m_recording;
    QPen m_pen;
    QBrush m_brush;
    bool m_afterText = false;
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

bool Covers(const PaintedFill& fill, const QRectF& box)
{
    if (!fill.Bounds.contains(box))
        return false;
    const QPointF corners[] = { box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight() };
    return std::all_of(std::begin(corners), std::end(corners),
        [&](const QPointF& corner) { return fill.Area.containsPoint(corner, Qt::OddEvenFill); });
}

// Whether the line's stroke lies on some of the text's glyphs. Their real outlines are asked, not
// their box: a rule that touches a descender or a bracket is seen, one that passes between two
// letters' boxes without touching either is not.
bool LineOnGlyphs(const PaintedLine& line, const PaintedText& text)
{
    const double h = line.HalfWidth;
    const QLineF& l = line.Line;
    const QRectF reach = QRectF(l.p1(), l.p2()).normalized().adjusted(-h, -h, h, h);
    if (!reach.intersects(text.Outline))
        return false;
    QPainterPath stroke;
    if (l.length() <= 0) {
        stroke.addRect(reach);
    } else {
        const QPointF n = QPointF(-l.dy(), l.dx()) * (h / l.length());
        stroke.addPolygon(QPolygonF({ l.p1() + n, l.p2() + n, l.p2() - n, l.p1() - n, l.p1() + n }));
    }
    return text.Glyphs.intersects(stroke);
}

// Whether the line is the text's own underline, overline or strike-out: drawn after it among
// texts, level, as wide as its font's decorations and where they run, from where a text of its
// line starts to where one ends (a line's runs of text may share one).
bool Decorates(const Recording& recording, const PaintedLine& line, const PaintedText& text)
{
    const QLineF& l = line.Line;
    if (!line.AfterText || line.Order < text.Order || text.Decorations.empty()
        || std::abs(l.dy()) > 0.02 * std::abs(l.dx())
        || std::abs(2 * line.HalfWidth - text.DecorationWidth) > std::max(1.0, 0.5 * text.DecorationWidth))
        return false;
    const double y = (l.y1() + l.y2()) / 2;
    const auto runsAt = [&](const PaintedText& t) {
        return std::any_of(t.Decorations.begin(), t.Decorations.end(),
            [&](double at) { return std::abs(y - at) <= t.DecorationReach + line.HalfWidth; });
    };
    const double left = std::min(l.x1(), l.x2()), right = std::max(l.x1(), l.x2());
    constexpr double kSlack = 1.5;
    if (!runsAt(text) || text.Start < left - kSlack || text.End > right + kSlack)
        return false;
    const auto& texts = recording.Texts;
    const auto ends = [&](auto at) {
        return std::any_of(texts.begin(), texts.end(), [&](const PaintedText& t) {
            return t.Order <= line.Order && !t.Decorations.empty() && runsAt(t) && std::abs(at(t)) <= kSlack;
        });
    };
    return ends([&](const PaintedText& t) { return t.Start - left; })
        && ends([&](const PaintedText& t) { return t.End - right; });
}

bool FillOnGlyphs(const PaintedFill& fill, const PaintedText& text)
{
    if (!fill.Bounds.intersects(text.Outline))
        return false;
    QPainterPath area;
    area.addPolygon(fill.Area);
    area.closeSubpath();
    return text.Glyphs.intersects(area);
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
            if (LineOnGlyphs(line, text) && !Decorates(recording, line, text)
                && !HiddenBetween(recording, line.Order, text.Order, text.Outline)) {
                note(TextMisfit::Kind::CrossedByLine, text);
                break;
            }
        for (const PaintedFill& fill : recording.Fills)
            if (fill.Order > text.Order && FillOnGlyphs(fill, text)) {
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
