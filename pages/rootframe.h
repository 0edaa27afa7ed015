#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include <QFrame>
#include <QList>

#include "pages/beateditanalysis.h"
#include "study/signal/timebase.h"
#include "widgets/pagepieces/pagecontext.h"

class QKeyEvent;
class QScrollArea;
class TCollapsePanel;
class TRootFrame;
class TTabSheet;
class TTabbedSet;

// Closures through which a page asks the main window for something; a page fires only the ones
// it has reason to, and skips a closure that is not assigned. Pages never call each other: the
// main window assigns these and calls the operations of the pages concerned.
using TFrameNotify = std::function<void(TRootFrame* frame)>;
using TFramePosition = std::function<void(TRootFrame* frame, int32_t position)>;
using TFrameShowPage = std::function<void(TRootFrame* frame, int pageKind)>;
using TFrameViolation = std::function<void(TRootFrame* frame, int violationType, int32_t position)>;
using TFrameComplex = std::function<void(TRootFrame* frame, int complexIndex)>;
using TFrameSample = std::function<void(TRootFrame* frame, int32_t sample)>;

struct TPageClosures
{
    TFrameNotify OnModified; // the page changed the study (the unsaved mark)
    TFrameNotify OnSelectionChanged; // the selected complex changed
    TFrameNotify OnRecluster; // the beat classes are to be clustered again
    TFrameNotify OnEpisodesChanged; // the episodes page is to be rebuilt when next shown
    TFrameViolation OnShowViolation; // show the violations page at this violation type
    TFrameNotify OnStChanged; // new ST results
    TFrameNotify OnQtChanged; // new QT results
    TFrameShowPage OnShowPage; // show the upper page kind (upper page index minus 1)
    TFrameNotify OnRunAnalysis; // run the quick analysis
    TFrameComplex OnShowComplexClass; // show the class of this complex on the complexes page
    TFrameSample OnSetStEtalon; // take the ST quantum at this sample as the etalon
};

// The common base of the ten analysis pages: a view area on the left with a header strip
// (ViewPanel, HeaderPanel) and a scrollable control column on the right (ControlPanel with
// ControlBox) that keeps its width and follows the right edge.
//
// It carries the one thing all pages share, the current position (a sample index of the open
// study, 250 per second), and the fixed set of virtual operations through which the main window
// drives every page the same way. All are empty in the base:
//   PositionChanged  after SetPosition changed Position: move views and grids there
//   ActiveChanged    after SetActive changed Active: start or stop what runs only while visible
//   Initialize       once, when the main window is created, before the closures are assigned
//   RestoreLayout    once, when the main window is first shown with its final size
//   SaveState        once, when the main window is destroyed: write settings, free own objects
//   Rebuild          reload and recompute everything from the open study
//   ApplyColors      re-read the colour table (after the colour scheme changed)
//   Update           the open study or its analysis changed as a whole: refresh what is cheap,
//                    forget the old data, MarkForRebuild for the expensive part
// and the keyboard and panel hooks of the main window (MainKeyDown, MainKeyUp,
// CollapsiblePanels, Invalidate).
//
// The study is reached through a time-base source that the main window assigns (the same for every
// page); without one, or without a loaded study, every position is 0. User-interface thread only.
class TRootFrame : public QFrame, public IBeatEditAnalysis
{
    Q_OBJECT

public:
    explicit TRootFrame(QWidget* parent = nullptr);

    // The control column's designed width, the least it takes.
    static constexpr int kControlColumnWidth = 200;

    // Moves the page to a sample position of the open study:
    // 1. L = the signal's samples for an ECG study; the whole seconds from start to end times 250
    //    for a blood-pressure study without ECG; 0 otherwise.
    // 2. p >= L gives L - 1; then p < 0 gives 0.
    // 3. When p is the page's Position already, nothing happens (so a move never echoes).
    // 4. Position = p; PositionChanged; OnPosition (when assigned).
    void SetPosition(int32_t position);
    // Stores Active and calls ActiveChanged when the value changed.
    void SetActive(bool active);
    // Sets the rebuild mark of the tab sheet the page sits on; a page on anything else is not
    // marked.
    void MarkForRebuild();
    // Rebuilds the page at once while it is shown, else marks it for a rebuild when next shown.
    void RebuildWhenShown();

