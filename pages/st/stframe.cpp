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
#include "pages/st/corrtab.h"
#include "pages/st/reportpanel.h"
#include "pages/quantframe.h"
#include "pages/quanttrendgrid.h"
#include "pages/st/stquanta.h"
#include "pages/st/stvocab.h"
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

constexpr const char* kDeflexGridName = "DeflexGrid";
constexpr int kStTrendColor = 19;
constexpr int kStMeansColor = 2;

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

TStFrame::TStFrame(const TPageContext& context, QWidget* parent, TOptions options)
    : TRootFrame(parent)
    , m_context(context)
    , m_study(context.Study)
    , m_options(std::move(options))
    , m_profile(context.Defaults.CurrentProfile)
    , m_state(context.Study, m_profile)
{
    setObjectName(QStringLiteral("StFrame"));
    StudyTimeBase = [this] { return m_study.TimeBase(); };
    buildControls();
    buildViews();
    buildMenus();
    buildTrendTab();
    buildEpisodeTab();
    const auto makeTimer = [this] { return m_options.MakeTimer ? m_options.MakeTimer() : MakeControlTimer(); };
    ScrollTimer = makeTimer();
    ScrollTimer->SetHandler([this] { ScrollTimerTimer(); });
    PlayTimer = makeTimer();
    FocusControl = TrendGrid;
    connectQuantTab();
    buildReportTabs();
}

TStFrame::~TStFrame()
{
    ScrollTimer->Stop();
    PlayTimer->Stop();
}

