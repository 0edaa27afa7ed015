/*
 * Turns an averaged beat into pixels and paints it with its cascade, marks, calibration pulses and
 * caliper, on screen or on paper. A geometry is built first from size, resolution and options; it
 * holds baselines, origin and the conversions between samples, ADC values and pixels. The painter
 * object then draws all its parts through that geometry, and a non-null paper style switches it to
 * printing rules. PaintQuant runs the screen sequence, in which later parts cover earlier ones.
 * The painter's state is saved on construction and restored on destruction.
 */
#include "render/complex/avgcomplexpaint.h"
#include "render/paperdraw.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include "foundation/textutils.h"
#include "gui/paint/colormath.h"
#include "core/format.h"
#include "render/strip/ecgviewmath.h"

using render::detail::RoundHalfUp;
using render::detail::TruncInt;

double QuantAdcScale(int bits)
{
    // The clamp keeps the shifts in range and the result between 1 and 64000, so it never becomes
    // a zero divisor. 12 bits give 1000 << 2 = 4000, 8 bits give 1000 >> 2 = 250.
    bits = std::clamp(bits, 1, 16);
    return bits >= 10 ? static_cast<double>(1000 << (bits - 10)) : static_cast<double>(1000 >> (10 - bits));
}

namespace render {

namespace {

const QString kAmplitudeLabel = QStringLiteral("Амплитуда: ");
const QString kDurationLabel = QStringLiteral("Длительность: ");

// The options of a picture on paper: the report lays out everything they would give.
const TQuantOptions& PaperOptions()
{
    // A static object lives to the end of the program, so a painter can go on referring to it.
    static const TQuantOptions none;
    return none;
}

// Pixels an image of the cascade moves for its shift (held well inside the int range).
int ImageOffset(std::int32_t shift, int pixelsPerStep)
{
    // The product is formed in 64 bits before the clamp, since a large shift could overflow 32
    // bits.
    return static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(shift) * pixelsPerStep,
        -TQuantGeometry::kCoordinateLimit, TQuantGeometry::kCoordinateLimit));
}

QString AmplitudeText(double millivolts)
{
    return QString::fromStdString(core::Format("%1.2f мВ", millivolts));
}

QString DurationText(double milliseconds)
{
    return QString::fromStdString(core::Format("%1.0f мс", milliseconds));
}

} // namespace

int ValidQuantCount(const TQuantPicture& picture)
{
    // Curves and marks index the samples up to this count, so a negative or oversized stored count
    // must not get through.
    return std::clamp<int>(picture.Count, 0, TQuantPicture::Slots);
}

QColor TPaperStyle::Text() const
{
    return Colored ? QColor(0, 0, 255) : QColor(0, 0, 0);
}

QColor TPaperStyle::Ink(const QColor& color) const
{
    return Colored ? color : QColor(Qt::black);
}

int PaperPixelsPerCm(double dpi)
{
    // At 300 dpi this is 118 pixels, rounded to 120. A multiple of ten makes a millimetre a whole
    // number of pixels, which PaperPulse relies on when it divides by 10.
    return RoundToMultiple(static_cast<int>(std::trunc(dpi / 2.54)), 10);
}

void PlacePaperLeads(int leads, int height, int pixelsPerCmY, std::array<int, 4>& baselines, int& spacing)
{
    // Slots beyond the used leads stay zero. Baselines and spacing are multiples of a centimetre,
    // so the leads keep the same position relative to the centimetre grid.
    baselines = {};
    switch (leads) {
    case 1:
        baselines[0] = RoundToMultiple(height / 2, pixelsPerCmY);
        // A single lead has no neighbour to run into, so no pulse is ever too high for it.
        spacing = INT_MAX;
        break;
    case 2:
        spacing = RoundDownToMultiple(height / 2, pixelsPerCmY);
        baselines[0] = RoundToMultiple((height - spacing) / 2, pixelsPerCmY);
        baselines[1] = baselines[0] + spacing;
        break;
    default:
        // The middle lead is placed first and the others around it: height 1000 at 120 pixels per
        // cm gives spacing 240 and baselines 240, 480 and 720.
        spacing = RoundDownToMultiple(height / 3, pixelsPerCmY);
        baselines[1] = RoundToMultiple(height / 2, pixelsPerCmY);
        baselines[0] = baselines[1] - spacing;
        baselines[2] = baselines[1] + spacing;
        break;
    }
}

