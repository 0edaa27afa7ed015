/*
 * Turns one picture of samples, its overlaid images, marks and calibration pulses into pixels. The
 * setters change a scale or size and end in Rebuild(), which derives AdcScale and the baselines
 * and raises NeedsRedraw and NeedsGrid; Redraw() does the drawing, first the grid if asked and
 * then Paint(). The conversions between samples and pixels, in both directions, share OriginX, the
 * pixels per centimetre, Speed and Amplitude, so what is drawn and what the mouse points at agree.
 * SetSize() has to come before any drawing, as the constructor leaves both pictures empty.
 */
#include "render/avgcomplexview.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include "foundation/textutils.h"
#include "foundation/ui/colormath.h"
#include "platform/core/format.h"
#include "render/ecgviewmath.h"

using render::detail::RoundHalfUp;
using render::detail::TruncInt;

// Ten bits give 1000 and each bit doubles or halves it: 12 bits give 4000, 8 give 250. Below 7
// bits the halving drops fractions, 6 giving 62, but never reaches 0: one bit still gives 1.
double QuantAdcScale(int bits)
{
    bits = std::clamp(bits, 1, 16);
    return bits >= 10 ? static_cast<double>(1000 << (bits - 10)) : static_cast<double>(1000 >> (10 - bits));
}

TQuantView::TQuantView(const render::TScreenInfo& screen, const TColorTable* colors)
    : m_screen(screen)
    , m_colors(colors != nullptr ? colors : &ColorTable())
{
    Picture = QImage(0, 0, QImage::Format_RGB32);
    GridPicture = QImage(0, 0, QImage::Format_RGB32);
    // SetGridStep() multiplies by the pixels per centimetre found here, hence the order.
    SetScreenSize(42);
    SetGridStep(10);
}

TQuantView::~TQuantView() = default;

QColor TQuantView::Entry(int index) const
{
    return ToQColor(m_colors->Color(index));
}

QFont TQuantView::Font()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Loops over Samples take their bound from here, so a wrong Count cannot lead past the slots.
int TQuantView::ValidCount(const TQuantPicture& picture)
{
    return std::clamp<int>(picture.Count, 0, TQuantPicture::Slots);
}

int TQuantView::ImageOffset(std::int32_t shift, int pixelsPerStep)
{
    return static_cast<int>(std::clamp<std::int64_t>(
        static_cast<std::int64_t>(shift) * pixelsPerStep, -kCoordinateLimit, kCoordinateLimit));
}

// At least one, so a LeadCount of 0 is still laid out as a single lead.
int TQuantView::UsedLeads() const
{
    return std::clamp(LeadCount, 1, TQuantPicture::Leads);
}

// A faster sweep puts the origin sample further left, leaving more room after it: 1000 pixels of
// width give 500, 400 or 300.
void TQuantView::PlaceOrigin()
{
    const int w = Picture.width();
    if (Speed <= 500)
        OriginX = w * 5 / 10;
    else if (Speed <= 750)
        OriginX = w * 4 / 10;
    else
        OriginX = w * 3 / 10;
}

void TQuantView::SetSize(int width, int height)
{
    // Negative sizes become 0, which makes a null image that Paint() and PaintGrid() pass over.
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
    GridType = static_cast<std::int8_t>(type);
    if (type == 2)
        SetGridStep(10);
    else
        Rebuild();
}

void TQuantView::SetGridStep(int millimetres)
{
    if (GridType == 2)
        millimetres = 10;
    GridStep = millimetres;
    GridStepX = static_cast<double>(millimetres) * PixelsPerCmX * 0.1;
    GridStepY = static_cast<double>(millimetres) * PixelsPerCmY * 0.1;
    Rebuild();
}

