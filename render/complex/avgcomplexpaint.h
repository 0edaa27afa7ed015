#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPen>
#include <QPolygon>
#include <QRect>
#include <QString>

#include "formats/quantpicture.h"
#include "formats/signalview.h"
#include "foundation/colortable.h"
#include "render/surface.h"
#include "render/trend/trendpaint.h"
#include "study/signal/timebase.h"

class QPainter;

// A picture of a neighbouring quantum for the cascade view: a copy of the averaged complex, its
// step from the current one (negative for earlier neighbours) and its colour.
struct TQuantImage
{
    TQuantPicture Picture;
    std::int32_t Shift = 0;
    TColor Color = 0;
};

// A text mark on the curve at a sample of the quantum.
struct TQuantMark
{
    std::int32_t Position = 0; // sample index within the quantum
    std::string Text;
    std::int32_t Alignment = 0; // -1 below the curve, 1 above, 0 automatic (by the sign of the value)
};

// A caliper end: sample offset from the origin and ADC value relative to the caliper lead's
// baseline.
struct TQuantPoint
{
    std::int32_t Offset = 0;
    std::int32_t Value = 0;
    bool operator==(const TQuantPoint&) const = default;
};

// ADC units per 10 mV for a signal of `bits` (held in 1..16): 1000 shifted left by bits - 10, or
// right for fewer than 10 bits.
double QuantAdcScale(int bits);

namespace render {

// What an averaged-complex picture shows (the mean beat of a stretch of ECG from the ST or QT
// library, up to three leads on a paper grid): paper scale and grid, the quantum with its time,
// text marks and neighbouring quanta, and the caliper as it stands. Plain data; the quantum,
// pictures and study are the owner's and only read.
struct TQuantOptions
{
    std::int8_t GridType = 1; // 0 none, 1 dotted, 2 millimetre paper, 3 centimetre ticks, 4 solid; others fine dots
    int GridStep = 10; // mm (10 with grid type 2)
    const TQuantPicture* Quantum = nullptr; // null: the grid alone
    TColor QuantumColor = kWindowTextColor;
    std::int32_t QuantumPosition = -1; // sample of the quantum in the study; negative: no time text
    int LeadCount = 3; // 1..3
    int Amplitude = 10; // mm per mV
    int Speed = 500; // tenths of mm per second
    std::vector<TQuantMark> Marks;
    int BlendPercent = 30; // share of an image's own colour against the background
    bool ShowImages = false; // the cascade of images; also widens the pens
    std::vector<TQuantImage> Images;
    // The study's time base for the time texts (left empty: day 0) and the ADC resolution of its
    // signal (10 when nothing else is known).
    TTimeBase Study;
    int AdcBits = 10;
    // The caliper: its ends on the caliper lead and its readings, drawn before the curves while
    // it is dragged (CaliperUnder), after them otherwise.
    TQuantPoint CaliperFirst;
    TQuantPoint CaliperSecond;
    bool CaliperShown = false;
    bool CaliperUnder = false;
    int CaliperLead = 0;
    double CaliperAmplitude = 0; // mV
    double CaliperDuration = 0; // ms
};

// The samples of a picture that are drawn: its count held in 0 .. 512.
int ValidQuantCount(const TQuantPicture& picture);

// How a report prints an averaged complex (or an ECG strip) on millimetre paper at a printer's
// resolution: thin lines `Pen` device pixels wide (0.2 mm, the curves two of them), in colour or
// in black and white, and the dotted 1 mm and 5 mm lines of the paper left out while pages are
// only counted.
struct TPaperStyle
{
    int Pen = 1;
    bool Colored = true;
    bool Dots = true;

    // Texts, marks and calibration pulses: blue, black in black and white.
    QColor Text() const;
    // A curve's or a line's own colour, black in black and white.
    QColor Ink(const QColor& color) const;
};

// Pixels per cm of the paper at a resolution: trunc(dpi / 2.54) rounded to a multiple of 10, so
// that a millimetre is a whole number of pixels.
int PaperPixelsPerCm(double dpi);

// Baselines and spacing of n leads (1..3) on paper `height` pixels high, on whole centimetres:
// one lead in the middle (spacing INT_MAX), two or three a whole number of centimetres apart
// around the middle. The fourth baseline (the ECG strip's pacemaker channel) is left at 0.
void PlacePaperLeads(int leads, int height, int pixelsPerCmY, std::array<int, 4>& baselines, int& spacing);

// The geometry of an averaged-complex picture on a device, in its pixels: the picture's size,
// the paper scale, the grid steps, the lead baselines and the x of the origin sample, with the
// conversions between samples and ADC units and pixels.
struct TQuantGeometry
{
    static constexpr int kCoordinateLimit = 1 << 28;
    // Speed (tenths of mm a second) x pixels per cm / kSpeedUnit: pixels per sample.
    static constexpr double kSpeedUnit = 100.0 * kSamplesPerSecond;

