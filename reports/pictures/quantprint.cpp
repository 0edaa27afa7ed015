/*
 * Draws single heartbeat complexes on millimetre paper: one complex with text marks beside its
 * leads, or a reference and a current complex side by side. StartPaper opens the clipped canvas,
 * places the leads and draws grid and calibration; curves and labels follow, and FinishPaper
 * closes the canvas. PaintOnPaper builds a painter from the current scale and baseline fields for
 * each piece, so those fields have to be final before drawing starts. Labels clear their
 * background, which is why they are painted before the curves.
 */
#include "reports/pictures/quantprint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QPainter>
#include <QPolygon>

#include "foundation/textutils.h"
#include "gui/paint/drawutils.h"
#include "core/format.h"
#include "render/complex/pairpaint.h"
#include "render/paperdraw.h"
#include "render/strip/stripstudy.h"
#include "study/signal/timebase.h"

namespace {

// Falls back to a dash when the words are not narrower than the limit, so an empty place is still
// marked.
QString noQuantumText(const TPrintPicture& picture, int limit)
{
    const QString text = QStringLiteral("Нет кванта");
    return picture.TextWidth(text) < limit ? text : QStringLiteral("—");
}

} // namespace

int TQuantPaper::PaperPixelsPerCm(double dpi)
{
    return render::PaperPixelsPerCm(dpi);
}

void TQuantPaper::PlaceLeads(int leads, int height, int pixelsPerCmY, std::array<int, 4>& baselines, int& spacing)
{
    render::PlacePaperLeads(leads, height, pixelsPerCmY, baselines, spacing);
}

// Keeps the per-lead loops within 1 to 3 whatever the study says: 0 becomes 1, 12 becomes 3.
int TQuantPaper::LeadCount() const
{
    return std::clamp(Study.LeadCount, 1, 3);
}

render::TQuantGeometry TQuantPaper::PaperGeometry() const
{
    render::TQuantGeometry g = render::TQuantGeometry::OfPaper(
        QSize(WidthPx, HeightPx), PixelsPerCmX, LeadCount(), Amplitude, Speed, AdcScale);
    // The paper's own vertical scale and baselines replace those OfPaper worked out, so curves,
    // marks and grid share them. The number copied is the geometry's array size, which must not
    // exceed the paper's four.
    g.PixelsPerCmY = PixelsPerCmY;
    std::copy_n(Baselines.begin(), g.Baselines.size(), g.Baselines.begin());
    g.LeadSpacing = LeadSpacing;
    return g;
}

render::TPaperStyle TQuantPaper::PaperStyle() const
{
    // The values are matched by position, so their order has to follow the members of TPaperStyle.
    return { Pen, Colored, !ScreenMode };
}

render::TSurface TQuantPaper::PaperSurface() const
{
    render::TSurface surface;
    surface.PixelsPerCmX = PixelsPerCmX;
    surface.PixelsPerCmY = PixelsPerCmY;
    surface.Colors = &ColorScheme();
    return surface;
}

// Needs an open Canvas. The painter and what it is built from live only for this call, so draw
// must not keep a reference to it.
void TQuantPaper::PaintOnPaper(const std::function<void(render::TQuantPainter& parts)>& draw)
{
    const render::TQuantGeometry geometry = PaperGeometry();
    const render::TSurface surface = PaperSurface();
    const render::TPaperStyle style = PaperStyle();
    render::TQuantPainter parts(*Canvas, geometry, surface, style);
    draw(parts);
}

// Opens the canvas without placing leads or drawing, which lets TEcgPrint keep the baselines it
// has already placed. On false there is no Canvas and the picture is empty.
bool TQuantPaper::StartPaperCanvas()
{
    PixelsPerCmX = PaperPixelsPerCm(Resolution);
    PixelsPerCmY = PaperPixelsPerCm(Resolution);
    AdcScale = render::AdcScaleOf(Study.AdcBits);
    if (!StartCanvas(PixelsPerCmX, PixelsPerCmY))
        return false;
    // Nothing drawn leaves the picture's cell: a beat of a huge amplitude would run through the
    // captions, the heading and the neighbouring pictures of the page.
    Canvas->setClipRect(QRect(0, 0, WidthPx, HeightPx));
    return true;
}

bool TQuantPaper::StartPaper()
{
    if (!StartPaperCanvas())
        return false;
    // The grid is anchored on the first baseline, so the leads are placed before it is drawn.
    PlaceLeads(LeadCount(), HeightPx, PixelsPerCmY, Baselines, LeadSpacing);
    PaintOnPaper([this](render::TQuantPainter& parts) {
        parts.PaperGrid(Baselines[0]);
        parts.Calibration();
    });
    return true;
}

void TQuantPaper::FinishPaper()
{
    FinishCanvas();
}

void TQuantPaper::PaintPulse(int baseline, const QString& label)
{
    PaintOnPaper([&](render::TQuantPainter& parts) { parts.PaperPulse(baseline, label); });
}

