// The correction controls of the violations page: the kind box, the delete button, the episode and
// ECG-selection check boxes, the change menus (popup and quick menu) and the drop of thumbnails on
// the kinds grid. The rules are TVioCorrections'; this file forwards and shows.
#include "pages/violations/vioframe.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>

#include "widgets/controls/dropdowncombo.h"
#include "widgets/controls/controltimer.h"
#include "widgets/kit/messagewnd.h"
#include "gui/hinttext.h"
#include "widgets/pagepieces/thumbgridview.h"

namespace {

// The momentary reset of the kind box and the ECG-selection box follows after this long.
constexpr int kMomentaryMs = 1000;

// The length is passed on explicitly because a string_view need not end in a zero byte; the names
// are UTF-8.
QString kindText(std::string_view name)
{
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}


} // namespace

// The list is filled only when it drops down, so it reflects the selection of that moment. The
// activated signal is used because it comes from a user's choice alone: the index resets made in
// code never change a kind.
QComboBox* TVioFrame::makeKindCombo(QWidget* parent)
{
    auto* combo = new TDropDownCombo(parent);
    combo->OnDropDown = [this] { KindComboDropDown(); };
    // Closing the list, with or without a choice, starts the timer whose tick clears the box
    // again.
    combo->OnCloseUp = [this] { Timer->Start(kMomentaryMs); };
    connect(combo, qOverload<int>(&QComboBox::activated), this, [this](int item) { KindComboChange(item); });
    return combo;
}

// Needs the buttons, the grid and both menus to exist already, since it connects to them directly.
// The lambdas read Closures when they fire, so the owner may fill it in after this call.
void TVioFrame::buildCorrections()
{
    m_corrections.BeatEdits = this;
    m_corrections.OnModified = [this] {
        if (Closures.OnModified)
            Closures.OnModified(this);
    };
    m_corrections.OnEpisodesChanged = [this] {
        if (Closures.OnEpisodesChanged)
            Closures.OnEpisodesChanged(this);
    };
    m_corrections.OnSelectionChanged = [this] {
        if (Closures.OnSelectionChanged)
            Closures.OnSelectionChanged(this);
    };
    // Whatever answer comes back other than Yes, including a closed dialog, counts as a refusal.
    m_corrections.ConfirmDelete = [this] {
        return m_context.Dialogs.ShowMessage(
                   QStringLiteral("Удалить все выделенные нарушения?"), QStringLiteral("Удаление"), 3)
            == kMrYes;
    };

    connect(DeleteButton, &QToolButton::clicked, this, [this] { DeleteButtonClick(); });
    connect(EpisodCheck, &QCheckBox::clicked, this, [this] { EpisodCheckClick(); });
    connect(SelectCheck, &QCheckBox::clicked, this, [this] { SelectCheckClick(); });
    VioGrid->OnDoubleClick = [this](int index) { VioGridDblClick(index); };

    // The target is read from the item's data at the moment of the click, so one lambda serves
    // both menus.
    const auto change = [this](QAction* item) {
        connect(item, &QAction::triggered, this, [this, item] { ChangeSelectedKind(item->data().toInt()); });
    };
    for (QAction* item : VioMenuChangeKind->actions())
        change(item);
    connect(VioMenuDelViolate, &QAction::triggered, this, [this] { DeleteButtonClick(); });
    connect(VioMenuInEpisodes, &QAction::triggered, this, [this] { VioMenuInEpisodesClick(); });

    // The quick menu is read by position: the first item is a bold caption with no action, the
    // last one deletes, and those between change the kind. Inserting an item at either end would
    // shift these roles here and in QuickMenuPrepare.
    const QList<QAction*> quick = QuickMenu->actions();
    QFont bold = QuickMenu->font();
    bold.setBold(true);
    quick.front()->setFont(bold);
    for (QAction* item : quick) {
        if (item == quick.front() || item->isSeparator())
            continue;
        if (item == quick.back())
            connect(item, &QAction::triggered, this, [this] { DeleteButtonClick(); });
        else
            change(item);
    }
}

void TVioFrame::ChangeSelectedKind(int target)
{
    m_corrections.ChangeSelectedKind(target);
}

// Rebuilds the list from what the corrections allow now. Each item carries its target as data,
// because the row in the list says nothing about the kind once disallowed kinds are left out.
// Without a current kind the list stays empty.
void TVioFrame::KindComboDropDown()
{
    const QSignalBlocker silent(KindCombo);
    KindCombo->clear();
    if (m_model.CurrentKind() < 0)
        return;
    if (m_corrections.NormalOffered())
        KindCombo->addItem(QStringLiteral("Нормальные комплексы"), vio::TargetNormal);
    KindCombo->addItem(QStringLiteral("Артефакты"), vio::TargetArtefact);
    for (int kind = 0; kind < vio::kKindCount; ++kind)
        if (m_corrections.IsTargetAllowed(kind))
            KindCombo->addItem(kindText(vio::Kinds[static_cast<std::size_t>(kind)].ShortName), kind);
    // Qt makes the first item added to an empty box current; -1 undoes that, so no target looks
    // chosen beforehand.
    KindCombo->setCurrentIndex(-1);
}

