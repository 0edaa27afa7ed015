/*
 * Shows a strip of slanted tabs with small scroll buttons. The captions live in m_tabs; the
 * selection, first visible tab and positions live in m_model, which reads count and widths back
 * through two closures. A list edit notifies the owner, which updates the model, regrabs the
 * mnemonic shortcuts and calls refresh; refresh lays out the model, copies its scroller state to
 * the buttons and schedules a repaint. Clicks and shortcuts go through SetTabIndex, where OnChange
 * can veto the change and OnClick reports it.
 */
#include "widgets/controls/tabbedset.h"

#include <algorithm>

#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QShortcutEvent>

#include "widgets/controls/classicpaint.h"
#include "widgets/controls/fontdefence.h"
#include "widgets/controls/updownbuttons.h"
#include "widgets/controls/changevalue.h"

namespace {

constexpr int kEdge = TabbedSetModel::kEdgeWidth;
constexpr int kScrollerWidth = 30;
constexpr int kScrollerHeight = 15;

void fillPolygon(QPainter& painter, const QPolygon& polygon, const QColor& color)
{
    painter.setPen(QPen(color, 1));
    painter.setBrush(color);
    painter.drawPolygon(polygon);
}

} // namespace

// ---- TTabbedList ----

TTabbedList& TTabbedList::operator=(const TTabbedList& other)
{
    if (this == &other)
        return *this;
    // m_owner itself is not assigned. A list without an owner just copies the captions; an owned
    // one goes through Clear and AddStrings so that its tab set updates the model and shortcuts.
    if (!m_owner) {
        m_items = other.m_items;
        return *this;
    }
    const QStringList items = other.m_items; // other may be a view of the same list
    Clear();
    AddStrings(items);
    return *this;
}

void TTabbedList::Add(const QString& caption)
{
    m_items.append(caption);
    if (m_owner)
        m_owner->listChanged();
}

bool TTabbedList::Insert(int index, const QString& caption)
{
    if (index < 0 || index > Count())
        return false;
    m_items.insert(index, caption);
    if (m_owner)
        m_owner->tabInserted(index);
    return true;
}

bool TTabbedList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return false;
    // The caption is removed before the owner is told, because the model reads the count and
    // widths back from this list.
    m_items.removeAt(index);
    if (m_owner)
        m_owner->tabDeleted(index);
    return true;
}

bool TTabbedList::Put(int index, const QString& caption)
{
    if (index < 0 || index >= Count())
        return false;
    m_items[index] = caption;
    if (m_owner)
        m_owner->listChanged();
    return true;
}

void TTabbedList::Clear()
{
    m_items.clear();
    if (m_owner)
        m_owner->tabsCleared();
}

void TTabbedList::AddStrings(const QStringList& captions)
{
    if (!m_owner) {
        m_items.append(captions);
        return;
    }
    m_items.append(captions);
    m_owner->listChanged(); // one repaint for all
}

// ---- TTabbedSet ----

TTabbedSet::TTabbedSet(QWidget* parent)
    : QWidget(parent)
    , m_tabs(this)
    , m_model([this] { return m_tabs.Count(); }, [this](int index) { return ItemWidth(index); })
{
    InstallComponentFontSubstitutes();
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    setFont(font);
    m_backgroundColor = palette().color(QPalette::Button);
    m_selectedColor = palette().color(QPalette::Button);
    m_unselectedColor = palette().color(QPalette::Base);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);

    m_scroller = new UpDownButtons(Qt::Horizontal, this);
    m_scroller->hide();
    m_scroller->SetRange(0, 0);
    connect(m_scroller, &UpDownButtons::Clicked, this, &TTabbedSet::ScrollClick);
    m_model.ScrollerWidth = kScrollerWidth;

    resize(185, 17);
    // Qt holds back the resize event of a hidden widget until it is shown, so the model gets its
    // first size by hand.
    m_model.Width = width();
    m_model.ClientHeight = height();
    CreateEdgeParts();
    CreateBrushPattern();
    refresh();
}

TTabbedSet::~TTabbedSet() = default;

void TTabbedSet::SetTabList(const QStringList& captions)
{
    // Writing m_items directly skips the list's notifications, so the model and shortcuts are
    // updated once here. Selecting tab 0 can still be vetoed by OnChange.
    m_tabs.m_items = captions;
    m_model.TabsReplaced();
    regrabShortcuts();
    if (m_tabs.Count() > 0)
        SetTabIndex(0);
    refresh();
}

