#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include "formats/quantpicture.h"
#include "foundation/colortable.h"
#include "render/surface.h"
#include "render/trendpaint.h"
#include "study/research/timebase.h"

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

// Draws an averaged complex (the mean beat of a stretch of ECG from the ST or QT library) of up to
// three leads on a paper grid, with a 1 mV calibration pulse per lead, the quantum's time, text
// marks on the curve, an optional cascade of neighbouring quanta ("3-D view") and a caliper that
// reads amplitude (mV) and duration (ms).
//
// Contract:
// - The quantum is the owner's and is only read; its count is taken as at most 512 samples, and a
//   count below 1 is "no quantum". Samples are drawn with y growing with the ADC value (the stored
//   signal is negated, so the beat stands upright).
// - Geometry: pixels per cm from the screen (render::ScreenPixelsPerCm), amplitude in mm/mV,
//   speed in tenths of mm/s, 250 samples a second. GridPicture is painted only when the geometry
//   changes (NeedsGrid); every other change sets NeedsRedraw alone, and Redraw starts from a copy.
// - The owner sets Quantum, QuantumColor, QuantumPosition, LeadCount, Amplitude, Speed and
//   ShowImages directly, then NeedsRedraw (after a speed change also PlaceOrigin), and calls
//   Redraw before showing Picture when NeedsRedraw is set.
// - Colours come from the colour table at every paint: 0 background, 1 lines, 2 marks and texts.
// - User-interface thread only; not copyable.
class TQuantView
{
public:
    explicit TQuantView(const render::TScreenInfo& screen = {}, const TColorTable* colors = nullptr);
    virtual ~TQuantView();
    TQuantView(const TQuantView&) = delete;
    TQuantView& operator=(const TQuantView&) = delete;

    int ScreenSize = 42; // screen diagonal in cm
    std::uint8_t ToolMode = 0; // 0 none, 3 caliper
    std::int8_t GridType = 1; // 0 none, 1 dotted, 2 millimetre paper, 3 centimetre ticks, 4 solid; others fine dots
    int GridStep = 10; // mm (10 with grid type 2)
    QImage Picture; // the finished picture
    QImage GridPicture; // background, frame, grid and scale text
    bool NeedsRedraw = true;
    bool NeedsGrid = true;
    const TQuantPicture* Quantum = nullptr; // not owned
    TColor QuantumColor = render::kWindowTextColor;
    std::int32_t QuantumPosition = -1; // sample of the quantum in the study; negative: no time text
    int LeadCount = 3; // 1..3
    int Amplitude = 10; // mm per mV
    double AdcScale = 1000; // ADC units per 10 mV
    double GridStepX = 0; // grid step in pixels
    double GridStepY = 0;
    int PixelsPerCmX = 0;
    int PixelsPerCmY = 0;
    int Speed = 500; // tenths of mm per second
    std::array<std::int32_t, 3> Baselines {};
    std::int32_t LeadSpacing = 0;
    TQuantPoint CaliperAnchor; // first point when the current drag began
    TQuantPoint CaliperFirst;
    TQuantPoint CaliperSecond;
    int DragStartX = 0;
    int DragStartY = 0;
    bool CaliperShown = false;
    bool CaliperDone = false; // only a finished caliper can be grabbed
    bool CaliperUnder = false; // drawn before the curves while dragged
    int CaliperLead = 0;
    int CaliperHandle = 0; // 0 new caliper, 1-4 edges (x1, y1, x2, y2), 5 the label box
    double CaliperAmplitude = 0; // mV
    double CaliperDuration = 0; // ms
    std::vector<TQuantMark> Marks;
    int OriginX = 0; // x of the origin sample
    int BlendPercent = 30; // share of an image's own colour against the background
    bool ShowImages = false; // the cascade of images; also widens the pens
    std::vector<TQuantImage> Images;

    // What the painter reads of the study: its time base for the time texts (null: day 0) and
    // the ADC resolution of its signal (10 when nothing else is known). Rebuild after a change.
    const TTimeBase* Study = nullptr;
    int AdcBits = 10;

