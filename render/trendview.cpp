/*
 * Holds a trend's values and draws them into an owned image, one value to each pixel column. Paint
 * first fixes the plot area, then the column period, then the value scale, because the grid, the
 * hour marks and the series all read these from members. HitTest goes the other way, from a pixel
 * to a sample and value, using the plot area the last Paint left. The owner's callbacks supply the
 * shaded interval and the colours of single columns while painting runs.
 */
#include "render/trendview.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QFontMetrics>
#include <QPainter>

#include "foundation/textutils.h"
#include "foundation/ui/colormath.h"
#include "platform/core/format.h"

using render::TPlotRect;
using render::TTrendCanvas;

namespace {

constexpr std::int32_t kSamplesPerHour = 3600 * kSamplesPerSecond;

} // namespace

TTrendDesc::TTrendDesc(bool hasRange)
    : HasRange(hasRange)
{
}

void TTrendDesc::SetCount(int n)
{
    n = std::max(n, 0);
    // An unchanged count returns before the arrays are touched, so their values survive; Clear is
    // the way to zero them at the same size.
    if (n == m_count)
        return;
    m_count = n;
    Values.assign(static_cast<size_t>(n), 0);
    if (HasRange) {
        Mins.assign(static_cast<size_t>(n), 0);
        Maxs.assign(static_cast<size_t>(n), 0);
    }
}

void TTrendDesc::Clear()
{
    std::fill(Values.begin(), Values.end(), 0);
    std::fill(Mins.begin(), Mins.end(), 0);
    std::fill(Maxs.begin(), Maxs.end(), 0);
    Name.clear();
}

TTrendView::TTrendView(const TColorTable& colors)
    : m_colors(colors)
{
    const QFontMetrics metrics(render::TrendFont());
    TextHeight = metrics.height();
    TimeWidth = metrics.horizontalAdvance(QStringLiteral("00:00"));
}

void TTrendView::SetSize(int width, int height)
{
    // Negative sizes become 0, and an image with a zero side is null, which Paint skips. A new
    // image's pixels are undefined until Paint has run.
    Buffer = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    Dirty = true;
}

void TTrendView::SetLeftCaption(const QString& text)
{
    LeftCaption = text;
    Dirty = true;
}

void TTrendView::SetRightCaption(const QString& text)
{
    RightCaption = text;
    Dirty = true;
}

bool TTrendView::HasValues() const
{
    // The arrays are the series' own; a count the arrays do not cover is never read.
    return Series != nullptr && Series->Count() > 0 && static_cast<int>(Series->Values.size()) >= Series->Count();
}

std::int32_t TTrendView::StudyLength() const
{
    return GetStudyLength(Study);
}

int TTrendView::GetPeriod() const
{
    if (!HasValues())
        return 2500;
    int period = Series->Period;
    // The automatic period spreads the study over the values: 1000000 samples over 400 values give
    // 2500. With more values than samples the division gives 0, and the fallback below applies, so
    // callers can divide by the result.
    if (period <= 0)
        period = RoundToMultiple(StudyLength() / Series->Count(), 250);
    return period > 0 ? period : 2500;
}

int TTrendView::PositionToX() const
{
    if (!HasValues())
        return -1;
    // Integer division picks the column that contains the position: at 2500 samples a column,
    // position 12000 is in column 4.
    return render::ColumnToX(PlotRect, static_cast<std::int64_t>(Position) / GetPeriod(), Scroll);
}

void TTrendView::CenterOnPosition()
{
    if (!HasValues())
        return;
    Scroll = render::CenteredScroll(PlotRect, static_cast<std::int64_t>(Position) / GetPeriod(), Series->Count());
}

