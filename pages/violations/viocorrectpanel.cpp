/*
 * Builds the correction controls and the two context menus of the violations page and turns
 * clicks, menu picks and drops into calls on the corrections object. What is offered is worked out
 * from the model and the corrections' rules when a list or menu is opened or a drag moves, so it
 * follows the current selection. Menu actions and combo items carry their target as data, and the
 * different routes meet in ChangeSelectedKind. One shared timer returns the kind box and the
 * ECG-selection box to their resting state after use. The page frame must outlive the panel, which
 * keeps references to it and its model.
 */
#include "pages/violations/viocorrectpanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

#include "gui/hinttext.h"
#include "pages/violations/vioframe.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/controltimer.h"
#include "widgets/controls/dropdowncombo.h"
#include "widgets/kit/messagewnd.h"
#include "widgets/pagepieces/menuitem.h"
#include "widgets/pagepieces/thumbgridview.h"
#include "widgets/pagepieces/thumbpage.h"

namespace {

// The momentary reset of the kind box and the ECG-selection box follows after this long.
constexpr int kMomentaryMs = 1000;

// The targets a change menu offers before the kinds: normal complexes and artefacts.
void addOtherTargets(QMenu* menu, const char* hint)
{
    // The target is stored as the action's data: connectCommands reads it when the item is
    // triggered and ShowKindItems reads it to decide visibility.
    AddMenuItem(menu, QStringLiteral("Нормальные комплексы"), hint)->setData(vio::TargetNormal);
    AddMenuItem(menu, QStringLiteral("Артефакты"), hint)->setData(vio::TargetArtefact);
}

} // namespace

// The build order matters: connectCommands walks the finished menus and connects the buttons, so
// both build steps must have run. The frame's KindGrid must already exist, since the panel becomes
// its drop handler here.
TVioCorrectPanel::TVioCorrectPanel(TVioFrame& frame, TCollapsePanel* console, std::unique_ptr<ControlTimer> timer)
    : Timer(std::move(timer))
    , m_frame(frame)
    , m_model(frame.Model())
    , m_corrections(frame.Model())
{
    buildControls(console);
    buildMenus();
    connectCommands();
    Timer->SetHandler([this] { TimerTimer(); });
    QTableWidget* kinds = frame.KindGrid;
    kinds->setAcceptDrops(true);
    kinds->viewport()->setAcceptDrops(true);
    // A table receives its drag and drop events on the viewport, not on the widget itself, so that
    // is where the filter has to sit.
    kinds->viewport()->installEventFilter(this);
}

TVioCorrectPanel::~TVioCorrectPanel()
{
    delete KindCombo; // its close-up starts the timer, which goes before the widgets
}

void TVioCorrectPanel::buildControls(TCollapsePanel* console)
{
    auto* kindLabel = new QLabel(QStringLiteral("Изменить тип нарушения "), console);
    kindLabel->move(8, 22);
    auto* combo = new TDropDownCombo(console);
    // The list is refilled at each opening because the allowed targets depend on what is marked at
    // that moment.
    combo->OnDropDown = [this] { KindComboDropDown(); };
    combo->OnCloseUp = [this] { Timer->Start(kMomentaryMs); };
    // The activated signal comes from a user's choice, including a repeat of the same item, and
    // not from index changes made in code, so resetting the box cannot start a correction.
    connect(combo, qOverload<int>(&QComboBox::activated), this, [this](int item) { KindComboChange(item); });
    KindCombo = combo;
    KindCombo->setObjectName(QStringLiteral("KindCombo"));
    KindCombo->setMaxVisibleItems(17);
    KindCombo->setGeometry(8, 38, 150, 21);
    DeleteButton = new QToolButton(console);
    DeleteButton->setObjectName(QStringLiteral("DeleteButton"));
    DeleteButton->setIcon(m_frame.style()->standardIcon(QStyle::SP_TrashIcon));
    DeleteButton->setToolTip(QStringLiteral("Удалить нарушение"));
    DeleteButton->setAutoRaise(true);
    DeleteButton->setGeometry(165, 37, 23, 22);
    EpisodCheck = new QCheckBox(QStringLiteral("Добавить в «Эпизоды»"), console);
    EpisodCheck->setObjectName(QStringLiteral("EpisodCheck"));
    EpisodCheck->move(8, 62);
    SelectCheck = new QCheckBox(QStringLiteral("Выделить в окне ЭКГ"), console);
    SelectCheck->setObjectName(QStringLiteral("SelectCheck"));
    // Takes the box out of the Tab order while still letting a click focus it.
    SelectCheck->setFocusPolicy(Qt::ClickFocus);
    SelectCheck->move(8, 80);
}

