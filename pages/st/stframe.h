#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPoint>
#include <QString>

#include "pages/quanttrendgrid.h"
#include "pages/rootframe.h"
#include "pages/st/stepisodes.h"
#include "pages/st/stmodel.h"
#include "pages/st/stsettings.h"
#include "widgets/pagepieces/pagecontext.h"
#include "widgets/pagepieces/quantpageparts.h"

class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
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
class TPairView;
class TQuantPlayer;
class TSlider;
class TStQuanta;
class TTabbedSet;
class TTrendDesc;
class TTrendView;
class TVioTrendGrid;
class TQuantReportPanel;
class TCorrTab;
struct TQuantFrameViews;
struct TAtomItem;
namespace gui {
class TChartWidget;
}
struct TProfileV27;

// What the ST page may take from its caller besides the context.
struct TStPageOptions
{
    // The timers of the page (the panel animation's end and the player); tests pass fake clocks.
    std::function<std::unique_ptr<ControlTimer>()> MakeTimer;
};

// The ST-segment page "Сегмент ST" of the main window's upper page control: the ST analysis of the
// open study in four tabs (trends, significant ST dynamics, the quanta with their player, the
// correlation of quantum parameters), with the etalon and threshold controls in the panel
// "Динамика ST" that leads the control column. The rules live in TStPageState; this widget shows
// its state, runs the ST analysis in Rebuild while the study asks for it, and forwards the user's
// actions.
//
// The context's study, settings, store and colours and the profile belong to the caller and
// outlive the page. The main window calls SetCurrentAsEtalon for the ECG page's etalon command.
// User-interface thread only.
class TStFrame : public TRootFrame
{
    Q_OBJECT

public:
    using TOptions = TStPageOptions;

    static constexpr int TrendCount = 7;

    explicit TStFrame(const TPageContext& context, QWidget* parent = nullptr, TOptions options = {});
    ~TStFrame() override;

    TStPageState& State() { return m_state; }
    const TStPageState& State() const { return m_state; }

    // ---- the page protocol ----
    void PositionChanged() override;
    void ActiveChanged() override;
    void Initialize() override;
    void RestoreLayout() override;
    void SaveState() override;
    void Rebuild() override;
    void ApplyColors(TTabSheet* sheet) override;
    void Update() override;
    // DeflexPanel, TrendsPanel, ReportPanel, RegressPanel.
    QList<TCollapsePanel*> CollapsiblePanels() const override;

    // ---- called from outside the page ----
    // Takes the quantum at the sample as the fixed etalon; a quantum averaged from fewer than 4
    // beats in a row (or no quantum there) is refused with a message and nothing changes.
    void SetCurrentAsEtalon(std::int32_t sample);
    // The episode row of the current position (the significant-dynamics tab fills it).
    void SyncEpisodeRow();

    // ---- components ----
    TTabbedSet* TabSet = nullptr;
    TCollapsePanel* DeflexPanel = nullptr;
    QTableWidget* DeflexList = nullptr;
    QLabel* SelEtalLabel = nullptr;
    QComboBox* EtalonCombo = nullptr;
    QLabel* ElevatLabel = nullptr;
    TNumericEdit* ElevatEdit = nullptr;
    QLabel* DepressLabel = nullptr;
    TNumericEdit* DepressEdit = nullptr;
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
    QToolButton* AddPairButton = nullptr;
    QToolButton* DelPairButton = nullptr;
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
    QTableWidget* DeflexGrid = nullptr;
    QWidget* QuantPanel = nullptr;
    QWidget* PairPanel = nullptr;
    TPaintBox* PairPaint = nullptr;
    QWidget* PlayPanel = nullptr;
    QToolButton* RewindButton = nullptr;
    QToolButton* PrevButton = nullptr;
    QToolButton* StopButton = nullptr;
    QToolButton* NextButton = nullptr;
    QToolButton* ForwardButton = nullptr;
    QLabel* PlayLabel = nullptr;
    TSlider* PlaySlider = nullptr;
    QToolButton* EtalonButton = nullptr;
    QToolButton* ManualButton = nullptr;
    QToolButton* JunctionButton = nullptr;
    QCheckBox* SelQuantCheck = nullptr;
    QCheckBox* SelCompCheck = nullptr;
    QCheckBox* AutostopCheck = nullptr;
    QTableWidget* QuantGrid = nullptr;
    TTabbedSet* QuantTabset = nullptr;
    QTableWidget* DepthGrid = nullptr;
    QWidget* CorrPanel = nullptr;
    QTableWidget* CorrGrid = nullptr;
    QWidget* ScrollPanel = nullptr;
    QScrollBar* ScrollBar = nullptr;
    QLineEdit* FloatEdit = nullptr;
    std::unique_ptr<ControlTimer> ScrollTimer;
    std::unique_ptr<ControlTimer> PlayTimer;
    int ScrollTimerTag = 0; // the height "Динамика ST" is animating to
    QMenu* TrendPopup = nullptr;
    QAction* PopupGotoEtalon = nullptr;
    QMenu* DeflexPopup = nullptr;
    QAction* PopupDeflexEtal = nullptr;
    QMenu* QuantPopup = nullptr;
    QAction* PopupQuantImposition = nullptr; // "Совместить кванты"
    QAction* PopupQuantView3D = nullptr; // "Просмотр в 3D виде"
    QAction* PopupQuantEtal = nullptr;
    QAction* PopupQuantGoto = nullptr;
    QAction* PopupAddEtalon = nullptr;
    QAction* PopupAddReport = nullptr;
    QMenu* RegressPopup = nullptr;
    QMenu* RegressPopupAxisX = nullptr;
    QMenu* RegressPopupAxisY = nullptr;

