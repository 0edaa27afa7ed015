/*
 * Builds a page of consoles, a splitter and a row of tabs, and passes what happens there on to the
 * sub-pages. A new study goes through Update, a new period or extra interval through Rebuild, and
 * a new tab through TabSetChange; all of these lead to RecomputeSubPage. The chosen period lives
 * in m_periods, the control settings in m_controls, and the choice to show the rhythmogram, one
 * flag per tab, in m_rhythmState. The rhythmogram's sub-page stands apart: its view is the
 * splitter's upper part and can be shown above any other sub-page.
 */
#include "pages/hrv/varframe.h"

#include <algorithm>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialogs/analysis/addintrvwnd.h"
#include "foundation/colortable.h"
#include "gui/hinttext.h"
#include "gui/paint/colormath.h"
#include "gui/paint/drawutils.h"
#include "pages/hrv/varcontrols.h"
#include "pages/hrv/varrhythmpage.h"
#include "study/research/research.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/datetimeedit.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/paintbox.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/messagewnd.h"
#include "widgets/kit/textfit.h"
#include "widgets/pagepieces/resizehook.h"
#include "widgets/pagepieces/menuitem.h"

namespace {

// The kind of box ShowMessage is asked for before an interval is deleted; any answer but kMrYes
// leaves the interval alone.
constexpr int kYesNoQuestion = 3;
// The console width above which the histogram console shows its captions whole.
constexpr int kParamsFullWidth = 189;

} // namespace

TVarFrame::TVarFrame(const TPageContext& context, QWidget* parent, TOptions options)
    : TPageFrame(context, parent)
    , m_options(std::move(options))
    , m_periods(context.Study)
    , m_report(context.Study, m_periods)
{
    setObjectName(QStringLiteral("VarFrame"));
    // The order of the three builds matters: the menus take the check boxes made with the
    // controls, and the sub-pages made with the views connect items of the menus. Rhythm() can be
    // called only after buildViews.
    buildControls();
    buildMenus();
    buildViews();
    FocusControl = Rhythm().View();
    // The dispatcher signals each time the event loop is about to wait, so IdleHandler runs often
    // and has to stay cheap. Passing this as the context ends the connection together with the
    // frame.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (Active())
            IdleHandler();
    });
}

TVarFrame::~TVarFrame() = default;

