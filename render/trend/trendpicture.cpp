/*
 * Holds a trend series with one value per column and paints it, either into a scrolled picture or
 * as wide columns for paper. PaintTrend turns away a series without values, then lets a painter
 * object fix the plot rectangle, the samples per column and the value scale, which the later steps
 * all read. A sample becomes an x by dividing it by the period, adding the plot's left edge and
 * subtracting the scroll; a value becomes a y through the scale. Zero in a value array means "no
 * value here" when columns are drawn. The layout returned carries the same geometry back to the
 * caller.
 */
#include "render/trend/trendpicture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QPainter>
#include <QPolygon>

#include "foundation/textutils.h"
#include "gui/paint/colormath.h"
#include "core/format.h"

// HasRange decides whether SetCount sizes Mins and Maxs along with Values.
TTrendDesc::TTrendDesc(bool hasRange)
    : HasRange(hasRange)
{
}

// A negative count becomes 0. Setting the count already in force returns early and keeps the
// stored values, while a real change zeroes the whole series, so values have to be filled in after
// the call. Use Clear to zero a series without resizing it.
void TTrendDesc::SetCount(int n)
{
    n = std::max(n, 0);
    if (n == m_count)
        return;
    m_count = n;
    Values.assign(static_cast<size_t>(n), 0);
    if (HasRange) {
        Mins.assign(static_cast<size_t>(n), 0);
        Maxs.assign(static_cast<size_t>(n), 0);
    }
}

// The count and the drawing settings such as kind, period and references stay; just the numbers
// and the name are reset.
void TTrendDesc::Clear()
{
    std::fill(Values.begin(), Values.end(), 0);
    std::fill(Mins.begin(), Mins.end(), 0);
    std::fill(Maxs.begin(), Maxs.end(), 0);
    Name.clear();
}

namespace render {

namespace {

constexpr std::int32_t kSamplesPerHour = 3600 * kSamplesPerSecond;
// Ten seconds of samples per column, used when neither the series nor the study length yields a
// positive period.
constexpr int kDefaultPeriod = 10 * kSamplesPerSecond;

// Lives for one paint and keeps references to the canvas and the options, so both must outlive it.
// The constructor dereferences options.Series, hence HasTrendValues has to be checked first.
class TTrendPainter
{
public:
    TTrendPainter(TTrendCanvas& canvas, const TTrendOptions& options)
        : m_canvas(canvas)
        , m_options(options)
        , m_series(*options.Series)
    {
    }

    TPlotLayout Paint();

private:
    void PaintHours();
    void PaintValueGrid();
    void PaintSeries();
    void PaintCaptions(bool framed);

