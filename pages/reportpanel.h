#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "pages/streportlist.h"
#include "widgets/pagepieces/pagecontext.h"

class QListWidget;
class QMenu;
class QToolButton;
class QWidget;

// What the report panels of the ST and QT pages do with their widgets: the owner-drawn lines of
// 13 pixels with the full text as the hint of a line too wide, the selection kept with the model's,
// the delete button enabled by the selection. The page keeps the widgets; these only drive them.

// Shows a model's lines in a list (owner-drawn once installed) and selects the model's line.
void ShowReportLines(QListWidget* list, const TReportLines& lines);
// Installs the line drawing and the hint of the list's lines, and keeps `lines.Selected` with the
// list's current row; `selectionChanged` runs after every change of it.
void InstallReportLines(QListWidget* list, TReportLines& lines, std::function<void()> selectionChanged);

// The quantum report list of the quantum tab: ST pairs or QT quanta.
class TQuantReportPanel
{
public:
    // `modified` fires after every change; `moveTo` moves the page's position.
    TQuantReportPanel(const TPageContext& context, TQuantReportList::TKind kind, QListWidget* list,
        QToolButton* add, QToolButton* del, std::function<void()> modified, std::function<void(std::int32_t)> moveTo);

    TQuantReportList& Model() { return m_model; }
    QListWidget* List() const { return m_list; }

    void Fill();
    void Add(std::int32_t position);
    void Delete();
    void DeleteAll();
    // Moves to the selected item's quantum and keeps its line selected.
    void Click();

private:
    void changed(bool changed);

    TPageContext m_context;
    TQuantReportList m_model;
    QListWidget* m_list;
    QToolButton* m_add;
    QToolButton* m_del;
    std::function<void()> m_modified;
    std::function<void(std::int32_t)> m_moveTo;
};

// The report popup of a page: "Изменить...", "Удалить", "Удалить все", acting on the list that
// `target` names (the panel shown): its add button, its delete button and its model's delete-all.
struct TReportPopupTarget
{
    QListWidget* List = nullptr;
    QToolButton* Add = nullptr;
    QToolButton* Del = nullptr;
    std::function<void()> DeleteAll;
};
QMenu* MakeReportPopup(QWidget* owner, std::function<TReportPopupTarget()> target);