void TVarFrame::buildControls()
{
    QFont plain = ViewPanel->font();
    plain.setBold(false);
    ControlPanel->setFont(plain);
    const auto console = [&](const char* name, const char* caption, int height) {
        // The resize handler outlives this function, so it takes the panel's pointer by value.
        TCollapsePanel* made = AddConsole(name, QString::fromUtf8(caption), height);
        ArrangeOnResize(made, [this, made] { ConsoleResize(made); });
        return made;
    };
    // One fixed order serves every sub-page: each shows its consoles in this order.
    RhythmConsole = console("RhythmConsole", "Ритмограмма", 266);
    VariaConsole = console("VariaConsole", "Вариабельность", 162);
    SpectrConsole = console("SpectrConsole", "Спектральный анализ", 40);
    ParamsConsole = console("ParamsConsole", "Параметры гистограммы", 90);
    ReportConsole = console("ReportConsole", "Отчет", 132);
    TablesConsole = console("TablesConsole", "Параметры таблицы", 40);
    FinishConsoles();

    RhythmCheck = new QCheckBox(QStringLiteral("Показать ритмограмму"), VariaConsole);
    RhythmCheck->setObjectName(QStringLiteral("RhythmCheck"));
    RhythmCheck->setGeometry(8, 22, 180, 17);
    // clicked is sent for the user's clicks and for click(), but not for setChecked, so code can
    // set the box without running the handler.
    connect(RhythmCheck, &QCheckBox::clicked, this, [this] { RhythmCheckClick(); });
    QLabel* timesLabel = VarLabel(VariaConsole, "Период времени", "TimesLabel");
    timesLabel->move(8, 42);
    TimesGrid = VarGrid(VariaConsole, 4, 1, "TimesGrid",
        [this](QPainter& painter, const QRect& cell, int row, int) { drawTimesCell(painter, cell, row); });
    TimesGrid->setGeometry(8, 58, 180, 4 * (VarGridRow + 1) + 4);
    connect(TimesGrid, &QTableWidget::cellPressed, this, [this](int row, int) { TimesGridClick(row); });
    QLabel* intervalLabel = VarLabel(VariaConsole, "Дополнительный интервал", "IntervalLabel");
    intervalLabel->move(8, 116);
    IntervalCombo = new QComboBox(VariaConsole);
    IntervalCombo->setObjectName(QStringLiteral("IntervalCombo"));
    IntervalCombo->setGeometry(8, 132, 126, 21);
    // activated comes only from the user's choice, so filling the combo in fillIntervalCombo does
    // not lead back into IntervalComboChange.
    connect(IntervalCombo, &QComboBox::activated, this, [this](int index) { IntervalComboChange(index); });
    AddIntvButton = VarButton(VariaConsole, "+", "Добавить интервал|", "AddIntvButton");
    DelIntvButton = VarButton(VariaConsole, "−", "Удалить интервал|", "DelIntvButton");
    connect(AddIntvButton, &QToolButton::clicked, this, [this] { AddIntvButtonClick(); });
    connect(DelIntvButton, &QToolButton::clicked, this, [this] { DelIntvButtonClick(); });

    OnlyNNCheck = new QCheckBox(QStringLiteral("Включить только интервалы NN"), ParamsConsole);
    OnlyNNCheck->setObjectName(QStringLiteral("OnlyNNCheck"));
    OnlyNNCheck->setChecked(true);
    OnlyNNCheck->setEnabled(false);
    OnlyNNCheck->setGeometry(8, 22, 180, 17);
    connect(OnlyNNCheck, &QCheckBox::clicked, this, [this] {
        // The setting is stored first, so that it is already in place when the sub-page is told of
        // the change.
        m_controls.OnlyNNCheck = OnlyNNCheck->isChecked();
        HystoEditChange();
    });
    HystoLabel = VarLabel(ParamsConsole, "Диапазонов гистограммы", "HystoLabel");
    HystoLabel->move(8, 45);
    HystoEdit = new TNumericEdit(ParamsConsole);
    HystoEdit->setObjectName(QStringLiteral("HystoEdit"));
    HystoEdit->SetMinValue(TVrsControls::HystoMin);
    HystoEdit->SetMaxValue(TVrsControls::HystoMax);
    HystoEdit->SetIncrement(1);
    // The value is set before OnChange is connected: the handler would pass it to the current
    // sub-page, and none exists yet.
    HystoEdit->SetValue(10);
    HystoEdit->setGeometry(139, 42, 49, 21);
    connect(HystoEdit, &TNumericEdit::OnChange, this, [this] {
        m_controls.HystoEdit = static_cast<std::int32_t>(HystoEdit->GetValue());
        HystoEditChange();
    });
    MarkCheck = new QCheckBox(QStringLiteral("Показать числовые значения"), ParamsConsole);
    MarkCheck->setObjectName(QStringLiteral("MarkCheck"));
    MarkCheck->setEnabled(false);
    MarkCheck->setGeometry(8, 68, 180, 17);
    connect(MarkCheck, &QCheckBox::clicked, this, [this] { MarkCheckClick(); });

    ReportList = new QListWidget(ReportConsole);
    ReportList->setObjectName(QStringLiteral("ReportList"));
    ReportList->setGeometry(8, 22, 143, 102);
    ReportList->setMouseTracking(true);
    ReportList->setContextMenuPolicy(Qt::CustomContextMenu);
    // An item view receives its mouse events on the viewport, so the filter has to sit there and
    // not on the list itself. Mouse tracking brings moves without a pressed button, which the
    // hints need.
    ReportList->viewport()->installEventFilter(this);
    connect(ReportList, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row changes that come while m_filling is set are not the user's, and must not overwrite
        // the report's selection.
        if (!m_filling)
            m_report.Selected = row;
    });
    connect(ReportList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The items are brought up to date before the menu opens. The requested point is in the
        // viewport's coordinates, hence the mapping through the viewport.
        ReportPopupPopup();
        ReportPopup->exec(ReportList->viewport()->mapToGlobal(at));
    });
    AddRepButton = VarButton(ReportConsole, "+", "Добавить в отчет|", "AddRepButton");
    DelRepButton = VarButton(ReportConsole, "−", "Удалить из отчета|", "DelRepButton");
    connect(AddRepButton, &QToolButton::clicked, this, [this] { AddRepButtonClick(); });
    connect(DelRepButton, &QToolButton::clicked, this, [this] { DelRepButtonClick(); });

    SetConsoleFonts({ RhythmConsole, VariaConsole, SpectrConsole, ParamsConsole, ReportConsole, TablesConsole }, plain);

    // The sub-page tabs hang under the view area, from the page's left edge to the control column.
    TabSet = new TTabbedSet(this);
    TabSet->setObjectName(QStringLiteral("TabSet"));
    QStringList captions;
    // The tabs follow the order of VarSubPages, and the tab's index later picks both the
    // description and the entry of m_pages. A sub-page's place in that table must therefore equal
    // its Id.
    for (const TVarSubPageDesc& page : VarSubPages())
        captions << QString::fromUtf8(page.Caption);
    TabSet->SetTabList(captions);
    HangTabsUnderView(TabSet, plain);
    // The true tells TabSetChange that a tab was clicked, so it recomputes the sub-page itself;
    // Update passes false and recomputes through Rebuild.
    connect(TabSet, &TTabbedSet::OnClick, this, [this] { TabSetChange(true); });
}

