#include "reports/trendprint.h"

#include <algorithm>
#include <limits>

#include <QPainter>
#include <QPolygon>

#include "foundation/textutils.h"
#include "foundation/ui/colormath.h"
#include "platform/core/datetime.h"
#include "platform/core/format.h"
#include "render/trendpicture.h"
#include "study/research/timebase.h"

namespace {

constexpr int kColumnsPerTwelveHours = 708;
constexpr std::int64_t kSamplesPerHour = 900000;

// The rows a line from y1 toward y2 covers, the end excluded: [first, last).
std::pair<int, int> lineRows(int y1, int y2)
{
    return y2 >= y1 ? std::pair { y1, y2 } : std::pair { y2 + 1, y1 + 1 };
}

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
    HourLabelWidth = TextWidth(QStringLiteral("00:00"));
    const std::int64_t perColumn = (static_cast<std::int64_t>(GetStudyLength(Study.TimeBase)) / 10800000 + 1) * 15250;
    SamplesPerPixel = static_cast<int>(std::max<std::int64_t>(1, perColumn / ColumnWidth));
    if (ScaleOnly)
        PaintTimeScale();
    else
        Paint();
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

void TTrendPrint::Paint()
{
    Canvas->fillRect(QRect(0, 0, WidthPx, HeightPx), Qt::white);
    PlotRect = { TextHeightPx - 1, 0, WidthPx, HeightPx };
    DrawFrame(PlotRect.left, PlotRect.top, PlotRect.right, PlotRect.bottom, Qt::black, 2 * Pen);
    if (!render::HasTrendValues(Series))
        return;
    PlotRect = PlotRect.Deflated(3 * Pen);
    m_scale = render::TrendSeriesScale(PlotRect, *Series, false);
    if (!m_scale.Valid)
        return; // a curve without any value: the frame alone
    BaselineY = m_scale.ZeroY;
    ScaleMin = m_scale.RangeMin;
    ScaleMax = m_scale.RangeMax;
    PixelsPer100 = m_scale.YScale;
    ValueOffset = m_scale.ValueBase;

    if (Series->Kind == 2)
        PaintDecimalLabels();
    else
        PaintIntegerLabels();
    WalkHours([this](int x, int) { DrawGridLine(x, 0, x, PlotRect.bottom); });
    PaintColumns();

    const QColor grey(110, 110, 110);
    const std::pair<int, QColor> references[] = {
        { Series->RefHigh, Colored ? QColor(255, 0, 0) : grey },
        { Series->RefLow, Colored ? QColor(255, 0, 0) : grey },
        { Series->RefMark, Colored ? QColor(0, 128, 0) : grey },
    };
    for (const auto& [value, color] : references)
        if (value != 0) {
            const int y = ValueToY(value);
            DrawSolidLine(PlotRect.left, y, PlotRect.right, y, color, Pen);
        }

    DrawCaptions(PlotRect.left, PlotRect.top, PlotRect.right);
}

void TTrendPrint::PaintDecimalLabels()
{
    const int room = TextWidth(QStringLiteral("-0.0 ")) * 100 / PixelsPer100;
    const std::int64_t step = render::DecimalLabelStep(LabelDivisor, room);
    const int bottom = PlotRect.bottom;
    const auto label
        = [this](std::int64_t v) { return render::ValueLabelText(static_cast<int>(v), true, 1, LabelDivisor); };
    for (std::int64_t v = step; v <= 2 * static_cast<std::int64_t>(ScaleMax); v += step) {
        const int y = ValueToY(v);
        if (y > PlotRect.top)
            DrawGridLine(PlotRect.left, y, PlotRect.right, y);
        DrawValueLabel(v >= ScaleMax ? y + 2 : y, label(v), bottom);
    }
    for (std::int64_t v = -step; v >= 2 * static_cast<std::int64_t>(ScaleMin); v -= step) {
        const int y = ValueToY(v);
        if (y < bottom)
            DrawGridLine(PlotRect.left, y, PlotRect.right, y);
        DrawValueLabel(y, label(v), bottom);
    }
    DrawGridLine(PlotRect.left, BaselineY, PlotRect.right, BaselineY);
    DrawValueLabel(BaselineY, render::ValueLabelText(ValueOffset, false, Series->Divisor, 0), bottom);
}

void TTrendPrint::PaintIntegerLabels()
{
    const int room = std::max(1, TextWidth(QString::number(ScaleMax) + QStringLiteral("    ")) * 100 / PixelsPer100);
    const std::int64_t step = LabelStepOf(room, LabelStep);
    const std::int64_t start = ScaleMin != 0 ? ScaleMin - step / 2 : 0;
    for (std::int64_t v = start; v <= ScaleMax; v += step) {
        const int y = ValueToY(v);
        if (y > PlotRect.top && y < PlotRect.bottom)
            DrawGridLine(PlotRect.left, y, PlotRect.right, y);
        DrawValueLabel(v >= ScaleMax && ScaleMax > ScaleMin ? y + 2 : y, QString::number(v), PlotRect.bottom);
    }
}

void TTrendPrint::PaintColumns()
{
    const TTrendDesc& series = *Series;
    const QColor seriesColor = Colored ? ToQColor(series.Color) : QColor(Qt::black);
    const QColor bandColor = BlendColors(seriesColor, QColor(Qt::white), 40);
    const int count = series.Count();
    const bool hasBand = series.HasRange && static_cast<int>(series.Mins.size()) >= count
        && static_cast<int>(series.Maxs.size()) >= count;
    const auto clampY = [this](int value) { return std::clamp(ValueToY(value), PlotRect.top, PlotRect.bottom); };
    const auto columnX = [this](int j) {
        return static_cast<std::int64_t>(PlotRect.left) + ColumnWidth / 2 + static_cast<std::int64_t>(j) * ColumnWidth;
    };

    if (hasBand)
        for (int j = 0; j < count && columnX(j) < PlotRect.right; ++j) {
            const std::size_t at = static_cast<std::size_t>(j);
            if (series.Values[at] != 0)
                DrawSolidLine(static_cast<int>(columnX(j)), clampY(series.Mins[at]), static_cast<int>(columnX(j)),
                    clampY(series.Maxs[at]), bandColor, ColumnWidth);
        }

    if (series.Kind == 0) {
        QPolygon curve;
        for (int j = 0; j < count && columnX(j) < PlotRect.right; ++j) {
            const int v = series.Values[static_cast<std::size_t>(j)];
            if (v != 0)
                curve.append(QPoint(static_cast<int>(columnX(j)), clampY(v)));
        }
        Canvas->setPen(QPen(seriesColor, 2 * Pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        Canvas->drawPolyline(curve);
        return;
    }

    // Bars: where a bar overlaps its band the two colours combine by not-xor, as the bar's raster
    // operation would leave them.
    const QColor overlap = NotXorColor(seriesColor, bandColor);
    for (int j = 0; j < count && columnX(j) < PlotRect.right; ++j) {
        const std::size_t at = static_cast<std::size_t>(j);
        const int v = series.Values[at];
        if (v == 0)
            continue;
        const int x = static_cast<int>(columnX(j));
        const int y = clampY(v);
        DrawSolidLine(x, y, x, BaselineY, seriesColor, ColumnWidth);
        if (!hasBand)
            continue;
        const auto [barFirst, barLast] = lineRows(y, BaselineY);
        const auto [bandFirst, bandLast] = lineRows(clampY(series.Mins[at]), clampY(series.Maxs[at]));
        const int first = std::max(barFirst, bandFirst);
        const int last = std::min(barLast, bandLast);
        if (first < last)
            DrawSolidLine(x, first, x, last, overlap, ColumnWidth);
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
