#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QObject>
#include <QPoint>

#include "pages/hrv/varperiods.h"

class QAction;
class QMenu;
class QTableWidget;
class QWidget;
class TCollapsePanel;
class TResearch;
class TVarFrame;
struct TPageContext;
struct TProfileV27;

// The popup of the analysing views, which the sub-pages share: the page's own items and those that
// the sub-pages show where they mean something.
struct TVarPopup
{
    QMenu* Menu = nullptr;
    QAction* Rhythm = nullptr; // "Показать ритмограмму"
    QMenu* Period = nullptr; // "Период времени"
    QAction* Goto = nullptr; // "Показать начало периода"
    QAction* Marks = nullptr; // "Показать числовые значения"
    QAction* Ranges = nullptr; // "Показать попадания в диапазон..."
    QAction* OnlyNN = nullptr; // "Включить только интервалы NN"
    QAction* Report = nullptr; // "Добавить в отчет..."
    // The view it last opened over (none for the tables and grids) and the point there.
    QWidget* Over = nullptr;
    QPoint At;
};

// One sub-page of the variability page: its views in the page's function area, what it adds to the
// page's consoles, its handlers and its model. The page keeps what they share (the rhythmogram,
// the periods, the consoles, the report list and the popup of the analysing views) and asks the
// current sub-page through this interface; every hook but View and Recompute does nothing unless
// the sub-page needs it. A QObject so that it filters the events of its own widgets.
class TVarSubPage : public QObject
{
public:
    explicit TVarSubPage(TVarFrame& frame);
    ~TVarSubPage() override;

    // The view the sub-page shows in the function area (the rhythmogram's own sub-page: the
    // rhythmogram).
    QWidget* View() const { return m_view; }
    // Where the keyboard goes while the sub-page shows.
    virtual QWidget* Focus() const { return m_view; }
    // Recomputes the results for the period; `clear` drops them.
    virtual void Recompute(bool clear) = 0;

    // The page protocol, passed on to every sub-page.
    virtual void Initialize() {}
    virtual void SaveState() {}
    virtual void ApplyColors() {}
    virtual void PositionChanged() {}
    // A new study is shown; `beats` whether it has any.
    virtual void StudyChanged(bool /*beats*/) {}
    // Before every rebuild of the period's results, whichever sub-page shows.
    virtual void PeriodChanged() {}
    // The view area or one of the consoles changed size.
    virtual void ViewResized() {}
    virtual void ConsoleResized(TCollapsePanel* /*console*/) {}

    // The sub-page becomes the current one (its consoles shown; `beats` whether the study has any)
    // and, once its views are arranged, shows.
    virtual void Enter(bool /*beats*/) {}
    virtual void Shown() {}
    // Another tab was chosen.
    virtual void Left() {}

    // The state of the console's "show the values" box on this sub-page, none where it means
    // nothing; SetMarks takes the box's click.
    virtual std::optional<bool> Marks() const { return std::nullopt; }
    virtual void SetMarks(bool /*shown*/) {}
    // The histogram's bin count or the NN-only choice changed.
    virtual void HistogramChanged() {}
    // The shared popup opens over `over` (a view of this sub-page, or none) at `at`: the sub-page
    // shows its own items.
    virtual void PreparePopup(TVarPopup& /*popup*/, QWidget* /*over*/, const QPoint& /*at*/) {}

protected:
    // True while this sub-page is the page's current one.
    bool current() const;

    TVarFrame& m_frame;
    // The page's context and what the sub-pages' models take of it.
    const TPageContext& m_context;
    TResearch& m_study;
    const TProfileV27& m_profile;
    TVarPeriods& m_periods;
    QWidget* m_view = nullptr; // set by the sub-page once it has built its view
};

// A sub-page whose view is one table across the function area: the table fits the screen's width
// whenever the view changes size or shows.
class TVarTableSubPage : public TVarSubPage
{
public:
    using TVarSubPage::TVarSubPage;

    void ViewResized() override;
    void Shown() override;

protected:
    // The table becomes the sub-page's view.
    void setTableView(QTableWidget* table);

private:
    QTableWidget* m_table = nullptr;
};

// Which consoles of the control column a sub-page shows: one bit per console, in the column's order.
enum TVarConsole : unsigned {
    vcRhythm = 1,
    vcVaria = 2,
    vcSpectr = 4,
    vcParams = 8,
    vcReport = 16,
    vcTables = 32,
};

// Everything the page needs to know of a sub-page, in the order of the tabs.
struct TVarSubPageDesc
{
    TVarSubPageId Id;
    const char* Title; // the header's text over the views; empty for the tables, which need none
    const char* Caption; // the tab's
    unsigned Consoles; // TVarConsole flags
    std::unique_ptr<TVarSubPage> (*Make)(TVarFrame& frame);
};

const std::array<TVarSubPageDesc, VarSubPageCount>& VarSubPages();