int QuantOriginX(int width, int speed)
{
    // The faster the beat is stretched, the further left the origin goes and the more room follows
    // it: width 800 gives 400 at speed 500, 320 at 750 and 240 at 1000.
    if (speed <= 500)
        return width * 5 / 10;
    if (speed <= 750)
        return width * 4 / 10;
    return width * 3 / 10;
}

QFont QuantFont(double pixelScale)
{
    QFont font(QStringLiteral("Arial"));
    // At least one pixel, because Qt rejects a font size of zero. A scale of 1.5 gives 16.5,
    // rounded to 17.
    font.setPixelSize(pixelScale == 1 ? 11 : std::max(1, static_cast<int>(std::lround(11 * pixelScale))));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

TQuantGeometry TQuantGeometry::Of(const QSize& size, const TSurface& surface, const TQuantOptions& options)
{
    TQuantGeometry g;
    g.Width = std::max(size.width(), 0);
    g.Height = std::max(size.height(), 0);
    g.PixelsPerCmX = surface.PixelsPerCmX;
    g.PixelsPerCmY = surface.PixelsPerCmY;
    // A scale of zero or less is replaced by 1, as it would collapse margins and text.
    g.PixelScale = surface.PixelScale > 0 ? surface.PixelScale : 1.0;
    g.Speed = options.Speed;
    g.Amplitude = options.Amplitude;
    g.AdcScale = QuantAdcScale(options.AdcBits);
    g.LeadCount = options.LeadCount;
    // Millimetre paper is built on a 10 mm step whatever GridStep says.
    const int millimetres = options.GridType == 2 ? 10 : options.GridStep;
    g.GridStepX = static_cast<double>(millimetres) * g.PixelsPerCmX * 0.1;
    g.GridStepY = static_cast<double>(millimetres) * g.PixelsPerCmY * 0.1;
    // Must follow the height, pixel scale, lead count and grid step, all of which it reads.
    g.PlaceLeads();
    g.OriginX = QuantOriginX(g.Width, g.Speed);
    return g;
}

TQuantGeometry TQuantGeometry::OfPaper(
    const QSize& size, int pixelsPerCm, int leads, int amplitude, int speed, double adcScale)
{
    TQuantGeometry g;
    g.Paper = true;
    g.Width = std::max(size.width(), 0);
    g.Height = std::max(size.height(), 0);
    g.PixelsPerCmX = g.PixelsPerCmY = pixelsPerCm;
    g.Speed = speed;
    g.Amplitude = amplitude;
    g.AdcScale = adcScale;
    g.LeadCount = leads;
    g.GridStepX = g.GridStepY = pixelsPerCm;
    std::array<int, 4> baselines {};
    int spacing = 0;
    PlacePaperLeads(g.UsedLeads(), g.Height, pixelsPerCm, baselines, spacing);
    // The placement array has more slots than the geometry; only as many as the geometry holds are
    // copied.
    std::copy_n(baselines.begin(), g.Baselines.size(), g.Baselines.begin());
    g.LeadSpacing = spacing;
    // On paper the origin stays in the middle at any speed, unlike on screen.
    g.OriginX = g.Width / 2;
    return g;
}

int TQuantGeometry::CmX() const
{
    return TruncInt(PixelsPerCmX);
}

int TQuantGeometry::CmY() const
{
    return TruncInt(PixelsPerCmY);
}

int TQuantGeometry::Px(int n) const
{
    // Rounds to the nearest device pixel, halves away from zero: at scale 1.5, 3 becomes 5 and -4
    // becomes -6.
    return PixelScale == 1 ? n : static_cast<int>(std::lround(n * PixelScale));
}

int TQuantGeometry::UsedLeads() const
{
    // A lead count of zero or less still gives one lead, so callers can rely on a first baseline.
    return std::clamp(LeadCount, 1, TQuantPicture::Leads);
}

// Spreads the baselines over the height in whole grid steps, then moves them by the frame and half
// a step. With height 400, step 40, frame 3 and three leads, the spacing is 120, the middle 203,
// and the final baselines are 103, 223 and 343.
void TQuantGeometry::PlaceLeads()
{
    const int h = Height;
    const int s = TruncInt(GridStepY);
    const int frame = Px(3);
    const int leads = UsedLeads();
    Baselines = {};
    if (leads == 1) {
        Baselines[0] = RoundToMultiple(h / 2, s) + frame;
        LeadSpacing = INT_MAX;
    } else if (leads == 2) {
        const int d = RoundDownToMultiple(h / 2, s);
        const int e = RoundToMultiple((h - d) / 2, s);
        Baselines[0] = e + frame;
        Baselines[1] = e + d + frame;
        LeadSpacing = d;
    } else {
        const int d = RoundDownToMultiple(h / 3, s);
        const int c = RoundToMultiple(h / 2, s) + frame;
        Baselines = { c - d, c, c + d };
        LeadSpacing = d;
    }
    // Only the used leads are moved; the others keep their zero.
    for (int i = 0; i < leads; ++i)
        Baselines[static_cast<size_t>(i)] = TruncInt(Baselines[static_cast<size_t>(i)] + GridStepY * 0.5);
}

int TQuantGeometry::SampleToX(std::int64_t sample, std::int64_t origin) const
{
    if (Paper) {
        // The printed pictures multiply by the unit's reciprocal: the product is exact in whole
        // pixels per cm, and the report's pictures keep the pixels they always had.
        const std::int64_t product = (sample - origin) * Speed * static_cast<std::int64_t>(PixelsPerCmX);
        return std::clamp(TruncInt(static_cast<double>(product) * 4e-5 + OriginX), -kCoordinateLimit, kCoordinateLimit);
    }
    // Pixels per sample: speed 500 at 40 pixels per cm gives 0.8, so the tenth sample after the
    // origin lies 8 pixels to its right.
    const double k = static_cast<double>(Speed) * PixelsPerCmX / kSpeedUnit;
    return std::clamp(
        TruncInt(OriginX + static_cast<double>(sample - origin) * k), -kCoordinateLimit, kCoordinateLimit);
}

// Inverse of SampleToX, rounded to the nearest sample: 8 pixels right of the origin at 0.8 pixels
// per sample give base + 10. With no horizontal scale the division is impossible and base comes
// back unchanged.
std::int32_t TQuantGeometry::XToSample(int x, std::int32_t base) const
{
    const double unit = static_cast<double>(Speed) * PixelsPerCmX;
    if (unit == 0)
        return base;
    return TruncInt(static_cast<double>(base) + RoundHalfUp((static_cast<double>(x) - OriginX) * kSpeedUnit / unit));
}

int TQuantGeometry::ValueToY(std::int64_t value, int baseline) const
{
    if (AdcScale == 0)
        return baseline;
    // At scale 1000, 10 mm/mV and 40 pixels per cm, 100 units (1 mV) give 100 x 10 x 40 / 1000 =
    // 40 pixels, one centimetre.
    return std::clamp(TruncInt(baseline + static_cast<double>(value) * Amplitude * PixelsPerCmY / AdcScale),
        -kCoordinateLimit, kCoordinateLimit);
}

std::int32_t TQuantGeometry::YToValue(int y, int baseline) const
{
    const double unit = static_cast<double>(Amplitude) * PixelsPerCmY;
    if (unit == 0)
        return 0;
    // The fraction is dropped, so the value leans towards the baseline: 39 pixels at the same
    // settings give 97, not 97.5.
    return TruncInt((static_cast<double>(y) - baseline) * AdcScale / unit);
}

bool TQuantGeometry::LeadAtY(int y, int& distance, int& lead) const
{
    const int leads = UsedLeads();
    if (leads < 1)
        return false;
    lead = 0;
    for (int i = 1; i < leads; ++i) {
        // The strict comparison keeps the first lead on a tie, whereas the view's MouseDown takes
        // the later one.
        if (std::llabs(static_cast<long long>(Baselines[static_cast<size_t>(i)]) - y)
            < std::llabs(static_cast<long long>(Baselines[static_cast<size_t>(lead)]) - y))
            lead = i;
    }
    const double unit = static_cast<double>(Amplitude) * PixelsPerCmY;
    // 20 pixels above the baseline at 10 mm/mV and 40 pixels per cm give 20 x 1000 / 400 = 50,
    // that is 0.5 mV.
    distance
        = unit == 0 ? 0 : TruncInt((static_cast<double>(Baselines[static_cast<size_t>(lead)]) - y) * 1000.0 / unit);
    return true;
}

QRect TQuantGeometry::CaliperLabelBox(const TQuantOptions& options, int x1, int x2, int y2) const
{
    // Must be the font the screen painter sets, or the box would not fit its text. Painting and
    // hit testing both take the box from here, so they agree on where it is.
    const QFontMetrics metrics(QuantFont(PixelScale));
    const int w = std::max(metrics.horizontalAdvance(kAmplitudeLabel + AmplitudeText(options.CaliperAmplitude)),
        metrics.horizontalAdvance(kDurationLabel + DurationText(options.CaliperDuration)));
    const int h = metrics.height();
    // The box stands beside the second point, away from the first. At scale 1, with text 100 wide
    // and x2 = 300, it spans 304 to 412, or 189 to 297 when drawn leftwards.
    const int left = x2 >= x1 ? x2 + Px(4) : x2 - w - Px(11);
    const int top = y2 - h - Px(2);
    const int right = left + w + Px(8);
    const int bottom = y2 + h + Px(2);
    return QRect(left, top, right - left, bottom - top);
}

TQuantPainter::TQuantPainter(QPainter& painter, const QRect& target, const TQuantGeometry& geometry,
    const TSurface& surface, const TQuantOptions& options)
    : m_painter(painter)
    , m_geometry(geometry)
    , m_surface(surface)
    , m_options(options)
{
    m_painter.save();
    // The clip is given in the caller's coordinates, so it has to come before the translation.
    // Intersecting keeps a clip that the caller has already set.
    m_painter.setClipRect(target, Qt::IntersectClip);
    m_painter.translate(target.topLeft());
    m_painter.setFont(QuantFont(geometry.PixelScale));
}

// For paper: sets no clip, translation or font, so the caller's own apply. The style is kept by
// pointer and must outlive this object.
TQuantPainter::TQuantPainter(
    QPainter& painter, const TQuantGeometry& geometry, const TSurface& surface, const TPaperStyle& paper)
    : m_painter(painter)
    , m_geometry(geometry)
    , m_surface(surface)
    , m_options(PaperOptions())
    , m_paper(&paper)
{
    m_painter.save();
}

TQuantPainter::~TQuantPainter()
{
    // Pairs with the save in both constructors. Each method that saves state must restore it
    // itself, or this would undo the wrong level.
    m_painter.restore();
}

QColor TQuantPainter::Entry(color::Entry entry) const
{
    return m_surface.Color(entry);
}

TColor TQuantPainter::Blend(TColor color, int percent) const
{
    return BlendColors(color, m_surface.Table().Color(color::Background), percent);
}

QPen TQuantPainter::Pen(const QColor& color, int width) const
{
    if (m_paper != nullptr)
        return QPen(color, width * m_paper->Pen);
    // Width 0 is Qt's cosmetic pen, which stays one pixel wide under any transform.
    const int w = m_geometry.Px(width);
    return QPen(color, w <= 1 ? 0 : w);
}

QString QuantTimeText(const TTimeBase& study, std::int32_t position)
{
    if (position < 0)
        return {};
    return QString::fromStdString(core::TimeToStr(SampleToDateTime(study, position)));
}

QString TQuantPainter::TimeText(std::int32_t position) const
{
    return QuantTimeText(m_options.Study, position);
}

void TQuantPainter::TextBox(int x, const QString& text, int y)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QFontMetrics metrics(m_painter.font());
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int lineHeight = metrics.height();
    const int w = widest + m_geometry.Px(6);
    const int h = lineHeight * static_cast<int>(lines.size()) + m_geometry.Px(4);
    // A negative x counts from the right border: width 800, x = -20 and a box 150 wide give left =
    // 630 and a right edge at 780. The same goes for y and the bottom.
    const int left = x >= 0 ? x : m_geometry.Width + x - w;
    const int top = y >= 0 ? y : m_geometry.Height + y - h;
    m_painter.save();
    m_painter.fillRect(QRect(left, top, w, h), ToQColor(clInfoBk));
    m_painter.setPen(Pen(Entry(color::Divider)));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(QRect(left, top, w - 1, h - 1));
    m_painter.setPen(Entry(color::Marks));
    // drawText takes the text baseline, so the ascent is added to the top of each line.
    for (int i = 0; i < lines.size(); ++i)
        m_painter.drawText(
            left + m_geometry.Px(3), top + m_geometry.Px(1) + i * lineHeight + metrics.ascent(), lines[i]);
    m_painter.restore();
}