void TStFrame::buildControls()
{
    QFont plain = ViewPanel->font();
    plain.setBold(false);
    ControlPanel->setFont(plain);
    DeflexPanel = AddConsole("DeflexPanel", QStringLiteral("Динамика ST"), 245);
    TrendsPanel = AddConsole("TrendsPanel", QStringLiteral("Параметры"), 100);
    ReportPanel = AddConsole("ReportPanel", QStringLiteral("Отчет"), 100);
    RegressPanel = AddConsole("RegressPanel", QStringLiteral("Отчет"), 100);
    FinishConsoles();

    DeflexList = MakeQuantTextGrid(DeflexPanel, 0, 2, "DeflexList", 12);
    DeflexList->horizontalHeader()->hide();
    DeflexList->setShowGrid(false);
    DeflexList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DeflexList->setGeometry(8, 22, 180, 96);
    SelEtalLabel = MakeQuantLabel(DeflexPanel, "Эталон", "SelEtalLabel");
    SelEtalLabel->move(8, 128);
    EtalonCombo = new QComboBox(DeflexPanel);
    EtalonCombo->setObjectName(QStringLiteral("EtalonCombo"));
    EtalonCombo->addItems({ QStringLiteral("Автоматический"), QStringLiteral("Нулевой") });
    EtalonCombo->setGeometry(50, 125, 138, 21);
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
    AxisXLabel = MakeQuantLabel(DeflexPanel, "Ось X", "AxisXLabel");
    AxisXLabel->move(8, 128);
    AxisXCombo = new QComboBox(DeflexPanel);
    AxisXCombo->setObjectName(QStringLiteral("AxisXCombo"));
    AxisXCombo->setGeometry(43, 125, 145, 21);
    AxisYLabel = MakeQuantLabel(DeflexPanel, "Ось Y", "AxisYLabel");
    AxisYLabel->move(8, 158);
    AxisYCombo = new QComboBox(DeflexPanel);
    AxisYCombo->setObjectName(QStringLiteral("AxisYCombo"));
    AxisYCombo->setGeometry(43, 155, 145, 21);
    for (QComboBox* combo : { AxisXCombo, AxisYCombo }) {
        combo->setMaxVisibleItems(10);
        for (int id = 0; id < StCorrParamCount; ++id)
            combo->addItem(ShortHint(QString::fromUtf8(StCorrParams()[static_cast<std::size_t>(id)].Hint)), id);
        combo->setCurrentIndex(-1);
    }

    const TTrendParamControls trends = MakeQuantTrendParams(TrendsPanel, 0);
    MeanLabel = trends.MeanLabel;
    SecsLabel = trends.SecsLabel;
    MeanCombo = trends.MeanCombo;
    MeanEdit = trends.MeanEdit;
    ScaleLabel = trends.ScaleLabel;
    ScaleSlider = trends.ScaleSlider;
    FixHrtCheck = trends.FixHrtCheck;

    const TQuantReportControls pairs = MakeQuantReportControls(ReportPanel, "ReportList", "AddPairButton",
        "Добавить пару в отчет|", "DelPairButton", "Удалить пару из отчета|");
    ReportList = pairs.List;
    AddPairButton = pairs.Add;
    DelPairButton = pairs.Del;
    const TQuantReportControls diagrams = MakeQuantReportControls(RegressPanel, "RegressList", "AddRegressButton",
        "Добавить диаграмму в отчет|", "DelRegressButton", "Удалить диаграмму из отчета|");
    RegressList = diagrams.List;
    AddRegressButton = diagrams.Add;
    DelRegressButton = diagrams.Del;
    // Enabled once a study with beats is shown.
    AddPairButton->setEnabled(false);
    AddRegressButton->setEnabled(false);

    SetConsoleFonts({ DeflexPanel, TrendsPanel, ReportPanel, RegressPanel }, plain);

    // The dynamics list shows each episode's time and kind whole at the font in use: the column
    // is as wide as its longest kind needs.
    const QString time = QStringLiteral("00:00:00");
    QString longest;
    for (int kind = 1; kind <= 4; ++kind) {
        const QString text = QString::fromStdString(EpisodeKindText(kind, false));
        if (CellWidthNeeded(DeflexList, text) > CellWidthNeeded(DeflexList, longest))
            longest = text;
    }
    FitControlColumn(16 + TableWidthNeeded(DeflexList, { time, longest }));

    TabSet = new TTabbedSet(this);
    TabSet->setObjectName(QStringLiteral("TabSet"));
    TabSet->SetTabList({ QStringLiteral("Тренды сегмента ST"), QStringLiteral("Значимая динамика ST"),
        QStringLiteral("Визуализация квантов ST"), QStringLiteral("Корреляционный анализ") });
    HangTabsUnderView(TabSet, plain);
    connect(TabSet, &TTabbedSet::OnClick, this, [this] { TabSetChange(); });
}

void TStFrame::buildViews()
{
    MakeQuantHeader(*this,
        { "Тренды ЧСС и динамики сегмента ST", "TrendLabel", "Эталонный и текущий кванты",
            "Корреляция и регрессия параметров сегмента ST" },
        TrendLabel, QuantsLabel, CorrLabel, MeansTitle, MeansLabel);
    TrendGrid = MakeQuantTrendGrid(*this);
    TrendGrid->SetDefaultRowHeight(ScaleSlider->value());

    DeflexGrid = MakeQuantTextGrid(ViewPanel, 0, 10, kDeflexGridName, 16);
    DeflexGrid->setHorizontalHeaderLabels({ QStringLiteral("№ эпизода"), QStringLiteral("Динамика"),
        QStringLiteral("Отведение"), QStringLiteral("Начало эпизода"), QStringLiteral("Продолжительность"),
        QStringLiteral("Максимум"), QStringLiteral("Макс отклонение"), QStringLiteral("Индекс ишемии"),
        QStringLiteral("Комментарий"), QStringLiteral("Включить в отчет") });
    const int widths[] = { 60, 250, 60, 120, 100, 120, 100, 100, 150, 90 };
    for (int column = 0; column < 10; ++column)
        DeflexGrid->setColumnWidth(column, widths[column]);
    FitColumnsToHeaderTexts(DeflexGrid);
    DeflexGrid->hide();

    buildQuantPanel();

    CorrPanel = MakeQuantCorrPanel(*this, CorrGrid);
    ScrollPanel = MakeQuantScrollPanel(*this, ScrollBar);

    FloatEdit = new QLineEdit(DeflexGrid->viewport());
    FloatEdit->setObjectName(QStringLiteral("FloatEdit"));
    FloatEdit->hide();

    StackQuantViews(*this, views());
}

