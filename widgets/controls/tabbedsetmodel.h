#pragma once

#include <functional>
#include <vector>

#include <QPoint>
#include <QRect>

// Layout, selection and scrolling of the tab strip, free of any widget: tabs are known by their
// count and their widths (closures), the strip by its width and margins. The widget sets the
// geometry fields, calls Layout() before painting and paints Positions().
//
// Every tab is preceded by a 9-pixel slanted edge, and the last shown one is followed by one.
struct TabPosition
{
    int start = 0; // x of the tab's body, after its leading edge
    int width = 0;

    bool operator==(const TabPosition&) const = default;
};

class TabbedSetModel
{
public:
    static constexpr int kEdgeWidth = 9;

    using CountFn = std::function<int()>;
    using WidthFn = std::function<int(int index)>;

    TabbedSetModel(CountFn count, WidthFn itemWidth);

    // Geometry and options, set by the widget.
    int Width = 185;
    int ClientHeight = 17;
    int StartMargin = 5;
    int EndMargin = 5;
    bool AutoScroll = true;
    int ScrollerWidth = 30;
    int TabHeight = 17; // h: the tab height in use
    bool WindowExists = false; // before it, selecting leaves FirstIndex alone

    int Count() const { return m_count(); }
    int ItemWidth(int index) const { return m_itemWidth(index); }

    int TabIndex() const { return m_tabIndex; }
    int FirstIndex() const { return m_firstIndex; }
    int VisibleTabs() const { return m_visibleTabs; }
    const std::vector<TabPosition>& Positions() const { return m_positions; }

    enum class Selection
    {
        Unchanged, // already selected
        Changed,
        Refused, // the owner's question said no
        OutOfBounds // below -1 or not below the tab count
    };
    // Select v (-1: none), asking canChange first; a change brings the tab into view.
    Selection SetTabIndex(int v, const std::function<bool(int)>& canChange);
    // The tab SelectNext goes to: the next or previous one, wrapping; -2 with fewer than 2 tabs.
    int NextIndex(bool forward) const;

    // 0 .. count - 1 is stored (true); anything else is ignored.
    bool SetFirstIndex(int v);

    // Lays tabs from index `first` between x = start and x = stop into Positions(); returns the
    // number laid out.
    int CalcTabPositions(int start, int stop, int first);
    // The same count without touching Positions().
    int CountFitting(int start, int stop, int first) const;

    // Moves FirstIndex so that the selected tab is in view: a tab right of the shown ones becomes
    // the last shown one, a tab left of them the first.
    void FixTabPos();

    // The strip got a new width.
    void SizeChanged(int width);

    // What the painting lays out: positions, VisibleTabs and the scroller (with the pending
    // bring-into-view of a size change).
    void Layout();

    struct ScrollerState
    {
        bool visible = false;
        int left = 0;
        int maximum = 0; // range 0 .. maximum
        int position = 0;
    };
    const ScrollerState& Scroller() const { return m_scroller; }
    void HideScroller() { m_scroller.visible = false; }

    // The position among the shown tabs (0 = the first shown, not the tab index) of the tab with
    // start <= x <= start + width; -1 when y is outside the client height or no tab matches.
    int ItemAtPos(QPoint p) const;
    // For a shown position: (start - 1, 2) to (start + width + 1, h - 2), right and bottom
    // exclusive; otherwise an empty rectangle.
    QRect ItemRect(int position) const;
    // (0, 0) to (R, h + 5), R = StartMargin + the first `count` tabs' widths + 9 each +
    // EndMargin, and the scroller's width + 4 with `withScroller`.
    QRect MinClientRect(int count, bool withScroller) const;
    QRect MinClientRect(bool withScroller) const { return MinClientRect(Count(), withScroller); }
    QRect MinClientRect() const { return MinClientRect(Count(), false); }

    // The tab index a left click at p selects, or -1: y up to h; a slop of 3 pixels around a
    // tab in the upper half of the band and 4 in the lower half.
    int TabAtMouse(QPoint p) const;

    // The tab list changed; these set the selection directly, without asking.
    void TabInserted(int index); // the same tab stays selected
    // Returns true when the deleted tab was the selected one.
    bool TabDeleted(int index);
    void TabsCleared();
    void TabsReplaced(); // a new list: nothing selected
    // FirstIndex held within the tabs after the list shrank.
    void ClampFirstIndex();

private:
    CountFn m_count;
    WidthFn m_itemWidth;
    int m_tabIndex = -1;
    int m_firstIndex = 0;
    int m_visibleTabs = 0;
    std::vector<TabPosition> m_positions;
    bool m_fix = false;
    ScrollerState m_scroller;
};
