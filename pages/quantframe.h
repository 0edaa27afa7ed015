#pragma once

#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QScrollBar;
class QTableWidget;
class QToolButton;
class QWidget;
class TNumericEdit;
class TResearch;
class TRootFrame;
class TSlider;
class TVioTrendGrid;
struct TQuantSpan;

// What the frames of the ST and QT pages do alike around their four tabs (trends, episodes,
// quanta, correlation): the header and view area they build, the tab they show, the resizing of
// their control panels and views, the "show" commands and the analysis under the wait cursor. Each
// page keeps its own texts, panels and handlers and calls these with its widgets. User-interface
// thread only.

// The page's widgets in the roles the shared code gives them; the page owns them.
struct TQuantFrameViews
{
    TVioTrendGrid* TrendGrid = nullptr;
    QWidget* ScrollPanel = nullptr;
    QTableWidget* EpisodeGrid = nullptr; // ST: DeflexGrid
    QWidget* QuantPanel = nullptr;
    QTableWidget* QuantGrid = nullptr;
    QWidget* CorrPanel = nullptr;
    QTableWidget* CorrGrid = nullptr;
    QLabel* TrendLabel = nullptr; // the trend tab's caption (QT: TrendsLabel)
    QLabel* QuantsLabel = nullptr;
    QLabel* CorrLabel = nullptr;
    QLabel* MeansTitle = nullptr;
    QLabel* MeansLabel = nullptr;
};

// A caption of the page with its object name.
QLabel* MakeQuantLabel(QWidget* parent, const char* text, const char* name);

// The header's captions: the trend, quantum and correlation tabs' on the left, "Усреднение
// трендов: " and the averaging (MeansLabel, empty) on the right. The header's resizes go to the
// page's event filter.
struct TQuantHeaderTexts
{
    const char* Trend;
    const char* TrendName;
    const char* Quants;
    const char* Corr;
};
void MakeQuantHeader(TRootFrame& page, const TQuantHeaderTexts& texts, QLabel*& trend, QLabel*& quants, QLabel*& corr,
    QLabel*& meansTitle, QLabel*& meansLabel);
// The trend tab's grid on the view area, painted opaque.
TVioTrendGrid* MakeQuantTrendGrid(TRootFrame& page);
// The correlation tab: CorrGrid 330 pixels wide at the left of a panel in the base colour; hidden.
QWidget* MakeQuantCorrPanel(TRootFrame& page, QTableWidget*& corrGrid);
// The trend tab's horizontal scroll bar (page 16, step 4, empty) on its panel, whose resizes go to
// the page's event filter.
QWidget* MakeQuantScrollPanel(TRootFrame& page, QScrollBar*& scrollBar);
// The four tabs' views share the view area's height; the scroll panel goes under them. The view
// area's resizes go to the page's event filter.
void StackQuantViews(TRootFrame& page, const TQuantFrameViews& views);

// Shows the views and captions of `tab` (0 to 3) and makes its view the one to take the focus;
// `episodeTab` runs when the episode tab is shown, before its grid takes that role.
void ShowQuantTab(TRootFrame& page, const TQuantFrameViews& views, int tab, const std::function<void()>& episodeTab);
// Gives the focus to the page's FocusControl when it can take it.
void FocusQuantControl(TRootFrame& page);
// The captions centred in the header's height, the averaging at its right end; with `fitTrend`
// the trend caption is cut short 16 pixels before "Усреднение трендов: ".
void LayOutQuantHeader(TRootFrame& page, const TQuantFrameViews& views, bool fitTrend);

// The control panels' widths: a report list with its buttons, the trend parameters.
void ResizeQuantReportList(QListWidget* list, QToolButton* add, QToolButton* del, int width);
void ResizeQuantTrendParams(QWidget* meanCombo, QLabel* secsLabel, TNumericEdit* meanEdit, TSlider* scaleSlider, int width);
// The scroll bar fills its panel but for a square at the right end.
void FitQuantScrollBar(QWidget* scrollPanel, QScrollBar* scrollBar);
// The view area's width: the trend grid's column, the episode grid's columns to the screen; with
// `rebuild` (automatic averaging over computed trends) the page rebuilds now when shown, later
// otherwise, else the grid repaints. The page lays out its header after.
void ResizeQuantViews(TRootFrame& page, const TQuantFrameViews& views, bool rebuild);

// Moves the page to the middle of a quantum's span and selects the span on the ECG; nothing
// without a span.
void ShowQuantSpan(TRootFrame& page, TResearch& study, const std::optional<TQuantSpan>& span);
// Runs a page's analysis under the wait cursor, the screen painted first.
void AnalyzeUnderWaitCursor(const std::function<void()>& analyze);