    void SetScreen(const render::TScreenInfo& screen) { m_screen = screen; }

    // Origin x from the picture width w: w / 2 at speeds up to 500, w x 4 / 10 up to 750,
    // w x 3 / 10 above.
    virtual void PlaceOrigin();
    virtual void PaintGrid();
    virtual void Paint();

    void SetSize(int width, int height);
    void SetScreenSize(int centimetres);
    void SetGridType(int type);
    void SetGridStep(int millimetres);
    void Rebuild();
    void Redraw();

    // Conversions: trunc(OriginX + (sample - origin) x speed x pixels per cm / 25000);
    // base + round((x - OriginX) x 25000 / (speed x pixels per cm)); trunc(baseline + value x
    // amplitude x pixels per cm / ADC scale), so y grows with the value; and back. Pixel results are
    // held within +-kCoordinateLimit, so that sums of a few of them never overflow.
    static constexpr int kCoordinateLimit = 1 << 28;
    int SampleToX(std::int64_t sample, std::int64_t origin) const;
    std::int32_t XToSample(int x, std::int32_t base) const;
    int ValueToY(std::int64_t value, int baseline) const;
    std::int32_t YToValue(int y, int baseline) const;
    // The lead whose baseline is nearest to y (the first on a tie); distance in hundredths of a
    // mV, positive above the baseline. False without leads.
    bool LeadAtY(int y, int& distance, int& lead) const;

    void SetCaliperMode(int mode);
    void MouseDown(int x, int y);
    void MouseMove(int x, int y);
    void MouseUp();
    // 0 nothing, 1 over a horizontal edge, 2 over a vertical edge, 3 over the label box.
    int CursorAt(int x, int y) const;
    void ResetCaliper();
    // The caliper handle under a point: 1-4 edges, 5 label box, 0 none.
    int CaliperHitTest(int x, int y) const;
    // The caliper's label box for screen points x1, x2 and y2: right of the second point, or left
    // of it when the caliper was drawn right to left.
    QRect CaliperLabelBox(int x1, int x2, int y2) const;

    void AddMark(std::int32_t position, const std::string& text, std::int32_t alignment);
    void ClearMarks();
    void AddImage(const TQuantPicture& picture, TColor color, std::int32_t shift);
    void ClearImages();

protected:
    const TColorTable& Colors() const { return *m_colors; }
    QColor Entry(int index) const;
    static int ValidCount(const TQuantPicture& picture);
    int UsedLeads() const;
    // Pixels an image of the cascade moves for its shift (held well inside the int range).
    static int ImageOffset(std::int32_t shift, int pixelsPerStep);
    static QFont Font();

    // A framed box of text lines (split at "\n"): x >= 0 is the left edge, x < 0 puts the right
    // edge at width + x; the same for y with the bottom.
    void DrawTextBox(QPainter& painter, int x, const QString& text, int y) const;
    // A text at the bottom: top at height - text height - 6.
    void DrawBottomText(QPainter& painter, int x, const QString& text) const;
    // The curves of a picture, each lead from its baseline, the origin sample at OriginX + dx,
    // moved dy down; from sample 1 when `skipFirst`; stops at the right border.
    void DrawComplex(QPainter& painter, const TQuantPicture& picture, int dy, int dx, int penWidth, const QColor& color,
        bool skipFirst) const;
    void DrawCalibration(QPainter& painter) const;
    void DrawCaliper(QPainter& painter) const;
    void DrawMarks(QPainter& painter, const TQuantPicture& picture) const;
    QString TimeText(std::int32_t position) const;

private:
    void PlaceLeads();

    render::TScreenInfo m_screen;
    const TColorTable* m_colors;
};

// ADC units per 10 mV for a signal of `bits` (held in 1..16): 1000 shifted left by bits - 10, or
// right for fewer than 10 bits.
double QuantAdcScale(int bits);
