/*
 * Builds the profile dialog and passes data between its controls, the model and the page editor.
 * Selecting a list line loads that entry into the controls, and a change in a control is read into
 * the editor, after which the derived parts are refreshed. List row i stands for model entry i, so
 * adding and deleting must change both. Code that moves the list's current row blocks its signal
 * and then calls ListExistsClick itself, while m_loading keeps values being loaded from being read
 * back as edits.
 */
#include "dialogs/analysis/profiles/profilewnd.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>

#include "widgets/controls/datetimeedit.h"
#include "widgets/controls/numericedit.h"
#include "widgets/kit/messagewnd.h"
#include "dialogs/analysis/newprofilewnd.h"
#include "dialogs/analysis/profiles/drawnitems.h"
#include "dialogs/analysis/profiles/profilegridview.h"
#include "foundation/appsettings.h"
#include "foundation/percentiles.h"
#include "widgets/kit/controlutils.h"
#include "gui/paint/drawutils.h"
#include "gui/hinttext.h"

namespace {

// The width is a starting value: FormCreate adds the pixels by which fitQtGrid widened the pages.
constexpr int kProfileWndWidth = 695;
constexpr int kProfileWndHeight = 636;
constexpr int kNameLength = 30;
constexpr int kListItemHeight = 16;
// OldFormatWarning cuts the first 9 characters off this title, so a different opening word would
// spoil the sentence built from the rest.
const char* const kApplicationTitle = "Комплекс «Холтер-ЮКС»";

} // namespace

TProfileWnd::TProfileWnd(QWidget* parent)
    : TProfileWnd(ProgramProfileFiles(false), ProgramProfileFiles(true), Percentiles(), AppSettings(), parent)
{
}

// Model is declared before Editor in the class and so is constructed first; Editor is built on it,
// and swapping the two declarations would hand it an object not yet constructed.
TProfileWnd::TProfileWnd(const ProfileDataFiles& readFiles, const ProfileDataFiles& writeFiles,
    const TPercentiles& tables, TAppSettings& settings, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("ProfileWnd"), QStringLiteral("Профили анализа ЭКГ и АД"),
        QSize(kProfileWndWidth, kProfileWndHeight), parent)
    , Editor(Model, tables)
    , ExecModal([](QDialog& dialog) { return dialog.exec(); })
    , m_readFiles(readFiles)
    , m_writeFiles(writeFiles)
{
    makeFrame();
    makeEcgPage();
    makeVarPage();
    makeBpPage();
    makeEditors();
    // Comes last because it loads the first profile into the controls that the calls above create.
    FormCreate();
}

TProfileWnd::~TProfileWnd()
{
    // The grids lay themselves out again while the dialog's base tears its children down, when
    // this window's members are gone: their layout steps reach back into it.
    for (TProfileGridView* grid : { GridEcg, GridQt, GridSplits, GridSvvrs, GridLevels, GridBreak, GridNotes })
        if (grid != nullptr)
            grid->Layout = nullptr;
}

