/*
 * Decides which tabs of a strip are shown, where they lie and which one is selected. Counts and
 * widths come through closures, so the list must already have changed when TabDeleted or
 * TabsCleared is called. Selection and scrolling move the first shown index; Layout turns it into
 * positions, and the hit tests read those as the last Layout left them. A size change leaves a
 * mark for Layout, which first finds the number of shown tabs that bringing the selection into
 * view depends on.
 */
#include "widgets/controls/tabbedsetmodel.h"

#include <algorithm>

// Both closures are called afresh by Count() and ItemWidth(), so neither may be empty and what
// they capture must outlive the model.
TabbedSetModel::TabbedSetModel(CountFn count, WidthFn itemWidth)
    : m_count(std::move(count))
    , m_itemWidth(std::move(itemWidth))
{
}

TabbedSetModel::Selection TabbedSetModel::SetTabIndex(int v, const std::function<bool(int)>& canChange)
{
    if (v == m_tabIndex)
        return Selection::Unchanged;
    if (v < -1 || v >= Count())
        return Selection::OutOfBounds;
    // The question is put while the old selection still stands, so a refusal leaves nothing to
    // undo.
    if (canChange && !canChange(v))
        return Selection::Refused;
    m_tabIndex = v;
    FixTabPos();
    return Selection::Changed;
}

int TabbedSetModel::NextIndex(bool forward) const
{
    const int count = Count();
    if (count < 2)
        return -2;
    // With nothing selected (-1), forward gives 0 and backward gives -2, which wraps to the last
    // tab.
    int v = m_tabIndex + (forward ? 1 : -1);
    if (v >= count)
        v = 0;
    if (v < 0)
        v = count - 1;
    return v;
}

bool TabbedSetModel::SetFirstIndex(int v)
{
    if (v < 0 || v >= Count())
        return false;
    m_firstIndex = v;
    return true;
}

// From start 14 to stop 154, tabs 40 wide end, edge included, at 63, 112 and 161, so two are laid
// out.
int TabbedSetModel::CalcTabPositions(int start, int stop, int first)
{
    m_positions.clear();
    const int count = Count();
    for (int index = std::max(first, 0); start < stop && index < count;) {
        const int w = ItemWidth(index);
        const int next = start + w + kEdgeWidth;
        if (next <= stop) {
            m_positions.push_back({ start, w });
            ++index;
        }
        start = next;
    }
    return static_cast<int>(m_positions.size());
}

int TabbedSetModel::CountFitting(int start, int stop, int first) const
{
    int fitting = 0;
    const int count = Count();
    for (int index = std::max(first, 0); start < stop && index < count;) {
        const int next = start + ItemWidth(index) + kEdgeWidth;
        if (next <= stop) {
            ++fitting;
            ++index;
        }
        start = next;
    }
    return fitting;
}

void TabbedSetModel::FixTabPos()
{
    const int count = Count();
    if (count == 0)
        return;
    if (m_tabIndex > m_firstIndex + m_visibleTabs - 1) {
        if (!WindowExists)
            return;
        int right = Width - EndMargin;
        if (AutoScroll && m_visibleTabs < count - 1)
            right -= ScrollerWidth + 4;
        const int limit = StartMargin + kEdgeWidth;
        int i = m_tabIndex;
        // Walks left from the selected tab until the room is used up, then ++i takes back the tab
        // that did not fit. With limit 14, tabs 40 wide, tab 5 selected and right at 146, right
        // becomes 97, 48 and -1; i stops at 3 and is raised to 4.
        while (right >= limit && i >= 0) {
            right -= ItemWidth(i) + kEdgeWidth;
            if (right >= limit)
                --i;
        }
        if (right < limit || i < 0)
            ++i;
        // A selected tab wider than the whole strip would push the first index past itself (and
        // past the last tab); it starts the strip instead.
        m_firstIndex = std::min(i, m_tabIndex);
    } else if (m_tabIndex >= 0 && m_tabIndex < m_firstIndex) {
        m_firstIndex = m_tabIndex;
    }
}

