/*
 * Stores the values of a series and works out their x order and ranges only when they are read.
 * Insert merely marks the order and the extremes as out of date; Ordered and Extremes bring them
 * up to date on the next read, changing mutable members behind const calls. An index returned by
 * an insertion can therefore name another value once the sort has run.
 */
#include "gui/chartseries.h"

#include <algorithm>
#include <cassert>

namespace gui {

TChartSeries::TChartSeries(TSeriesKind kind)
    : m_kind(kind)
{
    if (kind == TSeriesKind::Area)
        Pointer.Visible = false;
    if (kind == TSeriesKind::Bar)
        m_order = TPointOrder::AsAdded;
}

void TChartSeries::Clear()
{
    m_values.clear();
    m_sorted = true;
    m_extremesValid = false;
}

int TChartSeries::Insert(TChartValue value)
{
    if (m_order == TPointOrder::AscendingX && !m_values.empty() && value.X < m_values.back().X)
        m_sorted = false;
    m_values.push_back(std::move(value));
    m_extremesValid = false;
    return Count() - 1;
}

int TChartSeries::Add(double value, const QString& label, TColor color)
{
    return Insert(TChartValue { static_cast<double>(Count()), value, label, color, false });
}

int TChartSeries::AddXY(double x, double y, const QString& label, TColor color)
{
    return Insert(TChartValue { x, y, label, color, false });
}

int TChartSeries::AddNull()
{
    // A line's gap takes the x of the value stored last, so the stable sort keeps it right behind
    // that value: after x = 1, 5, 3 the gap gets 3 and ends up between 3 and 5.
    const double x = m_kind == TSeriesKind::Bar || m_values.empty() ? Count() : m_values.back().X;
    return Insert(TChartValue { x, 0, {}, kSeriesColor, true });
}

void TChartSeries::SetOrder(TPointOrder order)
{
    m_order = order;
    // Going to AsAdded drops a pending sort, but values that a read has already sorted stay in
    // that order.
    if (order == TPointOrder::AscendingX)
        m_sorted = std::is_sorted(
            m_values.begin(), m_values.end(), [](const TChartValue& a, const TChartValue& b) { return a.X < b.X; });
    else
        m_sorted = true;
}

const std::vector<TChartValue>& TChartSeries::Ordered() const
{
    if (!m_sorted) {
        std::stable_sort(
            m_values.begin(), m_values.end(), [](const TChartValue& a, const TChartValue& b) { return a.X < b.X; });
        m_sorted = true;
    }
    return m_values;
}

const TChartValue& TChartSeries::Value(int index) const
{
    assert(index >= 0 && index < Count());
    return Ordered()[static_cast<size_t>(index)];
}

TColor TChartSeries::ValueColor(int index) const
{
    const TColor own = Value(index).Color;
    return own == kSeriesColor ? Color : own;
}

int TChartSeries::PointerReach() const
{
    if (m_kind != TSeriesKind::Point || !Pointer.Visible)
        return 0;
    // A 5 x 5 rectangle gives 5 / 2 + 1 = 3 pixels, the last one for the outline.
    return (Pointer.Form == TPointerStyle::Shape::Circle ? Pointer.Radius : std::max(Pointer.Width, Pointer.Height) / 2)
        + 1;
}

const TChartSeries::TExtremes& TChartSeries::Extremes() const
{
    if (m_extremesValid)
        return m_extremes;
    TExtremes& e = m_extremes;
    e = TExtremes {};
    for (const TChartValue& v : m_values) {
        if (v.Null)
            continue;
        // The first value that is not null seeds both ends; otherwise the 0 defaults would widen a
        // range of 10 to 20 down to 0.
        if (!e.HasValues) {
            e.MinX = e.MaxX = v.X;
            e.MinY = e.MaxY = v.Y;
            e.HasValues = true;
            continue;
        }
        e.MinX = std::min(e.MinX, v.X);
        e.MaxX = std::max(e.MaxX, v.X);
        e.MinY = std::min(e.MinY, v.Y);
        e.MaxY = std::max(e.MaxY, v.Y);
    }
    m_extremesValid = true;
    return m_extremes;
}

} // namespace gui
