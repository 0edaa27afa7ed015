/*
 * Edits a working list of external utilities in Model.Items, with a list box on the right and four
 * edits for the selected record. Model.Selected is the shared state: a row change stores the row
 * there and ListBoxClick loads that record into the edits, while typing goes the other way through
 * EditsChange. List rows and Model.Items must keep the same order and count, because a row number
 * is used directly as an index. Changes stay in the model until ButtonOkClick finds a title on
 * every record and writes the list.
 */
#include "dialogs/setup/utilitieswnd.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

#include "dialogs/common/listlinepainter.h"
#include "widgets/controls/bevelbox.h"
#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "foundation/fileutils.h"
#include "foundation/settings.h"
#include "foundation/sysutils.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/speedbutton.h"
#include "gui/paint/drawutils.h"
#include "gui/qtext.h"

namespace {

constexpr int kUtilitiesWndWidth = 491;
constexpr int kUtilitiesWndHeight = 248;
constexpr int kLineHeight = 14;
const QString kModuleTitle = QStringLiteral("Имя файла приложения");
const QString kPathTitle = QStringLiteral("Рабочая папка приложения");

using gui::Qs;

} // namespace

TUtilitiesWnd::TUtilitiesWnd(TAppSettings& settings, TSettingsStore& store, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("UtilitiesWnd"), QStringLiteral("Внешние утилиты"),
        QSize(kUtilitiesWndWidth, kUtilitiesWndHeight), parent)
    , ShowFileDialog(ShowQtFileDialog)
    , FileDescription([](const std::string& file) { return GetFileDescription(file); })
    , m_store(store)
{
    auto* bevelBox = new TBevelBox(this);
    bevelBox->setGeometry(8, 9, 475, 199);
    // Builds a caption and its edit as a pair; top is the edit's, so top 20 puts the 14 pixel high
    // caption at 4, two pixels above the edit.
    const auto labelled = [this, bevelBox](const QString& caption, int top, int width) {
        auto* label = new QLabel(caption, bevelBox);
        label->setGeometry(9, top - 16, width, 14);
        auto* edit = new QLineEdit(bevelBox);
        edit->setGeometry(9, top, width, 21);
        // The edit passes itself along so that EditsChange can tell a title change from the
        // others.
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { EditsChange(edit); });
        return edit;
    };
    EditTitle = labelled(QStringLiteral("Наименование внешней утилиты"), 20, 279);
    EditModule = labelled(kModuleTitle, 59, 254);
    ButtonModule = MakeSpeedButton(bevelBox, QStyle::SP_DirOpenIcon, QStringLiteral("Обзор"), QRect(266, 59, 22, 21),
        [this] { ButtonModuleClick(); });
    EditParams = labelled(QStringLiteral("Командная строка"), 98, 279);
    EditPath = labelled(kPathTitle, 137, 254);
    ButtonPath = MakeSpeedButton(bevelBox, QStyle::SP_DirOpenIcon, QStringLiteral("Обзор"), QRect(266, 137, 22, 21),
        [this] { ButtonPathClick(); });

    auto* listTitle = new QLabel(QStringLiteral("Зарегистрированные утилиты"), bevelBox);
    listTitle->setGeometry(296, 4, 169, 14);
    ListBox = new QListWidget(bevelBox);
    ListBox->setGeometry(296, 20, 169, 138);
    // A line: its title, "(Без имени)" when empty, vertically centred and shortened to fit.
    ListBox->setItemDelegate(new TListLinePainter(
        [](QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
            // The items hold the raw title, even an empty one; the placeholder is put in only
            // while painting, so it never gets into a record.
            const bool selected = (option.state & QStyle::State_Selected) != 0;
            painter.fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
            painter.setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
            DrawTextInRect(painter, option.rect.adjusted(2, 0, -2, 0),
                Qs(TUtilitiesModel::LineText(index.data().toString().toStdString())), Qt::AlignLeft | Qt::AlignVCenter);
        },
        kLineHeight, ListBox));
    ListBox->setUniformItemSizes(true);
    // The row goes into the model first because ListBoxClick reads Model.Selected, not the list
    // box.
    connect(ListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        Model.Selected = row;
        ListBoxClick();
    });
    ButtonUp = MakeSpeedButton(bevelBox, QStyle::SP_ArrowUp, QStringLiteral("Переместить вверх"),
        QRect(296, 164, 23, 22), [this] { ButtonUpClick(); });
    ButtonDn = MakeSpeedButton(bevelBox, QStyle::SP_ArrowDown, QStringLiteral("Переместить вниз"),
        QRect(321, 164, 23, 22), [this] { ButtonDnClick(); });
    MakeSpeedButton(bevelBox, QStyle::SP_FileDialogNewFolder, QStringLiteral("Добавить утилиту"),
        QRect(418, 164, 23, 22), [this] { ButtonAppendClick(); });
    ButtonDelete = MakeSpeedButton(bevelBox, QStyle::SP_TrashIcon, QStringLiteral("Удалить утилиту"),
        QRect(443, 164, 23, 22), [this] { ButtonDeleteClick(); });

    makeOkCancel();

    // FormCreate.
    Model.Load(m_store);
    fillList();
    // ListBoxClick leaves the delete button alone when no line is selected, so it is disabled
    // beforehand and enabled there only for a valid line.
    ButtonDelete->setEnabled(false);
    ListBoxClick();
    restorePlacement();
    ButtonOk->setFocus();
}

