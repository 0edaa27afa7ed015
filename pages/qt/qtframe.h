#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QPoint>

#include "pages/qt/qtepisodes.h"
#include "pages/qt/qtmodel.h"
#include "pages/qt/qtsettings.h"
#include "pages/quanttrendgrid.h"
#include "pages/rootframe.h"
#include "widgets/pagepieces/pagecontext.h"
#include "widgets/pagepieces/quantpageparts.h"

class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QListWidget;
class QMenu;
class QMouseEvent;
class QScrollBar;
class QTableWidget;
class QToolButton;
class ControlTimer;
class TAtomView;
class TCollapsePanel;
class TNumericEdit;
class TPaintBox;
class TQuantView;
class TSlider;
class TTabbedSet;
class TTrendDesc;
class TTrendView;
class TVioTrendGrid;
struct TQuantFrameViews;
struct TAtomItem;
struct TProfileV27;
class QListWidgetItem;
class TQtQuanta;
class TQuantPlayer;
class TQuantReportPanel;
class TCorrTab;
struct QTQuant;
namespace gui {
class TChartWidget;
}

// What the QT page may take from its caller besides the context.
struct TQtPageOptions
{
    // The timers of the page (the player and the focus); tests pass fake clocks.
    std::function<std::unique_ptr<ControlTimer>()> MakeTimer;
};

// The QT page "Интервал QT" of the main window's upper page control, the twin of the ST page: the
// QT analysis of the open study in four tabs (trends, QT dynamics episodes with their statistics,
// the current quantum with its player, the correlation of quantum parameters), with the leads of
// the analysis and the long and short QT thresholds in the panel "Характеристики QT" that leads
// the control column. It has no etalon. The rules live in TQtPageState; this widget shows its
// state, runs the QT analysis in Rebuild while the study asks for it, and forwards the user's
// actions.
//
// The context's study, settings, store and colours belong to the caller and outlive the page.
// User-interface thread only.
class TQtFrame : public TRootFrame
{
    Q_OBJECT

public:
    using TOptions = TQtPageOptions;

    static constexpr int TrendCount = 11;

    explicit TQtFrame(const TPageContext& context, QWidget* parent = nullptr, TOptions options = {});
    ~TQtFrame() override;

    TQtPageState& State() { return m_state; }

    // ---- the page protocol ----
    void PositionChanged() override;
    void ActiveChanged() override;
    void Initialize() override;
    void RestoreLayout() override;
    void SaveState() override;
    void Rebuild() override;
    void ApplyColors(TTabSheet* sheet) override;
    void Update() override;
    // "Характеристики QT", TrendsPanel, RegressPanel, ReportPanel, DetailsPanel.
    QList<TCollapsePanel*> CollapsiblePanels() const override;

    // ---- components ----
    TTabbedSet* TabSet = nullptr;
    TCollapsePanel* QtPanel = nullptr; // "Характеристики QT"
    QLabel* LeadsLabel = nullptr;
    QListWidget* LeadsCheck = nullptr;
    QLabel* QtMaxLabel = nullptr;
    TNumericEdit* QtMaxEdit = nullptr;
    QLabel* QtMinLabel = nullptr;
    TNumericEdit* QtMinEdit = nullptr;
    QLabel* AxisXLabel = nullptr;
    QComboBox* AxisXCombo = nullptr;
    QLabel* AxisYLabel = nullptr;
    QComboBox* AxisYCombo = nullptr;
    TCollapsePanel* TrendsPanel = nullptr;
    QLabel* VisualLabel = nullptr;
    QComboBox* VisualCombo = nullptr;
    QLabel* MeanLabel = nullptr;
    QComboBox* MeanCombo = nullptr;
    TNumericEdit* MeanEdit = nullptr;
    QLabel* SecsLabel = nullptr;
    QLabel* ScaleLabel = nullptr;
    TSlider* ScaleSlider = nullptr;
    QCheckBox* FixHrtCheck = nullptr;
    TCollapsePanel* RegressPanel = nullptr;
    QListWidget* RegressList = nullptr;
    QToolButton* AddRegressButton = nullptr;
    QToolButton* DelRegressButton = nullptr;
    TCollapsePanel* ReportPanel = nullptr;
    QListWidget* ReportList = nullptr;
    QToolButton* AddQuantButton = nullptr;
    QToolButton* DelQuantButton = nullptr;
    TCollapsePanel* DetailsPanel = nullptr;
    QTableWidget* DetailsGrid = nullptr;
    QLabel* TrendsLabel = nullptr;
    QLabel* QuantsLabel = nullptr;
    QLabel* CorrLabel = nullptr;
    QLabel* MeansTitle = nullptr;
    QLabel* MeansLabel = nullptr;
    TVioTrendGrid* TrendGrid = nullptr;
    QTableWidget* EpisodeGrid = nullptr;
    QWidget* QuantPanel = nullptr;
    TPaintBox* QuantPaint = nullptr;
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
    QCheckBox* ShowMarkCheck = nullptr;
    QTableWidget* QuantGrid = nullptr;
    QWidget* CorrPanel = nullptr;
    QTableWidget* CorrGrid = nullptr;
    QWidget* ScrollPanel = nullptr;
    QScrollBar* ScrollBar = nullptr;
    std::unique_ptr<ControlTimer> PlayTimer;
    std::unique_ptr<ControlTimer> FocusTimer;
    QMenu* TrendPopup = nullptr;
    QMenu* QuantPopup = nullptr;
    QAction* QuantPopupView3D = nullptr; // "Просмотр в 3D виде"
    QAction* QuantPopupGoto = nullptr; // "Показать текущий квант"
    QAction* QuantPopupAddReport = nullptr;
    QMenu* RegressPopup = nullptr;
    QMenu* RegressPopupAxisX = nullptr;
    QMenu* RegressPopupAxisY = nullptr;