// Creates the actions of both menus. The quick menu's layout is relied on elsewhere:
// connectCommands and QuickMenuPrepare take its first action as the heading and its last as the
// delete command, so nothing may be added before or after those two.
void TVioCorrectPanel::buildMenus()
{
    VioMenu = new QMenu(&m_frame);
    VioMenu->setObjectName(QStringLiteral("VioMenu"));
    VioMenuChangeKind = VioMenu->addMenu(QStringLiteral("Тип нарушения"));
    VioMenuChangeKind->menuAction()->setStatusTip(QStringLiteral("Изменить тип выделенных нарушений"));
    const char* changeHint = "Изменить тип выделенных нарушений";
    addOtherTargets(VioMenuChangeKind, changeHint);
    VioMenuDelViolate = AddMenuItem(VioMenu, QStringLiteral("Удалить"), "Удалить выделенные нарушения");
    VioMenu->addSeparator();
    VioMenuInEpisodes
        = AddMenuItem(VioMenu, QStringLiteral("Добавить в «Эпизоды»"), "Добавить выделенное нарушение в «Эпизоды»");
    VioMenuInEpisodes->setCheckable(true);
    VioMenu->setDefaultAction(VioMenuInEpisodes);
    VioMenu->addSeparator();
    VioMenuSelectAll = AddMenuItem(VioMenu, QStringLiteral("Выделить все"), "Выделить все нарушения");
    VioMenuSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    VioMenuSelectAll->setShortcutContext(Qt::WidgetShortcut); // the grid takes the key itself
    connect(VioMenuSelectAll, &QAction::triggered, this, [this] { m_frame.VioMenuSelectAllClick(); });

    QuickMenu = new QMenu(&m_frame);
    QuickMenu->setObjectName(QStringLiteral("QuickMenu"));
    const char* quickHint = "Быстрое меню коррекции нарушений ритма";
    // The heading gets no data, which is how ShowKindItems knows to pass over it; the delete item
    // at the end is treated the same way.
    AddMenuItem(QuickMenu, QStringLiteral("Тип нарушения"), quickHint)->setEnabled(false);
    QuickMenu->addSeparator();
    addOtherTargets(QuickMenu, quickHint);
    for (int kind = 0; kind < vio::kKindCount; ++kind) {
        // The kind number itself is the data, so a picked item needs no translation before it
        // reaches ChangeSelectedKind.
        VioMenuChangeKind->addAction(VioKindName(kind, true))->setData(kind);
        QAction* quick = AddMenuItem(QuickMenu, VioKindName(kind, true), quickHint);
        quick->setData(kind);
        quick->setCheckable(true);
    }
    for (QAction* kindItem : VioMenuChangeKind->actions()) {
        kindItem->setStatusTip(QString::fromUtf8(changeHint));
        // The two special targets are negative and get no check mark; kinds from 0 up are
        // checkable so that the current one can be shown ticked.
        kindItem->setCheckable(kindItem->data().toInt() >= 0);
    }
    QuickMenu->addSeparator();
    AddMenuItem(QuickMenu, QStringLiteral("Удалить нарушение"), quickHint);
}

