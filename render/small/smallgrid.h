#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include <QFont>
#include <QImage>
#include <QLine>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVector>

class QPainter;

namespace render {
struct TSurface;
}

// What the small strip and the superimposition painters draw alike: the scale that follows the
// picture's height, the paper background and dotted grid anchored on the centre, the overlay
// picture and the four corner labels. Painting functions work in the target's own coordinates
// (the caller moves the origin to the target's top-left corner and clips to it).
namespace render::small {

// What the small painters share of their options.
struct TOptions
{
    int Speed = 500; // tenths of mm/s
    int Amplitude = 10; // mm/mV
    std::array<bool, 3> Shown { true, true, true }; // leads 1-3
    bool AllLeads = false; // every lead shown, not only those used for analysis
    bool LabelFront = false; // labels boxed over the traces, else plain under them
    std::array<QString, 4> Labels; // 0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right
    QImage Overlay; // drawn at (4, 4) with its transparency (TransparentOverlay)
    QFont Font;
};

// The shared options of a small view, whose fields bear the same names.
template <typename View> TOptions OptionsOf(const View& view, const QFont& font)
{
    return TOptions { .Speed = view.Speed,
        .Amplitude = view.Amplitude,
        .Shown = { view.ShowLead1, view.ShowLead2, view.ShowLead3 },
        .AllLeads = view.AllLeads,
        .LabelFront = view.LabelFront,
        .Labels = view.Labels,
        .Overlay = view.Overlay,
        .Font = font };
}

// The scale of a small picture Width pixels wide: a grid step stands for 10 mm, so a second of
// signal is Speed (tenths of mm/s) x GridStep / 100 pixels and a millivolt Amplitude x GridStep / 10
// pixels. The origin sample lies ShiftX pixels left of the centre column; y grows with the value.
struct TScale
{
    int Width = 0; // pixels
    int GridStep = 0; // pixels for 10 mm
    int Speed = 500; // tenths of mm/s
    int Amplitude = 10; // mm/mV
    double AdcScale = 1000; // ADC units per 10 mV
    int ShiftX = 0; // pixels
    double Gain = 1; // the share of the amplitude drawn: below 1 where the traces would leave their room

    // Height x 0.2, halves up: 0 for pictures 0 to 2 pixels high.
    static int GridStepOf(int height);
    // The scale of a picture of `size` with the options' speed and amplitude, for ADC bits.
    static TScale Of(const QSize& size, const TOptions& options, int adcBits);
    int SampleToX(std::int64_t sample, std::int64_t origin) const;
    std::int32_t XToSample(int x, std::int64_t origin) const;
    // The value `level` lies on the baseline.
    int ValueToY(std::int32_t value, int baseline, std::int32_t level) const;
};

// Gives a small view, whose fields bear the same names, a picture of the given size (a negative
// size counts as 0): its bounds, its buffer, the grid step of its height and its centre column.
template <typename View> void ResizeView(View& view, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    view.Bounds.setCoords(0, 0, width, height);
    view.Buffer = QImage(width, height, QImage::Format_RGB32);
    view.GridStep = TScale::GridStepOf(height);
    view.CenterX = width / 2;
}

// The rows of a picture that one lead keeps to: Top inclusive, Bottom exclusive.
struct TBand
{
    int Top = 0;
    int Bottom = 0;
};

// A picture's scale and where its leads lie: the leads drawn, their baselines and their bands
// (0 and an empty band for a lead not drawn).
struct TLayout
{
    TScale Scale;
    std::array<bool, 3> Drawn {};
    std::array<int, 3> Baselines {};
    std::array<TBand, 3> Bands {};
};

// The drawn leads of a small picture traced sample by sample: a segment for each lead whose point
// moved, shifted by `offset`, gathered until Flush draws them in the painter's pen.
class TLeadLines
{
public:
    explicit TLeadLines(const TLayout& layout, QPoint offset = {})
        : m_drawn(layout.Drawn)
        , m_offset(offset)
    {
    }
    int X() const { return m_x; }
    // y(k) gives the y of lead k at the point.
    template <typename Y> void Start(int x, Y y)
    {
        m_x = x;
        for (std::size_t k = 0; k < 3; ++k)
            if (m_drawn[k])
                m_y[k] = y(k);
    }
    template <typename Y> void LineTo(int x, Y y)
    {
        for (std::size_t k = 0; k < 3; ++k) {
            if (!m_drawn[k])
                continue;
            const int yk = y(k);
            if (x != m_x || yk != m_y[k])
                m_lines.append(QLine(m_x, m_y[k], x, yk).translated(m_offset));
            m_y[k] = yk;
        }
        m_x = x;
    }
    void Flush(QPainter& p);

private:
    std::array<bool, 3> m_drawn;
    QPoint m_offset;
    int m_x = 0;
    std::array<int, 3> m_y {};
    QVector<QLine> m_lines;
};

// Background (entry Background) framed in entry Divider over the whole picture.
void DrawPaperFrame(QPainter& p, const QSize& size, const TSurface& surface);
// Dotted grid lines every `step` pixels in entry Divider: horizontal ones at step, 2 x step ...
// from the top, vertical ones at the centre and symmetrically about it. A step of 0 or less draws
// no grid lines.
void DrawPaperGrid(QPainter& p, const QSize& size, int centerX, int step, const TSurface& surface);

// The whole paper: frame and grid, or the background alone for a step of 0 or less.
void DrawPaper(QPainter& p, const QSize& size, int centerX, int step, const TSurface& surface);

// A dotted line in the painter's pen colour, dots 2 pixels apart.
void DrawHorzDots(QPainter& p, int x1, int x2, int y);
void DrawVertDots(QPainter& p, int x, int y1, int y2);

// One corner label (0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right; any other index
// top-left), 4 pixels from the edges of a picture of `size`: boxed on a tooltip-coloured ground
// framed in entry Divider when `boxed`, else plain text; text in entry Marks.
void DrawLabel(QPainter& p, int index, const QString& text, bool boxed, const QSize& size, const TSurface& surface);

// Every non-empty label through DrawLabel.
void DrawLabels(
    QPainter& p, const std::array<QString, 4>& labels, bool boxed, const QSize& size, const TSurface& surface);

// The overlay picture at (4, 4), drawn with its transparency.
void DrawOverlay(QPainter& p, const QImage& overlay);

// The baselines of the drawn leads (in lead order) in a picture `height` high: one lead at the
// middle; two a third of the height apart, centred; three at the middle and a quarter of the
// height above and below it. `offset` is added to each; a lead not drawn gets 0.
std::array<int, 3> LeadBaselines(const std::array<bool, 3>& drawn, int height, int offset);

// A picture made ready to be drawn transparently: pixels of the colour of its bottom-left pixel
// become transparent (a picture with an alpha channel keeps it).
QImage TransparentOverlay(const QImage& picture);

} // namespace render::small
