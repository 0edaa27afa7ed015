#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <QRect>
#include <QString>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QPainter;
class QPoint;
class QScrollBar;
class QWidget;
class TAtomView;
class TColorTable;
class TNumericEdit;
class TSlider;
class TTrendDesc;
class TTrendView;
class TVioTrendGrid;
struct TTimeBase;
enum class TQuantTrendUnit;

// The trend grid of the ST and QT pages' first tab on screen: one graph a row of the violations
// page's grid (TVioTrendGrid), drawn by the page's time-averaged painter (TTrendView) or, by quanta,
// its per-quantum painter (TAtomView); the frozen heart-rate row with its separator, the position
// line in NOT-XOR, the 3-pixel frame of the current row, the hover mark, the hints, clicks and
// arrow keys, and the averaging controls, scale slider, fixed-row check box and scroll bar of the
// tab. The page owns the widgets, series and painters and describes its kinds (TPage); this object
// connects the widgets' events to the handlers. User-interface thread only.
class TQuantTrendGrid
{
public:
    struct TControls
    {
        TVioTrendGrid* Grid = nullptr;
        QScrollBar* ScrollBar = nullptr;
        QComboBox* MeanCombo = nullptr;
        TNumericEdit* MeanEdit = nullptr;
        TSlider* ScaleSlider = nullptr;
        QCheckBox* FixHrtCheck = nullptr;
        QLabel* MeansLabel = nullptr;
        QWidget* ViewPanel = nullptr;
    };
    // What differs between the pages; every closure is set.
    struct TPage
    {
        int KindCount = 0;
        bool St = false; // the ST page: its ST kinds draw around a zero line in millivolts
        std::function<TTrendDesc*(int kind)> Series;
        std::function<QString(int kind)> Title; // the hint pair: the short part is the caption
        std::function<TTrendView*()> TrendView;
        std::function<TAtomView*()> AtomView;
        std::function<const TTimeBase&()> TimeBase;
        std::function<double()> UnitsPerMv;
        std::function<int()> StudyLength;
        std::function<std::int32_t()> Position;
        std::function<void(std::int32_t)> SetPosition;
        std::function<void()> Rebuild;
        // Moves the painter of the averaging to the position (the page's PositionChanged steps).
        std::function<void()> FollowPosition;
        std::function<void()> LayoutHeader;
        const TColorTable* Colors = nullptr;
    };

    TQuantTrendGrid(const TControls& controls, TPage page);

    // ---- the tab's handlers ----
    void MeanControlsChange();
    void ScaleSliderChange();
    void FixHrtCheckClick();
    void ScrollBarChange();
    void TrendGridDrawRows(QPainter& painter);
    void TrendGridMouseDown(const QPoint& at, bool left);
    void TrendGridMouseMove(const QPoint& at);
    bool TrendGridKeyDown(QKeyEvent* event);
    void TrendGridTopLeftChanged() { HintRectShown = false; }

    // ---- what ComputeTrends asks ----
    int MeanItem() const;
    // The plot width of a graph: the column width less the painter's header and the frame, at least 1.
    int PlotWidth() const;
    // After the series were computed with `columns` of `samplesPerColumn`: the averaging controls,
    // the scroll bar and MeansLabel, then the rows of the kinds given.
    void AfterCompute(int columns, int samplesPerColumn, const std::vector<int>& rows);

    // The hover mark over the trend point under the pointer, in viewport pixels.
    QRect HintRect;
    bool HintRectShown = false;

private:
    bool validKind(int kind) const { return kind >= 0 && kind < m_page.KindCount; }
    // Sets the painter of the averaging to a row's kind and cell; the atom painter's members only
    // when they change.
    void preparePainter(int kind, const QRect& cell);
    int positionX() const;
    TQuantTrendUnit unitOf(int kind) const;

    TControls m_controls;
    TPage m_page;
    std::vector<int> m_kinds; // what the atom painter's Data points at, one per kind
    int m_scrollCount = 0; // columns of the last computation that set the scroll bar
};
