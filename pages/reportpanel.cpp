/*
 * Shows a report model's lines in a list widget, keeps the selection of both in step, and runs the
 * quantum report's commands and the popup menu. InstallReportLines is called once per list and
 * ShowReportLines after each change to the model; TQuantReportPanel changes its model first and
 * then shows it. Painter, hint filter and selection handler hold the model by reference, so it
 * must stay alive as long as the list uses them. The popup keeps no list of its own but asks its
 * target each time it opens or an item is chosen.
 */
#include "pages/reportpanel.h"

#include <QAction>
#include <QEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "gui/hinttext.h"
#include "gui/paint/drawutils.h"
#include "pages/varreportdialogs.h"
#include "study/research/research.h"

namespace {

constexpr int kRplLineHeight = 13;

// The lines on the highlight colour when selected, the window colour otherwise, shortened with an
// ellipsis when wider than the list.
class RplLinePainter : public QStyledItemDelegate
{
public:
    RplLinePainter(QListWidget* list, const TReportLines& lines)
        : QStyledItemDelegate(list)
        , m_list(list)
        , m_lines(lines)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QPalette& colors = m_list->palette();
        // Save and restore keep this row's pen from carrying over to whatever the view paints
        // next.
        painter->save();
        painter->fillRect(option.rect, colors.color(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(colors.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const int line = index.row();
        // The text comes from the model, not the list item. The model may already have fewer lines
        // than the list until ShowReportLines runs, and such a row gets only its background.
        if (line >= 0 && line < static_cast<int>(m_lines.Lines.size()))
            DrawTextInRect(*painter, option.rect.adjusted(2, 0, 0, 0),
                QString::fromStdString(m_lines.Lines[static_cast<std::size_t>(line)]), kAlignLeft);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Only the height is fixed; the width still follows the item's text.
        return { QStyledItemDelegate::sizeHint(option, index).width(), kRplLineHeight };
    }

private:
    QListWidget* m_list;
    const TReportLines& m_lines;
};

// The hint of the line under the mouse, replaced only when it changes.
class RplHintFilter : public QObject
{
public:
    RplHintFilter(QListWidget* list, const TReportLines& lines)
        : QObject(list)
        , m_list(list)
        , m_lines(lines)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the viewport, which is where the list receives its mouse events.
        if (event->type() == QEvent::MouseMove && watched == m_list->viewport()) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // Away from the lines itemAt gives null and the row is -1, so the hint stays empty and
            // replaces that of the line just left.
            const int line = m_list->row(m_list->itemAt(at));
            std::string hint;
            if (line >= 0 && line < static_cast<int>(m_lines.Lines.size())) {
                const QString text = QString::fromStdString(m_lines.Lines[static_cast<std::size_t>(line)]);
                // The added 2 is the left margin paint() leaves, so the width compared with the
                // viewport is the one really needed.
                hint = m_lines.LineHint(
                    line, m_list->fontMetrics().horizontalAdvance(text) + 2, m_list->viewport()->width());
            }
            ShowWidgetHint(m_list->viewport(), QString::fromStdString(hint));
        }
        // False lets the list go on handling the event itself.
        return false;
    }

private:
    QListWidget* m_list;
    const TReportLines& m_lines;
};

} // namespace

void InstallReportLines(QListWidget* list, TReportLines& lines, std::function<void()> selectionChanged)
{
    // setItemDelegate does not take ownership; the delegate, like the filter below, is deleted
    // with the list because the list is its parent.
    list->setItemDelegate(new RplLinePainter(list, lines));
    list->setUniformItemSizes(true);
    // Without tracking, moves would arrive only while a button is held down, and no hint would
    // follow the pointer.
    list->setMouseTracking(true);
    list->viewport()->installEventFilter(new RplHintFilter(list, lines));
    QObject::connect(list, &QListWidget::currentRowChanged, list, [&lines, selectionChanged](int row) {
        // The model is updated before the callback runs, because the callback may read the
        // selection from it.
        lines.Selected = row;
        if (selectionChanged)
            selectionChanged();
    });
}

void ShowReportLines(QListWidget* list, const TReportLines& lines)
{
    const int selected = lines.Selected;
    {
        // Clearing the list would otherwise emit currentRowChanged and overwrite lines.Selected
        // through the installed handler. The block ends with this scope, so the emission after it
        // does reach the handler, once per refill.
        const QSignalBlocker quiet(list);
        list->setUpdatesEnabled(false);
        list->clear();
        for (const std::string& line : lines.Lines)
            list->addItem(QString::fromStdString(line));
        // If `selected` no longer names a row, the list has no current row, and the emission below
        // sets the model to -1.
        list->setCurrentRow(selected);
        if (selected < 0)
            list->clearSelection();
        list->setUpdatesEnabled(true);
    }
    // The model keeps its selection; the signal's handler only follows it.
    list->currentRowChanged(list->currentRow());
}

// ---- the quantum report list ---------------------------------------------------------------------