// Gathers the scale's input and refreshes m_scale along with the public copies of its fields. It
// needs PlotRect to be set and a series that passed HasValues. When the scale is invalid, the
// range, base and Y scale keep their earlier values, while ZeroY is taken regardless.
bool TTrendView::ComputeRange()
{
    render::TTrendRangeInput in;
    in.Kind = Series->Kind;
    in.Automatic = Series->FixedMin == Series->FixedMax;
    in.FixedMin = Series->FixedMin;
    in.FixedMax = Series->FixedMax;
    in.RefHigh = Series->RefHigh;
    in.RefLow = Series->RefLow;
    in.RefsWiden = true;
    in.WidenForBars = Series->HasRange;
    if (in.Automatic) {
        // The extremes start reversed so that the first value counted sets both.
        int mn = std::numeric_limits<int>::max();
        int mx = std::numeric_limits<int>::min();
        for (int i = 0; i < Series->Count(); ++i) {
            const int v = Series->Values[static_cast<size_t>(i)];
            // A curve ignores zeros, since they mean no value and would pull the range down; bars
            // count them. Values 60, 0, 80 span 60 to 80 for a curve and 0 to 80 for bars.
            if (Series->Kind == 0 && v == 0)
                continue;
            mn = std::min(mn, v);
            mx = std::max(mx, v);
            in.HasValues = true;
        }
        in.ValuesMin = mn;
        in.ValuesMax = mx;
    }
    m_scale = render::ComputeTrendScale(PlotRect, in);
    ZeroY = m_scale.ZeroY;
    if (m_scale.Valid) {
        RangeMin = m_scale.RangeMin;
        RangeMax = m_scale.RangeMax;
        ValueBase = m_scale.ValueBase;
        YScale = m_scale.YScale;
    }
    return m_scale.Valid;
}

void TTrendView::Paint()
{
    Dirty = false;
    if (Buffer.isNull())
        return;
    QPainter painter(&Buffer);
    painter.setFont(render::TrendFont());
    TTrendCanvas canvas(painter, m_colors);
    PlotRect = render::PaintTrendFrame(canvas, Buffer.width(), Buffer.height());
    if (!HasValues())
        return;
    // Everything from here on, and later hit tests, uses the area 3 pixels inside the one the
    // frame returned.
    PlotRect = { PlotRect.left + 3, PlotRect.top + 3, PlotRect.right - 3, PlotRect.bottom - 3 };
    // The interval band and the hour marks divide by this period, so it must be set before either
    // is drawn.
    ColumnPeriod = GetPeriod();
    // A curve without a single value has no range: the frame alone, like an empty series.
    if (!ComputeRange())
        return;

    if (OnInterval) {
        std::int32_t start = 0;
        std::int32_t end = 0;
        // Samples become columns, then pixels: start 25000 at 2500 a column, with plot left 40 and
        // Scroll 4, gives 10 + 40 - 4 = 46. The 64-bit sum holds far-off ends without overflow.
        if (OnInterval(Position, start, end))
            canvas.IntervalBand(PlotRect, static_cast<std::int64_t>(start / ColumnPeriod) + PlotRect.left - Scroll,
                static_cast<std::int64_t>(end / ColumnPeriod) + PlotRect.left - Scroll);
    }
    PaintValueGrid(canvas);
    PaintHours(canvas);
    if (!Overlay.isNull())
        painter.drawImage(Buffer.width() - Overlay.width() - 4, 4, Overlay);
    // The captions are drawn before the series with their frames and again afterwards without
    // them, so the text ends up above the curve or bars.
    PaintCaptions(canvas, true);
    {
        PaintSeries(canvas);
        const auto reference = [&](int level, int entry) {
            if (level != 0) {
                // A level off the picture is held at row -1 or at the buffer's height, both just
                // outside the image, so its line does not show.
                const int y = std::clamp(m_scale.ValueToY(level), -1, Buffer.height());
                canvas.DottedHorizontal(PlotRect.left, PlotRect.right, y, canvas.Entry(entry));
            }
        };
        reference(Series->RefHigh, 44);
        reference(Series->RefLow, 44);
        reference(Series->RefMark, 5);
    }
    PaintCaptions(canvas, false);
}

