#include "pages/hrv/varframe.h"

#include <algorithm>

#include <QFontMetrics>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialogs/analysis/addintrvwnd.h"
#include "dialogs/common/drawngrid.h"
#include "foundation/colortable.h"
#include "foundation/profile.h"
#include "foundation/settings.h"
#include "gui/chart.h"
#include "gui/chartseries.h"
#include "gui/chartwidget.h"
#include "gui/hinttext.h"
#include "gui/paint/colormath.h"
#include "gui/paint/drawutils.h"
#include "pages/hrv/varcharts.h"
#include "render/graph/graphview.h"
#include "render/trend/trendpicture.h"
#include "render/trend/trendview.h"
#include "study/hrv/vrslibrary.h"
#include "study/research/research.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/datetimeedit.h"
#include "widgets/controls/controltimer.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/paintbox.h"
#include "widgets/controls/slider.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/messagewnd.h"
#include "widgets/kit/textfit.h"

namespace {

constexpr int kVarGridRow = 12;
constexpr int kYesNoQuestion = 3;
// Colour-table entries: the NN trend, its columns outside the analysed spans, the period's times.
constexpr int kTrendColor = 19;
constexpr int kTrendShade = 26;
constexpr int kPeriodColor = 2;
// The charts' lines and the series of the short-segment sub-page.
constexpr int kChartLines = 1;
constexpr int kVkrmColor = 32;
constexpr int kPercColor = 33;
constexpr int kCritColor = 34;
// The console width above which the histogram console shows its captions whole.
constexpr int kParamsFullWidth = 189;

const std::array<const char*, TVarFrame::SubPageCount> kSubPageTitles = { "Ритмограмма", "Традиционные параметры ВРС",
    "Вариация коротких участков ритмограммы", "", "Распределение интервалов RR",
    "Дифференциальное распределение интервалов RR", "Спектральный анализ коротких участков", "" };

QLabel* varLabel(QWidget* parent, const char* text, const char* name)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QToolButton* varButton(QWidget* parent, const char* text, const char* hint, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromUtf8(text));
    button->setToolTip(ShortHint(QString::fromUtf8(hint)));
    button->setStatusTip(LongHint(QString::fromUtf8(hint)));
    button->setAutoRaise(true);
    button->setFixedSize(23, 22);
    return button;
}

QTableWidget* varGrid(QWidget* parent, int rows, int columns, const char* name, TDrawGridCell draw)
{
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setObjectName(QString::fromLatin1(name));
    SetUpDrawnGrid(grid, kVarGridRow, std::move(draw));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setFrameShape(QFrame::Box);
    grid->setMouseTracking(true);
    grid->viewport()->setMouseTracking(true);
    return grid;
}

} // namespace

TVarFrame::TVarFrame(const TPageContext& context, QWidget* parent, TOptions options)
    : TRootFrame(parent)
    , m_context(context)
    , m_study(context.Study)
    , m_options(std::move(options))
    , m_profile(context.Defaults.CurrentProfile)
    , m_vrs(context.Vrs)
    , m_periods(context.Study)
    , m_legacy(context.Study, m_profile, m_vrs, m_periods)
    , m_report(context.Study, m_periods)
    , m_shortSeg(context.Study, m_profile, m_vrs, m_periods)
    , m_hourly(context.Study, m_profile, m_vrs, m_periods)
    , m_summary(context.Study, m_profile, m_vrs, m_periods)
    , m_criteria(context.Study, m_profile, m_vrs, m_periods)
    , m_distrib(context.Study, m_profile, m_vrs, m_periods, context.Colors)
    , m_spectra(context.Study, m_vrs, m_periods, context.Colors)
{
    setObjectName(QStringLiteral("VarFrame"));
    StudyTimeBase = [this] { return m_study.TimeBase(); };
    buildControls();
    buildViews();
    buildMenus();
    buildDistribMenus();
    FocusControl = RhythmPanel;
    MouseTimer = m_options.MakeTimer ? m_options.MakeTimer() : MakeControlTimer();
    MouseTimer->SetHandler([this] { MouseTimerTimer(); });
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (Active())
            IdleHandler();
    });
}

TVarFrame::~TVarFrame()
{
    MouseTimer->Stop();
}