TQuantReportPanel::TQuantReportPanel(const TPageContext& context, TQuantReportList::TKind kind, QListWidget* list,
    QToolButton* add, QToolButton* del, std::function<void()> modified, std::function<void(std::int32_t)> moveTo)
    : m_context(context)
    , m_model(context.Study, kind)
    , m_list(list)
    , m_add(add)
    , m_del(del)
    , m_modified(std::move(modified))
    , m_moveTo(std::move(moveTo))
{
    // Runs on a user's selection and at the end of each ShowReportLines, so the delete button also
    // follows refills. The callback captures `this`, so the panel must stay at its address while
    // the list can signal.
    InstallReportLines(list, m_model, [this] { m_del->setEnabled(m_list->isEnabled() && m_model.HasSelection()); });
}

void TQuantReportPanel::Fill()
{
    // Refilling is not an edit, so m_modified is not called here.
    m_model.Refill();
    ShowReportLines(m_list, m_model);
}

void TQuantReportPanel::changed(bool changed)
{
    // The list is shown again even when nothing changed, such as after a declined dialog, and
    // before m_modified, so that callback finds it up to date.
    ShowReportLines(m_list, m_model);
    if (changed && m_modified)
        m_modified();
}

void TQuantReportPanel::Add(std::int32_t position)
{
    // Refused before any dialog is created; the model and list stay as they are.
    if (!m_model.HasQuantAt(position)) {
        constexpr int information = 0;
        m_context.Dialogs.ShowMessage(
            QString::fromUtf8(NoQuantHereText), QString::fromUtf8(NoQuantHereCaption), information);
        return;
    }
    TVarReportDialogs dialogs(m_context.Dialogs, m_context.Study.TimeBase(), m_list->window());
    const bool added = m_model.AddOrEdit(dialogs, position);
    changed(added);
}

void TQuantReportPanel::Delete()
{
    // Takes no dialogs, unlike DeleteAll, whose model call is handed them.
    changed(m_model.DeleteSelected());
}

void TQuantReportPanel::DeleteAll()
{
    TVarReportDialogs dialogs(m_context.Dialogs, m_context.Study.TimeBase(), m_list->window());
    changed(m_model.DeleteAll(dialogs));
}

void TQuantReportPanel::Click()
{
    // Both the selection and its centre are read before m_moveTo, which can clear the selection
    // they depend on.
    const int selected = m_model.Selected;
    const std::optional<std::int32_t> centre = m_model.SelectedQuantCentre();
    if (!centre)
        return;
    // Painting is held back so that the selection being lost and restored does not flicker.
    m_list->setUpdatesEnabled(false);
    if (m_moveTo)
        m_moveTo(*centre);
    // The page's position change clears the selection.
    m_model.Selected = selected;
    ShowReportLines(m_list, m_model);
    m_list->setUpdatesEnabled(true);
}

// ---- the popup -------------------------------------------------------------------------------------

QMenu* MakeReportPopup(QWidget* owner, std::function<TReportPopupTarget()> target)
{
    auto* popup = new QMenu(owner);
    popup->setObjectName(QStringLiteral("ReportPopup"));
    QAction* setup = popup->addAction(QStringLiteral("Изменить..."));
    setup->setStatusTip(QStringLiteral("Изменить выделенный элемент отчета"));
    setup->setObjectName(QStringLiteral("ReportPopupSetup"));
    popup->addSeparator();
    QAction* remove = popup->addAction(QStringLiteral("Удалить"));
    remove->setStatusTip(QStringLiteral("Удалить выделенный элемент из отчета"));
    remove->setObjectName(QStringLiteral("ReportPopupDelete"));
    QAction* removeAll = popup->addAction(QStringLiteral("Удалить все"));
    removeAll->setStatusTip(QStringLiteral("Удалить все элементы из отчета"));
    removeAll->setObjectName(QStringLiteral("ReportPopupDelAll"));
    // The states are worked out at each opening, since the target may differ from the last time.
    // Changing and deleting need a current row; deleting all needs just one line in the list.
    QObject::connect(popup, &QMenu::aboutToShow, popup, [=] {
        const TReportPopupTarget t = target();
        const bool selected = t.List != nullptr && t.List->currentRow() >= 0;
        setup->setEnabled(selected);
        remove->setEnabled(selected);
        removeAll->setEnabled(t.List != nullptr && t.List->count() > 0);
    });
    QObject::connect(setup, &QAction::triggered, popup, [=] {
        // Going through the button gives the menu the same path as a click on it, and a disabled
        // button ignores the call.
        if (QToolButton* add = target().Add)
            add->click();
    });
    QObject::connect(remove, &QAction::triggered, popup, [=] {
        if (QToolButton* del = target().Del)
            del->click();
    });
    QObject::connect(removeAll, &QAction::triggered, popup, [=] {
        // An empty function is skipped, so a target without this command is allowed.
        if (const auto deleteAll = target().DeleteAll)
            deleteAll();
    });
    return popup;
}
