#pragma once

#include <functional>
#include <memory>

#include <QImage>
#include <QPixmap>

#include "pages/rootframe.h"
#include "pages/violations/viomodel.h"
#include "widgets/pagepieces/headercounts.h"
#include "widgets/pagepieces/pagecontext.h"

class QTableWidget;
class ControlTimer;
class TNavStripView;
class TTabbedSet;
class TThumbGridView;
class TVioCorrectPanel;
class TVioTablePage;
class TVioTrendPage;
class TVioTrends;
namespace render {
class TSmallView;
}

// What the violations page may take from its caller besides the context.
struct TVioPageOptions
{
    // The one-second timer that resets the momentary controls; null: a real timer.
    std::function<std::unique_ptr<ControlTimer>()> MakeTimer;
};

// The short (kinds grid, kind box) or long (menus, hints) name of an event kind as the page shows it.
QString VioKindName(int kind, bool longName);

// The violations page, the third page of the main window's upper page control: the study's rhythm
// events in 19 kinds (the kinds grid of the control column), and three inner views chosen by the
// tabs at the bottom: the events of the current kind as ECG thumbnails over a strip of the whole
// study, the hourly rhythm table (TVioTablePage), and the trends (TVioTrendPage). The rules live
// in TVioModel; this widget shows its state and forwards the user's actions. The corrections of
// the thumbnails (their console, menus and the drop on the kinds grid) are TVioCorrectPanel's.
//
// The study, settings, store and colours of the context belong to the caller and outlive the page. The main
// window calls ShowKindAt for the navigator's event rows and the episodes page's look-up, and
// forwards its keys through MainKeyDown (Space opens the quick correction menu). The page fires
// its closures for the corrections. User-interface thread only.
class TVioFrame : public TPageFrame
{
    Q_OBJECT

public:
    using TOptions = TVioPageOptions;

    explicit TVioFrame(const TPageContext& context, QWidget* parent = nullptr, TOptions options = {});
    ~TVioFrame() override;

    const TPageContext& Context() const { return m_context; }
    TResearch& Study() const { return m_study; }
    TVioModel& Model() { return m_model; }
    TVioTrends& Trends();
    // The hourly table as the report's rhythm table prints it.
    const TVioHourTable& HourTable() const { return m_model.Hours(); }

    // ---- the parts ----
    TVioCorrectPanel& Correction() const { return *m_correct; }
    TVioTablePage& TableTab() const { return *m_table; }
    TVioTrendPage& TrendTab() const { return *m_trend; }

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
    TCollapsePanel* ParamsPanel = nullptr;
    TThumbGridView* VioGrid = nullptr;
    TNavStripView* NavPaint = nullptr;

    // The thumbnail painter, from Initialize to SaveState.
    render::TSmallView* EventThumb() const { return m_thumb.get(); }

    // ---- operations and handlers ----
    void TabsetChange();
    void ArrangePanels(int tab);
    void ArrangeHeader();
    void SetEventCount(int count);
    void SetSelectedCount(int count);
    // Thumbnail cells and painter sized to the grid's width.
    void SizeEventCells();
    void DrawEventStrip();
    // A press on a kinds-grid row: an enabled row shows its kind.
    void KindGridSelectCell(int row);
    void VioMenuSelectAllClick();
    // The long parts of the hints last set on the thumbnails and the strip.
    QString GridHint() const;
    QString NavHint() const;

    // What a drag of thumbnails carries; the kinds grid takes it with the corrections.
    static const QString kDragMimeType;
    // A table of the page: no frame, no row titles, not editable.
    static QTableWidget* MakeTable(QWidget* parent, int rows, int columns, const char* name);

private:
    class TKindDelegate;

    void buildControls();
    void buildViews();
    void showKind();
    void selectionChanged();
    void moveToCurrent();
    void showKindGrid();
    void applyViewSettings();
    void viewPanelResize();
    void kindPanelResize();
    const QImage* thumb(int index);

    THeaderCounts m_counts; // the header line, named for the tests
    TOptions m_options;
    TVioModel m_model;
    std::unique_ptr<render::TSmallView> m_thumb;
    QImage m_episodeMark;
    QPixmap m_dragOne; // the drag pointers of one and of several thumbnails
    QPixmap m_dragSeveral;
    std::unique_ptr<TVioCorrectPanel> m_correct;
    std::unique_ptr<TVioTablePage> m_table;
    std::unique_ptr<TVioTrendPage> m_trend;
};