void TVarFrame::buildMenus()
{
    // The sub-pages connect the items that act on their own views (Goto, Ranges).
    Popup.Menu = new QMenu(this);
    Popup.Menu->setObjectName(QStringLiteral("LegacyPopup"));
    // An item that stands for a check box of the consoles: a click turns the box and takes its
    // handler.
    const auto toggle = [this](QAction* action, QCheckBox* box, void (TVarFrame::*click)()) {
        action->setCheckable(true);
        // setChecked does not send clicked, so the handler is called directly after it. The item's
        // own check mark is set anew from the box each time the menu opens.
        connect(action, &QAction::triggered, this, [this, box, click] {
            box->setChecked(!box->isChecked());
            (this->*click)();
        });
    };
    Popup.Rhythm = Popup.Menu->addAction(QStringLiteral("Показать ритмограмму"));
    toggle(Popup.Rhythm, RhythmCheck, &TVarFrame::RhythmCheckClick);
    Popup.Period = Popup.Menu->addMenu(QStringLiteral("Период времени"));
    const std::vector<std::string> rows = TVarPeriods::PeriodRows();
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        QAction* period = Popup.Period->addAction(QString::fromStdString(rows[static_cast<std::size_t>(row)]));
        period->setCheckable(true);
        // The row travels with the item, so that LegacyPopupPopup can find the item of the current
        // period.
        period->setData(row);
        connect(period, &QAction::triggered, this, [this, row] { TimesGridClick(row); });
    }
    Popup.Goto = Popup.Menu->addAction(QStringLiteral("Показать начало периода"));
    Popup.Marks = Popup.Menu->addAction(QStringLiteral("Показать числовые значения"));
    toggle(Popup.Marks, MarkCheck, &TVarFrame::MarkCheckClick);
    Popup.Ranges = Popup.Menu->addAction(QStringLiteral("Показать попадания в диапазон..."));
    Popup.OnlyNN = Popup.Menu->addAction(QStringLiteral("Включить только интервалы NN"));
    Popup.OnlyNN->setCheckable(true);
    // The box's own handler takes the change.
    connect(Popup.OnlyNN, &QAction::triggered, this, [this] { OnlyNNCheck->click(); });
    Popup.Report = Popup.Menu->addAction(QStringLiteral("Добавить в отчет..."));
    connect(Popup.Report, &QAction::triggered, this, [this] { AddRepButtonClick(); });
    // These stay hidden unless a sub-page shows them in PreparePopup.
    for (QAction* shown : { Popup.Ranges, Popup.OnlyNN, Popup.Report })
        shown->setVisible(false);

    ReportPopup = new QMenu(this);
    ReportPopup->setObjectName(QStringLiteral("ReportPopup"));
    const auto hinted = [&](const char* text) {
        // One constant holds both the item's text and its long hint, and is split here.
        const QString both = QString::fromUtf8(text);
        return AddMenuItem(ReportPopup, ShortHint(both), LongHint(both));
    };
    ReportPopupEdit = hinted(ReportEditItem);
    ReportPopup->addSeparator();
    ReportPopupDelete = hinted(ReportDeleteItem);
    ReportPopupDeleteAll = hinted(ReportDeleteAllItem);
    connect(ReportPopupEdit, &QAction::triggered, this, [this] { ReportPopupEditClick(); });
    // The menu item and the console's button share one handler, so both delete in the same way.
    connect(ReportPopupDelete, &QAction::triggered, this, [this] { DelRepButtonClick(); });
    connect(ReportPopupDeleteAll, &QAction::triggered, this, [this] { ReportPopupDeleteAllClick(); });
}

void TVarFrame::buildViews()
{
    ActiveLabel = VarLabel(HeaderPanel, VarSubPages()[vsRhythm].Title, "ActiveLabel");
    PeriodTitle = VarLabel(HeaderPanel, "", "PeriodTitle");
    PeriodLabel = VarLabel(HeaderPanel, "", "PeriodLabel");
    PeriodLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ArrangeOnResize(HeaderPanel, [this] { layoutHeader(); });

    FunctionSplit = new QSplitter(Qt::Vertical, ViewPanel);
    FunctionSplit->setObjectName(QStringLiteral("FunctionSplit"));
    FunctionSplit->setChildrenCollapsible(false);
    FunctionSplit->setHandleWidth(5);

    // The rhythmogram's sub-page comes first: its view is the splitter's upper part, the others
    // share the lower one.
    m_pages[vsRhythm] = VarSubPages()[vsRhythm].Make(*this);
    // The column's width depends on what the rhythmogram's sub-page asks for, so this has to
    // follow its making.
    FitControlColumn(Rhythm().ConsoleWidthNeeded());
    FunctionPanel = new QWidget(FunctionSplit);
    FunctionPanel->setObjectName(QStringLiteral("FunctionPanel"));
    auto* functions = new QVBoxLayout(FunctionPanel);
    functions->setContentsMargins(0, 0, 0, 0);
    functions->setSpacing(0);
    for (const TVarSubPageDesc& page : VarSubPages()) {
        // Already made above, and its view belongs to the splitter, not to this layout.
        if (page.Id == vsRhythm)
            continue;
        m_pages[page.Id] = page.Make(*this);
        // Each view gets the same stretch, but ArrangeViews leaves at most one of them visible and
        // hidden widgets take no room, so that one fills the panel.
        functions->addWidget(m_pages[page.Id]->View(), 1);
    }
    // FunctionPanel entered the splitter when it was made as its child; addWidget moves a widget
    // that is already there. These two calls thus fix the order: the rhythmogram at index 0, the
    // functions at index 1.
    FunctionSplit->addWidget(Rhythm().View());
    FunctionSplit->addWidget(FunctionPanel);
    // Index 1 takes the height gained or lost when the window is resized.
    FunctionSplit->setStretchFactor(1, 1);
    // A height the user drags to is kept, so that fitRhythmSplit can bring it back when tabs
    // change. While the lower part is hidden the rhythmogram fills the splitter, and its height
    // says nothing about the split.
    connect(FunctionSplit, &QSplitter::splitterMoved, this, [this] {
        if (FunctionPanel->isVisible())
            RhythmPanelHeight = Rhythm().View()->height();
    });

    auto* layout = static_cast<QVBoxLayout*>(ViewPanel->layout());
    // This relies on the base building a vertical layout with the stretch as its second item.
    // takeAt hands the item over to the caller, so it is deleted here.
    delete layout->takeAt(1); // the base's stretch: the views take the height
    layout->addWidget(FunctionSplit, 1);
    ArrangeOnResize(ViewPanel, [this] { ViewPanelResize(); });
}

