#pragma once

#include <functional>
#include <optional>

#include <QPicture>
#include <QRectF>
#include <QSize>
#include <QStringList>

#include "foundation/colortable.h"
#include "gui/report/reporttext.h"

class QPainter;

namespace gui {

class TChart;

// What a component draws with: the pass's painter in device pixels, the band's top-left corner
// and width on the page (device pixels), and the pass's text measure (resolution R).
struct PaintContext
{
    QPainter& Painter;
    const TextMeasure& Measure;
    QPointF BandOrigin;
    double BandWidth = 0; // device pixels
    std::optional<TColor> BandColor;

    double Dpi() const { return Measure.Dpi(); }
    // A native rectangle of the band in device pixels on the page.
    QRectF ToPage(double left, double top, double width, double height) const;
};

// A component of a band. Geometry is in native units relative to the band's top-left corner.
class ReportComponent
{
public:
    virtual ~ReportComponent() = default;

    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    bool Enabled = true;
    bool Visible = true;
    int Tag = 0;

    void SetBounds(double left, double top, double width, double height);
    bool Shown() const { return Enabled && Visible; }
    // The height the component needs below its top at this pass (a stretching memo grows).
    virtual double NeededHeight(const TextMeasure& measure) const;
    virtual void Paint(PaintContext& context) = 0;
};

// One line of text, or several when it wraps.
class ReportLabel : public ReportComponent
{
public:
    QString Text;
    ReportFont Font;
    Qt::Alignment Alignment = Qt::AlignLeft; // AlignLeft, AlignRight or AlignHCenter
    bool AutoSize = true; // the width follows the text
    bool WordWrap = false;
    bool Transparent = false;
    std::optional<TColor> Color; // background; none: the band's colour
    // The label's edge is the band's edge named by `Alignment` instead of its own position.
    bool AlignToBand = false;
    // Runs before the label is drawn and may change the text that is printed.
    std::function<void(ReportLabel&, QString& text)> OnPrint;

    // The width the label takes at this pass: its text's with AutoSize, else Width.
    double PrintedWidth(const TextMeasure& measure) const;
    void Paint(PaintContext& context) override;
};

// Lines of text; with `Stretch` the band grows to hold them all and goes on over the next pages
// line by line where it does not fit.
class ReportMemo : public ReportComponent
{
public:
    QStringList Lines;
    ReportFont Font;
    bool WordWrap = true;
    bool Stretch = false;
    Qt::Alignment Alignment = Qt::AlignLeft;

    // The lines as they print at this pass (wrapped to the width).
    QStringList PrintedLines(const TextMeasure& measure) const;
    double LineHeight(const TextMeasure& measure) const;
    double NeededHeight(const TextMeasure& measure) const override;
    void Paint(PaintContext& context) override;
    // Draws printed lines [first, first + count) of `lines` (PrintedLines) from `top`.
    void PaintLines(PaintContext& context, const QStringList& lines, int first, int count, double top);
};

enum class ShapeKind
{
    Rectangle,
    HorizontalLine, // across the middle of the component
    VerticalLine,
};

class ReportShape : public ReportComponent
{
public:
    ShapeKind Kind = ShapeKind::Rectangle;
    int PenWidth = 1; // device pixels
    TColor PenColor = 0;
    TColor BrushColor = 0xFFFFFF;
    Qt::BrushStyle BrushStyle = Qt::SolidPattern;

    void Paint(PaintContext& context) override;
};

// A picture of a given size in pixels, drawn stretched over the component.
class ReportImage : public ReportComponent
{
public:
    QPicture Picture;
    QSize PictureSize;
    bool Frame = false; // a black line of one device pixel round the picture

    void Paint(PaintContext& context) override;
};

// A chart drawn into its rectangle at the pass's resolution, by the chart's own paint function,
// on the page's painter (its hooks draw on the page canvas).
class ReportChart : public ReportComponent
{
public:
    std::function<void(QPainter&, const QRectF& target, double dpi)> PaintChart;

    // Draws `chart` (which must outlive the form's passes) through the chart layer's one paint
    // function.
    void SetChart(TChart& chart);
    void Paint(PaintContext& context) override;
};

} // namespace gui
