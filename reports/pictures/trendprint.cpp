#include "reports/pictures/trendprint.h"

#include <algorithm>
#include <limits>

#include <QPainter>
#include <QPolygon>

#include "foundation/textutils.h"
#include "gui/paint/colormath.h"
#include "core/datetime.h"
#include "core/format.h"
#include "render/trend/trendpicture.h"
#include "study/signal/timebase.h"

namespace {

constexpr int kColumnsPerTwelveHours = 708;
constexpr std::int64_t kSamplesPerHour = 900000;

} // namespace

int TTrendPrint::TrendColumns(int count)
{
    if (count <= 0)
        return kColumnsPerTwelveHours;
    return RoundDownToMultiple(count - 1, kColumnsPerTwelveHours) + kColumnsPerTwelveHours;
}

const QPicture& TTrendPrint::Render()
{
    if (!StartCanvas(PixelsPerCm(), PixelsPerCm()))
        return Metafile;
    const int columns = TrendColumns(render::HasTrendValues(Series) ? Series->Count() : 0);
    ColumnWidth = std::max(1, WidthPx / columns);
    TextHeightPx = TextHeight();
    // A label's room holds a space after it, so that two neighbours never read as one number.
    HourLabelWidth = TextWidth(QStringLiteral("00:00 "));
    const std::int64_t perColumn = (static_cast<std::int64_t>(GetStudyLength(Study.TimeBase)) / 10800000 + 1) * 15250;
    SamplesPerPixel = static_cast<int>(std::max<std::int64_t>(1, perColumn / ColumnWidth));
    if (ScaleOnly) {
        PaintTimeScale();
    } else {
        render::TTrendCanvas canvas(*Canvas, WidthPx, HeightPx, ColorScheme());
        Paint(canvas);
    }
    FinishCanvas();
    return Metafile;
}

template <typename Visit> void TTrendPrint::WalkHours(Visit visit)
{
    const TTimeBase none;
    const TTimeBase& timeBase = Study.TimeBase != nullptr ? *Study.TimeBase : none;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    if (!core::DecodeDateTime(timeBase.Start, year, month, day, hour, minute, second, msec))
        return;
    TDateTime first = core::EncodeDateTime(year, month, day, hour, 0, 0, 0);
    if (first < timeBase.Start) {
        first += 1.0 / 24;
        hour = (hour + 1) % 24;
    }
    const std::int64_t length = GetStudyLength(Study.TimeBase);
    for (std::int64_t s = DateTimeToSample(timeBase, first); s < length; s += kSamplesPerHour, hour = (hour + 1) % 24) {
        const std::int64_t x = PlotRect.left + s / SamplesPerPixel + ColumnWidth / 2;
        if (x < PlotRect.left)
            continue;
        if (x >= PlotRect.right)
            break;
        visit(static_cast<int>(x), hour);
    }
}

int TTrendPrint::ValueToY(std::int64_t value) const
{
    return m_scale.ValueToY(value);
}

void TTrendPrint::GridLine(render::TTrendCanvas& canvas, int x1, int y1, int x2, int y2)
{
    canvas.DottedLine(x1, y1, x2, y2, 3 * Pen, Qt::black, Pen);
}

void TTrendPrint::Paint(render::TTrendCanvas& canvas)
{
    canvas.Fill({ 0, 0, WidthPx, HeightPx }, Qt::white);
    PlotRect = { TextHeightPx - 1, 0, WidthPx, HeightPx };
    canvas.Frame(PlotRect, Qt::black, 2 * Pen);
    if (!render::HasTrendValues(Series))
        return;
    PlotRect = PlotRect.Deflated(3 * Pen);
    ValuesRect = PlotRect;
    if (const int captions = CaptionsBottom(PlotRect.top); captions > PlotRect.top)
        ValuesRect.top = std::min(captions + 2 * Pen, PlotRect.bottom - 1);
    m_scale = render::TrendSeriesScale(ValuesRect, *Series, false);
    if (!m_scale.Valid)
        return; // a curve without any value: the frame alone

    if (Series->Kind == 2)
        PaintDecimalLabels(canvas);
    else
        PaintIntegerLabels(canvas);
    WalkHours([&](int x, int) { GridLine(canvas, x, 0, x, PlotRect.bottom); });
    render::PaintPaperColumns(canvas, ValuesRect, m_scale, *Series, ColumnWidth, Pen, Colored);

    const QColor grey(110, 110, 110);
    const std::pair<int, QColor> references[] = {
        { Series->RefHigh, Colored ? QColor(255, 0, 0) : grey },
        { Series->RefLow, Colored ? QColor(255, 0, 0) : grey },
        { Series->RefMark, Colored ? QColor(0, 128, 0) : grey },
    };
    for (const auto& [value, color] : references)
        if (value != 0) {
            const int y = ValueToY(value);
            canvas.SolidLine(PlotRect.left, y, PlotRect.right, y, color, Pen);
        }

    DrawCaptions(PlotRect.left, PlotRect.top, PlotRect.right);
}

