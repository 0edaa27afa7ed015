#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QRect>
#include <QString>

#include "foundation/colortable.h"
#include "study/signal/timebase.h"
#include "widgets/pagepieces/trendparams.h"

class QKeyEvent;
class QLabel;
class QPainter;
class QPoint;
class QScrollBar;
class QWidget;
class TAtomView;
class TRootFrame;
class TColorTable;
class TTrendDesc;
class TTrendView;
class TVioTrendGrid;
struct TAtomItem;
struct TTrendAveraging;
enum class TQuantTrendUnit;

// The trend series of a page's kinds and the two painters that draw them (time-averaged and per
// quantum) over the page's copy of the study's time base; they live from the page's Initialize to
// its SaveState and are absent before and after. User-interface thread only.
class TQuantTrendPainters
{
public:
    explicit TQuantTrendPainters(int kindCount);

    // The series (kind 0 the heart rate, drawn from zero; the others drawn as `measureKind`, their
    // value axis fixed up to `measureMax`, 0: free) and both painters over TimeBase; the per-quantum
    // painter asks `value` for quantum `index`'s value of the kind its Data points at (0 without).
    void Create(const TColorTable& colors, int measureKind, int measureMax,
        std::function<void(int index, int kind, TAtomItem& item)> value);
    void Free();
    // The series in `color`, both painters to be redrawn.
    void ApplyColor(TColor color);

    int KindCount() const { return static_cast<int>(m_series.size()); }
    // Null out of range and while absent.
    TTrendDesc* Series(int kind) const;
    template <std::size_t Count> std::array<TTrendDesc*, Count> SeriesArray() const
    {
        std::array<TTrendDesc*, Count> series {};
        for (std::size_t kind = 0; kind < Count; ++kind)
            series[kind] = Series(static_cast<int>(kind));
        return series;
    }

    std::unique_ptr<TTrendView> TrendView;
    std::unique_ptr<TAtomView> AtomView;
    TTimeBase TimeBase;

private:
    std::vector<std::unique_ptr<TTrendDesc>> m_series;
};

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
        TTrendParamControls Params; // the averaging, the scale and the fixed row
        QLabel* MeansLabel = nullptr;
        QWidget* ViewPanel = nullptr;
    };
    // What differs between the pages; every closure and pointer is set.
    struct TPage
    {
        int KindCount = 0;
        bool St = false; // the ST page: its ST kinds draw around a zero line in millivolts
        TRootFrame* Frame = nullptr; // the page: its position, and its Rebuild after a change of averaging
        TQuantTrendPainters* Painters = nullptr; // the page's
        std::function<QString(int kind)> Title; // the hint pair: the short part is the caption
        std::function<double()> UnitsPerMv;
        // The quantum the per-quantum painter makes current at a position (-1: it keeps its own).
        std::function<std::int32_t(std::int32_t position)> QuantToShowAt;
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

    // Every kind has its row until the trends are computed for the study.
    void ShowEveryRow();
    // The series in `seriesColor`, MeansLabel's text in `meansColor`, the grid repainted.
    void ApplyColors(TColor seriesColor, TColor meansColor);

    // ---- what ComputeTrends asks ----
    int MeanItem() const;
    // The averaging the controls choose, over the plot width.
    TTrendAveraging Averaging() const;
    // The plot width of a graph: the column width less the painter's header and the frame, at least 1.
    int PlotWidth() const;
    // After the series were computed with `columns` of `samplesPerColumn`: the averaging controls,
    // the scroll bar and MeansLabel, then the rows of the kinds given.
    void AfterCompute(int columns, int samplesPerColumn, const std::vector<int>& rows);
    // After the series were computed: both painters take the columns of the first series, then
    // AfterCompute.
    void ShowComputed(int samplesPerColumn, const std::vector<int>& rows);

    // The painter of the averaging follows the page's position (the first steps of its
    // PositionChanged): the time-averaged painter's position line, or the per-quantum painter's
    // current quantum; a position out of sight scrolls to the middle.
    void FollowPosition();

    // The hover mark over the trend point under the pointer, in viewport pixels.
    QRect HintRect;
    bool HintRectShown = false;

private:
    bool validKind(int kind) const { return kind >= 0 && kind < m_page.KindCount; }
    TTrendDesc* seriesOf(int kind) const { return m_page.Painters->Series(kind); }
    TTrendView* trendPainter() const { return m_page.Painters->TrendView.get(); }
    TAtomView* atomPainter() const { return m_page.Painters->AtomView.get(); }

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
