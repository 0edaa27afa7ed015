/*
 * Keeps the on-screen images of an ECG strip current as the study, size, scale or position
 * changes. Rebuild takes the ADC figures from the signal, lays out the leads and paints the grid,
 * then Redraw copies that grid into Buffer and has TStripPainter draw over it. Scrolling goes
 * straight to Redraw and so reuses the grid. Painting the traces yields the visible sample range,
 * which the selection and the header need, so the traces come before both.
 */
#include "render/strip/ecgview.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "gui/paint/colormath.h"
#include "render/strip/stripgrid.h"
#include "render/strip/strippainter.h"
#include "render/viewgrid.h"

namespace render {

namespace {

constexpr TColor kBtnFace = kSystemColorFlag | 15;

} // namespace

TEcgView::TEcgView(const TScreenInfo& screen, const TColorTable* colors)
    : m_screen(screen)
    , m_colors(colors != nullptr ? colors : &ColorTable())
{
    GridBuffer = QImage(0, 0, QImage::Format_RGB32);
    Buffer = QImage(0, 0, QImage::Format_RGB32);
    Header = QImage(0, 0, QImage::Format_RGB32);
    m_font.setPixelSize(11);
    // Options carries m_font, so its pixel size is set before the letters are measured.
    const QFontMetrics metrics(Options().HeaderFont());
    LetterHeight = metrics.height();
    const int w = metrics.horizontalAdvance(QStringLiteral("N"));
    // Rounded up: a letter 7 pixels wide has a half width of 4.
    LetterHalfWidth = (w + 1) / 2;
    SetScreenSize(42);
    SetGridStep(5);
}

TEcgView::~TEcgView() = default;

void TEcgView::SetStudy(const TStripStudy& study)
{
    m_study = study;
    Rebuild();
}

void TEcgView::SetColors(const TColorTable* colors)
{
    m_colors = colors != nullptr ? colors : &ColorTable();
}

std::int64_t TEcgView::SignalLength() const
{
    const TSignalFrames signal(m_study.Signal);
    return signal.Empty() ? 0 : signal.Count;
}

void TEcgView::SetScreenSize(int diagonal)
{
    ScreenDiagonal = diagonal;
    int perCmX = 0, perCmY = 0;
    ScreenPixelsPerCm(diagonal, m_screen, perCmX, perCmY);
    PixelsPerCmX = perCmX;
    PixelsPerCmY = perCmY;
    SetCell(5);
    Rebuild();
}

void TEcgView::SetGridType(std::uint8_t type)
{
    SetViewGridType(*this, type);
}

void TEcgView::SetGridStep(int millimetres)
{
    GridStep = ViewGridStep(GridType, millimetres);
    SetCell(GridStep);
    Rebuild();
}

void TEcgView::SetDisclosure(bool on)
{
    if (Disclosure == on)
        return;
    Disclosure = on;
    // The rows of the folded view place samples elsewhere, so a caliper does not outlive the
    // switch.
    m_tools.DropCaliper();
    Rebuild();
}

void TEcgView::SetPosition(std::int32_t sample)
{
    if (sample == Position)
        return;
    const std::int64_t length = SignalLength();
    // With 1000 samples a request for 1200 becomes 999; an empty signal gives 0.
    const std::int32_t clamped
        = static_cast<std::int32_t>(std::clamp<std::int64_t>(sample, 0, std::max<std::int64_t>(length - 1, 0)));
    // The tools get the step actually taken, so it is worked out before Position changes.
    m_tools.PositionMoved(clamped - Position);
    Position = clamped;
    Redraw();
}

void TEcgView::SetHeaderHeight(int pixels)
{
    // A width or height of 0 makes a null header, which Redraw leaves alone.
    Header = QImage(std::max(Width, 0), std::max(pixels, 0), QImage::Format_RGB32);
    Redraw();
}

void TEcgView::SetSize(int width, int height)
{
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    GridBuffer = QImage(Width, Height, QImage::Format_RGB32);
    Buffer = QImage(Width, Height, QImage::Format_RGB32);
    // The header keeps its present height and takes the new width.
    Header = QImage(Width, Header.height(), QImage::Format_RGB32);
    Rebuild();
}

void TEcgView::Rebuild()
{
    const TSignalFrames signal(m_study.Signal);
    AdcScale = AdcScaleOf(signal.AdcBits);
    AdcZero = AdcZeroOf(signal.AdcBits);
    // Without a signal all four channels are switched back on.
    if (signal.Empty())
        ShowLead1 = ShowLead2 = ShowLead3 = ShowPacer = true;
    LayOutLeads(Options().Shown, Disclosure);
    PaintGrid();
    Redraw();
}

void TEcgView::Refresh()
{
    Redraw();
}

void TEcgView::PaintGrid()
{
    // A QImage with a side of 0 is null and cannot be painted on.
    if (Height == 0 || Width == 0)
        return;
    QPainter p(&GridBuffer);
    PaintStripGrid(p, QRect(0, 0, Width, Height), Surface(), Scale(), Options());
}

void TEcgView::Redraw()
{
    // The copy is deep, so painting into Buffer leaves the stored grid untouched for the next
    // redraw.
    if (Buffer.size() == GridBuffer.size())
        Buffer = GridBuffer.copy();
    if (!Header.isNull())
        Header.fill(ToQColor(kBtnFace));
    if (Width > 0 && Height > 0)
        PaintPicture();
    // Called last, when both images are complete.
    if (OnRepaint)
        OnRepaint(*this);
}

void TEcgView::PaintPicture()
{
    const TStripPainter painter(m_study, Surface(), Scale(), Options());
    // Without a signal the bare grid stays, and the visible range keeps its earlier values.
    if (!painter.HasSignal())
        return;
    const QRect area(0, 0, Width, Height);
    const TStripTools& tools = m_tools;
    TStripWalk walk;
    {
        // A caliper being dragged lies under the traces, a fixed one over them.
        QPainter p(&Buffer);
        const TStripCaliperShape caliper = tools.CaliperShown ? tools.CaliperShape() : TStripCaliperShape {};
        if (tools.CaliperShown && tools.CaliperDragging)
            painter.PaintCaliper(p, area, caliper);
        walk = painter.PaintTraces(p, area);
        painter.PaintBoxes(p, area);
        if (tools.CaliperShown && !tools.CaliperDragging)
            painter.PaintCaliper(p, area, caliper);
        painter.PaintSelection(p, area, walk);
    }
    FirstVisible = walk.FirstVisible;
    LastVisible = walk.LastVisible;
    if (!Header.isNull()) {
        QPainter hp(&Header);
        painter.PaintHeader(hp, Header.rect(), walk);
    }
}

TStripOptions TEcgView::Options() const
{
    return TStripOptions { .Shown = { ShowLead1, ShowLead2, ShowLead3, ShowPacer },
        .Disclosure = Disclosure,
        .ActiveLead = ActiveLead,
        .ShowPQRST = ShowPQRST,
        .HollowQRS = HollowQRS,
        .RRAsHrate = RRAsHrate,
        .Zoomed = Zoomed,
        .GridType = GridType,
        .GridStep = GridStep,
        .Font = m_font,
        .Print = std::nullopt }; // the screen's own style
}

bool TEcgView::LeadShown(int lead) const
{
    switch (lead) {
    case 0:
        return ShowLead1;
    case 1:
        return ShowLead2;
    case 2:
        return ShowLead3;
    case 3:
        return ShowPacer;
    // Any other number counts as hidden.
    default:
        return false;
    }
}

} // namespace render
