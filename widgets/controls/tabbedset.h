#pragma once

#include <functional>

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include "widgets/controls/tabbedsetmodel.h"

class TTabbedSet;
class UpDownButtons;

// The captions of a tab set: a string list that, when it belongs to a tab set, keeps the
// selection consistent and repaints the strip. These operations set the selection directly:
// they never ask the tab set's OnChange. An index outside the list makes an operation do nothing
// and answer false.
class TTabbedList
{
public:
    TTabbedList() = default;
    explicit TTabbedList(const QStringList& items)
        : m_items(items)
    {
    }
    TTabbedList(const TTabbedList& other)
        : m_items(other.m_items)
    {
    }
    TTabbedList& operator=(const TTabbedList& other);

    int Count() const { return static_cast<int>(m_items.size()); }
    QString Strings(int index) const { return index >= 0 && index < Count() ? m_items.at(index) : QString(); }
    const QStringList& Items() const { return m_items; }

    void Add(const QString& caption);
    // Index 0..count; a selected tab at or after it stays selected (its index grows by one).
    bool Insert(int index, const QString& caption);
    // The selection stays at its index while that is below the new count, else goes to the new
    // last tab; deleting the selected tab fires the tab set's OnClick.
    bool Delete(int index);
    bool Put(int index, const QString& caption);
    // Nothing selected afterwards.
    void Clear();
    // Adds all with one repaint at the end.
    void AddStrings(const QStringList& captions);

private:
    friend class TTabbedSet;
    explicit TTabbedList(TTabbedSet* owner)
        : m_owner(owner)
    {
    }

    QStringList m_items;
    TTabbedSet* m_owner = nullptr;
};

// A strip of tabs with slanted edges at the foot of the analysis pages. It draws itself
// entirely, scrolls with a small horizontal arrow pair when the tabs do not fit, can leave the
// drawing and measuring of tabs to its owner, and asks its owner before the selection changes.
// Rules of layout and selection: TabbedSetModel.
//
// OnClick (a Qt signal) tells that the selection changed. The owner's question before a change
// and the owner-draw hooks are closures, since they answer through their arguments.
class TTabbedSet : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char* kTabIndexOutOfBounds = "Tab index out of bounds";

    enum TTabStyle
    {
        tsStandard,
        tsOwnerDraw
    };

    // OnChange(sender, new tab, allow change): asked before the selection changes.
    using ChangeHandler = std::function<void(TTabbedSet& sender, int newTab, bool& allowChange)>;
    // OnDrawTab(sender, canvas, tab rectangle, index, selected): draws one tab (owner draw).
    using DrawTabHandler
        = std::function<void(TTabbedSet& sender, QPainter& canvas, const QRect& rect, int index, bool selected)>;
    // OnMeasureTab(sender, index, width): adjusts a tab's width (owner draw).
    using MeasureTabHandler = std::function<void(TTabbedSet& sender, int index, int& tabWidth)>;

    explicit TTabbedSet(QWidget* parent = nullptr);
    ~TTabbedSet() override;

    TTabbedList& Tabs() { return m_tabs; }
    const TTabbedList& Tabs() const { return m_tabs; }
    // Copies the captions; nothing selected, then the first tab selected (asking OnChange) when
    // there is one.
    void SetTabList(const QStringList& captions);

    int TabIndex() const { return m_model.TabIndex(); }
    // Selects a tab (-1: none). Unchanged when it is the selected one or when OnChange refuses;
    // a change brings the tab into view, fires OnClick and repaints. A value below -1 or not
    // below the tab count changes nothing and answers false, with LastError() "Tab index out of
    // bounds"; every other call answers true.
    bool SetTabIndex(int index);
    QString LastError() const { return m_lastError; }
    // The next (or previous) tab, wrapping at both ends; nothing with fewer than two tabs.
    void SelectNext(bool forward);

    int FirstIndex() const { return m_model.FirstIndex(); }
    void SetFirstIndex(int index); // 0 .. count - 1, others ignored
    int VisibleTabs() const { return m_model.VisibleTabs(); }

    bool CanChange(int newTab);
    int ItemWidth(int index);
    int ItemAtPos(QPoint p) const { return m_model.ItemAtPos(p); }
    QRect ItemRect(int position) const { return m_model.ItemRect(position); }
    QRect MinClientRect(int count, bool withScroller) const { return m_model.MinClientRect(count, withScroller); }
    QRect MinClientRect(bool withScroller) const { return m_model.MinClientRect(withScroller); }
    QRect MinClientRect() const { return m_model.MinClientRect(); }

    bool AutoScroll() const { return m_model.AutoScroll; }
    void SetAutoScroll(bool on);
    QColor BackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(const QColor& color);
    bool DitherBackground() const { return m_ditherBackground; }
    void SetDitherBackground(bool on);
    int StartMargin() const { return m_model.StartMargin; }
    void SetStartMargin(int margin);
    int EndMargin() const { return m_model.EndMargin; }
    void SetEndMargin(int margin);
    QColor SelectedColor() const { return m_selectedColor; }
    void SetSelectedColor(const QColor& color);
    QColor UnselectedColor() const { return m_unselectedColor; }
    void SetUnselectedColor(const QColor& color);
    TTabStyle Style() const { return m_style; }
    void SetTabStyle(TTabStyle style);
    // The tab height of the owner-draw style; a height below 2 is refused (false), the old one kept.
    int TabHeight() const { return m_tabHeight; }
    bool SetTabHeight(int height);
    // The tab height in use: the font's height + 4 in the standard style, TabHeight otherwise.
    int EffectiveTabHeight() const { return m_model.TabHeight; }

    ChangeHandler OnChange;
    DrawTabHandler OnDrawTab;
    MeasureTabHandler OnMeasureTab;

    const TabbedSetModel& Model() const { return m_model; }
    UpDownButtons* Scroller() const { return m_scroller; }
    // The scroller's click: shows the tabs from the scroller's position on.
    void ScrollClick();

    QSize sizeHint() const override { return QSize(185, 17); }

signals:
    void OnClick();

protected:
    virtual void DrawTab(QPainter& canvas, const QRect& rect, int index, bool selected);
    virtual void MeasureTab(int index, int& width);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TTabbedList;

    enum EdgeKind
    {
        FirstSelected,
        FirstUnselected,
        LastSelected,
        LastUnselected,
        UnselectedToSelected,
        SelectedToUnselected,
        UnselectedToUnselected
    };

    void CreateEdgeParts();
    void CreateBrushPattern();
    void PaintEdge(QPainter& painter, int x, EdgeKind kind);
    void refresh(); // lays out again and repaints
    // A property's setter: stores `value` and, when it changed, calls `rebuild` and refreshes.
    template <class T, class Rebuild> void change(T& field, const T& value, Rebuild rebuild);
    template <class T> void change(T& field, const T& value)
    {
        change(field, value, [] {});
    }
    void regrabShortcuts();

    // TTabbedList notifications.
    void listChanged();
    void tabInserted(int index);
    void tabDeleted(int index);
    void tabsCleared();

    TTabbedList m_tabs;
    TabbedSetModel m_model;
    UpDownButtons* m_scroller = nullptr;
    QColor m_backgroundColor;
    QColor m_selectedColor;
    QColor m_unselectedColor;
    bool m_ditherBackground = false;
    TTabStyle m_style = tsStandard;
    int m_tabHeight = 17;
    QVector<QImage> m_edges;
    QImage m_pattern;
    QString m_lastError;
    QVector<int> m_shortcutIds;
};
