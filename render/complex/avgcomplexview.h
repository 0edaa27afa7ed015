#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QImage>
#include <QRect>

#include "formats/quantpicture.h"
#include "foundation/colortable.h"
#include "render/complex/avgcomplexpaint.h"
#include "render/surface.h"

// The averaged complex on the screen: the picture's options (render::TQuantOptions: quantum,
// marks, cascade, caliper) painted by render::TQuantPainter at the screen's paper scale into two
// cached images, the grid and the finished picture, plus the caliper tool that the pointer drives.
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
class TQuantView : public render::TQuantOptions
{
public:
    explicit TQuantView(const render::TScreenInfo& screen = {}, const TColorTable* colors = nullptr);
    virtual ~TQuantView();
    TQuantView(const TQuantView&) = delete;
    TQuantView& operator=(const TQuantView&) = delete;

    static constexpr int kCoordinateLimit = render::TQuantGeometry::kCoordinateLimit;

    int ScreenSize = 42; // screen diagonal in cm
    std::uint8_t ToolMode = 0; // 0 none, 3 caliper
    QImage Picture; // the finished picture
    QImage GridPicture; // background, frame, grid and scale text
    bool NeedsRedraw = true;
    bool NeedsGrid = true;
    double AdcScale = 1000; // ADC units per 10 mV
    double GridStepX = 0; // grid step in pixels
    double GridStepY = 0;
    int PixelsPerCmX = 0;
    int PixelsPerCmY = 0;
    std::array<std::int32_t, 3> Baselines {};
    std::int32_t LeadSpacing = 0;
    TQuantPoint CaliperAnchor; // first point when the current drag began
    int DragStartX = 0;
    int DragStartY = 0;
    bool CaliperDone = false; // only a finished caliper can be grabbed
    int CaliperHandle = 0; // 0 new caliper, 1-4 edges (x1, y1, x2, y2), 5 the label box
    int OriginX = 0; // x of the origin sample

    void SetScreen(const render::TScreenInfo& screen) { m_screen = screen; }

    // Origin x from the picture width (render::QuantOriginX).
    virtual void PlaceOrigin();
    virtual void PaintGrid();
    virtual void Paint();

    void SetSize(int width, int height);
    void SetScreenSize(int centimetres);
    void SetGridType(int type);
    void SetGridStep(int millimetres);
    // Takes the ADC resolution and places the leads anew; the grid is painted at the next Redraw.
    void Rebuild();
    void Redraw();

    // The screen's geometry as it stands: the view's fields over the picture's size, with the
    // conversions between samples, ADC units and pixels.
    render::TQuantGeometry Geometry() const;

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
    // The screen as a painting surface: its densities and the view's colours.
    render::TSurface Surface() const;

private:
    void PlaceLeads();

    render::TScreenInfo m_screen;
    const TColorTable* m_colors;
};