void TVarFrame::buildControls()
{
    QFont plain = ViewPanel->font();
    plain.setBold(false);
    ControlPanel->setFont(plain);
    const auto console = [&](const char* name, const char* caption, int height) {
        return AddConsole(name, QString::fromUtf8(caption), height);
    };
    // One fixed order serves every sub-page: each shows its consoles in this order.
    RhythmConsole = console("RhythmConsole", "Ритмограмма", 266);
    VariaConsole = console("VariaConsole", "Вариабельность", 162);
    SpectrConsole = console("SpectrConsole", "Спектральный анализ", 40);
    ParamsConsole = console("ParamsConsole", "Параметры гистограммы", 90);
    ReportConsole = console("ReportConsole", "Отчет", 132);
    TablesConsole = console("TablesConsole", "Параметры таблицы", 40);
    FinishConsoles();

    RhythmLabel = varLabel(RhythmConsole, "Статистика базового ритма", "RhythmLabel");
    RhythmLabel->move(8, 22);
    RhythmGrid
        = varGrid(RhythmConsole, 0, 2, "RhythmGrid", [this](QPainter& painter, const QRect& cell, int row, int col) {
              drawStatCell(RhythmGrid, painter, cell, row, col);
          });
    RhythmGrid->setFocusPolicy(Qt::NoFocus);
    RhythmGrid->setGeometry(8, 38, 180, 105);
    RhythmGrid->viewport()->installEventFilter(this);
    connect(RhythmGrid, &QTableWidget::cellPressed, this, [this](int row, int) { RhythmGridClick(row); });
    SelectLabel = varLabel(RhythmConsole, "Выделенный участок", "SelectLabel");
    SelectLabel->move(8, 148);
    SelectGrid = varGrid(RhythmConsole, static_cast<int>(SelectionRowCount), 2, "SelectGrid",
        [this](QPainter& painter, const QRect& cell, int row, int col) {
            drawStatCell(SelectGrid, painter, cell, row, col);
        });
    SelectGrid->setFocusPolicy(Qt::NoFocus);
    SelectGrid->setGeometry(8, 164, 180, static_cast<int>(SelectionRowCount) * (kVarGridRow + 1) + 2);
    SelectGrid->viewport()->installEventFilter(this);
    connect(SelectGrid, &QTableWidget::cellPressed, this, [this](int row, int) { SelectGridClick(row); });

    RhythmCheck = new QCheckBox(QStringLiteral("Показать ритмограмму"), VariaConsole);
    RhythmCheck->setObjectName(QStringLiteral("RhythmCheck"));
    RhythmCheck->setGeometry(8, 22, 180, 17);
    connect(RhythmCheck, &QCheckBox::clicked, this, [this] { RhythmCheckClick(); });
    TimesLabel = varLabel(VariaConsole, "Период времени", "TimesLabel");
    TimesLabel->move(8, 42);
    TimesGrid = varGrid(VariaConsole, 4, 1, "TimesGrid",
        [this](QPainter& painter, const QRect& cell, int row, int) { drawTimesCell(painter, cell, row); });
    TimesGrid->setGeometry(8, 58, 180, 4 * (kVarGridRow + 1) + 4);
    connect(TimesGrid, &QTableWidget::cellPressed, this, [this](int row, int) { TimesGridClick(row); });
    IntervalLabel = varLabel(VariaConsole, "Дополнительный интервал", "IntervalLabel");
    IntervalLabel->move(8, 116);
    IntervalCombo = new QComboBox(VariaConsole);
    IntervalCombo->setObjectName(QStringLiteral("IntervalCombo"));
    IntervalCombo->setGeometry(8, 132, 126, 21);
    connect(IntervalCombo, &QComboBox::activated, this, [this](int index) { IntervalComboChange(index); });
    AddIntvButton = varButton(VariaConsole, "+", "Добавить интервал|", "AddIntvButton");
    DelIntvButton = varButton(VariaConsole, "−", "Удалить интервал|", "DelIntvButton");
    connect(AddIntvButton, &QToolButton::clicked, this, [this] { AddIntvButtonClick(); });
    connect(DelIntvButton, &QToolButton::clicked, this, [this] { DelIntvButtonClick(); });

    OnlyNNCheck = new QCheckBox(QStringLiteral("Включить только интервалы NN"), ParamsConsole);
    OnlyNNCheck->setObjectName(QStringLiteral("OnlyNNCheck"));
    OnlyNNCheck->setChecked(true);
    OnlyNNCheck->setEnabled(false);
    OnlyNNCheck->setGeometry(8, 22, 180, 17);
    connect(OnlyNNCheck, &QCheckBox::clicked, this, [this] {
        m_controls.OnlyNNCheck = OnlyNNCheck->isChecked();
        HystoEditChange();
    });
    HystoLabel = varLabel(ParamsConsole, "Диапазонов гистограммы", "HystoLabel");
    HystoLabel->move(8, 45);
    HystoEdit = new TNumericEdit(ParamsConsole);
    HystoEdit->setObjectName(QStringLiteral("HystoEdit"));
    HystoEdit->SetMinValue(TVrsControls::HystoMin);
    HystoEdit->SetMaxValue(TVrsControls::HystoMax);
    HystoEdit->SetIncrement(1);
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
    ReportList->viewport()->installEventFilter(this);
    connect(ReportList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_filling)
            m_report.Selected = row;
    });
    connect(ReportList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ReportPopupPopup();
        ReportPopup->exec(ReportList->viewport()->mapToGlobal(at));
    });
    AddRepButton = varButton(ReportConsole, "+", "Добавить в отчет|", "AddRepButton");
    DelRepButton = varButton(ReportConsole, "−", "Удалить из отчета|", "DelRepButton");
    connect(AddRepButton, &QToolButton::clicked, this, [this] { AddRepButtonClick(); });
    connect(DelRepButton, &QToolButton::clicked, this, [this] { DelRepButtonClick(); });

    SetConsoleFonts({ RhythmConsole, VariaConsole, SpectrConsole, ParamsConsole, ReportConsole, TablesConsole }, plain);

    // The sub-page tabs hang under the view area, from the page's left edge to the control column.
    TabSet = new TTabbedSet(this);
    TabSet->setObjectName(QStringLiteral("TabSet"));
    TabSet->SetTabList({ QStringLiteral("Ритмограмма"), QStringLiteral("Традиционная ВРС"),
        QStringLiteral("Вариация коротких участков"), QStringLiteral("Таблица ВКРМ и СВВР"),
        QStringLiteral("Распределение RR"), QStringLiteral("Дифференциальное распределение"),
        QStringLiteral("Спектральный анализ"), QStringLiteral("Сводные таблицы ВРС") });
    HangTabsUnderView(TabSet, plain);
    connect(TabSet, &TTabbedSet::OnClick, this, [this] { TabSetChange(true); });
}

