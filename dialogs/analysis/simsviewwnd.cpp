/*
 * Builds the window around the similar-shapes model: three tabs for the item groups, a sort box
 * and an undo button added to the inherited review form. User actions go to the model first, and
 * AfterCommand then brings the tabs, grid and buttons in line with it. Two flags guard the moments
 * in between: m_opening makes the tab handler ignore changes made by the code itself, and
 * SuppressDraw withholds thumbnails until the grid has reloaded.
 */
#include "dialogs/analysis/simsviewwnd.h"

#include <array>

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

#include "widgets/controls/bevelbox.h"
#include "widgets/pagepieces/thumbgridview.h"

namespace {

constexpr std::array<const char*, 3> kTabs { "Найдено в существующих комплексах",
    "Найдено на неразмеченных участках ЭКГ", "Возможные ситуации наложения R на T" };

TReviewFrame simsFrame()
{
    TReviewFrame frame;
    frame.StateName = TSimsViewWnd::StateName;
    frame.MinimumSize = TSimsViewWnd::MinimumSize;
    frame.StripMargin = 3;
    frame.InitialSize = SimsWindowSize;
    return frame;
}

// The letter, delete and undo commands enabled as the model says, on the buttons and in the menu
// alike.
template <class Control>
void EnableCommands(
    const TSimsViewModel::TButtons& b, const std::array<Control*, 5>& letters, Control* remove, Control* undo)
{
    for (int i = 0; i < 5; ++i)
        letters[i]->setEnabled(b.Letter[i]);
    remove->setEnabled(b.Delete);
    undo->setEnabled(b.Undo);
}

} // namespace

TReviewSize SimsWindowSize(int ownerWidth, int columns, int screenWidth, int screenHeight)
{
    // A column count of 0 or less is taken as 1, which avoids a division by zero.
    const int c = columns > 0 ? columns : 1;
    TReviewSize size;
    // The integer division rounds the width down to whole columns: an owner width of 1280 with 5
    // columns gives 5 x 208 + 32 = 1072.
    size.Width = c * ((ownerWidth - 236) / c) + 32;
    size.Height = ReviewWindowHeight(size.Width, screenWidth, screenHeight);
    return size;
}

TSimsViewWnd::TSimsViewWnd(const TPageContext& context, QWidget* owner, const TReviewPlace& place)
    : TBeatReviewForm(std::make_unique<TSimsViewModel>(context.Study),
        QStringLiteral("Всего комплексов (фрагментов) в окне: "), owner, context, place, simsFrame())
    , Model(static_cast<TSimsViewModel&>(BaseModel()))
    , TargetPosition(Model.TargetPosition)
    , OnChange(Model.OnChange)
{
    setWindowTitle(QStringLiteral("Похожие по форме комплексы QRS и фрагменты ЭКГ"));
    Painter().SetCenterLine(true);
    // The capture copies the inherited thumbnail function before the member is overwritten, so the
    // new function wraps the old one and does not call itself.
    Grid->Thumb = [this, thumb = Grid->Thumb](int index) { return SuppressDraw ? nullptr : thumb(index); };
    TabControl = new QTabBar(BevelBox);
    TabControl->setDrawBase(true);
    for (const char* tab : kTabs)
        TabControl->addTab(QString::fromUtf8(tab));
    connect(TabControl, &QTabBar::currentChanged, this, [this](int i) { TabControlChange(i); });

    TitleSort = new QLabel(QStringLiteral("Сортировка "), BevelBox);
    ComboSort = new QComboBox(BevelBox);
    ComboSort->addItems({ QStringLiteral("По степени подобия"), QStringLiteral("По времени") });
    // The stored order is restored before the signal is connected, so it does not trigger a sort
    // before the items are opened. An out-of-range value leaves the first entry selected.
    if (StoredState() && StoredState()->Extra2 >= 0 && StoredState()->Extra2 < ComboSort->count())
        ComboSort->setCurrentIndex(StoredState()->Extra2);
    StateExtra2 = ComboSort->currentIndex();
    connect(ComboSort, &QComboBox::currentIndexChanged, this, [this](int i) { ComboSortChange(i); });

    ButtonUndo = SmallButton(QStringLiteral("Отменить коррекцию"));
    ButtonUndo->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    connect(ButtonUndo, &QToolButton::clicked, this, [this] { ButtonUndoClick(); });
    MenuUndo = PopupMenu->addAction(QStringLiteral("Отменить коррекцию"), this, [this] { ButtonUndoClick(); });
    PopupMenu->addSeparator();
    PopupMenu->addAction(MenuSelectAll);
}

