#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

#include "pages/beateditanalysis.h"
#include "widgets/pagepieces/headercounts.h"
#include "widgets/pagepieces/navstrip.h"
#include "widgets/pagepieces/thumbgrid.h"

struct TAppSettings;
struct TComplex;
class TClusters;
class TResearch;

// The complexes page without its widgets: the beat classes of the open study browsed class by
// class on three levels, 0 the class's clusters, 1 the current cluster's families, 2 the current
// family's complexes (the tabs "Кластеры", "Семейства", "Комплексы"). Everything is read through
// the study's TClusters and TRecognize at each use; the page keeps the class shown, the tab, the
// grid of thumbnails with its marks and the positions of the navigation strip's ticks.
//
// The widget (TCompFrame) forwards the user's actions to the operations below and then shows the
// state; the operations that move the program's position ask through OnPosition and read the
// page's position back through Position. The study and the settings belong to the caller and
// outlive the model; "SyncByKeys" and "CompCols" are read at each use. User-interface thread only.

inline constexpr int kCompClassRows = 5; // one row per class letter of "NVPAU"

// The group sizes shown on a thumbnail and in its hint.
struct TGroupSize
{
    int Complexes = 0;
    int Families = 0;
};

// How a row of the class grid is drawn, in order of precedence.
enum class TClassRowStyle
{
    DropTarget, // window text on light blue
    Grey, // no complexes: grey text, cannot be chosen
    Current, // the class shown: highlight colours
    Normal,
};

// The class buttons of the corrections panel: the shown class's button hidden, the others laid out
// from left 8 at a step of 24, a hidden one taking no place.
struct TClassButtons
{
    std::array<bool, kCompClassRows> Visible {};
    std::array<bool, kCompClassRows> Enabled {};
    std::array<int, kCompClassRows> Left {};
    bool Delete = false; // also the sort box and "Выделить в окне ЭКГ"
};

// What one thumbnail shows: its item's representative complex (null: an empty cell), the class
// letter in the top-left corner and, top right, the complexes of the group (levels 0 and 1) or the
// complex's time of day (level 2).
struct TThumbItem
{
    const TComplex* Complex = nullptr;
    QString Letter;
    QString Label;
};

// Raises the browse lock of the beat classes for a walk over their groups and, when it ends,
// lowers it (never below 0) and selects the class, cluster, family and complex that were current.
class TBrowseHold
{
public:
    explicit TBrowseHold(TClusters& clusters);
    ~TBrowseHold();
    TBrowseHold(const TBrowseHold&) = delete;
    TBrowseHold& operator=(const TBrowseHold&) = delete;

private:
    TClusters& m_clusters;
    std::int32_t m_class;
    std::int32_t m_cluster;
    std::int32_t m_family;
    std::int32_t m_complex;
};

// Russian endings after "комплекс" and "семейств" for a number: 1, 21 "" and "е"; 2-4, 22 "а" and
// "ах"; 5-20, 11-14 "ов" and "ах".
QString ComplexWordEnding(int n);
// The positions of beats, in the same order.
std::vector<std::int32_t> ComplexPositions(const std::vector<const TComplex*>& complexes);
QString FamilyWordEnding(int n);

class TCompModel
{
public:
    TCompModel(TResearch& study, TAppSettings& settings);

    TResearch& Study() const { return m_study; }
    TClusters& Clusters() const;

    // Asks the program to move to a sample; the page's position afterwards comes from Position.
    std::function<void(std::int32_t sample)> OnPosition;
    std::function<std::int32_t()> Position;
    // The information panel: the superimposition of the current group (levels 0 and 1) and the
    // parameters of a complex (level 2).
    std::function<void()> FillImposition;
    std::function<void(const TComplex* complex)> ShowComplexInfo;

    // Items in column i mod C + 1, row i div C + 1 with C = "CompCols"; rows count div C + 2.
    thumbs::TThumbGrid Grid { thumbs::ShortRowsPageShape() };