void TVarFrame::buildViews()
{
    ActiveLabel = varLabel(HeaderPanel, kSubPageTitles[0], "ActiveLabel");
    PeriodTitle = varLabel(HeaderPanel, "", "PeriodTitle");
    PeriodLabel = varLabel(HeaderPanel, "", "PeriodLabel");
    PeriodLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    HeaderPanel->installEventFilter(this);

    FunctionSplit = new QSplitter(Qt::Vertical, ViewPanel);
    FunctionSplit->setObjectName(QStringLiteral("FunctionSplit"));
    FunctionSplit->setChildrenCollapsible(false);
    FunctionSplit->setHandleWidth(5);

    RhythmPanel = new QWidget(FunctionSplit);
    RhythmPanel->setObjectName(QStringLiteral("RhythmPanel"));
    RhythmPanel->setMinimumHeight(60);
    RhythmPanel->setFocusPolicy(Qt::StrongFocus);
    RhythmPanel->setAttribute(Qt::WA_OpaquePaintEvent);
    RhythmPanel->installEventFilter(this);
    buildPaintBoxes();
    auto* rhythm = new QVBoxLayout(RhythmPanel);
    rhythm->setContentsMargins(0, 0, 0, 0);
    rhythm->setSpacing(0);
    rhythm->addWidget(RhythmPaint, 1);
    rhythm->addWidget(BaseNvPaint);
    rhythm->addWidget(RhythmScroll);

    FunctionPanel = new QWidget(FunctionSplit);
    FunctionPanel->setObjectName(QStringLiteral("FunctionPanel"));
    auto* functions = new QVBoxLayout(FunctionPanel);
    functions->setContentsMargins(0, 0, 0, 0);
    functions->setSpacing(0);
    buildLegacyView();
    functions->addWidget(LegacyPanel, 1);
    buildVarietyViews(FunctionPanel);
    functions->addWidget(VarietyPanel, 1);
    functions->addWidget(VarietyGrid, 1);
    buildDistribViews(FunctionPanel);
    functions->addWidget(RaspredPanel, 1);
    functions->addWidget(DifferencePanel, 1);
    buildSpectrViews(FunctionPanel);
    functions->addWidget(SpectrPanel, 1);
    buildTablesViews(FunctionPanel);
    functions->addWidget(TablesGrid, 1);
    FunctionSplit->addWidget(RhythmPanel);
    FunctionSplit->addWidget(FunctionPanel);
    FunctionSplit->setStretchFactor(1, 1);
    connect(FunctionSplit, &QSplitter::splitterMoved, this, [this] {
        if (FunctionPanel->isVisible())
            RhythmPanelHeight = RhythmPanel->height();
    });

    auto* layout = static_cast<QVBoxLayout*>(ViewPanel->layout());
    delete layout->takeAt(1); // the base's stretch: the views take the height
    layout->addWidget(FunctionSplit, 1);
    ViewPanel->installEventFilter(this);
}

