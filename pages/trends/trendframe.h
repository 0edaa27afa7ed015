#pragma once

#include <functional>
#include <memory>

#include <QPoint>

#include "widgets/pagepieces/pagecontext.h"
#include "pages/rootframe.h"
#include "pages/trends/trendgrid.h"
#include "pages/trends/trendhisto.h"
#include "pages/trends/trendmodel.h"
#include "widgets/pagepieces/trendparams.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPainter;
class QScrollBar;
class QSplitter;
class QTreeWidgetItem;
class TCheckTree;
class TNumericEdit;
class TTrendGridView;
class TTrendTree;
class TTrendView;
struct TAppSettings;
struct TProfileV27;
namespace gui {
class TChartWidget;
}

// The trends page "Тренды" of the main window's upper page control: one trend graph per shown
// kind in a grid that scrolls vertically (the heart-rate graph may stay at the top), all sharing
// one time axis, averaging and horizontal scroll position; the selection tree, quantum filter,
// histogram switches, averaging and scale in the control column; the histogram of the current
// row's kind beside the graphs. The computation, tree, histogram and stored controls are plain
// classes (TTrendModel, TTrendTree, TTrendHistogram, TTrnControls); this widget shows them and
// forwards the user's actions.
//
// The context's study, settings, store and colours, the library and the profile belong to the
// caller and outlive the page. User-interface thread only.
class TTrendFrame : public TPageFrame
{
    Q_OBJECT

public:
    explicit TTrendFrame(const TPageContext& context, QWidget* parent = nullptr);
    ~TTrendFrame() override;

    // ---- the page protocol ----
    void PositionChanged() override;
    void ActiveChanged() override;
    void Initialize() override;
    void RestoreLayout() override;
    void SaveState() override;
    void Rebuild() override;
    void ApplyColors(TTabSheet* sheet) override;
    void Update() override;
    // TrendsPanel, ParamsPanel.
    QList<TCollapsePanel*> CollapsiblePanels() const override;

    TTrendModel& Model() { return m_model; }
    const TTrendGrid& Grid() const { return m_grid; }
    const TTrendHistogram& Histogram() const { return m_histogram; }
    TTrendTree& Tree() { return *m_tree; }
    TTrendView* Painter() const { return m_view.get(); }

    // ---- components ----
    TCollapsePanel* TrendsPanel = nullptr;
    TCheckTree* TreeView = nullptr;
    QComboBox* FilterCombo = nullptr;
    QCheckBox* HystoCheck = nullptr;
    QLabel* HystoLabel = nullptr;
    TNumericEdit* HystoIntvs = nullptr;
    QCheckBox* MarkCheck = nullptr;
    TCollapsePanel* ParamsPanel = nullptr;
    TTrendParamControls Params;
    QLabel* ActiveLabel = nullptr;
    QLabel* DetailTitle = nullptr;
    QLabel* DetailLabel = nullptr;
    QSplitter* Splitter = nullptr;
    QWidget* GridsPanel = nullptr;
    TTrendGridView* TrendGrid = nullptr;
    QWidget* ScrollPanel = nullptr;
    QScrollBar* ScrollBar = nullptr;
    QWidget* HystoPanel = nullptr;
    gui::TChartWidget* HystoChart = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* PopupUnload = nullptr;
    QMenu* PopupFilter = nullptr;
    QList<QAction*> PopupFilters; // PopupFilter0 .. PopupFilter5
    TTrendMenuItems PopupItems; // the averagings and the fixed heart-rate row of PopupMenu
    QMenu* HystoPopup = nullptr;
    QAction* HystoPopupComplexes = nullptr;
    QAction* HystoPopupMarks = nullptr;

    // The export's run; empty: the save dialog and the write of PopupUnloadClick.
    std::function<void()> RunUnload;

    // ---- operations and handlers ----
    void ComputeTrends();
    // The rows, fixed rows, averaging edit, header, histogram and scroll bar after a computation.
    void AfterCompute();
    void BuildHistogram(int kind);
    void ShowHistogramPanel();
    void LayoutHeader();
    void TrendsPanelResize();
    void ParamsPanelResize();
    void GridsPanelResize();
    void MeanControlsChange();
    void ScaleSliderChange();
    void ScrollBarChange();
    void FixHrtCheckClick();
    void HystoCheckClick();
    void HystoIntvsChange();
    void MarkCheckClick();
    void SplitterMoved();
    void PopupMenuPopup();
    void PopupMeansClick(int item);
    void PopupFilterClick(int item);
    void FilterComboChange();
    void PopupUnloadClick();
    // A tree node's icon clicked or Space pressed on it.
    void TreeViewToggle(QTreeWidgetItem* node);
    void TreeViewChange(QTreeWidgetItem* node);
    void TrendGridSelectCell(int row);
    void TrendGridMouseMove(const QPoint& at);
    void TrendGridMouseDown(const QPoint& at, Qt::MouseButton button);
    // Left and Right; true when consumed.
    bool TrendGridKeyDown(int key);
    // The histogram: hint at a point, the popup's state at a point, the bar's complexes.
    void HystoChartMouseMove(const QPoint& at);
    void HystoPopupPopup(const QPoint& at);
    void HystoChartDblClick(const QPoint& at);
    void CompViewChanged();

    // The averaging of the controls now, with the plot width of the grid.
    TTrendAveraging Averaging() const;
    // The plot width W: the grid's column width - the painter's label width - 6.
    int PlotWidth() const;
    // The grid's hint (short|long) and the histogram's, as last set.
    QString GridHint() const { return m_gridHint; }
    QString ChartHint() const;
    bool FocusRectShown() const { return m_focusShown; }
    // The histogram panel's width in percent of the view.
    double HystoWidth() const { return m_hystoWidth; }

private:
    void buildControls();
    void buildViews();
    void buildMenus();
    void drawCell(QPainter& painter, int row, const QRect& cell);
    void prepareView(int kind, const QRect& cell);
    void setCurrentRow(int row);
    void selectTreeLeaf(int kind);
    void readControls();
    void writeControls();
    void centreOnPosition();
    std::int32_t stepOfPainter() const;

    const TAppSettings* m_settings = nullptr;
    const TProfileV27* m_profile = nullptr;
    TTrendModel m_model;
    TTrendGrid m_grid;
    TTrendHistogram m_histogram;
    std::unique_ptr<TTrendTree> m_tree;
    std::unique_ptr<TTrendView> m_view;
    TTimeBase m_timeBase; // of the study as the painter last took it
    double m_hystoWidth = 25.0;
    int m_scrollMax = 0; // N of the last scroll set-up
    bool m_focusShown = false;
    QRect m_focusRect;
    QString m_gridHint;
    QPoint m_popupPoint;
    bool m_popupOpen = false;
};