void TQuantPainter::BottomText(int x, const QString& text)
{
    const QFontMetrics metrics(m_painter.font());
    m_painter.save();
    m_painter.setPen(Entry(color::Marks));
    m_painter.drawText(x, m_geometry.Height - metrics.height() - m_geometry.Px(6) + metrics.ascent(), text);
    m_painter.restore();
}

QPolygon TQuantPainter::CurvePoints(const TQuantPicture& picture, int lead, int dy, int dx, bool skipFirst) const
{
    const int count = ValidQuantCount(picture);
    // The screen curve stops before the 3-pixel frame; paper uses the full width.
    const int limit = m_paper != nullptr ? m_geometry.Width : m_geometry.Width - m_geometry.Px(3);
    // Paper aligns each beat on one fixed sample, the screen on the origin stored with the
    // picture.
    const std::int64_t origin = m_paper != nullptr ? TQuantPicture::ReferenceSample : picture.Origin;
    const int baseline = m_geometry.Baselines[static_cast<size_t>(lead)];
    QPolygon curve;
    for (int i = skipFirst ? 1 : 0; i < count; ++i) {
        const int x = m_geometry.SampleToX(i, origin) + dx;
        if (x >= limit)
            break;
        const QPoint point(x, m_geometry.ValueToY(picture.Samples[lead][i], baseline) + dy);
        // At low speeds several samples share a pixel, and repeated equal points are dropped.
        if (curve.isEmpty() || point != curve.back())
            curve.append(point);
    }
    return curve;
}

