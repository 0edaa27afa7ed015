/*
 * Moves a height towards a target in fixed steps and keeps the fold state beside it. A request
 * only picks the signed step and the kind of tick; Tick then advances m_height until it reaches or
 * passes the target, where it is set exactly. m_collapsed changes in finish alone, so it names the
 * old state while a fold animation runs.
 */
#include "widgets/controls/collapsemodel.h"

CollapseModel::CollapseModel(int initialHeight)
    : m_height(initialHeight)
    , m_expandedHeight(initialHeight)
{
}

void CollapseModel::SetCollapsed(bool collapsed, bool instant)
{
    if (collapsed == m_collapsed || TimerRunning())
        return;
    // Unfolding must return to the height the panel has now, so it is saved before the first step
    // shrinks it.
    if (!m_collapsed)
        m_expandedHeight = m_height;
    if (instant) {
        finish(collapsed);
        return;
    }
    m_step = m_collapsed ? kStep : -kStep;
    m_tick = TickKind::Fold;
    m_toolTipShown = false;
}

void CollapseModel::finish(bool collapsed)
{
    m_collapsed = collapsed;
    m_toolTipShown = true;
    m_tick = TickKind::None;
    m_height = collapsed ? kHeaderHeight : m_expandedHeight;
}

void CollapseModel::SetExpandedHeight(int height)
{
    if (height == m_expandedHeight)
        return;
    m_expandedHeight = height;
    if (!m_collapsed)
        m_height = height;
}

void CollapseModel::AnimateHeight(int height)
{
    if (height == m_expandedHeight)
        return;
    // m_collapsed stays true while unfolding, so a new height then merely moves the end point
    // foldTick compares with.
    if (m_collapsed) {
        SetExpandedHeight(height);
        return;
    }
    m_expandedHeight = height;
    m_step = m_height < height ? kStep : -kStep;
    m_tick = TickKind::Resize;
}

void CollapseModel::Tick()
{
    if (m_tick == TickKind::Fold)
        foldTick();
    else if (m_tick == TickKind::Resize)
        resizeTick();
}

void CollapseModel::foldTick()
{
    // From 100, folding gives 90, 80 and so on to 20; the next step would be 10, so finish sets
    // 18. Unfolding gives 28 up to 98, and 108 ends at 100.
    const int h = m_height + m_step;
    if (m_step <= 0) {
        if (h > kHeaderHeight)
            m_height = h;
        else
            finish(true);
    } else {
        if (h < m_expandedHeight)
            m_height = h;
        else
            finish(false);
    }
}

void CollapseModel::resizeTick()
{
    int h = m_height + m_step;
    if ((m_step <= 0 && h <= m_expandedHeight) || (m_step > 0 && h >= m_expandedHeight)) {
        m_tick = TickKind::None;
        h = m_expandedHeight;
    }
    m_height = h;
}

void CollapseModel::Resized(int height)
{
    m_height = height;
    if (!m_collapsed && !TimerRunning())
        m_expandedHeight = height;
}

QString CollapseModel::HintPart(const QString& buttonHint, bool collapsed)
{
    const qsizetype bar = buttonHint.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return buttonHint;
    // The part is shown as a tooltip of its own, which ends at its first "|".
    return collapsed ? buttonHint.mid(bar + 1).section(QLatin1Char('|'), 0, 0) : buttonHint.left(bar);
}