void TProfileWnd::makeFrame()
{
    auto* labelTitle = new QLabel(QStringLiteral("Наименование профиля"), this);
    EditTitle = new QLineEdit(this);
    EditTitle->setMaxLength(kNameLength);
    // Fires on setText as well as on typing, so loading a profile reaches ControlsChange too,
    // where m_loading stops it.
    connect(EditTitle, &QLineEdit::textChanged, this, [this] { ControlsChange(EditTitle); });

    PageControl = new QTabWidget(this);
    TabEcg = new QWidget();
    TabVar = new QWidget();
    TabBp = new QWidget();
    PageControl->addTab(TabEcg, QStringLiteral("Анализ ЭКГ"));
    PageControl->addTab(TabVar, QStringLiteral("Вариабельность"));
    PageControl->addTab(TabBp, QStringLiteral("Анализ АД"));

    auto* labelExists = new QLabel(QStringLiteral("Существующие профили"), this);
    ListExists = new QListWidget(this);
    // The delegate asks ListExistsDrawItem at paint time, so colours follow the model's present
    // names and a repaint is enough to update them.
    ListExists->setItemDelegate(
        new TItemPainter([this](QPainter& painter, const QRect& rect, int item,
                             bool selected) { ListExistsDrawItem(painter, rect, item, selected); },
            kListItemHeight, ListExists));
    // This signal comes from setCurrentRow as well as from the user, which is why the handlers
    // that rebuild or move the list block it.
    connect(ListExists, &QListWidget::currentRowChanged, this, [this] { ListExistsClick(); });

    ButtonNew = new QToolButton(this);
    ButtonNew->setText(QStringLiteral("+"));
    ButtonNew->setToolTip(ShortHint(QStringLiteral("Добавить профиль|")));
    ButtonDelete = new QToolButton(this);
    ButtonDelete->setText(QStringLiteral("−"));
    ButtonDelete->setToolTip(ShortHint(QStringLiteral("Удалить профиль|")));
    for (QToolButton* button : { ButtonNew, ButtonDelete }) {
        button->setFocusPolicy(Qt::NoFocus); // speed buttons leave the focus where it is
        button->setAutoRaise(true);
    }
    connect(ButtonNew, &QToolButton::clicked, this, [this] { ButtonNewClick(); });
    connect(ButtonDelete, &QToolButton::clicked, this, [this] { ButtonDeleteClick(); });

    auto* boxNote = new QGroupBox(QStringLiteral("Примечание"), this);
    auto* labelNote = new QLabel(
        QStringLiteral("Все значения, выраженные в миллисекундах, округляются до величины, кратной 4 мс"), boxNote);
    labelNote->setWordWrap(true);
    labelNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    makeOkCancel();

    // Positions are fixed, without layouts. The pages end at x = 504 and the right column starts
    // at 513; fitQtGrid tells by that edge which widgets to move.
    labelTitle->setGeometry(8, 6, 300, 16);
    EditTitle->setGeometry(8, 22, 497, 21);
    PageControl->setGeometry(8, 50, 497, 546);
    labelExists->setGeometry(513, 6, 174, 16);
    ListExists->setGeometry(513, 22, 174, 430);
    ButtonNew->setGeometry(513, 456, 24, 24);
    ButtonDelete->setGeometry(541, 456, 24, 24);
    boxNote->setGeometry(513, 488, 174, 108);
    labelNote->setGeometry(8, 20, 158, 80);
    PlaceButtons(531, 603);
}

int TProfileWnd::fitQtGrid()
{
    // A caption stands a pixel into its cell, left of the grid line, and is drawn whole while it is
    // narrower than its room.
    const QFontMetrics metrics(GridQt->font());
    const TProfileGrid& cells = GridQt->Cells();
    int captions = 0;
    // Row 0 is the header and is not measured. The 3 extra pixels are the inset, the grid line and
    // one more because the text must be narrower than its room: a caption 100 wide needs 103.
    for (int row = 1; row < cells.RowCount(); ++row)
        captions = std::max(captions, metrics.horizontalAdvance(QString::fromStdString(cells.Text(0, row))) + 3);
    // With a frame of 1, captions of 150, a value column of 60 and a grid 200 wide, this is 2 +
    // 150 + 60 - 200 = 12. A grid that is already wide enough gives 0 and nothing moves.
    const int grow = std::max(0, 2 * GridQt->frameWidth() + captions + GridQt->columnWidth(1) - GridQt->width());
    if (grow == 0)
        return 0;
    // What stands right of the pages moves over; the pages, the QT box and the rhythm box above it
    // widen.
    const int pagesRight = PageControl->geometry().right();
    // Only direct children are moved, since widgets inside them travel along; children that are
    // windows of their own have screen positions and are passed over.
    for (QObject* child : children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr && !widget->isWindow()
            && widget->x() > pagesRight)
            widget->move(widget->x() + grow, widget->y());
    // Parents and the grids inside them grow by the same amount, because with fixed geometry a
    // wider box does not widen what it holds.
    for (QWidget* widget : { static_cast<QWidget*>(EditTitle), static_cast<QWidget*>(PageControl),
             GridQt->parentWidget(), static_cast<QWidget*>(GridQt), GridEcg->parentWidget(),
             static_cast<QWidget*>(GridEcg) })
        widget->resize(widget->width() + grow, widget->height());
    return grow;
}