QList<TCollapsePanel*> TVarFrame::CollapsiblePanels() const
{
    // TablesConsole is left out of this list, though consoles() includes it.
    return { RhythmConsole, VariaConsole, SpectrConsole, ParamsConsole, ReportConsole };
}

std::array<TCollapsePanel*, 6> TVarFrame::consoles() const
{
    // The order is a rule: the bits of a sub-page's Consoles value follow it, from RhythmConsole
    // at bit 0 to TablesConsole at bit 5.
    return { RhythmConsole, VariaConsole, SpectrConsole, ParamsConsole, ReportConsole, TablesConsole };
}

TVarSubPage& TVarFrame::SubPage(int index) const
{
    // An index out of range gives the nearest sub-page: -1 gives the first, and one too high the
    // last.
    return *m_pages[static_cast<std::size_t>(std::clamp(index, 0, VarSubPageCount - 1))];
}

TVarRhythmPage& TVarFrame::Rhythm() const
{
    return Page<TVarRhythmPage>(vsRhythm);
}

// ---- the page protocol ---------------------------------------------------------------------------

void TVarFrame::Initialize()
{
    m_controls.Read(m_context.Store);
    m_rhythmState.Read(m_context.Store);
    // The boxes are set silently after the settings are read; a change signal here would start a
    // histogram update before the sub-pages are initialized.
    SetControlValueSilently(OnlyNNCheck, m_controls.OnlyNNCheck ? 1 : 0);
    SetControlValueSilently(HystoEdit, m_controls.HystoEdit);
    for (const auto& page : m_pages)
        page->Initialize();
    // The rows are drawn from the period rules; the grid only counts them.
    TimesGrid->setRowCount(4);
    StretchGridColumn(TimesGrid, 0);
    // Quick collapse stays on until RestoreLayout has placed everything and switches it off.
    for (TCollapsePanel* made : consoles())
        made->SetQuickCollapse(true);
    ApplyColors(nullptr);
}

void TVarFrame::RestoreLayout()
{
    // The sizes are worked out by direct calls, so the layout does not wait for a resize event to
    // arrive.
    for (TCollapsePanel* made : consoles())
        ConsoleResize(made);
    ViewPanelResize();
    layoutHeader();
    for (TCollapsePanel* made : consoles())
        made->SetQuickCollapse(false);
}

void TVarFrame::SaveState()
{
    m_controls.Write(m_context.Store);
    m_rhythmState.Write(m_context.Store);
    for (const auto& page : m_pages)
        page->SaveState();
}

void TVarFrame::ApplyColors(TTabSheet*)
{
    QPalette label = PeriodLabel->palette();
    // Only the period's label is coloured here; each sub-page sees to its own views. The sheet
    // passed in is not used.
    label.setColor(QPalette::WindowText, ToQColor(m_context.Colors.Color(color::Marks)));
    PeriodLabel->setPalette(label);
    for (const auto& page : m_pages)
        page->ApplyColors();
}

