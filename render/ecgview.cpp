/*
 * Lays out the ECG channels, paints the paper grid behind them and converts between samples or
 * values and pixels. Changes to layout or scale go through Rebuild, whose order matters:
 * LayoutLeads needs the cell height and sets the baselines, PaintGrid starts its lines from a
 * baseline, and Redraw copies the finished grid before the strip or the folded picture is painted
 * on it. The conversions share Position, Speed, Amplitude, Zoom and the zoom offsets, so a change
 * to one of them must be matched in its inverse.
 */
#include "render/ecgview.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QFontMetrics>
#include <QPainter>

#include "foundation/textutils.h"
#include "foundation/ui/colormath.h"
#include "render/ecgviewmath.h"
#include "study/signal/ecgsource.h"

namespace render {

using detail::RoundHalfUp;
using detail::TruncInt;

namespace {

constexpr TColor kBtnFace = kSystemColorFlag | 15;

// Single pixels and dotted lines straight into the grid image: the grid is set pixel by pixel.
class GridPlotter
{
public:
    GridPlotter(QImage& image, QRgb color)
        : m_image(image)
        , m_color(color)
    {
    }
    void setColor(QRgb color) { m_color = color; }
    void pixel(int x, int y)
    {
        // The bounds test is needed because scanLine gives a raw row pointer, and ticks reach one
        // pixel to either side of their line. The cast relies on a 32-bit image, which GridBuffer
        // is.
        if (x >= 0 && y >= 0 && x < m_image.width() && y < m_image.height())
            reinterpret_cast<QRgb*>(m_image.scanLine(y))[x] = m_color;
    }
    // A horizontal line at y from `from` towards `to` (the end excluded), in one of the line
    // styles: 0 solid, 1 dots `mm` pixels apart, 2 dots every 2 pixels, 3 dots `mm` apart with
    // every fifth a 3-pixel tick across the line; any other style draws nothing.
    void horizontal(int y, int from, int to, int style, double mm)
    {
        // The line is computed as a distance along and an offset across, so one routine serves
        // both directions; vertical swaps the two.
        line(from, to, style, mm, [&](int along, int across) { pixel(along, y + across); });
    }
    void vertical(int x, int from, int to, int style, double mm)
    {
        line(from, to, style, mm, [&](int along, int across) { pixel(x + across, along); });
    }

private:
    template <typename Plot> void line(int from, int to, int style, double mm, Plot plot)
    {
        const int dir = to >= from ? 1 : -1;
        auto before = [&](int p) { return dir > 0 ? p < to : p > to; };
        switch (style) {
        case 0:
            for (int p = from; before(p); p += dir)
                plot(p, 0);
            break;
        case 2:
            for (int p = from; before(p); p += 2 * dir)
                plot(p, 0);
            break;
        case 1:
        case 3:
            // A spacing of zero would never advance p and the loop below would not end; the
            // negated test also stops NaN.
            if (!(mm > 0))
                break;
            for (int j = 0;; ++j) {
                // Each dot is computed from the start, not from the previous dot, so rounding
                // errors do not add up: from 100 with mm 3.7 the dots fall at 100, 104, 107 and
                // 111.
                const int p = RoundHalfUp(from + dir * j * mm);
                if (!before(p))
                    break;
                if (style == 3 && j % 5 == 0) {
                    plot(p, -1);
                    plot(p, 0);
                    plot(p, 1);
                } else
                    plot(p, 0);
            }
            break;
        default:
            break;
        }
    }

