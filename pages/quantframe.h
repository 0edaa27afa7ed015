#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QFont>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "pages/corrview.h"
#include "pages/quanttrendgrid.h"
#include "pages/rootframe.h"
#include "pages/streportlist.h"
#include "widgets/pagepieces/pagecontext.h"
#include "widgets/pagepieces/quantcontrols.h"
#include "widgets/pagepieces/quantpageparts.h"

class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QListWidget;
class QMenu;
class QScrollBar;
class QTableWidget;
class QToolButton;
class ControlTimer;
class TAtomView;
class TCollapsePanel;
class TCorrTab;
class TNumericEdit;
class TPaintBox;
class TQuantPlayer;
class TQuantReportPanel;
class TQuantView;
class TResearch;
class TSlider;
class TTabbedSet;
class TTrendDesc;
class TTrendView;
class TVioTrendGrid;
struct TQuantSpan;
namespace gui {
class TChartWidget;
}

// What a quantum page may take from its caller besides the context.
struct TQuantPageOptions
{
    // The timers of the page (the player and the page's own); tests pass fake clocks.
    std::function<std::unique_ptr<ControlTimer>()> MakeTimer;
};

// The four tabs of a quantum page, in their order on the tab set.
enum TQuantSubPageId
{
    QuantTrendsPage, // the trends of the heart rate and the page's measures
    QuantEpisodesPage, // the significant dynamics
    QuantQuantaPage, // the current quantum with its player
    QuantCorrPage, // the correlation of quantum parameters
    QuantSubPageCount
};

// One tab of a quantum page as the frame shows it: everything that changes when the tab set turns
// to it. The page describes its four tabs once (DescribeSubPages); the frame reads nothing else.
struct TQuantSubPage
{
    QString Title; // the tab's caption under the view
    QList<QWidget*> Views; // what the view area shows
    QList<QWidget*> Captions; // the header's captions; none: the header hides
    QList<TCollapsePanel*> Consoles; // the consoles shown under the leading one
    bool AxisControls = false; // the leading console shows the correlation axes
    QWidget* Focus = nullptr; // what takes the focus on the tab
    std::function<void()> Recompute; // brings the tab's view up to date as it is shown; may be empty
};
using TQuantSubPages = std::array<TQuantSubPage, QuantSubPageCount>;

// What differs between the quantum pages besides their widgets.
struct TQuantPageTraits
{
    const char* Name = ""; // the page's object name
    const char* EpisodeGridName = ""; // the key of the episode grid's stored column widths
    int TrendCount = 0; // the kinds of the trend tab
    bool St = false; // the ST page: its ST kinds draw around a zero line in millivolts
    bool FitTrendCaption = false; // the trend caption is cut short before the averaging
    TQuantReportList::TKind ReportKind = TQuantReportList::TKind::Pairs;
    TCorrPage CorrPage = TCorrPage::St;
    // The status tips of the correlation popup's axis menus and of its swap item.
    const char* AxisXTip = "";
    const char* AxisYTip = "";
    const char* SwapTip = "";
    // The hints of the player's boxes that select the current quantum and its averaged beats.
    const char* SelQuantHint = "";
    const char* SelCompHint = "";
};

// The frame that the ST and QT pages share around their four tabs (trends, episodes, quanta,
// correlation): the header and view area, the tab set and the consoles each tab shows, the trend
// grid with its averaging, the quantum player and measuring tool, the report lists and the
// correlation tab. A page builds its own consoles, episode grid and quantum panel, describes its
// tabs (DescribeSubPages) and fills the hooks below; the frame does the rest alike for both.
//
// The context's study, settings, store and colours belong to the caller and outlive the page.
// User-interface thread only.
class TQuantFrame : public TRootFrame
{
public:
    using TOptions = TQuantPageOptions;

    ~TQuantFrame() override;

    // ---- the page protocol ----
    void PositionChanged() override;
    void ActiveChanged() override;
    void RestoreLayout() override;
    void SaveState() override;
    void Rebuild() override;
    void ApplyColors(TTabSheet* sheet) override;
    void MainKeyDown(QKeyEvent* event) override;
    void MainKeyUp(QKeyEvent* event) override;

