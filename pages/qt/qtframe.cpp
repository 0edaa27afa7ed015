#include "pages/qt/qtframe.h"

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
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/datapaths.h"
#include "gui/hinttext.h"
#include "gui/paint/colormath.h"
#include "pages/qt/qtquanta.h"
#include "pages/quantframe.h"
#include "pages/quanttrendgrid.h"
#include "widgets/pagepieces/qtvocab.h"
#include "pages/st/corrtab.h"
#include "pages/st/reportpanel.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "render/complex/avgcomplexview.h"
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

constexpr const char* kQtEpisGridName = "QtEpisGrid";
constexpr int kQtTrendColor = 19;
constexpr int kQtMeansColor = 2;
constexpr int kQtTrendMaxMs = 800;

TNumericEdit* qtThresholdEdit(QWidget* parent, const char* name)
{
    auto* edit = new TNumericEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetMinValue(0);
    edit->SetMaxValue(2000);
    edit->SetIncrement(1);
    edit->SetShowZero(false);
    return edit;
}

const std::vector<int> kQtEpisodeWidths = { 60, 200, 110, 100, 110, 80, 80, 80, 80 };

} // namespace

TQtFrame::TQtFrame(const TPageContext& context, QWidget* parent, TOptions options)
    : TRootFrame(parent)
    , m_context(context)
    , m_study(context.Study)
    , m_options(std::move(options))
    , m_state(context.Study)
{
    setObjectName(QStringLiteral("QtFrame"));
    StudyTimeBase = [this] { return m_study.TimeBase(); };
    buildControls();
    buildViews();
    buildMenus();
    buildTrendTab();
    buildEpisodeTab();
    const auto makeTimer = [this] { return m_options.MakeTimer ? m_options.MakeTimer() : MakeControlTimer(); };
    PlayTimer = makeTimer();
    FocusTimer = makeTimer();
    FocusControl = TrendGrid;
    connectQuantTab();
    buildReportTabs();
}

TQtFrame::~TQtFrame()
{
    PlayTimer->Stop();
    FocusTimer->Stop();
}