TQuantFrameViews TStFrame::views() const
{
    return { TrendGrid, ScrollPanel, DeflexGrid, QuantPanel, QuantGrid, CorrPanel, CorrGrid, TrendLabel, QuantsLabel,
        CorrLabel, MeansTitle, MeansLabel };
}

void TStFrame::buildQuantPanel()
{
    QuantPanel = new QWidget(ViewPanel);
    QuantPanel->setObjectName(QStringLiteral("QuantPanel"));
    PairPanel = new QWidget(QuantPanel);
    PairPanel->setObjectName(QStringLiteral("PairPanel"));
    PairPanel->setAttribute(Qt::WA_OpaquePaintEvent);
    PairPaint = new TPaintBox(QStringLiteral("PairPaint"), PairPanel);
    auto* pair = new QVBoxLayout(PairPanel);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->addWidget(PairPaint);
    PairPaint->Paint = [this](QPainter& painter) {
        PaintQuantView(painter, PairPaint, m_pairView.get(), palette().color(QPalette::Base));
    };
    PairPaint->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PairPaint, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { QuantPopup->exec(PairPaint->mapToGlobal(at)); });

    PlayPanel = new QWidget(QuantPanel);
    PlayPanel->setObjectName(QStringLiteral("PlayPanel"));
    PlayPanel->setFixedWidth(310);
    PlayPanel->installEventFilter(this);
    m_playerControls
        = MakeQuantPlayerControls(PlayPanel, "Выделить на ЭКГ текущий квант", "Выделить на ЭКГ усредняемые комплексы");
    const TQuantPlayerControls& player = m_playerControls;
    RewindButton = player.Rewind;
    PrevButton = player.Prev;
    StopButton = player.Stop;
    NextButton = player.Next;
    ForwardButton = player.Forward;
    PlayLabel = player.PlayLabel;
    PlaySlider = player.PlaySlider;
    SelQuantCheck = player.SelQuant;
    SelCompCheck = player.SelComp;
    connect(StopButton, &QToolButton::clicked, this, [this] { StopButtonClick(); });
    EtalonButton = MakeQuantButton(PlayPanel, "Э", "Назначить текущий квант как эталон|", "EtalonButton");
    EtalonButton->move(8, 60);
    connect(EtalonButton, &QToolButton::clicked, this, [this] { SetCurrentAsEtalon(Position()); });
    ManualButton = MakeQuantButton(PlayPanel, "Р", "Ручная разметка сегмента ST|", "ManualButton");
    ManualButton->move(33, 60);
    JunctionButton = MakeQuantButton(PlayPanel, "J", "Разметка сегмента ST относительно точки J|", "JunctionButton");
    JunctionButton->move(58, 60);
    for (QToolButton* button : { ManualButton, JunctionButton })
        button->setCheckable(true);
    // Letters on flat buttons beside the check boxes read as stray labels (an "Э" alone when the
    // marking buttons are hidden): unlike the player's arrows these show their button faces.
    for (QToolButton* button : { EtalonButton, ManualButton, JunctionButton })
        button->setAutoRaise(false);
    AutostopCheck = new QCheckBox(QStringLiteral("Cтоп на значимой динамике ST"), PlayPanel);
    AutostopCheck->setObjectName(QStringLiteral("AutostopCheck"));
    AutostopCheck->setChecked(true);
    AutostopCheck->move(8, 96);

    QuantGrid = MakeQuantTextGrid(PlayPanel, 0, 3, "QuantGrid", 13);
    QuantGrid->setHorizontalHeaderLabels(
        { QStringLiteral("Параметр"), QStringLiteral("Отв"), QStringLiteral("Значение") });
    QuantGrid->setColumnWidth(0, 74);
    QuantGrid->setColumnWidth(1, 27);
    QuantGrid->horizontalHeader()->setStretchLastSection(true);
    QuantTabset = new TTabbedSet(PlayPanel);
    QuantTabset->setObjectName(QStringLiteral("QuantTabset"));
    QuantTabset->SetTabList({ QStringLiteral("Эталонный квант"), QStringLiteral("Текущий квант") });
    QuantTabset->SetTabIndex(1);
    QuantTabset->setFixedHeight(17);
    connect(QuantTabset, &TTabbedSet::OnClick, this, [this] {
        QuantTab = QuantTabset->TabIndex();
        UpdateQuantum();
    });
    DepthGrid = MakeQuantTextGrid(PlayPanel, 3, 2, "DepthGrid", 13);
    DepthGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DepthGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DepthGrid->setHorizontalHeaderLabels({ QStringLiteral("Отв"), QStringLiteral("Динамика ST в глубине просмотра") });
    DepthGrid->setColumnWidth(0, 27);
    DepthGrid->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < 3; ++row)
        SetQuantGridRow(DepthGrid, row, { QString::number(row + 1) });

    auto* quant = new QHBoxLayout(QuantPanel);
    quant->setContentsMargins(0, 0, 0, 0);
    quant->setSpacing(0);
    quant->addWidget(PairPanel, 1);
    quant->addWidget(PlayPanel);
    QuantPanel->hide();
}