    // ---- fields ----
    int ActiveTab = 0;
    int EpisodeRow = -1;
    bool CorrDirty = false;
    int PlayDirection = 0;
    int QuantTab = 1;
    std::array<int, TrendCount> TrendCounts {};
    TTrendView* TrendView() const { return m_painters.TrendView.get(); }
    TAtomView* AtomView() const { return m_painters.AtomView.get(); }
    TPairView* PairView() const { return m_pairView.get(); }
    const TTrendDesc* Trend(int kind) const;

    // ---- tabs, panels and header ----
    void TabSetChange();
    void ArrangeControlPanels(int tab);
    void ScrollTimerTimer();
    void LayoutHeader();
    void StopButtonClick();

    // ---- the etalon and thresholds ----
    void LevelsEditChange();
    void EtalonComboChange();
    // "Показать эталон" of the three popups, and "Показать текущий квант".
    void ShowEtalonClick();
    void ShowCurrentQuantClick();

    // ---- resizing ----
    void DeflexPanelResize();
    void TrendsPanelResize();
    void ReportPanelResize();
    void RegressPanelResize();
    void ScrollPanelResize();
    void ViewPanelResize();

    // ---- what the other tabs fill ----
    void ComputeTrends();
    void FillEpisodeGrid();
    void RefillDeflexList();
    void UpdateQuantum();
    void FillReportList();
    void FillRegressList();
    void RebuildCorrelation();
    // The trend painters' closures: the episode of EpisodeRow as samples and as quanta, and a
    // per-quantum value of a trend kind (the atom painter's Data points at the row's kind).
    bool TrendMarkedInterval(std::int32_t& start, std::int32_t& end) const;
    bool EpisodeQuantRange(int current, int& first, int& last) const;
    void QuantValue(int index, int kind, TAtomItem& item) const;

    // ---- the quantum tab ----
    TStQuanta& Quanta();
    int DraggedPoint = -1; // the border being dragged on the picture
    int DragOffset = 0; // its x minus the pointer's x at the press
    void PrevButtonClick();
    void NextButtonClick();
    void PlayTimerTimer();
    void PlaySliderChange();
    void SelQuantCheckClick();
    void SelCompCheckClick();
    // Both marking buttons' handler.
    void ManualButtonClick(QToolButton* sender);
    void PairPaintMouseDown(Qt::MouseButton button, int x, int y);
    void PairPaintMouseMove(Qt::MouseButtons buttons, int x, int y);
    void PairPaintMouseUp(Qt::MouseButton button, int x, int y);
    // The measuring tool on and off with Ctrl, from the main window's keys.
    void CtrlKeyDown(int key, Qt::KeyboardModifiers shift);
    void CtrlKeyUp(int key);
    void MainKeyDown(QKeyEvent* event) override;
    void MainKeyUp(QKeyEvent* event) override;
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
    TStControls currentControls() const;
    void fillAxisCombos();
    void showSpan(const std::optional<TQuantSpan>& span);
    void afterEtalonChange();
    void focusControl();
    bool hasBeats() const;
    // The quantum tab (stframequanta.cpp).
    void connectQuantTab();
    void showQuantum();
    void styleQuantGrids();
    void stepQuantum(int direction);
    void selectOnEcg(QCheckBox* box, QCheckBox* other, bool averagedOnly);
    void afterMarkingChange();