void TQuantPaper::PaintPulseLabel(int baseline, const QString& label)
{
    PaintOnPaper([&](render::TQuantPainter& parts) { parts.PaperPulseLabel(baseline, label); });
}

// Shifts by centre - WidthPx / 2, the same offset DrawCurve gives the painter, so labels and marks
// stay aligned with the curve. For a width of 1200 and a centre of 510 the shift is -90.
int TQuantPaper::SampleX(int i, int centre) const
{
    return PaperGeometry().SampleToX(i, TQuantPicture::ReferenceSample) + (centre - WidthPx / 2);
}

int TQuantPaper::SampleCount(const TQuantPicture& image)
{
    return render::ValidQuantCount(image);
}

void TQuantPaper::DrawCurve(const TQuantPicture& image, int centre, const QColor& color)
{
    PaintOnPaper([&](render::TQuantPainter& parts) { parts.Complex(image, 0, centre - WidthPx / 2, 2, color, false); });
}

void TQuantPaper::DrawBottomText(int centre, const QString& text)
{
    if (text.isEmpty())
        return;
    const int h = TextHeight(text);
    // The text starts at the complex's first sample and ends about half a line above the bottom
    // edge: a height of 600 and a line of 50 put it from 525 to 575.
    PaintPaperLabel(SampleX(0, centre), HeightPx - h - h / 2, text);
}

// The cell is cleared first so that grid lines do not run through the text. It also wipes whatever
// else was drawn there, so labels come before curves.
void TQuantPaper::PaintPaperLabel(int x, int y, const QString& text)
{
    render::ClearPaperCell(*Canvas, x, y, text);
    DrawTextAt(x, y, text, TextColor());
}

void TQuantPaper::DrawPaperBox(int x, int y, const QString& text)
{
    // The box is 5 mm high and 5 mm wider than its text, in whole-millimetre pixels: 120 pixels
    // per cm give 60.
    const int width = TextWidth(text) + 5 * (PixelsPerCmX / 10);
    const int height = 5 * (PixelsPerCmY / 10);
    // A negative x is the gap from the right edge: -24 in a width of 1200 with a box of 300 gives
    // left 876 and right 1176. Zero means the left edge; y works alike from the bottom.
    const int left = x < 0 ? WidthPx + x - width : x;
    const int top = y < 0 ? HeightPx + y - height : y;
    DrawTextBox(left, top, left + width, top + height, text);
}

QString TQuantPaper::PositionTime(std::int32_t position) const
{
    return render::QuantTimeText(Study.TimeBase != nullptr ? *Study.TimeBase : TTimeBase {}, position);
}

// A missing image and one without valid samples are treated alike: the notice is written, no curve
// is drawn and the result is false.
bool TQuantPaper::DrawQuantum(const TQuantPicture* image, int centre, TColor color, std::int32_t position, int limit)
{
    if (image == nullptr || SampleCount(*image) <= 0) {
        DrawBottomText(centre, noQuantumText(*this, limit));
        return false;
    }
    // The label clears its cell, so it goes down before the curve and cannot cut it.
    DrawBottomText(centre, FitTimeText(*this, QStringLiteral("Квант: "), PositionTime(position), limit));
    DrawCurve(*image, centre, ToQColor(color));
    return true;
}

void TQuantPrint::AddMark(std::int32_t position, const std::string& text, std::int32_t align)
{
    Marks.push_back(TQuantMark { position, text, align });
}

// The samples a mark must stay clear of: up to 4 before it and 3 after, cut to the complex. Of 100
// samples, position 50 gives 46 to 53, 2 gives 0 to 5 and 98 gives 94 to 99. A position outside
// gives -1, which PaintMarks skips.
std::pair<int, int> TQuantPrint::MarkSpan(int position, int count)
{
    if (position < 0 || position >= count)
        return { -1, -1 };
    return { std::max(0, position - 4), std::min(count - 1, position + 3) };
}

const QPicture& TQuantPrint::Render()
{
    if (!StartPaper())
        return Metafile;
    if (Image != nullptr) {
        // The centre lies left of the middle, 510 for a width of 1200, and also serves as the
        // width limit of the bottom text. Multiplying before dividing truncates only once.
        const int centre = WidthPx * 17 / 40;
        // The marks go down before the curve, each on its own white cell: the grid stops at their
        // edges, and a curve that still crossed one would show over it.
        PaintMarks(centre);
        DrawQuantum(Image, centre, ImageColor, Position, centre);
        if (!Caption.isEmpty())
            DrawPaperBox(PixelsPerCmX / 2, PixelsPerCmY / 2, Caption);
    }
    FinishPaper();
    return Metafile;
}

