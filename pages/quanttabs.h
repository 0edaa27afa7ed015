#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QList>
#include <QString>
#include <QStringList>

#include "pages/quanttrendgrid.h"
#include "widgets/pagepieces/quantpageparts.h"
#include "widgets/pagepieces/trendparams.h"

class QAction;
class QLabel;
class QMenu;
class QKeyEvent;
class QMouseEvent;
class QPoint;
class QScrollBar;
class QTableWidget;
class QWidget;
class ControlTimer;
class TAtomView;
class TCollapsePanel;
class TCorrTab;
class TPaintBox;
class TQuantFrame;
class TQuantPlayer;
class TQuantReportPanel;
class TQuantView;
class TTrendDesc;
class TTrendView;
class TVioTrendGrid;
struct TQuantSubPage;

// The three tabs the ST and QT pages have alike. Each owns its widgets (built on the frame's view
// area, header and consoles), its handlers and its model; the page adds its own controls to them
// and the frame shows them through their descriptions (Describe). They live as long as the frame
// that owns them and reach its study, position and hooks through it. User-interface thread only.

// The trend tab: the trend grid with its scroll bar and header captions, the averaging controls on
// the console "Параметры", the averaging items of the trend popup, the series and painters.
class TQuantTrendsTab
{
public:
    explicit TQuantTrendsTab(TQuantFrame& frame);
    ~TQuantTrendsTab();

    TCollapsePanel* TrendsPanel = nullptr; // the page adds it to its consoles
    TTrendParamControls Params; // on TrendsPanel
    QLabel* TrendLabel = nullptr;
    QLabel* MeansTitle = nullptr;
    QLabel* MeansLabel = nullptr;
    TVioTrendGrid* TrendGrid = nullptr;
    QWidget* ScrollPanel = nullptr;
    QScrollBar* ScrollBar = nullptr;
    QMenu* TrendPopup = nullptr;
    QMenu* PopupMeans = nullptr; // "Усреднение трендов" of TrendPopup
    QAction* PopupFixHrt = nullptr; // "Зафиксировать тренд ЧСС" of TrendPopup

    TQuantTrendPainters& Painters() { return m_painters; }
    TTrendView* TrendView() const { return m_painters.TrendView.get(); }
    TAtomView* AtomView() const { return m_painters.AtomView.get(); }
    const TTrendDesc* Trend(int kind) const { return m_painters.Series(kind); }
    TQuantTrendGrid& Grid() { return *m_grid; }

    // The averaging parameters on TrendsPanel, `top` pixels down.
    void BuildParams(int top);
    // The header's captions, the grid and the scroll bar on the view area.
    void BuildViews(const char* caption, const char* captionName);
    // The averaging and fixed-row items of TrendPopup; with `separated` a separator before each.
    void BuildPopupMeans(bool separated);
    // The grid's handlers; after the page's widgets are built.
    void Connect();
    TQuantSubPage Describe(const char* title) const;

    // The columns and samples per column of the averaging the controls choose.
    int TrendColumnCount() const;
    int SamplesPerColumn() const;
    void MeanControlsChange();
    // An averaging item of TrendPopup (MeanCombo's items 0-3).
    void PopupMeansClick(int index);
    // The averaging items checked as MeanCombo, the fixed row as the check box.
    void SyncPopupMeans();
    void TrendsPanelResize();
    void ScrollPanelResize();
    // The grid's column follows the view's width.
    void FitColumn();

private:
    TQuantFrame& m_frame;
    TQuantTrendPainters m_painters;
    std::unique_ptr<TQuantTrendGrid> m_grid;
};

// The quantum tab: the page's quantum picture beside the player and the page's value grid, the
// quantum popup, and the console "Отчет" with the list of quanta (or pairs) in the report.
class TQuantQuantumTab
{
public:
    explicit TQuantQuantumTab(TQuantFrame& frame);
    ~TQuantQuantumTab();

    QLabel* QuantsLabel = nullptr;
    QWidget* QuantPanel = nullptr;
    QWidget* PlayPanel = nullptr;
    TQuantPlayerControls PlayerControls; // on PlayPanel
    QTableWidget* QuantGrid = nullptr; // the page builds it on PlayPanel
    QMenu* QuantPopup = nullptr;
    std::unique_ptr<ControlTimer> PlayTimer; // the page makes it before Connect
    int PlayDirection = 0;
    TQuantReportControls Report; // ST: pairs of quanta, QT: quanta
    // The page's quantum picture (the ST page's is a pair) and the box it is painted in.
    std::unique_ptr<TQuantView> View;
    TPaintBox* Paint = nullptr;

    TQuantReportPanel& Reports() { return *m_reports; }
    TQuantPlayer& Player() { return *m_player; }

    // QuantPanel on the view area: the picture the page builds beside PlayPanel with the player
    // and the page's controls (`buildPicture` sets Paint, `buildControls` fills PlayPanel).
    void Build(const std::function<QWidget*()>& buildPicture, const std::function<void()>& buildControls);
    // The report list on its console with the page's names and hints of its buttons.
    void BuildReportList(const char* addName, const char* addHint, const char* delName, const char* delHint);
    // The player and the report list's handlers; after the page's widgets are built.
    void Connect();
    TQuantSubPage Describe(const char* title) const;