// Spacing is cut to whole grid steps so that the leads sit alike on the grid; 3 is the frame
// margin and half a step is added last. With h = 480, a step of 40 and two leads, d = 240 and e =
// 120, so the baselines are 123 and 363, then 143 and 383.
void TQuantView::PlaceLeads()
{
    const int h = Picture.height();
    const int s = TruncInt(GridStepY);
    const int leads = UsedLeads();
    Baselines = {};
    if (leads == 1) {
        Baselines[0] = RoundToMultiple(h / 2, s) + 3;
        // There is no neighbour to run into, so DrawCalibration() does not drop the pulse for lack
        // of room.
        LeadSpacing = INT_MAX;
    } else if (leads == 2) {
        const int d = RoundDownToMultiple(h / 2, s);
        const int e = RoundToMultiple((h - d) / 2, s);
        Baselines[0] = e + 3;
        Baselines[1] = e + d + 3;
        LeadSpacing = d;
    } else {
        const int d = RoundDownToMultiple(h / 3, s);
        const int c = RoundToMultiple(h / 2, s) + 3;
        Baselines = { c - d, c, c + d };
        LeadSpacing = d;
    }
    for (int i = 0; i < leads; ++i)
        Baselines[static_cast<size_t>(i)] = TruncInt(Baselines[static_cast<size_t>(i)] + GridStepY * 0.5);
}

void TQuantView::Rebuild()
{
    // A new AdcBits takes effect only here.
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
    // Repeated here because OriginX depends on Speed, which may have changed since SetSize().
    PlaceOrigin();
    Paint();
}

int TQuantView::SampleToX(std::int64_t sample, std::int64_t origin) const
{
    // At 250 samples a second and Speed in tenths of mm/s, Speed 250 with 40 pixels per centimetre
    // gives k = 0.4, so 50 samples take 20 pixels.
    const double k = static_cast<double>(Speed) * PixelsPerCmX / 25000.0;
    return std::clamp(
        TruncInt(OriginX + static_cast<double>(sample - origin) * k), -kCoordinateLimit, kCoordinateLimit);
}

std::int32_t TQuantView::XToSample(int x, std::int32_t base) const
{
    const double unit = static_cast<double>(Speed) * PixelsPerCmX;
    if (unit == 0)
        return base;
    return TruncInt(static_cast<double>(base) + RoundHalfUp((static_cast<double>(x) - OriginX) * 25000.0 / unit));
}

int TQuantView::ValueToY(std::int64_t value, int baseline) const
{
    if (AdcScale == 0)
        return baseline;
    // Positive values go down the screen. With Amplitude 10, 40 pixels per centimetre and AdcScale
    // 1000, a value of 100 (1 mV) lies 40 pixels below the baseline.
    return std::clamp(TruncInt(baseline + static_cast<double>(value) * Amplitude * PixelsPerCmY / AdcScale),
        -kCoordinateLimit, kCoordinateLimit);
}

std::int32_t TQuantView::YToValue(int y, int baseline) const
{
    const double unit = static_cast<double>(Amplitude) * PixelsPerCmY;
    if (unit == 0)
        return 0;
    return TruncInt((static_cast<double>(y) - baseline) * AdcScale / unit);
}

bool TQuantView::LeadAtY(int y, int& distance, int& lead) const
{
    const int leads = UsedLeads();
    if (leads < 1)
        return false;
    lead = 0;
    for (int i = 1; i < leads; ++i) {
        // The earlier lead keeps a tie here, unlike in MouseDown(): with baselines 100 and 200, y
        // = 150 gives lead 0.
        if (std::llabs(static_cast<long long>(Baselines[static_cast<size_t>(i)]) - y)
            < std::llabs(static_cast<long long>(Baselines[static_cast<size_t>(lead)]) - y))
            lead = i;
    }
    const double unit = static_cast<double>(Amplitude) * PixelsPerCmY;
    // Hundredths of a millivolt, positive above the baseline: 40 pixels up at 10 mm/mV and 40
    // pixels per centimetre give 100.
    distance
        = unit == 0 ? 0 : TruncInt((static_cast<double>(Baselines[static_cast<size_t>(lead)]) - y) * 1000.0 / unit);
    return true;
}