bool TTabbedSet::SetTabIndex(int index)
{
    // The result tells whether the index was in range, not whether the selection moved: a change
    // vetoed by OnChange also returns true.
    switch (m_model.SetTabIndex(index, [this](int tab) { return CanChange(tab); })) {
    case TabbedSetModel::Selection::OutOfBounds:
        m_lastError = QString::fromLatin1(kTabIndexOutOfBounds);
        return false;
    case TabbedSetModel::Selection::Changed:
        emit OnClick();
        refresh();
        return true;
    case TabbedSetModel::Selection::Unchanged:
    case TabbedSetModel::Selection::Refused:
        break;
    }
    return true;
}

void TTabbedSet::SelectNext(bool forward)
{
    const int next = m_model.NextIndex(forward);
    // -1 is passed on as a request of its own; anything lower leaves the selection as it is.
    if (next >= -1)
        SetTabIndex(next);
}

void TTabbedSet::SetFirstIndex(int index)
{
    if (m_model.SetFirstIndex(index))
        refresh();
}

bool TTabbedSet::CanChange(int newTab)
{
    bool allow = true;
    if (OnChange)
        OnChange(*this, newTab, allow);
    return allow;
}

int TTabbedSet::ItemWidth(int index)
{
    if (index < 0 || index >= m_tabs.Count())
        return 0;
    int width = QFontMetrics(font()).horizontalAdvance(m_tabs.Strings(index));
    // The handler starts from the caption's text width and may replace it; a negative result is
    // held at 0 below.
    if (m_style == tsOwnerDraw)
        MeasureTab(index, width);
    return std::max(0, width);
}

void TTabbedSet::DrawTab(QPainter& canvas, const QRect& rect, int index, bool selected)
{
    if (OnDrawTab)
        OnDrawTab(*this, canvas, QRect(rect), index, selected);
}

void TTabbedSet::MeasureTab(int index, int& width)
{
    if (OnMeasureTab)
        OnMeasureTab(*this, index, width);
}

void TTabbedSet::ScrollClick()
{
    SetFirstIndex(m_scroller->Position());
}

template <class T, class Rebuild> void TTabbedSet::change(T& field, const T& value, Rebuild rebuild)
{
    // The field is set first, then rebuild runs on the new value, then refresh lays out with the
    // result. An unchanged value costs none of this.
    if (!ChangeValue(field, value))
        return;
    rebuild();
    refresh();
}

void TTabbedSet::SetAutoScroll(bool on)
{
    change(m_model.AutoScroll, on, [this] { m_model.HideScroller(); });
}

void TTabbedSet::SetBackgroundColor(const QColor& color)
{
    change(m_backgroundColor, color, [this] { CreateBrushPattern(); });
}

void TTabbedSet::SetDitherBackground(bool on)
{
    change(m_ditherBackground, on, [this] { CreateBrushPattern(); });
}

void TTabbedSet::SetStartMargin(int margin)
{
    change(m_model.StartMargin, margin);
}

void TTabbedSet::SetEndMargin(int margin)
{
    change(m_model.EndMargin, margin);
}

void TTabbedSet::SetSelectedColor(const QColor& color)
{
    change(m_selectedColor, color, [this] { CreateEdgeParts(); });
}

void TTabbedSet::SetUnselectedColor(const QColor& color)
{
    change(m_unselectedColor, color, [this] { CreateEdgeParts(); });
}

void TTabbedSet::SetTabStyle(TTabStyle style)
{
    change(m_style, style, [this] { CreateEdgeParts(); });
}

bool TTabbedSet::SetTabHeight(int height)
{
    // In tsStandard the height is stored but the font decides the tab height, so a new value shows
    // once another style is set.
    if (height != m_tabHeight && height < 2)
        return false; // an edge picture needs at least two rows
    change(m_tabHeight, height, [this] { CreateEdgeParts(); });
    return true;
}

void TTabbedSet::CreateBrushPattern()
{
    m_pattern = QImage(8, 8, QImage::Format_RGB32);
    m_pattern.fill(m_backgroundColor);
    // Pixels whose x and y are both even or both odd turn white, giving a one-pixel checkerboard.
    if (m_ditherBackground) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (x % 2 == y % 2)
                    m_pattern.setPixelColor(x, y, Qt::white);
    }
}