QList<TCollapsePanel*> TVarFrame::CollapsiblePanels() const
{
    return { RhythmConsole, VariaConsole, SpectrConsole, ParamsConsole, ReportConsole };
}

// ---- the page protocol ---------------------------------------------------------------------------

void TVarFrame::readControls()
{
    m_controls.Read(m_context.Store);
    m_rhythmState.Read(m_context.Store);
    m_gridWidths.Read(m_context.Store);
    SetControlValueSilently(OnlyNNCheck, m_controls.OnlyNNCheck ? 1 : 0);
    SetControlValueSilently(HystoEdit, m_controls.HystoEdit);
    SetControlValueSilently(View3DCheck, m_controls.View3DCheck ? 1 : 0);
    SetControlValueSilently(View3DSlider, m_controls.View3DSlider);
}

void TVarFrame::Initialize()
{
    readControls();
    m_rhythmView = std::make_unique<TAtomView>(m_context.Colors);
    m_rhythmView->RangeMin = 0;
    m_rhythmView->RangeMax = 2000;
    m_rhythmView->OnValue = [this](int index, void*, TAtomItem& item) {
        RhythmogramValue(m_study.Results->Complexes, index, m_context.Colors, item);
    };
    m_trendDesc = std::make_unique<TTrendDesc>(true);
    m_trendDesc->FixedMin = 0;
    m_trendDesc->FixedMax = 1666;
    m_trendView = std::make_unique<TTrendView>(m_context.Colors);
    m_trendView->Series = m_trendDesc.get();
    m_trendView->SetLeftCaption(QStringLiteral("Интервал NN (среднее значение и размах)"));
    m_trendView->OnColumnColor = [this](std::int32_t sample, TColor& color) {
        if (!m_legacy.TrendColumnShade(sample))
            return false;
        color = m_context.Colors.Color(kTrendShade);
        return true;
    };
    fillTimesGrid();
    for (TCollapsePanel* made :
        { RhythmConsole, VariaConsole, SpectrConsole, ParamsConsole, ReportConsole, TablesConsole })
        made->SetQuickCollapse(true);
    ApplyColors(nullptr);
}

void TVarFrame::RestoreLayout()
{
    for (TCollapsePanel* made :
        { RhythmConsole, VariaConsole, SpectrConsole, ParamsConsole, ReportConsole, TablesConsole })
        ConsoleResize(made);
    ViewPanelResize();
    layoutHeader();
    for (TCollapsePanel* made :
        { RhythmConsole, VariaConsole, SpectrConsole, ParamsConsole, ReportConsole, TablesConsole })
        made->SetQuickCollapse(false);
}

void TVarFrame::SaveState()
{
    MouseTimer->Stop();
    m_controls.Write(m_context.Store);
    m_rhythmState.Write(m_context.Store);
    std::vector<std::int32_t> widths;
    for (int c = 0; c < VarietyGrid->columnCount(); ++c)
        widths.push_back(VarietyGrid->columnWidth(c));
    if (m_gridWidths.TakeColumnWidths(widths, m_hourly.RangeCount()))
        m_gridWidths.Write(m_context.Store);
    m_rhythmView.reset();
    m_trendView.reset();
    m_trendDesc.reset();
}

void TVarFrame::ApplyColors(TTabSheet*)
{
    if (m_trendDesc)
        m_trendDesc->Color = m_context.Colors.Color(kTrendColor);
    if (m_trendView)
        m_trendView->Dirty = true;
    if (m_rhythmView)
        m_rhythmView->Dirty = true;
    QPalette label = PeriodLabel->palette();
    label.setColor(QPalette::WindowText, ToQColor(m_context.Colors.Color(kPeriodColor)));
    PeriodLabel->setPalette(label);
    for (gui::TChartWidget* chart : { VkrmChart, PercChart })
        ApplyVarChartColors(chart->Edit(), m_context.Colors);
    gui::TChart& vkrm = VkrmChart->Edit();
    vkrm.BottomAxis().LabelsFont.Color = clWindow;
    vkrm.Series(0).Color = m_context.Colors.Color(kCritColor);
    vkrm.Series(0).Bar.Pen.Color = m_context.Colors.Color(kChartLines);
    vkrm.Series(1).Color = m_context.Colors.Color(kVkrmColor);
    PercChart->Edit().Series(0).Color = m_context.Colors.Color(kPercColor);
    applyDistribColors();
    VarietyGrid->viewport()->update();
    RhythmPaint->update();
    LegacyPaint->update();
}

