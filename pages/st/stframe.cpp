/*
 * Builds the ST page's widgets, restores and stores their settings, and shows the open study's
 * state in them. The constructor creates the controls, views and menus and then wires them;
 * Initialize applies the stored settings and creates the painters and the pair view; Update copies
 * m_state into the controls each time it runs. Values set by the code go in with signals blocked
 * or through SetControlValueSilently, so that they are not taken for user actions. The painters'
 * callbacks read m_quanta and the current episode row when they are called, so both must stay
 * valid as long as the painters do.
 */
#include "pages/st/stframe.h"

#include "widgets/kit/textfit.h"

#include <algorithm>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/datapaths.h"
#include "foundation/profile.h"
#include "gui/hinttext.h"
#include "gui/paint/colormath.h"
#include "pages/st/stquanta.h"
#include "widgets/pagepieces/stvocab.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "render/complex/pairview.h"
#include "render/graph/graphview.h"
#include "render/trend/trendview.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/controltimer.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/paintbox.h"
#include "widgets/controls/slider.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/quantpageparts.h"
#include "widgets/pagepieces/quantplayer.h"

namespace {

// One spelling serves as the grid name in the base class options, as the widget's object name and
// as the name under which Initialize reads the column widths, so all three change together.
constexpr const char* kDeflexGridName = "DeflexGrid";

// Makes an editor for a threshold in millivolts, from 0 to 1 in steps of 0.01. Two decimals match
// the hundredths kept in m_state: 15 there is shown as 0.15. The starting 0.1 stands until Update
// writes the study's value, and it is set before the caller connects OnChange, so it does not
// reach LevelsEditChange.
TNumericEdit* thresholdEdit(QWidget* parent, const char* name)
{
    auto* edit = new TNumericEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetPrecision(2);
    edit->SetMinValue(0);
    edit->SetMaxValue(1);
    edit->SetIncrement(0.01);
    edit->SetShowZero(true);
    edit->SetValue(0.1);
    return edit;
}

} // namespace

// The build steps run in this body because virtual calls made from the base constructor would not
// reach this class's overrides, and m_state and m_episodesTab would not exist yet. m_profile is a
// reference into the caller's context and is declared before m_state, which is initialised from
// it; keep that order in the header.
TStFrame::TStFrame(const TPageContext& context, QWidget* parent, TOptions options)
    : TQuantFrame(context, parent, std::move(options),
        { .Name = "StFrame",
            .EpisodeGridName = kDeflexGridName,
            .TrendTitles = StTrendTitles(),
            .St = true,
            .FitTrendCaption = true,
            .ReportKind = TQuantReportList::TKind::Pairs,
            .CorrPage = TCorrPage::St,
            .Analyze = &TRecognize::AnalyzeSt,
            .Analyzed = &TPageClosures::OnStChanged,
            .AxisXTip = "Выбрать параметр для отображения по оси X",
            .AxisYTip = "Выбрать параметр для отображения по оси Y",
            .SwapTip = "Поменять местами параметры для оси X и оси Y",
            .SelQuantHint = "Выделить на ЭКГ текущий квант",
            .SelCompHint = "Выделить на ЭКГ усредняемые комплексы" })
    , m_profile(context.Defaults.CurrentProfile)
    , m_state(context.Study, m_profile)
{
    buildControls();
    buildViews("Тренды ЧСС и динамики сегмента ST", "TrendLabel", "Эталонный и текущий кванты",
        "Корреляция и регрессия параметров сегмента ST");
    buildMenus();
    // Connect wires the list, the table, the editor and the popup, so it has to follow
    // buildControls, buildViews and buildMenus, which leave these pointers set.
    EpisodesTab().Connect();
    // The handler ends the timer on either of two conditions: the panel has reached the height in
    // ScrollTimerTag, or it is no longer animating. The second one matters when the animation ends
    // at another height, since the first test would then never hold and the timer would tick on.
    ScrollTimer = makeTimer();
    ScrollTimer->SetHandler([this] {
        // The column scrolls again once "Динамика ST" has its new height.
        if (DeflexPanel->height() == ScrollTimerTag || !DeflexPanel->IsAnimating())
            ScrollTimer->Stop();
    });
    QuantumTab().PlayTimer = makeTimer();
    FocusControl = TrendsTab().TrendGrid;
    finishBuilding();
    connectQuantTab();
}