void TUtilitiesWnd::fillList()
{
    // The row change handler overwrites Model.Selected, which the last line here still needs, so
    // the list's signals are blocked during the refill. Callers must refresh the edits and buttons
    // themselves.
    const QSignalBlocker blocker(ListBox);
    ListBox->clear();
    for (const TUtilities& utility : Model.Items)
        ListBox->addItem(Qs(utility.Title));
    ListBox->setCurrentRow(Model.Selected);
}

// Selects a line from code. The list's signal is blocked and ListBoxClick is called directly, so
// the editors are refreshed exactly once, even when the line was already current.
void TUtilitiesWnd::select(int line)
{
    Model.Selected = line;
    {
        const QSignalBlocker blocker(ListBox);
        ListBox->setCurrentRow(line);
    }
    ListBoxClick();
}

void TUtilitiesWnd::EnableEditors(bool on)
{
    for (QWidget* control :
        std::initializer_list<QWidget*> { EditTitle, EditModule, EditParams, EditPath, ButtonModule, ButtonPath })
        control->setEnabled(on);
}

void TUtilitiesWnd::ListBoxClick()
{
    const int line = Model.Selected;
    const int count = static_cast<int>(Model.Items.size());
    // With no valid line there is no record to edit, so the editors and the move buttons are
    // turned off; the texts and the delete button are left to the caller.
    if (line < 0 || line >= count) {
        EnableEditors(false);
        ButtonUp->setEnabled(false);
        ButtonDn->setEnabled(false);
        return;
    }
    const TUtilities& utility = Model.Items[line];
    // The edits must be filled silently. EditsChange copies all four at once, so a signal from the
    // title would write the previous utility's module, parameters and path into the newly selected
    // record.
    SetEditTextSilently(EditTitle, Qs(utility.Title));
    SetEditTextSilently(EditModule, Qs(utility.Module));
    SetEditTextSilently(EditParams, Qs(utility.Params));
    SetEditTextSilently(EditPath, Qs(utility.Path));
    EnableEditors(true);
    ButtonDelete->setEnabled(true);
    ButtonUp->setEnabled(line > 0);
    ButtonDn->setEnabled(line < count - 1);
}

void TUtilitiesWnd::EditsChange(QLineEdit* changed)
{
    const int line = Model.Selected;
    // Without a selected line there is nowhere to store the text, so the change is dropped.
    if (line < 0 || line >= static_cast<int>(Model.Items.size()))
        return;
    TUtilities& utility = Model.Items[line];
    utility.Title = EditTitle->text().toStdString();
    utility.Module = EditModule->text().toStdString();
    utility.Params = EditParams->text().toStdString();
    utility.Path = EditPath->text().toStdString();
    // The title is the only field the list shows, so the item is rewritten just for it.
    if (changed == EditTitle)
        ListBox->item(line)->setText(EditTitle->text());
}

