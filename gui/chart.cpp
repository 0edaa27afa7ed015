/*
 * Turns axis settings and series values into pixel geometry. LayOut drives it: PlaceAxis gives an
 * axis its ends, RangeFor its values and PlaceLabels its step and texts; then PlotWithin measures
 * the result through SpaceOf and shrinks the plot, and the cycle repeats. The axes' placement,
 * m_plot and m_depth are the shared state. PointPixel, BarLeft, BarWidth and SeriesOffset read it
 * without refreshing it, so LayOut has to run again after a change to data or settings before they
 * match.
 */
#include "gui/chart.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"

namespace gui {

namespace {

constexpr double kLabelSpacing = 4; // the least free space between two labels
constexpr double kFewestPixelsPerLabel = 8;

// Angle 90 counts as turned text, any other angle as level. Turned text on a horizontal axis, or
// level text on a vertical one, lies with its length across the axis.
double TextAcross(bool horizontalAxis, int angle, const QFontMetricsF& metrics, const QString& text)
{
    const bool upright = (angle == 90) == horizontalAxis;
    return upright ? metrics.horizontalAdvance(text) : metrics.height();
}

double TextAlong(bool horizontalAxis, int angle, const QFontMetricsF& metrics, const QString& text)
{
    const bool upright = (angle == 90) == horizontalAxis;
    return upright ? metrics.height() : metrics.horizontalAdvance(text);
}

// Only the opposite side is ruled out, so a series set to neither Top nor Bottom counts for both
// horizontal axes, and likewise for the vertical pair.
bool Attached(const TChartAxis& axis, const TChartSeries& series)
{
    switch (axis.Id()) {
    case TAxisId::Bottom:
        return series.HorizontalAxis != THorizontalAxes::Top;
    case TAxisId::Top:
        return series.HorizontalAxis != THorizontalAxes::Bottom;
    case TAxisId::Left:
        return series.VerticalAxis != TVerticalAxes::Right;
    case TAxisId::Right:
        return series.VerticalAxis != TVerticalAxes::Left;
    }
    return false;
}

// The axis's extent across, and how far its labels stand out beyond its two ends.
struct TAxisSpace
{
    int Across = 0;
    int BeyondStart = 0;
    int BeyondEnd = 0;
};

TAxisSpace SpaceOf(const TChartAxis& axis)
{
    TAxisSpace space;
    if (!axis.Visible)
        return space;
    double across = axis.TicksVisible ? TChart::kTickLength : 0;
    if (axis.LabelsVisible && !axis.Labels().empty()) {
        across += TChart::kLabelGap + axis.LabelsAcross();
        const QFontMetricsF metrics = ChartMetrics(axis.LabelsFont.ToQFont());
        const double direction = axis.EndPixel() >= axis.StartPixel() ? 1 : -1;
        for (const TAxisLabel& label : axis.Labels()) {
            const double half = TextAlong(axis.IsHorizontal(), axis.LabelsAngle, metrics, label.Text) / 2;
            const double fromStart = (label.Pixel - axis.StartPixel()) * direction;
            const double toEnd = (axis.EndPixel() - label.Pixel) * direction;
            // A label 40 pixels long whose centre is 5 from the start stands out by 20 - 5 = 15. A
            // label that fits gives a negative number, and max keeps the 0.
            space.BeyondStart = std::max(space.BeyondStart, static_cast<int>(std::ceil(half - fromStart)));
            space.BeyondEnd = std::max(space.BeyondEnd, static_cast<int>(std::ceil(half - toEnd)));
        }
    }
    if (!axis.Title.isEmpty())
        across += TChart::kTitleGap + TitleAcross(axis);
    space.Across = static_cast<int>(std::ceil(across));
    return space;
}

} // namespace

double LabelAcross(const TChartAxis& axis, const QString& text)
{
    return TextAcross(axis.IsHorizontal(), axis.LabelsAngle, ChartMetrics(axis.LabelsFont.ToQFont()), text);
}

double LabelAlong(const TChartAxis& axis, const QString& text)
{
    return TextAlong(axis.IsHorizontal(), axis.LabelsAngle, ChartMetrics(axis.LabelsFont.ToQFont()), text);
}

double TitleAcross(const TChartAxis& axis)
{
    return TextAcross(axis.IsHorizontal(), axis.TitleAngle, ChartMetrics(axis.TitleFont.ToQFont()), axis.Title);
}

// Axis() indexes m_axes by the numeric value of the id, so this list has to keep the order of
// TAxisId.
TChart::TChart()
    : m_axes { TChartAxis(TAxisId::Left), TChartAxis(TAxisId::Bottom), TChartAxis(TAxisId::Right),
        TChartAxis(TAxisId::Top) }
{
    for (const TAxisId side : { TAxisId::Right, TAxisId::Top }) {
        TChartAxis& axis = Axis(side);
        axis.LabelsVisible = false;
        axis.GridVisible = false;
        axis.TicksVisible = false;
        axis.MinorTicksVisible = false;
    }
}

TChartSeries& TChart::AddSeries(TSeriesKind kind)
{
    m_series.push_back(std::make_unique<TChartSeries>(kind));
    return *m_series.back();
}

void TChart::RemoveSeries(int index)
{
    if (index >= 0 && index < SeriesCount())
        m_series.erase(m_series.begin() + index);
}

int TChart::IndexOf(const TChartSeries& series) const
{
    for (size_t i = 0; i < m_series.size(); ++i)
        if (m_series[i].get() == &series)
            return static_cast<int>(i);
    return -1;
}

TValueRange TChart::AutomaticRange(TAxisId id) const
{
    const TChartAxis& axis = Axis(id);
    TValueRange range { 0, 0 };
    bool any = false;
    int reach = 0;
    for (const auto& s : m_series) {
        if (!s->Visible || !Attached(axis, *s) || !s->HasValues())
            continue;
        const bool bar = s->Kind() == TSeriesKind::Bar;
        double lo = axis.IsHorizontal() ? s->MinX() : s->MinY();
        double hi = axis.IsHorizontal() ? s->MaxX() : s->MaxY();
        if (bar && axis.IsHorizontal()) {
            lo -= 0.5;
            hi += 0.5;
        } else if (bar) {
            lo = std::min(lo, 0.0);
            hi = std::max(hi, 0.0);
        }
        range.Minimum = any ? std::min(range.Minimum, lo) : lo;
        range.Maximum = any ? std::max(range.Maximum, hi) : hi;
        reach = std::max(reach, s->PointerReach());
        any = true;
    }
    if (!any)
        return TValueRange { 0, 1 };
    if (!(range.Maximum > range.Minimum))
        range.Maximum = range.Minimum + 1;
    const int length = std::abs(axis.EndPixel() - axis.StartPixel());
    // Adds room for pointers at both ends. With values 0 to 100, reach 10 and 220 pixels, one
    // pixel is 100 / 200 = 0.5 and the range becomes -5 to 105. An axis too short for two reaches
    // keeps the plain range.
    if (reach > 0 && length > 2 * reach) {
        const double perPixel = (range.Maximum - range.Minimum) / (length - 2 * reach);
        range.Minimum -= reach * perPixel;
        range.Maximum += reach * perPixel;
    }
    return range;
}

TValueRange TChart::RangeFor(const TChartAxis& axis) const
{
    switch (axis.Range) {
    case TAxisRange::Manual:
        return TValueRange { axis.ManualMinimum, axis.ManualMaximum };
    case TAxisRange::ManualMinimum: {
        const double maximum = AutomaticRange(axis.Id()).Maximum;
        return TValueRange { axis.ManualMinimum, maximum > axis.ManualMinimum ? maximum : axis.ManualMinimum + 1 };
    }
    case TAxisRange::Automatic:
        break;
    }
    return AutomaticRange(axis.Id());
}

// The pixel ends must be set before RangeFor, since AutomaticRange reads the axis length from
// them. The range must in turn be set before PlaceLabels, which picks the step from it.
void TChart::PlaceAxis(TChartAxis& axis, const QRect& plot)
{
    if (axis.IsHorizontal()) {
        axis.m_start = plot.left();
        axis.m_end = plot.right();
    } else {
        axis.m_start = plot.bottom();
        axis.m_end = plot.top();
    }
    const TValueRange range = RangeFor(axis);
    axis.m_min = range.Minimum;
    axis.m_max = range.Maximum;
    PlaceLabels(axis);
    // A wider range may take a wider step: a few rounds settle on a maximum that is a label.
    for (int round = 0; round < 4 && axis.MaximumOnLabel && axis.Range != TAxisRange::Manual && axis.m_step > 0;
         ++round) {
        // With maximum 9.3 and step 2 the top becomes 10. The small allowance keeps a maximum that
        // is already a multiple from being rounded up another step.
        const double top = std::ceil(axis.m_max / axis.m_step - 1e-6) * axis.m_step;
        if (!(top > axis.m_max))
            break;
        axis.m_max = top;
        PlaceLabels(axis);
    }
}

// An axis that is hidden, or has no length or no positive finite span, ends with no labels and
// step 0, which PlaceAxis takes as the sign to skip its rounding.
void TChart::PlaceLabels(TChartAxis& axis) const
{
    axis.m_labels.clear();
    axis.m_step = 0;
    axis.m_labelsAcross = 0;
    const double span = axis.m_max - axis.m_min;
    const int length = std::abs(axis.m_end - axis.m_start);
    if (!axis.Visible || !(span > 0) || !std::isfinite(span) || length < 1)
        return;

    const QFontMetricsF metrics = ChartMetrics(axis.LabelsFont.ToQFont());
    const auto along
        = [&](const QString& text) { return TextAlong(axis.IsHorizontal(), axis.LabelsAngle, metrics, text); };
    // A span of 100 on 400 pixels starts at step 2, unless Increment asks for more. Labels 20
    // pixels long need 24 between centres: steps 2 and 5 give 8 and 20, so 10 with 40 is taken.
    double step = NiceStep(std::max(axis.Increment, span * kFewestPixelsPerLabel / length));
    std::vector<TAxisLabel> labels;
    for (int attempt = 0; attempt < 64; ++attempt) {
        labels.clear();
        for (const double value : LabelValues(axis.m_min, axis.m_max, step)) {
            QString text = QString::fromStdString(core::FormatFloat(axis.LabelsFormat, value));
            if (OnAxisLabel)
                OnAxisLabel(axis, value, text);
            labels.push_back(TAxisLabel { value, text, axis.ValueToPixel(value) });
        }
        bool apart = true;
        for (size_t i = 1; i < labels.size() && apart; ++i) {
            const double needed = (along(labels[i - 1].Text) + along(labels[i].Text)) / 2 + kLabelSpacing;
            apart = std::abs(labels[i].Pixel - labels[i - 1].Pixel) >= needed;
        }
        if (apart || labels.size() <= 1)
            break;
        // The factor lifts the request past NiceStep's tolerance, so that it moves on to the next
        // step instead of returning the same one.
        step = NiceStep(step * 1.01);
    }
    axis.m_step = step;
    axis.m_labels = std::move(labels);
    if (axis.LabelsVisible)
        for (const TAxisLabel& label : axis.m_labels)
            axis.m_labelsAcross = std::max(axis.m_labelsAcross,
                static_cast<int>(std::ceil(TextAcross(axis.IsHorizontal(), axis.LabelsAngle, metrics, label.Text))));
}

// Sets m_depth as well as returning the front plot. A side takes the larger of its own axis's
// extent and the label overhang of the axes that end there, not their sum.
QRect TChart::PlotWithin(const QRect& outer)
{
    const TAxisSpace left = SpaceOf(Axis(TAxisId::Left));
    const TAxisSpace right = SpaceOf(Axis(TAxisId::Right));
    const TAxisSpace bottom = SpaceOf(Axis(TAxisId::Bottom));
    const TAxisSpace top = SpaceOf(Axis(TAxisId::Top));
    // Vertical axes start at the bottom, horizontal ones at the left.
    const int l = std::max({ left.Across, bottom.BeyondStart, top.BeyondStart });
    const int r = std::max({ right.Across, bottom.BeyondEnd, top.BeyondEnd });
    const int b = std::max({ bottom.Across, left.BeyondStart, right.BeyondStart });
    const int t = std::max({ top.Across, left.BeyondEnd, right.BeyondEnd });
    QRect plot = outer.adjusted(l, t, -r, -b);
    m_depth = 0;
    if (View3D) {
        // Depth is a share of the front width, which is what remains after the depth is taken.
        // From 460 pixels, 0.15 * 460 / 1.15 = 60 leaves 400, and 60 is 0.15 of 400.
        m_depth = static_cast<int>(std::lround(kDepthShare * plot.width() / (1 + kDepthShare)));
        plot.adjust(0, m_depth, -m_depth, 0);
    }
    // Two is the least size that keeps an axis's ends on different pixels, as QRect's right is
    // left + width - 1.
    plot.setWidth(std::max(plot.width(), 2));
    plot.setHeight(std::max(plot.height(), 2));
    return plot;
}

void TChart::LayOut(const QSize& size)
{
    m_size = size;
    QRect outer(QPoint(0, 0), size);
    if (Margins)
        outer.adjust(kMargin, kMargin, -kMargin, -kMargin);
    m_plot = outer;
    m_depth = 0;
    // The labels decide the plot and the plot the labels: a guess, a correction, the result.
    for (int pass = 0;; ++pass) {
        for (TChartAxis& axis : m_axes)
            PlaceAxis(axis, m_plot);
        // Leaves after placing the axes and before measuring again, so their pixels belong to the
        // final m_plot.
        if (pass == 2)
            break;
        m_plot = PlotWithin(outer);
    }
}

// Series 2 with depth 60 and DepthPercent 50 moves 2 * 60 * 50 / 100 = 60 pixels right and up. The
// -1 from IndexOf means no shift.
QPoint TChart::SeriesOffset(int seriesIndex) const
{
    if (!View3D || seriesIndex <= 0)
        return QPoint(0, 0);
    const int shift = static_cast<int>(std::lround(seriesIndex * m_depth * DepthPercent / 100.0));
    return QPoint(shift, -shift);
}

const TChartAxis& TChart::HorizontalAxisOf(const TChartSeries& series) const
{
    return Axis(series.HorizontalAxis == THorizontalAxes::Top ? TAxisId::Top : TAxisId::Bottom);
}

const TChartAxis& TChart::VerticalAxisOf(const TChartSeries& series) const
{
    return Axis(series.VerticalAxis == TVerticalAxes::Right ? TAxisId::Right : TAxisId::Left);
}

QPoint TChart::PointPixel(const TChartSeries& series, int index) const
{
    const TChartValue& v = series.Value(index);
    return QPoint(HorizontalAxisOf(series).ValueToPixel(v.X), VerticalAxisOf(series).ValueToPixel(v.Y))
        + SeriesOffset(IndexOf(series));
}

// Hidden bars and other kinds take no lane, so hiding one bar series widens the rest. The lane
// count is at least 1 because BarWidth divides by it.
int TChart::BarSlot(const TChartSeries& series, int* lanes) const
{
    *lanes = 1;
    if (BarLayout == TBarLayout::Overlap)
        return 0;
    int slot = 0, count = 0;
    for (const auto& s : m_series) {
        if (s->Kind() != TSeriesKind::Bar || !s->Visible)
            continue;
        if (s.get() == &series)
            slot = count;
        ++count;
    }
    *lanes = std::max(count, 1);
    return slot;
}

int TChart::BarWidth(const TChartSeries& series) const
{
    const TChartAxis& axis = HorizontalAxisOf(series);
    int lanes = 1;
    BarSlot(series, &lanes);
    // The pixels of one index step. With 30 pixels, WidthPercent 70 and two lanes, 10.5 is cut to
    // 10; a crowded axis still gets 1.
    const double unit = std::abs(axis.ValueToPixelF(1) - axis.ValueToPixelF(0));
    return std::max(1, static_cast<int>(unit * series.Bar.WidthPercent / 100.0 / lanes));
}

// Builds the group from the whole-pixel width, so neighbouring lanes touch without gaps: two lanes
// of width 10 around centre 100 start at 90 and 100. OffsetPercent is taken of one bar's width.
int TChart::BarLeft(const TChartSeries& series, int index) const
{
    int lanes = 1;
    const int slot = BarSlot(series, &lanes);
    const int width = BarWidth(series);
    const double centre = HorizontalAxisOf(series).ValueToPixelF(series.XValue(index));
    const int groupLeft = static_cast<int>(std::lround(centre - width * lanes / 2.0));
    const int offset = static_cast<int>(std::lround(width * series.Bar.OffsetPercent / 100.0));
    return groupLeft + slot * width + offset + SeriesOffset(IndexOf(series)).x();
}

} // namespace gui
