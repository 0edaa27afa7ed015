#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include <QPoint>
#include <QRect>
#include <QString>

#include "pages/hrv/basestats.h"
#include "pages/hrv/hourlytable.h"
#include "pages/hrv/hrvcriteria.h"
#include "pages/hrv/legacyview.h"
#include "pages/hrv/rhythmview.h"
#include "pages/hrv/selstats.h"
#include "pages/hrv/shortsegment.h"
#include "pages/hrv/summarytables.h"
#include "pages/hrv/vardistrib.h"
#include "pages/hrv/varperiods.h"
#include "pages/hrv/varreport.h"
#include "pages/hrv/varsettings.h"
#include "pages/hrv/varspectra.h"
#include "pages/rootframe.h"
#include "widgets/pagepieces/pagecontext.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPainter;
class QScrollBar;
class QSplitter;
class QTableWidget;
class QToolButton;
class ControlTimer;
class IVrsLibrary;
class TAtomView;
class TCollapsePanel;
class TNumericEdit;
class TPaintBox;
class TResearch;
class TSlider;
class TTabbedSet;
class TTrendDesc;
class TTrendView;
struct TProfileV27;
namespace gui {
class TChartAxis;
class TChartCanvas;
class TChartWidget;
} // namespace gui

// What the variability page may take from its caller besides the context.
struct TVarPageOptions
{
    // The 20 ms timer that scrolls the rhythmogram while a drag runs past its edges; tests pass a
    // fake clock.
    std::function<std::unique_ptr<ControlTimer>()> MakeTimer;
};

// The heart-rate-variability page "Вариабельность" of the main window's upper page control: the
// rhythmogram of the open study (one beat's RR interval per pixel column) with the base-rhythm
// strip under it, and eight sub-pages chosen by the tabs at the bottom, each analysing the period
// chosen in the control column. The rules live in plain classes (TVarPeriods, TLegacyView,
// TVarReport and the functions of rhythmview.h, basestats.h and selstats.h); this widget shows
// their state and forwards the user's actions.
//
// The context's study, settings, store and colours, the library and the profile belong to the
// caller and outlive the page. User-interface thread only; the variability library runs inside
// the caller.
class TVarFrame : public TRootFrame
{
    Q_OBJECT

public:
    using TOptions = TVarPageOptions;

    static constexpr int SubPageCount = 8;

    explicit TVarFrame(const TPageContext& context, QWidget* parent = nullptr, TOptions options = {});
    ~TVarFrame() override;

    // ---- the page protocol ----
    void PositionChanged() override;
    void ActiveChanged() override;
    void Initialize() override;
    void RestoreLayout() override;
    void SaveState() override;
    void Rebuild() override;
    void ApplyColors(TTabSheet* sheet) override;
    void Update() override;
    // RhythmConsole, VariaConsole, SpectrConsole, ParamsConsole, ReportConsole: the five whose
    // states the main window keeps.
    QList<TCollapsePanel*> CollapsiblePanels() const override;

    TVarPeriods& Periods() { return m_periods; }
    const TLegacyView& Legacy() const { return m_legacy; }
    TVarReport& Report() { return m_report; }
    const TSelectionRows& SelectionRows() const { return m_selectionRows; }
    const TBaseRhythmTable& BaseRhythmTable() const { return m_baseTable; }
    const TVrsControls& Controls() const { return m_controls; }
    const TRhythmState& RhythmState() const { return m_rhythmState; }
    TAtomView* RhythmView() const { return m_rhythmView.get(); }
    TTrendView* TrendView() const { return m_trendView.get(); }