void TVarFrame::Update()
{
    // A new study starts on the rhythmogram's tab with the whole study as its period, whatever was
    // chosen before.
    Rhythm().ResetSelection();
    {
        // With the signals blocked, the tab change cannot call TabSetChange(true), which would
        // recompute a sub-page before the new period is set.
        const QSignalBlocker quiet(TabSet);
        TabSet->SetTabIndex(vsRhythm);
    }
    TabSetChange(false);
    const bool beats = hasComplexes();
    for (QWidget* control : { static_cast<QWidget*>(RhythmCheck), static_cast<QWidget*>(MarkCheck),
             static_cast<QWidget*>(OnlyNNCheck), static_cast<QWidget*>(ReportList) })
        control->setEnabled(beats);
    for (const auto& page : m_pages)
        page->StudyChanged(beats);
    m_periods.ChooseRow(vpWholeStudy);
    TimesGrid->setCurrentCell(0, 0);
    // The flag makes Rebuild recompute each sub-page with clear set, so that none keeps results of
    // the previous study. It is dropped again at once, since later period changes need only the
    // sub-page on show.
    FullRefresh = true;
    Rebuild();
    FullRefresh = false;
}

void TVarFrame::Rebuild()
{
    const bool beats = hasComplexes();
    TimesGrid->setEnabled(beats);
    // The index is clamped before the combo is filled and the delete button set, since both depend
    // on it.
    m_periods.ClampExtraInterval();
    fillIntervalCombo();
    AddIntvButton->setEnabled(beats);
    DelIntvButton->setEnabled(beats && m_periods.CanDeleteInterval());
    Rhythm().UpdateRhythmScroll();
    for (const auto& page : m_pages)
        page->PeriodChanged();
    if (FullRefresh) {
        for (int page = 0; page < VarSubPageCount; ++page)
            RecomputeSubPage(page, true);
    } else {
        // The other sub-pages are left as they are; each is recomputed when its tab is clicked.
        RecomputeSubPage(SubPageIndex, false);
    }
    UpdatePeriodHeader();
    TimesGrid->viewport()->update();
}

void TVarFrame::ActiveChanged()
{
    if (!Active()) {
        // An inactive page must not go on scrolling by itself.
        Rhythm().StopAutoScroll();
        return;
    }
    // While inactive the page ignores PositionChanged, so on its return it catches up here, with
    // FullRefresh set for the sub-pages to see.
    FullRefresh = true;
    PositionChanged();
    FullRefresh = false;
}

void TVarFrame::PositionChanged()
{
    if (!Active())
        return;
    for (const auto& page : m_pages)
        page->PositionChanged();
}

// ---- sub-pages -----------------------------------------------------------------------------------

void TVarFrame::TabSetChange(bool fromTabs)
{
    // A tab index of -1, for no tab, counts as the first sub-page.
    const int tab = std::clamp(TabSet->TabIndex(), 0, VarSubPageCount - 1);
    // Left goes to each sub-page, not just to the one being left, so it must do no harm on one
    // that was not shown.
    for (const auto& page : m_pages)
        page->Left();
    // The frame and m_periods each hold the index, and the two must change together, before the
    // calls below that depend on it.
    SubPageIndex = tab;
    m_periods.SubPageIndex = tab;
    ActiveLabel->setText(QString::fromUtf8(VarSubPages()[static_cast<std::size_t>(tab)].Title));
    ActiveLabel->adjustSize();
    ConfigureConsoles(tab);
    ArrangeViews(tab);
    // The recompute comes after ArrangeViews, so that the sub-page already has its final size and
    // visibility.
    if (fromTabs)
        RecomputeSubPage(tab, false);
    UpdatePeriodHeader();
    FocusCurrent();
}

void TVarFrame::ConfigureConsoles(int subPage)
{
    const unsigned shown
        = VarSubPages()[static_cast<std::size_t>(std::clamp(subPage, 0, VarSubPageCount - 1))].Consoles;
    // Repainting is held back so that the consoles do not flicker as they appear and vanish one by
    // one.
    ControlBox->setUpdatesEnabled(false);
    // The flags follow the consoles' order, one bit each.
    const std::array<TCollapsePanel*, 6> all = consoles();
    // For example, a value of 5 has bits 0 and 2 set and shows RhythmConsole and SpectrConsole
    // only.
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i]->setVisible((shown & (1u << i)) != 0);
    SubPage(subPage).Enter(hasComplexes());
    ControlBox->setUpdatesEnabled(true);
    if (m_report.HasReportList())
        RefillReportList();
}