void TVarFrame::Update()
{
    m_selecting = false;
    setSelection(-1, -1);
    {
        const QSignalBlocker quiet(TabSet);
        TabSet->SetTabIndex(0);
    }
    TabSetChange(false);
    const bool beats = hasComplexes();
    for (QWidget* control : { static_cast<QWidget*>(RhythmCheck), static_cast<QWidget*>(MarkCheck),
             static_cast<QWidget*>(OnlyNNCheck), static_cast<QWidget*>(ReportList) })
        control->setEnabled(beats);
    updateSpectrControls();
    m_periods.ChooseRow(vpWholeStudy);
    TimesGrid->setCurrentCell(0, 0);
    FullRefresh = true;
    Rebuild();
    FullRefresh = false;
}

void TVarFrame::Rebuild()
{
    const bool beats = hasComplexes();
    TimesGrid->setEnabled(beats);
    m_periods.ClampExtraInterval();
    fillIntervalCombo();
    AddIntvButton->setEnabled(beats);
    DelIntvButton->setEnabled(beats && m_periods.CanDeleteInterval());
    UpdateRhythmScroll();
    FillReducedHrvCriteria();
    if (FullRefresh) {
        UpdateBaseRhythmStats();
        for (int page = 1; page < SubPageCount; ++page)
            RecomputeSubPage(page, true);
    } else {
        RecomputeSubPage(SubPageIndex, false);
    }
    UpdatePeriodHeader();
    TimesGrid->viewport()->update();
}

void TVarFrame::ActiveChanged()
{
    if (!Active()) {
        MouseTimer->Stop();
        return;
    }
    FullRefresh = true;
    PositionChanged();
    FullRefresh = false;
}

void TVarFrame::PositionChanged()
{
    if (!Active() || !m_rhythmView)
        return;
    m_trendView->Position = Position();
    const TComplexList& beats = m_study.Results->Complexes;
    const std::int32_t count = beats.Count();
    std::int32_t index = beats.FindComplexSlot(Position());
    if (index < 0 && count > 0)
        index = Position() < beats[0]->Position ? 0 : count - 1;
    m_rhythmView->CurrentIndex = std::max(index, 0);
    m_rhythmView->Dirty = true;
    prepareRhythmView();
    if (m_rhythmView->PositionToX() < 0 && RhythmScroll->isEnabled()) {
        m_rhythmView->CenterOnPosition();
        const QSignalBlocker quiet(RhythmScroll);
        RhythmScroll->setValue(m_rhythmView->Scroll);
    }
    m_rhythmView->Dirty = true;
    RhythmPaint->update();
    BaseNvPaint->update();
    LegacyPaint->update();
}

// ---- sub-pages -----------------------------------------------------------------------------------

void TVarFrame::TabSetChange(bool fromTabs)
{
    const int tab = std::clamp(TabSet->TabIndex(), 0, SubPageCount - 1);
    clearCloudMarks();
    SubPageIndex = tab;
    m_periods.SubPageIndex = tab;
    ActiveLabel->setText(QString::fromUtf8(kSubPageTitles[static_cast<std::size_t>(tab)]));
    ActiveLabel->adjustSize();
    ConfigureConsoles(tab);
    ArrangeViews(tab);
    if (fromTabs)
        RecomputeSubPage(tab, false);
    UpdatePeriodHeader();
    focusControl();
}

