#pragma once

#include <QString>

// The fold and unfold rules of the collapse panel, free of any widget and clock. The panel
// applies Height(), Collapsed() and ToolTipShown() after every call and runs its timer while
// TimerRunning() is true, calling Tick() every kTickMs milliseconds.
//
// States: unfolded (height free, remembered as ExpandedHeight), folding (step -10), folded
// (height 18), unfolding (step +10), resizing (the resize tick). A fold request during any
// running animation is ignored; the end of a fold animation sets Collapsed in one step.
class CollapseModel
{
public:
    static constexpr int kHeaderHeight = 18; // the folded height and the header band
    static constexpr int kStep = 10; // pixels per tick
    static constexpr int kTickMs = 20;

    explicit CollapseModel(int initialHeight = 100);

    int Height() const { return m_height; }
    bool Collapsed() const { return m_collapsed; }
    int ExpandedHeight() const { return m_expandedHeight; }
    bool TimerRunning() const { return m_tick != TickKind::None; }
    // The button's tooltip is switched off while a fold animation runs.
    bool ToolTipShown() const { return m_toolTipShown; }

    // Fold (true) or unfold (false); `instant` (the panel is still being built, or it folds
    // without animation) applies the end state at once, otherwise the animation starts.
    void SetCollapsed(bool collapsed, bool instant);
    // Stores a new unfolded height; an unfolded panel takes it at once.
    void SetExpandedHeight(int height);
    // Changes the unfolded height smoothly; a folded panel only stores it for the next unfolding.
    void AnimateHeight(int height);
    // One timer tick of the running animation; nothing when none runs.
    void Tick();
    // The owner or an alignment gave the panel another height: an unfolded panel at rest
    // remembers it for the next unfolding.
    void Resized(int height);

    // The tooltip for a state of the button hint "unfolded|folded": the part before the first
    // "|" while unfolded, the part after it (up to a further "|") while folded; the whole text
    // when it has no "|".
    static QString HintPart(const QString& buttonHint, bool collapsed);

private:
    enum class TickKind
    {
        None,
        Fold,
        Resize
    };

    void foldTick();
    void resizeTick();
    void finish(bool collapsed);

    int m_height;
    bool m_collapsed = false;
    int m_expandedHeight;
    int m_step = kStep;
    TickKind m_tick = TickKind::None;
    bool m_toolTipShown = true;
};