void TQuantPainter::Complex(
    const TQuantPicture& picture, int dy, int dx, int penWidth, const QColor& color, bool skipFirst)
{
    if (ValidQuantCount(picture) == 0)
        return;
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen = Pen(m_paper != nullptr ? m_paper->Ink(color) : color, penWidth);
    // The screen path draws separate segments, and round caps close the corners between them when
    // the pen is wide.
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    for (int lead = 0; lead < m_geometry.UsedLeads(); ++lead) {
        const QPolygon curve = CurvePoints(picture, lead, dy, dx, skipFirst);
        if (m_paper != nullptr) {
            // One record a lead on a vector device.
            m_painter.drawPolyline(curve);
            continue;
        }
        for (qsizetype i = 1; i < curve.size(); ++i)
            m_painter.drawLine(curve[i - 1], curve[i]);
    }
    m_painter.restore();
}

void TQuantPainter::Images(int dx)
{
    if (!m_options.ShowImages)
        return;
    // Shift 2 at scale 1 moves an image 16 pixels right and 8 up, shift -1 moves it 8 left and 4
    // down. Neighbours leave out their first sample; an image with shift 0 keeps it.
    for (const TQuantImage& image : m_options.Images)
        Complex(image.Picture, ImageOffset(image.Shift, m_geometry.Px(-4)),
            dx + ImageOffset(image.Shift, m_geometry.Px(8)), 1, ToQColor(Blend(image.Color, m_options.BlendPercent)),
            image.Shift != 0);
}