    // ---- fields ----
    int ActiveTab = 0;
    bool CorrDirty = false;
    int PlayDirection = 0;
    std::array<int, TrendCount> TrendCounts {};
    TTrendView* TrendView() const { return m_painters.TrendView.get(); }
    TAtomView* AtomView() const { return m_painters.AtomView.get(); }
    TQuantView* QuantView() const { return m_quantView.get(); }
    const TTrendDesc* Trend(int kind) const;

    // ---- tabs, panels and header ----
    void TabSetChange();
    void ArrangeControlPanels(int tab);
    void LayoutHeader();
    void StopButtonClick();
    void ShowCurrentQuantClick();

    // ---- resizing ----
    void QtPanelResize();
    void TrendsPanelResize();
    void RegressPanelResize();
    void ReportPanelResize();
    void DetailsPanelResize();
    void ScrollPanelResize();
    void ViewPanelResize();

    // ---- what the other tabs fill ----
    void ComputeTrends();
    void FillEpisodeGrid();
    void UpdateQuantum();
    void FillReportList();
    void FillRegressList();
    void RebuildCorrelation();
    void QuantTrendValue(int index, int kind, TAtomItem& item) const;

    // ---- the quantum tab, the leads and the popups ----
    TQtQuanta& Quanta();
    QMenu* TrendPopupLeads = nullptr; // "Анализ по отведениям" of each popup
    QMenu* TrendPopupVisual = nullptr; // "Отображение трендов"
    QMenu* TrendPopupMeans = nullptr; // "Усреднение трендов"
    QAction* TrendPopupFixHrt = nullptr;
    QMenu* RegressPopupLeads = nullptr;
    QAction* RegressPopupSwap = nullptr;
    QAction* RegressPopupAddReport = nullptr;
    QMenu* QuantPopupLeads = nullptr;
    void PrevButtonClick();
    void NextButtonClick();
    void PlaySliderChange();
    void SelQuantCheckClick();
    void SelCompCheckClick();
    void FocusTimerTimer();
    void QuantPaintMouseDown(Qt::MouseButton button, int x, int y);
    void QuantPaintMouseMove(Qt::MouseButtons buttons, int x, int y);
    void QuantPaintMouseUp(Qt::MouseButton button, int x, int y);
    // The measuring tool on and off with Ctrl, from the main window's keys.
    void CtrlKeyDown(int key, Qt::KeyboardModifiers shift);
    void CtrlKeyUp(int key);
    void MainKeyDown(QKeyEvent* event) override;
    void MainKeyUp(QKeyEvent* event) override;
    void LeadsCheckClickCheck(QListWidgetItem* item);
    void PopupLeadsClick(QMenu* menu, QAction* action);
    void TrendPopupPopup();
    void TrendPopupVisualClick(int index);
    void TrendPopupMeansClick(int index);
    void TrendPopupFixHrtClick();
    void RegressPopupPopup();
    void PlayPanelResize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    TQuantFrameViews views() const;
    void buildViews();
    void buildQuantPanel();
    void buildMenus();
    void readControls();
    TQtControls currentControls() const;
    void focusControl();
    bool hasBeats() const;
    // The quantum tab (qtframequanta.cpp).
    void connectQuantTab();
    void buildQuantPopups();
    void showQuantum();
    void stepQuantum(int direction);
    void selectOnEcg(QCheckBox* box, bool averagedOnly);
    void storeLeads(std::array<bool, 3>& states, int clicked);
    QMenu* addLeadsMenu(QMenu* popup, QAction* before);
    void syncLeadsMenu(QMenu* menu);