    // ---- Class, tab and level ----
    int ClassRow() const { return m_classRow; } // 0-4 in "NVPAU" order; -1 no class shown
    bool ClassShown() const { return m_classRow >= 0; }
    char CurrentClassLetter() const; // 0 when none
    int Tab() const { return m_tab; } // equals the browsing level
    int Level() const;
    bool ImpoPending = false; // the superimposition shows an empty grid first
    int DropRow = -1; // the class row under a drag; -1 none
    bool DblClickPending() const { return m_dblClickPending; }

    // The study was opened, closed or analysed again: tab 0, the columns from "CompCols", the
    // counts, class N (or the first class with complexes).
    void Update();
    // After settings, colours or corrections: the columns, the counts, and the class shown again
    // when its current family is gone, else the view refreshed in place.
    void Rebuild();
    // The complexes of each class, counted group by group under the browse lock.
    void CountClasses();
    // The class of a letter; an empty class gives way to the next class with complexes after the
    // one shown, else the first from the top; an unknown letter shows none.
    void ShowClass(char letter);
    // A class row chosen in the class grid: false for a row without complexes; another class than
    // the one shown goes to tab 0 and shows it.
    bool ChooseClassRow(int row);
    // A tab chosen: the browsing level follows; a change by the user refreshes the view, at the
    // page's position when a double click opened the complexes.
    void ChangeTab(int tab, bool byUser);
    // Shows a complex at the complexes level; false (nothing changes) for null or a complex not
    // grouped.
    bool ShowComplexClass(const TComplex* complex);
    // Rebuilds the grid for the class and level: the current item (at level 2 with `atPosition`
    // the first complex whose extent holds the page's position) alone marked, the information
    // panel and the strip.
    void RefreshView(bool atPosition);

    // ---- What the widgets show ----
    QString HeaderText() const;
    QString CountText(int row) const; // "—" for an empty class of a study with complexes
    bool RowSelectable(int row) const;
    TClassRowStyle RowStyle(int row) const;
    TClassButtons Buttons() const;
    int TotalCount() const;
    int SelectedCount() const;
    static QString ClassCaption(int row); // "Нормальные", ...
    static QString LevelCaption(int level); // "Кластеры", "Семейства", "Комплексы"

    // ---- Thumbnail grid ----
    // The column count from "CompCols" (3..10); true when it changed.
    bool ApplyColumns();
    TThumbItem ThumbAt(int index) const;
    // The complexes and families of a cluster (level 0) or family (level 1) of the current view.
    TGroupSize GroupSize(int index) const;
    // The status-line hint over an item ("|..."); empty for none.
    QString GridHint(int index) const;
    // Makes an item current under the grid's shift state and acts on it; false for no item.
    bool Choose(int index);
    // The grid made its current item current: the group or complex selected, the information
    // panel, the strip, and the position when "SyncByKeys" is on.
    void CellChosen();
    // Ctrl+A: every item marked.
    void SelectAll();
    // Exactly these items (ascending) marked, the first current, as the grid's choice would leave
    // them but without moving the position; nothing for none.
    void MarkItems(const std::vector<int>& items);
    // Enter: the position moves to the current item when "SyncByKeys" is off.
    void Enter();
    // A mouse press on the grid after it made the pressed item current; ignored when it belongs
    // to a double click.
    void Press(bool leftButton);
    // A double click over an item (-1: none) opens the next level.
    void DoubleClick(int index);

    // ---- Navigation strip ----
    // The tick positions: at level 0 one sequence per family of the current cluster, otherwise the
    // current family's complexes. Kept until the next DrawNavStrip, which fires OnStripChanged
    // as soon as they were replaced.
    const std::vector<std::vector<std::int32_t>>& StripPositions() const { return m_strip; }
    std::function<void()> OnStripChanged;
    void DrawNavStrip();
    std::int32_t StripSample(thumbs::TStripItem item) const; // -1 for none
    // The current complex's line, at level 2 only.
    thumbs::TStripItem StripCurrent() const;
    // "|Позиция указателя: " and the moment of the hovered complex, else of `sampleAtX`.
    QString StripHint(std::int32_t sampleAtX, thumbs::TStripItem hover) const;
    // A click on a hovered tick: the position moves there; at level 2 the complex whose extent
    // holds the new position becomes current.
    void StripPick(thumbs::TStripItem item);

    // Changes whenever RefreshView rebuilt the grid.
    int GridRevision() const { return m_gridRevision; }

