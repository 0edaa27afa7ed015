#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QFont>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "pages/corrview.h"
#include "pages/quanttabs.h"
#include "pages/rootframe.h"
#include "pages/streportlist.h"
#include "widgets/pagepieces/pagecontext.h"
#include "widgets/pagepieces/quantcontrols.h"
#include "widgets/pagepieces/quantpageparts.h"
#include "widgets/pagepieces/trendaveraging.h"

class QAction;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QTableWidget;
class ControlTimer;
class TCollapsePanel;
class TRecognize;
class TTabbedSet;
struct TQuantSpan;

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
    std::span<const char* const> TrendTitles; // the titles of the trend tab's kinds, one a kind
    bool St = false; // the ST page: its ST kinds draw around a zero line in millivolts
    bool FitTrendCaption = false; // the trend caption is cut short before the averaging
    TQuantReportList::TKind ReportKind = TQuantReportList::TKind::Pairs;
    TCorrPage CorrPage = TCorrPage::St;
    // The page's analysis of the study's results, and the closure told of its new results.
    void (TRecognize::*Analyze)() = nullptr;
    TFrameNotify TPageClosures::*Analyzed = nullptr;
    // The status tips of the correlation popup's axis menus and of its swap item.
    const char* AxisXTip = "";
    const char* AxisYTip = "";
    const char* SwapTip = "";
    // The hints of the player's boxes that select the current quantum and its averaged beats.
    const char* SelQuantHint = "";
    const char* SelCompHint = "";
};

// The frame that the ST and QT pages share around their four tabs (trends, episodes, quanta,
// correlation): the header and view area, the tab set and the consoles each tab shows, the report
// popup and the page protocol. The trend, quantum and correlation tabs are objects of their own
// (TQuantTrendsTab, TQuantQuantumTab, TQuantCorrelationTab) that the frame owns; a page builds its
// own consoles, episode grid and quantum picture, adds its controls to the tabs, describes its
// tabs (DescribeSubPages) and fills the hooks below; the frame does the rest alike for both.
//
// The context's study, settings, store and colours belong to the caller and outlive the page.
// User-interface thread only.
class TQuantFrame : public TPageFrame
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

    // ---- the frame's own widgets ----
    TTabbedSet* TabSet = nullptr;
    QTableWidget* EpisodeGrid = nullptr; // the page builds it (buildEpisodeView)
    QMenu* ReportPopup = nullptr; // of both report lists, acting on the one shown
    int ActiveTab = QuantTrendsPage;

    // ---- the tabs ----
    const TQuantSubPages& SubPages() const { return m_subPages; }
    TQuantTrendsTab& TrendsTab() { return m_trendsTab; }
    const TQuantTrendsTab& TrendsTab() const { return m_trendsTab; }
    TQuantQuantumTab& QuantumTab() { return m_quantumTab; }
    const TQuantQuantumTab& QuantumTab() const { return m_quantumTab; }
    TQuantCorrelationTab& CorrelationTab() { return m_correlationTab; }
    const TQuantCorrelationTab& CorrelationTab() const { return m_correlationTab; }
    void TabSetChange();
    // The consoles of a tab shown, the others hidden, the leading console arranged for it.
    void ArrangeControlPanels(int tab);
    void LayoutHeader();
    void ShowCurrentQuantClick();
    virtual void TrendsPanelResize();
    void ViewPanelResize();

    // The columns filled per trend kind by the last computation.
    std::vector<int> TrendCounts;

    // ---- what the page fills ----
    // The trend series computed again over the grid's averaging and shown.
    void ComputeTrends();
    virtual void FillEpisodeGrid() = 0;
    virtual void UpdateQuantum() = 0;
    virtual void PlayPanelResize() = 0;
    // The measuring tool on and off with Ctrl, from the main window's keys.
    void CtrlKeyDown(int key, Qt::KeyboardModifiers shift);
    void CtrlKeyUp(int key);