void TTabbedSet::CreateEdgeParts()
{
    // In the standard style a font 13 pixels high gives h = 17 and a last row H = 16. The model's
    // TabHeight is set here, so this must run before the refresh that lays out with it.
    const int h = m_style == tsStandard ? QFontMetrics(font()).height() + 4 : m_tabHeight;
    m_model.TabHeight = h;
    const int H = h - 1;
    const SystemColors colors = SystemColors::From(palette());
    m_edges.clear();
    // Pictures 0 and 1 are the left edge of a selected and an unselected tab, 2 and 3 the right
    // edge. They stay transparent outside the shape so that PaintEdge can lay two over each other.
    // Points with negative x are clipped.
    for (int picture = 0; picture < 4; ++picture) {
        QImage image(kEdge, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        switch (picture) {
        case 0:
            fillPolygon(p, QPolygon({ QPoint(6, 1), QPoint(6, H - 2), QPoint(8, H), QPoint(9, H), QPoint(9, 1) }),
                m_selectedColor);
            DrawClassicLine(p, QPoint(7, 1), QPoint(7, H), colors.inactiveBorder);
            DrawClassicPolyline(p, { QPoint(6, 1), QPoint(6, H - 2), QPoint(8, H), QPoint(9, H) }, colors.darkShadow);
            break;
        case 1:
            fillPolygon(p, QPolygon({ QPoint(6, 1), QPoint(6, H - 2), QPoint(8, H), QPoint(9, H), QPoint(9, 1) }),
                m_unselectedColor);
            DrawClassicLine(p, QPoint(6, 1), QPoint(9, 1), m_backgroundColor);
            DrawClassicPolyline(p, { QPoint(6, 1), QPoint(6, H - 2), QPoint(8, H), QPoint(9, H) }, colors.darkShadow);
            break;
        case 2:
            fillPolygon(p, QPolygon({ QPoint(0, 1), QPoint(8, 1), QPoint(0, H) }), m_selectedColor);
            DrawClassicPolyline(p, { QPoint(-2, H), QPoint(0, H), QPoint(8, 0) }, colors.inactiveBorder);
            DrawClassicPolyline(p, { QPoint(-1, H), QPoint(1, H), QPoint(9, 0) }, colors.darkShadow);
            break;
        case 3:
            fillPolygon(p, QPolygon({ QPoint(8, 1), QPoint(1, H), QPoint(0, H), QPoint(0, 1) }), m_unselectedColor);
            DrawClassicLine(p, QPoint(0, 1), QPoint(9, 1), m_backgroundColor);
            DrawClassicPolyline(p, { QPoint(-1, H), QPoint(1, H), QPoint(9, 0) }, colors.darkShadow);
            break;
        }
        p.end();
        m_edges.append(image);
    }
}

void TTabbedSet::PaintEdge(QPainter& painter, int x, EdgeKind kind)
{
    const auto draw = [&](int picture) { painter.drawImage(x, 0, m_edges.at(picture)); };
    // Where two tabs meet, the picture drawn second lies in front. That is the selected tab's edge
    // on either side of it; between unselected tabs it is the left one's right edge.
    switch (kind) {
    case FirstSelected:
        draw(0);
        break;
    case FirstUnselected:
        draw(1);
        break;
    case LastSelected:
        draw(2);
        break;
    case LastUnselected:
        draw(3);
        break;
    case UnselectedToSelected:
        draw(3);
        draw(0);
        break;
    case SelectedToUnselected:
        draw(1);
        draw(2);
        break;
    case UnselectedToUnselected:
        draw(1);
        draw(3);
        break;
    }
}

void TTabbedSet::refresh()
{
    // Layout must come before the scroller calls, which use its result. The range is set before
    // the position so that the new position is not measured against the old maximum.
    m_model.ClientHeight = height();
    m_model.Layout();
    const TabbedSetModel::ScrollerState& s = m_model.Scroller();
    m_scroller->setGeometry(s.left, 2, kScrollerWidth, kScrollerHeight);
    m_scroller->SetRange(0, s.maximum);
    m_scroller->SetPosition(s.position);
    m_scroller->setVisible(s.visible);
    update();
}

void TTabbedSet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QBrush(m_pattern));
    const SystemColors colors = SystemColors::From(palette());
    const int h = m_model.TabHeight;
    const int tabIndex = m_model.TabIndex();
    const auto& positions = m_model.Positions();
    for (size_t i = 0; i < positions.size(); ++i) {
        // Positions start at the first visible tab: with FirstIndex 2, entry 1 is tab 3.
        const int index = m_model.FirstIndex() + static_cast<int>(i);
        const bool selected = index == tabIndex;
        const int start = positions[i].start;
        const int width = positions[i].width;
        // A gap between tabs is painted once, as the leading edge of the tab on its right. With
        // tabs 0 to 2 in view and tab 1 selected, the edges are FirstUnselected,
        // UnselectedToSelected, SelectedToUnselected and finally LastUnselected. The leftmost tab
        // in view takes a First edge even when others are scrolled off before it.
        EdgeKind leading;
        if (i == 0)
            leading = selected ? FirstSelected : FirstUnselected;
        else if (index == tabIndex + 1)
            leading = SelectedToUnselected;
        else
            leading = selected ? UnselectedToSelected : UnselectedToUnselected;
        PaintEdge(painter, start - kEdge, leading);

        const QRect body(start, 1, width, h - 1);
        painter.fillRect(body, selected ? m_selectedColor : m_unselectedColor);
        painter.setFont(font());
        if (m_style == tsOwnerDraw) {
            // The handler may change pen, font or clipping; restoring keeps that out of the lines
            // drawn below and the next tab.
            painter.save();
            DrawTab(painter, body, index, selected);
            painter.restore();
        } else {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(body.adjusted(0, 1, 0, 0),
                Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic, m_tabs.Strings(index));
        }
        if (i + 1 == positions.size())
            PaintEdge(painter, start + width, selected ? LastSelected : LastUnselected);

        DrawClassicLine(painter, QPoint(start, h - 1), QPoint(start + width, h - 1), colors.darkShadow);
        // The selected tab's line reaches past the body into the edge pictures on both sides. An
        // unselected tab has its top row painted over in the background colour, so it looks one
        // pixel lower.
        if (selected)
            DrawClassicLine(painter, QPoint(start - 1, h - 2), QPoint(start + width + 1, h - 2), colors.inactiveBorder);
        else
            DrawClassicLine(painter, QPoint(start, 1), QPoint(start + width, 1), m_backgroundColor);
    }
}

