// The complexes page's corrections and menus: the class buttons and the delete button, the
// context menu, the quick menu, the drop of thumbnails on the class grid, the ordering and the
// selection for the ECG page.
#include "pages/complexes/compframe.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QMenu>
#include <QMimeData>
#include <QTableWidget>

#include "widgets/controls/controltimer.h"
#include "foundation/appsettings.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/reviewform.h"
#include "widgets/pagepieces/thumbgridview.h"
#include "render/complex/imposeview.h"

// Needs SortCombo to hold its three items already, since the sort submenu copies their captions.
// The texts, icons and enabled or visible states that depend on the selection are filled in later,
// by PopupMenuPopup for the context menu and by HandleMainKey for the quick menu.
void TCompFrame::buildMenus()
{
    PopupMenu = new QMenu(this);
    PopupOpenUnion
        = AddMenuItem(PopupMenu, QStringLiteral("Раскрыть"), QStringLiteral("Раскрыть кластер или семейство"));
    PopupMenu->setDefaultAction(PopupOpenUnion);
    connect(PopupOpenUnion, &QAction::triggered, this, [this] {
        m_model.OpenUnion();
        showState();
    });
    PopupMenu->addSeparator();
    PopupChangeType = PopupMenu->addMenu(QStringLiteral("Изменить тип"));
    PopupChangeType->menuAction()->setStatusTip(QStringLiteral("Изменить тип выделенных комплексов"));
    // The class row is captured by value and is also the action's place in PopupComplex, so one
    // number links the action, its caption, its icon in m_classImages and the class handed to
    // CompButtonsClick.
    for (int row = 0; row < kCompClassRows; ++row) {
        QAction* item = AddMenuItem(
            PopupChangeType, TCompModel::ClassCaption(row), QStringLiteral("Изменить тип выделенных комплексов"));
        connect(item, &QAction::triggered, this, [this, row] { CompButtonsClick(row); });
        PopupComplex[static_cast<std::size_t>(row)] = item;
    }
    PopupDelComplex = AddMenuItem(PopupMenu, QStringLiteral("Удалить"), QStringLiteral("Удалить выделенные комплексы"));
    connect(PopupDelComplex, &QAction::triggered, this, [this] { DeleteButtonClick(); });
    PopupMenu->addSeparator();
    PopupClusterize = AddMenuItem(
        PopupMenu, QStringLiteral("Перекластеризовать"), QStringLiteral("Провести повторную кластеризацию комплексов"));
    connect(PopupClusterize, &QAction::triggered, this, [this] { PopupClusterizeClick(); });
    PopupMenu->addSeparator();
    PopupSort.Build(PopupMenu, QStringLiteral("Изменить способ сортировки комплексов"),
        { SortCombo->itemText(0), SortCombo->itemText(1), SortCombo->itemText(2) },
        QStringLiteral("Изменить способ сортировки комплексов в семействах и кластерах"),
        [this](int kind) { PopupSortClick(kind); });
    PopupMenu->addSeparator();
    PopupSelectAll = AddMenuItem(PopupMenu, QStringLiteral("Выделить все"), QStringLiteral("Выделить все комплексы"));
    PopupSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    PopupSelectAll->setShortcutContext(Qt::WidgetShortcut); // the grid takes the key itself
    connect(PopupSelectAll, &QAction::triggered, this, [this] {
        m_model.SelectAll();
        showState();
    });

    QuickMenu = new QMenu(this);
    const QString quickHint = QStringLiteral("Быстрое меню коррекции разметки ЭКГ");
    QuickMenuTitle = AddMenuItem(QuickMenu, QStringLiteral("Изменить тип"), quickHint);
    // Disabled so that it serves as a heading and can't be chosen; the bold font below sets it
    // apart from the class items.
    QuickMenuTitle->setEnabled(false);
    QFont bold = QuickMenu->font();
    bold.setBold(true);
    QuickMenuTitle->setFont(bold);
    QuickMenu->addSeparator();
    for (int row = 0; row < kCompClassRows; ++row) {
        QAction* item = AddMenuItem(QuickMenu, TCompModel::ClassCaption(row), quickHint);
        connect(item, &QAction::triggered, this, [this, row] { CompButtonsClick(row); });
        QuickMenuClass[static_cast<std::size_t>(row)] = item;
    }
    QuickMenu->addSeparator();
    QuickMenuDel = AddMenuItem(QuickMenu, QStringLiteral("Удалить"), quickHint);
    connect(QuickMenuDel, &QAction::triggered, this, [this] { DeleteButtonClick(); });

    buildImpoMenu();
}

// Both menus and the drop on the class grid end here, so a change of class takes one path. The
// page is redrawn only when the model reports that the move was done.
void TCompFrame::CompButtonsClick(int row)
{
    if (m_model.MoveToClass(row))
        showState();
}

void TCompFrame::DeleteButtonClick()
{
    if (m_model.DeleteSelected())
        showState();
}

// The calls come in pairs: m_busy keeps the busy cursor alive from the call with true to the call
// with false, across functions, which a local object could not do.
void TCompFrame::editing(bool on)
{
    if (on) {
        // The superimposition has to let go of the beats before the correction changes them. The
        // view is null before Initialize and after SaveState.
        if (m_impose)
            m_impose->Clear();
        m_busy = std::make_unique<TBusyCursor>();
    } else {
        m_busy.reset();
    }
}

// The position in the combo box is the sort kind, so the order of its items must match the model's
// numbering.
void TCompFrame::SortComboChange()
{
    m_model.SetSort(SortCombo->currentIndex());
    showState();
}

