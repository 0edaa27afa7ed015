#pragma once

#include <cstdint>
#include <memory>

#include <QImage>
#include <QPoint>

#include "widgets/kit/filedialogs.h"
#include "widgets/pagepieces/pagecontext.h"
#include "pages/ecg/ecgcorrect.h"
#include "pages/ecg/ecgedit.h"
#include "pages/ecg/ecgfragments.h"
#include "pages/ecg/ecgheader.h"
#include "pages/ecg/ecgmodes.h"
#include "pages/ecg/ecgpanels.h"
#include "pages/ecg/ecgpointer.h"
#include "pages/ecg/ecgscales.h"
#include "pages/ecg/ecgsims.h"
#include "pages/ecg/ecgstripmoves.h"
#include "pages/rootframe.h"

class QScrollBar;
class QTimer;
class TCollapsePanel;
class TEcgMenus;
struct TAppSettings;

namespace render {
class TEcgView;
} // namespace render

// The lower page "ЭКГ" of the main window: the open study's ECG at full resolution on a strip
// with a header of complex marks, a scroll bar over the whole recording (Page Up and Page Down, the
// arrows of the strip once clicked and the wheel over it move the strip too), and the lead,
// disclosure, amplitude and speed controls. The strip follows the pointer (TEcgPointer: the complex or the
// candidate R peak under it), takes the painter's tools (a selection drag, and with Shift, Ctrl and
// Alt the pan, the caliper and the zoom rectangle), and lets a complex's mark be dragged on the
// header (TEcgHeaderMarks); the scale choices are TEcgScales'.
//
// The study, settings and colours of the context belong to the caller and outlive the page; the
// page writes no setting. The main window drives it as every page (Initialize, Update, Rebuild,
// PositionChanged ...) and also calls ResetLeadChecks (after Initialize, and before Update when a
// study was opened or closed), SelectionChanged (another page changed the selection), KeyDown and
// KeyUp (through MainKeyDown and MainKeyUp) and sets KeepSelection during an analysis of the
// selected fragment.
//
// The panels are parts of their own: "Отображение" (TEcgModes: the leads, the disclosure view and
// the scales), "Коррекция" (TEcgCorrectPanel over TEcgCorrectModel: the selected complexes one at a
// time with their markers, stepped, retyped, deleted or corrected together) and "Отчет"
// (TEcgReportPanel over TEcgFragmentsModel: the study's report fragments). The similar-complex
// search and the new cluster are TEcgSimsModel's; the shape-matching library, the review windows
// and the fragment dialog are reached through seams that the program's page factory fills
// (UseProgramWindows).
//
// Editing: the strip's menu (EcgMenu), the header's (HeaderMenu), the quick menu of the Space key
// and the hot keys N, V, P, A, U and Delete (setting "EcgHotKeys") run the commands of
// TEcgEditModel on what the pointer highlights and on the selection. Beat and event changes reach
// the analysis through RerunAfterBeatEdit (quiet inside a command, not at its end), the
// complexes page through OnShowComplexClass and the ST page through OnSetStEtalon.
// User-interface thread only.
class TEcgFrame : public TPageFrame
{
    Q_OBJECT

public:
    explicit TEcgFrame(const TPageContext& context, QWidget* parent = nullptr);
    ~TEcgFrame() override;

    void Initialize() override;
    void RestoreLayout() override;
    // Frees the painters.
    void SaveState() override;
    void PositionChanged() override;
    void ApplyColors(TTabSheet* sheet) override;
    void Update() override;
    void Rebuild() override;
    // Redraws the strip from the study without laying it out again.
    void Repaint();
    void MainKeyDown(QKeyEvent* event) override;
    void MainKeyUp(QKeyEvent* event) override;
    // The panels of Modes(), Correction() and Report().
    QList<TCollapsePanel*> CollapsiblePanels() const override;

    // The tool keys, then Space (the quick menu) and the hot keys: a Qt key code (set to 0 when
    // consumed) and the modifiers held. Nothing while a tool is active or the left button is held.
    void KeyDown(int& key, Qt::KeyboardModifiers shift);
    void KeyUp(int& key, Qt::KeyboardModifiers shift);
    // Another page changed the selection: CurrentIndex follows the complex at the position.
    void SelectionChanged();
    // Enables and checks the lead items the study has; selects the first when enabled.
    void ResetLeadChecks();
    bool SelectionInView() const;
    // "Другая..." of the scale combos opens the program's scale window (the program's page factory
    // sets it; tests set a fake through Modes().SetScaleDialog).
    void UseScaleWindow();

    // The comparison window of "Сравнить выделение..."; not owned; null: the item stays disabled.
    void SetCompareWindow(ICompareWindow* window) { m_edit->Compare = window; }
    // "Сравнить выделение..." opens the program's comparison window (the program's page factory
    // sets it; tests set a fake through SetCompareWindow).
    void UseCompareWindow();
    TEcgEditModel& Edit() { return *m_edit; }
    TEcgSimsModel& Sims() { return *m_sims; }
    // The page's panels: "Отображение", "Коррекция" and "Отчет".
    TEcgModes& Modes() { return *m_modes; }
    TEcgCorrectPanel& Correction() { return *m_correction; }
    TEcgReportPanel& Report() { return *m_report; }
    // The shape-matching library and the similar-complexes window; not owned; null: the own
    // search, and no window.
    void SetShapeMatching(IShapeMatching* shapes) { m_sims->Shapes = shapes; }
    void SetSimsWindow(ISimsWindow* window) { m_sims->Sims = window; }
    FileDialogShow PhotoDialog; // the snapshot's file dialog; empty: the program's file dialog
    // The program's library and windows (the program's page factory).
    void UseProgramWindows();

