#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "formats/plugindata.h"
#include "widgets/pagepieces/pagecontext.h"
#include "pages/complexes/compinfo.h"
#include "pages/complexes/compmodel.h"
#include "pages/rootframe.h"
#include "widgets/pagepieces/headercounts.h"
#include "widgets/pagepieces/menuitem.h"

class ControlTimer;
class TBusyCursor;
class QAction;
class QActionGroup;

class QCheckBox;
class QComboBox;
class QMenu;
class QScrollArea;
class QTableWidget;
class QToolButton;
class TCollapsePanel;
class TNavStripView;
class TTabbedSet;
class TThumbGridView;
struct TComplex;

namespace render {
class TImposeView;
class TSmallView;
} // namespace render

// What a drag of thumbnails carries (the dragged item's index); only the class grid takes it.
inline constexpr char kCompDragMime[] = "application/x-holter-complexes";

// The complexes page, the second page of the main window's upper page control: the beat classes of
// the open study in a class grid, the groups or complexes of the class shown as a grid of ECG
// thumbnails over a navigation strip, and the correction and information panels of the control
// column. The rules live in TCompModel; this widget shows its state after each action.
//
// The study, settings, store and colours of the context belong to the caller and outlive the page.
// The page does not follow the program's position by itself: it moves it (OnPosition) from the grid
// and the strip. The main window calls ShowComplexClass and ShowClass for the ECG page and the
// navigator. User-interface thread only.
class TCompFrame : public TPageFrame
{
    Q_OBJECT

public:
    explicit TCompFrame(const TPageContext& context, QWidget* parent = nullptr);
    ~TCompFrame() override;

    TCompModel& Model() { return m_model; }

    void Initialize() override;
    void RestoreLayout() override;
    // Writes "CompSort" to section "Preference" and frees the painters.
    void SaveState() override;
    void Rebuild() override;
    void ApplyColors(TTabSheet* sheet) override;
    void Update() override;
    // The page's keys from the main window: Space opens the quick menu at the mouse cursor.
    void MainKeyDown(QKeyEvent* event) override;
    // Space over a marked thumbnail (the mouse at `globalMouse`) pops up the quick menu there.
    void HandleMainKey(int key, const QPoint& globalMouse);
    // SelTypePanel, CorrectPanel, ParInfoPanel.
    QList<TCollapsePanel*> CollapsiblePanels() const override;

    // Shows a complex of the study's beat list among the complexes of its family (tab 2); nothing
    // for null or a complex not grouped.
    void ShowComplexClass(const TComplex* complex);
    // Shows a class by its letter (see TCompModel::ShowClass).
    void ShowClass(char letter);

    // ---- Corrections ----
    void CompButtonsClick(int row);
    // Thumbnails dropped on the class grid at a point of its viewport: the class of the row there.
    void TypeGridDrop(const QPoint& at);
    void DeleteButtonClick();
    void SortComboChange();
    void PopupSortClick(int kind);
    void SelectCheckClick();
    void TimerTimer();
    void PopupMenuPopup();
    void PopupClusterizeClick();

    // ---- Information panel ----
    void PopupImpoPopup();
    void PopupImpoLeadsClick(int lead);
    void PopupImpo3DClick();
    void PopupImpoOpenClick();
    // "Показать непохожие..." and the double click: the review window of the superimposition's
    // complexes.
    void ImpoPaintDblClick();
    void ButtonZoomClick();
    // The review window changed the study: the superimposition lets go of the beats and the main
    // window is told.
    void CompViewChanged();

    // The outside viewer's library name, mapped into the program's library folder.
    std::string ViewerLibrary = "Kompleksor.plg";
    // The main window's operations handed to the viewer; null until the main window fills them.
    const THostInterface* HostTable = nullptr;
    // The one-second timer that clears "Выделить в окне ЭКГ" (a fake in tests).
    void SetSelectTimer(std::unique_ptr<ControlTimer> timer);

    // Null before Initialize and after SaveState.
    render::TSmallView* CompThumb() const { return m_thumb.get(); }
    render::TImposeView* Impose() const { return m_impose.get(); }

    TTabbedSet* TabSet = nullptr;
    TCollapsePanel* SelTypePanel = nullptr;
    QTableWidget* TypeGrid = nullptr;
    TCollapsePanel* CorrectPanel = nullptr;
    std::array<QToolButton*, kCompClassRows> CompButtons {}; // by class row: N, V, P, A, U
    QToolButton* DeleteButton = nullptr;
    QComboBox* SortCombo = nullptr;
    QCheckBox* SelectCheck = nullptr;
    TCollapsePanel* ParInfoPanel = nullptr;
    QTableWidget* InfoGrid = nullptr;
    QScrollArea* ImpoBox = nullptr;
    QWidget* ImpoPaint = nullptr;
    QToolButton* ButtonZoom = nullptr;
    TThumbGridView* CompGrid = nullptr;
    TNavStripView* NavPaint = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* PopupOpenUnion = nullptr;
    QMenu* PopupChangeType = nullptr;
    std::array<QAction*, kCompClassRows> PopupComplex {}; // PopupComplexN ... PopupComplexU
    QAction* PopupDelComplex = nullptr;
    QAction* PopupClusterize = nullptr;
    TSortMenu PopupSort; // by time, by distance, simple
    QAction* PopupSelectAll = nullptr;
    QMenu* QuickMenu = nullptr;
    QAction* QuickMenuTitle = nullptr;
    std::array<QAction*, kCompClassRows> QuickMenuClass {}; // QuickMenuN ... QuickMenuU
    QAction* QuickMenuDel = nullptr;
    QMenu* PopupImpo = nullptr;
    QAction* PopupImpoShow = nullptr;
    QAction* PopupImpoOpen = nullptr;
    QAction* PopupImpo3D = nullptr;
    std::array<QAction*, 3> PopupImpoLead {}; // PopupImpoLeadX, PopupImpoLeadY, PopupImpoLeadZ

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TGridView;
    class TCaptionGridDelegate;

    void buildControls();
    void buildView();
    void showState();
    void stripChanged();
    void arrangeHeader();
    void panelResized(TCollapsePanel* panel);
    void applyThumbScale();
    void chooseClassRow(int row);
    void tabChosen(int tab);
    const QImage* thumb(int index);
    void showStatusHint(QWidget* widget, const QString& hint);
    void buildMenus();
    void buildImpoMenu();
    void fillImposition();
    void showComplexInfo(const TComplex* complex);
    void impoBoxResized();
    void paintImposition();
    TImpoMenuState impoMenuState() const;
    bool typeGridDragEvent(QEvent* event);
    // Before the first beat of a correction changes (true) and after the last (false).
    void editing(bool on);

    THeaderCounts m_counts; // the header line, named for the tests
    TAppSettings& m_settings;
    TCompModel m_model;
    std::unique_ptr<render::TSmallView> m_thumb;
    std::unique_ptr<render::TImposeView> m_impose;
    std::array<QImage, kCompClassRows> m_classImages;
    std::unique_ptr<ControlTimer> m_selectTimer;
    std::unique_ptr<TBusyCursor> m_busy;
    QActionGroup* m_leadGroup = nullptr;
    int m_gridRevision = -1;
    bool m_showing = false;
};