void TQuantPainter::Marks(const TQuantPicture& picture)
{
    const int count = ValidQuantCount(picture);
    const int leads = m_geometry.UsedLeads();
    const QFontMetrics metrics(m_painter.font());
    m_painter.save();
    m_painter.setPen(Pen(Entry(color::Marks)));
    for (const TQuantMark& mark : m_options.Marks) {
        // A mark outside the quantum has no sample to stand on and is skipped.
        if (mark.Position < 0 || mark.Position >= count)
            continue;
        const QString text = QString::fromStdString(mark.Text);
        const int w = metrics.horizontalAdvance(text);
        const int xm = m_geometry.SampleToX(mark.Position, picture.Origin);
        const int left = xm - w / 2;
        for (int lead = 0; lead < leads; ++lead) {
            const int baseline = m_geometry.Baselines[static_cast<size_t>(lead)];
            int lowest = INT_MIN; // largest y
            int highest = INT_MAX; // smallest y
            // Finds the extent of the curve under the whole width of the text, so that the text
            // clears it. Columns beyond the beat use its first or last sample. An empty text still
            // gets one pass, so both limits are set.
            for (int x = left; x <= left + w; ++x) {
                const int s = std::clamp(m_geometry.XToSample(x, picture.Origin), 0, count - 1);
                const int y = m_geometry.ValueToY(picture.Samples[lead][s], baseline);
                lowest = std::max(lowest, y);
                highest = std::min(highest, y);
            }
            const int value = picture.Samples[lead][mark.Position];
            // Since y grows with the value, a value of zero or more lies on or below the baseline,
            // and automatic placement puts the text beyond it on that side.
            const bool below = mark.Alignment < 0 || (mark.Alignment == 0 && value >= 0);
            const int top = below ? lowest + m_geometry.Px(2) : highest - m_geometry.Px(2) - metrics.height();
            m_painter.drawText(left, top + metrics.ascent(), text);
            const int ym = m_geometry.ValueToY(value, baseline);
            m_painter.drawLine(xm, ym - m_geometry.Px(3), xm, ym + m_geometry.Px(2));
        }
    }
    m_painter.restore();
}

