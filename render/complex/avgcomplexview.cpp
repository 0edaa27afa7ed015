/*
 * Keeps two cached images, the grid and the finished picture, and repaints them on demand. Changes
 * of size, screen or grid step end in Rebuild, which refreshes the ADC scale and baselines and
 * raises both flags without painting. Redraw then paints the grid if flagged, and Paint draws the
 * quantum over a copy of it. Each paint takes a fresh geometry and surface from the view's fields,
 * and the view itself serves as the options.
 */
#include "render/complex/avgcomplexview.h"

#include <algorithm>

#include <QPainter>

#include "render/strip/ecgviewmath.h"
#include "render/viewgrid.h"

// The colour table is kept by pointer, so a table passed in must outlive the view.
TQuantView::TQuantView(const render::TScreenInfo& screen, const TColorTable* colors)
    : m_screen(screen)
    , m_colors(colors != nullptr ? colors : &ColorTable())
{
    Picture = QImage(0, 0, QImage::Format_RGB32);
    GridPicture = QImage(0, 0, QImage::Format_RGB32);
    // The screen size goes first because SetGridStep multiplies by the pixels per cm it sets.
    SetScreenSize(42);
    SetGridStep(10);
}

TQuantView::~TQuantView() = default;

render::TQuantGeometry TQuantView::Geometry() const
{
    return { .Width = Picture.width(),
        .Height = Picture.height(),
        .PixelsPerCmX = static_cast<double>(PixelsPerCmX),
        .PixelsPerCmY = static_cast<double>(PixelsPerCmY),
        .Speed = Speed,
        .Amplitude = Amplitude,
        .AdcScale = AdcScale,
        .LeadCount = LeadCount,
        .GridStepX = GridStepX,
        .GridStepY = GridStepY,
        .OriginX = OriginX,
        .Baselines = Baselines,
        .LeadSpacing = LeadSpacing };
}

render::TSurface TQuantView::Surface() const
{
    render::TSurface s;
    s.PixelsPerCmX = PixelsPerCmX;
    s.PixelsPerCmY = PixelsPerCmY;
    s.Colors = m_colors;
    return s;
}

void TQuantView::PlaceOrigin()
{
    OriginX = render::QuantOriginX(Picture.width(), Speed);
}

void TQuantView::SetSize(int width, int height)
{
    Picture = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    GridPicture = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    PlaceOrigin();
    Rebuild();
}

void TQuantView::SetScreenSize(int centimetres)
{
    ScreenSize = centimetres;
    render::ScreenPixelsPerCm(centimetres, m_screen, PixelsPerCmX, PixelsPerCmY);
    GridStepX = 10 * PixelsPerCmX * 0.1;
    GridStepY = 10 * PixelsPerCmY * 0.1;
    Rebuild();
}

void TQuantView::SetGridType(int type)
{
    render::SetViewGridType(*this, type);
}

void TQuantView::SetGridStep(int millimetres)
{
    GridStep = render::ViewGridStep(GridType, millimetres);
    // A step of 5 mm at 40 pixels per cm gives 5 x 40 x 0.1 = 20 pixels.
    GridStepX = static_cast<double>(GridStep) * PixelsPerCmX * 0.1;
    GridStepY = static_cast<double>(GridStep) * PixelsPerCmY * 0.1;
    Rebuild();
}

void TQuantView::PlaceLeads()
{
    // Geometry returns a copy, so the placed baselines and spacing must be written back to the
    // view.
    render::TQuantGeometry g = Geometry();
    g.PlaceLeads();
    Baselines = g.Baselines;
    LeadSpacing = g.LeadSpacing;
}

void TQuantView::Rebuild()
{
    AdcScale = QuantAdcScale(AdcBits);
    PlaceLeads();
    NeedsRedraw = true;
    NeedsGrid = true;
}

void TQuantView::Redraw()
{
    NeedsRedraw = false;
    if (NeedsGrid) {
        PaintGrid();
        NeedsGrid = false;
    }
    PlaceOrigin();
    Paint();
}

void TQuantView::PaintGrid()
{
    if (GridPicture.isNull())
        return;
    QPainter painter(&GridPicture);
    // TQuantPainter holds references to the geometry and surface, so both are named locals that
    // outlive it.
    const render::TQuantGeometry geometry = Geometry();
    const render::TSurface surface = Surface();
    render::TQuantPainter(painter, GridPicture.rect(), geometry, surface, *this).Grid();
}

void TQuantView::Paint()
{
    if (Picture.isNull())
        return;
    // Starting from the grid copy erases the previous curves; with no quantum the grid alone
    // remains.
    Picture = GridPicture.copy();
    if (Quantum == nullptr)
        return;
    QPainter painter(&Picture);
    const render::TQuantGeometry geometry = Geometry();
    const render::TSurface surface = Surface();
    render::TQuantPainter(painter, Picture.rect(), geometry, surface, *this).Quantum();
}

void TQuantView::AddMark(std::int32_t position, const std::string& text, std::int32_t alignment)
{
    // Raises no flag: the caller sets NeedsRedraw for the mark to appear.
    Marks.push_back({ position, text, alignment });
}

void TQuantView::ClearMarks()
{
    Marks.clear();
}

void TQuantView::AddImage(const TQuantPicture& picture, TColor color, std::int32_t shift)
{
    // The shift precedes the colour in TQuantImage, the reverse of the parameters.
    Images.push_back({ picture, shift, color });
}

void TQuantView::ClearImages()
{
    Images.clear();
}
