#pragma once

#include <array>
#include <memory>

#include "pages/compmodel.h"
#include "pages/rootframe.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QTableWidget;
class QTimer;
class QToolButton;
class TCollapsePanel;
class TColorTable;
class TNavStripView;
class TResearch;
class TSettingsStore;
class TTabbedSet;
class TThumbGridView;
struct TAppSettings;
struct TComplex;

namespace render {
class TImposeView;
class TSmallView;
} // namespace render

// The complexes page, the second page of the main window's upper page control: the beat classes of
// the open study in a class grid, the groups or complexes of the class shown as a grid of ECG
// thumbnails over a navigation strip, and the correction and information panels of the control
// column. The rules live in TCompModel; this widget shows its state after each action.
//
// The study, settings, store and colours belong to the caller (the program's own when null) and
// outlive the page. The page does not follow the program's position by itself: it moves it
// (OnPosition) from the grid and the strip. The main window calls ShowComplexClass and ShowClass
// for the ECG page and the navigator. User-interface thread only.
class TCompFrame : public TRootFrame
{
    Q_OBJECT

public:
    explicit TCompFrame(TResearch& study, QWidget* parent = nullptr, TAppSettings* settings = nullptr,
        TSettingsStore* store = nullptr, const TColorTable* colors = nullptr);
    ~TCompFrame() override;

    TCompModel& Model() { return m_model; }

    void Initialize() override;
    void RestoreLayout() override;
    // Writes "CompSort" to section "Preference" and frees the painters.
    void SaveState() override;
    void Rebuild() override;
    void ApplyColors(TTabSheet* sheet) override;
    void Update() override;
    // The page's keys from the main window (the quick menu comes with the corrections).
    void MainKeyDown(QKeyEvent* event) override;
    // SelTypePanel, CorrectPanel, ParInfoPanel.
    QList<TCollapsePanel*> CollapsiblePanels() const override;

    // Shows a complex of the study's beat list among the complexes of its family (tab 2); nothing
    // for null or a complex not grouped.
    void ShowComplexClass(const TComplex* complex);
    // Shows a class by its letter (see TCompModel::ShowClass).
    void ShowClass(char letter);

    // Null before Initialize and after SaveState.
    render::TSmallView* CompThumb() const { return m_thumb.get(); }
    render::TImposeView* Impose() const { return m_impose.get(); }
    // The five 16 x 16 class icons of the menus, in "NVPAU" order.
    const std::array<QImage, kCompClassRows>& ClassImages() const { return m_classImages; }

    TTabbedSet* TabSet = nullptr;
    TCollapsePanel* SelTypePanel = nullptr;
    QTableWidget* TypeGrid = nullptr;
    TCollapsePanel* CorrectPanel = nullptr;
    QToolButton* CompButtonN = nullptr;
    QToolButton* CompButtonV = nullptr;
    QToolButton* CompButtonP = nullptr;
    QToolButton* CompButtonA = nullptr;
    QToolButton* CompButtonU = nullptr;
    QToolButton* DeleteButton = nullptr;
    QLabel* SortLabel = nullptr;
    QComboBox* SortCombo = nullptr;
    QCheckBox* SelectCheck = nullptr;
    TCollapsePanel* ParInfoPanel = nullptr;
    QTableWidget* InfoGrid = nullptr;
    QScrollArea* ImpoBox = nullptr;
    QWidget* ImpoPaint = nullptr;
    QToolButton* ButtonZoom = nullptr;
    QLabel* ActiveLabel = nullptr;
    QLabel* CountTitle = nullptr;
    QLabel* CountLabel = nullptr;
    QLabel* SelectTitle = nullptr;
    QLabel* SelectLabel = nullptr;
    TThumbGridView* CompGrid = nullptr;
    TNavStripView* NavPaint = nullptr;
    QMenu* PopupMenu = nullptr;
    QMenu* QuickMenu = nullptr;
    QMenu* PopupImpo = nullptr;
    QTimer* Timer = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TGridView;
    class TClassGridDelegate;

    std::array<QToolButton*, kCompClassRows> classButtons() const;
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
    void clearInfoPanel();

    TResearch& m_study;
    TAppSettings& m_settings;
    TSettingsStore& m_store;
    const TColorTable* m_colors = nullptr;
    TCompModel m_model;
    std::unique_ptr<render::TSmallView> m_thumb;
    std::unique_ptr<render::TImposeView> m_impose;
    std::array<QImage, kCompClassRows> m_classImages;
    int m_gridRevision = -1;
    bool m_showing = false;
};