TStFrame::~TStFrame()
{
    // The handler captures this and reads DeflexPanel, so the timer is stopped before the members
    // and child widgets begin to go away.
    ScrollTimer->Stop();
}

// Creates the four consoles of the control column first, closes the set with FinishConsoles and
// only then fills them. The fixed coordinates are relative to each console. The column's width is
// worked out near the end, when the list and its font are final.
void TStFrame::buildControls()
{
    const QFont plain = plainControlFont();
    DeflexPanel = AddConsole("DeflexPanel", QStringLiteral("Динамика ST"), 245);
    TrendsTab().TrendsPanel = AddConsole("TrendsPanel", QStringLiteral("Параметры"), 100);
    QuantumTab().Report.Panel = AddConsole("ReportPanel", QStringLiteral("Отчет"), 100);
    CorrelationTab().Regress.Panel = AddConsole("RegressPanel", QStringLiteral("Отчет"), 100);
    FinishConsoles();

    EpisodesTab().DeflexList = MakeQuantTextGrid(DeflexPanel, 0, 2, "DeflexList", 12);
    EpisodesTab().DeflexList->horizontalHeader()->hide();
    EpisodesTab().DeflexList->setShowGrid(false);
    EpisodesTab().DeflexList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EpisodesTab().DeflexList->setGeometry(8, 22, 180, 96);
    SelEtalLabel = MakeQuantLabel(DeflexPanel, "Эталон", "SelEtalLabel");
    SelEtalLabel->move(8, 128);
    EtalonCombo = new QComboBox(DeflexPanel);
    EtalonCombo->setObjectName(QStringLiteral("EtalonCombo"));
    EtalonCombo->addItems({ QStringLiteral("Автоматический"), QStringLiteral("Нулевой") });
    EtalonCombo->setGeometry(50, 125, 138, 21);
    // The activated signal comes only from a choice made by the user, even if the same item is
    // picked again; filling the combo or setting its index in code does not emit it. The two items
    // added above are placeholders that Update replaces with m_state.EtalonItems.
    connect(EtalonCombo, &QComboBox::activated, this, [this] { EtalonComboChange(); });
    ElevatLabel = MakeQuantLabel(DeflexPanel, "Порог элевации (мВ)", "ElevatLabel");
    ElevatLabel->move(8, 158);
    ElevatEdit = thresholdEdit(DeflexPanel, "ElevatEdit");
    ElevatEdit->setGeometry(124, 155, 64, 21);
    DepressLabel = MakeQuantLabel(DeflexPanel, "Порог депрессии (мВ)", "DepressLabel");
    DepressLabel->move(8, 186);
    DepressEdit = thresholdEdit(DeflexPanel, "DepressEdit");
    DepressEdit->setGeometry(124, 183, 64, 21);
    for (TNumericEdit* edit : { ElevatEdit, DepressEdit })
        connect(edit, &TNumericEdit::OnChange, this, [this] { LevelsEditChange(); });
    // At this stage the axis combos offer every ST parameter, with the id running as the index
    // into StCorrParams. Once a study with beats is shown, fillAxisCombos replaces them with the
    // ids in m_state.AxisIds.
    QStringList axes;
    for (int id = 0; id < StCorrParamCount; ++id)
        axes << ShortHint(QString::fromUtf8(StCorrParams()[static_cast<std::size_t>(id)].Hint));
    CorrelationTab().BuildAxisCombos(DeflexPanel, 125, 155, axes, true);

    TrendsTab().BuildParams(0);
    buildReportLists("AddPairButton", "Добавить пару в отчет|", "DelPairButton", "Удалить пару из отчета|");

    // Fonts go in before the measuring below: the width helpers measure text for the list, and a
    // later font change would leave the column too narrow or too wide.
    SetConsoleFonts(
        { DeflexPanel, TrendsTab().TrendsPanel, QuantumTab().Report.Panel, CorrelationTab().Regress.Panel }, plain);

    // The dynamics list shows each episode's time and kind whole at the font in use: the column
    // is as wide as its longest kind needs.
    const QString time = QStringLiteral("00:00:00");
    // Kinds 1 to 4 are compared by the width they need in a cell, not by their number of letters,
    // because a shorter text with wider letters can take more room.
    QString longest;
    for (int kind = 1; kind <= 4; ++kind) {
        const QString text = QString::fromStdString(EpisodeKindText(kind, false));
        if (CellWidthNeeded(EpisodesTab().DeflexList, text) > CellWidthNeeded(EpisodesTab().DeflexList, longest))
            longest = text;
    }
    FitControlColumn(16 + TableWidthNeeded(EpisodesTab().DeflexList, { time, longest }));

    buildTabSet(plain);
}