    TPageContext m_context;
    TResearch& m_study;
    TOptions m_options;
    const TProfileV27& m_profile;
    TStPageState m_state;
    TQuantTrendPainters m_painters { TrendCount };
    std::unique_ptr<TPairView> m_pairView;
    bool m_controlsRead = false;

    // ---- the significant-dynamics tab and the list "Динамика ST" (stframeepisodes.cpp) ----
public:
    QAction* PopupGotoMax = nullptr; // "Показать максимум"
    QAction* PopupIshReport = nullptr; // "Включить в отчет"
    TStEpisodes& Episodes() { return m_episodes; }
    // Repaints a row of DeflexGrid; the current row shows light blue, rows without an episode grey.
    void PaintEpisodeRow(int row);
    void DeflexListSelectCell(int row);
    void DeflexListMouseMove(const QPoint& at);
    void DeflexGridSelectCell(int row, int column);
    // The keys and presses of DeflexGrid and of its comment editor; true when taken.
    bool DeflexGridKeyDown(QKeyEvent* event);
    bool DeflexGridMouseDown(QMouseEvent* event);
    void DeflexGridTopLeftChanged();
    void FloatEditExit();
    bool FloatEditKeyDown(QKeyEvent* event);
    // Makes the row under the popup point current (an emulated click) and sets up the items.
    void DeflexPopupPopup(const QPoint& globalPos);
    void PopupGotoMaxClick();
    void PopupIshReportClick();

private:
    void buildEpisodeTab();
    void syncEpisodeRows();
    void fillEpisodeGrid();
    void refillDeflexList();
    void fitDeflexColumns();
    void resetEpisodeSelection();
    void toggleEpisodeReport(int index);
    void placeFloatEdit();

    TStEpisodes m_episodes { m_study };
    // The episode the comment editor was opened for; none while it is hidden.
    std::optional<TStEpisodes::TCommentTarget> m_commentTarget;
    std::unique_ptr<TStQuanta> m_quanta;
    TQuantPlayerControls m_playerControls; // as built, for the player
    std::unique_ptr<TQuantPlayer> m_player;

    // ---- the report lists and the correlation tab (stframecorr.cpp) ----
public:
    QWidget* InfoPanel = nullptr;
    QWidget* ChartPanel = nullptr;
    gui::TChartWidget* CorrChart = nullptr;
    QMenu* ReportPopup = nullptr;
    QAction* RegressPopupChange = nullptr; // "Поменять оси местами"
    QAction* RegressPopupReport = nullptr; // "Добавить в отчет..."
    TQuantReportPanel& ReportPanelModel() { return *m_reportPanel; }
    TCorrTab& CorrTab() { return *m_corrTab; }
    void AddPairButtonClick();
    void DelPairButtonClick();
    void ReportListClick();
    void ReportPopupDelAllClick();
    void AddRegressButtonClick();
    void DelRegressButtonClick();
    void RegressListClick();
    void AxisComboChange();
    void RegressPopupPopup();
    void RegressPopupAxisXClick(int tag);
    void RegressPopupAxisYClick(int tag);
    void RegressPopupChangeClick();
    void RegressPopupReportClick();
    void CorrChartMouseMove(const QPoint& at);
    void CorrChartClick(const QPoint& at);
    void InfoPanelResize();
    // The correlation values of the ST quanta (shared with the correlation report).
    double CorrValue(int quantIndex, int code) const;
    std::int32_t QuantMeanRR(int quantIndex) const;
    static std::string CorrParamName(int code);
    static std::string CorrParamShortName(int code);

private:
    void buildReportTabs();
    std::unique_ptr<TQuantReportPanel> m_reportPanel;
    std::unique_ptr<TCorrTab> m_corrTab;
    // ---- the trend tab (stframetrends.cpp) ----
public:
    QMenu* PopupMeans = nullptr; // "Усреднение трендов" of TrendPopup
    QAction* PopupFixHrt = nullptr; // "Зафиксировать тренд ЧСС" of TrendPopup
    // The columns and samples per column of the averaging the controls choose.
    int TrendColumnCount() const;
    int SamplesPerColumn() const;
    void MeanControlsChange();
    void ScaleSliderChange();
    void FixHrtCheckClick();
    void ScrollBarChange();
    void TrendPopupPopup();
    // An averaging item of TrendPopup (MeanCombo's items 0-3).
    void PopupMeansClick(int index);
    TQuantTrendGrid& TrendTab() { return *m_trendTab; }

private:
    void buildTrendTab();

    std::unique_ptr<TQuantTrendGrid> m_trendTab;
};
