#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

class QImage;

namespace gui {

// How the writer strokes: a pen of a whole number of device pixels.
struct EmfPen
{
    enum class Style
    {
        None,
        Solid,
        Dash,
        Dot,
        DashDot,
        DashDotDot,
    };
    enum class Cap
    {
        Flat,
        Square,
        Round,
    };
    enum class Join
    {
        Miter,
        Bevel,
        Round,
    };

    Style PenStyle = Style::Solid;
    QColor Color = Qt::black;
    int Width = 1; // device pixels, at least 1
    Cap PenCap = Cap::Square;
    Join PenJoin = Join::Bevel;

    bool operator==(const EmfPen&) const = default;
};

// How the writer fills: nothing, a solid colour or one of the six hatches.
struct EmfBrush
{
    enum class Style
    {
        None,
        Solid,
        Horizontal,
        Vertical,
        Cross,
        BDiagonal,
        FDiagonal,
        DiagonalCross,
    };

    Style BrushStyle = Style::None;
    QColor Color = Qt::black;

    bool operator==(const EmfBrush&) const = default;
};

struct EmfFont
{
    QString Family;
    int Height = 1; // the em height in device pixels
    int Weight = 400; // 100 to 900
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int Escapement = 0; // tenths of a degree, counter-clockwise from the x axis as seen on paper

    bool operator==(const EmfFont&) const = default;
};

// The records of one enhanced metafile, written through libEMF into a file that appears under its
// name only when complete. Coordinates are device pixels of a page of `pixels` that measures
// `millimetres` on paper: the header's frame is the page, and its reference device is the page at
// that resolution, so that a viewer maps a pixel to its place on paper. Nothing here clips.
class EmfWriter
{
public:
    explicit EmfWriter(std::string fileName);
    ~EmfWriter(); // an unfinished file is discarded
    EmfWriter(const EmfWriter&) = delete;
    EmfWriter& operator=(const EmfWriter&) = delete;

    // Creates the file under a temporary name beside the target; false when it cannot.
    bool Begin(QSize pixels, QSizeF millimetres);
    // Completes the file and renames it into place; false (and no file) on any failure.
    bool Finish();
    void Discard();
    bool Active() const;

    // Selections take effect for the drawing that follows; selecting what is selected writes
    // nothing.
    void SelectPen(const EmfPen& pen);
    void SelectBrush(const EmfBrush& brush);
    void SelectFont(const EmfFont& font);
    void SetTextColor(const QColor& color);

    // Open polyline with the pen.
    void Polyline(std::span<const QPoint> points);
    // Closed polygons, filled with the brush (winding or alternate rule) and outlined with the
    // pen; `counts` splits `points` into polygons.
    void PolyPolygon(std::span<const QPoint> points, std::span<const int> counts, bool winding);
    void Rectangle(const QRect& rect);
    void Ellipse(const QRect& rect);
    // Text in the selected font and text colour, its baseline's start at `origin`; `advances`
    // (one per UTF-16 unit, or empty) place the characters along the baseline.
    void Text(QPoint origin, const QString& text, std::span<const int> advances);
    // The part `source` of `image` stretched over `target`, with the image's alpha composed on
    // white (the format keeps no alpha).
    void Image(const QRect& target, const QImage& image, const QRect& source);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace gui