    // ---- components ----
    TTabbedSet* TabSet = nullptr;
    TCollapsePanel* RhythmConsole = nullptr;
    QLabel* RhythmLabel = nullptr;
    QTableWidget* RhythmGrid = nullptr;
    QLabel* SelectLabel = nullptr;
    QTableWidget* SelectGrid = nullptr;
    TCollapsePanel* VariaConsole = nullptr;
    QCheckBox* RhythmCheck = nullptr;
    QLabel* TimesLabel = nullptr;
    QTableWidget* TimesGrid = nullptr;
    QLabel* IntervalLabel = nullptr;
    QComboBox* IntervalCombo = nullptr;
    QToolButton* AddIntvButton = nullptr;
    QToolButton* DelIntvButton = nullptr;
    TCollapsePanel* ParamsConsole = nullptr;
    QCheckBox* OnlyNNCheck = nullptr;
    QLabel* HystoLabel = nullptr;
    TNumericEdit* HystoEdit = nullptr;
    QCheckBox* MarkCheck = nullptr;
    TCollapsePanel* ReportConsole = nullptr;
    QListWidget* ReportList = nullptr;
    QToolButton* AddRepButton = nullptr;
    QToolButton* DelRepButton = nullptr;
    TCollapsePanel* SpectrConsole = nullptr;
    TCollapsePanel* TablesConsole = nullptr;
    QLabel* ActiveLabel = nullptr;
    QLabel* PeriodTitle = nullptr;
    QLabel* PeriodLabel = nullptr;
    QSplitter* FunctionSplit = nullptr;
    QWidget* RhythmPanel = nullptr;
    TPaintBox* RhythmPaint = nullptr;
    TPaintBox* BaseNvPaint = nullptr;
    QScrollBar* RhythmScroll = nullptr;
    QWidget* FunctionPanel = nullptr;
    QWidget* LegacyPanel = nullptr;
    QWidget* LegGridPanel = nullptr;
    QTableWidget* LegacyGrid = nullptr;
    QWidget* LegTrendPanel = nullptr;
    TPaintBox* LegacyPaint = nullptr;
    // Sub-page 2: the two charts over the period, criteria and range grids.
    QWidget* VarietyPanel = nullptr;
    QWidget* VarSubPanel = nullptr;
    gui::TChartWidget* VkrmChart = nullptr;
    gui::TChartWidget* PercChart = nullptr;
    QWidget* VarGridPanel = nullptr;
    QTableWidget* PeriodGrid = nullptr;
    QTableWidget* CriteryGrid = nullptr;
    QTableWidget* VkrmGrid = nullptr;
    // Sub-page 3.
    QTableWidget* VarietyGrid = nullptr;
    // ---- sub-pages 4 and 5: the RR and dRR histograms beside their clouds ----
    QWidget* RaspredPanel = nullptr;
    QSplitter* RaspredSplitter = nullptr;
    QWidget* RaspChartPanel = nullptr;
    gui::TChartWidget* RaspredChart = nullptr; // series 0: RaspredSeries
    gui::TChartWidget* ScatterChart = nullptr; // series 0: ScatterSeries
    QWidget* DifferencePanel = nullptr;
    QSplitter* DiffSplitter = nullptr;
    QWidget* DiffChartPanel = nullptr;
    gui::TChartWidget* DiffChart = nullptr; // series 0: DiffSeries
    gui::TChartWidget* HaosChart = nullptr; // series 0: HaosSeries
    QAction* LegacyPopupRanges = nullptr; // "Показать попадания в диапазон..."
    QAction* LegacyPopupOnlyNN = nullptr; // "Включить только интервалы NN"
    QAction* LegacyPopupReport = nullptr; // "Добавить в отчет..."
    void BuildRRDistribution(bool clear);
    void BuildDiffDistribution(bool clear);
    // The bin count or the NN-only option changed: the current histogram's bars are laid again,
    // its cloud stays.
    void HystoEditChange();
    // The marks of both histograms and their left axes (4 % headroom without marks) as
    // ShowDistribValues says.
    void ShowDistribMarks();
    // The boxes over the plots of the distribution and short-segment charts.
    void ChartsBeforeDrawSeries(gui::TChartWidget* chart, gui::TChartCanvas& canvas, const QRect& plot);
    void RaspredChartDblClick(gui::TChartWidget* chart, const QPoint& at);
    // The review of the beats behind a bar.
    void RaspredSeriesDblClick(int bar);
    void DiffSeriesDblClick(int bar);
    void RaspredChartGetAxisLabel(TDistribKind kind, const gui::TChartAxis& axis, QString& text) const;
    void ScatterChartMouseMove(const QPoint& at);
    void ScatterChartClick(const QPoint& at);
    void HaosChartMouseMove(const QPoint& at);
    void HaosChartClick(const QPoint& at);
    void HaosSeriesBeforeDrawValues(gui::TChartCanvas& canvas);
    void RaspredPanelResize();
    void DifferencePanelResize();
    void LegacyPopupRangesClick();
    void LegacyPopupOnlyNNClick();
    const TVarDistributions& Distributions() const { return m_distrib; }