void TStFrame::buildMenus()
{
    const auto item = [this](QMenu* menu, const char* caption, void (TStFrame::*handler)()) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        if (handler != nullptr)
            connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    TrendPopup = new QMenu(this);
    TrendPopup->setObjectName(QStringLiteral("TrendPopup"));
    PopupGotoEtalon = item(TrendPopup, "Показать эталон", &TStFrame::ShowEtalonClick);
    DeflexPopup = new QMenu(this);
    DeflexPopup->setObjectName(QStringLiteral("DeflexPopup"));
    PopupDeflexEtal = item(DeflexPopup, "Показать эталон", &TStFrame::ShowEtalonClick);
    DeflexGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DeflexGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QPoint global = DeflexGrid->viewport()->mapToGlobal(at);
        DeflexPopupPopup(global);
        DeflexPopup->exec(global);
    });

    QuantPopup = new QMenu(this);
    QuantPopup->setObjectName(QStringLiteral("QuantPopup"));
    PopupQuantImposition = item(QuantPopup, "Совместить кванты", nullptr);
    PopupQuantView3D = item(QuantPopup, "Просмотр в 3D виде", nullptr);
    for (QAction* check : { PopupQuantImposition, PopupQuantView3D })
        check->setCheckable(true);
    QuantPopup->addSeparator();
    PopupQuantEtal = item(QuantPopup, "Показать эталон", &TStFrame::ShowEtalonClick);
    PopupQuantGoto = item(QuantPopup, "Показать текущий квант", &TStFrame::ShowCurrentQuantClick);
    QuantPopup->addSeparator();
    PopupAddEtalon = item(QuantPopup, "Текущий как эталон", nullptr);
    connect(PopupAddEtalon, &QAction::triggered, this, [this] { EtalonButton->click(); });
    PopupAddReport = item(QuantPopup, "Добавить в отчет...", nullptr);
    connect(QuantPopup, &QMenu::aboutToShow, this, [this] {
        const TRecognize& results = *m_study.Results;
        const bool quanta = results.StQuants.Count() > 0;
        PopupQuantImposition->setEnabled(quanta);
        PopupQuantView3D->setEnabled(quanta);
        PopupQuantEtal->setEnabled(quanta && results.StEtalonMode != 0);
        PopupQuantGoto->setEnabled(results.StQuantAt(Position()) != nullptr);
        PopupAddEtalon->setEnabled(EtalonButton->isEnabled());
        PopupAddReport->setEnabled(AddPairButton->isEnabled());
    });

    RegressPopup = new QMenu(this);
    RegressPopup->setObjectName(QStringLiteral("RegressPopup"));
    RegressPopupAxisX = RegressPopup->addMenu(QStringLiteral("Ось X"));
    RegressPopupAxisY = RegressPopup->addMenu(QStringLiteral("Ось Y"));
}