int TSimsViewWnd::GridTop() const
{
    // The tabs sit between the button row and the grid.
    const int tabs = TabControl != nullptr ? TabControl->sizeHint().height() : 0;
    return TReviewForm::GridTop() + tabs;
}

void TSimsViewWnd::OpenItems()
{
    // Setting the tab index emits currentChanged, and the flag keeps TabControlChange from
    // treating that as a click.
    m_opening = true;
    Model.Show(ComboSort->currentIndex());
    for (int g = 0; g < TSimsViewModel::GroupCount; ++g)
        TabControl->setTabText(g,
            QStringLiteral("%1 (%2)")
                .arg(QString::fromUtf8(kTabs[static_cast<std::size_t>(g)]))
                .arg(Model.Group(g).ItemPositions.size()));
    TabControl->setCurrentIndex(Model.ShownGroup());
    m_opening = false;
}

void TSimsViewWnd::showCurrentTab()
{
    m_opening = true;
    TabControl->setCurrentIndex(Model.ShownGroup());
    m_opening = false;
}

void TSimsViewWnd::TabControlChange(int group)
{
    if (m_opening || group == Model.ShownGroup())
        return;
    // From here until AfterCommand has reloaded the grid, the model and the grid may hold
    // different groups, so drawing is held back.
    SuppressDraw = true;
    Model.ShowGroup(group);
    AfterCommand();
}

void TSimsViewWnd::AfterCommand()
{
    // A command may have shown another group (undo): its tab follows, and nothing is drawn
    // until the grid holds the new group.
    SuppressDraw = true;
    showCurrentTab();
    // The reload comes before drawing is allowed again, and Refresh follows so that the thumbnails
    // withheld meanwhile can appear.
    Grid->Reload();
    SuppressDraw = false;
    Refresh();
}

void TSimsViewWnd::ComboSortChange(int index)
{
    StateExtra2 = index;
    Model.Sort(index);
    AfterCommand();
    Grid->setFocus();
}

void TSimsViewWnd::RefreshButtons()
{
    TReviewForm::RefreshButtons();
    EnableCommands(Model.Buttons(), LetterButtons, ButtonDel, ButtonUndo);
    ArrangeButtons();
}

void TSimsViewWnd::ArrangeButtons()
{
    // ButtonUndo is created after the tabs, the sort label and the sort box, so once it exists
    // they do too.
    if (ButtonUndo == nullptr)
        return;
    const int top = ButtonRowTop();
    const int b = ButtonUndo->width() + 1;
    ButtonUndo->move(ButtonRowRight() - ButtonUndo->width(), top);
    // The row is laid out from the right. With a right edge of 1000 and an undo button 24 wide,
    // undo stands at 976, delete at 930, the last letter at 884, and the other letters 25 apart
    // down to 784.
    ButtonDel->move(ButtonUndo->x() - 2 * b + 4, top);
    LetterButtons[4]->move(ButtonDel->x() - 2 * b + 4, top);
    for (int i = 3; i >= 0; --i)
        LetterButtons[i]->move(LetterButtons[i + 1]->x() - b, top);
    TitleSort->adjustSize();
    TitleSort->move(LabelSelect->x() + LabelSelect->width() + 16, LabelSelect->y());
    ComboSort->move(TitleSort->x() + TitleSort->width() + 2, top);
    // The sort controls need 16 pixels free before the first letter button. If that is at 784, the
    // box must end before 768; otherwise label and box are hidden together.
    const bool fits = ComboSort->x() + ComboSort->width() + 16 < LetterButtons[0]->x();
    TitleSort->setVisible(fits);
    ComboSort->setVisible(fits);
    TabControl->setGeometry(8, TReviewForm::GridTop(), BevelBox->width() - 16, TabControl->sizeHint().height());
}

void TSimsViewWnd::PrepareMenu()
{
    TReviewForm::PrepareMenu();
    EnableCommands(Model.Buttons(), MenuLetters, MenuDelete, MenuUndo);
}

void TSimsViewWnd::ButtonUndoClick()
{
    // The model may have switched groups while undoing, so the tabs and grid are brought in line
    // afterwards, but not when nothing was undone.
    if (RunBusy([&] { return Model.Undo(); }))
        AfterCommand();
}