    void StopButtonClick();
    void PrevButtonClick();
    void NextButtonClick();
    void PlaySliderChange();
    void SelQuantCheckClick();
    void SelCompCheckClick();
    void FillReportList();
    void AddReportButtonClick();
    void ReportPanelResize();
    // The measuring tool on and off with Ctrl.
    void MeterKey(int key, bool pressed);

private:
    TQuantFrame& m_frame;
    std::unique_ptr<TQuantPlayer> m_player;
    std::unique_ptr<TQuantReportPanel> m_reports;
};

// The chart's popup of the correlation tab: the two axis menus, then the swap and report items.
struct TQuantCorrPopup
{
    QMenu* Menu = nullptr;
    QAction* Change = nullptr; // "Поменять оси местами"
    QAction* Report = nullptr; // "Добавить в отчет..."
};

// The correlation tab: the statistics grid beside the chart, the axes on the leading console, the
// console "Отчет" with the list of diagrams in the report, and the popup of the chart.
class TQuantCorrelationTab
{
public:
    explicit TQuantCorrelationTab(TQuantFrame& frame);
    ~TQuantCorrelationTab();

    QLabel* CorrLabel = nullptr;
    TQuantCorrAxis AxisX;
    TQuantCorrAxis AxisY;
    TQuantReportControls Regress; // the diagrams
    QWidget* CorrPanel = nullptr;
    QTableWidget* CorrGrid = nullptr;
    TQuantCorrPopup RegressPopup;
    bool Dirty = false; // computed again when the tab is next shown

    TCorrTab& Model() { return *m_model; }

    // The panel with the statistics grid on the view area.
    void BuildView();
    // The axes on the leading console, their combos `xTop` and `yTop` pixels down, with an item for
    // each caption (with its index as the item's data when `itemIds`), none selected.
    void BuildAxisCombos(QWidget* console, int xTop, int yTop, const QStringList& captions, bool itemIds);
    // The axes shown on the leading console while the tab is (`shown`), their combos and the grid
    // enabled only over quanta.
    void ShowAxisControls(bool shown, bool quanta);
    // The axis combos stretched to the leading console's width.
    void FitAxisCombos(int consoleWidth);
    // The diagram list on its console.
    void BuildReportList();
    // RegressPopup with the axis menus; the page may add items to the axes before Connect.
    void BuildPopup();
    // The chart, the model and the handlers; after the page's widgets are built.
    void Connect();
    TQuantSubPage Describe();

    void FillRegressList();
    void Rebuild();
    void RegressListClick();
    void AxisComboChange();
    // The axis menus' state from the combos.
    void RegressPopupPopup();
    // An item of an axis menu (its code; a negative code does nothing), the swap item.
    void AxisMenuClick(bool axisX, int code);
    void RegressPopupChangeClick();
    void RegressPanelResize();

private:
    TQuantFrame& m_frame;
    std::unique_ptr<TCorrTab> m_model;
};

// What the episode tabs of both pages do alike with the frame's episode table: the report flags
// toggled by the space key and by a click on a report check, and the repainting of a row. The page's
// tab fills the table and toggles its model's flags.
class TQuantEpisodesTab
{
public:
    virtual ~TQuantEpisodesTab() = default;

    // The table refilled from the page's episodes.
    virtual void Fill() = 0;
    // Repaints a row of the table; the current row shows light blue, rows without an episode grey.
    void PaintEpisodeRow(int row);
    // The space key on the report column toggles the flag of the current row's episode; true when
    // taken.
    bool EpisodeGridKeyDown(QKeyEvent* event);
    // A press on the table: the user's right button only opens the popup (the popup's own click
    // makes the row current), the left on a report check toggles it; true when taken.
    bool EpisodeGridMouseDown(QMouseEvent* event);
    // The popup's report item: the current row's episode in or out of the report.
    void ToggleCurrentReport();

protected:
    TQuantEpisodesTab(TQuantFrame& frame, int reportColumn);

    // The popup's items of an episode.
    struct TEpisodeItems
    {
        QAction* GoTo = nullptr;
        QAction* Report = nullptr; // "Включить в отчет"
    };

    QTableWidget* grid() const;
    // The table set up over the page's `count` episodes, its keys and presses going to
    // EpisodeGridKeyDown and EpisodeGridMouseDown; with `refillWhenEmpty` a table without episodes
    // is refilled as it is resized, so that its empty rows fill the new height.
    void connectGrid(std::function<int()> count, bool refillWhenEmpty);
    // Appends to `popup` the item that goes to the current row's episode (`goToText`, `goTo`) and
    // the report item, and opens the popup over the table, `prepare`d at the global point first.
    TEpisodeItems connectPopup(QMenu* popup, const QString& goToText, std::function<void()> goTo,
        std::function<void(const QPoint& global)> prepare);
    // The page's model toggles an episode's report flag; false when nothing changed.
    virtual bool toggleIncluded(int index) = 0;
    // An episode's report flag toggled: the table refilled and the page modified.
    void toggleReport(int index);
    // The popup's items of the current row's episode: enabled over one, the report item checked
    // while it is included.
    void syncEpisodeItems(QAction* goTo, QAction* report, bool episode, bool included) const;

private:
    TQuantFrame& m_quantFrame;
    int m_reportColumn;
};