void TVioCorrectPanel::connectCommands()
{
    TVioFrame& frame = m_frame;
    m_corrections.BeatEdits = &frame;
    // The frame's closure is looked up at the time of the call, so it may be assigned or replaced
    // after the panel is built. The same holds for the two closures that follow.
    m_corrections.OnModified = [&frame] {
        if (frame.Closures.OnModified)
            frame.Closures.OnModified(&frame);
    };
    m_corrections.OnEpisodesChanged = [&frame] {
        if (frame.Closures.OnEpisodesChanged)
            frame.Closures.OnEpisodesChanged(&frame);
    };
    m_corrections.OnSelectionChanged = [&frame] {
        if (frame.Closures.OnSelectionChanged)
            frame.Closures.OnSelectionChanged(&frame);
    };
    m_corrections.ConfirmDelete = [&frame] {
        // Any answer other than Yes, closing the dialog included, counts as a refusal.
        return frame.Context().Dialogs.ShowMessage(
                   QStringLiteral("Удалить все выделенные нарушения?"), QStringLiteral("Удаление"), 3)
            == kMrYes;
    };

    connect(DeleteButton, &QToolButton::clicked, this, [this] { DeleteButtonClick(); });
    // The clicked signal is used because setting a box from code does not emit it; the panel can
    // therefore update its check boxes without triggering a correction.
    connect(EpisodCheck, &QCheckBox::clicked, this, [this] { EpisodCheckClick(); });
    connect(SelectCheck, &QCheckBox::clicked, this, [this] { SelectCheckClick(); });

    const auto change = [this](QAction* item) {
        // The lambda receives the item by value, and the target is read from it when it is
        // triggered.
        connect(item, &QAction::triggered, this, [this, item] { ChangeSelectedKind(item->data().toInt()); });
    };
    for (QAction* item : VioMenuChangeKind->actions())
        change(item);
    connect(VioMenuDelViolate, &QAction::triggered, this, [this] { DeleteButtonClick(); });
    connect(VioMenuInEpisodes, &QAction::triggered, this, [this] { VioMenuInEpisodesClick(); });

    const QList<QAction*> quick = QuickMenu->actions();
    QFont bold = QuickMenu->font();
    bold.setBold(true);
    quick.front()->setFont(bold);
    // The heading and separators stay unconnected, the last item deletes, and the items in between
    // change the kind to the target they carry.
    for (QAction* item : quick) {
        if (item == quick.front() || item->isSeparator())
            continue;
        if (item == quick.back())
            connect(item, &QAction::triggered, this, [this] { DeleteButtonClick(); });
        else
            change(item);
    }
}

void TVioCorrectPanel::ConsoleResized()
{
    const int w = KindCombo->parentWidget()->width();
    // These margins match the geometry set in buildControls: at a width of 196 the box is 150 wide
    // and the button sits at 165. The lower bound of 0 keeps a very narrow console from producing
    // a negative width.
    KindCombo->resize(std::max(w - 46, 0), KindCombo->height());
    DeleteButton->move(w - 31, DeleteButton->y());
}

void TVioCorrectPanel::StudyChanged(bool complexes)
{
    KindCombo->setEnabled(complexes);
    DeleteButton->setEnabled(complexes);
}

void TVioCorrectPanel::ShowEpisodBox()
{
    const TVioModel::TEpisodBox box = m_model.EpisodBox();
    ShowSelectionBox(EpisodCheck, box.Grey, box.Checked, box.Enabled);
}

void TVioCorrectPanel::VioMenuPopup()
{
    // Wording and availability follow the number of marked thumbnails. The dots on the delete item
    // announce the question that DeleteSelected asks for more than one event. The episode item
    // needs exactly one mark, because its command toggles a single event, the one at the current
    // position.
    const int n = m_model.Grid.MarkedCount();
    const bool kind = m_model.CurrentKind() >= 0;
    VioMenuChangeKind->setTitle(n < 2 ? QStringLiteral("Тип нарушения") : QStringLiteral("Тип нарушений"));
    VioMenuDelViolate->setText(n < 2 ? QStringLiteral("Удалить") : QStringLiteral("Удалить..."));
    VioMenuChangeKind->setEnabled(kind);
    VioMenuDelViolate->setEnabled(kind);
    VioMenuSelectAll->setEnabled(kind);
    VioMenuInEpisodes->setEnabled(kind && n == 1);
    VioMenuInEpisodes->setChecked(kind && n == 1 && m_model.HasEpisode(m_model.Grid.Current()));
    ShowKindItems(VioMenuChangeKind->actions());
}