    // ---- sub-page 6: the spectra of the selected fragment ----
    QWidget* SpectrPanel = nullptr;
    QSplitter* SpectrSplitter = nullptr;
    QWidget* BergChartPanel = nullptr;
    QWidget* FftChartPanel = nullptr;
    gui::TChartWidget* BergChart = nullptr; // series 0: BergSeries, then the 3-D back slices
    gui::TChartWidget* FftChart = nullptr; // series 0: FftSeries, then the 3-D back slices
    QCheckBox* ParamCheck = nullptr;
    QCheckBox* NonparCheck = nullptr;
    QLabel* FragmentLabel = nullptr;
    QTableWidget* FragmentGrid = nullptr;
    QTableWidget* StationaryGrid = nullptr;
    QTableWidget* SpectrGrid = nullptr; // hidden: its cells are painted into the charts' value boxes
    QLabel* ScaleLabel = nullptr;
    TSlider* ScaleSlider = nullptr;
    QCheckBox* View3DCheck = nullptr;
    QLabel* View3DLabel = nullptr;
    TSlider* View3DSlider = nullptr;
    QMenu* SpectrPopup = nullptr;
    QAction* SpectrPopupParam = nullptr;
    QAction* SpectrPopupNonpar = nullptr;
    QAction* SpectrPopupReport = nullptr;
    void UpdateSpectra(bool clearOnly);
    void ParamCheckClick();
    void NonparCheckClick();
    void SpectrPanelResize();
    void SpectrConsoleResize();
    void StationaryGridDrawCell(QPainter& painter, const QRect& cell);
    void SpectrChartBeforeDrawSeries(gui::TChartWidget* chart, gui::TChartCanvas& canvas, const QRect& plot);
    void SpectrGridDrawCell(QPainter& painter, const QRect& cell, int row, int column, const TSpectrGridTexts& texts) const;
    void BergChartMouseMove(gui::TChartWidget* chart, const QPoint& at);
    void ScaleSliderChange();
    void SpectrPopupPopup();
    // `real`: the user's click, which recomputes the spectra; the page's own call only enables.
    void View3DCheckClick(bool real);
    void View3DSliderChange();
    const TVarSpectra& Spectra() const { return m_spectra; }

private:
    void buildDistribViews(QWidget* functions);
    void buildSpectrViews(QWidget* functions);
    void buildSpectrConsole();
    void buildDistribMenus();
    void showHistogram(gui::TChartWidget* chart, TDistribKind kind);
    void showCloud(gui::TChartWidget* chart, TDistribKind kind);
    void finishDistribution(gui::TChartWidget* histogram, gui::TChartWidget* cloud, TDistribKind kind);
    void reviewBar(TDistribKind kind, int bar);
    void cloudMouseMove(gui::TChartWidget* chart, TDistribKind kind, const QPoint& at);
    void cloudClick(gui::TChartWidget* chart, TDistribKind kind, const QPoint& at);
    TCloudHit cloudHitAt(gui::TChartWidget* chart, TDistribKind kind, const QPoint& at) const;
    void clearCloudMarks();
    // The colours of the charts of sub-pages 4 to 6 and the stationarity bar.
    void applyDistribColors();
    // The bar of the histogram LegacyPopup opened over whose centre lies less than half a bar's
    // width from the opening point; -1 for none.
    int popupBar() const;
    void updateSpectrControls();
    void setUpSpectrumCharts();
    void showSpectrumSeries(gui::TChartWidget* chart, int kind);
    void applyScale();
    QWidget* m_chartPopup = nullptr; // the chart LegacyPopup opened over, and where
    QPoint m_chartPopupAt;

public:
    // Sub-page 7 and its console.
    QTableWidget* TablesGrid = nullptr;
    QComboBox* TblKindCombo = nullptr;
    QComboBox* TblStepCombo = nullptr;
    std::unique_ptr<ControlTimer> MouseTimer;
    QMenu* RhythmPopup = nullptr;
    QMenu* RhythmPopupBase = nullptr; // "Базовый ритм"
    QAction* RhythmPopupBegin = nullptr;
    QAction* RhythmPopupEnd = nullptr;
    QAction* RhythmPopupClear = nullptr;
    QAction* RhythmPopupEcg = nullptr;
    QAction* RhythmPopupCompare = nullptr;
    QAction* RhythmPopupShow = nullptr;
    QAction* RhythmPopupReport = nullptr;
    QMenu* BaseNvPopup = nullptr;
    QMenu* LegacyPopup = nullptr;
    QAction* LegacyPopupRhythm = nullptr; // "Показать ритмограмму"
    QMenu* LegacyPopupPeriod = nullptr; // "Период времени"
    QAction* LegacyPopupGoto = nullptr; // "Показать начало периода"
    QAction* LegacyPopupMarks = nullptr; // "Показать числовые значения"
    QMenu* ReportPopup = nullptr;
    QAction* ReportPopupEdit = nullptr;
    QAction* ReportPopupDelete = nullptr;
    QAction* ReportPopupDeleteAll = nullptr;