    // ---- the widgets both pages have ----
    TTabbedSet* TabSet = nullptr;
    QLabel* AxisXLabel = nullptr;
    QComboBox* AxisXCombo = nullptr;
    QLabel* AxisYLabel = nullptr;
    QComboBox* AxisYCombo = nullptr;
    TCollapsePanel* TrendsPanel = nullptr;
    QLabel* MeanLabel = nullptr;
    QComboBox* MeanCombo = nullptr;
    TNumericEdit* MeanEdit = nullptr;
    QLabel* SecsLabel = nullptr;
    QLabel* ScaleLabel = nullptr;
    TSlider* ScaleSlider = nullptr;
    QCheckBox* FixHrtCheck = nullptr;
    TCollapsePanel* ReportPanel = nullptr;
    QListWidget* ReportList = nullptr;
    QToolButton* AddReportButton = nullptr; // ST: a pair of quanta, QT: a quantum
    QToolButton* DelReportButton = nullptr;
    TCollapsePanel* RegressPanel = nullptr;
    QListWidget* RegressList = nullptr;
    QToolButton* AddRegressButton = nullptr;
    QToolButton* DelRegressButton = nullptr;
    QLabel* TrendLabel = nullptr;
    QLabel* QuantsLabel = nullptr;
    QLabel* CorrLabel = nullptr;
    QLabel* MeansTitle = nullptr;
    QLabel* MeansLabel = nullptr;
    TVioTrendGrid* TrendGrid = nullptr;
    QTableWidget* EpisodeGrid = nullptr;
    QWidget* QuantPanel = nullptr;
    QWidget* PlayPanel = nullptr;
    QToolButton* RewindButton = nullptr;
    QToolButton* PrevButton = nullptr;
    QToolButton* StopButton = nullptr;
    QToolButton* NextButton = nullptr;
    QToolButton* ForwardButton = nullptr;
    QLabel* PlayLabel = nullptr;
    TSlider* PlaySlider = nullptr;
    QCheckBox* SelQuantCheck = nullptr;
    QCheckBox* SelCompCheck = nullptr;
    QTableWidget* QuantGrid = nullptr;
    QWidget* CorrPanel = nullptr;
    QTableWidget* CorrGrid = nullptr;
    QWidget* ScrollPanel = nullptr;
    QScrollBar* ScrollBar = nullptr;
    QWidget* InfoPanel = nullptr;
    QWidget* ChartPanel = nullptr;
    gui::TChartWidget* CorrChart = nullptr;
    std::unique_ptr<ControlTimer> PlayTimer;
    QMenu* TrendPopup = nullptr;
    QMenu* PopupMeans = nullptr; // "Усреднение трендов" of TrendPopup
    QAction* PopupFixHrt = nullptr; // "Зафиксировать тренд ЧСС" of TrendPopup
    QMenu* QuantPopup = nullptr;
    QMenu* RegressPopup = nullptr;
    QMenu* RegressPopupAxisX = nullptr;
    QMenu* RegressPopupAxisY = nullptr;
    QAction* RegressPopupChange = nullptr; // "Поменять оси местами"
    QAction* RegressPopupReport = nullptr; // "Добавить в отчет..."
    QMenu* ReportPopup = nullptr;

    // ---- fields ----
    int ActiveTab = QuantTrendsPage;
    bool CorrDirty = false;
    int PlayDirection = 0;
    TTrendView* TrendView() const { return m_painters.TrendView.get(); }
    TAtomView* AtomView() const { return m_painters.AtomView.get(); }
    const TTrendDesc* Trend(int kind) const { return m_painters.Series(kind); }
    const TQuantSubPages& SubPages() const { return m_subPages; }
    TQuantTrendGrid& TrendTab() { return *m_trendTab; }
    TQuantReportPanel& ReportPanelModel() { return *m_reportPanel; }
    TCorrTab& CorrTab() { return *m_corrTab; }

    // ---- tabs, consoles and header ----
    void TabSetChange();
    // The consoles of a tab shown, the others hidden, the leading console arranged for it.
    void ArrangeControlPanels(int tab);
    void LayoutHeader();
    void ShowCurrentQuantClick();