void TVioFrame::KindComboChange(int item)
{
    if (item < 0 || item >= KindCombo->count())
        return;
    ChangeSelectedKind(KindCombo->itemData(item).toInt());
}

void TVioFrame::DeleteButtonClick()
{
    m_corrections.DeleteSelected();
}

// Qt has already moved the box to its new state when clicked arrives, so the state read here is
// the wanted one: unchecked gives 0, partial 1, checked 2.
void TVioFrame::EpisodCheckClick()
{
    const Qt::CheckState state = EpisodCheck->checkState();
    m_corrections.SetSelectedEpisodes(state == Qt::Unchecked ? 0 : state == Qt::PartiallyChecked ? 1 : 2);
    // The partial state can only describe a mixed selection; with tristate off, the next click
    // switches between plain on and off.
    EpisodCheck->setTristate(false);
    VioGrid->viewport()->update();
}

void TVioFrame::VioMenuInEpisodesClick()
{
    VioGridDblClick(m_model.Grid.Current());
}

// Toggles the episode of one event and then sets the check box to the result, with signals
// blocked. An index without an event changes nothing. The menu command comes through here too,
// with the current index.
void TVioFrame::VioGridDblClick(int index)
{
    if (m_model.EventAt(index) == nullptr)
        return;
    const bool has = m_corrections.ToggleEpisode(index);
    const QSignalBlocker silent(EpisodCheck);
    EpisodCheck->setTristate(false);
    EpisodCheck->setChecked(has);
    VioGrid->viewport()->update();
}

// The box acts as a push button: checking it runs the selection, and the timer unchecks it a
// little later. Unchecking by hand does nothing.
void TVioFrame::SelectCheckClick()
{
    if (!SelectCheck->isChecked() || m_model.CurrentKind() < 0)
        return;
    m_corrections.SelectInEcg();
    Timer->Start(kMomentaryMs);
}

// One timer serves the kind box and the selection box, so a tick resets both, whichever started
// it. Stopping it at the end makes each start a single shot.
void TVioFrame::TimerTimer()
{
    {
        const QSignalBlocker silent(KindCombo);
        KindCombo->setCurrentIndex(-1);
    }
    {
        const QSignalBlocker silent(SelectCheck);
        SelectCheck->setChecked(false);
    }
    Timer->Stop();
}

// Items without data, such as the caption and the delete command, are left alone. The current kind
// stays visible and checked even if it isn't an allowed target, so the menu shows what the events
// are now.
void TVioFrame::ShowKindItems(const QList<QAction*>& items)
{
    const int current = m_model.CurrentKind();
    for (QAction* item : items) {
        if (item->isSeparator() || !item->data().isValid())
            continue;
        const int tag = item->data().toInt();
        if (tag == vio::TargetNormal) {
            item->setVisible(m_corrections.NormalOffered());
        } else if (tag == vio::TargetArtefact) {
            item->setVisible(true);
        } else {
            item->setVisible(tag == current || m_corrections.IsTargetAllowed(tag));
            item->setChecked(tag == current);
        }
    }
}

// Returns false unless the pointer is over a marked thumbnail of a current kind. From two marked
// events on, the first and last items get plural texts.
bool TVioFrame::QuickMenuPrepare()
{
    if (m_model.CurrentKind() < 0)
        return false;
    const int index = VioGrid->IndexAtPoint(VioGrid->viewport()->mapFromGlobal(QCursor::pos()));
    if (index < 0 || !m_model.Grid.IsMarked(index))
        return false;
    const bool several = m_model.Grid.MarkedCount() >= 2;
    const QList<QAction*> items = QuickMenu->actions();
    items.front()->setText(several ? QStringLiteral("Тип нарушений") : QStringLiteral("Тип нарушения"));
    ShowKindItems(items);
    items.back()->setText(several ? QStringLiteral("Удалить нарушения...") : QStringLiteral("Удалить нарушение"));
    return true;
}

bool TVioFrame::KindGridDragOver(int row)
{
    const bool accepted = row >= 0 && m_model.CurrentKind() >= 0 && m_corrections.IsTargetAllowed(row);
    const int dropRow = accepted ? row : -1;
    // Drag events arrive for each small movement, so hint and grid are refreshed only when the
    // target row changes. Going from allowed row 3 to a forbidden row 4 turns DropRow from 3 to
    // -1, which clears the hint and the highlight once.
    if (dropRow != m_model.DropRow) {
        m_model.DropRow = dropRow;
        const QString hint = accepted ? QStringLiteral("|Перенести выделенные нарушения в «")
                + kindText(vio::Kinds[static_cast<std::size_t>(row)].LongName) + QStringLiteral("»")
                                      : QString();
        ShowWidgetHint(KindGrid->viewport(), hint);
        showKindGrid();
    }
    return accepted;
}

// The target is checked again on the drop itself, independently of what the last drag-over
// answered.
void TVioFrame::VioGridEndDrag(int row)
{
    if (m_model.CurrentKind() >= 0 && m_corrections.IsTargetAllowed(row))
        ChangeSelectedKind(row);
}

QString TVioFrame::KindGridHint() const
{
    return KindGrid->viewport()->statusTip();
}