void TCompFrame::PopupSortClick(int kind)
{
    // The combo box is set silently and the handler is then called directly, so the new order is
    // applied by that one call.
    SetControlValueSilently(SortCombo, kind);
    SortComboChange();
}

void TCompFrame::SelectCheckClick()
{
    if (!SelectCheck->isChecked() || !m_model.ClassShown())
        return;
    {
        // The inner scope ends the busy cursor before the timer starts, so it covers only the
        // selection itself.
        TBusyCursor busy;
        m_model.SelectInEcg();
    }
    // One second later TimerTimer clears the check box, which makes it act like a button that
    // stays pressed briefly.
    m_selectTimer->Start(1000);
}

void TCompFrame::TimerTimer()
{
    SetControlValueSilently(SelectCheck, 0);
    // Stopping here makes the repeating timer fire once for each selection.
    m_selectTimer->Stop();
}

// Takes ownership and destroys the previous timer. The pointer must not be null, as the handler is
// set through it at once, and SelectCheckClick uses the timer unchecked.
void TCompFrame::SetSelectTimer(std::unique_ptr<ControlTimer> timer)
{
    m_selectTimer = std::move(timer);
    m_selectTimer->SetHandler([this] { TimerTimer(); });
}

void TCompFrame::PopupClusterizeClick()
{
    // The closure is optional; while it is unset the command does nothing.
    if (Closures.OnRecluster)
        Closures.OnRecluster(this);
}

void TCompFrame::PopupMenuPopup()
{
    const TCompModel::TPopupState state = m_model.PopupState();
    PopupOpenUnion->setEnabled(state.OpenUnion);
    PopupOpenUnion->setText(state.OpenUnionCaption);
    // One Edit flag switches all of these together, while opening a cluster or family has a flag
    // of its own.
    for (QAction* action : { PopupChangeType->menuAction(), PopupDelComplex, PopupClusterize,
             PopupSort.Menu->menuAction(), PopupSelectAll })
        action->setEnabled(state.Edit);
    PopupDelComplex->setText(state.DeleteCaption);
    for (std::size_t row = 0; row < PopupComplex.size(); ++row) {
        PopupComplex[row]->setVisible(state.ClassVisible[row]);
        PopupComplex[row]->setIcon(QIcon(QPixmap::fromImage(m_classImages[row])));
    }
    for (std::size_t kind = 0; kind < PopupSort.Items.size(); ++kind)
        PopupSort.Items[kind]->setChecked(state.SortChecked[kind]);
}

void TCompFrame::HandleMainKey(int key, const QPoint& globalMouse)
{
    if (key != Qt::Key_Space)
        return;
    // The mouse position arrives in screen coordinates and is mapped to the grid's viewport before
    // the thumbnail is looked up. The model then decides whether that index may open the menu.
    const int index = CompGrid->IndexAtPoint(CompGrid->viewport()->mapFromGlobal(globalMouse));
    if (!m_model.QuickMenuAllowed(index))
        return;
    const TCompModel::TPopupState state = m_model.PopupState();
    for (std::size_t row = 0; row < QuickMenuClass.size(); ++row) {
        QuickMenuClass[row]->setVisible(state.ClassVisible[row]);
        QuickMenuClass[row]->setIcon(QIcon(QPixmap::fromImage(m_classImages[row])));
    }
    QuickMenuDel->setText(m_model.QuickDeleteCaption());
    QuickMenu->popup(globalMouse);
}

// Returns true for the four drag events, which are then fully handled here, and false for anything
// else.
bool TCompFrame::typeGridDragEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop)
        return false;
    // Only thumbnails of this page's grid carry the type; the rows under them decide.
    auto* drag = type != QEvent::DragLeave ? static_cast<QDropEvent*>(event) : nullptr;
    // Enter, move and drop events all derive from QDropEvent, but a leave event does not, so drag
    // stays null for it and row becomes -1.
    const bool thumbnails = drag != nullptr && drag->mimeData()->hasFormat(QString::fromLatin1(kCompDragMime));
    const int row = thumbnails ? TypeGrid->rowAt(drag->position().toPoint().y()) : -1;
    const bool allowed = m_model.DropAllowed(row);
    // The marked row is dropped on leave, on a refused row and on the drop itself. Going from row
    // 1 to row 2 repaints once, moving within row 2 not at all, and dropping there sets -1 and
    // repaints before the class changes.
    const int dropRow = allowed && type != QEvent::Drop ? row : -1;
    if (dropRow != m_model.DropRow) {
        m_model.DropRow = dropRow;
        TypeGrid->viewport()->update();
    }
    showStatusHint(TypeGrid,
        dropRow >= 0 ? QStringLiteral("|Перенести выделенные комплексы в «") + TCompModel::ClassCaption(dropRow)
                + QStringLiteral("»")
                     : QString());
    if (drag == nullptr)
        return true;
    // Entering is accepted for thumbnails over any row, because Qt sends no further moves to a
    // widget that refused the enter event. Moves and the drop are then judged by row.
    if (type == QEvent::DragEnter ? thumbnails : allowed)
        drag->acceptProposedAction();
    else
        drag->ignore();
    if (type == QEvent::Drop)
        TypeGridDrop(drag->position().toPoint());
    return true;
}

void TCompFrame::TypeGridDrop(const QPoint& at)
{
    // The row is looked up and checked again, so a drop on a refused row or below the last one
    // (rowAt gives -1) is left to DropAllowed to turn down.
    const int row = TypeGrid->rowAt(at.y());
    if (m_model.DropAllowed(row))
        CompButtonsClick(row);
}
