#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QImage>
#include <QPixmap>
#include <QRect>

#include "widgets/pagepieces/pagecontext.h"
#include "pages/rootframe.h"
#include "pages/violations/viocorrect.h"
#include "pages/violations/viomodel.h"
#include "pages/violations/viotrends.h"
#include "widgets/pagepieces/trendparams.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPainter;
class QScrollBar;
class QTableWidget;
class QToolButton;
class ControlTimer;
class TColorTable;
class TNavStripView;
class TNumericEdit;
class TResearch;
class TSettingsStore;
class TSlider;
class TTabbedSet;
class TThumbGridView;
class TTrendDesc;
class TTrendView;
class TVioTrendGrid;
struct TAppSettings;
namespace render {
class TSmallView;
}

// What the violations page may take from its caller besides the context.
struct TVioPageOptions
{
    // The one-second timer that resets the momentary controls; null: a real timer.
    std::function<std::unique_ptr<ControlTimer>()> MakeTimer;
};

// The violations page, the third page of the main window's upper page control: the study's rhythm
// events in 19 kinds (the kinds grid of the control column), and three inner views chosen by the
// tabs at the bottom: the events of the current kind as ECG thumbnails over a strip of the whole
// study, the hourly rhythm table, and the trends. The rules live in TVioModel; this widget shows
// its state and forwards the user's actions.
//
// The study, settings, store and colours of the context belong to the caller and outlive the page. The main
// window calls ShowKindAt for the navigator's event rows and the episodes page's look-up, and
// forwards its keys through MainKeyDown (Space opens the quick correction menu). The corrections
// live in TVioCorrections and the trends in TVioTrends; the page fires its closures for them.
// User-interface thread only.
class TVioFrame : public TPageFrame
{
    Q_OBJECT

public:
    using TOptions = TVioPageOptions;

    explicit TVioFrame(const TPageContext& context, QWidget* parent = nullptr, TOptions options = {});
    ~TVioFrame() override;

    TVioModel& Model() { return m_model; }
    TVioCorrections& Corrections() { return m_corrections; }
    TVioTrends& Trends() { return m_trends; }
    // The hourly table as the report's rhythm table prints it.
    const TVioHourTable& HourTable() const { return m_model.Hours(); }

    // ---- the page protocol ----
    void PositionChanged() override;
    void ActiveChanged() override;
    void Initialize() override;
    void RestoreLayout() override;
    void SaveState() override;
    void Rebuild() override;
    void ApplyColors(TTabSheet* sheet) override;
    void Update() override;
    void MainKeyDown(QKeyEvent* event) override;
    // KindPanel, CorrectPanel, ParamsPanel.
    QList<TCollapsePanel*> CollapsiblePanels() const override;

    // Makes the kind of an event type current at the event holding the page's position (see
    // TVioModel::ShowKindAt) and shows it.
    void ShowKindAt(int type);
    void ShowCurrentKind(bool fromPosition);

    // ---- components ----
    TTabbedSet* Tabset = nullptr;
    TCollapsePanel* KindPanel = nullptr;
    QTableWidget* KindGrid = nullptr;
    TCollapsePanel* CorrectPanel = nullptr;
    QLabel* KindLabel = nullptr;
    QComboBox* KindCombo = nullptr;
    QToolButton* DeleteButton = nullptr;
    QCheckBox* EpisodCheck = nullptr;
    QCheckBox* SelectCheck = nullptr;
    TCollapsePanel* ParamsPanel = nullptr;
    QLabel* MeanLabel = nullptr;
    QLabel* SecsLabel = nullptr;
    QLabel* ScaleLabel = nullptr;
    QComboBox* MeanCombo = nullptr;
    TNumericEdit* MeanEdit = nullptr;
    TSlider* ScaleSlider = nullptr;
    QCheckBox* FixHrtCheck = nullptr;
    QLabel* ActiveLabel = nullptr;
    QLabel* CountTitle = nullptr;
    QLabel* CountLabel = nullptr;
    QLabel* SelectTitle = nullptr;
    QLabel* SelectLabel = nullptr;
    QLabel* TrendLabel = nullptr;
    QLabel* ValueTitle = nullptr;
    QLabel* ValueLabel = nullptr;
    TThumbGridView* VioGrid = nullptr;
    TNavStripView* NavPaint = nullptr;
    QTableWidget* TblGrid = nullptr;
    TVioTrendGrid* TrendGrid = nullptr;
    QWidget* ScrollPanel = nullptr;
    QScrollBar* ScrollBar = nullptr;
    std::unique_ptr<ControlTimer> Timer;
    QMenu* VioMenu = nullptr;
    QMenu* VioMenuChangeKind = nullptr;
    QAction* VioMenuComplexN = nullptr;
    QAction* VioMenuComplexA = nullptr;
    QAction* VioMenuDelViolate = nullptr;
    QAction* VioMenuInEpisodes = nullptr;
    QAction* VioMenuSelectAll = nullptr;
    QMenu* QuickMenu = nullptr;
    QMenu* TrendMenu = nullptr;
    QAction* TrendMenuGotoVio = nullptr;
    QMenu* TrendMenuMeans = nullptr;
    QAction* TrendMenuMeanOne = nullptr;
    QAction* TrendMenuMeanTwo = nullptr;
    QAction* TrendMenuMeanAuto = nullptr;
    QAction* TrendMenuFixHrt = nullptr;
    QMenu* TblMenu = nullptr;
    QAction* TblMenuMaxHrt = nullptr;
    QAction* TblMenuMinHrt = nullptr;
    QAction* TblMenuMaxRR = nullptr;
    QAction* TblMenuMinRR = nullptr;