void TVarFrame::ConfigureConsoles(int subPage)
{
    struct TShown
    {
        bool Rhythm, Varia, Spectr, Params, Report, Tables;
    };
    static constexpr std::array<TShown, SubPageCount> kConsoles = { {
        { true, false, false, false, true, false },
        { false, true, false, false, false, false },
        { false, true, false, true, false, false },
        { false, true, false, false, false, false },
        { false, true, false, true, true, false },
        { false, true, false, true, true, false },
        { false, false, true, false, true, false },
        { false, true, false, false, false, true },
    } };
    const TShown& shown = kConsoles[static_cast<std::size_t>(std::clamp(subPage, 0, SubPageCount - 1))];
    ControlBox->setUpdatesEnabled(false);
    RhythmConsole->setVisible(shown.Rhythm);
    VariaConsole->setVisible(shown.Varia);
    SpectrConsole->setVisible(shown.Spectr);
    ParamsConsole->setVisible(shown.Params);
    ReportConsole->setVisible(shown.Report);
    TablesConsole->setVisible(shown.Tables);
    if (subPage == 2) {
        HystoEdit->setEnabled(false);
        OnlyNNCheck->setEnabled(false);
    } else if (subPage == 4 || subPage == 5) {
        HystoEdit->setEnabled(hasComplexes());
        OnlyNNCheck->setEnabled(hasComplexes());
    } else if (subPage == 7) {
        TblKindCombo->setEnabled(hasComplexes());
        TblStepCombo->setEnabled(hasComplexes());
    }
    ControlBox->setUpdatesEnabled(true);
    if (m_report.HasReportList())
        RefillReportList();
}

void TVarFrame::ArrangeViews(int subPage)
{
    const std::size_t tab = static_cast<std::size_t>(std::clamp(subPage, 0, SubPageCount - 1));
    SetControlValueSilently(RhythmCheck, m_rhythmState.Flags[tab] ? 1 : 0);
    if (tab == 2)
        SetControlValueSilently(MarkCheck, m_controls.ShowShortSegValues ? 1 : 0);
    else if (tab == 4 || tab == 5)
        SetControlValueSilently(MarkCheck, m_controls.ShowDistribValues ? 1 : 0);
    ViewPanel->setUpdatesEnabled(false);
    const std::array<QWidget*, 7> functionViews
        = { LegacyPanel, VarietyPanel, VarietyGrid, RaspredPanel, DifferencePanel, SpectrPanel, TablesGrid };
    for (QWidget* view : functionViews)
        view->hide();
    if (tab == 0) {
        FunctionPanel->hide();
        HeaderPanel->show();
        RhythmPanel->show();
        BaseNvPaint->show();
        FocusControl = RhythmPanel;
    } else {
        const bool rhythm = RhythmCheck->isChecked();
        HeaderPanel->setVisible(rhythm || (tab != 3 && tab != 7));
        BaseNvPaint->hide();
        RhythmPanel->setVisible(rhythm);
        const std::array<QWidget*, SubPageCount> views = { RhythmPanel, LegacyPanel, VarietyPanel, VarietyGrid,
            RaspredPanel, DifferencePanel, SpectrPanel, TablesGrid };
        QWidget* shown = views[tab];
        shown->show();
        FunctionPanel->show();

        FocusControl = tab == 1 ? static_cast<QWidget*>(LegacyGrid) : shown;
    }
    PeriodTitle->setVisible(tab > 0);
    PeriodLabel->setVisible(tab > 0);
    ViewPanel->setUpdatesEnabled(true);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The splitter knows its height only once the views are laid out.
    if (tab > 0 && RhythmPanel->isVisible() && RhythmPanelHeight > 0)
        FunctionSplit->setSizes({ RhythmPanelHeight, std::max(FunctionSplit->height() - RhythmPanelHeight, 1) });
    // A table hidden while the view changed size fits it now that it shows.
    if ((tab == 3 || tab == 7) && QGuiApplication::primaryScreen() != nullptr)
        ScaleGridColumns(tab == 3 ? VarietyGrid : TablesGrid, QGuiApplication::primaryScreen()->size().width() / 2);
}

void TVarFrame::RecomputeSubPage(int subPage, bool clear)
{
    switch (subPage) {
    case 0:
        UpdateBaseRhythmStats();
        break;
    case 1:
        FillLegacyView(clear);
        break;
    case 2:
        BuildShortSegmentPage(clear);
        break;
    case 3:
        BuildHourlyTable(clear);
        break;
    case 4:
        BuildRRDistribution(clear);
        break;
    case 5:
        BuildDiffDistribution(clear);
        break;
    case 6:
        UpdateSpectra(clear);
        break;
    case 7:
        BuildSummaryTables(clear);
        break;
    default:
        break;
    }
}

void TVarFrame::RhythmCheckClick()
{
    m_rhythmState.Flags[static_cast<std::size_t>(std::clamp(SubPageIndex, 0, SubPageCount - 1))]
        = RhythmCheck->isChecked();
    ArrangeViews(SubPageIndex);
}

void TVarFrame::focusControl()
{
    if (FocusControl != nullptr && FocusControl->isVisible() && FocusControl->isEnabled()
        && FocusControl->focusPolicy() != Qt::NoFocus)
        FocusControl->setFocus();
}

// ---- periods -------------------------------------------------------------------------------------

