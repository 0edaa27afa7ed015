/*
 * Turns button clicks, context-menu entries and keys into retype and delete commands on the marked
 * beats. The three routes meet in ButtonTypeClick and ButtonDelClick, keys by clicking the
 * matching button, so a disabled button blocks its key too. A command that reports a change is
 * followed by AfterCommand, which reloads the grid before the rest is refreshed. The complex
 * review window adds the state taken from its model: which letters are shown and enabled, where
 * the buttons sit, and which menu entries are checked.
 */
#include "dialogs/analysis/compviewwnd.h"

#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include "widgets/controls/bevelbox.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "gui/paint/colormath.h"
#include "widgets/pagepieces/thumbgridview.h"

namespace {

// Both tables run parallel to TBeatReviewModel::Letters: one index picks the letter, its name,
// key, button and menu entry, so a reordering must touch all of them.
constexpr std::array<const char*, 5> kLetterNames { "Нормальные", "Желудочковые", "Стимулированные", "Артефакты",
    "Неопределенные" };
constexpr std::array<int, 5> kLetterKeys { Qt::Key_N, Qt::Key_V, Qt::Key_P, Qt::Key_A, Qt::Key_U };

// A hidden button (the complex review window's own class) is never clicked by its key.
void clickWhenEnabled(QToolButton* button)
{
    // isHidden() tells an explicit hide, whereas isVisible() would also be false while the parent
    // window is not shown.
    if (button->isEnabled() && !button->isHidden())
        button->click();
}

} // namespace

TBeatReviewForm::TBeatReviewForm(std::unique_ptr<TBeatReviewModel> model, const QString& countTitle, QWidget* owner,
    const TPageContext& context, const TReviewPlace& place, const TReviewFrame& frame)
    : TReviewForm(std::move(model), countTitle, owner, context, place, frame)
{
    const TColorTable& colors = context.Colors;
    for (int i = 0; i < 5; ++i) {
        const QString name = QString::fromUtf8(kLetterNames[i]);
        QToolButton* button = SmallButton(name);
        button->setText(QString(QChar(TBeatReviewModel::Letters[i])));
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        QPalette p = button->palette();
        const QColor letter = ToQColor(colors.ClassColor(TBeatReviewModel::Letters[i]));
        p.setColor(QPalette::Active, QPalette::ButtonText, letter); // a disabled button stays grey
        p.setColor(QPalette::Inactive, QPalette::ButtonText, letter);
        button->setPalette(p);
        connect(button, &QToolButton::clicked, this, [this, i] { ButtonTypeClick(i); });
        LetterButtons[i] = button;
        MenuLetters[i] = PopupMenu->addAction(name, this, [this, i] { ButtonTypeClick(i); });
    }
    ButtonDel = SmallButton(QStringLiteral("Удалить комплексы"));
    ButtonDel->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    connect(ButtonDel, &QToolButton::clicked, this, [this] { ButtonDelClick(); });
    PopupMenu->addSeparator();
    MenuDelete = PopupMenu->addAction(QStringLiteral("Удалить"), this, [this] { ButtonDelClick(); });
}

QToolButton* TBeatReviewForm::SmallButton(const QString& hint)
{
    auto* button = new QToolButton(BevelBox);
    button->setToolTip(hint);
    button->setFixedSize(23, 22);
    return button;
}

void TBeatReviewForm::ButtonTypeClick(int tag)
{
    if (tag < 0 || tag >= 5)
        return;
    if (RunBusy([&] { return EditModel().Retype(TBeatReviewModel::Letters[tag]); }))
        AfterCommand();
}

void TBeatReviewForm::ButtonDelClick()
{
    // The question comes first; a refusal short-circuits, so neither the command nor the refresh
    // runs.
    if (ConfirmDeleteMarked(Context().Dialogs, EditModel().Grid.MarkedCount())
        && RunBusy([&] { return EditModel().DeleteMarked(); }))
        AfterCommand();
}

void TBeatReviewForm::AfterCommand()
{
    Grid->Reload();
    Refresh();
}

bool TBeatReviewForm::HotKey(QKeyEvent* event)
{
    // Shift is let through, so Shift+N works like N, while Ctrl and Alt combinations are reported
    // as not handled.
    if (!Settings().EcgHotKeys || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0)
        return false;
    if (event->key() == Qt::Key_Delete) {
        clickWhenEnabled(ButtonDel);
        return true;
    }
    for (int i = 0; i < 5; ++i) {
        if (event->key() == kLetterKeys[i]) {
            clickWhenEnabled(LetterButtons[i]);
            return true;
        }
    }
    return false;
}

// The base constructor receives a TCompViewModel, which makes the downcast valid. Model is
// declared before the other references because they bind to its fields; they are aliases, so a
// caller writing Complexes or ClassLetter writes the model directly.
TCompViewWnd::TCompViewWnd(const TPageContext& context, QWidget* owner, const TReviewPlace& place)
    : TBeatReviewForm(std::make_unique<TCompViewModel>(context.Study), QStringLiteral("Всего комплексов в окне: "),
        owner, context, place)
    , Model(static_cast<TCompViewModel&>(BaseModel()))
    , Complexes(Model.Complexes)
    , ClassLetter(Model.ClassLetter)
    , TargetPosition(Model.TargetPosition)
    , CurrentIndex(Model.CurrentIndex)
    , OnChange(Model.OnChange)
{
    for (QAction* letter : MenuLetters)
        letter->setCheckable(true);
    PopupMenu->addSeparator();
    PopupMenu->addAction(MenuSelectAll);
}

void TCompViewWnd::RefreshButtons()
{
    TReviewForm::RefreshButtons();
    const TCompViewModel::TButtons b = Model.Buttons();
    for (int i = 0; i < 5; ++i) {
        LetterButtons[i]->setVisible(b.LetterVisible[i]);
        LetterButtons[i]->setEnabled(b.LetterEnabled[i]);
    }
    ButtonDel->setEnabled(b.Delete);
    ArrangeButtons();
}

void TCompViewWnd::ArrangeButtons()
{
    // The buttons are made after the TReviewForm constructor has run, and ButtonDel last, so a
    // non-null ButtonDel means the five letter buttons exist as well.
    if (ButtonDel == nullptr)
        return;
    // Delete is placed first, because the letter places are counted back from its new x.
    ButtonDel->move(ButtonRowRight() - ButtonDel->width(), ButtonRowTop());
    const TCompViewModel::TButtons b = Model.Buttons();
    const std::array<int, 5> lefts = LetterButtonLefts(ButtonDel->x(), ButtonDel->width(), b.LetterVisible);
    for (int i = 0; i < 5; ++i)
        LetterButtons[i]->move(lefts[i], ButtonRowTop());
}

void TCompViewWnd::PrepareMenu()
{
    TReviewForm::PrepareMenu();
    const bool any = Model.Count() > 0;
    for (int i = 0; i < 5; ++i) {
        MenuLetters[i]->setEnabled(any);
        // With nothing marked, AllMarkedAre is false for each letter; marks of mixed classes leave
        // the five entries unchecked too.
        MenuLetters[i]->setChecked(Model.AllMarkedAre(TCompViewModel::Letters[i]));
    }
    MenuDelete->setEnabled(any);
}