void TQuantPainter::Calibration()
{
    if (m_paper != nullptr) {
        for (int lead = 0; lead < m_geometry.UsedLeads(); ++lead)
            PaperPulse(m_geometry.Baselines[static_cast<size_t>(lead)], QString::number(lead + 1));
        return;
    }
    // With 40 pixels per cm and 20 mm/mV this is 40 x 20 / 10 = 80 pixels; 64 bits keep the
    // product from overflowing.
    const std::int64_t pulse = static_cast<std::int64_t>(m_geometry.CmY()) * m_geometry.Amplitude / 10; // 1 mV
    const int c = m_geometry.CmX();
    // For a centimetre of 40 pixels at scale 1 the pulse rises at 16 and falls at 30, with feet
    // from 6 to 40.
    const int x1 = c / 3 + m_geometry.Px(3);
    const int x2 = c - (c / 3 - m_geometry.Px(3));
    const QFontMetrics metrics(m_painter.font());
    m_painter.save();
    m_painter.setPen(Pen(Entry(color::Marks)));
    for (int lead = 0; lead < m_geometry.UsedLeads(); ++lead) {
        // A pulse as high as the lead spacing would run into the neighbouring lead, so it is left
        // out.
        if (pulse >= m_geometry.LeadSpacing)
            continue;
        const int b = m_geometry.Baselines[static_cast<size_t>(lead)];
        const int top = b
            - static_cast<int>(
                std::clamp<std::int64_t>(pulse, -TQuantGeometry::kCoordinateLimit, TQuantGeometry::kCoordinateLimit));
        const QPoint points[] = { { m_geometry.Px(6), b }, { x1, b }, { x1, top }, { x2, top }, { x2, b }, { c, b } };
        m_painter.drawPolyline(points, 6);
        // The number goes inside the pulse only when the pulse is taller than the text.
        if (metrics.height() < pulse) {
            const QString number = QString::number(lead + 1);
            const int w = metrics.horizontalAdvance(number);
            m_painter.drawText((x1 + x2 - w) / 2, b - m_geometry.Px(1) - metrics.descent(), number);
        }
    }
    m_painter.restore();
}