    // ---- sub-pages ----
    // The tab set's change; `fromTabs` is false when the page switches itself (Update), which
    // leaves the sub-page's results as they are.
    void TabSetChange(bool fromTabs = true);
    void ConfigureConsoles(int subPage);
    void ArrangeViews(int subPage);
    // The current sub-page's routine (clear: drop its results), or every one under FullRefresh.
    void RecomputeSubPage(int subPage, bool clear);
    void RhythmCheckClick();
    bool FullRefresh = false;

    // ---- periods ----
    void TimesGridClick(int row);
    void IntervalComboChange(int index);
    void AddIntvButtonClick();
    void DelIntvButtonClick();
    void UpdatePeriodHeader();

    // ---- base rhythm and selection ----
    void UpdateBaseRhythmStats();
    void UpdateSelectionStats();
    void RhythmGridClick(int row);
    void SelectGridClick(int row);
    QString RhythmGridHint(int row) const;
    QString SelectGridHint(int row) const;

    // ---- rhythmogram and strip ----
    void UpdateRhythmScroll();
    // The rhythmogram's columns as last painted (margin, scroll offset, visible beats).
    TRhythmColumns Columns() const;
    void RhythmPaintMouseDown(Qt::MouseButton button, int x, int y);
    void RhythmPaintMouseMove(Qt::MouseButtons buttons, int x, int y);
    void RhythmPaintMouseUp(Qt::MouseButton button, int x, int y);
    void MouseTimerTimer();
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
    QString RhythmHint() const { return m_rhythmHint; }
    QString StripHint() const { return m_stripHint; }
    bool BaseFocusShown() const { return m_baseFocusShown; }
    bool Selecting() const { return m_selecting; }
    int AutoScrollDirection() const { return m_scrollDirection; }

    // ---- time-domain view ----
    void FillLegacyView(bool clear);
    void LegacyPaintMouseDown(Qt::MouseButton button, int x, int y);
    void LegacyPaintMouseMove(int x, int y);
    void LegacyGridClick(int row);
    QString LegacyGridHint(int row) const;
    // Left and Right on the table: one trend window back or forth; true when consumed.
    bool LegacyGridKeyDown(int key);
    // Over a chart of sub-page 4 or 5 (`over`, the point `at` in its pixels) the popup shows the
    // distribution's items too.
    void LegacyPopupPopup(QWidget* over = nullptr, const QPoint& at = QPoint());
    QString TrendHint() const { return m_trendHint; }
    // One handler draws the time-domain table and the tables of the short-segment sub-page.
    void LegacyGridDrawCell(QTableWidget* grid, QPainter& painter, const QRect& cell, int row, int column);