    TTrendCanvas& m_canvas;
    const TTrendOptions& m_options;
    const TTrendDesc& m_series;
    TPlotRect m_plot;
    TTrendScale m_scale;
    int m_period = 0;
};

// Plot, period and scale are set before anything else because the helper methods read them as
// members. The band, grid and hour lines go down before the series, since bars combine with the
// pixels already under them; the reference lines come after it and so stay visible on top.
TPlotLayout TTrendPainter::Paint()
{
    m_plot = PaintTrendFrame(m_canvas, m_canvas.Width(), m_canvas.Height()).Deflated(3);
    m_period = TrendPeriod(&m_series, m_options.Study);
    m_scale = TrendSeriesScale(m_plot, m_series);
    TPlotLayout laid;
    laid.Plot = m_plot;
    laid.Plotted = true;
    laid.Scale = m_scale;
    laid.ColumnPeriod = m_period;
    // A curve without a single value has no range: the frame alone, like an empty series.
    if (!m_scale.Valid)
        return laid;

    if (m_options.OnInterval) {
        std::int32_t start = 0;
        std::int32_t end = 0;
        // The callback fills start and end in samples. With a period of 100, plot.left 40 and
        // scroll 20, start 5000 is column 50 and lands at x = 50 + 40 - 20 = 70. The sum is
        // 64-bit, and IntervalBand trims what falls outside the plot.
        if (m_options.OnInterval(m_options.Position, start, end))
            m_canvas.IntervalBand(m_plot, static_cast<std::int64_t>(start / m_period) + m_plot.left - m_options.Scroll,
                static_cast<std::int64_t>(end / m_period) + m_plot.left - m_options.Scroll);
    }
    PaintValueGrid();
    PaintHours();
    m_canvas.Overlay(m_options.Overlay);
    // The framed boxes go under the series. The second call after the reference lines writes the
    // bare text again, so that a curve crossing a box does not hide its caption.
    PaintCaptions(true);
    PaintSeries();
    m_canvas.ReferenceLine(m_plot, m_scale, m_series.RefHigh, color::StThreshold);
    m_canvas.ReferenceLine(m_plot, m_scale, m_series.RefLow, color::StThreshold);
    m_canvas.ReferenceLine(m_plot, m_scale, m_series.RefMark, color::RhythmFirst);
    PaintCaptions(false);
    return laid;
}

void TTrendPainter::PaintValueGrid()
{
    const QColor pen = m_canvas.Entry(color::Divider);
    const int height = m_canvas.Height();
    const double valueScale = m_options.ValueScale;
    if (m_series.Kind == 2) {
        // Labels run upward, so their width takes up height. This converts that width to value
        // units: 30 pixels at a YScale of 50 need 30 * 100 / 50 = 60 units between labels. YScale
        // is at least 1, so the division holds.
        const int room = m_canvas.TextWidth(QStringLiteral("-0.0 ")) * 100 / m_scale.YScale;
        // Kept in 64 bits so that neither the doubled range limit nor the step past it overflows.
        const std::int64_t d = DecimalLabelStep(valueScale, room);
        // Past the buffer's edges nothing of a line or a label shows, so the loops stop there.
        for (std::int64_t v = d; v <= 2 * static_cast<std::int64_t>(m_scale.RangeMax); v += d) {
            const int y = m_scale.ValueToY(v);
            if (y < 0)
                break;
            // The line is kept inside the plot, but the label is still offered beyond it;
            // ValueLabel itself drops a text that does not fit.
            if (y > m_plot.top)
                m_canvas.DottedHorizontal(m_plot.left, m_plot.right, y, pen);
            m_canvas.ValueLabel(
                m_plot, v >= m_scale.RangeMax ? y + 2 : y, ValueLabelText(static_cast<int>(v), true, 1, valueScale));
        }
        // The same walk downward from the zero line. Both loops start one step away from zero,
        // because ZeroLine draws that line and its label afterwards.
        for (std::int64_t v = -d; v >= 2 * static_cast<std::int64_t>(m_scale.RangeMin); v -= d) {
            const int y = m_scale.ValueToY(v);
            if (y > height)
                break;
            if (y < m_plot.bottom)
                m_canvas.DottedHorizontal(m_plot.left, m_plot.right, y, pen);
            m_canvas.ValueLabel(m_plot, y, ValueLabelText(static_cast<int>(v), true, 1, valueScale));
        }
        m_canvas.ZeroLine(m_plot, m_scale, valueScale);
        return;
    }
    m_canvas.IntegerValueGrid(
        m_plot, m_scale, m_scale.RangeMin, m_scale.RangeMax, height, m_series.Divisor, valueScale);
}

void TTrendPainter::PaintHours()
{
    const TTimeBase none;
    const TTimeBase& study = m_options.Study != nullptr ? *m_options.Study : none;
    const std::int32_t length = GetStudyLength(m_options.Study);
    int h = 0, m = 0, s = 0, ms = 0;
    if (!core::DecodeTime(study.Start, h, m, s, ms))
        return;
    // Cuts the start down to its full hour, then moves on one hour if that lies before the study:
    // a start at 08:20 gives 08:00 and then 09:00, while a start at exactly 08:00 stays. Times
    // count in days, hence 1.0 / 24.
    TDateTime hour = core::ComposeDateTime(std::floor(study.Start), core::EncodeTime(h, 0, 0, 0));
    if (hour < study.Start)
        hour += 1.0 / 24;
    // A label's room holds a space after it, so that two neighbours never read as one number.
    const int labelStep = HourLabelStep(m_period, m_canvas.TextWidth(QStringLiteral("00:00 ")));
    const QColor pen = m_canvas.Entry(color::Divider);
    // The 64-bit counter lets the last step run past the end of a long study without overflowing;
    // inside the loop the sample is below length and fits 32 bits again.
    for (std::int64_t sample = DateTimeToSample(study, hour); sample < length; sample += kSamplesPerHour) {
        const std::int64_t x = m_plot.left + sample / m_period - m_options.Scroll;
        if (x < m_plot.left)
            continue;
        if (x >= m_plot.right)
            break;
        m_canvas.DottedVertical(static_cast<int>(x), 0, m_plot.bottom, pen);
        // Hours narrower than a pixel get no labels: no label spacing would ever fit.
        if (labelStep == 0)
            continue;
        const TDateTime time = SampleToDateTime(study, static_cast<std::int32_t>(sample));
        int hh = 0, mm = 0, ss = 0, mss = 0;
        core::DecodeTime(time, hh, mm, ss, mss);
        // The test uses the clock hour, not the hours since the start, so with a step of 4 labels
        // stand at 0, 4, 8 and so on, also after midnight. Hours without a label still have their
        // dotted line.
        if (hh % labelStep == 0)
            m_canvas.BottomLabel(
                static_cast<int>(x), m_canvas.Height(), QString::fromStdString(core::FormatDateTime("t", time)));
    }
}

void TTrendPainter::PaintSeries()
{
    QPainter& painter = m_canvas.Painter();
    const TColorTable& colors = m_canvas.Colors();
    const int count = m_series.Count();
    // Column `scroll` is the first one at plot.left. A negative scroll starts at column 0, which
    // then stands further right.
    const int first = std::max(m_options.Scroll, 0);
    const auto columnX = [&](int i) { return static_cast<std::int64_t>(m_plot.left) + i - m_options.Scroll; };
    // The callback is asked with the first sample of the column. False means there is no callback
    // or it gave no colour.
    const auto columnColor = [&](int i, TColor& color) {
        return m_options.OnColumnColor
            && m_options.OnColumnColor(static_cast<std::int32_t>(static_cast<std::int64_t>(m_period) * i), color);
    };

    // Minimum-maximum bars lie behind the values for kinds 0 and 1. Both arrays must cover the
    // count, as they are indexed without further checks.
    if (m_series.HasRange && m_series.Kind != 2 && static_cast<int>(m_series.Mins.size()) >= count
        && static_cast<int>(m_series.Maxs.size()) >= count) {
        const TColor blended = BlendColors(m_series.Color, colors.Color(color::Background), 25);
        SetXorBars(painter, true);
        for (int i = first; i < count && columnX(i) < m_plot.right; ++i) {
            if (m_series.Values[static_cast<size_t>(i)] == 0)
                continue;
            TColor color = blended;
            // A colour from the callback arrives unblended and needs the same mix with the
            // background as the series colour.
            if (columnColor(i, color))
                color = BlendColors(color, colors.Color(color::Background), 25);
            const int y1
                = std::clamp(m_scale.ValueToY(m_series.Mins[static_cast<size_t>(i)]), m_plot.top, m_plot.bottom);
            const int y2
                = std::clamp(m_scale.ValueToY(m_series.Maxs[static_cast<size_t>(i)]), m_plot.top, m_plot.bottom);
            m_canvas.VerticalLine(static_cast<int>(columnX(i)), y1, y2, ToQColor(color));
        }
        // Plain painting has to be back before a curve is drawn, or its segments would be combined
        // with the bars beneath them.
        SetXorBars(painter, false);
    }

    // A pen width of 0 is Qt's cosmetic pen, one pixel wide at whatever scale the painter has. The
    // black is a placeholder, as Add sets the colour per segment.
    TColumnPlot plot(m_canvas, m_series.Kind != 0, m_scale.ZeroY,
        QPen(Qt::black, m_series.Thick ? 2 : 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    for (int i = first; i < count && columnX(i) < m_plot.right; ++i) {
        const int v = m_series.Values[static_cast<size_t>(i)];
        // For a curve of 70, 0, 72, Gaps gives two separate pieces; without it the zero is skipped
        // and a line joins 70 to 72.
        if (v == 0) {
            if (m_series.Gaps)
                plot.Break();
            continue;
        }
        TColor color = m_series.Color;
        columnColor(i, color);
        plot.Add(
            static_cast<int>(columnX(i)), std::clamp(m_scale.ValueToY(v), m_plot.top, m_plot.bottom), ToQColor(color));
    }
}

// The series name stands in for an empty right caption. The left text is passed both times so that
// the right caption can be left out where the two would meet.
void TTrendPainter::PaintCaptions(bool framed)
{
    const QString& left = m_options.LeftCaption;
    m_canvas.Caption(m_plot, left, framed, false, left);
    const QString right
        = !m_options.RightCaption.isEmpty() ? m_options.RightCaption : QString::fromStdString(m_series.Name);
    m_canvas.Caption(m_plot, right, framed, true, left);
}

} // namespace

bool HasTrendValues(const TTrendDesc* series)
{
    // The arrays are the series' own; a count the arrays do not cover is never read.
    return series != nullptr && series->Count() > 0 && static_cast<int>(series->Values.size()) >= series->Count();
}

// A positive Period of the series wins; otherwise the study length is spread over the columns and
// rounded to whole seconds. The guard keeps the count above 0 for that division, and since
// rounding may give 0, the default takes over there. The result is always positive, which the
// painter relies on when dividing by it.
int TrendPeriod(const TTrendDesc* series, const TTimeBase* study)
{
    if (!HasTrendValues(series))
        return kDefaultPeriod;
    int period = series->Period;
    if (period <= 0)
        period = RoundToMultiple(GetStudyLength(study) / series->Count(), kSamplesPerSecond);
    return period > 0 ? period : kDefaultPeriod;
}

// Equal fixed bounds, such as 0 and 0, mean an automatic range. The values are read up to Count(),
// so the array must cover it.
TTrendScale TrendSeriesScale(const TPlotRect& plot, const TTrendDesc& series, bool barRoom)
{
    TTrendRangeInput in;
    in.Kind = series.Kind;
    in.Automatic = series.FixedMin == series.FixedMax;
    in.FixedMin = series.FixedMin;
    in.FixedMax = series.FixedMax;
    in.RefHigh = series.RefHigh;
    in.RefLow = series.RefLow;
    in.RefsWiden = true;
    in.WidenForBars = barRoom && series.HasRange;
    if (in.Automatic) {
        int mn = std::numeric_limits<int>::max();
        int mx = std::numeric_limits<int>::min();
        for (int i = 0; i < series.Count(); ++i) {
            const int v = series.Values[static_cast<size_t>(i)];
            // A curve leaves zeros out of its range, while bars include them: 0, 60, 80 gives 60
            // to 80 for kind 0 and 0 to 80 for the others. A curve of zeros alone leaves HasValues
            // false, and mn and mx then hold just their start values.
            if (series.Kind == 0 && v == 0)
                continue;
            mn = std::min(mn, v);
            mx = std::max(mx, v);
            in.HasValues = true;
        }
        in.ValuesMin = mn;
        in.ValuesMax = mx;
    }
    return ComputeTrendScale(plot, in);
}

// Columns are columnWidth pixels wide and start at the plot's left edge without scrolling. No
// raster operation is used here: the colour where bar and band overlap is computed and painted as
// a third piece.
void PaintPaperColumns(TTrendCanvas& canvas, const TPlotRect& plot, const TTrendScale& scale, const TTrendDesc& series,
    int columnWidth, int pen, bool colored)
{
    const QColor seriesColor = colored ? ToQColor(series.Color) : QColor(Qt::black);
    const QColor bandColor = BlendColors(seriesColor, QColor(Qt::white), 40);
    const int count = series.Count();
    const bool hasBand = series.HasRange && static_cast<int>(series.Mins.size()) >= count
        && static_cast<int>(series.Maxs.size()) >= count;
    const auto clampY = [&](int value) { return std::clamp(scale.ValueToY(value), plot.top, plot.bottom); };
    const auto columnX = [&](int j) {
        // The middle of the column, as the pen is centred on the line: with plot.left 40 and width
        // 5, column 3 is at 40 + 2 + 15 = 57.
        return static_cast<std::int64_t>(plot.left) + columnWidth / 2 + static_cast<std::int64_t>(j) * columnWidth;
    };

    if (hasBand)
        for (int j = 0; j < count && columnX(j) < plot.right; ++j) {
            const std::size_t at = static_cast<std::size_t>(j);
            if (series.Values[at] != 0)
                canvas.SolidLine(static_cast<int>(columnX(j)), clampY(series.Mins[at]), static_cast<int>(columnX(j)),
                    clampY(series.Maxs[at]), bandColor, columnWidth);
        }

    if (series.Kind == 0) {
        canvas.Painter().setPen(QPen(seriesColor, 2 * pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygon curve;
        for (int j = 0; j < count && columnX(j) < plot.right; ++j) {
            const int v = series.Values[static_cast<std::size_t>(j)];
            if (v != 0) {
                // Points gather into one run. A zero ends the run when Gaps is set and is
                // otherwise skipped, joining its neighbours; the call after the loop draws the
                // last run.
                curve.append(QPoint(static_cast<int>(columnX(j)), clampY(v)));
            } else if (series.Gaps && !curve.isEmpty()) {
                canvas.Painter().drawPolyline(curve);
                curve.clear();
            }
        }
        canvas.Painter().drawPolyline(curve);
        return;
    }

    // The rows a line from y1 toward y2 covers, the end excluded: [first, last).
    const auto rows = [](int y1, int y2) { return y2 >= y1 ? std::pair { y1, y2 } : std::pair { y2 + 1, y1 + 1 }; };
    const QColor overlap = NotXorColor(seriesColor, bandColor);
    for (int j = 0; j < count && columnX(j) < plot.right; ++j) {
        const std::size_t at = static_cast<std::size_t>(j);
        const int v = series.Values[at];
        if (v == 0)
            continue;
        const int x = static_cast<int>(columnX(j));
        const int y = clampY(v);
        canvas.SolidLine(x, y, x, scale.ZeroY, seriesColor, columnWidth);
        if (!hasBand)
            continue;
        const auto [barFirst, barLast] = rows(y, scale.ZeroY);
        // Swapped ends shift by one because the start row is covered and the end row is not. A bar
        // from 60 to a zero line at 100 covers [60, 100), a band from 80 up to 50 covers [51, 81),
        // and the overlap is [60, 81). SolidLine also leaves out its end, so `last` is passed as
        // it is.
        const auto [bandFirst, bandLast] = rows(clampY(series.Mins[at]), clampY(series.Maxs[at]));
        const int first = std::max(barFirst, bandFirst);
        const int last = std::min(barLast, bandLast);
        if (first < last)
            canvas.SolidLine(x, first, x, last, overlap, columnWidth);
    }
}

TPlotLayout PaintTrend(QPainter& painter, const QRect& target, const TSurface& surface, const TTrendOptions& options)
{
    TTrendCanvas canvas(painter, target, surface);
    // Must come before the painter is built, which takes the series by reference. The canvas is a
    // local, so the painter's state is restored on both ways out.
    if (!HasTrendValues(options.Series))
        return PaintEmptyPlot(canvas);
    return TTrendPainter(canvas, options).Paint();
}

} // namespace render