void TProfileWnd::FormCreate()
{
    prepareGrids();
    Model.Open(m_readFiles);
    {
        const QSignalBlocker quiet(ListExists);
        for (int i = 0; i < Model.Count(); ++i)
            ListExists->addItem(QString::fromStdString(Model.LineText(i)));
        // The signal is blocked here, so the first load happens once, through the explicit call
        // below.
        ListExists->setCurrentRow(0);
    }
    ListExistsClick();
    // Has to run before the size is fixed, as the window must grow by the same number of pixels as
    // its pages.
    const int grown = fitQtGrid();
    restorePlacement();
    setFixedSize(kProfileWndWidth + grown, kProfileWndHeight);
    // Hides only the tab: the page's controls still exist, and showDerived and EnableEditing go on
    // using them.
    PageControl->setTabVisible(PageControl->indexOf(TabBp), false);
    // Replaces the caption given to the base constructor, which also names АД, the page just
    // hidden.
    setWindowTitle(QStringLiteral("Профили анализа ЭКГ"));
}

std::array<TProfileGridView*, 7> TProfileWnd::Grids() const
{
    return { GridEcg, GridQt, GridSplits, GridSvvrs, GridLevels, GridBreak, GridNotes };
}

void TProfileWnd::SetCurrentProfile(int number)
{
    Model.SetCurrentProfile(number);
    {
        const QSignalBlocker quiet(ListExists);
        // The row comes from the model, not from `number`: profile 0 is row 1, and a number beyond
        // the list has been held to the last entry.
        ListExists->setCurrentRow(Model.ProfileIndex);
    }
    // Called directly because currentRowChanged would not come if the row was already current, and
    // the page would then not be loaded again.
    ListExistsClick();
}

TProfileAsk TProfileWnd::ask() const
{
    return [](const std::string& text, const std::string& caption, int kind) {
        return ShowMessageWnd(QString::fromStdString(text), QString::fromStdString(caption), kind);
    };
}

void TProfileWnd::ListExistsClick()
{
    // Done before the selection moves, so that no in-cell editor stays open over the cells of
    // another profile.
    HideCellEditors();
    Editor.SelectProfile(ListExists->currentRow());
    showLoaded();
    ButtonNew->setEnabled(true);
    ButtonDelete->setEnabled(Model.CanDelete());
    // Follows the load because it asks the editor whether ages can be added or deleted, which must
    // be answered for the new entry.
    EnableEditing(Model.Editable());
}

void TProfileWnd::ButtonNewClick()
{
    HideCellEditors();
    // Without a sender this takes the general path: the controls are read into the editor first,
    // so a copy of the selected profile includes its latest edits.
    ControlsChange();
    TNewProfileWnd dialog(m_readFiles, m_settings, this);
    dialog.Model.FromHeaders = false;
    // The current entry is offered as the base. If the name that comes back matches no entry,
    // FindBase falls back to the selected one.
    dialog.Model.BaseName = Model.Name(Model.ProfileIndex);
    dialog.Model.Title.clear();
    if (ExecModal(dialog) != 1)
        return;
    Editor.CreateProfile(dialog.Model.Title, dialog.Model.BaseName);
    {
        const QSignalBlocker quiet(ListExists);
        // The model appends the new entry at its end, and the line goes to the end of the list
        // too, which keeps rows and entries aligned.
        ListExists->addItem(QString::fromStdString(Model.LineText(Model.Count() - 1)));
        ListExists->setCurrentRow(Model.ProfileIndex);
    }
    ListExistsClick();
    if (EditTitle->isEnabled())
        EditTitle->setFocus();
}

void TProfileWnd::ButtonDeleteClick()
{
    HideCellEditors();
    // Kept because deleting may change ProfileIndex: removing the last entry, say 4, leaves 3
    // selected, but row 4 is the one to take out.
    const int deleted = Model.ProfileIndex;
    if (!Editor.DeleteProfile(ask()))
        return;
    {
        const QSignalBlocker quiet(ListExists);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete ListExists->takeItem(deleted);
        ListExists->setCurrentRow(Model.ProfileIndex);
    }
    ListExistsClick();
}

void TProfileWnd::ButtonOkClick()
{
    HideCellEditors();
    // A result of 0 means that the names were refused, the format question was declined or writing
    // failed; the window then stays open with the edits intact.
    if (Model.Ok(m_writeFiles, kApplicationTitle, ask()) == 1) {
        done(1);
        return;
    }
    if (EditTitle->isEnabled())
        EditTitle->setFocus();
}