void TTrendView::PaintValueGrid(TTrendCanvas& canvas)
{
    const QColor pen = canvas.Entry(1);
    const int height = Buffer.height();
    if (Series->Kind == 2) {
        // Labels run along the axis, so a label's width sets the least distance between them.
        // YScale counts pixels per 100 value units: a 30-pixel text at YScale 50 needs 60 units.
        const int room = canvas.TextWidth(QStringLiteral("-0.0 ")) * 100 / YScale;
        const std::int64_t d = render::DecimalLabelStep(ValueScale, room);
        // Past the buffer's edges nothing of a line or a label shows, so the loops stop there.
        for (std::int64_t v = d; v <= 2 * static_cast<std::int64_t>(RangeMax); v += d) {
            const int y = m_scale.ValueToY(v);
            if (y < 0)
                break;
            // A line at or above the plot's top is left out, but its label is still drawn.
            if (y > PlotRect.top)
                canvas.DottedHorizontal(PlotRect.left, PlotRect.right, y, pen);
            canvas.ValueLabel(
                PlotRect, v >= RangeMax ? y + 2 : y, render::ValueLabelText(static_cast<int>(v), true, 1, ValueScale));
        }
        for (std::int64_t v = -d; v >= 2 * static_cast<std::int64_t>(RangeMin); v -= d) {
            const int y = m_scale.ValueToY(v);
            if (y > height)
                break;
            if (y < PlotRect.bottom)
                canvas.DottedHorizontal(PlotRect.left, PlotRect.right, y, pen);
            canvas.ValueLabel(PlotRect, y, render::ValueLabelText(static_cast<int>(v), true, 1, ValueScale));
        }
        canvas.Painter().fillRect(QRect(PlotRect.left, ZeroY, PlotRect.right - PlotRect.left, 1), pen);
        canvas.ValueLabel(PlotRect, ZeroY, render::ValueLabelText(ValueBase, false, 1, ValueScale));
        return;
    }
    canvas.IntegerValueGrid(PlotRect, m_scale, RangeMin, RangeMax, height, Series->Divisor, ValueScale);
}

void TTrendView::PaintHours(TTrendCanvas& canvas)
{
    const TTimeBase none;
    const TTimeBase& study = Study != nullptr ? *Study : none;
    const std::int32_t length = StudyLength();
    int h = 0, m = 0, s = 0, ms = 0;
    if (!core::DecodeTime(study.Start, h, m, s, ms))
        return;
    // Finds the first whole hour not before the start: 10:20 is cut to 10:00 and moved on to
    // 11:00, while a start at exactly 10:00 stays. Times count in days, hence 1.0 / 24.
    TDateTime hour = core::ComposeDateTime(std::floor(study.Start), core::EncodeTime(h, 0, 0, 0));
    if (hour < study.Start)
        hour += 1.0 / 24;
    const int labelStep = render::HourLabelStep(ColumnPeriod, TimeWidth);
    const QColor pen = canvas.Entry(1);
    for (std::int64_t sample = DateTimeToSample(study, hour); sample < length; sample += kSamplesPerHour) {
        const std::int64_t x = PlotRect.left + sample / ColumnPeriod - Scroll;
        // Hours scrolled off to the left are passed over; x only grows, so the first one at the
        // right edge ends the loop.
        if (x < PlotRect.left)
            continue;
        if (x >= PlotRect.right)
            break;
        canvas.DottedVertical(static_cast<int>(x), 0, PlotRect.bottom, pen);
        // Hours narrower than a pixel get no labels: no label spacing would ever fit.
        if (labelStep == 0)
            continue;
        const TDateTime time = SampleToDateTime(study, static_cast<std::int32_t>(sample));
        int hh = 0, mm = 0, ss = 0, mss = 0;
        core::DecodeTime(time, hh, mm, ss, mss);
        // Labels follow the clock and not the study's start: a step of 6 labels 0, 6, 12 and 18
        // o'clock.
        if (hh % labelStep == 0)
            canvas.BottomLabel(
                static_cast<int>(x), Buffer.height(), QString::fromStdString(core::FormatDateTime("t", time)));
    }
}

