#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QRect>
#include <QString>

#include "pages/hrv/basestats.h"
#include "pages/hrv/legacyview.h"
#include "pages/hrv/rhythmview.h"
#include "pages/hrv/selstats.h"
#include "pages/hrv/varsubpage.h"
#include "study/signal/timebase.h"

class QAction;
class QMenu;
class QPainter;
class QScrollBar;
class QTableWidget;
class ControlTimer;
class TAtomView;
class TPaintBox;

// The rhythmogram's sub-page: the rhythmogram of the open study (one beat's RR interval per pixel
// column) with the base-rhythm strip under it, their popups, and the base-rhythm and selection
// tables of the rhythmogram's console. The page shows the rhythmogram over the other sub-pages
// too, so it keeps this one beside the table of sub-pages.
class TVarRhythmPage : public TVarSubPage
{
public:
    explicit TVarRhythmPage(TVarFrame& frame);
    ~TVarRhythmPage() override;

    void Recompute(bool clear) override;
    void Initialize() override;
    void SaveState() override;
    void ApplyColors() override;
    void PositionChanged() override;
    void ConsoleResized(TCollapsePanel* console) override;
    // The width the rhythmogram's console needs to show every rhythm's name (after its colour box)
    // and the selection's captions whole beside their values, the base-rhythm table's scroll bar
    // shown.
    int ConsoleWidthNeeded() const;

    // The console's tables.
    QTableWidget* RhythmGrid = nullptr;
    QTableWidget* SelectGrid = nullptr;
    // The view (View()) holds the rhythmogram, the strip and the scroll bar.
    TPaintBox* RhythmPaint = nullptr;
    TPaintBox* BaseNvPaint = nullptr;
    QScrollBar* RhythmScroll = nullptr;
    QMenu* RhythmPopup = nullptr;
    QMenu* RhythmPopupBase = nullptr; // "Базовый ритм"
    QAction* RhythmPopupBegin = nullptr;
    QAction* RhythmPopupShow = nullptr;
    QMenu* BaseNvPopup = nullptr;

    // ---- base rhythm and selection ----
    void UpdateBaseRhythmStats();
    void UpdateSelectionStats();
    void RhythmGridClick(int row);
    void SelectGridClick(int row);
    QString RhythmGridHint(int row) const;
    QString SelectGridHint(int row) const;
    // The cells of the two tables and of the spectral console's copy of the selection's.
    void DrawStatCell(QTableWidget* grid, QPainter& painter, const QRect& cell, int row, int column);
    void SetSelection(std::int32_t begin, std::int32_t end);
    // No selection and no drag under way.
    void ResetSelection();
    const TSelectionRows& SelectionRows() const { return m_selectionRows; }
    const TBaseRhythmTable& BaseRhythmTable() const { return m_baseTable; }

    // ---- rhythmogram and strip ----
    void UpdateRhythmScroll();
    // The rhythmogram's columns as last painted (margin, scroll offset, visible beats).
    TRhythmColumns Columns() const;
    void RhythmPaintMouseDown(Qt::MouseButton button, int x, int y);
    void RhythmPaintMouseMove(Qt::MouseButtons buttons, int x, int y);
    void RhythmPaintMouseUp(Qt::MouseButton button, int x, int y);
    void MouseTimerTimer();
    // The drag's automatic scrolling stops (the page is no longer the active one).
    void StopAutoScroll();
    void RhythmScrollChange();
    void BaseNvPaintMouseDown(Qt::MouseButton button, int x, int y);
    void BaseNvPaintMouseMove(int x, int y);
    // The popups as they open at a point of their paint box.
    void RhythmPopupPopup(const QPoint& at);
    void RhythmPopupBaseClick(int kind);
    void RhythmPopupBeginClick();
    void RhythmPopupEndClick();
    void RhythmPopupClearClick();
    void RhythmPopupEcgClick();
    void RhythmPopupCompareClick();
    void RhythmPopupShowClick();
    void BaseNvPopupPopup();
    void BaseNvPopupClick(int tag);
    // What the page does at the application's idle moments: the strip's focus leaves a segment
    // the pointer left.
    void IdleHandler();
    QString RhythmHint() const { return m_rhythmHint; }
    QString StripHint() const { return m_stripHint; }
    bool BaseFocusShown() const { return m_baseFocusShown; }
    bool Selecting() const { return m_selecting; }
    int AutoScrollDirection() const { return m_scrollDirection; }
    TAtomView* RhythmView() const { return m_rhythmView.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildConsole();
    void buildView();
    void buildMenus();
    void buildPaintBoxes();
    void prepareRhythmView();
    void paintRhythm(QPainter& painter);
    void paintStrip(QPainter& painter);
    void rhythmEdited();
    void fillRhythmGrid();
    std::int32_t complexCount() const;
    bool hasComplexes() const { return complexCount() > 0; }
    std::int32_t indexAt(int x) const;

    std::unique_ptr<ControlTimer> m_mouseTimer; // scrolls while a drag holds the pointer past an edge
    // The popup's items that act on the selection: enabled only while there is one.
    std::vector<QAction*> m_selectionItems;
    TSelectionRows m_selectionRows;
    TBaseRhythmTable m_baseTable;
    std::unique_ptr<TAtomView> m_rhythmView;
    TTimeBase m_timeBase; // of the study as the painter last took it
    bool m_selecting = false;
    int m_scrollDirection = 1;
    bool m_rhythmFocusShown = false;
    QRect m_rhythmFocus;
    bool m_baseFocusShown = false;
    QRect m_baseFocus;
    bool m_popupShowing = false;
    int m_hoverSegment = -1;
    int m_hintSegment = -1;
    QPoint m_popupPoint;
    QString m_rhythmHint;
    QString m_stripHint;
};