bool TVioCorrectPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Everything but the four drag events on the kind table's viewport goes to the default
    // handling. Those four are consumed by returning true, so the table does not apply its own
    // drop logic to them.
    const QEvent::Type type = event->type();
    if (watched != m_frame.KindGrid->viewport()
        || (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop))
        return QObject::eventFilter(watched, event);
    // Dragged thumbnails light up an allowed row under them; a drop there changes their kind.
    if (type == QEvent::DragLeave) {
        // A leave event carries no position and is not a QDropEvent, so it must be dealt with
        // before the cast below; row -1 clears the highlight.
        KindGridDragOver(-1);
        return true;
    }
    auto* drag = static_cast<QDropEvent*>(event);
    const bool ours = drag->mimeData()->hasFormat(TVioFrame::kDragMimeType);
    // Data of another format is treated like a point below the last row: row -1, which is never
    // accepted.
    const int row = ours ? m_frame.KindGrid->rowAt(drag->position().toPoint().y()) : -1;
    const bool accepted = KindGridDragOver(row);
    if (type == QEvent::Drop) {
        // The highlight is cleared before the kind is changed, and the verdict was saved
        // beforehand because this call always returns false.
        KindGridDragOver(-1);
        if (accepted) {
            drag->acceptProposedAction();
            VioGridEndDrag(row);
        }
        return true;
    }
    // The drag is taken on entering whatever the row, so that the moves over the rows follow.
    if (accepted || (type == QEvent::DragEnter && ours))
        drag->acceptProposedAction();
    else
        drag->ignore();
    return true;
}

// ---- handlers ---------------------------------------------------------------------------------

void TVioCorrectPanel::ChangeSelectedKind(int target)
{
    m_corrections.ChangeSelectedKind(target);
}

void TVioCorrectPanel::KindComboDropDown()
{
    // Clearing and refilling change the current index, and the blocker keeps those changes from
    // reaching any slot.
    const QSignalBlocker silent(KindCombo);
    KindCombo->clear();
    if (m_model.CurrentKind() < 0)
        return;
    if (m_corrections.NormalOffered())
        KindCombo->addItem(QStringLiteral("Нормальные комплексы"), vio::TargetNormal);
    KindCombo->addItem(QStringLiteral("Артефакты"), vio::TargetArtefact);
    // Just the permitted kinds are listed, so an item's place is not its kind. With kind 0 current
    // the list holds normal complexes, artefacts, 6, 12, 13 and 18, and the third item carries 6.
    for (int kind = 0; kind < vio::kKindCount; ++kind)
        if (m_corrections.IsTargetAllowed(kind))
            KindCombo->addItem(VioKindName(kind, false), kind);
    // Adding the first item to an empty combo box makes it current; this takes the choice back so
    // that the box opens with nothing selected.
    KindCombo->setCurrentIndex(-1);
}

void TVioCorrectPanel::KindComboChange(int item)
{
    if (item < 0 || item >= KindCombo->count())
        return;
    // The target comes from the item's data, as the item index counts only the entries that were
    // offered.
    ChangeSelectedKind(KindCombo->itemData(item).toInt());
}

void TVioCorrectPanel::DeleteButtonClick()
{
    m_corrections.DeleteSelected();
}

void TVioCorrectPanel::EpisodCheckClick()
{
    const Qt::CheckState state = EpisodCheck->checkState();
    m_corrections.SetSelectedEpisodes(state == Qt::Unchecked ? 0 : state == Qt::PartiallyChecked ? 1 : 2);
    // A grey box would otherwise go on cycling through three states; from here a click switches
    // between checked and unchecked.
    EpisodCheck->setTristate(false);
    m_frame.VioGrid->viewport()->update();
}

void TVioCorrectPanel::VioMenuInEpisodesClick()
{
    // Takes the same path as a double click on the current thumbnail, so the menu command also
    // brings the check box up to date.
    VioGridDblClick(m_model.Grid.Current());
}

void TVioCorrectPanel::VioGridDblClick(int index)
{
    // ToggleEpisode returns false both for a removed episode and for an index without an event, so
    // the event is checked first; otherwise a stray index would clear the check box.
    if (m_model.EventAt(index) == nullptr)
        return;
    const bool has = m_corrections.ToggleEpisode(index);
    const QSignalBlocker silent(EpisodCheck);
    EpisodCheck->setTristate(false);
    EpisodCheck->setChecked(has);
    m_frame.VioGrid->viewport()->update();
}