    // ---- resizing ----
    virtual void TrendsPanelResize();
    void ReportPanelResize();
    void RegressPanelResize();
    void ScrollPanelResize();
    void ViewPanelResize();

    // ---- the trend tab ----
    virtual void ComputeTrends() = 0;
    // The columns and samples per column of the averaging the controls choose.
    int TrendColumnCount() const;
    int SamplesPerColumn() const;
    void MeanControlsChange();
    void ScaleSliderChange();
    void FixHrtCheckClick();
    void ScrollBarChange();
    // An averaging item of TrendPopup (MeanCombo's items 0-3).
    void PopupMeansClick(int index);

    // ---- the episode and quantum tabs ----
    virtual void FillEpisodeGrid() = 0;
    virtual void UpdateQuantum() = 0;
    virtual void PlayPanelResize() = 0;
    void StopButtonClick();
    void PrevButtonClick();
    void NextButtonClick();
    void PlaySliderChange();
    void SelQuantCheckClick();
    void SelCompCheckClick();
    // The measuring tool on and off with Ctrl, from the main window's keys.
    void CtrlKeyDown(int key, Qt::KeyboardModifiers shift);
    void CtrlKeyUp(int key);

    // ---- the report lists and the correlation tab ----
    void FillReportList();
    void AddReportButtonClick();
    void DelReportButtonClick();
    void ReportListClick();
    void ReportPopupDelAllClick();
    void FillRegressList();
    void RebuildCorrelation();
    void AddRegressButtonClick();
    void DelRegressButtonClick();
    void RegressListClick();
    void AxisComboChange();
    virtual void RegressPopupPopup();
    void RegressPopupAxisXClick(int tag);
    void RegressPopupAxisYClick(int tag);
    void RegressPopupChangeClick();
    void RegressPopupReportClick();
    void CorrChartMouseMove(const QPoint& at);
    void CorrChartClick(const QPoint& at);
    void InfoPanelResize();

protected:
    TQuantFrame(const TPageContext& context, QWidget* parent, TOptions options, const TQuantPageTraits& traits);

    // ---- what the page builds and describes ----
    // The page's episode grid on the view area.
    virtual void buildEpisodeView() = 0;
    // The page's quantum picture on QuantPanel (m_quantPaint in it); the widget that takes the
    // panel's width beside PlayPanel.
    virtual QWidget* buildQuantPicture() = 0;
    // The page's controls on PlayPanel under the player, QuantGrid among them.
    virtual void buildPlayControls() = 0;
    // The page's four tabs; asked once, at the end of the page's construction (finishBuilding).
    virtual TQuantSubPages DescribeSubPages() = 0;
    // The leading console's controls for a tab: the thresholds, or the correlation axes.
    virtual void arrangeLeadingConsole(int tab, bool axisControls) = 0;
    // A console's resize other than the shared ones; false when it is none of the page's.
    virtual bool resizeOwnConsole(QObject* watched) = 0;
    // The analysis of the page: whether its results are stale, and running it.
    virtual bool analysisDirty() const = 0;
    virtual void analyze() = 0;
    // The page's controls into the store, as the page is left.
    virtual void writeControls() = 0;
    // What Rebuild refills before the trends (the ST page's dynamics list).
    virtual void refillBeforeTrends() { }
    // The quanta of the page's list, the trend tab's closures and the span of the current quantum.
    virtual int quantCount() const = 0;
    virtual QString trendTitle(int kind) const = 0;
    virtual double trendUnitsPerMv() const = 0;
    virtual std::int32_t quantToShowAt(std::int32_t position) const = 0;
    virtual double corrUnitsPerMv() const = 0;
    virtual std::optional<TQuantSpan> currentQuantSpan() const = 0;
    // A step of the player; the selection of the current quantum (or its averaged beats) on the ECG.
    virtual void stepQuantum(int direction) = 0;
    virtual void selectOnEcg(QCheckBox* box, bool averagedOnly) = 0;

    // The four tabs as both pages have them, under the page's titles of the first three; the episode
    // tab shows no console and recomputes nothing until the page says otherwise.
    TQuantSubPages standardSubPages(const char* trends, const char* episodes, const char* quanta);