void TQuantPainter::PaperPulse(int baseline, const QString& label)
{
    // Divides first, so the height is a whole number of pixels per mm times the amplitude.
    const int h = m_geometry.CmY() / 10 * m_geometry.Amplitude;
    if (h >= m_geometry.LeadSpacing)
        return;
    const int cm = m_geometry.CmX();
    const int a = cm / 3;
    const int e = cm - a;
    const int b = baseline;
    const int pen = m_paper != nullptr ? m_paper->Pen : 1;
    const QColor color = m_paper != nullptr ? m_paper->Text() : Entry(color::Marks);
    // The label clears a white cell, so it goes first and the pulse is drawn over it.
    PaperPulseLabel(baseline, label);
    // Flat caps and mitred joins give the pulse square corners. The pen and brush stay changed
    // after this call.
    m_painter.setPen(QPen(color, pen, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    m_painter.setBrush(Qt::NoBrush);
    const QPoint pulse[] = { { 3, b }, { a, b }, { a, b - h }, { e, b - h }, { e, b }, { cm - 3, b } };
    m_painter.drawPolyline(pulse, 6);
}

void TQuantPainter::PaperPulseLabel(int baseline, const QString& label)
{
    const int h = m_geometry.CmY() / 10 * m_geometry.Amplitude;
    const int textHeight = PaperTextHeight(m_painter.font());
    // The spacing test repeats the one in PaperPulse, so that a label painted on its own is also
    // left out when its pulse is.
    if (label.isEmpty() || h >= m_geometry.LeadSpacing || textHeight >= h)
        return;
    const int cm = m_geometry.CmX();
    const int a = cm / 3;
    const int e = cm - a;
    const QColor color = m_paper != nullptr ? m_paper->Text() : Entry(color::Marks);
    // The number stands inside the pulse, on a white cell of its own: the grid's half-centimetre
    // line runs there, and so does a strip's trace when the label is painted after it.
    const int x = (a + e - PaperTextWidth(m_painter.font(), label)) / 2;
    ClearPaperCell(m_painter, x, baseline - textHeight, label);
    DrawPaperText(m_painter, x, baseline - textHeight, label, color);
}

void TQuantPainter::Caliper()
{
    // The clamp keeps an out-of-range lead from indexing past the baselines.
    const int baseline = m_geometry.Baselines[static_cast<size_t>(std::clamp(m_options.CaliperLead, 0, 2))];
    const int x1 = m_geometry.SampleToX(m_options.CaliperFirst.Offset, 0);
    const int y1 = m_geometry.ValueToY(m_options.CaliperFirst.Value, baseline);
    const int x2 = m_geometry.SampleToX(m_options.CaliperSecond.Offset, 0);
    const int y2 = m_geometry.ValueToY(m_options.CaliperSecond.Value, baseline);
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setPen(Pen(Entry(color::Marks)));
    const QPoint corners[] = { { x1, y2 }, { x2, y2 }, { x2, y1 }, { x1, y1 } };
    m_painter.drawPolygon(corners, 4);

    // The box follows the second point, the one that moves while a new caliper is drawn.
    const QRect box = m_geometry.CaliperLabelBox(m_options, x1, x2, y2);
    m_painter.fillRect(box, ToQColor(clInfoBk));
    m_painter.setPen(Pen(Entry(color::Divider)));
    m_painter.drawRect(box.adjusted(0, 0, -1, -1));
    const QFontMetrics metrics(m_painter.font());
    const int h = metrics.height();
    const QString amplitude = AmplitudeText(m_options.CaliperAmplitude);
    const QString duration = DurationText(m_options.CaliperDuration);
    m_painter.setPen(Entry(color::Marks));
    const int left = box.left() + m_geometry.Px(4);
    // The values are aligned to this right margin, the captions to the left one.
    const int right = box.left() + box.width() - m_geometry.Px(4);
    const int top = box.top() + m_geometry.Px(2) + metrics.ascent();
    m_painter.drawText(left, top, kAmplitudeLabel);
    m_painter.drawText(right - metrics.horizontalAdvance(amplitude), top, amplitude);
    m_painter.drawText(left, top + h, kDurationLabel);
    m_painter.drawText(right - metrics.horizontalAdvance(duration), top + h, duration);
    m_painter.restore();
}

// Paints everything above the grid, from back to front: a caliper being dragged, the cascade, the
// beat with its time and marks, the calibration, then a finished caliper. Without a quantum
// nothing is painted, not even the calibration; a quantum without samples still gets cascade,
// calibration and a notice.
void TQuantPainter::Quantum()
{
    const TQuantPicture* quantum = m_options.Quantum;
    if (quantum == nullptr)
        return;
    if (m_options.CaliperShown && m_options.CaliperUnder)
        Caliper();
    Images(0);
    if (ValidQuantCount(*quantum) < 1) {
        BottomText(m_geometry.SampleToX(0, 20), QStringLiteral("Нет кванта"));
    } else {
        // The current beat gets a double pen only with the cascade shown and above 25 mm/s, to
        // stand out from its neighbours.
        Complex(*quantum, 0, 0, m_options.ShowImages && m_options.Speed > 250 ? 2 : 1, ToQColor(m_options.QuantumColor),
            false);
        // The time starts below the first sample of the beat; a negative position gives an empty
        // text.
        BottomText(m_geometry.SampleToX(0, quantum->Origin), TimeText(m_options.QuantumPosition));
        Marks(*quantum);
    }
    Calibration();
    if (m_options.CaliperShown && !m_options.CaliperUnder)
        Caliper();
}

void PaintQuant(QPainter& painter, const QRect& target, const TSurface& surface, const TQuantOptions& options)
{
    const TQuantGeometry geometry = TQuantGeometry::Of(target.size(), surface, options);
    // An empty target returns before the painter is touched.
    if (geometry.Width == 0 || geometry.Height == 0)
        return;
    TQuantPainter parts(painter, target, geometry, surface, options);
    parts.Grid();
    parts.Quantum();
}

} // namespace render