void TVioCorrectPanel::SelectCheckClick()
{
    // Unchecking does nothing. The box works like a push button: checking it selects the event,
    // and the timer unchecks it a second later.
    if (!SelectCheck->isChecked() || m_model.CurrentKind() < 0)
        return;
    m_corrections.SelectInEcg();
    Timer->Start(kMomentaryMs);
}

void TVioCorrectPanel::TimerTimer()
{
    {
        // One handler resets both controls whichever of them started the timer, and signals are
        // blocked so that the reset goes unnoticed by other slots.
        const QSignalBlocker silent(KindCombo);
        KindCombo->setCurrentIndex(-1);
    }
    {
        const QSignalBlocker silent(SelectCheck);
        SelectCheck->setChecked(false);
    }
    // Stopped here so that one start gives one reset; the next close-up or click starts it again.
    Timer->Stop();
}

void TVioCorrectPanel::ShowKindItems(const QList<QAction*>& items)
{
    const int current = m_model.CurrentKind();
    for (QAction* item : items) {
        // Separators, the heading and the delete item carry no target and keep their visibility.
        if (item->isSeparator() || !item->data().isValid())
            continue;
        const int tag = item->data().toInt();
        if (tag == vio::TargetNormal) {
            item->setVisible(m_corrections.NormalOffered());
        } else if (tag == vio::TargetArtefact) {
            item->setVisible(true);
        } else {
            // The current kind is shown even when the rules do not list it: row 0, for instance,
            // allows 6, 12, 13 and 18 but not 0. Picking it is harmless, as ChangeSelectedKind
            // returns when the target equals the current kind.
            item->setVisible(tag == current || m_corrections.IsTargetAllowed(tag));
            item->setChecked(tag == current);
        }
    }
}

// Brings the quick menu in line with the selection and returns whether it applies at all. It does
// when the mouse pointer is over a marked thumbnail; otherwise the result is false and the menu is
// left unchanged.
bool TVioCorrectPanel::QuickMenuPrepare()
{
    if (m_model.CurrentKind() < 0)
        return false;
    const int index = m_frame.VioGrid->IndexAtPoint(m_frame.VioGrid->viewport()->mapFromGlobal(QCursor::pos()));
    if (index < 0 || !m_model.Grid.IsMarked(index))
        return false;
    const bool several = m_model.Grid.MarkedCount() >= 2;
    const QList<QAction*> items = QuickMenu->actions();
    items.front()->setText(several ? QStringLiteral("Тип нарушений") : QStringLiteral("Тип нарушения"));
    ShowKindItems(items);
    items.back()->setText(several ? QStringLiteral("Удалить нарушения...") : QStringLiteral("Удалить нарушение"));
    return true;
}

bool TVioCorrectPanel::KindGridDragOver(int row)
{
    // A row of the kind table is used directly as a kind number, so the order of the rows must
    // match the numbering of the kinds.
    const bool accepted = row >= 0 && m_model.CurrentKind() >= 0 && m_corrections.IsTargetAllowed(row);
    const int dropRow = accepted ? row : -1;
    // Move events arrive in quick succession, so hint and repaint are renewed just when the
    // highlighted row changes. Refused rows all count as -1, and passing from one to another
    // changes nothing.
    if (dropRow != m_model.DropRow) {
        m_model.DropRow = dropRow;
        const QString hint = accepted
            ? QStringLiteral("|Перенести выделенные нарушения в «") + VioKindName(row, true) + QStringLiteral("»")
            : QString();
        ShowWidgetHint(m_frame.KindGrid->viewport(), hint);
        m_frame.KindGrid->viewport()->update();
    }
    return accepted;
}

void TVioCorrectPanel::VioGridEndDrag(int row)
{
    // The rule is checked again here, so the method keeps to the allowed targets whoever calls it.
    if (m_model.CurrentKind() >= 0 && m_corrections.IsTargetAllowed(row))
        ChangeSelectedKind(row);
}

QString TVioCorrectPanel::KindGridHint() const
{
    return m_frame.KindGrid->viewport()->statusTip();
}