void TVarFrame::fillTimesGrid()
{
    // The rows are drawn from the period rules; the grid only counts them.
    TimesGrid->setRowCount(4);
    StretchGridColumn(TimesGrid, 0);
}

void TVarFrame::drawTimesCell(QPainter& painter, const QRect& cell, int row)
{
    const std::vector<std::string> rows = TVarPeriods::PeriodRows();
    const QPalette& colors = TimesGrid->palette();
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
    if (row < 0 || row > static_cast<int>(vpFragment) || !hasComplexes())
        return;
    m_periods.ChooseRow(static_cast<TVarPeriod>(row));
    SetControlValueSilently(IntervalCombo, -1);
    DelIntvButton->setEnabled(false);
    if (row == vpFragment && !RhythmCheck->isChecked()) {
        RhythmCheck->setChecked(true);
        RhythmCheckClick();
    }
    Rebuild();
}

void TVarFrame::fillIntervalCombo()
{
    const QSignalBlocker quiet(IntervalCombo);
    IntervalCombo->clear();
    for (const std::string& item : m_periods.IntervalItems())
        IntervalCombo->addItem(QString::fromStdString(item));
    IntervalCombo->setCurrentIndex(m_periods.ExtraIntervalIndex);
    IntervalCombo->setEnabled(hasComplexes());
    IntervalCombo->setPlaceholderText(QStringLiteral("Не задан"));
}

void TVarFrame::IntervalComboChange(int index)
{
    m_periods.ChooseInterval(index);
    DelIntvButton->setEnabled(m_periods.CanDeleteInterval());
    Rebuild();
}

void TVarFrame::AddIntvButtonClick()
{
    TAddIntrvWnd dialog(m_context.Settings, window());
    std::vector<TInterval> intervals = m_study.Journal->Intervals;
    dialog.Intervals = &intervals;
    if (m_context.Dialogs.ExecModal(dialog) != kMrOk)
        return;
    m_periods.AddExtraInterval(dialog.EditTimeBeg->GetTime(), dialog.EditTimeEnd->GetTime());
    Rebuild();
    focusControl();
    if (Closures.OnModified)
        Closures.OnModified(this);
}

void TVarFrame::DelIntvButtonClick()
{
    if (!m_periods.ExtraIntervalChosen())
        return;
    const TVarQuestion question = m_periods.DeleteIntervalQuestion();
    if (m_context.Dialogs.ShowMessage(
            QString::fromStdString(question.Text), QString::fromStdString(question.Caption), kYesNoQuestion)
        != kMrYes)
        return;
    m_periods.DeleteExtraInterval();
    Rebuild();
    focusControl();
    if (Closures.OnModified)
        Closures.OnModified(this);
}

void TVarFrame::UpdatePeriodHeader()
{
    const TPeriodHeader header = m_periods.UpdatePeriodHeader();
    PeriodTitle->setText(QString::fromStdString(header.Title));
    PeriodLabel->setText(QString::fromStdString(header.Label));
    layoutHeader();
}

void TVarFrame::layoutHeader()
{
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
    if (BaseNvPaint->isVisible() && m_baseFocusShown && !m_popupShowing) {
        const QString hint = BaseNvPaint->statusTip();
        if (!hint.contains(QLatin1Char('('))) {
            m_baseFocusShown = false;
            BaseNvPaint->update();
        }
    }
    DelRepButton->setEnabled(m_report.HasSelectedEntry());
}

void TVarFrame::ViewPanelResize()
{
    if (SubPageIndex == 1) {
        if (Active())
            FillLegacyView(false);
        else
            MarkForRebuild();
    }
    RhythmPanelHeight = ViewPanel->height() / 3 + 6;
    // The tables follow the view's width once it is a usable one (half the screen or more).
    const int screen
        = QGuiApplication::primaryScreen() != nullptr ? QGuiApplication::primaryScreen()->size().width() : 0;
    for (QTableWidget* grid : { VarietyGrid, TablesGrid })
        ScaleGridColumns(grid, screen / 2);
    if (SubPageIndex > 0 && RhythmPanel->isVisible())
        FunctionSplit->setSizes({ RhythmPanelHeight, std::max(FunctionSplit->height() - RhythmPanelHeight, 1) });
    UpdateRhythmScroll();
}

