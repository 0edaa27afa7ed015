/*
 * Draws the labels, memos, shapes, pictures and charts of a band. Geometry stays in native units
 * until PaintContext::ToPage turns it into page pixels at the pass's resolution, so one component
 * can be painted at several resolutions. Text sizes take the other way: the pass's TextMeasure
 * gives pixels, which are converted back before they meet Width or Height. A memo's NeededHeight
 * and Paint both go through PrintedLines, so at the same resolution they work with the same line
 * count.
 */
#include "gui/report/reportcomponents.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "gui/paint/colormath.h"
#include "gui/chartpainter.h"
#include "gui/report/reportunits.h"

namespace gui {

QRectF PaintContext::ToPage(double left, double top, double width, double height) const
{
    const double dpi = Dpi();
    // The band's origin is in device pixels already; only the offsets and sizes need converting.
    return QRectF(BandOrigin.x() + ToDevice(left, dpi), BandOrigin.y() + ToDevice(top, dpi), ToDevice(width, dpi),
        ToDevice(height, dpi));
}

void ReportComponent::SetBounds(double left, double top, double width, double height)
{
    Left = left;
    Top = top;
    Width = width;
    Height = height;
}

double ReportComponent::NeededHeight(const TextMeasure&) const
{
    return Height;
}

// Measures the stored `Text` without running OnPrint, whereas Paint measures what the hook leaves.
double ReportLabel::PrintedWidth(const TextMeasure& measure) const
{
    if (!AutoSize || WordWrap)
        return Width;
    return FromDevice(measure.Width(MakeReportFont(Font, measure.Dpi()), Text), measure.Dpi());
}

void ReportLabel::Paint(PaintContext& context)
{
    // The hook edits a copy, so its change to `text` does not carry over to the next pass. It runs
    // before the font and width are taken, so both follow it.
    QString text = Text;
    if (OnPrint)
        OnPrint(*this, text);
    const QFont font = MakeReportFont(Font, context.Dpi());
    const double dpi = context.Dpi();
    const double width = AutoSize && !WordWrap ? FromDevice(context.Measure.Width(font, text), dpi) : Width;
    const double lineHeight = FromDevice(context.Measure.LineHeight(font), dpi);
    double left = Left;
    // In a band 1900 wide, a label 300 wide starts at 1600 when right-aligned and at 800 when
    // centred; `Left` is ignored.
    if (AlignToBand) {
        const double band = FromDevice(context.BandWidth, dpi);
        if (Alignment & Qt::AlignRight)
            left = band - width;
        else if (Alignment & Qt::AlignHCenter)
            left = (band - width) / 2;
        else
            left = 0;
    }
    const QStringList lines = WordWrap ? context.Measure.Wrap(font, text, ToDevice(width, dpi)) : QStringList { text };
    // The background covers every line: three lines of 40 in a Height of 50 fill 120. NeededHeight
    // still answers Height, so this growth does not reach the band.
    const double height = std::max(Height, lineHeight * lines.size());
    const QRectF box = context.ToPage(left, Top, width, height);
    QPainter& p = context.Painter;
    if (!Transparent) {
        const std::optional<TColor> back = Color ? Color : context.BandColor;
        if (back)
            p.fillRect(box, ToQColor(*back));
    }
    p.setFont(font);
    p.setPen(ToQColor(Font.Color));
    const QFontMetricsF metrics = context.Measure.Metrics(font);
    // drawText takes the baseline, hence the ascent below the box's top.
    double y = box.top() + metrics.ascent();
    for (const QString& line : lines) {
        double x = box.left();
        // A single line aligned to the band starts at the left of its box, which was placed above.
        // Wrapped lines differ in width, so each is aligned within the box.
        if (!AlignToBand || WordWrap) {
            const double lineWidth = metrics.horizontalAdvance(line);
            if (Alignment & Qt::AlignRight)
                x = box.right() - lineWidth;
            else if (Alignment & Qt::AlignHCenter)
                x = box.left() + (box.width() - lineWidth) / 2;
        }
        p.drawText(QPointF(x, y), line);
        y += metrics.lineSpacing();
    }
}

QStringList ReportMemo::PrintedLines(const TextMeasure& measure) const
{
    if (!WordWrap)
        return Lines;
    const QFont font = MakeReportFont(Font, measure.Dpi());
    QStringList out;
    // Each stored line is wrapped by itself, so the breaks between them are kept.
    for (const QString& line : Lines)
        out += measure.Wrap(font, line, ToDevice(Width, measure.Dpi()));
    return out;
}

double ReportMemo::LineHeight(const TextMeasure& measure) const
{
    return FromDevice(measure.LineHeight(MakeReportFont(Font, measure.Dpi())), measure.Dpi());
}

double ReportMemo::NeededHeight(const TextMeasure& measure) const
{
    if (!Stretch)
        return Height;
    // Height is the minimum: with Height 50 and lines of 40, one line needs 50 and three need 120.
    return std::max(Height, LineHeight(measure) * PrintedLines(measure).size());
}

void ReportMemo::Paint(PaintContext& context)
{
    const QStringList lines = PrintedLines(context.Measure);
    // Without Stretch only whole lines that fit are drawn. Height 120 with lines of 40 gives 3;
    // the small addend keeps a quotient of 2.9999999999 from being floored to 2.
    const int fit = Stretch ? static_cast<int>(lines.size())
                            : std::min<int>(static_cast<int>(lines.size()),
                                static_cast<int>(std::floor(Height / LineHeight(context.Measure) + 1e-9)));
    PaintLines(context, lines, 0, fit, Top);
}

void ReportMemo::PaintLines(PaintContext& context, const QStringList& lines, int first, int count, double top)
{
    const QFont font = MakeReportFont(Font, context.Dpi());
    const QFontMetricsF metrics = context.Measure.Metrics(font);
    QPainter& p = context.Painter;
    p.setFont(font);
    p.setPen(ToQColor(Font.Color));
    const QRectF box = context.ToPage(Left, top, Width, 0);
    double y = box.top() + metrics.ascent();
    // `first` lands at `top` whatever its index, and a `count` reaching past the end stops at the
    // last line.
    for (int i = first; i < first + count && i < lines.size(); ++i) {
        double x = box.left();
        const double lineWidth = metrics.horizontalAdvance(lines[i]);
        if (Alignment & Qt::AlignRight)
            x = box.right() - lineWidth;
        else if (Alignment & Qt::AlignHCenter)
            x = box.left() + (box.width() - lineWidth) / 2;
        p.drawText(QPointF(x, y), lines[i]);
        y += metrics.lineSpacing();
    }
}

void ReportShape::Paint(PaintContext& context)
{
    const QRectF box = context.ToPage(Left, Top, Width, Height);
    QPainter& p = context.Painter;
    QPen pen(ToQColor(PenColor));
    pen.setWidth(std::max(1, PenWidth));
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    switch (Kind) {
    case ShapeKind::Rectangle:
        p.setBrush(BrushStyle == Qt::NoBrush ? QBrush(Qt::NoBrush) : QBrush(ToQColor(BrushColor), BrushStyle));
        // The outline is centred on its path, so insetting by half the pen keeps it inside the
        // box: 2 pixels a side for a pen of 4.
        p.drawRect(box.adjusted(pen.width() / 2.0, pen.width() / 2.0, -pen.width() / 2.0, -pen.width() / 2.0));
        break;
    case ShapeKind::HorizontalLine:
        p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        break;
    case ShapeKind::VerticalLine:
        p.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
        break;
    }
}

void ReportImage::Paint(PaintContext& context)
{
    const QRectF box = context.ToPage(Left, Top, Width, Height);
    QPainter& p = context.Painter;
    // An empty size would divide by zero below. The axes scale separately: 200x100 in a 400x300
    // box is stretched by 2 and 3.
    if (PictureSize.width() > 0 && PictureSize.height() > 0) {
        p.save();
        p.translate(box.topLeft());
        p.scale(box.width() / PictureSize.width(), box.height() / PictureSize.height());
        p.drawPicture(0, 0, Picture);
        p.restore();
    }
    if (Frame) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
    }
}

void ReportChart::SetChart(TChart& chart)
{
    PaintChart = [&chart](QPainter& painter, const QRectF& target, double dpi) {
        gui::PaintChart(painter, target.toRect(), dpi, chart);
    };
}

void ReportChart::Paint(PaintContext& context)
{
    // Calling an empty std::function would throw.
    if (!PaintChart)
        return;
    QPainter& p = context.Painter;
    // Painter state changed by the chart must not leak into components drawn later.
    p.save();
    PaintChart(p, context.ToPage(Left, Top, Width, Height), context.Dpi());
    p.restore();
}

} // namespace gui