void TTrendPrint::PaintDecimalLabels(render::TTrendCanvas& canvas)
{
    const int room = TextWidth(QStringLiteral("-0.0 ")) * 100 / m_scale.YScale;
    const std::int64_t step = render::DecimalLabelStep(LabelDivisor, room);
    const int bottom = PlotRect.bottom;
    const auto label
        = [this](std::int64_t v) { return render::ValueLabelText(static_cast<int>(v), true, 1, LabelDivisor); };
    for (std::int64_t v = step; v <= 2 * static_cast<std::int64_t>(m_scale.RangeMax); v += step) {
        const int y = ValueToY(v);
        if (y > PlotRect.top)
            GridLine(canvas, PlotRect.left, y, PlotRect.right, y);
        DrawValueLabel(v >= m_scale.RangeMax ? y + 2 : y, label(v), bottom);
    }
    for (std::int64_t v = -step; v >= 2 * static_cast<std::int64_t>(m_scale.RangeMin); v -= step) {
        const int y = ValueToY(v);
        if (y < bottom)
            GridLine(canvas, PlotRect.left, y, PlotRect.right, y);
        DrawValueLabel(y, label(v), bottom);
    }
    GridLine(canvas, PlotRect.left, m_scale.ZeroY, PlotRect.right, m_scale.ZeroY);
    DrawValueLabel(m_scale.ZeroY, render::ValueLabelText(m_scale.ValueBase, false, Series->Divisor, 0), bottom);
}

void TTrendPrint::PaintIntegerLabels(render::TTrendCanvas& canvas)
{
    const int roomPx = TextWidth(QString::number(m_scale.RangeMax) + QStringLiteral("    "));
    const int room = std::max(1, roomPx * 100 / m_scale.YScale);
    std::int64_t step = LabelStepOf(room, LabelStep);
    // The label step's rounding may bring the labels closer than their length: each upright
    // label then runs into the next.
    const std::int64_t grow = LabelStep != 0 ? std::abs(LabelStep) : 1;
    while (step * m_scale.YScale < static_cast<std::int64_t>(roomPx) * 100)
        step += grow;
    const std::int64_t start = m_scale.RangeMin != 0 ? m_scale.RangeMin - step / 2 : 0;
    for (std::int64_t v = start; v <= m_scale.RangeMax; v += step) {
        const int y = ValueToY(v);
        if (y > PlotRect.top && y < PlotRect.bottom)
            GridLine(canvas, PlotRect.left, y, PlotRect.right, y);
        DrawValueLabel(v >= m_scale.RangeMax && m_scale.RangeMax > m_scale.RangeMin ? y + 2 : y, QString::number(v),
            PlotRect.bottom);
    }
}

void TTrendPrint::PaintTimeScale()
{
    PlotRect = render::TPlotRect { TextHeightPx - 1, 0, WidthPx, HeightPx }.Deflated(3 * Pen);
    if (!render::HasTrendValues(Series))
        return;
    const int period = render::HourLabelStep(SamplesPerPixel, HourLabelWidth);
    if (period == 0)
        return; // an hour narrower than a pixel: no label period exists
    WalkHours([this, period](int x, int hour) {
        if (hour % period != 0)
            return;
        const QString text
            = QString::fromStdString(core::FormatDateTime(core::kShortTimeFormat, core::EncodeTime(hour, 0, 0, 0)));
        DrawTextAt(x - TextWidth(text) / 2, -6 * Pen, text, TextColor());
    });
}