void TTabbedSet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_model.ClientHeight = height();
    m_model.SizeChanged(width());
    refresh();
}

void TTabbedSet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model.WindowExists = true;
    refresh();
}

void TTabbedSet::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const int tab = m_model.TabAtMouse(event->position().toPoint());
    if (tab >= 0)
        SetTabIndex(tab);
}

void TTabbedSet::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (!m_scroller)
        return; // still being constructed; the constructor builds everything at its end
    // The standard tab height, and with it the edge pictures, depends on the font. The background
    // pattern does not, so it is rebuilt just for palette and style changes.
    if (event->type() == QEvent::FontChange) {
        CreateEdgeParts();
        refresh();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        CreateEdgeParts();
        CreateBrushPattern();
        refresh();
    }
}

bool TTabbedSet::event(QEvent* event)
{
    if (event->type() == QEvent::Shortcut) {
        const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
        for (int i = 0; i < m_tabs.Count(); ++i) {
            // Matching is by key, so the first caption with the mnemonic wins. For the tab already
            // selected the event falls through to QWidget.
            if (QKeySequence::mnemonic(m_tabs.Strings(i)) == key) {
                if (i == TabIndex())
                    break;
                SetTabIndex(i);
                return true;
            }
        }
    }
    return QWidget::event(event);
}

// Captions can share a mnemonic: "&File" and "&Find" both give Alt+F. Such a key is grabbed once,
// as a second grab would make it ambiguous to Qt, and event picks the first match. WindowShortcut
// lets the keys work although the strip takes no focus.
void TTabbedSet::regrabShortcuts()
{
    for (int id : std::as_const(m_shortcutIds))
        releaseShortcut(id);
    m_shortcutIds.clear();
    QList<QKeySequence> grabbed;
    for (const QString& caption : m_tabs.Items()) {
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (key.isEmpty() || grabbed.contains(key))
            continue;
        grabbed.append(key);
        m_shortcutIds.append(grabShortcut(key, Qt::WindowShortcut));
    }
}

void TTabbedSet::listChanged()
{
    // A shorter list can leave the first visible index past the end, so it is clamped before the
    // layout.
    m_model.ClampFirstIndex();
    regrabShortcuts();
    refresh();
}

void TTabbedSet::tabInserted(int index)
{
    m_model.TabInserted(index);
    listChanged();
}

void TTabbedSet::tabDeleted(int index)
{
    // OnClick waits until the list, shortcuts and layout are up to date. OnChange is not asked,
    // since the tab is already gone.
    const bool selectedGone = m_model.TabDeleted(index);
    listChanged();
    if (selectedGone)
        emit OnClick();
}

void TTabbedSet::tabsCleared()
{
    // Unlike tabDeleted, clearing emits no OnClick, even if a tab was selected.
    m_model.TabsCleared();
    listChanged();
}