void TStFrame::buildEpisodeView()
{
    // The trend grid takes its row height from the scale slider, so the slider must already exist
    // when this runs.
    TrendsTab().TrendGrid->SetDefaultRowHeight(TrendsTab().Params.ScaleSlider->value());
    EpisodeGrid = MakeQuantTextGrid(ViewPanel, 0, 10, kDeflexGridName, 16);
    EpisodeGrid->setHorizontalHeaderLabels({ QStringLiteral("№ эпизода"), QStringLiteral("Динамика"),
        QStringLiteral("Отведение"), QStringLiteral("Начало эпизода"), QStringLiteral("Продолжительность"),
        QStringLiteral("Максимум"), QStringLiteral("Макс отклонение"), QStringLiteral("Индекс ишемии"),
        QStringLiteral("Комментарий"), QStringLiteral("Включить в отчет") });
    // The same ten numbers are passed to ReadQuantGridWidths in Initialize. A column added,
    // removed or resized has to be changed in both lists, in the header labels and in the column
    // count.
    const int widths[] = { 60, 250, 60, 120, 100, 120, 100, 100, 150, 90 };
    for (int column = 0; column < 10; ++column)
        EpisodeGrid->setColumnWidth(column, widths[column]);
    FitColumnsToHeaderTexts(EpisodeGrid);
    EpisodeGrid->hide();

    // The editor is a child of the viewport, not of the grid, so the cell rectangles Qt reports,
    // which are in viewport coordinates, can be used for it directly and the viewport clips it. It
    // stays hidden until a comment is edited.
    EpisodesTab().FloatEdit = new QLineEdit(EpisodeGrid->viewport());
    EpisodesTab().FloatEdit->setObjectName(QStringLiteral("FloatEdit"));
    EpisodesTab().FloatEdit->hide();
}

// The callback captures this, so the returned descriptions must not be used after the page is
// gone.
TQuantSubPages TStFrame::DescribeSubPages()
{
    TQuantSubPages pages = standardSubPages("Тренды сегмента ST", "Значимая динамика ST", "Визуализация квантов ST");
    // The dynamics table is filled again each time it is shown.
    pages[QuantEpisodesPage].Recompute = [this] { FillEpisodeGrid(); };
    return pages;
}

QWidget* TStFrame::buildQuantPicture()
{
    PairPanel = new QWidget(QuantumTab().QuantPanel);
    PairPanel->setObjectName(QStringLiteral("PairPanel"));
    // With this attribute Qt does not erase the panel before painting, which avoids flicker but
    // obliges the content to cover it whole. The layout without margins below stretches PairPaint
    // over the full panel for that.
    PairPanel->setAttribute(Qt::WA_OpaquePaintEvent);
    PairPaint = new TPaintBox(QStringLiteral("PairPaint"), PairPanel);
    auto* pair = new QVBoxLayout(PairPanel);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->addWidget(PairPaint);
    // The quantum tab gets the paint box here under its general name, while PairPaint keeps the ST
    // page's own pointer to the same widget.
    QuantumTab().Paint = PairPaint;
    return PairPanel;
}