void TabbedSetModel::SizeChanged(int width)
{
    Width = width;
    const int count = Count();
    if (count < 2)
        return;
    const int n = CountFitting(StartMargin + kEdgeWidth, Width - EndMargin, 0);
    if (m_tabIndex == count || n > m_visibleTabs || n == count)
        SetFirstIndex(count - n);
    m_fix = true;
}

void TabbedSetModel::Layout()
{
    const int count = Count();
    const int start0 = StartMargin + kEdgeWidth;
    int last = Width - EndMargin;
    m_scroller.left = Width - ScrollerWidth - 2;
    const auto layOut = [&] {
        m_visibleTabs = CalcTabPositions(start0, last, m_firstIndex);
        if (AutoScroll && m_visibleTabs < count) {
            last = Width - EndMargin - (ScrollerWidth - 4);
            m_visibleTabs = CalcTabPositions(start0, last, m_firstIndex);
            m_scroller.visible = true;
            m_scroller.maximum = count - m_visibleTabs;
            m_scroller.position = m_firstIndex;
        } else if (m_visibleTabs >= count) {
            m_scroller.visible = false;
        }
    };
    layOut();
    // FixTabPos relies on the visible count of the pass above and may move the first index, so the
    // strip is laid out again, starting from the full width because that pass may have narrowed
    // it.
    if (m_fix) {
        FixTabPos();
        m_fix = false;
        last = Width - EndMargin;
        layOut();
    }
}

int TabbedSetModel::ItemAtPos(QPoint p) const
{
    if (p.y() < 0 || p.y() > ClientHeight)
        return -1;
    for (size_t i = 0; i < m_positions.size(); ++i) {
        const TabPosition& t = m_positions[i];
        if (t.start <= p.x() && p.x() <= t.start + t.width)
            return static_cast<int>(i);
    }
    return -1;
}

QRect TabbedSetModel::ItemRect(int position) const
{
    if (position < 0 || position >= static_cast<int>(m_positions.size()))
        return QRect();
    const TabPosition& t = m_positions[static_cast<size_t>(position)];
    // These corner points are inclusive: start 14, width 40 and tab height 17 give x 13 to 54 and
    // y 2 to 14.
    return QRect(QPoint(t.start - 1, 2), QPoint(t.start + t.width, TabHeight - 3));
}

QRect TabbedSetModel::MinClientRect(int count, bool withScroller) const
{
    count = std::clamp(count, 0, Count());
    int right = StartMargin;
    for (int i = 0; i < count; ++i)
        right += ItemWidth(i) + kEdgeWidth;
    right += EndMargin;
    if (withScroller)
        right += ScrollerWidth + 4;
    return QRect(0, 0, right, TabHeight + 5);
}

int TabbedSetModel::TabAtMouse(QPoint p) const
{
    if (p.y() > TabHeight)
        return -1;
    // Neighbours are 9 pixels apart, so a slop of 4 shares out the whole edge without overlap,
    // while 3 leaves two pixels in the middle that belong to neither tab.
    const int slop = p.y() < TabHeight / 2 ? 3 : 4;
    for (size_t i = 0; i < m_positions.size(); ++i) {
        const TabPosition& t = m_positions[i];
        if (t.start - slop <= p.x() && p.x() <= t.start + t.width + slop)
            return static_cast<int>(i) + m_firstIndex;
    }
    return -1;
}

void TabbedSetModel::TabInserted(int index)
{
    if (m_tabIndex >= index)
        ++m_tabIndex;
}

bool TabbedSetModel::TabDeleted(int index)
{
    const int old = m_tabIndex;
    const int count = Count();
    // The count is already the new one: with index 2 of three tabs selected, a deletion selects 1;
    // deleting the sole selected tab gives -1.
    if (old >= count)
        m_tabIndex = count - 1;
    ClampFirstIndex();
    return index == old;
}

void TabbedSetModel::TabsCleared()
{
    m_tabIndex = -1;
    ClampFirstIndex();
}

void TabbedSetModel::TabsReplaced()
{
    m_tabIndex = -1;
    ClampFirstIndex();
}

void TabbedSetModel::ClampFirstIndex()
{
    // std::clamp needs an upper bound not below the lower, hence 0 for an empty list.
    m_firstIndex = std::clamp(m_firstIndex, 0, std::max(0, Count() - 1));
}
