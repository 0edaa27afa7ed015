/*
 * Keeps a graph's picture in a buffer and maps the pointer and the current item to its columns.
 * The view is itself the options object handed to the painter, so painting, centring and hit
 * testing read the same items, range and scroll. The probes use the plot rectangle of the last
 * picture, so they need a Paint first.
 */
#include "render/graph/graphview.h"

#include <cstdint>

#include <QFontMetrics>

using render::TPlotRect;

TAtomView::TAtomView(const TColorTable& colors)
    : TBufferedPicture(colors)
{
    TimeLabelWidth = QFontMetrics(render::TrendFont()).horizontalAdvance(QStringLiteral("  00:00:00  "));
}

void TAtomView::SetTitle(const QString& text)
{
    if (Title.compare(text, Qt::CaseInsensitive) == 0)
        return;
    Title = text;
    Dirty = true;
}

int TAtomView::PositionToX() const
{
    if (!HasItems())
        return -1;
    return render::ColumnToX(PlotRect, CurrentIndex, Scroll);
}

void TAtomView::CenterOnPosition()
{
    if (!HasItems())
        return;
    Scroll = render::CenteredScroll(PlotRect, CurrentIndex, Count);
}

void TAtomView::ComputeScale()
{
    m_scale = render::GraphScale(PlotRect, *this);
    KeepScale(m_scale);
}

void TAtomView::Paint()
{
    PaintBuffer([this](QPainter& painter, const QRect& target, const render::TSurface& surface) {
        return render::PaintGraph(painter, target, surface, *this);
    });
}

// Over an item's column even a miss returns that item's sample and the value at the pointer's
// height; a hit replaces both with the item's own.
TAtomView::THit TAtomView::HitTest(int x, int y)
{
    THit hit;
    if (!HasItems() || !PlotRect.Contains(x, y))
        return hit;
    ComputeScale();
    const std::int64_t column = static_cast<std::int64_t>(Scroll) + x - PlotRect.left;
    if (column < 0 || column > Count - 1)
        return hit;
    int i = static_cast<int>(column);
    TAtomItem item = Item(i);
    hit.Sample = item.Sample;
    hit.Value = m_scale.YToValue(y);
    if (item.Value == 0) {
        // A column without a value borrows the nearest item that has one; a negative index means
        // there is none.
        i = render::NearestValueIndex(i, Count, [&](int k) { return Item(k).Value != 0; });
        if (i < 0)
            return hit;
        item = Item(i);
    }
    if (!render::HitColumnValue(PlotRect, m_scale, Kind, i, Scroll, item.Value, y, hit.Hint))
        return hit;
    hit.Hit = true;
    hit.Sample = item.Sample;
    hit.Value = item.Value;
    return hit;
}