    int Width = 0;
    int Height = 0;
    double PixelsPerCmX = 0;
    double PixelsPerCmY = 0;
    double PixelScale = 1; // device pixels per screen pixel (TSurface::PixelScale)
    int Speed = 500; // tenths of mm per second
    int Amplitude = 10; // mm per mV
    double AdcScale = 1000; // ADC units per 10 mV
    int LeadCount = 3;
    double GridStepX = 0; // grid step in pixels
    double GridStepY = 0;
    int OriginX = 0; // x of the origin sample
    std::array<std::int32_t, 3> Baselines {};
    std::int32_t LeadSpacing = 0;
    // Millimetre paper of a report (whole pixels per cm): x of a sample is counted as the printed
    // pictures count it, trunc((sample - origin) x speed x pixels per cm x (1 / kSpeedUnit) +
    // OriginX), which can fall a pixel away from the screen's division; curves are drawn from
    // the reference sample whatever their Origin, and up to the right edge.
    bool Paper = false;

    // The geometry of a fresh picture of `size` on a surface: grid steps of GridStep mm (10 on
    // millimetre paper), the leads placed (PlaceLeads) and the origin at QuantOriginX.
    static TQuantGeometry Of(const QSize& size, const TSurface& surface, const TQuantOptions& options);
    // The geometry of a report's picture of `size` on paper of `pixelsPerCm` (PaperPixelsPerCm):
    // the leads placed by PlacePaperLeads, the origin in the middle, Paper set.
    static TQuantGeometry OfPaper(
        const QSize& size, int pixelsPerCm, int leads, int amplitude, int speed, double adcScale);

    // Whole pixels per cm, for the layout's integer steps (calibration pulse, label offsets).
    int CmX() const;
    int CmY() const;
    // A length of n screen pixels (paddings, frames, pen widths) on this device.
    int Px(int n) const;
    int UsedLeads() const;

    // Baselines: one lead at the middle, two or three a whole number of grid steps apart, each
    // half a grid step below a grid line; LeadSpacing is the distance between leads.
    void PlaceLeads();

    // Conversions: trunc(OriginX + (sample - origin) x speed x pixels per cm / kSpeedUnit);
    // base + round((x - OriginX) x kSpeedUnit / (speed x pixels per cm)); trunc(baseline + value x
    // amplitude x pixels per cm / ADC scale), so y grows with the value; and back. Pixel results
    // are held within +-kCoordinateLimit, so that sums of a few of them never overflow.
    int SampleToX(std::int64_t sample, std::int64_t origin) const;
    std::int32_t XToSample(int x, std::int32_t base) const;
    int ValueToY(std::int64_t value, int baseline) const;
    std::int32_t YToValue(int y, int baseline) const;
    // The lead whose baseline is nearest to y (the first on a tie); distance in hundredths of a
    // mV, positive above the baseline. False without leads.
    bool LeadAtY(int y, int& distance, int& lead) const;
    // The caliper's label box for the options' readings at screen points x1, x2 and y2: right of
    // the second point, or left of it when the caliper was drawn right to left.
    QRect CaliperLabelBox(const TQuantOptions& options, int x1, int x2, int y2) const;
};

// Origin x from the picture width w: w / 2 at speeds up to 500, w x 4 / 10 up to 750,
// w x 3 / 10 above.
int QuantOriginX(int width, int speed);

// The clock time ("hh:mm:ss") of a quantum's sample in its study; empty for a negative sample. The
// one time text of the averaged-complex pictures, on the screen and on paper.
QString QuantTimeText(const TTimeBase& study, std::int32_t position);

// The font of the averaged-complex pictures: "Arial" of an 11-screen-pixel em.
QFont QuantFont(double pixelScale = 1);

// Draws the parts of an averaged-complex picture in a target rectangle of a device: the painter
// is clipped to the rectangle and its origin put at the rectangle's top left (the geometry's
// coordinates), with the picture font; its state comes back when the painter object goes.
// Colours: entry 0 background, 1 lines, 2 marks and texts.
class TQuantPainter
{
public:
    TQuantPainter(QPainter& painter, const QRect& target, const TQuantGeometry& geometry, const TSurface& surface,
        const TQuantOptions& options);
    // A painter of a report's picture on millimetre paper (a Paper geometry at the picture's top
    // left): the painter's font and clip are the report's and kept, colours come from the
    // surface's table, lines and colours follow the style. Grid, Quantum and the caliper are the
    // screen's; the paper parts below and Complex serve the report.
    TQuantPainter(QPainter& painter, const TQuantGeometry& geometry, const TSurface& surface, const TPaperStyle& paper);
    ~TQuantPainter();
    TQuantPainter(const TQuantPainter&) = delete;
    TQuantPainter& operator=(const TQuantPainter&) = delete;