bool TUtilitiesWnd::chooseProgram(std::string& fileName, const std::string& initialFolder)
{
    return ExecuteProgramDialog(this, fileName, kModuleTitle.toStdString(), initialFolder, m_store, ShowFileDialog);
}

void TUtilitiesWnd::ButtonModuleClick()
{
    std::string fileName;
    // A cancelled choice leaves the record as it was.
    if (!chooseProgram(fileName, ExtractFilePath(EditModule->text().toStdString())))
        return;
    // A title that is already there is kept; an empty one is taken from the file's description, or
    // stays empty when no description function is set.
    if (EditTitle->text().isEmpty())
        EditTitle->setText(Qs(FileDescription ? FileDescription(fileName) : std::string()));
    // These setText calls are deliberately not silent: textChanged runs EditsChange, which is what
    // carries the new values into the model. The working folder is replaced even if the user had
    // set another.
    EditModule->setText(Qs(fileName));
    EditPath->setText(Qs(ExtractFilePath(fileName)));
}

void TUtilitiesWnd::ButtonPathClick()
{
    // The folder choice starts from the program file's folder, not from the path now in the edit.
    std::string folder;
    if (ExecuteFolderDialog(
            this, folder, kPathTitle.toStdString(), ExtractFilePath(EditModule->text().toStdString()), ShowFileDialog))
        EditPath->setText(Qs(folder));
}

void TUtilitiesWnd::ButtonAppendClick()
{
    std::string fileName;
    if (!chooseProgram(fileName, std::string()))
        return;
    Model.Append(fileName, FileDescription ? FileDescription(fileName) : std::string());
    // Append puts the record at the end of Model.Items, and the item is added at the end of the
    // list, so rows and indices still match when select runs.
    ListBox->addItem(Qs(Model.Items.back().Title));
    select(Model.Selected);
    EditTitle->setFocus();
}

void TUtilitiesWnd::ButtonDeleteClick()
{
    const int line = Model.Selected;
    if (line < 0 || line >= static_cast<int>(Model.Items.size()))
        return;
    // The question uses the same placeholder as the list, so an untitled utility is named there as
    // well.
    const QString question = QStringLiteral("Удалить утилиту «")
        + Qs(TUtilitiesModel::LineText(Model.Items[line].Title)) + QStringLiteral("»?");
    if (ShowMessageWnd(question, QStringLiteral("Удаление"), 3) != kMrYes)
        return;
    Model.Remove();
    fillList();
    // The edits are cleared silently, so that the empty texts do not reach a remaining record
    // through EditsChange.
    for (QLineEdit* edit : { EditTitle, EditModule, EditParams, EditPath })
        SetEditTextSilently(edit, QString());
    EnableEditors(false);
    // Everything that acts on a line stays off after a deletion until a line is selected again.
    for (QToolButton* button : { ButtonDelete, ButtonUp, ButtonDn })
        button->setEnabled(false);
    ButtonOk->setFocus();
}

void TUtilitiesWnd::ButtonUpClick()
{
    // The list is rebuilt only when the model reports a move. ListBoxClick runs in both cases,
    // because fillList blocks the signal that would otherwise update the arrows for the new
    // position.
    if (Model.Swap(-1))
        fillList();
    ListBoxClick();
}

void TUtilitiesWnd::ButtonDnClick()
{
    if (Model.Swap(1))
        fillList();
    ListBoxClick();
}

void TUtilitiesWnd::ButtonOkClick()
{
    const int untitled = Model.FindUntitled();
    if (untitled >= 0) {
        // The untitled record is selected before the message appears, so the user sees which one
        // is meant and can type straight into the focused title.
        select(untitled);
        ShowMessageWnd(QStringLiteral("Укажите наименование внешней утилиты"), QStringLiteral("Ошибка"), 1);
        EditTitle->setFocus();
        return; // the dialog stays open
    }
    WriteUtilities(m_store, Model.Items);
    done(1);
}