void TQuantView::AddMark(std::int32_t position, const std::string& text, std::int32_t alignment)
{
    Marks.push_back({ position, text, alignment });
}

void TQuantView::ClearMarks()
{
    Marks.clear();
}

// Raises no redraw flag; the image appears at the next Redraw(), above those added before it.
void TQuantView::AddImage(const TQuantPicture& picture, TColor color, std::int32_t shift)
{
    Images.push_back({ picture, shift, color });
}

void TQuantView::ClearImages()
{
    Images.clear();
}

QString TQuantView::TimeText(std::int32_t position) const
{
    if (position < 0)
        return {};
    // Without a study the position is counted on a default time base.
    const TTimeBase none;
    return QString::fromStdString(core::TimeToStr(SampleToDateTime(Study != nullptr ? *Study : none, position)));
}

void TQuantView::DrawTextBox(QPainter& painter, int x, const QString& text, int y) const
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QFontMetrics metrics(painter.font());
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int lineHeight = metrics.height();
    const int w = widest + 6;
    const int h = lineHeight * static_cast<int>(lines.size()) + 4;
    // Negative coordinates count from the right and bottom edges: in a picture 500 wide, x = -20
    // and w = 100 put the box at 380 to 480.
    const int left = x >= 0 ? x : Picture.width() + x - w;
    const int top = y >= 0 ? y : Picture.height() + y - h;
    painter.save();
    painter.fillRect(QRect(left, top, w, h), ToQColor(clInfoBk));
    painter.setPen(QPen(Entry(1), 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(left, top, w - 1, h - 1));
    painter.setPen(Entry(2));
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(left + 1 + 2, top + 1 + i * lineHeight + metrics.ascent(), lines[i]);
    painter.restore();
}

void TQuantView::DrawBottomText(QPainter& painter, int x, const QString& text) const
{
    const QFontMetrics metrics(painter.font());
    painter.save();
    painter.setPen(Entry(2));
    painter.drawText(x, Picture.height() - metrics.height() - 6 + metrics.ascent(), text);
    painter.restore();
}