void TVarFrame::ArrangeViews(int subPage)
{
    const std::size_t tab = static_cast<std::size_t>(std::clamp(subPage, 0, VarSubPageCount - 1));
    TVarSubPage& page = SubPage(subPage);
    // The box shows the flag of this tab, so each tab keeps its own choice; RhythmCheckClick
    // writes it.
    SetControlValueSilently(RhythmCheck, m_rhythmState.Flags[tab] ? 1 : 0);
    // A sub-page without marks returns no value, and the box then keeps its state.
    if (const std::optional<bool> marks = page.Marks())
        SetControlValueSilently(MarkCheck, *marks ? 1 : 0);
    ViewPanel->setUpdatesEnabled(false);
    // The rhythmogram's view is passed over because it may stay visible beside another sub-page;
    // its state is decided below.
    for (const auto& other : m_pages)
        if (other.get() != &Rhythm())
            other->View()->hide();
    QWidget* rhythm = Rhythm().View();
    const bool own = &page == &Rhythm();
    if (own) {
        FunctionPanel->hide();
        HeaderPanel->show();
        rhythm->show();
        Rhythm().BaseNvPaint->show();
    } else {
        const bool withRhythm = RhythmCheck->isChecked();
        // Without the rhythmogram, a sub-page with an empty title needs no header, and its view
        // gets that height too.
        HeaderPanel->setVisible(withRhythm || VarSubPages()[tab].Title[0] != '\0');
        Rhythm().BaseNvPaint->hide();
        rhythm->setVisible(withRhythm);
        page.View()->show();
        FunctionPanel->show();
    }
    // FocusCurrent reads this later, so it has to follow the sub-page on show.
    FocusControl = page.Focus();
    PeriodTitle->setVisible(!own);
    PeriodLabel->setVisible(!own);
    ViewPanel->setUpdatesEnabled(true);
    // Pending layout events are handled now, so that the heights read below are real. User input
    // is left out, or a click could switch the tab in the middle of this method.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The splitter knows its height only once the views are laid out.
    if (!own && rhythm->isVisible() && RhythmPanelHeight > 0)
        fitRhythmSplit();
    // Told last, once the view is visible and the split is set.
    page.Shown();
}

void TVarFrame::fitRhythmSplit()
{
    // A kept height of 139 in a splitter 400 high gives 139 and 261. If the splitter is lower than
    // the kept height, the lower part gets 1 instead of a negative size.
    FunctionSplit->setSizes({ RhythmPanelHeight, std::max(FunctionSplit->height() - RhythmPanelHeight, 1) });
}

void TVarFrame::RecomputeSubPage(int subPage, bool clear)
{
    // Unlike SubPage, this ignores an index out of range; clamping it would recompute a sub-page
    // nobody asked for.
    if (subPage >= 0 && subPage < VarSubPageCount)
        SubPage(subPage).Recompute(clear);
}

void TVarFrame::RhythmCheckClick()
{
    // The flag is stored first because ArrangeViews sets the box from it; the other way round the
    // click would be undone.
    m_rhythmState.Flags[static_cast<std::size_t>(std::clamp(SubPageIndex, 0, VarSubPageCount - 1))]
        = RhythmCheck->isChecked();
    ArrangeViews(SubPageIndex);
}

void TVarFrame::FocusCurrent()
{
    // The control may be missing, hidden, disabled or unable to take the focus; the focus then
    // stays where it is.
    if (FocusControl != nullptr && FocusControl->isVisible() && FocusControl->isEnabled()
        && FocusControl->focusPolicy() != Qt::NoFocus)
        FocusControl->setFocus();
}

void TVarFrame::HystoEditChange()
{
    // Serves both the number of ranges and the NN box. Only the sub-page on show hears of the
    // change.
    current().HistogramChanged();
}

void TVarFrame::MarkCheckClick()
{
    current().SetMarks(MarkCheck->isChecked());
}

void TVarFrame::LegacyPopupPopup(QWidget* over, const QPoint& at)
{
    // The widget and the point are kept because an item's handler runs later and may need to know
    // where the menu was opened.
    Popup.Over = over;
    Popup.At = at;
    Popup.Rhythm->setEnabled(RhythmCheck->isEnabled());
    Popup.Rhythm->setChecked(RhythmCheck->isChecked());
    Popup.Period->setEnabled(TimesGrid->isEnabled());
    // What only some sub-pages show, hidden until the current one shows it.
    Popup.Goto->setVisible(false);
    Popup.Marks->setVisible(false);
    Popup.Marks->setEnabled(MarkCheck->isEnabled());
    Popup.Marks->setChecked(MarkCheck->isChecked());
    Popup.Ranges->setVisible(false);
    Popup.Ranges->setEnabled(false);
    Popup.OnlyNN->setVisible(false);
    Popup.OnlyNN->setEnabled(OnlyNNCheck->isEnabled());
    Popup.OnlyNN->setChecked(OnlyNNCheck->isChecked());
    Popup.Report->setVisible(false);
    Popup.Report->setEnabled(AddRepButton->isEnabled());
    // With an extra interval chosen no period is checked, even though Period still holds a value.
    for (QAction* period : Popup.Period->actions())
        period->setChecked(
            !m_periods.ExtraIntervalChosen() && period->data().toInt() == static_cast<int>(m_periods.Period));
    // The sub-page comes last, so that what it shows or enables is not reset by the defaults
    // above.
    current().PreparePopup(Popup, over, at);
}

void TVarFrame::ExecPopup(QWidget* over, const QPoint& at, const QPoint& global)
{
    // The point is given twice: in the widget's own coordinates for the sub-page, and in screen
    // coordinates for placing the menu.
    LegacyPopupPopup(over, at);
    Popup.Menu->exec(global);
}

// ---- periods -------------------------------------------------------------------------------------