    // Similar complexes and new cluster.
    void EcgMenuSimsViewClick();
    void EcgMenuNewClusterClick();
    // The snapshot of the strip into a picture file.
    void PhotoButtonClick();
    TEcgMenus& Menus() { return *m_menus; }

    // The menus' popups at a point of the strip or of the header: the items take the page's state.
    void EcgMenuPopup(const QPoint& at);
    void HeaderMenuPopup(const QPoint& at);
    // The keys' commands on the focused header mark.
    void RetypeHeaderComplex(char letter);
    void DeleteHeaderComplex();
    // The focus rectangle drawn while the menu's "Выделить комплекс" is pointed at; null when none.
    const QRect& MenuFrame() const { return m_menuFrame; }

    // Null before Initialize and after SaveState.
    render::TEcgView* StripPainter() const { return m_strip.get(); }
    const TEcgPointer* Pointer() const { return m_pointer.get(); }
    const TEcgHeaderMarks* HeaderMarks() const { return m_header.get(); }
    // The strip as last painted on the screen, highlight and drag line included.
    const QImage& StripCanvas() const { return m_canvas; }
    bool Highlighted() const { return m_pointer && m_pointer->Highlighted; }
    std::int32_t HoverSample() const { return m_pointer ? m_pointer->HoverSample : -1; }

    bool KeepSelection = false; // set by the main window while it analyses the selected fragment
    int CurrentIndex = -1; // the shown complex's place in the selection's complex list
    bool MenuShown = false;
    bool DoubleClicked = false;

    // Handlers of the strip and its header (the widgets forward their events here).
    void EcgPaintDblClick();
    void EcgPaintMouseDown(Qt::MouseButton button, int x, int y);
    void EcgPaintMouseMove(Qt::MouseButtons buttons, int x, int y);
    void EcgPaintMouseUp(Qt::MouseButton button, int x, int y);
    void MouseTimerTimer();
    void HeaderPaintMouseDown(Qt::MouseButton button, int x, int y);
    void HeaderPaintMouseMove(Qt::MouseButtons buttons, int x, int y);
    void HeaderPaintMouseUp(Qt::MouseButton button, int x, int y);
    void HeaderTimerTimer();
    // A status-line hint of another control: a highlight left behind is taken off.
    void ApplicationEventsHint(const QString& hint);
    void EcgScrollChange(int value);
    // Keys of the focused strip and wheel turns over it move the position (TStripWheel,
    // StripKeyStep); nothing while a tool is active or the left button is held. True when the key
    // moved the strip.
    bool EcgPaintKeyDown(int key);
    void EcgPaintWheel(int angleDelta);
    void ViewPanelResize();

    QWidget* HeaderPaint = nullptr;
    QWidget* EcgPaint = nullptr;
    QScrollBar* EcgScroll = nullptr;
    QWidget* UpMarker = nullptr;
    QWidget* DnMarker = nullptr;
    QTimer* MouseTimer = nullptr;
    QTimer* HeaderTimer = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TEcgModes;
    friend class TEcgCorrectPanel;
    friend class TEcgReportPanel;

    std::unique_ptr<ICompareWindow> m_compareWindow;
    class TMarkWidget;

    void buildControls();
    void buildView();
    void paintStrip(QPainter& painter);
    void paintHeader(QPainter& painter);
    void followPainterPosition();
    void setStripCursor(int cursor);
    void setHeaderCursor(int cursor);
    void showHint(QWidget* widget, const QString& hint, bool popUp);
    void placeMarkers();
    bool hasEcg() const;
    // The samples the strip shows on its screen.
    std::int32_t screenSamples() const;
    void buildPanels();
    std::array<bool, 3> visibleLeads() const;
    void buildEditing();
    void syncEditState();
    void editKeyDown(int& key);
    void frameMenuComplex(const QString& hint);

    TAppSettings& m_settings;
    std::unique_ptr<render::TEcgView> m_strip;
    std::unique_ptr<TEcgPointer> m_pointer;
    std::unique_ptr<TEcgHeaderMarks> m_header;
    QImage m_canvas;
    QPoint m_lastPointer; // where the strip saw the pointer last
    int m_stripCursor = 0;
    int m_headerCursor = 0;
    std::unique_ptr<TEcgEditModel> m_edit;
    TEcgMenus* m_menus = nullptr;
    QPoint m_popupPoint; // where the strip's menu was opened
    QRect m_menuFrame;
    TStripWheel m_wheel;
    std::unique_ptr<TEcgSimsModel> m_sims;
    std::unique_ptr<TEcgModes> m_modes;
    std::unique_ptr<TEcgCorrectPanel> m_correction;
    std::unique_ptr<TEcgReportPanel> m_report;
    std::unique_ptr<ICompViewWindow> m_programCompView;
    std::unique_ptr<IEcgFragmentDialog> m_programFragmentDialog;
    std::unique_ptr<IShapeMatching> m_programShapes;
    std::unique_ptr<ISimsWindow> m_programSims;
};
