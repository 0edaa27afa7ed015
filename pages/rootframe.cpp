/*
 * Builds the two-column shell of a page, view on the left and controls on the right, and runs the
 * position, activity and rebuild-mark logic that pages share. The constructor leaves the control
 * column empty; a page then appends its consoles with AddConsole and closes the stack with
 * FinishConsoles. Position and activity go through setters that return early when nothing changes,
 * store the new value, and then call the virtual hook. Limits for the position come from the
 * StudyTimeBase closure, which TPageFrame fills from its own study.
 */
#include "pages/rootframe.h"

#include <algorithm>

#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "pages/tabsheet.h"
#include "study/research/research.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/tabbedset.h"

TRootFrame::TRootFrame(QWidget* parent)
    : QFrame(parent)
{
    setMinimumSize(400, 100);
    resize(400, 105);

    ViewPanel = new QFrame(this);
    ViewPanel->setObjectName(QStringLiteral("ViewPanel"));
    ViewPanel->setFrameShape(QFrame::Box);
    ViewPanel->setFrameShadow(QFrame::Plain);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    ViewPanel->setFont(font);
    HeaderPanel = new QFrame(ViewPanel);
    HeaderPanel->setObjectName(QStringLiteral("HeaderPanel"));
    HeaderPanel->setFixedHeight(18);
    auto* viewLayout = new QVBoxLayout(ViewPanel);
    viewLayout->setContentsMargins(1, 1, 1, 1);
    viewLayout->setSpacing(0);
    viewLayout->addWidget(HeaderPanel);
    viewLayout->addStretch(1);

    ControlPanel = new QFrame(this);
    ControlPanel->setObjectName(QStringLiteral("ControlPanel"));
    ControlPanel->setFrameShape(QFrame::Box);
    ControlPanel->setFrameShadow(QFrame::Plain);
    ControlPanel->setFixedWidth(kControlColumnWidth);
    ControlBox = new QScrollArea(ControlPanel);
    ControlBox->setObjectName(QStringLiteral("ControlBox"));
    ControlBox->setFrameShape(QFrame::NoFrame);
    ControlBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ControlBox->setWidgetResizable(true);
    // The inner widget starts without a layout; AddConsole creates one with the first console. The
    // scroll area takes ownership of the widget.
    ControlBox->setWidget(new QWidget);
    auto* controlLayout = new QVBoxLayout(ControlPanel);
    controlLayout->setContentsMargins(1, 1, 1, 1);
    controlLayout->addWidget(ControlBox);

    // View area takes the width the control column leaves; gaps as designed (5 left, 7 between).
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 6, 6, 6);
    layout->setSpacing(7);
    layout->addWidget(ViewPanel, 1);
    layout->addWidget(ControlPanel, 0);
}

TPageFrame::TPageFrame(const TPageContext& context, QWidget* parent)
    : TRootFrame(parent)
    , m_context(context)
    , m_study(context.Study)
{
    // The study is asked again at each call, so a clamp uses its length at that moment and not one
    // remembered from construction.
    StudyTimeBase = [this] { return m_study.TimeBase(); };
}

TCollapsePanel* TRootFrame::AddConsole(
    const char* name, const QString& caption, int expandedHeight, const QString& buttonHint)
{
    QWidget* column = ControlBox->widget();
    auto* stack = qobject_cast<QVBoxLayout*>(column->layout());
    if (stack == nullptr) {
        stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
    }
    auto* made = new TCollapsePanel(column);
    made->setObjectName(QString::fromLatin1(name));
    made->SetCaption(caption);
    made->SetExpandedHeight(expandedHeight);
    if (!buttonHint.isEmpty())
        made->SetButtonHint(buttonHint);
    made->installEventFilter(this);
    stack->addWidget(made);
    return made;
}

void TRootFrame::SetConsoleFonts(std::initializer_list<TCollapsePanel*> consoles, const QFont& plain)
{
    // The order matters: the console's font spreads to its children first, then the direct
    // children get the plain font explicitly, and widgets deeper down inherit it from them. The
    // fold button is left out and keeps the console's font.
    QFont bold = plain;
    bold.setBold(true);
    for (TCollapsePanel* console : consoles) {
        console->setFont(bold);
        for (QWidget* child : console->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child != console->Button())
                child->setFont(plain);
    }
}

void TRootFrame::FinishConsoles()
{
    // Comes after the last AddConsole, since a console added later would land below the stretch.
    // With no console there is no layout, and nothing happens.
    if (auto* stack = qobject_cast<QVBoxLayout*>(ControlBox->widget()->layout()))
        stack->addStretch(1);
}

void TRootFrame::FitControlColumn(int consoleWidth)
{
    // The scroll bar's room is kept whether it shows or not: a panel unfolded later must not
    // cut what fitted before.
    const QMargins margins = ControlPanel->layout()->contentsMargins();
    const int around = 2 * ControlPanel->frameWidth() + margins.left() + margins.right() + 2 * ControlBox->frameWidth()
        + ControlBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ControlBox);
    // With a panel frame of 1, margins of 1 and 1, a frameless scroll area and a 17 pixel bar, the
    // extra is 2 + 2 + 0 + 17 = 21. Consoles 190 wide then give 211, while 170 gives 191 and the
    // column stays at 200.
    ControlPanel->setFixedWidth(std::max(kControlColumnWidth, consoleWidth + around));
}

void TRootFrame::HangTabsUnderView(TTabbedSet* tabs, const QFont& font)
{
    tabs->setFixedHeight(17);
    tabs->setFont(font);
    tabs->SetSelectedColor(palette().color(QPalette::Base));
    tabs->SetUnselectedColor(palette().color(QPalette::Button));
    // The cast relies on the constructor having installed a box layout. Removing ViewPanel from it
    // neither deletes nor reparents the panel; it goes into a column with the tabs, inserted at
    // index 0 to stay left of the controls.
    auto* root = static_cast<QBoxLayout*>(layout());
    root->removeWidget(ViewPanel);
    auto* view = new QVBoxLayout;
    view->setSpacing(0);
    view->addWidget(ViewPanel, 1);
    view->addWidget(tabs);
    root->insertLayout(0, view, 1);
}

void TRootFrame::RebuildWhenShown()
{
    if (Active())
        Rebuild();
    else
        MarkForRebuild();
}

int32_t TRootFrame::PositionLimit(const TTimeBase& study)
{
    if (!study.HasEcg() && !study.HasBp())
        return 0;
    return GetStudyLength(&study);
}

void TRootFrame::SetPosition(int32_t position)
{
    // The upper clamp must precede the lower one: a limit of 0 first gives -1, which the second
    // test lifts to 0. With a limit of 1000, 1200 becomes 999 and -5 becomes 0.
    const int32_t limit = StudyTimeBase ? PositionLimit(StudyTimeBase()) : 0;
    if (position >= limit)
        position = limit - 1;
    if (position < 0)
        position = 0;
    if (position == m_position)
        return;
    // Stored before the hook and the closure run, so both read the new position, and a nested call
    // with the same value ends at the test above.
    m_position = position;
    PositionChanged();
    if (OnPosition)
        OnPosition(this, position);
}

void TRootFrame::SetActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    ActiveChanged();
}

void TRootFrame::MarkForRebuild()
{
    if (auto* sheet = qobject_cast<TTabSheet*>(parentWidget()))
        sheet->Tag = 1;
}
