/*
 * Draws a reference complex and the current one for comparison, side by side or superimposed, with
 * captions, marking lines and bars of ST counts. PaintPair prepares the geometry and grid, and
 * PaintPairParts runs a short-lived TPairPainter over them. Its Paint method gets the slots from
 * PairSlots and draws from back to front: reference, images, current complex, bars, then
 * calibration and caption. Positions inside a slot are made by taking a geometry x, adding the
 * slot's left edge and subtracting OriginX. The free functions expose the same placement to other
 * callers and must agree with Paint.
 */
#include "render/complex/pairpaint.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "gui/paint/colormath.h"
#include "gui/paint/drawutils.h"
#include "render/strip/ecgviewmath.h"

using render::detail::TruncInt;

namespace render {

namespace {

// The spaces around the words count in the widths that StBars and Paint measure.
const QString kElevation = QStringLiteral("  Элевация  ");
const QString kDepression = QStringLiteral("  Депрессия  ");
// FitCaption recognises this caption by comparing the text, so callers have to pass this very
// constant.
const QString kNoQuantum = QStringLiteral("Нет кванта");

int Depth(const TPairOptions& pair)
{
    // Limits the number of counts a bar has room for, and with it the bar width. A negative depth
    // becomes 0.
    return std::clamp(pair.BrowseDepth, 0, 64);
}

// The caption as it fits a slot: whole, its value after ": " alone, a dash for "no quantum", or
// nothing.
QString FitCaption(const QFontMetrics& metrics, const QString& caption, int slotWidth)
{
    if (metrics.horizontalAdvance(caption) < slotWidth)
        return caption;
    if (caption == kNoQuantum)
        return QStringLiteral("—");
    // The search needs the space after the colon, so a value such as 12:30 is not split.
    const int colon = caption.indexOf(QStringLiteral(": "));
    const QString value = colon >= 0 ? caption.mid(colon + 2) : QString();
    if (colon >= 0 && metrics.horizontalAdvance(value) < slotWidth)
        return value;
    return {};
}

// Draws one pair and is then thrown away. It holds references only, so the parts and the options
// must outlive it.
class TPairPainter
{
public:
    TPairPainter(TQuantPainter& parts, const TPairOptions& pair)
        : m_parts(parts)
        , m_painter(parts.Painter())
        , m_g(parts.Geometry())
        , m_options(parts.Options())
        , m_pair(pair)
    {
    }

    void Paint();

private:
    void CaptionText(const QString& caption, int x, bool lineHigher);
    void PairComplex(
        const TQuantPicture& picture, bool isReference, const QString& caption, int slotX, int slotWidth, TColor color);
    void Marking(const TQuantPicture& picture, int slotX, int penWidth, std::int64_t captionSample);
    void StBars(int lead, int barsX, bool labels);