    // The thumbnail painter and the trend painter with its series, from Initialize to SaveState.
    render::TSmallView* EventThumb() const { return m_thumb.get(); }
    TTrendView* TrendView() const { return m_trendView.get(); }
    const TTrendDesc* TrendSeries(int series) const;

    // ---- operations and handlers ----
    void TabsetChange();
    void ArrangePanels(int tab);
    void ArrangeHeader();
    void SetEventCount(int count);
    void SetSelectedCount(int count);
    // Thumbnail cells and painter sized to the grid's width.
    void SizeEventCells();
    // The trends for the averaging chosen (TVioTrends::Build), the scroll bar, the rows and the
    // averaging label.
    void BuildTrends();
    // The plot width of a trend row (vio::TrendPlotWidth of the grid's column).
    int TrendPlotWidth() const;
    void MeanControlsChange();
    void ScaleSliderChange();
    void FixHrtCheckClick();
    void ScrollBarChange();
    // The trend grid's popup at a screen point; GotoVio enabled over a hit event value.
    void TrendMenuPopup(const QPoint& globalPos);
    void TrendMenuGotoVioClick();
    void TrendMenuMeansClick(int meanIndex);
    // The hint and hit rectangle at a point of the trend grid's viewport; a click there.
    void TrendGridMouseMove(const QPoint& at);
    void TrendGridMouseDown(const QPoint& at, Qt::MouseButton button);
    QString TrendHint() const;
    QRect HintRect;
    bool HintShown = false;

    // ---- corrections ----
    // A kind item, the kind box or a drop: the selected events to a target (TVioCorrections).
    void ChangeSelectedKind(int target);
    // The kind box's items, rebuilt at each drop-down: the offered targets with their target.
    void KindComboDropDown();
    void KindComboChange(int item);
    void DeleteButtonClick();
    void EpisodCheckClick();
    void VioMenuInEpisodesClick();
    void VioGridDblClick(int index);
    void SelectCheckClick();
    void TimerTimer();
    // The kind items of a change menu (VioMenu's sub-menu or QuickMenu): visible when allowed or
    // current, checked when current; "Нормальные комплексы" when offered.
    void ShowKindItems(const QList<QAction*>& items);
    // The quick menu's captions and items for the selection; false when it does not pop up.
    bool QuickMenuPrepare();
    // A drag of thumbnails over a kinds-grid row (-1: left the grid); the row's hint; the drop.
    bool KindGridDragOver(int row);
    void VioGridEndDrag(int row);
    QString KindGridHint() const;
    void DrawEventStrip();
    // A press on a kinds-grid row: an enabled row shows its kind.
    void KindGridSelectCell(int row);
    void VioMenuSelectAllClick();
    // The thumbnails' popup (the grid has already clicked at the menu's point for one mark).
    void VioMenuPopup();
    // The table's popup at a screen point: the row under it becomes current without moving the
    // position; the items are enabled only when the study has complexes.
    void TblMenuPopup(const QPoint& globalPos);
    // An item of the table's popup: the cell of `column` (2-5) in the current row.
    void TblMenuGotoClick(int column);
    // The long parts of the hints last set on the thumbnails, the strip and the table.
    QString GridHint() const;
    QString NavHint() const;
    QString TblHint() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TKindDelegate;

    void buildControls();
    void buildViews();
    void buildMenus();
    void fillTable();
    void showKind();
    void selectionChanged();
    void moveToCurrent();
    void showEpisodBox();
    void showKindGrid();
    void applyViewSettings();
    void viewPanelResize();
    void scaleTable();
    void trendGridResize();
    void panelResized(QWidget* panel);
    const QImage* thumb(int index);
    void readColumnWidths();
    void writeColumnWidths();
    void buildTrendViews();
    void buildCorrections();
    void paintTrendRows(QPainter& painter);
    bool trendGridKeyDown(QKeyEvent* event);
    // The trend painter set up for a row's series at its cell (scroll and captions).
    void prepareTrendView(int series, const QRect& cell);
    void centerTrends(bool fireScroll);
    QComboBox* makeKindCombo(QWidget* parent);

    TOptions m_options;
    const TAppSettings* m_settings = nullptr;
    TTrendMenuItems m_trendMenuItems;
    TVioModel m_model;
    TVioCorrections m_corrections { m_model };
    TVioTrends m_trends;
    int m_scrollMaximum = 0; // the point count the scroll bar was last set for
    TTimeBase m_trendTimeBase; // the study's, as the trend painter reads it
    std::unique_ptr<render::TSmallView> m_thumb;
    std::unique_ptr<TTrendView> m_trendView;
    QImage m_episodeMark;
    QPixmap m_dragOne; // the drag pointers of one and of several thumbnails
    QPixmap m_dragSeveral;
    Qt::MouseButton m_tablePressButton = Qt::NoButton; // of the last press on the table
};