void TQuantView::DrawComplex(QPainter& painter, const TQuantPicture& picture, int dy, int dx, int penWidth,
    const QColor& color, bool skipFirst) const
{
    const int count = ValidCount(picture);
    const int leads = UsedLeads();
    const int limit = Picture.width() - 3;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(color, penWidth <= 1 ? 0 : penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    std::array<QPoint, TQuantPicture::Leads> previous {};
    bool started = false;
    for (int i = skipFirst ? 1 : 0; i < count; ++i) {
        const int x = SampleToX(i, picture.Origin) + dx;
        if (x >= limit)
            break;
        for (int lead = 0; lead < leads; ++lead) {
            const QPoint point(x, ValueToY(picture.Samples[lead][i], Baselines[static_cast<size_t>(lead)]) + dy);
            QPoint& last = previous[static_cast<size_t>(lead)];
            // Samples that fall on the pixel already reached add no line, which saves work at slow
            // speeds.
            if (started && point != last)
                painter.drawLine(last, point);
            if (!started || point != last)
                last = point;
        }
        started = true;
    }
    painter.restore();
}

void TQuantView::DrawMarks(QPainter& painter, const TQuantPicture& picture) const
{
    const int count = ValidCount(picture);
    const int leads = UsedLeads();
    const QFontMetrics metrics(painter.font());
    painter.save();
    painter.setPen(QPen(Entry(2), 0));
    for (const TQuantMark& mark : Marks) {
        // A mark outside the samples has no point to sit on, and its position would index past
        // them.
        if (mark.Position < 0 || mark.Position >= count)
            continue;
        const QString text = QString::fromStdString(mark.Text);
        const int w = metrics.horizontalAdvance(text);
        const int xm = SampleToX(mark.Position, picture.Origin);
        const int left = xm - w / 2;
        for (int lead = 0; lead < leads; ++lead) {
            const int baseline = Baselines[static_cast<size_t>(lead)];
            int lowest = INT_MIN; // largest y
            int highest = INT_MAX; // smallest y
            // The text must clear the trace over its whole width, so the extremes are sought under
            // every pixel column, with columns past either end using the end sample.
            for (int x = left; x <= left + w; ++x) {
                const int s = std::clamp(XToSample(x, picture.Origin), 0, count - 1);
                const int y = ValueToY(picture.Samples[lead][s], baseline);
                lowest = std::max(lowest, y);
                highest = std::min(highest, y);
            }
            const int value = picture.Samples[lead][mark.Position];
            // With alignment 0 the text goes to the side the wave points to; positive values are
            // drawn downwards, so they get it below.
            const bool below = mark.Alignment < 0 || (mark.Alignment == 0 && value >= 0);
            const int top = below ? lowest + 2 : highest - 2 - metrics.height();
            painter.drawText(left, top + metrics.ascent(), text);
            const int ym = ValueToY(value, baseline);
            painter.drawLine(xm, ym - 3, xm, ym + 2);
        }
    }
    painter.restore();
}

void TQuantView::DrawCalibration(QPainter& painter) const
{
    const std::int64_t pulse = static_cast<std::int64_t>(PixelsPerCmY) * Amplitude / 10; // 1 mV in pixels
    const int c = PixelsPerCmX;
    const int x1 = c / 3 + 3;
    const int x2 = c - (c / 3 - 3);
    const QFontMetrics metrics(painter.font());
    painter.save();
    painter.setPen(QPen(Entry(2), 0));
    for (int lead = 0; lead < UsedLeads(); ++lead) {
        // A pulse as tall as the spacing would run into the lead above.
        if (pulse >= LeadSpacing)
            continue;
        const int b = Baselines[static_cast<size_t>(lead)];
        const int top = b - static_cast<int>(std::clamp<std::int64_t>(pulse, -kCoordinateLimit, kCoordinateLimit));
        const QPoint points[] = { { 6, b }, { x1, b }, { x1, top }, { x2, top }, { x2, b }, { c, b } };
        painter.drawPolyline(points, 6);
        if (metrics.height() < pulse) {
            const QString number = QString::number(lead + 1);
            const int w = metrics.horizontalAdvance(number);
            painter.drawText((x1 + x2 - w) / 2, b - 1 - metrics.descent(), number);
        }
    }
    painter.restore();
}

void TQuantView::Paint()
{
    if (Picture.isNull())
        return;
    Picture = GridPicture.copy();
    if (Quantum == nullptr)
        return;
    QPainter painter(&Picture);
    painter.setFont(Font());
    // CaliperUnder puts the caliper below the traces while it is stretched or moved whole;
    // otherwise it is painted last, over everything.
    if (CaliperShown && CaliperUnder)
        DrawCaliper(painter);
    // Each unit of shift moves an image 8 pixels right and 4 up, like a stack in depth: shift 3
    // gives 24 and 12.
    if (ShowImages) {
        for (const TQuantImage& image : Images)
            DrawComplex(painter, image.Picture, ImageOffset(image.Shift, -4), ImageOffset(image.Shift, 8), 1,
                ToQColor(BlendColors(image.Color, Colors().Color(0), BlendPercent)), image.Shift != 0);
    }
    if (ValidCount(*Quantum) < 1) {
        DrawBottomText(painter, SampleToX(0, 20), QStringLiteral("Нет кванта"));
    } else {
        DrawComplex(painter, *Quantum, 0, 0, ShowImages && Speed > 250 ? 2 : 1, ToQColor(QuantumColor), false);
        DrawBottomText(painter, SampleToX(0, Quantum->Origin), TimeText(QuantumPosition));
        DrawMarks(painter, *Quantum);
    }
    DrawCalibration(painter);
    if (CaliperShown && !CaliperUnder)
        DrawCaliper(painter);
}