    TPageContext m_context;
    TResearch& m_study;
    TOptions m_options;
    TQtPageState m_state;
    TQuantTrendPainters m_painters { TrendCount };
    std::unique_ptr<TQuantView> m_quantView;

    // ---- the significant-dynamics tab and the statistics (qtframeepisodes.cpp) ----
public:
    QMenu* EpisodePopup = nullptr;
    QAction* EpisodePopupGoMax = nullptr; // "Показать экстремум"
    QAction* EpisodePopupReport = nullptr; // "Включить в отчет"
    TQtEpisodes& Episodes() { return m_episodes; }
    // The long and short QT thresholds while typed, and when an edit is left.
    void QtLevelsEditChange();
    void QtLevelsEditExit(TNumericEdit* edit);
    // Repaints a row of EpisodeGrid; the current row shows light blue, rows without an episode grey.
    void PaintEpisodeRow(int row);
    void EpisodeGridSelectCell(int row);
    bool EpisodeGridKeyDown(QKeyEvent* event);
    bool EpisodeGridMouseDown(QMouseEvent* event);
    // Makes the row under the popup point current (an emulated click) and sets up the items.
    void EpisodePopupPopup(const QPoint& globalPos);
    void EpisodePopupGoMaxClick();
    void EpisodePopupReportClick();
    void DetailsGridMouseMove(const QPoint& at);
    void DetailsGridMouseDown(const QPoint& at);

private:
    void buildEpisodeTab();
    void fillEpisodeGrid();
    void resetEpisodeSelection();
    void toggleEpisodeReport(int index);
    void selectEpisodeQuietly(int index);

    TQtEpisodes m_episodes { m_study };
    TQtEpisodes::TDetails m_details;
    std::unique_ptr<TQtQuanta> m_quanta;
    TQuantPlayerControls m_playerControls; // as built, for the player
    std::unique_ptr<TQuantPlayer> m_player;

    // ---- the report lists and the correlation tab (qtframecorr.cpp) ----
public:
    QWidget* InfoPanel = nullptr;
    QWidget* ChartPanel = nullptr;
    gui::TChartWidget* CorrChart = nullptr;
    QMenu* ReportPopup = nullptr;
    TQuantReportPanel& ReportPanelModel() { return *m_reportPanel; }
    TCorrTab& CorrTab() { return *m_corrTab; }
    void AddQuantButtonClick();
    void DelQuantButtonClick();
    void ReportListClick();
    void ReportPopupDelAllClick();
    void AddRegressButtonClick();
    void DelRegressButtonClick();
    void RegressListClick();
    void AxisComboChange();
    void RegressPopupAxisXClick(int tag);
    void RegressPopupAxisYClick(int tag);
    void RegressPopupChangeClick();
    void RegressPopupReportClick();
    void CorrChartMouseMove(const QPoint& at);
    void CorrChartClick(const QPoint& at);
    void InfoPanelResize();
    // The correlation values of the QT quanta (shared with the correlation report).
    std::int32_t CorrValue(const QTQuant& quant, int code) const;
    static std::string CorrParamName(int code);
    static std::string CorrParamShortName(int code);

private:
    void buildReportTabs();
    std::unique_ptr<TQuantReportPanel> m_reportPanel;
    std::unique_ptr<TCorrTab> m_corrTab;
    // ---- the trend tab (qtframetrends.cpp) ----
public:
    // The columns and samples per column of the averaging the controls choose.
    int TrendColumnCount() const;
    int SamplesPerColumn() const;
    void MeanControlsChange();
    void ScaleSliderChange();
    void FixHrtCheckClick();
    void ScrollBarChange();
    // VisualCombo and the popup's "Отображение трендов" items: the rows of the other measures.
    void VisualComboChange();
    TQuantTrendGrid& TrendTab() { return *m_trendTab; }

private:
    void buildTrendTab();

    std::unique_ptr<TQuantTrendGrid> m_trendTab;
};