void TQtFrame::buildControls()
{
    QFont plain = ViewPanel->font();
    plain.setBold(false);
    ControlPanel->setFont(plain);
    QtPanel = AddConsole("QtPanel", QStringLiteral("Характеристики QT"), 141);
    TrendsPanel = AddConsole("TrendsPanel", QStringLiteral("Параметры"), 140);
    RegressPanel = AddConsole("RegressPanel", QStringLiteral("Отчет"), 100);
    ReportPanel = AddConsole("ReportPanel", QStringLiteral("Отчет"), 100);
    DetailsPanel = AddConsole("DetailsPanel", QStringLiteral("Статистика"), 180);
    FinishConsoles();

    LeadsLabel = MakeQuantLabel(QtPanel, "Анализ QT по отведениям", "LeadsLabel");
    LeadsLabel->move(8, 22);
    LeadsCheck = new QListWidget(QtPanel);
    LeadsCheck->setObjectName(QStringLiteral("LeadsCheck"));
    LeadsCheck->setGeometry(8, 38, 180, 46);
    for (const char* lead : { "Отведение № 1 (канал X)", "Отведение № 2 (канал Y)", "Отведение № 3 (канал Z)" }) {
        auto* item = new QListWidgetItem(QString::fromUtf8(lead), LeadsCheck);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    QtMaxLabel = MakeQuantLabel(QtPanel, "Порог длинного QT (мс)", "QtMaxLabel");
    QtMaxLabel->move(8, 92);
    QtMaxEdit = qtThresholdEdit(QtPanel, "QtMaxEdit");
    QtMaxEdit->setGeometry(140, 89, 50, 21);
    QtMinLabel = MakeQuantLabel(QtPanel, "Порог короткого QT (мс)", "QtMinLabel");
    QtMinLabel->move(8, 116);
    QtMinEdit = qtThresholdEdit(QtPanel, "QtMinEdit");
    QtMinEdit->setGeometry(140, 113, 50, 21);
    AxisXLabel = MakeQuantLabel(QtPanel, "Ось X", "AxisXLabel");
    AxisXLabel->move(8, 92);
    AxisXCombo = new QComboBox(QtPanel);
    AxisXCombo->setObjectName(QStringLiteral("AxisXCombo"));
    AxisXCombo->setGeometry(43, 89, 145, 21);
    AxisYLabel = MakeQuantLabel(QtPanel, "Ось Y", "AxisYLabel");
    AxisYLabel->move(8, 116);
    AxisYCombo = new QComboBox(QtPanel);
    AxisYCombo->setObjectName(QStringLiteral("AxisYCombo"));
    AxisYCombo->setGeometry(43, 113, 145, 21);
    for (QComboBox* combo : { AxisXCombo, AxisYCombo }) {
        combo->setMaxVisibleItems(10);
        for (const TCorrParam& param : QtCorrParams())
            combo->addItem(ShortHint(QString::fromUtf8(param.Hint)));
        combo->setCurrentIndex(-1);
    }

    VisualLabel = MakeQuantLabel(TrendsPanel, "Отображение трендов", "VisualLabel");
    VisualLabel->move(8, 22);
    VisualCombo = new QComboBox(TrendsPanel);
    VisualCombo->setObjectName(QStringLiteral("VisualCombo"));
    VisualCombo->addItems({ QStringLiteral("Показать все тренды QT"), QStringLiteral("Корригированные хар-ки QT"),
        QStringLiteral("Некорригированные хар-ки QT") });
    VisualCombo->setCurrentIndex(1);
    VisualCombo->setGeometry(8, 38, 180, 21);
    const TTrendParamControls trends = MakeQuantTrendParams(TrendsPanel, 40);
    MeanLabel = trends.MeanLabel;
    SecsLabel = trends.SecsLabel;
    MeanCombo = trends.MeanCombo;
    MeanEdit = trends.MeanEdit;
    ScaleLabel = trends.ScaleLabel;
    ScaleSlider = trends.ScaleSlider;
    FixHrtCheck = trends.FixHrtCheck;

    const TQuantReportControls diagrams = MakeQuantReportControls(RegressPanel, "RegressList", "AddRegressButton",
        "Добавить диаграмму в отчет|", "DelRegressButton", "Удалить диаграмму из отчета|");
    RegressList = diagrams.List;
    AddRegressButton = diagrams.Add;
    DelRegressButton = diagrams.Del;
    const TQuantReportControls quanta = MakeQuantReportControls(ReportPanel, "ReportList", "AddQuantButton",
        "Добавить квант в отчет|", "DelQuantButton", "Удалить квант из отчета|");
    ReportList = quanta.List;
    AddQuantButton = quanta.Add;
    DelQuantButton = quanta.Del;
    // Enabled once a study with beats is shown.
    AddQuantButton->setEnabled(false);
    AddRegressButton->setEnabled(false);

    DetailsGrid = MakeQuantTextGrid(DetailsPanel, 11, 2, "DetailsGrid", 12);
    DetailsGrid->horizontalHeader()->hide();
    DetailsGrid->setShowGrid(false);
    DetailsGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DetailsGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DetailsGrid->setGeometry(8, 22, 180, 11 * 12 + 4);
    const char* const details[] = { "Среднее значение QTc", "Эпизоды длинного QT", "    Всего эпизодов",
        "    Продолжительность", "    % в сутки", "    Максимальный QTc", "Эпизоды короткого QT", "    Всего эпизодов",
        "    Продолжительность", "    % в сутки", "    Минимальный QTc" };
    for (int row = 0; row < 11; ++row)
        SetQuantGridRow(DetailsGrid, row, { QString::fromUtf8(details[row]) });

    SetConsoleFonts({ QtPanel, TrendsPanel, RegressPanel, ReportPanel, DetailsPanel }, plain);

    // The statistics show each caption and value (a duration at most "00:00:00") whole at the font
    // in use: the column is as wide as the longest caption needs.
    DetailsGrid->setColumnWidth(1, std::max(52, CellWidthNeeded(DetailsGrid, QStringLiteral("00:00:00"))));
    QString longest;
    for (const char* caption : details)
        if (CellWidthNeeded(DetailsGrid, QString::fromUtf8(caption)) > CellWidthNeeded(DetailsGrid, longest))
            longest = QString::fromUtf8(caption);
    FitControlColumn(16 + TableWidthNeeded(DetailsGrid, { longest }) + DetailsGrid->columnWidth(1));

    TabSet = new TTabbedSet(this);
    TabSet->setObjectName(QStringLiteral("TabSet"));
    TabSet->SetTabList({ QStringLiteral("Тренды характеристик QT"), QStringLiteral("Значимая динамика QT"),
        QStringLiteral("Визуализация квантов QT"), QStringLiteral("Корреляционный анализ") });
    HangTabsUnderView(TabSet, plain);
    connect(TabSet, &TTabbedSet::OnClick, this, [this] { TabSetChange(); });
}

void TQtFrame::buildViews()
{
    MakeQuantHeader(*this,
        { "Тренды ЧСС и характеристик интервала QT", "TrendsLabel", "Характеристики интервала QT в текущем кванте",
            "Корреляция и регрессия характеристик интервала QT" },
        TrendsLabel, QuantsLabel, CorrLabel, MeansTitle, MeansLabel);
    TrendGrid = MakeQuantTrendGrid(*this);

    EpisodeGrid = MakeQuantTextGrid(ViewPanel, 0, 9, kQtEpisGridName, 17);
    EpisodeGrid->setHorizontalHeaderLabels(
        { QStringLiteral("№ эпизода"), QStringLiteral("Динамика интервала QT"), QStringLiteral("Начало эпизода"),
            QStringLiteral("Продолжительность"), QStringLiteral("Экстремум"), QStringLiteral("ЧСС, уд/мин"),
            QStringLiteral("QT, мс"), QStringLiteral("QTc, мс"), QStringLiteral("Включить в отчет") });
    for (int column = 0; column < 9; ++column)
        EpisodeGrid->setColumnWidth(column, kQtEpisodeWidths[static_cast<std::size_t>(column)]);
    FitColumnsToHeaderTexts(EpisodeGrid);
    EpisodeGrid->hide();

    buildQuantPanel();

    CorrPanel = MakeQuantCorrPanel(*this, CorrGrid);
    ScrollPanel = MakeQuantScrollPanel(*this, ScrollBar);
    StackQuantViews(*this, views());
}

TQuantFrameViews TQtFrame::views() const
{
    return { TrendGrid, ScrollPanel, EpisodeGrid, QuantPanel, QuantGrid, CorrPanel, CorrGrid, TrendsLabel, QuantsLabel,
        CorrLabel, MeansTitle, MeansLabel };
}

void TQtFrame::buildQuantPanel()
{
    QuantPanel = new QWidget(ViewPanel);
    QuantPanel->setObjectName(QStringLiteral("QuantPanel"));
    QuantPaint = new TPaintBox(QStringLiteral("QuantPaint"), QuantPanel);
    QuantPaint->Paint = [this](QPainter& painter) {
        PaintQuantView(painter, QuantPaint, m_quantView.get(), palette().color(QPalette::Base));
    };
    QuantPaint->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(QuantPaint, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { QuantPopup->exec(QuantPaint->mapToGlobal(at)); });

    PlayPanel = new QWidget(QuantPanel);
    PlayPanel->setObjectName(QStringLiteral("PlayPanel"));
    PlayPanel->setFixedWidth(310);
    PlayPanel->installEventFilter(this);
    m_playerControls = MakeQuantPlayerControls(
        PlayPanel, "Выделить в окне ЭКГ текущий квант", "Выделить в окне ЭКГ усредняемые комплексы");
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
    SelQuantCheck->move(8, 60);
    SelCompCheck->move(8, 78);
    connect(StopButton, &QToolButton::clicked, this, [this] { StopButtonClick(); });
    ShowMarkCheck = new QCheckBox(QStringLiteral("Показать разметку интервала QT"), PlayPanel);
    ShowMarkCheck->setObjectName(QStringLiteral("ShowMarkCheck"));
    ShowMarkCheck->move(8, 96);

    QuantGrid = MakeQuantTextGrid(PlayPanel, 0, 2, "QuantGrid", 13);
    QuantGrid->setHorizontalHeaderLabels({ QStringLiteral("Параметр"), QStringLiteral("Значение") });
    QuantGrid->setColumnWidth(0, 170);
    QuantGrid->horizontalHeader()->setStretchLastSection(true);
    const char* const rows[] = { "Позиция", "Усреднение", "Качество", "Средний RR", "Длительность QRS",
        "Характеристики интервала QT", "     Интервал QT", "     Интервал RT", "     Интервал JT", "     Интервал QTm",
        "     Интервал RTm", "Корригированные характеристики интервала QT", "     Интервал QTc", "     Интервал RTc",
        "     Интервал JTc", "     Интервал QTmc", "     Интервал RTmc" };
    QuantGrid->setRowCount(static_cast<int>(std::size(rows)));
    for (int row = 0; row < QuantGrid->rowCount(); ++row)
        SetQuantGridRow(QuantGrid, row, { QString::fromUtf8(rows[row]) });

    auto* quant = new QHBoxLayout(QuantPanel);
    quant->setContentsMargins(0, 0, 0, 0);
    quant->setSpacing(0);
    quant->addWidget(QuantPaint, 1);
    quant->addWidget(PlayPanel);
    QuantPanel->hide();
}

void TQtFrame::buildMenus()
{
    TrendPopup = new QMenu(this);
    TrendPopup->setObjectName(QStringLiteral("TrendPopup"));
    QuantPopup = new QMenu(this);
    QuantPopup->setObjectName(QStringLiteral("QuantPopup"));
    QuantPopupView3D = QuantPopup->addAction(QStringLiteral("Просмотр в 3D виде"));
    QuantPopupView3D->setCheckable(true);
    connect(QuantPopupView3D, &QAction::triggered, this, [this] {
        if (m_quantView) {
            m_quantView->ShowImages = QuantPopupView3D->isChecked();
            m_quantView->NeedsRedraw = true;
        }
        UpdateQuantum();
    });
    QuantPopupGoto = QuantPopup->addAction(QStringLiteral("Показать текущий квант"));
    connect(QuantPopupGoto, &QAction::triggered, this, [this] { ShowCurrentQuantClick(); });
    QuantPopupAddReport = QuantPopup->addAction(QStringLiteral("Добавить в отчет..."));
    connect(QuantPopup, &QMenu::aboutToShow, this, [this] {
        QuantPopupView3D->setEnabled(m_state.HasQuanta());
        QuantPopupGoto->setEnabled(m_study.Results->QtQuantAt(Position()) != nullptr);
        QuantPopupAddReport->setEnabled(AddQuantButton->isEnabled());
    });
    RegressPopup = new QMenu(this);
    RegressPopup->setObjectName(QStringLiteral("RegressPopup"));
    RegressPopupAxisX = RegressPopup->addMenu(QStringLiteral("Ось X"));
    RegressPopupAxisY = RegressPopup->addMenu(QStringLiteral("Ось Y"));
    for (QMenu* menu : { RegressPopupAxisX, RegressPopupAxisY }) {
        int id = 0;
        for (const TCorrParam& param : QtCorrParams()) {
            QAction* action = menu->addAction(LongHint(QString::fromUtf8(param.Hint)));
            action->setData(id++);
        }
    }
}

QList<TCollapsePanel*> TQtFrame::CollapsiblePanels() const
{
    return { QtPanel, TrendsPanel, RegressPanel, ReportPanel, DetailsPanel };
}

const TTrendDesc* TQtFrame::Trend(int kind) const
{
    return m_painters.Series(kind);
}

// ---- the page protocol ---------------------------------------------------------------------------

void TQtFrame::readControls()
{
    TQtControls stored;
    if (!stored.Read(m_context.Store))
        return;
    SetControlValueSilently(FixHrtCheck, stored.FixHrtCheck ? 1 : 0);
    SetControlValueSilently(MeanCombo, stored.MeanCombo);
    SetControlValueSilently(MeanEdit, stored.MeanEdit);
    SetControlValueSilently(ScaleSlider, stored.ScaleSlider);
    SetControlValueSilently(ShowMarkCheck, stored.ShowMarkCheck ? 1 : 0);
    SetControlValueSilently(PlaySlider, stored.PlaySlider);
    SetControlValueSilently(AxisXCombo, stored.AxisX);
    SetControlValueSilently(AxisYCombo, stored.AxisY);
    SetControlValueSilently(VisualCombo, stored.VisualCombo);
    QuantPopupView3D->setChecked(stored.QuantView3D);
}

TQtControls TQtFrame::currentControls() const
{
    TQtControls c;
    c.FixHrtCheck = FixHrtCheck->isChecked();
    c.MeanCombo = MeanCombo->currentIndex();
    c.MeanEdit = static_cast<std::int32_t>(MeanEdit->GetValue());
    c.ScaleSlider = ScaleSlider->value();
    c.ShowMarkCheck = ShowMarkCheck->isChecked();
    c.PlaySlider = PlaySlider->value();
    c.AxisX = AxisXCombo->currentIndex();
    c.AxisY = AxisYCombo->currentIndex();
    c.VisualCombo = VisualCombo->currentIndex();
    c.QuantView3D = QuantPopupView3D->isChecked();
    return c;
}

void TQtFrame::Initialize()
{
    readControls();
    m_painters.TimeBase = m_study.TimeBase();
    m_painters.Create(m_context.Colors, 1, kQtTrendMaxMs,
        [this](int index, int kind, TAtomItem& item) { QuantTrendValue(index, kind, item); });
    m_trendTab->ShowEveryRow();

    ReadQuantGridWidths(EpisodeGrid, m_context.Store, kQtEpisGridName, kQtEpisodeWidths);

    ScrollPanel->setFixedHeight(ScrollBar->sizeHint().height());
    TrendGrid->SetDefaultRowHeight(ScaleSlider->value());
    for (TCollapsePanel* panel : CollapsiblePanels())
        panel->SetQuickCollapse(true);
    m_quantView = std::make_unique<TQuantView>(render::TScreenInfo {}, &m_context.Colors);
    m_quantView->ShowImages = QuantPopupView3D->isChecked();
    m_quantView->NeedsRedraw = true;
    ApplyColors(nullptr);
    PlaySliderChange();
}

void TQtFrame::RestoreLayout()
{
    QtPanelResize();
    TrendsPanelResize();
    RegressPanelResize();
    ReportPanelResize();
    DetailsPanelResize();
    ViewPanelResize();
    ScrollPanelResize();
    ScaleSliderChange();
    for (TCollapsePanel* panel : CollapsiblePanels())
        panel->SetQuickCollapse(false);
}

void TQtFrame::SaveState()
{
    StopButtonClick();
    currentControls().Write(m_context.Store);
    WriteQuantGridWidths(EpisodeGrid, m_context.Store, kQtEpisGridName);
    m_painters.Free();
    m_quantView.reset();
}

void TQtFrame::ApplyColors(TTabSheet*)
{
    m_trendTab->ApplyColors(m_context.Colors.Color(kQtTrendColor), m_context.Colors.Color(kQtMeansColor));
    if (m_quantView)
        ApplyQuantViewSettings(*m_quantView, m_context.Settings);
    QuantPaint->update();
    if (m_corrTab)
        m_corrTab->ApplyColors();
}

void TQtFrame::Update()
{
    {
        const QSignalBlocker quiet(TabSet);
        TabSet->SetTabIndex(0);
    }
    TabSetChange();
    resetEpisodeSelection();
    SetControlValueSilently(ScrollBar, 0);

    m_painters.TimeBase = m_study.TimeBase();
    m_state.Update();
    const bool beats = m_state.HasBeats;
    for (QWidget* control : { static_cast<QWidget*>(VisualCombo), static_cast<QWidget*>(MeanCombo),
             static_cast<QWidget*>(ScaleSlider), static_cast<QWidget*>(FixHrtCheck), static_cast<QWidget*>(LeadsCheck),
             static_cast<QWidget*>(ReportList), static_cast<QWidget*>(RegressList),
             static_cast<QWidget*>(AddQuantButton), static_cast<QWidget*>(AddRegressButton),
             static_cast<QWidget*>(RewindButton), static_cast<QWidget*>(PrevButton), static_cast<QWidget*>(StopButton),
             static_cast<QWidget*>(NextButton), static_cast<QWidget*>(ForwardButton), static_cast<QWidget*>(PlaySlider),
             static_cast<QWidget*>(ShowMarkCheck), static_cast<QWidget*>(SelQuantCheck),
             static_cast<QWidget*>(SelCompCheck) })
        control->setEnabled(beats);
    MeanEdit->setEnabled(beats && MeanCombo->currentIndex() == qmCustom);
    if (beats) {
        FillReportList();
        FillRegressList();
    } else {
        ReportList->clear();
        RegressList->clear();
        for (QWidget* control : { static_cast<QWidget*>(DelQuantButton), static_cast<QWidget*>(DelRegressButton),
                 static_cast<QWidget*>(ScrollBar) })
            control->setEnabled(false);
        if (m_quantView) {
            m_quantView->Quantum = nullptr;
            m_quantView->NeedsRedraw = true;
        }
    }
    {
        const QSignalBlocker quiet(LeadsCheck);
        for (int i = 0; i < 3; ++i) {
            const TQtPageState::TLeadItem& lead = m_state.Leads[static_cast<std::size_t>(i)];
            QListWidgetItem* item = LeadsCheck->item(i);
            item->setCheckState(lead.Checked ? Qt::Checked : Qt::Unchecked);
            item->setFlags(lead.Enabled ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags);
        }
    }
    SetControlValueSilently(QtMaxEdit, m_state.QtMaxShown);
    SetControlValueSilently(QtMinEdit, m_state.QtMinShown);
    if (m_quantView)
        ResetQuantView(*m_quantView, m_study);
    if (Active())
        Rebuild();
    else
        MarkForRebuild();
    TrendGrid->SetCurrentRow(TrendGrid->FixedRows());
}

void TQtFrame::Rebuild()
{
    TRecognize& results = *m_study.Results;
    if (hasBeats() && results.QtDirty) {
        AnalyzeUnderWaitCursor([&results] { results.AnalyzeQt(); });
        if (Closures.OnQtChanged)
            Closures.OnQtChanged(this);
    }
    ComputeTrends();
    FillEpisodeGrid();
    if (ActiveTab == 3)
        RebuildCorrelation();
    else
        CorrDirty = true;
    UpdateQuantum();
}

void TQtFrame::PositionChanged()
{
    m_trendTab->FollowPosition();
    if (Active()) {
        TrendGrid->viewport()->repaint();
        UpdateQuantum();
        ReportList->setCurrentRow(-1);
    }
}

void TQtFrame::ActiveChanged()
{
    if (Active())
        PositionChanged();
    else if (PlayTimer->IsActive())
        StopButtonClick();
}

bool TQtFrame::hasBeats() const
{
    return m_study.Results->Complexes.Count() > 0;
}
