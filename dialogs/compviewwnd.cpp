#include "dialogs/compviewwnd.h"

#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include "components/bevelbox.h"
#include "dialogs/messagewnd.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/ui/colormath.h"
#include "pages/common/thumbgridview.h"

namespace {

constexpr std::array<const char*, 5> kLetterHints { "Нормальные|", "Желудочковые|", "Стимулированные|", "Артефакты|",
    "Неопределенные|" };
constexpr std::array<const char*, 5> kLetterNames { "Нормальные", "Желудочковые", "Стимулированные", "Артефакты",
    "Неопределенные" };
constexpr std::array<int, 5> kLetterKeys { Qt::Key_N, Qt::Key_V, Qt::Key_P, Qt::Key_A, Qt::Key_U };

void clickWhenEnabled(QToolButton* button)
{
    if (button->isEnabled() && !button->isHidden())
        button->click();
}

} // namespace

TCompViewWnd::TCompViewWnd(TResearch& study, QWidget* owner, const TReviewContext& context)
    : TReviewForm(std::make_unique<TCompViewModel>(study), QStringLiteral("Всего комплексов в окне: "), owner, context)
    , Model(static_cast<TCompViewModel&>(BaseModel()))
    , Complexes(Model.Complexes)
    , ClassLetter(Model.ClassLetter)
    , TargetPosition(Model.TargetPosition)
    , CurrentIndex(Model.CurrentIndex)
    , OnChange(Model.OnChange)
{
    const TColorTable& colors = context.Colors != nullptr ? *context.Colors : ColorTable();
    for (int i = 0; i < 5; ++i) {
        auto* button = new QToolButton(BevelBox);
        button->setText(QString(QChar(TCompViewModel::Letters[i])));
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        button->setToolTip(QString::fromUtf8(kLetterHints[i]).section(QLatin1Char('|'), 0, 0));
        QPalette p = button->palette();
        const QColor letter = ToQColor(colors.ClassColor(TCompViewModel::Letters[i]));
        p.setColor(QPalette::Active, QPalette::ButtonText, letter); // a disabled button stays grey
        p.setColor(QPalette::Inactive, QPalette::ButtonText, letter);
        button->setPalette(p);
        button->setFixedSize(23, 22);
        connect(button, &QToolButton::clicked, this, [this, i] { ButtonTypeClick(i); });
        LetterButtons[i] = button;
        MenuLetters[i]
            = PopupMenu->addAction(QString::fromUtf8(kLetterNames[i]), this, [this, i] { ButtonTypeClick(i); });
        MenuLetters[i]->setCheckable(true);
    }
    ButtonDel = new QToolButton(BevelBox);
    ButtonDel->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    ButtonDel->setToolTip(QStringLiteral("Удалить комплексы"));
    ButtonDel->setFixedSize(23, 22);
    connect(ButtonDel, &QToolButton::clicked, this, [this] { ButtonDelClick(); });
    PopupMenu->addSeparator();
    MenuDelete = PopupMenu->addAction(QStringLiteral("Удалить"), this, [this] { ButtonDelClick(); });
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
    if (ButtonDel == nullptr)
        return;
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
        MenuLetters[i]->setChecked(Model.AllMarkedAre(TCompViewModel::Letters[i]));
    }
    MenuDelete->setEnabled(any);
}

void TCompViewWnd::ButtonTypeClick(int tag)
{
    if (tag < 0 || tag >= 5)
        return;
    if (RunBusy([&] { return Model.Retype(TCompViewModel::Letters[tag]); }))
        afterCommand();
}

void TCompViewWnd::ButtonDelClick()
{
    if (ConfirmDeleteMarked(Model.Grid.MarkedCount()) && RunBusy([&] { return Model.DeleteMarked(); }))
        afterCommand();
}

void TCompViewWnd::afterCommand()
{
    Grid->Reload();
    Refresh();
}

bool TCompViewWnd::HotKey(QKeyEvent* event)
{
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
