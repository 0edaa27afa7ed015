/*
 * Builds the QT page on top of the common quantum frame and joins its controls to the study's QT
 * results. The constructor creates consoles, views and menus and then connects them; Initialize
 * restores the stored controls and creates the painters and the quantum view; Update loads the
 * controls from the study through m_state. Edited thresholds go through TQtEpisodes, which rescans
 * the episodes, and the page then tells its owner and rebuilds itself or marks itself for a later
 * rebuild. Controls loaded from code are set silently, so that their handlers react to the user
 * alone.
 */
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
#include "widgets/pagepieces/qtvocab.h"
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

// Serves both as the grid's object name and as the key under which its column widths are read, so
// a change loses the stored widths.
constexpr const char* kQtEpisGridName = "QtEpisGrid";
constexpr int kQtTrendMaxMs = 800;

TNumericEdit* qtThresholdEdit(QWidget* parent, const char* name)
{
    auto* edit = new TNumericEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // Whole milliseconds from 0 to 2000; TQtEpisodes::Typed takes 0 as switched off.
    edit->SetMinValue(0);
    edit->SetMaxValue(2000);
    edit->SetIncrement(1);
    edit->SetShowZero(false);
    return edit;
}

// One width for each of the table's nine columns, used when the grid is built and handed on when
// the stored widths are read.
const std::vector<int> kQtEpisodeWidths = { 60, 200, 110, 100, 110, 80, 80, 80, 80 };

} // namespace

TQtFrame::TQtFrame(const TPageContext& context, QWidget* parent, TOptions options)
    : TQuantFrame(context, parent, std::move(options),
        { .Name = "QtFrame",
            .EpisodeGridName = kQtEpisGridName,
            .TrendTitles = QtTrendTitles(),
            .ReportKind = TQuantReportList::TKind::Quanta,
            .CorrPage = TCorrPage::Qt,
            .Analyze = &TRecognize::AnalyzeQt,
            .Analyzed = &TPageClosures::OnQtChanged,
            .AxisXTip = "Выбрать характеристики для отображения по оси X",
            .AxisYTip = "Выбрать характеристики для отображения по оси Y",
            .SwapTip = "Поменять местами характеристики для оси X и оси Y",
            .SelQuantHint = "Выделить в окне ЭКГ текущий квант",
            .SelCompHint = "Выделить в окне ЭКГ усредняемые комплексы" })
    , m_state(context.Study)
{
    // The order matters: the menus read the report button and the axis menus, the tabs connect to
    // grids built before them, and FocusControl needs the trend grid. Running this here, after the
    // base is constructed, lets virtual calls reach this class's overrides.
    buildControls();
    buildViews("Тренды ЧСС и характеристик интервала QT", "TrendsLabel", "Характеристики интервала QT в текущем кванте",
        "Корреляция и регрессия характеристик интервала QT");
    buildMenus();
    // Connected after buildControls has chosen the initial entry, so that choice does not run the
    // handler.
    connect(VisualCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { VisualComboChange(); });
    connectEpisodeTab();
    QuantumTab().PlayTimer = makeTimer();
    FocusTimer = makeTimer();
    FocusControl = TrendsTab().TrendGrid;
    connectQuantTab();
    finishBuilding();
}

TQtFrame::~TQtFrame()
{
    // Stopped before the members go, so no tick can reach a page being destroyed.
    FocusTimer->Stop();
}