    // ---- short-segment variation, hourly and summary tables ----
    void FillReducedHrvCriteria();
    void BuildShortSegmentPage(bool clear);
    void BuildHourlyTable(bool clear);
    void BuildSummaryTables(bool clear);
    void CritSeriesAfterDrawValues(gui::TChartCanvas& canvas, const QRect& plot);
    static void PercChartGetAxisLabel(const gui::TChartAxis& axis, double value, QString& text);
    // The bar hints of the page's charts.
    void ChartsMouseMove(gui::TChartWidget* chart, const QPoint& at);
    void VarietyGridDrawCell(QPainter& painter, const QRect& cell, int row, int column);
    void LegacyPopupGotoClick();
    void MarkCheckClick();
    void VarSubPanelResize();
    void VarGridPanelResize();
    void TablesGridSelectCell(int row);
    void TblStepComboChange();
    void TablesConsoleResize();
    const TShortSegmentPage& ShortSegment() const { return m_shortSeg; }
    const THourlyTable& HourlyTable() const { return m_hourly; }
    const TSummaryTables& SummaryTables() const { return m_summary; }
    const TReducedHrvCriteria& Criteria() const { return m_criteria; }

    // ---- report list ----
    void RefillReportList();
    void AddRepButtonClick();
    void DelRepButtonClick();
    void ReportPopupPopup();
    void ReportPopupEditClick();
    void ReportPopupDeleteAllClick();
    QString ReportListHint(int entry) const;

    // ---- idle and resizing ----
    // What the page does at the application's idle moments while it is shown.
    void IdleHandler();
    void ViewPanelResize();
    void ConsoleResize(TCollapsePanel* console);
    int RhythmPanelHeight = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildViews();
    void buildLegacyView();
    void buildVarietyViews(QWidget* functions);
    void buildTablesViews(QWidget* functions);
    void showShortSegmentCharts();
    void drawVarietyGridCell(QTableWidget* grid, QPainter& painter, const QRect& cell, int row, int column);
    void buildMenus();
    void buildPaintBoxes();
    void prepareRhythmView();
    void paintRhythm(QPainter& painter);
    void paintStrip(QPainter& painter);
    void paintTrend(QPainter& painter);
    void drawStatCell(QTableWidget* grid, QPainter& painter, const QRect& cell, int row, int column);
    void drawTimesCell(QPainter& painter, const QRect& cell, int row);
    void drawReportEntry(QPainter& painter, const QRect& rect, int entry, bool selected);
    void showReportEntries();
    void afterReportChange(bool changed);
    void refreshRhythm();
    void rhythmEdited();
    void setSelection(std::int32_t begin, std::int32_t end);
    void fillRhythmGrid();
    void fillLegacyGrid();
    void fillTimesGrid();
    void fillIntervalCombo();
    void layoutHeader();
    void focusControl();
    int trendPlotWidth() const;
    std::int32_t complexCount() const;
    bool hasComplexes() const { return complexCount() > 0; }
    std::int32_t indexAt(int x) const;
    void readControls();

    TPageContext m_context;
    TResearch& m_study;
    TOptions m_options;
    const TProfileV27& m_profile;
    IVrsLibrary& m_vrs;
    TVarPeriods m_periods;
    TLegacyView m_legacy;
    TVarReport m_report;
    TShortSegmentPage m_shortSeg;
    THourlyTable m_hourly;
    TSummaryTables m_summary;
    TReducedHrvCriteria m_criteria;
    TVarDistributions m_distrib;
    TVarSpectra m_spectra;
    // The fragment whose spectra last set the scale (complex indices): a new fragment opens at the
    // scale that shows it, a recomputation of the same one keeps the user's scale.
    std::pair<std::int32_t, std::int32_t> m_scaledFragment { -1, -1 };
    TVrsControls m_controls;
    TRhythmState m_rhythmState;
    TRhythmGridWidths m_gridWidths;
    TSelectionRows m_selectionRows;
    TBaseRhythmTable m_baseTable;
    std::unique_ptr<TAtomView> m_rhythmView;
    std::unique_ptr<TTrendView> m_trendView;
    std::unique_ptr<TTrendDesc> m_trendDesc;
    TTimeBase m_timeBase; // of the study as the painters last took it

    bool m_selecting = false;
    int m_scrollDirection = 1;
    bool m_rhythmFocusShown = false;
    QRect m_rhythmFocus;
    bool m_baseFocusShown = false;
    QRect m_baseFocus;
    bool m_popupShowing = false;
    int m_hoverSegment = -1;
    int m_hintSegment = -1;
    bool m_trendFocusShown = false;
    QRect m_trendFocus;
    QPoint m_popupPoint;
    QString m_rhythmHint;
    QString m_stripHint;
    QString m_trendHint;
    bool m_filling = false;
    bool m_tablesFilling = false;
};
