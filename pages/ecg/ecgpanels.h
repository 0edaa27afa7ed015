#pragma once

#include <array>
#include <memory>

#include <QObject>

#include "pages/ecg/ecgcorrect.h"
#include "pages/ecg/ecgfragments.h"

class QAction;
class QListWidget;
class QMenu;
class QPainter;
class QScrollBar;
class QToolButton;
class QWidget;
class TCollapsePanel;
class TEcgFrame;

namespace render {
class TSmallView;
} // namespace render

// The "Коррекция" panel of the ECG page over TEcgCorrectModel: the selected complexes one at a
// time in a small view with their four markers, the class buttons and the delete button, the
// stepper and the view's menu. Owned by the page; user-interface thread only.
class TEcgCorrectPanel : public QObject
{
public:
    // Builds the panel's controls on `panel`, which the page lays out.
    TEcgCorrectPanel(TEcgFrame& page, TCollapsePanel* panel);
    ~TEcgCorrectPanel() override;

    // Makes the small view's painter for the page's study; Release frees it.
    void Initialize();
    void Release();
    // The control widths after the panel's width changed.
    void Resized();

    TEcgCorrectModel& Model() { return *m_model; }
    // The complex review window of "Показать все выделенные..."; not owned.
    void SetCompViewWindow(ICompViewWindow* window) { m_model->CompView = window; }
    // Null before Initialize and after Release.
    render::TSmallView* CorrectPainter() const { return m_view.get(); }

    // Shows the model's complex, the buttons' states and the markers.
    void UpdateCorrectPanel();

    TCollapsePanel* CorrectPanel = nullptr;
    QWidget* CorrectView = nullptr;
    std::array<QToolButton*, 5> CmplButtons {}; // CmplButtonN ... CmplButtonU
    QToolButton* NoCmplButton = nullptr;
    QWidget* CorrectPaint = nullptr;
    QScrollBar* CorrectUpDn = nullptr;

private:
    void buildMenu();
    void paintCorrect(QPainter& painter);
    // The handlers of the panel's controls and menu.
    void CorrectPaintMouseDown(Qt::MouseButton button, int x, int y);
    void CorrectPaintMouseMove(int x);
    void CorrectPaintMouseUp(Qt::MouseButton button);
    void CorrectPaintDblClick();
    void CorrectUpDnChangingEx(int direction);
    void CmplButtonsClick(int item);
    void NoCmplButtonClick();
    void CorrectMenuPopup();
    void CorrectMenuClearSelClick();

    QMenu* CorrectMenu = nullptr;
    QAction* CorrectMenuShowAll = nullptr;
    QAction* CorrectMenuSims = nullptr;
    QAction* CorrectMenuClearSel = nullptr;
    QAction* CorrectMenuClearAll = nullptr;

    TEcgFrame& m_page;
    std::unique_ptr<render::TSmallView> m_view;
    std::unique_ptr<TEcgCorrectModel> m_model;
};

// The "Отчет" panel of the ECG page over TEcgFragmentsModel: the study's report fragments in a
// list, the print, add and delete buttons and the list's menu. A fragment is printed or added as
// the strip shows it (the leads, the active lead, the scales and the position). Owned by the
// page; user-interface thread only.
class TEcgReportPanel : public QObject
{
public:
    // Builds the panel's controls on `panel`, which the page lays out.
    TEcgReportPanel(TEcgFrame& page, TCollapsePanel* panel);
    ~TEcgReportPanel() override;

    // The control widths after the panel's width changed.
    void Resized();

    TEcgFragmentsModel& Model() { return *m_model; }
    // The fragment dialog of "Изменить..."; not owned; null: the commands that need it do nothing.
    void SetFragmentDialog(IEcgFragmentDialog* dialog) { m_model->Dialog = dialog; }

    // The study's fragments in the list, none selected.
    void FillReportList();
    // The strip's fragment printed, or added to the report (and selected in the list).
    void PrintButtonClick();
    void AddFrgButtonClick();

    TCollapsePanel* ReportPanel = nullptr;
    QListWidget* ReportList = nullptr;
    QToolButton* PrintButton = nullptr;
    QToolButton* AddFrgButton = nullptr;
    QToolButton* DelFrgButton = nullptr;

private:
    void buildMenu();
    void syncFragmentStrip();
    // The handlers of the list, its menu and the delete button.
    void ReportMenuSetupClick();
    void DelFrgButtonClick();
    void selectReportItem(int index);
    void ReportMenuDelAllClick();
    void ReportMenuPopup();
    void ReportListClick();

    QMenu* ReportMenu = nullptr;
    QAction* ReportMenuSetup = nullptr;
    QAction* ReportMenuDelete = nullptr;
    QAction* ReportMenuDelAll = nullptr;

    TEcgFrame& m_page;
    std::unique_ptr<TEcgFragmentsModel> m_model;
};