void TProfileWnd::LoadProfileToControls()
{
    Editor.LoadProfileToControls();
    showLoaded();
}

void TProfileWnd::showLoaded()
{
    // Setting controls one by one raises change signals. Without this flag ControlsChange would
    // read a half-filled page back over the profile just loaded.
    m_loading = true;
    showControls();
    m_loading = false;
}

void TProfileWnd::ControlsChange(QObject* sender)
{
    if (m_loading)
        return;
    // Reading comes first, because both branches below work on the editor's state and showDerived
    // then shows the outcome.
    readControls();
    // Choosing a percentile has its own step in the editor, which replaces the general one; the
    // hint is taken after it, when the editor has settled the new text.
    if (sender == ComboPercentile) {
        Editor.PercentileChange(ComboPercentile->currentIndex());
        ComboPercentile->setToolTip(ShortHint(QString::fromStdString(Editor.Bp.PercentileHint)));
    } else {
        Editor.ControlsChange();
    }
    showDerived();
}

void TProfileWnd::showDerived()
{
    // Set silently, so that ticking a box from here does not count as a user's click and start
    // another change.
    SetControlValueSilently(CheckStd8, Editor.Var.CheckStd8 ? 1 : 0);
    SetControlValueSilently(CheckStd3, Editor.Var.CheckStd3 ? 1 : 0);
    for (TProfileGridView* grid : Grids())
        grid->viewport()->update();
    // Rewrites all lines, though an edit can rename only the selected one.
    for (int i = 0; i < ListExists->count(); ++i)
        ListExists->item(i)->setText(QString::fromStdString(Model.LineText(i)));
    // Renaming one profile can recolour another line whose text stays the same: naming a second
    // profile "B" turns both "B" lines red. The whole list is therefore repainted.
    ListExists->viewport()->update();
    AddAgeButton->setEnabled(Editor.CanAddAge());
    DelAgeButton->setEnabled(Editor.CanDeleteAge());
}

void TProfileWnd::EnableEditing(bool editable)
{
    EditTitle->setEnabled(editable);
    // ListAges, ListCategory, ListParams and ListPeriod are not switched here, nor are the tabs,
    // so a read-only profile can still be looked through.
    for (QWidget* control :
        std::initializer_list<QWidget*> { GridEcg, ListStCorr, EditElev, EditDepr, EditDepth, GridQt, EditQtMaxLevel,
            EditQtMinLevel, EditQtDepth, EditVrsLen, EditVrsMin, GridSplits, CheckStd8, CheckStd3, CheckPersonal,
            GridSvvrs, GridLevels, ComboPercentile, GridBreak, EditBegMorning, EditEndMorning, GridNotes })
        control->setEnabled(editable);
    if (!editable) {
        // Both the selection and the current row are dropped, so the disabled list shows no chosen
        // line.
        ListStCorr->clearSelection();
        ListStCorr->setCurrentRow(-1, QItemSelectionModel::Clear);
    }
    AddAgeButton->setEnabled(Editor.CanAddAge());
    DelAgeButton->setEnabled(Editor.CanDeleteAge());
    // The label is not disabled but only coloured as if it were; setting the role without a group
    // gives it that colour in all states.
    QPalette colors = LabelPersonal->palette();
    colors.setColor(QPalette::WindowText,
        editable ? palette().color(QPalette::Active, QPalette::WindowText)
                 : palette().color(QPalette::Disabled, QPalette::WindowText));
    LabelPersonal->setPalette(colors);
}

void TProfileWnd::ListExistsDrawItem(QPainter& painter, const QRect& rect, int item, bool selected) const
{
    const QPalette& colors = ListExists->palette();
    painter.fillRect(rect, colors.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base));
    QColor text = colors.color(QPalette::Active, QPalette::Text);
    // The order sets the priority: red for a bad name wins even on a selected line, then the
    // built-in entry stays grey even when selected, and only then does the highlight colour apply.
    if (Model.IsLineRed(item))
        text = Qt::red;
    else if (item == 0)
        text = colors.color(QPalette::Disabled, QPalette::Text);
    else if (selected)
        text = colors.color(QPalette::Active, QPalette::HighlightedText);
    painter.setPen(text);
    painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
        QString::fromStdString(Model.LineText(item)));
}