void TStFrame::buildPlayControls()
{
    QWidget* panel = QuantumTab().PlayPanel;
    // This is a reference to the tab's pointer, so the assignment further down stores the new grid
    // in the quantum tab itself. A plain pointer copy would leave QuantGrid unset.
    QTableWidget*& quantGrid = QuantumTab().QuantGrid;
    EtalonButton = MakeQuantButton(panel, "Э", "Назначить текущий квант как эталон|", "EtalonButton");
    EtalonButton->move(8, 60);
    // The position is read at the moment of the click, not when the button is built, so the
    // quantum taken is the one then current.
    connect(EtalonButton, &QToolButton::clicked, this, [this] { SetCurrentAsEtalon(Position()); });
    ManualButton = MakeQuantButton(panel, "Р", "Ручная разметка сегмента ST|", "ManualButton");
    ManualButton->move(33, 60);
    JunctionButton = MakeQuantButton(panel, "J", "Разметка сегмента ST относительно точки J|", "JunctionButton");
    JunctionButton->move(58, 60);
    for (QToolButton* button : { ManualButton, JunctionButton })
        button->setCheckable(true);
    // Letters on flat buttons beside the check boxes read as stray labels (an "Э" alone when the
    // marking buttons are hidden): unlike the player's arrows these show their button faces.
    for (QToolButton* button : { EtalonButton, ManualButton, JunctionButton })
        button->setAutoRaise(false);
    AutostopCheck = new QCheckBox(QStringLiteral("Cтоп на значимой динамике ST"), panel);
    AutostopCheck->setObjectName(QStringLiteral("AutostopCheck"));
    AutostopCheck->setChecked(true);
    AutostopCheck->move(8, 96);

    quantGrid = MakeQuantTextGrid(panel, 0, 3, "QuantGrid", 13);
    quantGrid->setHorizontalHeaderLabels(
        { QStringLiteral("Параметр"), QStringLiteral("Отв"), QStringLiteral("Значение") });
    quantGrid->setColumnWidth(0, 74);
    quantGrid->setColumnWidth(1, 27);
    quantGrid->horizontalHeader()->setStretchLastSection(true);
    QuantTabset = new TTabbedSet(panel);
    QuantTabset->setObjectName(QStringLiteral("QuantTabset"));
    QuantTabset->SetTabList({ QStringLiteral("Эталонный квант"), QStringLiteral("Текущий квант") });
    // The tab is chosen before OnClick is connected, so building the page does not call
    // UpdateQuantum. Index 1 agrees with the initial value of QuantTab; the two must always match,
    // because the handler below is what keeps them together afterwards.
    QuantTabset->SetTabIndex(1);
    QuantTabset->setFixedHeight(17);
    connect(QuantTabset, &TTabbedSet::OnClick, this, [this] {
        QuantTab = QuantTabset->TabIndex();
        UpdateQuantum();
    });
    DepthGrid = MakeQuantTextGrid(panel, 3, 2, "DepthGrid", 13);
    DepthGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DepthGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DepthGrid->setHorizontalHeaderLabels({ QStringLiteral("Отв"), QStringLiteral("Динамика ST в глубине просмотра") });
    DepthGrid->setColumnWidth(0, 27);
    DepthGrid->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < 3; ++row)
        SetQuantGridRow(DepthGrid, row, { QString::number(row + 1) });
}

void TStFrame::buildMenus()
{
    // Adds an item to a menu and, when a handler is given, calls that method on this page. A null
    // handler leaves the action unwired, for items that are only checkable or that are connected
    // elsewhere.
    const auto item = [this](QMenu* menu, const char* caption, void (TStFrame::*handler)()) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        if (handler != nullptr)
            connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    buildPopups();
    PopupGotoEtalon = item(TrendsTab().TrendPopup, "Показать эталон", &TStFrame::ShowEtalonClick);
    EpisodesTab().DeflexPopup = new QMenu(this);
    EpisodesTab().DeflexPopup->setObjectName(QStringLiteral("DeflexPopup"));
    EpisodesTab().PopupDeflexEtal = item(EpisodesTab().DeflexPopup, "Показать эталон", &TStFrame::ShowEtalonClick);

    QMenu* quantPopup = QuantumTab().QuantPopup;
    PopupQuantImposition = item(quantPopup, "Совместить кванты", nullptr);
    PopupQuantView3D = item(quantPopup, "Просмотр в 3D виде", nullptr);
    for (QAction* check : { PopupQuantImposition, PopupQuantView3D })
        check->setCheckable(true);
    quantPopup->addSeparator();
    PopupQuantEtal = item(quantPopup, "Показать эталон", &TStFrame::ShowEtalonClick);
    PopupQuantGoto = item(quantPopup, "Показать текущий квант", &TStFrame::ShowCurrentQuantClick);
    quantPopup->addSeparator();
    PopupAddEtalon = item(quantPopup, "Текущий как эталон", nullptr);
    // The item presses the button instead of calling SetCurrentAsEtalon, so both share one path,
    // and Qt ignores click() on a disabled button.
    connect(PopupAddEtalon, &QAction::triggered, this, [this] { EtalonButton->click(); });
    PopupAddReport = item(quantPopup, "Добавить в отчет...", nullptr);
    // The items' states are worked out afresh before each showing, so nothing has to update them
    // when the position or the analysis changes. Showing the etalon needs quanta and a nonzero
    // StEtalonMode; going to the current quantum needs one at the position. The last two items
    // copy the state of their buttons, so menu and buttons cannot disagree.
    connect(quantPopup, &QMenu::aboutToShow, this, [this] {
        const TRecognize& results = *m_study.Results;
        const bool quanta = results.StQuants.Count() > 0;
        PopupQuantImposition->setEnabled(quanta);
        PopupQuantView3D->setEnabled(quanta);
        PopupQuantEtal->setEnabled(quanta && results.StEtalonMode != 0);
        PopupQuantGoto->setEnabled(results.StQuantAt(Position()) != nullptr);
        PopupAddEtalon->setEnabled(EtalonButton->isEnabled());
        PopupAddReport->setEnabled(QuantumTab().Report.Add->isEnabled());
    });

    TrendsTab().BuildPopupMeans(true);
    // TrendPopupPopup sets up the items before exec shows the menu; exec returns only after it
    // closes. The point must be in global coordinates, as QMenu::exec expects.
    TrendsTab().TrendGrid->OnContextMenu = [this](const QPoint& at) {
        TrendPopupPopup();
        TrendsTab().TrendPopup->exec(at);
    };
}