void TVarFrame::drawTimesCell(QPainter& painter, const QRect& cell, int row)
{
    const std::vector<std::string> rows = TVarPeriods::PeriodRows();
    const QPalette& colors = TimesGrid->palette();
    // The highlight follows m_periods and not the table's current cell, so no row is marked while
    // an extra interval is chosen.
    const bool selected = !m_periods.ExtraIntervalChosen() && row == static_cast<int>(m_periods.Period);
    const QRect body = DrawGridCellBody(painter, cell, selected, false, colors);
    if (!TimesGrid->isEnabled())
        painter.setPen(colors.color(QPalette::Disabled, QPalette::Text));
    if (row >= 0 && row < static_cast<int>(rows.size()))
        DrawTextInRect(painter, body.adjusted(1, 0, 0, 0), QString::fromStdString(rows[static_cast<std::size_t>(row)]),
            kAlignLeft);
}

void TVarFrame::TimesGridClick(int row)
{
    // The row numbers are the values of TVarPeriod, with vpFragment as the last; a new period has
    // to keep the two in step. Without beats a click changes nothing.
    if (row < 0 || row > static_cast<int>(vpFragment) || !hasComplexes())
        return;
    m_periods.ChooseRow(static_cast<TVarPeriod>(row));
    // A period and an extra interval exclude each other, so the combo is emptied and there is
    // nothing to delete.
    SetControlValueSilently(IntervalCombo, -1);
    DelIntvButton->setEnabled(false);
    // The fragment is used together with the rhythmogram, so choosing it shows the rhythmogram
    // first. setChecked sends no clicked, hence the direct call, which also stores the choice for
    // this tab.
    if (row == vpFragment && !RhythmCheck->isChecked()) {
        RhythmCheck->setChecked(true);
        RhythmCheckClick();
    }
    Rebuild();
}

void TVarFrame::fillIntervalCombo()
{
    // Clearing and refilling change the current item several times, and no listener should see
    // those passing states.
    const QSignalBlocker quiet(IntervalCombo);
    IntervalCombo->clear();
    for (const std::string& item : m_periods.IntervalItems())
        IntervalCombo->addItem(QString::fromStdString(item));
    // An index of -1 selects nothing, and the combo then shows the placeholder text.
    IntervalCombo->setCurrentIndex(m_periods.ExtraIntervalIndex);
    IntervalCombo->setEnabled(hasComplexes());
    IntervalCombo->setPlaceholderText(QStringLiteral("Не задан"));
}

void TVarFrame::IntervalComboChange(int index)
{
    // The choice is made first, since whether an interval can be deleted depends on it.
    m_periods.ChooseInterval(index);
    DelIntvButton->setEnabled(m_periods.CanDeleteInterval());
    Rebuild();
}

void TVarFrame::AddIntvButtonClick()
{
    TAddIntrvWnd dialog(m_context.Settings, window());
    // The dialog works on a copy of the journal's intervals, so cancelling leaves the list as it
    // was. Only the two times are taken back from it.
    std::vector<TInterval> intervals = m_study.Journal->Intervals;
    dialog.Intervals = &intervals;
    if (m_context.Dialogs.ExecModal(dialog) != kMrOk)
        return;
    m_periods.AddExtraInterval(dialog.EditTimeBeg->GetTime(), dialog.EditTimeEnd->GetTime());
    Rebuild();
    FocusCurrent();
    // The owner is told after Rebuild, when the page already shows the change; the callback may be
    // unset.
    if (Closures.OnModified)
        Closures.OnModified(this);
}

void TVarFrame::DelIntvButtonClick()
{
    // The question is about the chosen interval, so without one there is nothing to ask.
    if (!m_periods.ExtraIntervalChosen())
        return;
    const TVarQuestion question = m_periods.DeleteIntervalQuestion();
    if (m_context.Dialogs.ShowMessage(
            QString::fromStdString(question.Text), QString::fromStdString(question.Caption), kYesNoQuestion)
        != kMrYes)
        return;
    m_periods.DeleteExtraInterval();
    Rebuild();
    FocusCurrent();
    if (Closures.OnModified)
        Closures.OnModified(this);
}

void TVarFrame::UpdatePeriodHeader()
{
    const TPeriodHeader header = m_periods.UpdatePeriodHeader();
    PeriodTitle->setText(QString::fromStdString(header.Title));
    PeriodLabel->setText(QString::fromStdString(header.Label));
    // The new texts have other widths, so the labels have to be placed again.
    layoutHeader();
}

void TVarFrame::layoutHeader()
{
    // The period's two labels are placed from the right edge, so both need their sizes first. In a
    // header 600 wide, a label of 120 starts at 474 and a title of 80 at 394, ending where the
    // label begins.
    const int height = HeaderPanel->height();
    ActiveLabel->adjustSize();
    ActiveLabel->move(6, (height - ActiveLabel->height()) / 2);
    PeriodLabel->adjustSize();
    PeriodTitle->adjustSize();
    PeriodLabel->move(HeaderPanel->width() - 6 - PeriodLabel->width(), (height - PeriodLabel->height()) / 2);
    PeriodTitle->move(PeriodLabel->x() - PeriodTitle->width(), (height - PeriodTitle->height()) / 2);
}

