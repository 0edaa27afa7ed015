#pragma once

#include <memory>

#include <QPixmap>
#include <QWidget>

#include "widgets/controls/classicpaint.h"
#include "widgets/controls/collapsemodel.h"
#include "widgets/controls/controltimer.h"

class QToolButton;

// A collapsible section of the control columns: an 18-pixel header band with the caption, an
// optional glyph and a small arrow button at its right end. The button folds the panel up to its
// header or unfolds it to its remembered height, 10 pixels every 20 ms (rules: CollapseModel).
//
// The panel's height is its size hint with a fixed vertical size policy, so a column layout
// follows the animation; content goes below the header (the contents margins keep 18 pixels at
// the top) and is clipped while the panel is folded. A layout short of room may squeeze the panel,
// but only a resize by its owner (outside any layout) changes the height it keeps. Until the
// panel is first shown it is being built: folding and unfolding then happen at once, without
// animation.
class TCollapsePanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool QuickCollapse READ QuickCollapse WRITE SetQuickCollapse)
    Q_PROPERTY(bool Collapsed READ Collapsed WRITE SetCollapsed)
    Q_PROPERTY(int ExpandedHeight READ ExpandedHeight WRITE SetExpandedHeight)
    Q_PROPERTY(QString ButtonHint READ ButtonHint WRITE SetButtonHint)

public:
    // `timer` drives the animation (tests pass a fake clock); by default a real 20 ms timer.
    explicit TCollapsePanel(QWidget* parent = nullptr, std::unique_ptr<ControlTimer> timer = {});
    ~TCollapsePanel() override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

    bool QuickCollapse() const { return m_quickCollapse; }
    void SetQuickCollapse(bool on) { m_quickCollapse = on; }

    bool Collapsed() const { return m_model.Collapsed(); }
    // Fold or unfold; ignored while an animation runs or when already in that state.
    void SetCollapsed(bool collapsed);
    // The button's click.
    void OnCollapserClick();

    int ExpandedHeight() const { return m_model.ExpandedHeight(); }
    void SetExpandedHeight(int height);
    // Resizes an unfolded panel smoothly; a folded one only stores the height.
    void AnimateHeight(int height);
    bool IsAnimating() const { return m_model.TimerRunning(); }

    QPixmap Glyph() const { return m_glyph; }
    // Copies the picture; without an alpha channel its lower-left pixel's colour is transparent.
    void SetGlyph(const QPixmap& glyph);

    // "tooltip while unfolded|tooltip while folded".
    QString ButtonHint() const { return m_buttonHint; }
    void SetButtonHint(const QString& hint);

    QToolButton* Button() const { return m_button; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void apply();
    void placeButton();
    // The panel is an item of its parent's layout, which sets its geometry.
    bool laidOut() const;

    CollapseModel m_model;
    std::unique_ptr<ControlTimer> m_timer;
    QToolButton* m_button = nullptr;
    QString m_caption;
    QString m_buttonHint;
    QPixmap m_glyph;
    bool m_quickCollapse = false;
    bool m_shown = false;
    bool m_applying = false;
};