protected:
    TQuantFrame(const TPageContext& context, QWidget* parent, TOptions options, const TQuantPageTraits& traits);

    // ---- what the page builds and describes ----
    // The page's episode grid on the view area.
    virtual void buildEpisodeView() = 0;
    // The page's quantum picture on QuantPanel (the quantum tab's Paint in it); the widget that takes the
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
    // Whether the results of the page's analysis are stale.
    virtual bool analysisDirty() const = 0;
    // The page's controls into the store, as the page is left.
    virtual void writeControls() = 0;
    // What Rebuild refills before the trends (the ST page's dynamics list).
    virtual void refillBeforeTrends() { }
    // The quanta of the page's list, the trend tab's closures and the span of the current quantum.
    virtual int quantCount() const = 0;
    virtual double trendUnitsPerMv() const = 0;
    virtual std::int32_t quantToShowAt(std::int32_t position) const = 0;
    virtual double corrUnitsPerMv() const = 0;
    virtual std::optional<TQuantSpan> currentQuantSpan() const = 0;
    // The page's trend model fills the series of an averaging and TrendCounts; the samples per
    // column.
    virtual int computeTrendSeries(TTrendAveraging averaging) = 0;
    // Which measures the trend grid shows (QuantTrendRows' `visual`); all of them unless the page
    // says otherwise.
    virtual int trendVisual() const { return 0; }
    // A step of the player; the selection of the current quantum (or its averaged beats) on the ECG.
    virtual void stepQuantum(int direction) = 0;
    virtual void selectOnEcg(QCheckBox* box, bool averagedOnly) = 0;

    // The four tabs as both pages have them, under the page's titles of the first three; the episode
    // tab shows no console and recomputes nothing until the page says otherwise.
    TQuantSubPages standardSubPages(const char* trends, const char* episodes, const char* quanta);

    // ---- the shared parts of the construction ----
    // The header's captions, the tabs' views on the view area and the scroll bar.
    void buildViews(
        const char* trendCaption, const char* trendName, const char* quantsCaption, const char* corrCaption);
    // The control column's font (the view's, not bold), set on the column and given back.
    QFont plainControlFont();
    // The report lists on the quantum tab's console (the page's names and hints for its items) and
    // the correlation tab's.
    void buildReportLists(const char* addName, const char* addHint, const char* delName, const char* delHint);
    // The tab set under the view area.
    void buildTabSet(const QFont& font);
    // The trend, quantum and correlation popups.
    void buildPopups();
    // The tabs' handlers, the report popup, the tabs' descriptions; the last step of a page's
    // construction.
    void finishBuilding();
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
    // What computeTrendSeries does with the page's trend model (TStTrends, TQtTrends).
    template <class TModel> int computeTrendSeriesWith(const TModel& model, TTrendAveraging averaging)
    {
        const auto counts
            = model.ComputeTrends(m_trendsTab.Painters().template SeriesArray<TModel::Count>(), averaging);
        TrendCounts.assign(counts.begin(), counts.end());
        return model.SamplesPerColumn(averaging);
    }
    void showSpan(const std::optional<TQuantSpan>& span);
    void focusControl();
    bool hasBeats() const;
    void notifyModified();

    bool eventFilter(QObject* watched, QEvent* event) override;

    TOptions m_options;
    TQuantPageTraits m_traits;

private:
    friend class TQuantTrendsTab;
    friend class TQuantQuantumTab;
    friend class TQuantCorrelationTab;
    friend class TQuantEpisodesTab;

    // Runs the page's analysis under the wait cursor and tells of its results.
    void analyze();
    void showSubPage(int tab);
    void resizeConsole(QObject* watched);
    // The episodes' columns scaled to the table's width, none narrower than its title.
    void fitEpisodeColumns();

    TQuantTrendsTab m_trendsTab { *this };
    TQuantQuantumTab m_quantumTab { *this };
    TQuantCorrelationTab m_correlationTab { *this };
    TQuantSubPages m_subPages;
};

// A caption of the page with its object name.
QLabel* MakeQuantLabel(QWidget* parent, const char* text, const char* name);