void TVarFrame::ConsoleResize(TCollapsePanel* console)
{
    const int width = console->width();
    const int inner = std::max(width - 16, 0);
    if (console == RhythmConsole) {
        RhythmGrid->resize(inner, RhythmGrid->height());
        SelectGrid->resize(inner, SelectGrid->height());
        // The values take " 000 00/000 " of the grid's font, the captions the rest.
        const int values = SelectGrid->fontMetrics().horizontalAdvance(QStringLiteral(" 000 00/000 "));
        for (QTableWidget* grid : { RhythmGrid, SelectGrid }) {
            grid->setColumnWidth(1, values);
            StretchGridColumn(grid, 0);
        }
        fillRhythmGrid();
    } else if (console == VariaConsole) {
        RhythmCheck->resize(inner, RhythmCheck->height());
        TimesGrid->resize(inner, TimesGrid->height());
        StretchGridColumn(TimesGrid, 0);
        IntervalCombo->resize(std::max(width - 70, 0), IntervalCombo->height());
        AddIntvButton->move(width - 55, 131);
        DelIntvButton->move(width - 31, 131);
    } else if (console == ParamsConsole) {
        const bool full = width > kParamsFullWidth;
        ParamsConsole->SetCaption(
            full ? QStringLiteral("Параметры гистограммы") : QStringLiteral("Параметры гистогра…"));
        HystoEdit->move(width - 57, HystoEdit->y());
        FitLabelBefore(HystoLabel,
            full ? QStringLiteral("Диапазонов гистограммы") : QStringLiteral("Диапазонов гистогра…"), HystoEdit);
        // The check boxes show their full texts where these fit the console at the font in use;
        // otherwise the marks' one is cut short to the room with an ellipsis, and the NN one
        // drops its verb.
        MarkCheck->setText(QStringLiteral("Показать числовые значения"));
        if (MarkCheck->sizeHint().width() > inner) {
            const QFontMetrics metrics = MarkCheck->fontMetrics();
            const int beside = MarkCheck->sizeHint().width() - metrics.horizontalAdvance(MarkCheck->text());
            MarkCheck->setText(metrics.elidedText(MarkCheck->text(), Qt::ElideRight, std::max(inner - beside, 0)));
        }
        OnlyNNCheck->setText(QStringLiteral("Включить только интервалы NN"));
        if (OnlyNNCheck->sizeHint().width() > inner)
            OnlyNNCheck->setText(QStringLiteral("Только интервалы NN"));
        MarkCheck->resize(inner, MarkCheck->height());
        OnlyNNCheck->resize(inner, OnlyNNCheck->height());
    } else if (console == SpectrConsole) {
        SpectrConsoleResize();
    } else if (console == TablesConsole) {
        TablesConsoleResize();
    } else if (console == ReportConsole) {
        ReportList->resize(std::max(width - 45, 0), ReportList->height());
        AddRepButton->move(width - 31, 22);
        DelRepButton->move(width - 31, 48);
    }
}

bool TVarFrame::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize) {
        if (watched == ViewPanel)
            ViewPanelResize();
        else if (watched == HeaderPanel)
            layoutHeader();
        else if (auto* console = qobject_cast<TCollapsePanel*>(watched))
            ConsoleResize(console);
        else if (watched == VarSubPanel)
            VarSubPanelResize();
        else if (watched == VarGridPanel)
            VarGridPanelResize();
        else if (watched == RaspredPanel)
            RaspredPanelResize();
        else if (watched == DifferencePanel)
            DifferencePanelResize();
        else if (watched == SpectrPanel)
            SpectrPanelResize();

    } else if (type == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        const int y = static_cast<int>(move->position().y());
        if (watched == RhythmGrid->viewport())
            ShowWidgetHint(RhythmGrid->viewport(), RhythmGridHint(RhythmGrid->rowAt(y)));
        else if (watched == SelectGrid->viewport())
            ShowWidgetHint(SelectGrid->viewport(), SelectGridHint(SelectGrid->rowAt(y)));
        else if (watched == LegacyGrid->viewport())
            ShowWidgetHint(LegacyGrid->viewport(), LegacyGridHint(LegacyGrid->rowAt(y)));
        else if (watched == ReportList->viewport())
            ShowWidgetHint(ReportList->viewport(),
                ReportListHint(ReportList->row(ReportList->itemAt(move->position().toPoint()))));
    } else if (type == QEvent::KeyPress && watched == LegacyGrid) {
        if (LegacyGridKeyDown(static_cast<QKeyEvent*>(event)->key()))
            return true;
    } else if (type == QEvent::Enter && watched == RhythmScroll) {
        focusControl();
    }
    return TRootFrame::eventFilter(watched, event);
}

std::int32_t TVarFrame::complexCount() const
{
    return m_study.Results->Complexes.Count();
}