    // ---- the shared parts of the construction ----
    // The header, trend grid, episode grid, quantum panel, correlation panel and scroll bar.
    void buildViews(
        const char* trendCaption, const char* trendName, const char* quantsCaption, const char* corrCaption);
    // The control column's font (the view's, not bold), set on the column and given back.
    QFont plainControlFont();
    // The correlation axes on the leading console, their combos `xTop` and `yTop` pixels down, with
    // an item for each caption (with its index as the item's data when `itemIds`), none selected.
    void buildAxisCombos(QWidget* console, int xTop, int yTop, const QStringList& captions, bool itemIds);
    // The trend parameters on TrendsPanel, `top` pixels down.
    void buildTrendParams(int top);
    // The report lists on ReportPanel (the page's names and hints for its items) and RegressPanel.
    void buildReportLists(const char* addName, const char* addHint, const char* delName, const char* delHint);
    // The tab set under the view area.
    void buildTabSet(const QFont& font);
    // The quantum tab's panel: the page's picture beside PlayPanel with the player and the page's
    // controls.
    void buildQuantPanel();
    // TrendPopup (with the page's items before the averaging), QuantPopup and RegressPopup with its axes.
    void buildPopups();
    // The averaging and fixed-row items of TrendPopup; with `separated` a separator before each.
    void buildTrendPopupMeans(bool separated);
    // The trend grid's handlers, the player, the report lists and the correlation tab, the tabs'
    // descriptions; the last step of a page's construction.
    void finishBuilding();
    // The averaging items of TrendPopup checked as MeanCombo, FixHrt as the check box.
    void syncTrendPopupMeans();
    // Everything a study with beats enables (and the page's own controls), the report lists filled
    // or emptied.
    void enableForStudy(bool beats, std::initializer_list<QWidget*> own);
    // Turns to the first tab quietly, then as a click.
    void showFirstTab();
    // The end of Update: rebuilt now when shown, later otherwise; the trend grid on its first row.
    void finishUpdate();
    // The stored states of the controls both pages have into the controls, and back; `view3D` is
    // the page's "Просмотр в 3D виде" item, the axes are the page's own.
    void showStoredControls(const TQuantControlsHead& stored, QAction* view3D);
    void takeShownControls(TQuantControlsHead& shown, const QAction* view3D) const;
    // What Initialize does alike: the scroll bar's height, the trend rows' height from the scale,
    // the consoles quick to collapse until RestoreLayout.
    void prepareLayout();
    // The painters of the trend tab over the study's time base, with the page's per-quantum values.
    void createPainters(int measureKind, int measureMax, std::function<void(int, int, TAtomItem&)> value);
    std::unique_ptr<ControlTimer> makeTimer() const;
    void showSpan(const std::optional<TQuantSpan>& span);
    void focusControl();
    bool hasBeats() const;
    void notifyModified();
    TQuantView* quantView() const { return m_quantView.get(); }

    bool eventFilter(QObject* watched, QEvent* event) override;

    TPageContext m_context;
    TResearch& m_study;
    TOptions m_options;
    TQuantPageTraits m_traits;
    TQuantTrendPainters m_painters;
    std::unique_ptr<TQuantView> m_quantView; // the page's quantum picture (the ST page's is a pair)
    TPaintBox* m_quantPaint = nullptr; // the box it is painted in
    TQuantPlayerControls m_playerControls; // as built, for the player
    std::unique_ptr<TQuantPlayer> m_player;

private:
    void showSubPage(int tab);
    void resizeConsole(QObject* watched);

    TQuantSubPages m_subPages;
    std::unique_ptr<TQuantTrendGrid> m_trendTab;
    std::unique_ptr<TQuantReportPanel> m_reportPanel;
    std::unique_ptr<TCorrTab> m_corrTab;
};

// A caption of the page with its object name.
QLabel* MakeQuantLabel(QWidget* parent, const char* text, const char* name);
// Runs a page's analysis under the wait cursor, the screen painted first.
void AnalyzeUnderWaitCursor(const std::function<void()>& analyze);