    QImage& m_image;
    QRgb m_color;
};

} // namespace

TEcgView::TEcgView(const TScreenInfo& screen, const TColorTable* colors)
    : m_screen(screen)
    , m_colors(colors != nullptr ? colors : &ColorTable())
{
    GridBuffer = QImage(0, 0, QImage::Format_RGB32);
    Buffer = QImage(0, 0, QImage::Format_RGB32);
    Header = QImage(0, 0, QImage::Format_RGB32);
    m_font.setPixelSize(11);
    m_headerFont = m_font;
    m_headerFont.setBold(true);
    const QFontMetrics metrics(m_headerFont);
    LetterHeight = metrics.height();
    const int w = metrics.horizontalAdvance(QStringLiteral("N"));
    LetterHalfWidth = (w + 1) / 2;
    // The screen size comes first because it sets the pixels per centimetre that SetGridStep
    // multiplies. Both rebuild, but with width and height still 0 nothing is painted.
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
    // Nothing is repainted here. Refresh shows the new colours in the picture, but the cached grid
    // keeps its old ones until the next Rebuild.
    m_colors = colors != nullptr ? colors : &ColorTable();
}

QColor TEcgView::Entry(int index) const
{
    return ToQColor(m_colors->Color(index));
}

std::int64_t TEcgView::SignalLength() const
{
    const TSignalFrames signal(m_study.Signal);
    return signal.Empty() ? 0 : signal.Count;
}

void TEcgView::SetScreenSize(int diagonal)
{
    ScreenDiagonal = diagonal;
    ScreenPixelsPerCm(diagonal, m_screen, PixelsPerCmX, PixelsPerCmY);
    CellWidth = PixelsPerCmX * Zoom * 5 * 0.1;
    CellHeight = Zoom * PixelsPerCmY * 5 * 0.1;
    Rebuild();
}

void TEcgView::SetGridType(std::uint8_t type)
{
    GridType = type;
    // SetGridStep rebuilds by itself, so each branch rebuilds once.
    if (type == 2)
        SetGridStep(10);
    else
        Rebuild();
}

void TEcgView::SetGridStep(int millimetres)
{
    if (GridType == 2)
        millimetres = 10;
    GridStep = millimetres;
    // Millimetres to pixels: a 5 mm step at 40 pixels per centimetre and zoom 1 gives 40 x 5 x 0.1
    // = 20 pixels.
    CellWidth = PixelsPerCmX * Zoom * millimetres * 0.1;
    CellHeight = millimetres * (Zoom * PixelsPerCmY) * 0.1;
    Rebuild();
}

void TEcgView::SetShowPQRST(bool on)
{
    // The field is public, as are those of the setters below: after a direct write, calling the
    // setter with the same value returns here without painting.
    if (ShowPQRST == on)
        return;
    ShowPQRST = on;
    Redraw();
}

void TEcgView::SetHollowQRS(bool on)
{
    if (HollowQRS == on)
        return;
    HollowQRS = on;
    Redraw();
}

void TEcgView::SetShowLead1(bool on)
{
    if (ShowLead1 == on)
        return;
    ShowLead1 = on;
    Rebuild();
}

void TEcgView::SetShowLead2(bool on)
{
    if (ShowLead2 == on)
        return;
    ShowLead2 = on;
    Rebuild();
}

void TEcgView::SetShowLead3(bool on)
{
    if (ShowLead3 == on)
        return;
    ShowLead3 = on;
    Rebuild();
}

void TEcgView::SetShowPacer(bool on)
{
    if (ShowPacer == on)
        return;
    ShowPacer = on;
    Rebuild();
}

void TEcgView::SetDisclosure(bool on)
{
    if (Disclosure == on)
        return;
    Disclosure = on;
    CaliperShown = CaliperFixed = false;
    Rebuild();
}

void TEcgView::SetActiveLead(int lead)
{
    if (ActiveLead == lead)
        return;
    ActiveLead = lead;
    Rebuild();
}

void TEcgView::SetAmplitude(int mmPerMv)
{
    if (Amplitude == mmPerMv)
        return;
    Amplitude = mmPerMv;
    Rebuild();
}

void TEcgView::SetSpeed(int tenthsMmPerSecond)
{
    if (Speed == tenthsMmPerSecond)
        return;
    Speed = tenthsMmPerSecond;
    Rebuild();
}

void TEcgView::SetPosition(std::int32_t sample)
{
    if (sample == Position)
        return;
    const std::int64_t length = SignalLength();
    // An empty signal has length 0 and gives position 0; otherwise the last sample is the limit.
    const std::int32_t clamped
        = static_cast<std::int32_t>(std::clamp<std::int64_t>(sample, 0, std::max<std::int64_t>(length - 1, 0)));
    if (FixMetter) {
        // The caliper keeps its place on the screen: its samples move with the position.
        const std::int32_t shift = clamped - Position;
        CaliperStart.Sample = detail::ClampToInt32(std::int64_t(CaliperStart.Sample) + shift);
        CaliperEnd.Sample = detail::ClampToInt32(std::int64_t(CaliperEnd.Sample) + shift);
        // The anchor is moved along with the start, so both stay on the same sample.
        CaliperAnchor = CaliperStart;
    }
    Position = clamped;
    Redraw();
}

void TEcgView::SetHeaderHeight(int pixels)
{
    Header = QImage(std::max(Width, 0), std::max(pixels, 0), QImage::Format_RGB32);
    Redraw();
}

void TEcgView::SetSize(int width, int height)
{
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    GridBuffer = QImage(Width, Height, QImage::Format_RGB32);
    Buffer = QImage(Width, Height, QImage::Format_RGB32);
    // The header's height is kept only in the image itself. An image made at width 0 is null and
    // reports height 0, so SetHeaderHeight has to follow a SetSize with a real width.
    Header = QImage(Width, Header.height(), QImage::Format_RGB32);
    Rebuild();
}

void TEcgView::Rebuild()
{
    const TSignalFrames signal(m_study.Signal);
    AdcScale = AdcScaleOf(signal.AdcBits);
    AdcZero = AdcZeroOf(signal.AdcBits);
    LayoutLeads();
    PaintGrid();
    Redraw();
}

void TEcgView::Refresh()
{
    Redraw();
}

void TEcgView::LayoutLeads()
{
    // Without a signal all four channels are switched on, overriding earlier choices, so the strip
    // view gets its four-row layout.
    if (TSignalFrames(m_study.Signal).Empty())
        ShowLead1 = ShowLead2 = ShowLead3 = ShowPacer = true;
    const bool shown[4] = { ShowLead1, ShowLead2, ShowLead3, ShowPacer };
    const int n = Disclosure ? 1 : static_cast<int>(std::count(shown, shown + 4, true));
    const int h = Height;
    const double z = Zoom;
    const int c = TruncInt(CellHeight);
    const double oy = ZoomOffsetY;
    int s[4] = { 0, 0, 0, 0 };
    switch (n) {
    case 1:
        s[0] = TruncInt(h / 2 - oy * z);
        // In the folded view the pitch is the height of 1 mV: at 10 mm/mV and a 5 mm cell of 20
        // pixels, 10 x 20 x 0.2 = 40 pixels. For a single strip INT_MAX means there is no next
        // row, and the folding conversions test for it.
        RowPitch = Disclosure ? TruncInt(Amplitude * CellHeight * 0.2) : INT_MAX;
        break;
    case 2: {
        const int p = c > 0 ? RoundToMultiple(TruncInt(h * z * 0.5), c) : TruncInt(h * z * 0.5);
        RowPitch = p;
        // Half the remaining height goes above the first row, so the pair is centred: height 600
        // and pitch 300 give rows at 150 and 450.
        const int f = (h - p) / 2;
        s[0] = TruncInt(f - oy * z);
        s[1] = s[0] + p;
        break;
    }
    case 3: {
        const int p = RoundDownToMultiple(TruncInt(h * z / 3), c);
        RowPitch = p;
        s[1] = TruncInt(h / 2 - oy * z);
        s[0] = s[1] - p;
        s[2] = s[1] + p;
        break;
    }
    case 4: {
        // The pitch is a multiple of the whole-pixel cell so that rows sit alike on the grid.
        // Height 600, zoom 1 and a 20-pixel cell: 150 goes down to 140, f is 230, and the rows are
        // 90, 230, 370 and 510. Half a cell is added further down, giving baselines 100, 240, 380
        // and 520.
        const int p = RoundDownToMultiple(TruncInt(h * z * 0.25), c);
        RowPitch = p;
        const int f = (h - p) / 2;
        s[1] = TruncInt(f - oy * z);
        s[0] = s[1] - p;
        s[2] = s[1] + p;
        s[3] = s[1] + 2 * p;
        break;
    }
    default:
        RowPitch = 0;
        break;
    }
    // All channels share one zero line here, without the half-cell shift of the strip.
    if (Disclosure) {
        Baselines.fill(s[0]);
        return;
    }
    int slot = 0;
    // Shown channels take the slots in order, so hiding lead 2 moves lead 3 into the second slot.
    // A hidden channel gets 0, which PaintGrid passes over.
    for (int k = 0; k < 4; ++k)
        Baselines[static_cast<std::size_t>(k)] = shown[k] ? TruncInt(s[slot++] + CellHeight * 0.5) : 0;
}

void TEcgView::PaintGrid()
{
    if (Height == 0 || Width == 0)
        return;
    GridBuffer.fill(ToQColor(clWindow));
    const int left = 3, top = 3, right = Width - 3, bottom = Height - 3, centre = Width / 2;
    {
        // This block ends the painter before GridPlotter writes straight into the same image.
        QPainter p(&GridBuffer);
        p.setPen(Entry(1));
        p.setBrush(Entry(0));
        // The frame covers left .. right - 1 and top .. bottom - 1, as a Windows rectangle.
        if (right - left >= 1 && bottom - top >= 1)
            p.drawRect(left, top, right - left - 1, bottom - top - 1);
    }
    // The horizontal lines are counted from lead 2's baseline, or from the first nonzero one among
    // the others, so that a grid line runs through it.
    int y0 = Baselines[1];
    for (int k : { 0, 2, 3 })
        if (y0 == 0)
            y0 = Baselines[static_cast<std::size_t>(k)];

    const QRgb lineColor = Entry(1).rgb();
    GridPlotter plot(GridBuffer, lineColor);
    const double mmX = GridStep != 0 ? CellWidth / GridStep : 0;
    const double mmY = GridStep != 0 ? CellHeight / GridStep : 0;
    // Both halves start at the centre, as the vertical lines do, so dots meet the crossings on
    // either side. The excluded ends keep the lines off the frame.
    auto hline = [&](int y, int style) {
        plot.horizontal(y, centre, right - 1, style, mmX);
        plot.horizontal(y, centre, left, style, mmX);
    };
    auto vline = [&](int x, int style) {
        // Dots every second pixel would mix with the horizontal dots already there, so the line is
        // first wiped with the background entry. This works only because horizontals are drawn
        // before verticals.
        if (style == 2) {
            plot.setColor(Entry(0).rgb());
            plot.vertical(x, y0, top, 0, mmY);
            plot.vertical(x, y0, bottom - 1, 0, mmY);
            plot.setColor(lineColor);
        }
        plot.vertical(x, y0, top, style, mmY);
        plot.vertical(x, y0, bottom - 1, style, mmY);
    };

    if (GridType == 2) {
        // The step is 10 mm in this type, so horizontals lie 1 mm apart and verticals 5 mm apart.
        // Every tenth horizontal is solid and every fifth between them is densely dotted.
        const double dy = CellHeight * 0.1;
        const double dx = CellWidth * 0.5;
        // The test also keeps the loops finite: with a zero spacing y would never reach the edge.
        if (dy > 0) {
            auto style = [](int k) { return k % 10 == 0 ? 0 : (k % 5 == 0 ? 2 : 1); };
            for (int k = 0;; ++k) {
                const int y = RoundHalfUp(y0 - k * dy);
                if (y <= top)
                    break;
                hline(y, style(k));
            }
            for (int k = 1;; ++k) {
                const int y = RoundHalfUp(y0 + k * dy);
                if (y >= bottom)
                    break;
                hline(y, style(k));
            }
        }
        if (dx > 0) {
            for (int k = 0;; ++k) {
                const int x = RoundHalfUp(centre + k * dx);
                if (x >= right)
                    break;
                vline(x, k % 2 == 0 ? 0 : 2);
            }
            for (int k = 0;; ++k) {
                const int x = RoundHalfUp(centre - k * dx);
                if (x <= left)
                    break;
                vline(x, k % 2 == 0 ? 0 : 2);
            }
        }
        return;
    }

    int style = -1;
    switch (GridType) {
    case 1:
        style = 1;
        break;
    case 3:
        style = 3;
        break;
    case 4:
        style = 0;
        break;
    // Any other type leaves just the frame and the background.
    default:
        return;
    }
    if (CellHeight > 0) {
        for (int k = 0;; ++k) {
            const int y = RoundHalfUp(y0 - k * CellHeight);
            if (y <= top)
                break;
            hline(y, style);
        }
        // This starts at 1 because the loop above has already drawn the line at y0.
        for (int k = 1;; ++k) {
            const int y = RoundHalfUp(y0 + k * CellHeight);
            if (y >= bottom)
                break;
            hline(y, style);
        }
    }
    if (CellWidth > 0) {
        for (int k = 0;; ++k) {
            const int x = RoundHalfUp(centre + k * CellWidth);
            if (x >= right)
                break;
            vline(x, style);
        }
        for (int k = 1;; ++k) {
            const int x = RoundHalfUp(centre - k * CellWidth);
            if (x <= left)
                break;
            vline(x, style);
        }
    }
}

void TEcgView::Redraw()
{
    // GridBuffer must stay free of strip drawing, so the picture is painted on a copy. If the
    // sizes differ, Buffer keeps its former content.
    if (Buffer.size() == GridBuffer.size())
        Buffer = GridBuffer.copy();
    if (!Header.isNull())
        Header.fill(ToQColor(kBtnFace));
    if (Width > 0 && Height > 0) {
        if (Disclosure)
            PaintFolded();
        else
            PaintStrip();
    }
    // Called last, when Buffer and Header are complete, and also for a view of size 0. A callback
    // that calls Refresh would recurse without end.
    if (OnRepaint)
        OnRepaint(*this);
}

// --- conversions ---

int TEcgView::SampleToX(std::int64_t sample) const
{
    const double d = static_cast<double>(sample - Position);
    // 25000 is 250 samples a second times 100, which turns tenths of a millimetre into
    // centimetres. At speed 500 and 40 pixels per centimetre, 250 samples span 500 x 250 x 40 /
    // 25000 = 200 pixels, or 5 cm. Zoom offsets are in unzoomed pixels, as they are subtracted
    // before scaling.
    return TruncInt((Speed * d * PixelsPerCmX / 25000.0 - ZoomOffsetX) * Zoom + Width / 2);
}

std::int32_t TEcgView::XToSample(int x) const
{
    const double pixels = static_cast<double>(Speed) * PixelsPerCmX;
    // With no horizontal scale every x stands for the centre sample, which also avoids dividing by
    // zero.
    if (pixels == 0 || Zoom == 0)
        return Position;
    const double v = (25000.0 / pixels) * ((x - Width / 2) / Zoom + ZoomOffsetX);
    return detail::ClampToInt32(std::int64_t(RoundHalfUp(v)) + Position);
}

int TEcgView::ValueToY(std::int32_t value, int base) const
{
    // The product is formed in 64 bits to avoid overflow. With zero 511, scale 1000, amplitude 10
    // and 40 pixels per centimetre, value 611 gives 100 x 10 x 40 / 1000 = 40 pixels below the
    // base.
    const std::int64_t product = (std::int64_t(value) - AdcZero) * Amplitude * PixelsPerCmY;
    return TruncInt(base + Zoom * (static_cast<double>(product) / AdcScale));
}

int TEcgView::PacerValueToY(std::int32_t value, int base) const
{
    // Here the base corresponds to twice the ADC zero: with zero 511, value 1022 lies on it.
    const std::int64_t product = (std::int64_t(value) - 2 * std::int64_t(AdcZero)) * Amplitude * PixelsPerCmY;
    return TruncInt(base + Zoom * (static_cast<double>(product) / AdcScale));
}

std::int32_t TEcgView::YToValue(int y, int base) const
{
    const double d = Amplitude * Zoom * PixelsPerCmY;
    if (d == 0)
        return AdcZero;
    // Undoes ValueToY: 40 pixels below the base give 40 x 1000 / 400 = 100, so 611 again.
    // Truncation can lose a fraction of a unit.
    return detail::ClampToInt32(std::int64_t(TruncInt((y - base) * AdcScale / d)) + AdcZero);
}

int TEcgView::LeadValueToY(std::int32_t value, int lead) const
{
    if (lead < 0 || lead > 2)
        return 0;
    return ValueToY(value, Baselines[static_cast<std::size_t>(lead)]);
}

std::int32_t TEcgView::LeadYToValue(int y, int lead) const
{
    if (lead < 0 || lead > 2)
        return 0;
    return YToValue(y, Baselines[static_cast<std::size_t>(lead)]);
}

void TEcgView::SampleToPointFolded(std::int64_t sample, int& x, int& row) const
{
    x = SampleToX(sample);
    row = Baselines[0];
    const double span = Width * Zoom;
    // Without a usable pitch or width the point stays unfolded; a span below 1 could keep the
    // loops from ending.
    if (span < 1 || RowPitch <= 0 || RowPitch == INT_MAX)
        return;
    std::int64_t r = row;
    // Each picture width to the left is one row up, each to the right one row down. With width
    // 800, zoom 1, pitch 40 and baseline 300, x -100 becomes 700 in row 260, and x 1700 becomes
    // 100 in row 380.
    while (x < 0) {
        x = TruncInt(span + x);
        r -= RowPitch;
    }
    while (x > Width) {
        x = TruncInt(x - span);
        r += RowPitch;
    }
    row = detail::ClampToInt32(r);
}

std::int32_t TEcgView::PointToSampleFolded(int x, int y) const
{
    const std::int64_t r = Baselines[0];
    const std::int64_t d = RowPitch / 2;
    const double span = Width * Zoom;
    std::int64_t yy = y;
    if (RowPitch > 0 && RowPitch != INT_MAX && span >= 1) {
        // A row owns half a pitch on either side of its zero line. In the same example y 265 is
        // above 280, so it moves down to 305 and x 700 becomes -100, the unfolded x that XToSample
        // expects.
        while (yy < r - d) {
            x = TruncInt(x - span);
            yy += RowPitch;
        }
        while (yy > r + d) {
            x = TruncInt(span + x);
            yy -= RowPitch;
        }
    }
    return XToSample(x);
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
    // Index 3 is the pacemaker channel; LeadValueToY and LeadYToValue do not accept it and return
    // 0.
    case 3:
        return ShowPacer;
    default:
        return false;
    }
}

} // namespace render