QList<TCollapsePanel*> TStFrame::CollapsiblePanels() const
{
    return { DeflexPanel, TrendsPanel, ReportPanel, RegressPanel };
}

const TTrendDesc* TStFrame::Trend(int kind) const
{
    return m_painters.Series(kind);
}

// ---- the page protocol ---------------------------------------------------------------------------

void TStFrame::readControls()
{
    TStControls stored;
    m_controlsRead = stored.Read(m_context.Store);
    if (!m_controlsRead)
        return;
    SetControlValueSilently(FixHrtCheck, stored.FixHrtCheck ? 1 : 0);
    SetControlValueSilently(ScaleSlider, stored.ScaleSlider);
    SetControlValueSilently(MeanCombo, stored.MeanCombo);
    SetControlValueSilently(MeanEdit, stored.MeanEdit);
    SetControlValueSilently(AutostopCheck, stored.AutostopCheck ? 1 : 0);
    SetControlValueSilently(PlaySlider, stored.PlaySlider);
    PopupQuantImposition->setChecked(stored.QuantImposition);
    PopupQuantView3D->setChecked(stored.QuantView3D);
    SelectComboItemByData(AxisXCombo, stored.AxisX);
    SelectComboItemByData(AxisYCombo, stored.AxisY);
}

TStControls TStFrame::currentControls() const
{
    TStControls c;
    c.FixHrtCheck = FixHrtCheck->isChecked();
    c.MeanCombo = MeanCombo->currentIndex();
    c.MeanEdit = static_cast<std::int32_t>(MeanEdit->GetValue());
    c.ScaleSlider = ScaleSlider->value();
    c.AutostopCheck = AutostopCheck->isChecked();
    c.PlaySlider = PlaySlider->value();
    c.AxisX = GetComboItemData(AxisXCombo, -1);
    c.AxisY = GetComboItemData(AxisYCombo, -1);
    c.QuantImposition = PopupQuantImposition->isChecked();
    c.QuantView3D = PopupQuantView3D->isChecked();
    return c;
}