QList<TCollapsePanel*> TStFrame::CollapsiblePanels() const
{
    return { DeflexPanel, TrendsTab().TrendsPanel, QuantumTab().Report.Panel, CorrelationTab().Regress.Panel };
}

// The cast is unchecked and relies on Initialize storing a TPairView in the tab's View. Before
// that the result is null, so callers that may run earlier have to test it, as Update does.
TPairView* TStFrame::PairView() const
{
    return static_cast<TPairView*>(QuantumTab().View.get());
}

// ---- the page protocol ---------------------------------------------------------------------------

void TStFrame::readControls()
{
    TStControls stored;
    m_controlsRead = stored.Read(m_context.Store);
    // When nothing could be read, the controls keep the values they were built with, and
    // m_controlsRead remembers the outcome.
    if (!m_controlsRead)
        return;
    showStoredControls(stored, PopupQuantView3D);
    SetControlValueSilently(AutostopCheck, stored.AutostopCheck ? 1 : 0);
    PopupQuantImposition->setChecked(stored.QuantImposition);
    // The axes are restored by the parameter id in the item data, not by row, because the row of a
    // parameter can differ once fillAxisCombos refills the combos.
    SelectComboItemByData(CorrelationTab().AxisX.Combo, stored.AxisX);
    SelectComboItemByData(CorrelationTab().AxisY.Combo, stored.AxisY);
}

// The counterpart of readControls: a setting added to one has to be added to the other, or it will
// be lost between sessions. An axis combo with no current item gives -1.
TStControls TStFrame::currentControls() const
{
    TStControls shown;
    takeShownControls(shown, PopupQuantView3D);
    shown.AutostopCheck = AutostopCheck->isChecked();
    shown.AxisX = GetComboItemData(CorrelationTab().AxisX.Combo, -1);
    shown.AxisY = GetComboItemData(CorrelationTab().AxisY.Combo, -1);
    shown.QuantImposition = PopupQuantImposition->isChecked();
    return shown;
}

