/*
 * Adds a sort box and its label to the common review form and passes the chosen order to the event
 * model. The base form owns the model; the public references are aliases into it, so callers fill
 * the model directly.
 */
#include "dialogs/analysis/eventviewwnd.h"

#include <algorithm>

#include <QComboBox>
#include <QLabel>
#include <QMenu>

#include "widgets/controls/bevelbox.h"
#include "widgets/pagepieces/thumbgridview.h"

TEventViewWnd::TEventViewWnd(const TPageContext& context, QWidget* owner, const TReviewPlace& place)
    : TReviewForm(std::make_unique<TEventViewModel>(context.Study), QStringLiteral("Всего событий в окне: "), owner,
        context, place)
    , Model(static_cast<TEventViewModel&>(BaseModel()))
    , Events(Model.Events)
    , TargetPosition(Model.TargetPosition)
    , CurrentIndex(Model.CurrentIndex)
{
    Label1 = new QLabel(QStringLiteral("Сортировка событий"), BevelBox);
    SortCombo = new QComboBox(BevelBox);
    SortCombo->addItems({ QStringLiteral("По времени возникновения"), QStringLiteral("По ЧСС"),
        QStringLiteral("По длительности события") });
    SortCombo->setCurrentIndex(0);
    SortCombo->setFocusPolicy(Qt::ClickFocus);
    // Connected after the initial choice, so building the box sorts nothing.
    connect(SortCombo, &QComboBox::currentIndexChanged, this, [this] { SortComboChange(); });
    PopupMenu->addSeparator();
    PopupMenu->addAction(MenuSelectAll);
}

void TEventViewWnd::SortComboChange()
{
    // An empty choice, -1, is clamped to 0 and sorts by onset.
    Model.Sort(static_cast<TEventSort>(std::clamp(SortCombo->currentIndex(), 0, 2)));
    Grid->Reload();
    Refresh();
}

void TEventViewWnd::ArrangeButtons()
{
    if (SortCombo == nullptr)
        return;
    SortCombo->adjustSize();
    // Placed from the right: with a right edge of 600 and a box 150 wide, the box starts at 450.
    SortCombo->move(ButtonRowRight() - SortCombo->width(), ButtonRowTop());
    Label1->adjustSize();
    Label1->move(SortCombo->x() - Label1->width() - 2, ButtonRowTop() + 4);
}