    // ---- Corrections (compcorrect.cpp) ----
    // Every correction acts on the complexes of the marked items through the study's own edits of
    // TRecognize (journalled, regrouped), then calls BeatEdits->RerunAfterBeatEdit; the main window re-runs
    // the rhythm analysis and rebuilds the page. Only a vanished group makes the page itself step
    // back a tab first. Editing (true) runs after any question and before the first beat changes
    // (the superimposition must not hold beats across a correction; the hourglass), Editing (false)
    // after the last.
    std::function<void(bool editing)> Editing;
    IBeatEditAnalysis* BeatEdits = nullptr; // the page's; not owned
    std::function<void()> OnSelectionChanged; // the study selection was set from the page
    // Asks the physician before a deletion of several complexes (caption "Удаление", buttons "Да"
    // and "Нет"); true for "Да". Unset: yes.
    std::function<bool(const QString& question)> Confirm;

    // The complexes of the marked items, as the walk of the corrections visits them: items from the
    // last down, at level 0 each cluster's families from the last down, each group's complexes
    // from the last down. The browse selection is the same afterwards.
    std::vector<const TComplex*> MarkedComplexesDescending() const;
    // The complexes of one item of the current level (a cluster's over its families), in group
    // order.
    std::vector<const TComplex*> ItemComplexes(int index) const;
    // Gives every complex of the marked items the class of a row; nothing for the class shown or
    // without one. False when nothing ran.
    bool MoveToClass(int row);
    // The number of complexes a deletion removes as the menus announce it: the marked items when
    // not exactly one is marked, else the complexes of the one (1 at level 2); 0 without a class.
    int DeleteCount() const;
    // The question a deletion asks, empty when DeleteCount is below 2.
    QString DeleteQuestion() const;
    // Deletes every complex of the marked items after the question (when there is one); false when
    // nothing ran (no class, or the answer was not yes).
    bool DeleteSelected();
    // "CompSort" = the kind (0 time and count, 1 relevance, 2 none), the groups sorted by it, the
    // view refreshed in place.
    void SetSort(int kind);
    // "Раскрыть": the next tab, as if the user chose it.
    void OpenUnion();
    // "Выделить в окне ЭКГ": the study selection becomes exactly the complexes of the marked items,
    // in ascending item order, in one batch; false without a class.
    bool SelectInEcg();

    // What the context menu shows when it opens.
    struct TPopupState
    {
        bool OpenUnion = false;
        QString OpenUnionCaption;
        bool Edit = false; // "Изменить тип", "Удалить", "Перекластеризовать", "Сортировка", "Выделить все"
        QString DeleteCaption; // "Удалить", or "Удалить..." when the deletion will ask
        std::array<bool, kCompClassRows> ClassVisible {}; // the shown class's item hidden
        std::array<bool, 3> SortChecked {};
    };
    TPopupState PopupState() const;
    // Thumbnails dragged over a class row may drop there: a row other than the class shown, while
    // a class is shown.
    bool DropAllowed(int row) const;
    // The quick menu (Space) over the item under the mouse: only over a marked item while a class
    // is shown.
    bool QuickMenuAllowed(int indexUnderMouse) const;
    // "Удалить кластер", "Удалить кластеры", ... by level and marked count, with "..." when the
    // deletion will ask.
    QString QuickDeleteCaption() const;

private:
    // The step back after a correction: a vanished cluster sends the page to tab 0 unless it is
    // there, else a vanished family one tab back from tab 2; then the change flags cleared and the
    // main window told.
    void finishEdit();
    bool syncByKeys() const;
    int itemCount() const;
    void moveTo(const TComplex* complex);
    int itemAtPosition() const;
    QString momentText(std::int32_t sample, bool dateAndTime) const;
    std::vector<std::vector<std::int32_t>> stripSequences() const;

    TResearch& m_study;
    TAppSettings& m_settings;
    std::array<int, kCompClassRows> m_counts {};
    bool m_anyComplex = false;
    int m_classRow = -1;
    int m_tab = 0;
    bool m_dblClickPending = false;
    std::vector<std::vector<std::int32_t>> m_strip;
    int m_gridRevision = 0;
};