void TStFrame::Initialize()
{
    // The settings come first because the pair view created below copies the checked states of two
    // popup items; read later, they would not reach it.
    readControls();
    createPainters(2, 0, [this](int index, int kind, TAtomItem& item) { m_quanta->QuantValue(index, kind, item); });
    // Both interval callbacks pass EpisodeRow as it is when the view asks, so a newly selected
    // episode needs no new wiring. The bounds are returned through the reference parameters.
    TrendsTab().Painters().TrendView->OnInterval = [this](std::int32_t, std::int32_t& start, std::int32_t& end) {
        return m_quanta->TrendMarkedInterval(EpisodesTab().EpisodeRow, start, end);
    };
    TrendsTab().Painters().AtomView->OnInterval = [this](int, int& first, int& last) {
        return m_quanta->EpisodeQuantRange(EpisodesTab().EpisodeRow, first, last);
    };
    TrendsTab().Grid().ShowEveryRow();
    auto pairView = std::make_unique<TPairView>(render::TScreenInfo {}, &m_context.Colors);
    pairView->Superimpose = PopupQuantImposition->isChecked();
    pairView->ShowImages = PopupQuantView3D->isChecked();
    pairView->NeedsRedraw = true;
    QuantumTab().View = std::move(pairView);
    // Colours are applied once the painters and the pair view exist, so that these receive them
    // too.
    ApplyColors(nullptr);

    ReadQuantGridWidths(
        EpisodeGrid, m_context.Store, kDeflexGridName, { 60, 250, 60, 120, 100, 120, 100, 100, 150, 90 });

    prepareLayout();

    const bool allowSetSt = m_context.Settings.AllowSetST;
    ManualButton->setVisible(allowSetSt);
    JunctionButton->setVisible(allowSetSt);
    // When setting ST by hand is not allowed, the two marking buttons are hidden and the check
    // boxes move 20 pixels left into the space they free.
    QuantumTab().PlayerControls.SelQuantCheck->move(allowSetSt ? 88 : 68, 60);
    QuantumTab().PlayerControls.SelCompCheck->move(allowSetSt ? 88 : 68, 78);
    const QStringList leads = { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") };
    QStringList rows = { QStringLiteral("Позиция"), QStringLiteral("Усреднение"), QStringLiteral("Качество") };
    QStringList groups = { QStringLiteral("Смещение ST"), QStringLiteral("Наклон ST"), QStringLiteral("Характер ST") };
    if (m_context.Settings.ShowDynST)
        groups << QStringLiteral("Динамика ST");
    // Three general rows are followed by one block of three leads per group: 12 rows with three
    // groups, 15 when the ST dynamics group is added. A lead's row is 3 + 3 * group + lead, so the
    // second group's third lead (group 1, lead 2) is in row 8.
    QuantumTab().QuantGrid->setRowCount(3 + 3 * static_cast<int>(groups.size()));
    for (int row = 0; row < 3; ++row)
        SetQuantGridRow(QuantumTab().QuantGrid, row, { rows[row], QStringLiteral("—") });
    for (int group = 0; group < groups.size(); ++group)
        for (int lead = 0; lead < 3; ++lead)
            SetQuantGridRow(QuantumTab().QuantGrid, 3 + 3 * group + lead, { groups[group], leads[lead] });
    QuantumTab().PlaySliderChange();
}

void TStFrame::writeControls()
{
    // The timer is stopped here as well as in the destructor, so no scrolling goes on while the
    // settings are being stored.
    ScrollTimer->Stop();
    currentControls().Write(m_context.Store);
}

// Shows the study afresh: the view goes back to the first tab and first episode, m_state is
// recomputed, and only then are the controls filled from it. Reading m_state before its Update
// would show the previous study's values.
void TStFrame::Update()
{
    auto& trends = TrendsTab();
    showFirstTab();
    {
        // The blocked signal keeps the tab change from running UpdateQuantum in the middle of the
        // refresh. As the handler is what normally sets QuantTab, it is set by hand here.
        const QSignalBlocker quiet(QuantTabset);
        QuantTabset->SetTabIndex(1);
        QuantTab = 1;
    }
    EpisodesTab().Reset();
    SetControlValueSilently(trends.ScrollBar, 0);

    trends.Painters().TimeBase = m_study.TimeBase();
    m_state.Update();
    const bool beats = m_state.HasBeats;
    {
        // Without the blockers the first SetValue could run LevelsEditChange while DepressEdit
        // still held the old threshold, and a refresh would pass for an edit by the user.
        const QSignalBlocker quietCombo(EtalonCombo);
        const QSignalBlocker quietElevat(ElevatEdit);
        const QSignalBlocker quietDepress(DepressEdit);
        EtalonCombo->clear();
        for (const TStPageState::TEtalonItem& entry : m_state.EtalonItems)
            EtalonCombo->addItem(QString::fromStdString(entry.Text), entry.Object);
        EtalonCombo->setCurrentIndex(m_state.EtalonIndex);
        EtalonCombo->setEnabled(beats);
        ElevatEdit->SetValue(m_state.ElevatHundredths * 0.01);
        DepressEdit->SetValue(m_state.DepressHundredths * 0.01);
    }
    enableForStudy(beats,
        { ElevatEdit, DepressEdit, AutostopCheck, EtalonButton, ManualButton, JunctionButton,
            QuantumTab().Report.Del });
    if (beats) {
        // StMarking is a set of bits, so the manual and junction buttons are tested separately and
        // either, both or neither can be down.
        const std::uint32_t marking = m_study.Results->StMarking;
        SetControlValueSilently(ManualButton, (marking & TStResults::StMarkingManual) != 0 ? 1 : 0);
        SetControlValueSilently(JunctionButton, (marking & TStResults::StMarkingJunction) != 0 ? 1 : 0);
        fillAxisCombos();
    } else if (PairView() != nullptr) {
        // Without beats there is no etalon to draw, so the view lets go of its pointer instead of
        // keeping one into earlier results.
        PairView()->Reference = nullptr;
    }
    // The scale is compared first so that the view is marked for redrawing only when the units per
    // millivolt really changed. The null test lets Update run before the painters are created; the
    // trend view below is treated alike.
    if (trends.Painters().AtomView && trends.Painters().AtomView->ValueScale != m_state.UnitsPerMv) {
        trends.Painters().AtomView->ValueScale = m_state.UnitsPerMv;
        trends.Painters().AtomView->Dirty = true;
    }
    if (trends.Painters().TrendView && trends.Painters().TrendView->ValueScale != m_state.UnitsPerMv) {
        trends.Painters().TrendView->ValueScale = m_state.UnitsPerMv;
        trends.Painters().TrendView->Dirty = true;
    }
    finishUpdate();
}

// Refills both axis combos and both axis menus from m_state.AxisIds. Each id indexes StCorrParams
// directly, so it must lie between 0 and StCorrParamCount - 1.
void TStFrame::fillAxisCombos()
{
    auto& correlation = CorrelationTab();
    const std::vector<int>& ids = m_state.AxisIds;
    for (QComboBox* combo : { correlation.AxisX.Combo, correlation.AxisY.Combo }) {
        // The chosen id is read before clear() discards it, and AxisItemFor then turns it into a
        // row of the new list. The signals are blocked because clearing and adding items would
        // otherwise report changes of axis the user never made.
        const int remembered = GetComboItemData(combo, -1);
        const QSignalBlocker quiet(combo);
        combo->clear();
        for (int id : ids)
            combo->addItem(ShortHint(QString::fromUtf8(StCorrParams()[static_cast<std::size_t>(id)].Hint)), id);
        combo->setCurrentIndex(TStPageState::AxisItemFor(ids, remembered));
    }
    for (QMenu* menu : { correlation.AxisX.Menu, correlation.AxisY.Menu }) {
        // Clearing the menu deletes the actions it owns, so pointers to them must not be kept
        // across an Update. The new ones carry the parameter id as data and borrow the menu's own
        // status tip.
        menu->clear();
        for (int id : ids) {
            QAction* action
                = menu->addAction(LongHint(QString::fromUtf8(StCorrParams()[static_cast<std::size_t>(id)].Hint)));
            action->setData(id);
            action->setStatusTip(menu->menuAction()->statusTip());
        }
    }
}

// Either flag is enough: episodes can need recomputing even when the quanta do not.
bool TStFrame::analysisDirty() const
{
    const TRecognize& results = *m_study.Results;
    return results.StQuantsDirty || results.StEpisodesDirty;
}

int TStFrame::quantCount() const
{
    return m_study.Results->StQuants.Count();
}

double TStFrame::corrUnitsPerMv() const
{
    return m_state.UnitsPerMv;
}

std::optional<TQuantSpan> TStFrame::currentQuantSpan() const
{
    return m_state.CurrentQuantSpan(Position());
}

// The two check boxes mark a selection on the ECG that belonged to the quantum just left, so they
// are cleared after the base class has handled the move. Clearing them silently keeps their
// handlers from acting on the ECG selection.
void TStFrame::PositionChanged()
{
    TQuantFrame::PositionChanged();
    SetControlValueSilently(QuantumTab().PlayerControls.SelQuantCheck, 0);
    SetControlValueSilently(QuantumTab().PlayerControls.SelCompCheck, 0);
}

// Only the compact list is refilled at this point; the large table is filled through its page's
// Recompute when it is shown.
void TStFrame::refillBeforeTrends()
{
    m_episodesTab.RefillList();
}

void TStFrame::FillEpisodeGrid()
{
    m_episodesTab.Fill();
}

void TStFrame::SyncEpisodeRow()
{
    m_episodesTab.Sync();
}