void TQtFrame::buildControls()
{
    auto& trends = TrendsTab();
    auto& correlation = CorrelationTab();
    const QFont plain = plainControlFont();
    QtPanel = AddConsole("QtPanel", QStringLiteral("Характеристики QT"), 141);
    trends.TrendsPanel = AddConsole("TrendsPanel", QStringLiteral("Параметры"), 140);
    correlation.Regress.Panel = AddConsole("RegressPanel", QStringLiteral("Отчет"), 100);
    QuantumTab().Report.Panel = AddConsole("ReportPanel", QStringLiteral("Отчет"), 100);
    DetailsPanel = AddConsole("DetailsPanel", QStringLiteral("Статистика"), 180);
    // Comes after the last AddConsole, when the set of five consoles is complete.
    FinishConsoles();

    QLabel* leadsLabel = MakeQuantLabel(QtPanel, "Анализ QT по отведениям", "LeadsLabel");
    leadsLabel->move(8, 22);
    LeadsCheck = new QListWidget(QtPanel);
    LeadsCheck->setObjectName(QStringLiteral("LeadsCheck"));
    LeadsCheck->setGeometry(8, 38, 180, 46);
    for (const char* lead : { "Отведение № 1 (канал X)", "Отведение № 2 (канал Y)", "Отведение № 3 (канал Z)" }) {
        auto* item = new QListWidgetItem(QString::fromUtf8(lead), LeadsCheck);
        // Checkable but not selectable: a click changes the check mark and leaves no highlighted
        // row.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // A starting state; Update replaces it with the study's leads.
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
    // The axis lists follow the order of QtCorrParams, and the stored controls keep an axis by its
    // index there. Reordering the parameters would make stored choices point to other ones.
    QStringList axes;
    for (const TCorrParam& param : QtCorrParams())
        axes << ShortHint(QString::fromUtf8(param.Hint));
    correlation.BuildAxisCombos(QtPanel, 89, 113, axes, false);

    QLabel* visualLabel = MakeQuantLabel(trends.TrendsPanel, "Отображение трендов", "VisualLabel");
    visualLabel->move(8, 22);
    VisualCombo = new QComboBox(trends.TrendsPanel);
    VisualCombo->setObjectName(QStringLiteral("VisualCombo"));
    VisualCombo->addItems({ QStringLiteral("Показать все тренды QT"), QStringLiteral("Корригированные хар-ки QT"),
        QStringLiteral("Некорригированные хар-ки QT") });
    // The corrected characteristics are the default; readControls replaces it when stored controls
    // exist.
    VisualCombo->setCurrentIndex(1);
    VisualCombo->setGeometry(8, 38, 180, 21);
    trends.BuildParams(40);
    buildReportLists("AddQuantButton", "Добавить квант в отчет|", "DelQuantButton", "Удалить квант из отчета|");

    // The 11 rows must equal TQtEpisodes::DetailRows, as the episodes tab addresses them by its
    // row constants.
    EpisodesTab().DetailsGrid = MakeQuantTextGrid(DetailsPanel, 11, 2, "DetailsGrid", 12);
    EpisodesTab().DetailsGrid->horizontalHeader()->hide();
    EpisodesTab().DetailsGrid->setShowGrid(false);
    EpisodesTab().DetailsGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EpisodesTab().DetailsGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A first size of 136 pixels in height; TQtEpisodesTab::Connect resizes the grid and fits it
    // to the font.
    EpisodesTab().DetailsGrid->setGeometry(8, 22, 180, 11 * 12 + 4);
    // The order is fixed by the constants of TQtEpisodes: the sections in rows 1 and 6, their
    // counts in 2 and 7, the extremes in 5 and 10. A caption moved here would stand beside another
    // row's value.
    const char* const details[] = { "Среднее значение QTc", "Эпизоды длинного QT", "    Всего эпизодов",
        "    Продолжительность", "    % в сутки", "    Максимальный QTc", "Эпизоды короткого QT", "    Всего эпизодов",
        "    Продолжительность", "    % в сутки", "    Минимальный QTc" };
    for (int row = 0; row < 11; ++row)
        SetQuantGridRow(EpisodesTab().DetailsGrid, row, { QString::fromUtf8(details[row]) });

    // Set before the widths below are measured, which depend on the font in use.
    SetConsoleFonts(
        { QtPanel, trends.TrendsPanel, correlation.Regress.Panel, QuantumTab().Report.Panel, DetailsPanel }, plain);

    // The statistics show each caption and value (a duration at most "00:00:00") whole at the font
    // in use: the column is as wide as the longest caption needs.
    EpisodesTab().DetailsGrid->setColumnWidth(
        1, std::max(52, CellWidthNeeded(EpisodesTab().DetailsGrid, QStringLiteral("00:00:00"))));
    // Captions are compared by their width in pixels, since in a proportional font the one with
    // most characters need not be the widest.
    QString longest;
    for (const char* caption : details)
        if (CellWidthNeeded(EpisodesTab().DetailsGrid, QString::fromUtf8(caption))
            > CellWidthNeeded(EpisodesTab().DetailsGrid, longest))
            longest = QString::fromUtf8(caption);
    // The 16 pixels are the grid's left offset of 8 and as much again on the right.
    FitControlColumn(
        16 + TableWidthNeeded(EpisodesTab().DetailsGrid, { longest }) + EpisodesTab().DetailsGrid->columnWidth(1));

    buildTabSet(plain);
}

void TQtFrame::buildEpisodeView()
{
    // Starts without rows; the episodes tab adds them in Fill. The headers must keep the order of
    // the cells from TQtEpisodes::GridRow, with the report flag in column 8.
    EpisodeGrid = MakeQuantTextGrid(ViewPanel, 0, 9, kQtEpisGridName, 17);
    EpisodeGrid->setHorizontalHeaderLabels(
        { QStringLiteral("№ эпизода"), QStringLiteral("Динамика интервала QT"), QStringLiteral("Начало эпизода"),
            QStringLiteral("Продолжительность"), QStringLiteral("Экстремум"), QStringLiteral("ЧСС, уд/мин"),
            QStringLiteral("QT, мс"), QStringLiteral("QTc, мс"), QStringLiteral("Включить в отчет") });
    for (int column = 0; column < 9; ++column)
        EpisodeGrid->setColumnWidth(column, kQtEpisodeWidths[static_cast<std::size_t>(column)]);
    // Runs after the fixed widths are set, because it adjusts them to the header texts in the
    // current font.
    FitColumnsToHeaderTexts(EpisodeGrid);
    EpisodeGrid->hide();
}

TQuantSubPages TQtFrame::DescribeSubPages()
{
    TQuantSubPages pages
        = standardSubPages("Тренды характеристик QT", "Значимая динамика QT", "Визуализация квантов QT");
    // The statistics console belongs to the episodes page; the other pages keep what
    // standardSubPages gave them.
    pages[QuantEpisodesPage].Consoles = { DetailsPanel };
    return pages;
}

QWidget* TQtFrame::buildQuantPicture()
{
    // The same paint box is held by the frame, by the quantum tab and, through the return value,
    // by the caller that places it.
    QuantPaint = new TPaintBox(QStringLiteral("QuantPaint"), QuantumTab().QuantPanel);
    QuantumTab().Paint = QuantPaint;
    return QuantPaint;
}

void TQtFrame::buildPlayControls()
{
    auto& quantum = QuantumTab();
    // The three check boxes stand 18 pixels apart, at 60, 78 and 96, the last being this page's
    // own.
    quantum.PlayerControls.SelQuantCheck->move(8, 60);
    quantum.PlayerControls.SelCompCheck->move(8, 78);
    ShowMarkCheck = new QCheckBox(QStringLiteral("Показать разметку интервала QT"), quantum.PlayPanel);
    ShowMarkCheck->setObjectName(QStringLiteral("ShowMarkCheck"));
    ShowMarkCheck->move(8, 96);

    quantum.QuantGrid = MakeQuantTextGrid(quantum.PlayPanel, 0, 2, "QuantGrid", 13);
    quantum.QuantGrid->setHorizontalHeaderLabels({ QStringLiteral("Параметр"), QStringLiteral("Значение") });
    quantum.QuantGrid->setColumnWidth(0, 170);
    quantum.QuantGrid->horizontalHeader()->setStretchLastSection(true);
    const char* const rows[] = { "Позиция", "Усреднение", "Качество", "Средний RR", "Длительность QRS",
        "Характеристики интервала QT", "     Интервал QT", "     Интервал RT", "     Интервал JT", "     Интервал QTm",
        "     Интервал RTm", "Корригированные характеристики интервала QT", "     Интервал QTc", "     Интервал RTc",
        "     Интервал JTc", "     Интервал QTmc", "     Интервал RTmc" };
    // Taken from the array, so a caption added above gets its row without another change.
    quantum.QuantGrid->setRowCount(static_cast<int>(std::size(rows)));
    for (int row = 0; row < quantum.QuantGrid->rowCount(); ++row)
        SetQuantGridRow(quantum.QuantGrid, row, { QString::fromUtf8(rows[row]) });
}

void TQtFrame::buildMenus()
{
    // Creates the popups that the rest of this method adds items to.
    buildPopups();
    QMenu* quantPopup = QuantumTab().QuantPopup;
    QuantPopupView3D = quantPopup->addAction(QStringLiteral("Просмотр в 3D виде"));
    QuantPopupView3D->setCheckable(true);
    connect(QuantPopupView3D, &QAction::triggered, this, [this] {
        // Before Initialize there is no view; the check mark alone then keeps the choice, and
        // Initialize copies it into the new view.
        if (QuantumTab().View) {
            QuantumTab().View->ShowImages = QuantPopupView3D->isChecked();
            // A changed mode alone does not mark the picture as outdated, so the flag is set
            // before UpdateQuantum.
            QuantumTab().View->NeedsRedraw = true;
        }
        UpdateQuantum();
    });
    QuantPopupGoto = quantPopup->addAction(QStringLiteral("Показать текущий квант"));
    connect(QuantPopupGoto, &QAction::triggered, this, [this] { ShowCurrentQuantClick(); });
    QuantPopupAddReport = quantPopup->addAction(QStringLiteral("Добавить в отчет..."));
    // The states are worked out as the menu opens, so nothing has to keep them up to date while
    // the position moves. Adding to the report follows the state of the console's button.
    connect(quantPopup, &QMenu::aboutToShow, this, [this] {
        QuantPopupView3D->setEnabled(m_state.HasQuanta());
        QuantPopupGoto->setEnabled(m_study.Results->QtQuantAt(Position()) != nullptr);
        QuantPopupAddReport->setEnabled(QuantumTab().Report.Add->isEnabled());
    });
    for (QMenu* menu : { CorrelationTab().AxisX.Menu, CorrelationTab().AxisY.Menu }) {
        // Numbered from 0 anew for each menu, so an action's data is the parameter's index and
        // equals its index in the axis combo. The menu shows the long part of the hint, the combo
        // the short one.
        int id = 0;
        for (const TCorrParam& param : QtCorrParams()) {
            QAction* action = menu->addAction(LongHint(QString::fromUtf8(param.Hint)));
            action->setData(id++);
        }
    }
}

QList<TCollapsePanel*> TQtFrame::CollapsiblePanels() const
{
    // The same five consoles that buildControls adds; a new one has to be entered in both places.
    return { QtPanel, TrendsTab().TrendsPanel, CorrelationTab().Regress.Panel, QuantumTab().Report.Panel,
        DetailsPanel };
}

// ---- the page protocol ---------------------------------------------------------------------------

void TQtFrame::readControls()
{
    TQtControls stored;
    // When nothing can be read, the controls keep the state they were built with.
    if (!stored.Read(m_context.Store))
        return;
    // Initialize calls this before the painters and the quantum view exist, so the values go in
    // without running the handlers that would use them.
    showStoredControls(stored, QuantPopupView3D);
    SetControlValueSilently(ShowMarkCheck, stored.ShowMarkCheck ? 1 : 0);
    SetControlValueSilently(CorrelationTab().AxisX.Combo, stored.AxisX);
    SetControlValueSilently(CorrelationTab().AxisY.Combo, stored.AxisY);
    SetControlValueSilently(VisualCombo, stored.VisualCombo);
}

TQtControls TQtFrame::currentControls() const
{
    // The counterpart of readControls: a control entered in one of them needs its line in the
    // other, or its state is lost between sessions.
    TQtControls shown;
    takeShownControls(shown, QuantPopupView3D);
    shown.ShowMarkCheck = ShowMarkCheck->isChecked();
    shown.AxisX = CorrelationTab().AxisX.Combo->currentIndex();
    shown.AxisY = CorrelationTab().AxisY.Combo->currentIndex();
    shown.VisualCombo = VisualCombo->currentIndex();
    return shown;
}

void TQtFrame::Initialize()
{
    // First, because the view below takes its 3D mode from the restored check mark.
    readControls();
    createPainters(
        1, kQtTrendMaxMs, [this](int index, int kind, TAtomItem& item) { QuantTrendValue(index, kind, item); });
    TrendsTab().Grid().ShowEveryRow();

    ReadQuantGridWidths(EpisodeGrid, m_context.Store, kQtEpisGridName, kQtEpisodeWidths);

    prepareLayout();
    QuantumTab().View = std::make_unique<TQuantView>(render::TScreenInfo {}, &m_context.Colors);
    QuantumTab().View->ShowImages = QuantPopupView3D->isChecked();
    QuantumTab().View->NeedsRedraw = true;
    // After the view and the painters are created, so that the colours reach them too.
    ApplyColors(nullptr);
    // Runs the slider's handler once by hand, so that what depends on the slider agrees with its
    // restored value.
    QuantumTab().PlaySliderChange();
}

void TQtFrame::writeControls()
{
    currentControls().Write(m_context.Store);
}

void TQtFrame::Update()
{
    // A newly loaded study starts from the first tab, the first episode and the top of the trends.
    showFirstTab();
    EpisodesTab().Reset();
    SetControlValueSilently(TrendsTab().ScrollBar, 0);

    TrendsTab().Painters().TimeBase = m_study.TimeBase();
    // Must precede the reads below: HasBeats, the leads and the shown thresholds all come from
    // this refresh.
    m_state.Update();
    const bool beats = m_state.HasBeats;
    enableForStudy(beats, { VisualCombo, LeadsCheck, ShowMarkCheck });
    {
        // Setting a check state or flags makes the list signal a changed item, as if the user had
        // clicked the lead.
        const QSignalBlocker quiet(LeadsCheck);
        for (int i = 0; i < 3; ++i) {
            const TQtPageState::TLeadItem& lead = m_state.Leads[static_cast<std::size_t>(i)];
            QListWidgetItem* item = LeadsCheck->item(i);
            item->setCheckState(lead.Checked ? Qt::Checked : Qt::Unchecked);
            // A lead that is not enabled loses all flags: it is greyed and cannot be checked.
            item->setFlags(lead.Enabled ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags);
        }
    }
    // Set silently for the sake of the pair: a handler running after the first edit would combine
    // the new long threshold with the former short one, store both and rescan the episodes.
    SetControlValueSilently(QtMaxEdit, m_state.QtMaxShown);
    SetControlValueSilently(QtMinEdit, m_state.QtMinShown);
    // Last, when the controls show the new study.
    finishUpdate();
}

bool TQtFrame::analysisDirty() const
{
    return m_study.Results->QtDirty;
}

int TQtFrame::quantCount() const
{
    return m_study.Results->QtQuants.Count();
}

double TQtFrame::corrUnitsPerMv() const
{
    return 1.0;
}

std::optional<TQuantSpan> TQtFrame::currentQuantSpan() const
{
    const TRecognize& results = *m_study.Results;
    const QTQuant* quant = results.QtQuantAt(Position());
    // No quantum lies at the current position, so there is no span to mark.
    if (quant == nullptr)
        return std::nullopt;
    // The span is built from the quantum's own position, which may differ from the page's current
    // one.
    return QuantShowSpan(results.Complexes, quant->Position);
}

void TQtFrame::connectEpisodeTab()
{
    for (TNumericEdit* edit : { QtMaxEdit, QtMinEdit }) {
        connect(edit, &TNumericEdit::OnChange, this, [this] { QtLevelsEditChange(); });
        // The edit is captured by value, since the loop variable is gone when the signal comes.
        // The exit handler has to know which of the two is being left; the change handler reads
        // both.
        connect(edit, &TNumericEdit::OnExit, this, [this, edit] { QtLevelsEditExit(edit); });
    }
    m_episodesTab.Connect();
}

// ---- thresholds ----------------------------------------------------------------------------------

void TQtFrame::QtLevelsEditChange()
{
    // Runs at each change while the user types. With short 300, typing 450 into the long edit
    // passes through 4 and 45, which are refused as lying below 300, and 450 is the first value
    // stored.
    const std::optional<TQtEpisodes::TThresholds> typed
        = TQtEpisodes::Typed(QtMaxEdit->GetValue(), QtMinEdit->GetValue());
    // Apply returns false for thresholds already stored, so a repeated call neither marks the
    // study as modified nor rebuilds the page.
    if (!typed || !m_episodesTab.Episodes().Apply(*typed))
        return;
    // Both closures are optional and are called after the rescan, so whoever listens finds the new
    // episodes.
    if (Closures.OnModified)
        Closures.OnModified(this);
    if (Closures.OnQtChanged)
        Closures.OnQtChanged(this);
    // A page not on show puts the work off until it is needed.
    if (Active())
        Rebuild();
    else
        MarkForRebuild();
}

void TQtFrame::QtLevelsEditExit(TNumericEdit* edit)
{
    // With short 300, a long edit left at 200 gets 300; the short edit left at 300 beside a long
    // 200 gets 200.
    const std::int32_t kept = TQtEpisodes::OnLeaving(edit == QtMaxEdit, QtMaxEdit->GetValue(), QtMinEdit->GetValue());
    // Compared after truncation, so 440.7 is not rewritten. The value is set silently because the
    // change handler is called below anyway.
    if (kept != static_cast<std::int32_t>(edit->GetValue()))
        SetControlValueSilently(edit, kept);
    // Needed after a correction: the pair refused while typing is now in order and gets stored.
    // Without a correction it usually finds the thresholds stored already and does nothing.
    QtLevelsEditChange();
}

void TQtFrame::FillEpisodeGrid()
{
    // Refills the statistics together with the table, so the two agree.
    m_episodesTab.Fill();
}