void TTrendView::PaintSeries(TTrendCanvas& canvas)
{
    QPainter& painter = canvas.Painter();
    const int count = Series->Count();
    // A negative Scroll must not index before the arrays; value 0 then simply stands further
    // right, at Scroll -5 five pixels from the plot's left.
    const int first = std::max(Scroll, 0);
    const auto columnX = [&](int i) { return static_cast<std::int64_t>(PlotRect.left) + i - Scroll; };

    if (Series->HasRange && Series->Kind != 2 && static_cast<int>(Series->Mins.size()) >= count
        && static_cast<int>(Series->Maxs.size()) >= count) {
        const TColor blended = BlendColors(Series->Color, m_colors.Color(0), 25);
        // This mode combines the inverted source with what is already there: over white it leaves
        // the source colour, and drawing the same colour twice restores the background.
        painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        for (int i = first; i < count && columnX(i) < PlotRect.right; ++i) {
            if (Series->Values[static_cast<size_t>(i)] == 0)
                continue;
            TColor color = blended;
            // The callback starts from the blended colour. When it returns true, the colour it
            // leaves is blended as well; when false, that colour is used as it is.
            if (OnColumnColor
                && OnColumnColor(static_cast<std::int32_t>(static_cast<std::int64_t>(ColumnPeriod) * i), color))
                color = BlendColors(color, m_colors.Color(0), 25);
            const int y1
                = std::clamp(m_scale.ValueToY(Series->Mins[static_cast<size_t>(i)]), PlotRect.top, PlotRect.bottom);
            const int y2
                = std::clamp(m_scale.ValueToY(Series->Maxs[static_cast<size_t>(i)]), PlotRect.top, PlotRect.bottom);
            canvas.VerticalLine(static_cast<int>(columnX(i)), y1, y2, ToQColor(color));
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    const bool bars = Series->Kind != 0;
    // Value bars use the same mode, so the part overlapping a minimum-maximum bar stays
    // distinguishable.
    if (bars)
        painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter.setRenderHint(QPainter::Antialiasing, false);
    bool havePrevious = false;
    QPoint previous;
    // The curve begins at the first non-zero value from the plot's left edge on; no segment
    // reaches back to values scrolled off.
    for (int i = first; i < count && columnX(i) < PlotRect.right; ++i) {
        const int v = Series->Values[static_cast<size_t>(i)];
        if (v == 0)
            continue;
        TColor color = Series->Color;
        // The return value is not needed here, since the colour is used as the callback leaves it.
        // A curve segment takes the colour of its right-hand value.
        if (OnColumnColor)
            OnColumnColor(static_cast<std::int32_t>(static_cast<std::int64_t>(ColumnPeriod) * i), color);
        const int x = static_cast<int>(columnX(i));
        const int y = std::clamp(m_scale.ValueToY(v), PlotRect.top, PlotRect.bottom);
        if (bars) {
            canvas.VerticalLine(x, y, ZeroY, ToQColor(color));
            continue;
        }
        // The curve bridges zero values: the previous non-zero value is joined to this one.
        if (havePrevious) {
            // Width 0 is Qt's cosmetic pen, one pixel wide under any transform.
            painter.setPen(QPen(ToQColor(color), Series->Thick ? 2 : 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            painter.drawLine(previous, QPoint(x, y));
        }
        previous = QPoint(x, y);
        havePrevious = true;
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TTrendView::PaintCaptions(TTrendCanvas& canvas, bool framed)
{
    canvas.Caption(PlotRect, LeftCaption, framed, false, LeftCaption);
    const QString right = !RightCaption.isEmpty() ? RightCaption : QString::fromStdString(Series->Name);
    canvas.Caption(PlotRect, right, framed, true, LeftCaption);
}

TTrendView::THit TTrendView::HitTest(int x, int y)
{
    THit hit;
    if (!HasValues() || !PlotRect.Contains(x, y))
        return hit;
    // Recomputing the scale lets the test follow values changed since the last paint; only the
    // plot area is taken over from it.
    const bool scaled = ComputeRange();
    ColumnPeriod = GetPeriod();
    const std::int64_t column = static_cast<std::int64_t>(Scroll) + x - PlotRect.left;
    const std::int64_t sample = column * ColumnPeriod;
    if (sample < 0 || sample > static_cast<std::int64_t>(StudyLength()) - 1)
        return hit;
    hit.Sample = static_cast<std::int32_t>(sample);
    // Without a scale the pointer still has a time, so only Sample is filled in.
    if (!scaled)
        return hit;
    hit.Value = m_scale.YToValue(y);
    const int count = Series->Count();
    // Columns past the last value start the search at the last index: with 100 values, column 130
    // becomes 99.
    const int i0 = static_cast<int>(std::clamp<std::int64_t>(column, 0, count - 1));
    const int i
        = render::NearestValueIndex(i0, count, [&](int k) { return Series->Values[static_cast<size_t>(k)] != 0; });
    if (i < 0)
        return hit;
    const int v = Series->Values[static_cast<size_t>(i)];
    if (!render::HitColumnValue(PlotRect, m_scale, Series->Kind, i, Scroll, v, y, hit.Hint))
        return hit;
    hit.Hit = true;
    hit.Sample = static_cast<std::int32_t>(static_cast<std::int64_t>(i) * ColumnPeriod);
    hit.Value = v;
    return hit;
}
