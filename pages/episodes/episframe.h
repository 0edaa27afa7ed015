#pragma once

#include <functional>
#include <memory>

#include <QImage>

#include "widgets/pagepieces/pagecontext.h"
#include "pages/episodes/epismodel.h"
#include "pages/rootframe.h"
#include "widgets/pagepieces/headercounts.h"
#include "widgets/pagepieces/menuitem.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;
class TEpisNameDialog;
class TEpisStatGrid;
class TNavStripView;
class TThumbGridView;
namespace render {
class TSmallView;
}

// Where the episodes page takes its rename dialog from; empty means the program's own (TNameEpisWnd).
struct TEpisPageOptions
{
    std::function<std::unique_ptr<TEpisNameDialog>(QWidget* owner)> NameDialog;
};

// The episodes page: the study's episodes as a grid of small ECG strips with a position strip
// below, the statistics per kind and the commands (report inclusion, renaming, deleting, sorting,
// finding an episode among the violations, rebuilding the list), over the rules of TEpisModel.
//
// Every change of the list is made in the study at once and reported through Closures.OnModified;
// OnShowViolation asks the main window to show the violations page at an episode's type. The page
// rebuilds at once on every Update, visible or not. User-interface thread only.
class TEpisFrame : public TPageFrame
{
public:
    using TOptions = TEpisPageOptions;

    explicit TEpisFrame(const TPageContext& context, QWidget* parent = nullptr, TOptions options = {});
    ~TEpisFrame() override;

    TEpisModel& Model() { return m_model; }

    // ---- the page protocol ----
    void Initialize() override;
    void RestoreLayout() override;
    void SaveState() override;
    void Rebuild() override;
    void ApplyColors(TTabSheet* sheet) override;
    void Update() override;
    QList<TCollapsePanel*> CollapsiblePanels() const override;

    // ---- components ----
    TCollapsePanel* EpisodePanel = nullptr;
    TEpisStatGrid* StatGrid = nullptr;
    QCheckBox* ReportCheck = nullptr;
    QToolButton* RenameButton = nullptr;
    QToolButton* DeleteButton = nullptr;
    TCollapsePanel* ParamsPanel = nullptr;
    QComboBox* SortCombo = nullptr;
    QLabel* PrintTitle = nullptr; // the count included in the report, between the total and the selected
    QLabel* PrintLabel = nullptr;
    TThumbGridView* EpisGrid = nullptr;
    TNavStripView* NavPaint = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* PopupInReport = nullptr;
    QAction* PopupDelEpisode = nullptr;
    QAction* PopupRename = nullptr;
    TSortMenu PopupSort; // by time, by name
    QAction* PopupGotoVio = nullptr;
    QAction* PopupRebuild = nullptr;
    QAction* PopupSelectAll = nullptr;
    // The thumbnail painter, from Initialize to SaveState.
    render::TSmallView* EpisThumb() const { return m_thumb.get(); }

    // ---- commands ----
    // Loads the grid (keeping the current cell, or with `atPosition` at the episode at the page's
    // position) and shows counts, statistics, strip and the enabled controls.
    void LoadEpisodes(bool atPosition);
    void ReportCheckClick();
    void PopupInReportClick();
    void PopupGotoVioClick();
    void PopupSelectAllClick();
    void RenameButtonClick();
    void DeleteButtonClick();
    void PopupRebuildClick();
    void SortComboChange();
    void PopupSortClick(int order); // 0 time, 1 name
    // Enables and checks the popup's items (after the emulated click with one episode selected).
    void PopupMenuPopup();
    // A press on a statistics row: the next episode of that kind becomes the one selected and the
    // position moves there; the grid takes the focus.
    void StatGridMouseDown(int row);
    void SetTotalCount(int count);
    void SetReportCount(int count);
    void SetSelectedCount(int count);
    // The long part of the hints last set on the grid, the table and the strip.
    QString GridHint() const;
    QString StatHint() const;
    QString NavHint() const;

private:
    const QImage* thumb(int index);
    void selectionChanged();
    void showLoaded();
    void showStatistics();
    void showReportBox();
    void drawNavStrip();
    void applyViewSettings();
    void arrangeHeader();
    void arrangeEpisodePanel();
    void arrangeParamsPanel();
    void moveToCurrent();
    void changed();
    bool applyReportCheck(); // the box's state to the selected episodes; true when any changed

    THeaderCounts m_counts; // the header line, named for the tests
    TOptions m_options;
    TEpisModel m_model;
    std::unique_ptr<render::TSmallView> m_thumb;
    QImage m_reportMark;
};