void TStFrame::Initialize()
{
    readControls();
    m_painters.TimeBase = m_study.TimeBase();
    m_painters.Create(
        m_context.Colors, 2, 0, [this](int index, int kind, TAtomItem& item) { QuantValue(index, kind, item); });
    m_painters.TrendView->OnInterval
        = [this](std::int32_t, std::int32_t& start, std::int32_t& end) { return TrendMarkedInterval(start, end); };
    m_painters.AtomView->OnInterval
        = [this](int current, int& first, int& last) { return EpisodeQuantRange(current, first, last); };
    m_trendTab->ShowEveryRow();
    m_pairView = std::make_unique<TPairView>(render::TScreenInfo {}, &m_context.Colors);
    m_pairView->Superimpose = PopupQuantImposition->isChecked();
    m_pairView->ShowImages = PopupQuantView3D->isChecked();
    m_pairView->NeedsRedraw = true;
    ApplyColors(nullptr);

    ReadQuantGridWidths(
        DeflexGrid, m_context.Store, kDeflexGridName, { 60, 250, 60, 120, 100, 120, 100, 100, 150, 90 });

    ScrollPanel->setFixedHeight(ScrollBar->sizeHint().height());
    TrendGrid->SetDefaultRowHeight(ScaleSlider->value());
    for (TCollapsePanel* panel : { DeflexPanel, TrendsPanel, ReportPanel, RegressPanel })
        panel->SetQuickCollapse(true);

    const bool allowSetSt = m_context.Settings.AllowSetST;
    ManualButton->setVisible(allowSetSt);
    JunctionButton->setVisible(allowSetSt);
    SelQuantCheck->move(allowSetSt ? 88 : 68, 60);
    SelCompCheck->move(allowSetSt ? 88 : 68, 78);
    const QStringList leads = { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") };
    QStringList rows = { QStringLiteral("Позиция"), QStringLiteral("Усреднение"), QStringLiteral("Качество") };
    QStringList groups = { QStringLiteral("Смещение ST"), QStringLiteral("Наклон ST"), QStringLiteral("Характер ST") };
    if (m_context.Settings.ShowDynST)
        groups << QStringLiteral("Динамика ST");
    QuantGrid->setRowCount(3 + 3 * static_cast<int>(groups.size()));
    for (int row = 0; row < 3; ++row)
        SetQuantGridRow(QuantGrid, row, { rows[row], QStringLiteral("—") });
    for (int group = 0; group < groups.size(); ++group)
        for (int lead = 0; lead < 3; ++lead)
            SetQuantGridRow(QuantGrid, 3 + 3 * group + lead, { groups[group], leads[lead] });
    PlaySliderChange();
}

void TStFrame::RestoreLayout()
{
    DeflexPanelResize();
    TrendsPanelResize();
    ReportPanelResize();
    RegressPanelResize();
    ViewPanelResize();
    ScrollPanelResize();
    ScaleSliderChange();
    for (TCollapsePanel* panel : { DeflexPanel, TrendsPanel, ReportPanel, RegressPanel })
        panel->SetQuickCollapse(false);
}

void TStFrame::SaveState()
{
    StopButtonClick();
    ScrollTimer->Stop();
    currentControls().Write(m_context.Store);
    WriteQuantGridWidths(DeflexGrid, m_context.Store, kDeflexGridName);
    m_painters.Free();
    m_pairView.reset();
}

void TStFrame::ApplyColors(TTabSheet*)
{
    m_trendTab->ApplyColors(m_context.Colors.Color(kStTrendColor), m_context.Colors.Color(kStMeansColor));
    if (m_pairView)
        ApplyQuantViewSettings(*m_pairView, m_context.Settings);
    PairPaint->update();
    if (m_corrTab)
        m_corrTab->ApplyColors();
}

void TStFrame::Update()
{
    {
        const QSignalBlocker quiet(TabSet);
        TabSet->SetTabIndex(0);
    }
    TabSetChange();
    {
        const QSignalBlocker quiet(QuantTabset);
        QuantTabset->SetTabIndex(1);
        QuantTab = 1;
    }
    resetEpisodeSelection();
    SetControlValueSilently(ScrollBar, 0);

    m_painters.TimeBase = m_study.TimeBase();
    m_state.Update();
    const bool beats = m_state.HasBeats;
    {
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
    for (QWidget* control : { static_cast<QWidget*>(ElevatEdit), static_cast<QWidget*>(DepressEdit),
             static_cast<QWidget*>(MeanCombo), static_cast<QWidget*>(ScaleSlider), static_cast<QWidget*>(FixHrtCheck),
             static_cast<QWidget*>(ReportList), static_cast<QWidget*>(RegressList),
             static_cast<QWidget*>(AddPairButton), static_cast<QWidget*>(AddRegressButton),
             static_cast<QWidget*>(RewindButton), static_cast<QWidget*>(PrevButton), static_cast<QWidget*>(StopButton),
             static_cast<QWidget*>(NextButton), static_cast<QWidget*>(ForwardButton), static_cast<QWidget*>(PlaySlider),
             static_cast<QWidget*>(AutostopCheck), static_cast<QWidget*>(EtalonButton),
             static_cast<QWidget*>(ManualButton), static_cast<QWidget*>(JunctionButton),
             static_cast<QWidget*>(SelQuantCheck), static_cast<QWidget*>(SelCompCheck) })
        control->setEnabled(beats);
    MeanEdit->setEnabled(beats && MeanCombo->currentIndex() == qmCustom);
    DelPairButton->setEnabled(beats);
    if (beats) {
        FillReportList();
        FillRegressList();
        const std::uint32_t marking = m_study.Results->StMarking;
        SetControlValueSilently(ManualButton, (marking & TStResults::StMarkingManual) != 0 ? 1 : 0);
        SetControlValueSilently(JunctionButton, (marking & TStResults::StMarkingJunction) != 0 ? 1 : 0);
        fillAxisCombos();
    } else {
        ReportList->clear();
        RegressList->clear();
        DelRegressButton->setEnabled(false);
        ScrollBar->setEnabled(false);
        if (m_pairView) {
            m_pairView->Quantum = nullptr;
            m_pairView->Reference = nullptr;
            m_pairView->NeedsRedraw = true;
        }
    }
    if (m_painters.AtomView && m_painters.AtomView->ValueScale != m_state.UnitsPerMv) {
        m_painters.AtomView->ValueScale = m_state.UnitsPerMv;
        m_painters.AtomView->Dirty = true;
    }
    if (m_painters.TrendView && m_painters.TrendView->ValueScale != m_state.UnitsPerMv) {
        m_painters.TrendView->ValueScale = m_state.UnitsPerMv;
        m_painters.TrendView->Dirty = true;
    }
    if (m_pairView)
        ResetQuantView(*m_pairView, m_study);
    if (Active())
        Rebuild();
    else
        MarkForRebuild();
    TrendGrid->SetCurrentRow(TrendGrid->FixedRows());
}

void TStFrame::fillAxisCombos()
{
    const std::vector<int>& ids = m_state.AxisIds;
    for (QComboBox* combo : { AxisXCombo, AxisYCombo }) {
        const int remembered = GetComboItemData(combo, -1);
        const QSignalBlocker quiet(combo);
        combo->clear();
        for (int id : ids)
            combo->addItem(ShortHint(QString::fromUtf8(StCorrParams()[static_cast<std::size_t>(id)].Hint)), id);
        combo->setCurrentIndex(TStPageState::AxisItemFor(ids, remembered));
    }
    for (QMenu* menu : { RegressPopupAxisX, RegressPopupAxisY }) {
        menu->clear();
        for (int id : ids) {
            QAction* action
                = menu->addAction(LongHint(QString::fromUtf8(StCorrParams()[static_cast<std::size_t>(id)].Hint)));
            action->setData(id);
            action->setStatusTip(menu->menuAction()->statusTip());
        }
    }
}

void TStFrame::Rebuild()
{
    TRecognize& results = *m_study.Results;
    if (hasBeats() && (results.StQuantsDirty || results.StEpisodesDirty)) {
        AnalyzeUnderWaitCursor([&results] { results.AnalyzeSt(); });
        if (Closures.OnStChanged)
            Closures.OnStChanged(this);
    }
    RefillDeflexList();
    ComputeTrends();
    FillEpisodeGrid();
    UpdateQuantum();
    if (ActiveTab == 3)
        RebuildCorrelation();
    else
        CorrDirty = true;
}

void TStFrame::PositionChanged()
{
    m_trendTab->FollowPosition();
    if (Active()) {
        TrendGrid->viewport()->repaint();
        UpdateQuantum();
        ReportList->setCurrentRow(-1);
    }
    SetControlValueSilently(SelQuantCheck, 0);
    SetControlValueSilently(SelCompCheck, 0);
}

void TStFrame::ActiveChanged()
{
    if (Active())
        PositionChanged();
    else if (PlayTimer->IsActive())
        StopButtonClick();
}

bool TStFrame::hasBeats() const
{
    return m_study.Results->Complexes.Count() > 0;
}