    int32_t Position() const { return m_position; }
    bool Active() const { return m_active; }

    virtual void PositionChanged() {}
    virtual void ActiveChanged() {}
    virtual void Initialize() {}
    virtual void RestoreLayout() {}
    virtual void SaveState() {}
    virtual void Rebuild() {}
    virtual void ApplyColors(TTabSheet* sheet) { (void)sheet; }
    virtual void Update() {}
    // A key pressed or released in the main window while this page is the one that takes keys
    // there; the main window decides which page that is.
    virtual void MainKeyDown(QKeyEvent* event) { (void)event; }
    virtual void MainKeyUp(QKeyEvent* event) { (void)event; }
    // The page's collapsible control groups in the order their states are stored; none in the base.
    virtual QList<TCollapsePanel*> CollapsiblePanels() const { return {}; }
    // Called by the main window's idle handler on the visible conclusion page, which refreshes
    // itself there; nothing in the base (a repaint here would run at every idle moment).
    virtual void Invalidate() {}

    // The length against which SetPosition clamps (step 1 above).
    static int32_t PositionLimit(const TTimeBase& study);

    // Beat edits of the page (and of its editing models, which are handed the page) go on to the
    // analysis the main window assigned; nothing without one.
    void RerunAfterBeatEdit(bool quiet) override
    {
        if (BeatEditAnalysis != nullptr)
            BeatEditAnalysis->RerunAfterBeatEdit(quiet);
    }
    IBeatEditAnalysis* BeatEditAnalysis = nullptr; // not owned

    TFramePosition OnPosition;
    TPageClosures Closures;
    std::function<TTimeBase()> StudyTimeBase;

    // The control that should hold the keyboard focus while the page is active; not owned.
    QWidget* FocusControl = nullptr;
    int32_t SubPageIndex = 0;

    QFrame* ViewPanel = nullptr;
    QFrame* HeaderPanel = nullptr;
    QFrame* ControlPanel = nullptr;
    QScrollArea* ControlBox = nullptr;

protected:
    // A collapsible console appended to the control column, its events going to the page's
    // event filter; the consoles stack from the top in the order they are added. The hint is the
    // fold button's ("while unfolded|while folded").
    TCollapsePanel* AddConsole(const char* name, const QString& caption, int expandedHeight,
        const QString& buttonHint = QStringLiteral("Свернуть|Раскрыть"));
    // The consoles' captions bold, the controls on them in the plain font (they would take the
    // bold of their console otherwise).
    static void SetConsoleFonts(std::initializer_list<TCollapsePanel*> consoles, const QFont& plain);
    // Ends the control column: what the consoles leave of its height stays empty below them.
    void FinishConsoles();
    // Widens the control column so that consoles `consoleWidth` pixels wide fit in it beside its
    // scroll bar: a page whose texts need more room than the designed width sizes the column
    // from them. The column never gets narrower than designed (kControlColumnWidth).
    void FitControlColumn(int consoleWidth);
    // Hangs a page's inner tabs under the view area, from the page's left edge to the control
    // column, in the classic colours: the selected tab in the window colour, the others in the
    // button face.
    void HangTabsUnderView(TTabbedSet* tabs, const QFont& font);

private:
    bool m_active = false;
    int32_t m_position = 0;
};

// An analysis page built from the main window's context: it keeps the context, reaches its study
// through it, and reads its positions' limits from that study.
class TPageFrame : public TRootFrame
{
    Q_OBJECT

public:
    explicit TPageFrame(const TPageContext& context, QWidget* parent = nullptr);

protected:
    TPageContext m_context;
    TResearch& m_study;
};