// ---- idle and resizing ---------------------------------------------------------------------------

void TVarFrame::IdleHandler()
{
    Rhythm().IdleHandler();
    // Checking here at each idle moment spares the code that changes the selection from updating
    // the button.
    DelRepButton->setEnabled(m_report.HasSelectedEntry());
}

void TVarFrame::ViewPanelResize()
{
    // The last entry is filled last, so while it is empty a resize has come during the building
    // and there may be sub-pages missing.
    if (!m_pages.back())
        return; // still building
    for (const auto& page : m_pages)
        page->ViewResized();
    // A resize replaces the height the user dragged to with a third of the view and 6 pixels more:
    // 400 gives 139.
    RhythmPanelHeight = ViewPanel->height() / 3 + 6;
    if (SubPageIndex != vsRhythm && Rhythm().View()->isVisible())
        fitRhythmSplit();
    Rhythm().UpdateRhythmScroll();
}

void TVarFrame::ConsoleResize(TCollapsePanel* console)
{
    const int width = console->width();
    // Leaves 8 pixels on either side: a console 196 wide has 180 for its controls. A very narrow
    // one gives 0, not a negative width.
    const int inner = std::max(width - 16, 0);
    // The controls of ParamsConsole are laid out here as well, from the width of VariaConsole. A
    // resize of ParamsConsole itself only reaches the sub-pages, in the loop at the end.
    if (console == VariaConsole) {
        RhythmCheck->resize(inner, RhythmCheck->height());
        TimesGrid->resize(inner, TimesGrid->height());
        StretchGridColumn(TimesGrid, 0);
        // At a width of 196 the combo runs from 8 to 134, and the two buttons start at 141 and
        // 165.
        IntervalCombo->resize(std::max(width - 70, 0), IntervalCombo->height());
        AddIntvButton->move(width - 55, 131);
        DelIntvButton->move(width - 31, 131);
        const bool full = width > kParamsFullWidth;
        ParamsConsole->SetCaption(
            full ? QStringLiteral("Параметры гистограммы") : QStringLiteral("Параметры гистогра…"));
        // The edit moves before the label is fitted, since the label gets the room up to it.
        HystoEdit->move(width - 57, HystoEdit->y());
        FitLabelBefore(HystoLabel,
            full ? QStringLiteral("Диапазонов гистограммы") : QStringLiteral("Диапазонов гистогра…"), HystoEdit);
        // The check boxes show their full texts where these fit the console at the font in use;
        // otherwise the marks' one is cut short to the room with an ellipsis, and the NN one
        // drops its verb.
        MarkCheck->setText(QStringLiteral("Показать числовые значения"));
        // The full text was put back first, so the measure does not start from an already
        // shortened one and the caption returns when the console widens.
        if (MarkCheck->sizeHint().width() > inner) {
            const QFontMetrics metrics = MarkCheck->fontMetrics();
            // What the box needs beside its text is the hint's width less the text's: 200 - 176
            // leaves 24, so at an inner width of 180 the text is cut to 156.
            const int beside = MarkCheck->sizeHint().width() - metrics.horizontalAdvance(MarkCheck->text());
            MarkCheck->setText(metrics.elidedText(MarkCheck->text(), Qt::ElideRight, std::max(inner - beside, 0)));
        }
        OnlyNNCheck->setText(QStringLiteral("Включить только интервалы NN"));
        if (OnlyNNCheck->sizeHint().width() > inner)
            OnlyNNCheck->setText(QStringLiteral("Только интервалы NN"));
        MarkCheck->resize(inner, MarkCheck->height());
        OnlyNNCheck->resize(inner, OnlyNNCheck->height());
    } else if (console == ReportConsole) {
        ReportList->resize(std::max(width - 45, 0), ReportList->height());
        AddRepButton->move(width - 31, 22);
        DelRepButton->move(width - 31, 48);
    }
    // Consoles can be resized while the sub-pages are still being made, so empty entries are
    // skipped.
    for (const auto& page : m_pages)
        if (page)
            page->ConsoleResized(console);
}

bool TVarFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove && watched == ReportList->viewport()) {
        const auto* move = static_cast<QMouseEvent*>(event);
        // The event's position is in the viewport's coordinates, as itemAt expects. Away from the
        // entries itemAt finds nothing and the row is -1, which ReportListHint has to accept.
        ShowWidgetHint(
            ReportList->viewport(), ReportListHint(ReportList->row(ReportList->itemAt(move->position().toPoint()))));
    }
    // The move is passed on in any case, so the list still handles it itself.
    return TPageFrame::eventFilter(watched, event);
}

bool TVarFrame::hasComplexes() const
{
    // This one test decides whether the period, interval and mark controls are enabled and whether
    // clicks on a period count; the study's Results must be set.
    return m_study.Results->Complexes.Count() > 0;
}
