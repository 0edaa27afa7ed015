#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QPoint>
#include <QString>

#include "pages/hrv/varperiods.h"
#include "pages/hrv/varreport.h"
#include "pages/hrv/varsettings.h"
#include "pages/hrv/varsubpage.h"
#include "pages/rootframe.h"
#include "widgets/pagepieces/pagecontext.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPainter;
class QSplitter;
class QTableWidget;
class QToolButton;
class ControlTimer;
class TCollapsePanel;
class TNumericEdit;
class TTabbedSet;
class TVarRhythmPage;

// What the variability page may take from its caller besides the context.
struct TVarPageOptions
{
    // The 20 ms timer that scrolls the rhythmogram while a drag runs past its edges; tests pass a
    // fake clock.
    std::function<std::unique_ptr<ControlTimer>()> MakeTimer;
};

// The heart-rate-variability page "Вариабельность" of the main window's upper page control: the
// rhythmogram of the open study with the base-rhythm strip under it, and the sub-pages that
// VarSubPages() describes, chosen by the tabs at the bottom, each analysing the period chosen in
// the control column. Each sub-page is an object of its own (views, handlers, model); the page
// keeps what they share: the rhythmogram, the periods, the consoles with the histogram options and
// the report list, and the popup of the analysing views.
//
// The context's study, settings, store and colours, the library and the profile belong to the
// caller and outlive the page. User-interface thread only; the variability library runs inside
// the caller.
class TVarFrame : public TPageFrame
{
    Q_OBJECT

public:
    using TOptions = TVarPageOptions;

    explicit TVarFrame(const TPageContext& context, QWidget* parent = nullptr, TOptions options = {});
    ~TVarFrame() override;

    // ---- the page protocol ----
    void PositionChanged() override;
    void ActiveChanged() override;
    void Initialize() override;
    void RestoreLayout() override;
    void SaveState() override;
    void Rebuild() override;
    void ApplyColors(TTabSheet* sheet) override;
    void Update() override;
    // RhythmConsole, VariaConsole, SpectrConsole, ParamsConsole, ReportConsole: the five whose
    // states the main window keeps.
    QList<TCollapsePanel*> CollapsiblePanels() const override;

    const TPageContext& Context() const { return m_context; }
    const TOptions& Options() const { return m_options; }
    TVarPeriods& Periods() { return m_periods; }
    TVarReport& Report() { return m_report; }
    TVrsControls& Controls() { return m_controls; }
    const TRhythmState& RhythmState() const { return m_rhythmState; }

    // ---- the sub-pages, in the order of VarSubPages() ----
    TVarSubPage& SubPage(int index) const;
    // The sub-page `id` as its own class.
    template <class TPage>
    TPage& Page(TVarSubPageId id) const
    {
        return static_cast<TPage&>(SubPage(id));
    }
    TVarRhythmPage& Rhythm() const;
    // The tab set's change; `fromTabs` is false when the page switches itself (Update), which
    // leaves the sub-page's results as they are.
    void TabSetChange(bool fromTabs = true);
    void ConfigureConsoles(int subPage);
    void ArrangeViews(int subPage);
    // The sub-page's routine (clear: drop its results).
    void RecomputeSubPage(int subPage, bool clear);
    // The keyboard to the current sub-page's focus control where it can take it.
    void FocusCurrent();
    bool FullRefresh = false;

    // ---- components ----
    TTabbedSet* TabSet = nullptr;
    TCollapsePanel* RhythmConsole = nullptr;
    TCollapsePanel* VariaConsole = nullptr;
    TCollapsePanel* SpectrConsole = nullptr;
    TCollapsePanel* ParamsConsole = nullptr;
    TCollapsePanel* ReportConsole = nullptr;
    TCollapsePanel* TablesConsole = nullptr;
    QLabel* ActiveLabel = nullptr;
    QLabel* PeriodTitle = nullptr;
    QLabel* PeriodLabel = nullptr;
    QSplitter* FunctionSplit = nullptr;
    QWidget* FunctionPanel = nullptr;
    int RhythmPanelHeight = 0;

    // ---- periods ----
    QCheckBox* RhythmCheck = nullptr;
    QTableWidget* TimesGrid = nullptr;
    QComboBox* IntervalCombo = nullptr;
    QToolButton* AddIntvButton = nullptr;
    QToolButton* DelIntvButton = nullptr;
    void RhythmCheckClick();
    void TimesGridClick(int row);
    void IntervalComboChange(int index);
    void AddIntvButtonClick();
    void DelIntvButtonClick();
    void UpdatePeriodHeader();

    // ---- histogram options ----
    QCheckBox* OnlyNNCheck = nullptr;
    QLabel* HystoLabel = nullptr;
    TNumericEdit* HystoEdit = nullptr;
    QCheckBox* MarkCheck = nullptr;
    // The bin count or the NN-only option changed.
    void HystoEditChange();
    void MarkCheckClick();

    // ---- the popup of the analysing views ----
    TVarPopup Popup;
    // Over a view of the current sub-page (`over`, the point `at` in its pixels) the popup shows
    // the sub-page's items too.
    void LegacyPopupPopup(QWidget* over = nullptr, const QPoint& at = QPoint());
    // Opens the popup at the screen point `global`.
    void ExecPopup(QWidget* over, const QPoint& at, const QPoint& global);

    // ---- report list ----
    QListWidget* ReportList = nullptr;
    QToolButton* AddRepButton = nullptr;
    QToolButton* DelRepButton = nullptr;
    QMenu* ReportPopup = nullptr;
    QAction* ReportPopupEdit = nullptr;
    QAction* ReportPopupDelete = nullptr;
    QAction* ReportPopupDeleteAll = nullptr;
    void RefillReportList();
    void AddRepButtonClick();
    void DelRepButtonClick();
    void ReportPopupPopup();
    void ReportPopupEditClick();
    void ReportPopupDeleteAllClick();
    QString ReportListHint(int entry) const;
    // The list shows no entry chosen (a new item is on show).
    void UnselectReportEntry();

    // ---- idle and resizing ----
    // What the page does at the application's idle moments while it is shown.
    void IdleHandler();
    void ViewPanelResize();
    void ConsoleResize(TCollapsePanel* console);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildViews();
    void buildMenus();
    void drawTimesCell(QPainter& painter, const QRect& cell, int row);
    void drawReportEntry(QPainter& painter, const QRect& rect, int entry, bool selected);
    void showReportEntries();
    void afterReportChange(bool changed);
    void fillIntervalCombo();
    void layoutHeader();
    void fitRhythmSplit();
    bool hasComplexes() const;
    // The consoles in the control column's order, which TVarConsole's bits follow.
    std::array<TCollapsePanel*, 6> consoles() const;
    TVarSubPage& current() const { return SubPage(SubPageIndex); }

    TOptions m_options;
    TVarPeriods m_periods;
    TVarReport m_report;
    TVrsControls m_controls;
    TRhythmState m_rhythmState;
    std::array<std::unique_ptr<TVarSubPage>, VarSubPageCount> m_pages;
    bool m_filling = false;
};
