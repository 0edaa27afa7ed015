#pragma once

#include <array>
#include <memory>

#include <QImage>

#include "pages/rootframe.h"
#include "pages/viomodel.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QScrollBar;
class QTableWidget;
class QTimer;
class QToolButton;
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
struct TAppSettings;
namespace render {
class TSmallView;
}

// Where the violations page takes its settings, stored values and colours from; null means the
// program's own (AppSettings, ProcessSettingsStore, ColorTable).
struct TVioPageOptions
{
    const TAppSettings* Settings = nullptr;
    TSettingsStore* Store = nullptr;
    const TColorTable* Colors = nullptr;
};

// The violations page, the third page of the main window's upper page control: the study's rhythm
// events in 19 kinds (the kinds grid of the control column), and three inner views chosen by the
// tabs at the bottom: the events of the current kind as ECG thumbnails over a strip of the whole
// study, the hourly rhythm table, and the trends. The rules live in TVioModel; this widget shows
// its state and forwards the user's actions.
//
// The study, settings, store and colours belong to the caller and outlive the page. The main
// window calls ShowKindAt for the navigator's event rows and the episodes page's look-up. The
// correction commands, the trends and the page's own keys come later: their controls are in
// place and disabled or inert. User-interface thread only.
class TVioFrame : public TRootFrame
{
    Q_OBJECT

public:
    using TOptions = TVioPageOptions;

    explicit TVioFrame(TResearch& study, QWidget* parent = nullptr, TOptions options = {});
    ~TVioFrame() override;

    TVioModel& Model() { return m_model; }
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
    QTableWidget* TrendGrid = nullptr;
    QWidget* ScrollPanel = nullptr;
    QScrollBar* ScrollBar = nullptr;
    QTimer* Timer = nullptr;
    QMenu* VioMenu = nullptr;
    QMenu* VioMenuChangeKind = nullptr;
    QAction* VioMenuComplexN = nullptr;
    QAction* VioMenuComplexA = nullptr;
    QAction* VioMenuDelViolate = nullptr;
    QAction* VioMenuInEpisodes = nullptr;
    QAction* VioMenuSelectAll = nullptr;
    QMenu* QuickMenu = nullptr;
    QMenu* TrendMenu = nullptr;
    QMenu* TblMenu = nullptr;
    QAction* TblMenuMaxHrt = nullptr;
    QAction* TblMenuMinHrt = nullptr;
    QAction* TblMenuMaxRR = nullptr;
    QAction* TblMenuMinRR = nullptr;

    // The thumbnail painter and the trend painter with its series, from Initialize to SaveState.
    render::TSmallView* EventThumb() const { return m_thumb.get(); }
    TTrendView* TrendView() const { return m_trendView.get(); }
    const TTrendDesc* TrendSeries(int series) const;
    // The mark drawn over the thumbnail of an event that has an episode.
    const QImage& EpisodeMark() const { return m_episodeMark; }

    // ---- operations and handlers ----
    void TabsetChange();
    void ArrangePanels(int tab);
    void ArrangeHeader();
    void SetEventCount(int count);
    void SetSelectedCount(int count);
    // Thumbnail cells and painter sized to the grid's width.
    void SizeEventCells();
    // No trend rows yet.
    void BuildTrends();
    void DrawEventStrip();
    // A press on a kinds-grid row: an enabled row shows its kind.
    void KindGridSelectCell(int row);
    void VioMenuSelectAllClick();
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
    class TEventGrid;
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
    void panelResized(QWidget* panel);
    const QImage* thumb(int index);
    void readColumnWidths();
    void writeColumnWidths();

    TResearch& m_study;
    TOptions m_options;
    const TAppSettings* m_settings = nullptr;
    TSettingsStore* m_store = nullptr;
    const TColorTable* m_colors = nullptr;
    TVioModel m_model;
    std::unique_ptr<render::TSmallView> m_thumb;
    std::unique_ptr<TTrendView> m_trendView;
    std::array<std::unique_ptr<TTrendDesc>, vio::kSeriesCount> m_series;
    QImage m_episodeMark;
    Qt::MouseButton m_pressButton = Qt::NoButton; // of the last press on the thumbnails
    Qt::MouseButton m_tablePressButton = Qt::NoButton; // of the last press on the table
};