    TQuantPainter& m_parts;
    QPainter& m_painter;
    const TQuantGeometry& m_g;
    const TQuantOptions& m_options;
    const TPairOptions& m_pair;
};

// Writes the label and, on the same line, its value. The value is set off by the width of
// "Текущий: " whatever the label is, so that the values of both captions line up when
// superimposed. A text without ": ", such as a value FitCaption left alone, is drawn as the label.
void TPairPainter::CaptionText(const QString& caption, int x, bool lineHigher)
{
    const QFontMetrics metrics(m_painter.font());
    const int colon = caption.indexOf(QStringLiteral(": "));
    const QString label = (colon >= 0 ? caption.left(colon + 1) : caption).trimmed();
    const QString value = colon >= 0 ? caption.mid(colon + 2).trimmed() : QString();
    // The higher line leaves the lower one free for the other caption: with a height of 200, a
    // font height of 14 and a margin of 6 the tops are 166 and 180.
    const int h = metrics.height() * (lineHigher ? 2 : 1);
    const int top = m_g.Height - h - m_g.Px(6);
    m_painter.save();
    m_painter.setPen(m_parts.Entry(color::Marks));
    m_painter.drawText(x + m_g.Px(2), top + metrics.ascent(), label);
    if (!value.isEmpty())
        m_painter.drawText(
            x + m_g.Px(2) + metrics.horizontalAdvance(QStringLiteral("Текущий: ")), top + metrics.ascent(), value);
    m_painter.restore();
}

// Draws one complex in its slot with its caption, and the marking when it is the reference. A
// superimposed reference is blended first so that the current curve stands out.
void TPairPainter::PairComplex(
    const TQuantPicture& picture, bool isReference, const QString& caption, int slotX, int slotWidth, TColor color)
{
    if (m_pair.Superimpose && isReference)
        color = m_parts.Blend(color, 30);
    const int penWidth = (m_pair.Superimpose || m_options.ShowImages) && m_options.Speed > 250 ? 2 : 1;
    m_parts.Complex(picture, 0, slotX - m_g.OriginX, penWidth, ToQColor(color), false);

    // An anchor of 0 means none and puts the caption at sample 0. Otherwise the caption goes to
    // the sample 20 before the anchor, so 50 gives sample 30.
    const int anchor = m_pair.CaptionAnchor != 0 ? m_pair.CaptionAnchor : 20;
    const std::int64_t b = m_pair.CaptionAnchor != 0 ? static_cast<std::int64_t>(anchor) - 20 : 0;
    const int captionX = slotX + m_g.SampleToX(b, picture.Origin) - m_g.OriginX;
    const QFontMetrics metrics(m_painter.font());
    CaptionText(FitCaption(metrics, caption, slotWidth), captionX, m_pair.Superimpose && isReference);
    if (isReference)
        Marking(picture, slotX, penWidth, b);
}

void TPairPainter::Marking(const TQuantPicture& picture, int slotX, int penWidth, std::int64_t captionSample)
{
    m_painter.save();
    m_painter.setPen(m_parts.Pen(m_parts.Entry(color::Marks)));
    const std::int64_t origin = picture.Origin;
    const int top = PairMarkingTop(m_g);
    const int bottom = PairMarkingBottom(m_g);
    // The points are offsets from the picture's origin, and 0 stands for no point.
    for (std::int32_t p : m_pair.Points) {
        if (p == 0)
            continue;
        // With the slot at 300 and OriginX at 400, a geometry x of 440 lands at 340.
        const int x = slotX + m_g.SampleToX(origin + p, origin) - m_g.OriginX;
        m_painter.drawLine(x, top, x, bottom);
    }
    if (m_pair.Letter != 0) {
        // The letter sits over the reference's curve, as the marking lines do.
        const int x = slotX + m_g.SampleToX(origin + m_pair.LetterOffset, origin) - m_g.OriginX;
        QFont bold = m_painter.font();
        bold.setBold(true);
        m_painter.setFont(bold);
        const QFontMetrics boldMetrics(bold);
        const QString letter = QString(QLatin1Char(m_pair.Letter));
        // An anchor below 20 gives a negative sample, so the index is held inside the picture's
        // slots.
        const int sample = static_cast<int>(std::clamp<std::int64_t>(captionSample, 0, TQuantPicture::Slots - 1));
        for (int lead = 0; lead < m_g.UsedLeads(); ++lead) {
            // Half a centimetre above the curve, so the stroke of one centimetre is centred on it.
            // With CmY 40, a curve at 100 and a pen of 1, y is 81 and the stroke ends at 120.
            const int y = m_g.ValueToY(picture.Samples[lead][sample], m_g.Baselines[static_cast<size_t>(lead)])
                + m_g.Px(penWidth) - m_g.CmY() / 2;
            m_painter.drawLine(x, y, x, y + m_g.CmY() - 1);
            m_painter.drawText(
                x - boldMetrics.horizontalAdvance(letter) / 2, y - m_g.Px(1) - boldMetrics.descent(), letter);
        }
    }
    m_painter.restore();
}

// Draws the two bars of one lead, elevation above its baseline and depression below. Both share x
// and width, and the significant and ischaemic counts follow each other inside a bar.
void TPairPainter::StBars(int lead, int barsX, bool labels)
{
    const int y = m_g.Baselines[static_cast<size_t>(lead)];
    const double half = m_g.GridStepY * 0.5;
    const int unit = m_g.Px(5); // a count
    const int edge = m_g.Px(1);
    // A depth of 10 with a unit of 5 and an edge of 1 gives 51. Paint uses the same formula to
    // decide on the labels, so change both together.
    const int barWidth = Depth(m_pair) * unit + edge;
    int x = barsX;
    const QFontMetrics metrics(m_painter.font());
    // For a baseline at 200, a grid step of 100 and unscaled pixels, elevation runs from 154 to
    // 197 and depression from 204 to 247.
    const int elevationTop = TruncInt(y - half + m_g.Px(4));
    const int depressionBottom = TruncInt(y + half - m_g.Px(3));
    if (labels) {
        // The words are centred on the given x, then x moves by half the wider caption so that the
        // bars begin beside the text.
        const int w = metrics.horizontalAdvance(kDepression);
        m_painter.save();
        m_painter.setPen(m_parts.Entry(color::Marks));
        m_painter.drawText(
            x - metrics.horizontalAdvance(kElevation) / 2 + edge, elevationTop + metrics.ascent(), kElevation);
        m_painter.drawText(x - w / 2, y + m_g.Px(4) + metrics.ascent(), kDepression);
        m_painter.restore();
        x += w / 2;
    }
    // Moves the bars left when they would come closer than 3 scaled pixels to the right edge.
    if (x + barWidth > m_g.Width - m_g.Px(3))
        x = m_g.Width - m_g.Px(3) - barWidth;

    // A low grid leaves no height: with a step of 14 and unscaled pixels, top and bottom coincide
    // and the bar is left out.
    const auto bar = [&](int top, int bottom, std::int32_t significant, std::int32_t ischaemic) {
        if (bottom <= top)
            return;
        m_painter.fillRect(QRect(x, top, barWidth, bottom - top), m_parts.Entry(color::Divider));
        m_painter.setPen(m_parts.Pen(m_parts.Entry(color::Marks)));
        m_painter.setBrush(Qt::NoBrush);
        // An outline one pixel wide covers one pixel more than the rectangle's size, hence the
        // minus 1 that keeps the frame on the filled area.
        m_painter.drawRect(QRect(x, top, barWidth - 1, bottom - top - 1));
        // Counts come from the ST library: never fill past the bar's inside.
        const int innerLeft = x + edge;
        const int innerRight = x + barWidth - edge;
        // Fills one count and returns where it ended, so the next part continues from there. With
        // x 100 and a width of 51 the inside is 101 to 150: a count of 3 at 5 pixels fills to 116,
        // and a following 20 is cut at 150. Negative counts fill nothing, and the product is made
        // in 64 bits.
        const auto fill = [&](int from, std::int32_t count, color::Entry entry) {
            const long long to
                = std::min<long long>(from + static_cast<long long>(std::max(count, 0)) * unit, innerRight);
            if (to > from)
                m_painter.fillRect(QRect(from, top + edge, static_cast<int>(to - from), bottom - top - 2 * edge),
                    m_parts.Entry(entry));
            return static_cast<int>(std::max<long long>(to, from));
        };
        const int after = fill(innerLeft, significant, color::StSignificant);
        fill(after, ischaemic, color::StIschemic);
    };
    const size_t k = static_cast<size_t>(lead);
    bar(elevationTop, y - m_g.Px(3), m_pair.SignificantElevation[k], m_pair.IschaemicElevation[k]);
    bar(y + m_g.Px(4), depressionBottom, m_pair.SignificantDepression[k], m_pair.IschaemicDepression[k]);
}

// Later parts cover earlier ones, so the order of the calls matters. The caliper goes first or
// last, as CaliperUnder asks. Without both a reference and a quantum nothing is drawn, not even
// the bars.
void TPairPainter::Paint()
{
    const TQuantPicture* quantum = m_options.Quantum;
    if (m_pair.Reference == nullptr && quantum == nullptr)
        return;
    const QFontMetrics metrics(m_painter.font());
    if (m_options.CaliperShown && m_options.CaliperUnder)
        m_parts.Caliper();

    int left = 0;
    int width = 0;
    PairSlots(m_g, left, width);
    // Worked out before left is moved below, so the bars stay near the end of the second slot in
    // both modes.
    const int barsX = left + 2 * width - m_g.CmX() / 4 - m_g.Px(2);
    // Both complexes share one place between the slots: left 200, width 200 and CmX 40 give 320.
    if (m_pair.Superimpose)
        left += width / 2 + m_g.CmX() / 2;
    const int anchor = m_pair.CaptionAnchor != 0 ? m_pair.CaptionAnchor : 20;
    // Serves captions that have no picture to take an origin from: the anchor itself acts as the
    // origin, and the caption starts 20 samples before it.
    const int captionX = m_g.SampleToX(static_cast<std::int64_t>(anchor) - 20, anchor) - m_g.OriginX;
    const int currentCount = quantum != nullptr ? ValidQuantCount(*quantum) : 0;

    if (m_pair.Reference != nullptr) {
        const QString caption = QStringLiteral("Эталон: ") + m_parts.TimeText(m_pair.ReferencePosition);
        PairComplex(*m_pair.Reference, true, caption, left, width, m_pair.ReferenceColor);
    } else {
        // Without a reference, a straight line on the baselines takes its place.
        const QString caption = QStringLiteral("Эталон: Нулевой");
        const int x0 = captionX + left;
        CaptionText(FitCaption(metrics, caption, width), x0, m_pair.Superimpose);
        // The line is as long as the current complex at this speed, or as wide as the full caption
        // when there is no current complex. The cast makes the whole product floating point, so it
        // does not overflow an int.
        const int length = currentCount > 0
            ? TruncInt(currentCount * static_cast<double>(m_g.Speed) * m_g.PixelsPerCmX / TQuantGeometry::kSpeedUnit)
            : metrics.horizontalAdvance(caption);
        PairZeroReference(m_parts, x0, length);
    }
    // Side by side, the current complex takes the next slot; superimposed, it stays on the
    // reference.
    if (!m_pair.Superimpose)
        left += width;

    m_parts.Images(left - m_g.OriginX);
    if (currentCount < 1) {
        CaptionText(FitCaption(metrics, kNoQuantum, width), captionX + left, false);
    } else {
        const QString caption = QStringLiteral("Текущий: ") + m_parts.TimeText(m_options.QuantumPosition);
        PairComplex(*quantum, false, caption, left, width, m_options.QuantumColor);
    }

    // The labels are decided once for the leads together. With a slot of 180, a bar of 51 and a
    // caption of 90, 141 fits, but above speed 750 the room shrinks to 129 and the labels are
    // dropped.
    const int barWidth = Depth(m_pair) * m_g.Px(5) + m_g.Px(1);
    int room = width;
    if (m_g.Speed > 750)
        room -= barWidth;
    const bool labels = metrics.horizontalAdvance(kDepression) + barWidth < room;
    for (int lead = 0; lead < m_g.UsedLeads(); ++lead)
        StBars(lead, barsX, labels);

    m_parts.Calibration();
    if (!m_pair.Caption.isEmpty())
        m_parts.TextBox(m_g.CmX() / 2, m_pair.Caption, m_g.CmY() / 2);
    if (m_options.CaliperShown && !m_options.CaliperUnder)
        m_parts.Caliper();
}

} // namespace

// Gives the left edge of the first slot and the width of both; the second begins where the first
// ends. For a width of 1000 and unscaled pixels, speed 1000 gives left 160 and width 340, speed
// 600 gives 190 and 300, and speed 500 gives 250 and 250.
void PairSlots(const TQuantGeometry& geometry, int& left, int& width)
{
    const int w = geometry.Width;
    if (geometry.Speed > 750) {
        width = w * 34 / 100;
        left = w * 15 / 100 + geometry.Px(10);
    } else if (geometry.Speed <= 500) {
        width = w / 4;
        left = w / 4;
    } else {
        width = w * 30 / 100;
        left = w * 20 / 100 - geometry.Px(10);
    }
}

// Tells how far the reference is moved from the geometry's origin. It repeats the placement made
// in Paint, including the superimposed shift, so the two must change together.
int PairReferenceShift(const TQuantGeometry& geometry, bool superimpose)
{
    int left = 0;
    int width = 0;
    PairSlots(geometry, left, width);
    int r = left - geometry.OriginX;
    if (superimpose)
        r += width / 2 + geometry.CmX() / 2;
    return r;
}

int PairMarkingTop(const TQuantGeometry& geometry)
{
    return geometry.CmY() / 2;
}

// Leaves room for one caption line and half a centimetre. The font comes from the pixel scale, so
// no painter is needed to ask for the position.
int PairMarkingBottom(const TQuantGeometry& geometry)
{
    return geometry.Height - QFontMetrics(QuantFont(geometry.PixelScale)).height() - geometry.CmY() / 2;
}

void PairZeroReference(TQuantPainter& parts, int x, int length)
{
    const TQuantGeometry& g = parts.Geometry();
    QPainter& painter = parts.Painter();
    const QColor color = parts.Entry(color::QuantRunLonger);
    // With a paper style the line is drawn in its ink at twice its pen width, and the painter's
    // own pen is not set.
    if (const TPaperStyle* paper = parts.Paper()) {
        for (int lead = 0; lead < g.UsedLeads(); ++lead) {
            const int y = g.Baselines[static_cast<size_t>(lead)];
            DrawSolidLine(painter, x, y, x + length, y, paper->Ink(color), 2 * paper->Pen);
        }
        return;
    }
    painter.save();
    painter.setPen(parts.Pen(color));
    for (int lead = 0; lead < g.UsedLeads(); ++lead) {
        const int y = g.Baselines[static_cast<size_t>(lead)];
        // drawLine includes its end point, so x 100 and length 50 cover 100 to 149.
        painter.drawLine(x, y, x + length - 1, y);
    }
    painter.restore();
}

// For callers that already have a quantum painter: the grid is left to them.
void PaintPairParts(TQuantPainter& parts, const TPairOptions& pair)
{
    TPairPainter(parts, pair).Paint();
}

void PaintPair(QPainter& painter, const QRect& target, const TSurface& surface, const TQuantOptions& options,
    const TPairOptions& pair)
{
    TQuantGeometry geometry = TQuantGeometry::Of(target.size(), surface, options);
    if (geometry.Width == 0 || geometry.Height == 0)
        return;
    // Set before the parts are built from this geometry, as slot positions are counted from
    // OriginX.
    geometry.OriginX = geometry.Width / 2;
    TQuantPainter parts(painter, target, geometry, surface, options);
    parts.Grid();
    PaintPairParts(parts, pair);
}

} // namespace render