// Image must not be null. Each mark is tried on each lead separately, so it can be dropped on one
// lead and still appear on another.
void TQuantPrint::PaintMarks(int centre)
{
    const int count = SampleCount(*Image);
    const render::TQuantGeometry geometry = PaperGeometry(); // once, not per sample
    for (const TQuantMark& mark : Marks) {
        const auto [first, last] = MarkSpan(mark.Position, count);
        if (first < 0)
            continue;
        const QString text = QString::fromStdString(mark.Text);
        const int w = TextWidth(text);
        const int h = TextHeight(text);
        const int x = SampleX(mark.Position, centre) - w / 2;
        for (int k = 0; k < LeadCount(); ++k) {
            const std::int16_t* samples = Image->Samples[k];
            // Pixel y grows downward, so the highest point is the smallest y and the lowest the
            // largest.
            int highest = std::numeric_limits<int>::max();
            int lowest = std::numeric_limits<int>::min();
            for (int i = first; i <= last; ++i) {
                const int y = geometry.ValueToY(samples[i], Baselines[static_cast<std::size_t>(k)]);
                highest = std::min(highest, y);
                lowest = std::max(lowest, y);
            }
            // A negative Alignment forces the mark below the curve and a positive one above; at 0
            // the sample's sign decides, with zero itself going below.
            const bool below = mark.Alignment < 0 || (mark.Alignment == 0 && samples[mark.Position] >= 0);
            // Leaves two pens between text and curve. With Pen 2 and a text height of 50, a lowest
            // point of 300 gives top 304, and a highest point of 200 gives top 146 with the text
            // ending at 196.
            const int top = below ? lowest + 2 * Pen : highest - 2 * Pen - h;
            // Keeps the mark above the bottom text, which starts one and a half lines from the
            // edge: for a height of 600 and a line of 50 the last top allowed is 475, and its end
            // at 525 is where that text begins.
            if (top < 0 || top > HeightPx - 5 * h / 2)
                continue;
            // Beside a tall wave the mark can meet the lead above or below: crossed out it would
            // only mislead, and the other leads keep it.
            if (CurveCrosses(geometry, centre, k, x, x + w, top, top + h))
                continue;
            PaintPaperLabel(x, top, text);
        }
    }
}

// The mark's own lead is left out because PaintMarks has already placed the text clear of it. Each
// segment is tested by its bounding box, so a steep one may count as crossing when it only passes
// near; touching counts too.
bool TQuantPrint::CurveCrosses(
    const render::TQuantGeometry& geometry, int centre, int own, int left, int right, int top, int bottom) const
{
    const int count = SampleCount(*Image);
    for (int k = 0; k < LeadCount(); ++k) {
        if (k == own)
            continue;
        const std::int16_t* samples = Image->Samples[k];
        const int baseline = Baselines[static_cast<std::size_t>(k)];
        for (int i = 1; i < count; ++i) {
            // The segment from sample i - 1 to i, widened by the curve's pen.
            const int x0 = SampleX(i - 1, centre);
            const int x1 = SampleX(i, centre);
            // With Pen 2 and left 500, a segment ending at x 497 is passed over and one ending at
            // 498 is still tested.
            if (x1 + Pen < left || x0 - Pen > right)
                continue;
            const int y0 = geometry.ValueToY(samples[i - 1], baseline);
            const int y1 = geometry.ValueToY(samples[i], baseline);
            if (std::max(y0, y1) + Pen >= top && std::min(y0, y1) - Pen <= bottom)
                return true;
        }
    }
    return false;
}

const QPicture& TPairPrint::Render()
{
    if (!StartPaper())
        return Metafile;
    if (Etalon == nullptr && Current == nullptr) {
        // The canvas is already open here, so this early exit has to close it as well.
        FinishPaper();
        return Metafile;
    }
    const int limit = WidthPx / 3;
    // For a width of 1200 the first complex is centred on 325 and the second on 800, and each text
    // must be narrower than 400.
    const int first = WidthPx / 3 - WidthPx / 16;
    if (Etalon != nullptr) {
        DrawBottomText(first, FitTimeText(*this, QStringLiteral("Эталон: "), PositionTime(EtalonPosition), limit));
        DrawCurve(*Etalon, first, ToQColor(EtalonColor));
    } else {
        // No reference yet: its place shows the zero line over the length of the current complex.
        DrawBottomText(first, FitTimeText(*this, QStringLiteral("Эталон: "), QStringLiteral("Нулевой"), limit));
        const int count = Current != nullptr ? SampleCount(*Current) : 0;
        // The line gets the length the current complex takes on paper: 101 samples at speed 250
        // and 120 pixels per cm give 121.2, cut to 121.
        const int length = static_cast<int>(std::trunc(count * Speed * PixelsPerCmX * 4e-5));
        const int x = SampleX(0, first);
        PaintOnPaper([&](render::TQuantPainter& parts) { render::PairZeroReference(parts, x, length); });
    }
    const int second = 2 * WidthPx / 3;
    // Without a current complex DrawQuantum writes its notice here, so the right half is not left
    // blank beside a reference.
    DrawQuantum(Current, second, CurrentColor, CurrentPosition, limit);
    if (!Caption.isEmpty())
        DrawPaperBox(PixelsPerCmX / 2, PixelsPerCmY / 2, Caption);
    FinishPaper();
    return Metafile;
}