    QPainter& Painter() { return m_painter; }
    const TQuantGeometry& Geometry() const { return m_geometry; }
    const TQuantOptions& Options() const { return m_options; }
    const TPaperStyle* Paper() const { return m_paper; } // null on a screen
    QColor Entry(color::Entry entry) const;
    TColor Blend(TColor color, int percent) const; // with the background
    // A solid pen `width` screen pixels wide; cosmetic where that is a device pixel or less. On
    // paper `width` thin lines wide.
    QPen Pen(const QColor& color, int width = 1) const;

    // Background, frame, grid and the scale text.
    void Grid();
    // The quantum over the grid: the caliper, the cascade of images, the curves with the time
    // text and the marks (or "no quantum"), the calibration pulses.
    void Quantum();

    // A framed box of text lines (split at "\n"): x >= 0 is the left edge, x < 0 puts the right
    // edge at width + x; the same for y with the bottom.
    void TextBox(int x, const QString& text, int y);
    // A text at the bottom: top at height - text height - 6.
    void BottomText(int x, const QString& text);
    // The curves of a picture, each lead from its baseline, the origin sample at OriginX + dx,
    // moved dy down; from sample 1 when `skipFirst`; stops at the right border. The pen is
    // `penWidth` screen pixels (on paper thin lines) wide, with round caps and joins.
    void Complex(const TQuantPicture& picture, int dy, int dx, int penWidth, const QColor& color, bool skipFirst);
    // The points of one lead's curve as Complex draws it: consecutive repeats left out, up to the
    // right border.
    QPolygon CurvePoints(const TQuantPicture& picture, int lead, int dy, int dx, bool skipFirst) const;
    // The cascade of neighbouring quanta, each moved by its shift, the origin at OriginX + dx.
    void Images(int dx);
    void Calibration();
    void Caliper();
    // The text marks of the options on the curves of a picture.
    void Marks(const TQuantPicture& picture);
    // The study time of a sample; empty for a negative one.
    QString TimeText(std::int32_t position) const;

    // Paper: white, centimetre lines in grey through the baseline `base` and at every centimetre
    // from the left, and (with the style's dots) 5 mm and 1 mm dots between them.
    void PaperGrid(int base);
    // A calibration pulse of 1 mV at a baseline, a centimetre wide, labelled over its top when
    // the label is lower than the pulse; nothing when 1 mV is not less than the lead spacing.
    void PaperPulse(int baseline, const QString& label);
    // The pulse's label alone, on a white cell inside the pulse: what PaperPulse writes, for a
    // picture whose traces cross the pulse and are painted after it.
    void PaperPulseLabel(int baseline, const QString& label);

private:
    QPainter& m_painter;
    const TQuantGeometry& m_geometry;
    const TSurface& m_surface;
    const TQuantOptions& m_options;
    const TPaperStyle* m_paper = nullptr; // on a report's paper
};

// Paints an averaged-complex picture into `target` of any device at the surface's paper scale:
// grid, curves, marks, images, calibration and caliper. Nothing is drawn outside the target.
void PaintQuant(QPainter& painter, const QRect& target, const TSurface& surface, const TQuantOptions& options);

} // namespace render
