/*
 * Joins a trend's options to the buffered picture and answers where the pointer and the current
 * sample fall in it. Paint hands the view itself to render::PaintTrend as its options, then keeps
 * the column period and range from the returned layout. The probes work in whole columns, one
 * value to a pixel, offset by PlotRect.left and Scroll.
 */
#include "render/trend/trendview.h"

#include <algorithm>

#include <QFontMetrics>

TTrendView::TTrendView(const TColorTable& colors)
    : TBufferedPicture(colors)
{
    TimeWidth = QFontMetrics(render::TrendFont()).horizontalAdvance(QStringLiteral("00:00"));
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

int TTrendView::GetPeriod() const
{
    return render::TrendPeriod(Series, Study);
}

int TTrendView::PositionToX() const
{
    if (!HasValues())
        return -1;
    return render::ColumnToX(PlotRect, static_cast<std::int64_t>(Position) / GetPeriod(), Scroll);
}

void TTrendView::CenterOnPosition()
{
    if (!HasValues())
        return;
    Scroll = render::CenteredScroll(PlotRect, static_cast<std::int64_t>(Position) / GetPeriod(), Series->Count());
}

void TTrendView::Paint()
{
    const render::TPlotLayout laid
        = PaintBuffer([this](QPainter& painter, const QRect& target, const render::TSurface& surface) {
              return render::PaintTrend(painter, target, surface, *this);
          });
    // A picture without a plot leaves the period and range of the last plotted one standing.
    if (!laid.Plotted)
        return;
    ColumnPeriod = laid.ColumnPeriod;
    KeepRange(laid.Scale);
}

void TTrendView::KeepRange(const render::TTrendScale& scale)
{
    KeepScale(scale);
    // An invalid scale still goes to KeepScale, but RangeMin and RangeMax hold on to the last
    // valid range.
    if (scale.Valid) {
        RangeMin = scale.RangeMin;
        RangeMax = scale.RangeMax;
    }
}

TTrendView::THit TTrendView::HitTest(int x, int y)
{
    THit hit;
    if (!HasValues() || !PlotRect.Contains(x, y))
        return hit;
    const render::TTrendScale scale = render::TrendSeriesScale(PlotRect, *Series);
    KeepRange(scale);
    ColumnPeriod = GetPeriod();
    // With Scroll 100, plot left 40 and x 55 the column is 115, which at 2500 samples a column is
    // sample 287500.
    const std::int64_t column = static_cast<std::int64_t>(Scroll) + x - PlotRect.left;
    const std::int64_t sample = column * ColumnPeriod;
    if (sample < 0 || sample > static_cast<std::int64_t>(GetStudyLength(Study)) - 1)
        return hit;
    hit.Sample = static_cast<std::int32_t>(sample);
    if (!scale.Valid)
        return hit;
    hit.Value = scale.YToValue(y);
    const int count = Series->Count();
    const int i0 = static_cast<int>(std::clamp<std::int64_t>(column, 0, count - 1));
    const int i
        = render::NearestValueIndex(i0, count, [&](int k) { return Series->Values[static_cast<size_t>(k)] != 0; });
    if (i < 0)
        return hit;
    const int v = Series->Values[static_cast<size_t>(i)];
    if (!render::HitColumnValue(PlotRect, scale, Series->Kind, i, Scroll, v, y, hit.Hint))
        return hit;
    hit.Hit = true;
    // The sample now belongs to the column of the value found, which may lie beside the pointer's.
    hit.Sample = static_cast<std::int32_t>(static_cast<std::int64_t>(i) * ColumnPeriod);
    hit.Value = v;
    return hit;
}
