#include "pages/violations/vioframe.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusTipEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/controltimer.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/slider.h"
#include "widgets/controls/tabbedset.h"
#include "gui/hinttext.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/datapaths.h"
#include "foundation/settings.h"
#include "gui/paint/colormath.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/textfit.h"
#include "gui/paint/drawutils.h"
#include "widgets/pagepieces/headercounts.h"
#include "widgets/pagepieces/navstripview.h"
#include "widgets/pagepieces/thumbgridview.h"
#include "widgets/pagepieces/thumbpage.h"
#include "widgets/pagepieces/trendparams.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "widgets/pagepieces/resizehook.h"
#include "widgets/pagepieces/menuitem.h"
#include "render/small/smallview.h"
#include "render/strip/stripstudy.h"
#include "render/trend/trendview.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

namespace {

// What a drag of thumbnails carries; the kinds grid takes it with the corrections.
const QString kViolationsMime = QStringLiteral("application/x-holter-violations");
const QColor kDropColor(200, 230, 255);

constexpr std::string_view kDesktop = "Desktop";
constexpr std::string_view kViolateGrid = "ViolateGrid";
constexpr int kKindColumnWidth = 34;
constexpr int kTableRowHeight = 17;

// The episode mark: a small yellow flag on its pole.
QImage makeEpisodeMark()
{
    QImage mark(12, 12, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setPen(QColor(0, 0, 0));
    painter.drawLine(1, 0, 1, 11);
    painter.setBrush(QColor(255, 210, 0));
    painter.drawPolygon(QPolygon({ QPoint(2, 0), QPoint(11, 3), QPoint(2, 6) }));
    return mark;
}

// The pointer of a drag of thumbnails: an arrow over one event's sheet, or over a stack of them.
QPixmap makeDragCursor(int sheets)
{
    QPixmap cursor(32, 32);
    cursor.fill(Qt::transparent);
    QPainter painter(&cursor);
    painter.setPen(QColor(0, 0, 0));
    painter.setBrush(QColor(255, 255, 255));
    for (int sheet = sheets - 1; sheet >= 0; --sheet)
        painter.drawRect(12 + 3 * sheet, 14 + 3 * sheet, 12, 14);
    painter.drawPolygon(QPolygon(
        { QPoint(0, 0), QPoint(0, 15), QPoint(4, 11), QPoint(7, 17), QPoint(9, 16), QPoint(6, 10), QPoint(11, 10) }));
    return cursor;
}

QLabel* headerLabel(QWidget* parent, const QString& text, const char* name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The column widths of a table widget as the settings store keeps them.
class TTableWidths : public SettingsGrid
{
public:
    explicit TTableWidths(QTableWidget& grid)
        : m_grid(grid)
    {
    }
    int columnCount() const override { return m_grid.columnCount(); }
    int columnWidth(int column) const override { return m_grid.columnWidth(column); }
    void setColumnWidth(int column, int width) override { m_grid.setColumnWidth(column, width); }

private:
    QTableWidget& m_grid;
};

QTableWidget* makeTable(QWidget* parent, int rows, int columns, const char* name)
{
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setFrameShape(QFrame::NoFrame);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAttribute(Qt::WA_OpaquePaintEvent);
    return grid;
}

} // namespace

// The kinds grid's rows: short names and counts in the colours of their state.
class TVioFrame::TKindDelegate : public QStyledItemDelegate
{
public:
    TKindDelegate(const TVioModel& model, QTableWidget* grid)
        : QStyledItemDelegate(grid)
        , m_model(model)
        , m_grid(grid)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QPalette& palette = m_grid->palette();
        QColor back = palette.color(QPalette::Active, QPalette::Base);
        QColor text = palette.color(QPalette::Active, QPalette::Text);
        switch (m_model.RowStyle(index.row(), m_grid->isEnabled())) {
        case TVioModel::TRowStyle::DropTarget:
            back = kDropColor;
            break;
        case TVioModel::TRowStyle::Grey:
            text = palette.color(QPalette::Disabled, QPalette::Text);
            break;
        case TVioModel::TRowStyle::Current:
            back = palette.color(QPalette::Active, QPalette::Highlight);
            text = palette.color(QPalette::Active, QPalette::HighlightedText);
            break;
        case TVioModel::TRowStyle::Normal:
            break;
        }
        painter->save();
        painter->fillRect(option.rect, back);
        painter->setPen(text);
        painter->setFont(option.font);
        const bool name = index.column() == 0;
        const QString caption = name
            ? QString::fromUtf8(vio::Kinds[static_cast<std::size_t>(index.row())].ShortName.data(),
                static_cast<qsizetype>(vio::Kinds[static_cast<std::size_t>(index.row())].ShortName.size()))
            : QString::fromStdString(m_model.CountText(index.row()));
        DrawTextInRect(*painter, option.rect, caption, name ? kAlignLeft : kAlignCenter);
        painter->restore();
    }

private:
    const TVioModel& m_model;
    QTableWidget* m_grid;
};

TVioFrame::TVioFrame(const TPageContext& context, QWidget* parent, TOptions options)
    : TPageFrame(context, parent)
    , m_options(std::move(options))
    , m_settings(&context.Settings)
    , m_model(context.Study)
    , m_trends(context.Study)
    , m_episodeMark(makeEpisodeMark())
    , m_dragOne(makeDragCursor(1))
    , m_dragSeveral(makeDragCursor(3))
{
    setObjectName(QStringLiteral("VioFrame"));
    buildControls();
    buildViews();
    buildMenus();
    buildTrendViews();
    buildCorrections();
    FocusControl = VioGrid;
}

TVioFrame::~TVioFrame()
{
    delete KindCombo; // its close-up starts the timer, which goes before the widgets
}

void TVioFrame::buildControls()
{
    QFont plain = ViewPanel->font();
    plain.setBold(false); // set explicitly, or the children would take the bold of their panels
    ControlPanel->setFont(plain);
    const auto panel = [&](const char* name, const char* caption, int height) {
        return AddConsole(name, QString::fromUtf8(caption), height, QString());
    };
    KindPanel = panel("KindPanel", "Нарушения", 284);
    CorrectPanel = panel("CorrectPanel", "Коррекция", 100);
    ParamsPanel = panel("ParamsPanel", "Параметры", 100);
    ParamsPanel->SetButtonHint(QStringLiteral("Свернуть|Раскрыть"));
    FinishConsoles();

    KindGrid = makeTable(KindPanel, vio::kKindCount, 2, "KindGrid");
    KindGrid->horizontalHeader()->hide();
    KindGrid->verticalHeader()->setDefaultSectionSize(12);
    KindGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KindGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KindGrid->setSelectionMode(QAbstractItemView::NoSelection);
    KindGrid->setShowGrid(false);
    KindGrid->setFocusPolicy(Qt::NoFocus);
    KindGrid->setItemDelegate(new TKindDelegate(m_model, KindGrid));
    KindGrid->setGeometry(8, 26, 180, vio::kKindCount * 12 + 2);
    KindGrid->setAcceptDrops(true);
    KindGrid->viewport()->setAcceptDrops(true);
    KindGrid->viewport()->installEventFilter(this);
    connect(KindGrid, &QTableWidget::cellPressed, this, [this](int row, int) { KindGridSelectCell(row); });

    KindLabel = new QLabel(QStringLiteral("Изменить тип нарушения "), CorrectPanel);
    KindLabel->move(8, 22);
    KindCombo = makeKindCombo(CorrectPanel);
    KindCombo->setObjectName(QStringLiteral("KindCombo"));
    KindCombo->setMaxVisibleItems(17);
    KindCombo->setGeometry(8, 38, 150, 21);
    DeleteButton = new QToolButton(CorrectPanel);
    DeleteButton->setObjectName(QStringLiteral("DeleteButton"));
    DeleteButton->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    DeleteButton->setToolTip(QStringLiteral("Удалить нарушение"));
    DeleteButton->setAutoRaise(true);
    DeleteButton->setGeometry(165, 37, 23, 22);
    EpisodCheck = new QCheckBox(QStringLiteral("Добавить в «Эпизоды»"), CorrectPanel);
    EpisodCheck->setObjectName(QStringLiteral("EpisodCheck"));
    EpisodCheck->move(8, 62);
    SelectCheck = new QCheckBox(QStringLiteral("Выделить в окне ЭКГ"), CorrectPanel);
    SelectCheck->setObjectName(QStringLiteral("SelectCheck"));
    SelectCheck->setFocusPolicy(Qt::ClickFocus);
    SelectCheck->move(8, 80);

    std::tie(MeanLabel, SecsLabel, MeanCombo, MeanEdit, ScaleLabel, ScaleSlider, FixHrtCheck)
        = MakeTrendParamControls(ParamsPanel, true).Pointers();

    SetConsoleFonts({ KindPanel, CorrectPanel, ParamsPanel }, plain);

    // The kinds' list shows each name beside its count whole at the font in use: the column is as
    // wide as the longest name needs.
    QString longest;
    for (const vio::TKindInfo& kind : vio::Kinds) {
        const QString name = QString::fromUtf8(kind.ShortName.data(), static_cast<qsizetype>(kind.ShortName.size()));
        if (CellWidthNeeded(KindGrid, name) > CellWidthNeeded(KindGrid, longest))
            longest = name;
    }
    FitControlColumn(16 + TableWidthNeeded(KindGrid, { longest }) + kKindColumnWidth + 1);

    // The inner tabs hang under the view area, from the page's left edge to the control column.
    Tabset = new TTabbedSet(this);
    Tabset->setObjectName(QStringLiteral("Tabset"));
    Tabset->SetTabList({ QStringLiteral("Визуализация нарушений"), QStringLiteral("Таблица нарушений ритма"),
        QStringLiteral("Тренды нарушений ритма") });
    HangTabsUnderView(Tabset, plain);
    connect(Tabset, &TTabbedSet::OnClick, this, [this] { TabsetChange(); });

    Timer = m_options.MakeTimer ? m_options.MakeTimer() : MakeControlTimer();
    Timer->SetHandler([this] { TimerTimer(); });
}

void TVioFrame::buildViews()
{
    ActiveLabel = headerLabel(HeaderPanel, QStringLiteral("Active"), "ActiveLabel");
    CountTitle = headerLabel(HeaderPanel, QStringLiteral("Всего: "), "CountTitle");
    CountLabel = headerLabel(HeaderPanel, QStringLiteral("0"), "CountLabel");
    SelectTitle = headerLabel(HeaderPanel, QStringLiteral("Выделено: "), "SelectTitle");
    SelectLabel = headerLabel(HeaderPanel, QStringLiteral("0"), "SelectLabel");
    TrendLabel = headerLabel(HeaderPanel, QStringLiteral("Тренды ЧСС и нарушений ритма"), "TrendLabel");
    ValueTitle = headerLabel(HeaderPanel, QStringLiteral("Усреднение трендов: "), "ValueTitle");
    ValueLabel = headerLabel(HeaderPanel, QStringLiteral("0"), "ValueLabel");
    for (QLabel* number : { CountLabel, SelectLabel, ValueLabel })
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    VioGrid = new TThumbGridView(m_model.Grid, ViewPanel);
    VioGrid->setObjectName(QStringLiteral("VioGrid"));
    VioGrid->Frames = TThumbGridView::PageFrames();
    VioGrid->DragMimeType = kViolationsMime;
    VioGrid->SetColumns(m_settings->VioCols);
    VioGrid->OnSelectAll = [this] { VioMenuSelectAllClick(); };
    VioGrid->OnHover = [this](int index) {
        ShowWidgetHint(VioGrid->viewport(), QString::fromStdString(m_model.EventHint(index)));
        NavPaint->ClearHover();
    };
    WireThumbGrid(*VioGrid, m_thumb, *m_settings,
        { [this](int index) { return thumb(index); }, [this] { selectionChanged(); }, [this] { moveToCurrent(); },
            [this] { return m_model.CurrentKind() >= 0; },
            [this](const QPoint& at) {
                VioMenuPopup();
                VioMenu->exec(at);
            } });

    NavPaint = new TNavStripView(4, m_context.Colors, ViewPanel);
    NavPaint->setObjectName(QStringLiteral("NavPaint"));
    NavPaint->OnPick = [this](thumbs::TStripItem item) {
        const int index = m_model.ListIndexOf(item);
        if (m_model.CurrentKind() < 0 || m_model.EventAt(index) == nullptr)
            return;
        VioGrid->SelectIndex(index);
        SetPosition(m_model.MiddleAt(index));
    };
    NavPaint->HintAt = [this](int x, thumbs::TStripItem hover) {
        const int index = m_model.ListIndexOf(hover);
        const std::int32_t sample = index >= 0 ? m_model.MiddleAt(index) : NavPaint->Strip().XToSample(x);
        const QString hint = QString::fromStdString(m_model.PointerHint(sample));
        ShowWidgetHint(NavPaint, hint);
        return hint;
    };

    TblGrid = makeTable(ViewPanel, 0, TVioHourTable::kColumns, "TblGrid");
    TblGrid->verticalHeader()->setDefaultSectionSize(kTableRowHeight);
    TblGrid->horizontalHeader()->setDefaultSectionSize(100);
    TblGrid->horizontalHeader()->setFixedHeight(kTableRowHeight);
    TblGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    TblGrid->horizontalHeader()->setHighlightSections(false);
    TblGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TblGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TblGrid->setTextElideMode(Qt::ElideRight);
    TblGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    TblGrid->setMouseTracking(true);
    TblGrid->viewport()->installEventFilter(this);
    TblGrid->hide();
    connect(TblGrid, &QTableWidget::cellPressed, this, [this](int row, int column) {
        if (IsClickEmulation() || m_tablePressButton != Qt::LeftButton)
            return;
        const std::int32_t target = m_model.HourTarget(column, row + 1);
        if (target >= 0)
            SetPosition(target);
    });
    connect(TblGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QPoint global = TblGrid->viewport()->mapToGlobal(at);
        TblMenuPopup(global);
        TblMenu->exec(global);
    });

    TrendGrid = new TVioTrendGrid(ViewPanel);
    TrendGrid->setObjectName(QStringLiteral("TrendGrid"));
    TrendGrid->hide();
    // The header and the panels are laid out from here on, when the views they fit exist.
    ArrangeOnResize(HeaderPanel, [this] { ArrangeHeader(); });
    for (QWidget* panel : std::initializer_list<QWidget*> { KindPanel, CorrectPanel, ParamsPanel })
        ArrangeOnResize(panel, [this, panel] { panelResized(panel); });
    // The grid takes its width when its view is first shown.
    ArrangeOnResize(TrendGrid, [this] { trendGridResize(); });
    ScrollPanel = new QWidget(ViewPanel);
    ScrollPanel->setObjectName(QStringLiteral("ScrollPanel"));
    ScrollBar = MakeTrendScrollBar(ScrollPanel);
    ScrollPanel->setFixedHeight(17);
    ArrangeOnResize(ScrollPanel, [this] { panelResized(ScrollPanel); });
    ScrollPanel->hide();

    auto* layout = static_cast<QVBoxLayout*>(ViewPanel->layout());
    delete layout->takeAt(1); // the base's stretch: the current view takes the height
    layout->addWidget(VioGrid, 1);
    layout->addWidget(NavPaint);
    layout->addWidget(TblGrid, 1);
    layout->addWidget(TrendGrid, 1);
    layout->addWidget(ScrollPanel);
    ArrangeOnResize(ViewPanel, [this] { viewPanelResize(); });
    for (QLabel* trend : { TrendLabel, ValueTitle, ValueLabel })
        trend->hide();
}

void TVioFrame::buildMenus()
{
    const auto kindName = [](int kind) {
        const std::string_view name = vio::Kinds[static_cast<std::size_t>(kind)].LongName;
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    };
    VioMenu = new QMenu(this);
    VioMenu->setObjectName(QStringLiteral("VioMenu"));
    VioMenuChangeKind = VioMenu->addMenu(QStringLiteral("Тип нарушения"));
    VioMenuChangeKind->menuAction()->setStatusTip(QStringLiteral("Изменить тип выделенных нарушений"));
    const char* changeHint = "Изменить тип выделенных нарушений";
    VioMenuComplexN = AddMenuItem(VioMenuChangeKind, QStringLiteral("Нормальные комплексы"), changeHint);
    VioMenuComplexA = AddMenuItem(VioMenuChangeKind, QStringLiteral("Артефакты"), changeHint);
    VioMenuComplexN->setData(-3);
    VioMenuComplexA->setData(-2);
    VioMenuDelViolate = AddMenuItem(VioMenu, QStringLiteral("Удалить"), "Удалить выделенные нарушения");
    VioMenu->addSeparator();
    VioMenuInEpisodes
        = AddMenuItem(VioMenu, QStringLiteral("Добавить в «Эпизоды»"), "Добавить выделенное нарушение в «Эпизоды»");
    VioMenuInEpisodes->setCheckable(true);
    VioMenu->setDefaultAction(VioMenuInEpisodes);
    VioMenu->addSeparator();
    VioMenuSelectAll = AddMenuItem(VioMenu, QStringLiteral("Выделить все"), "Выделить все нарушения");
    VioMenuSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    VioMenuSelectAll->setShortcutContext(Qt::WidgetShortcut); // the grid takes the key itself
    connect(VioMenuSelectAll, &QAction::triggered, this, [this] { VioMenuSelectAllClick(); });

    QuickMenu = new QMenu(this);
    QuickMenu->setObjectName(QStringLiteral("QuickMenu"));
    const char* quickHint = "Быстрое меню коррекции нарушений ритма";
    AddMenuItem(QuickMenu, QStringLiteral("Тип нарушения"), quickHint)->setEnabled(false);
    QuickMenu->addSeparator();
    AddMenuItem(QuickMenu, QStringLiteral("Нормальные комплексы"), quickHint)->setData(-3);
    AddMenuItem(QuickMenu, QStringLiteral("Артефакты"), quickHint)->setData(-2);
    for (int kind = 0; kind < vio::kKindCount; ++kind) {
        VioMenuChangeKind->addAction(kindName(kind))->setData(kind);
        QAction* quick = AddMenuItem(QuickMenu, kindName(kind), quickHint);
        quick->setData(kind);
        quick->setCheckable(true);
    }
    for (QAction* kindItem : VioMenuChangeKind->actions()) {
        kindItem->setStatusTip(QString::fromUtf8(changeHint));
        kindItem->setCheckable(kindItem->data().toInt() >= 0);
    }
    QuickMenu->addSeparator();
    AddMenuItem(QuickMenu, QStringLiteral("Удалить нарушение"), quickHint);

    TblMenu = new QMenu(this);
    TblMenu->setObjectName(QStringLiteral("TblMenu"));
    TblMenuMaxHrt = AddMenuItem(
        TblMenu, QStringLiteral("Показать максимальную ЧСС"), "Перейти на позицию с максимальной ЧСС за выбранный час");
    TblMenuMinHrt = AddMenuItem(
        TblMenu, QStringLiteral("Показать минимальную ЧСС"), "Перейти на позицию с минимальной ЧСС за выбранный час");
    TblMenuMaxRR = AddMenuItem(TblMenu, QStringLiteral("Показать максимальный интервал RR"),
        "Перейти на позицию с максимальным интервалом RR за выбранный час");
    TblMenuMinRR = AddMenuItem(TblMenu, QStringLiteral("Показать минимальный интервал RR"),
        "Перейти на позицию с минимальным интервалом RR за выбранный час");
    int column = TVioHourTable::kFirstPositionColumn;
    for (QAction* go : { TblMenuMaxHrt, TblMenuMinHrt, TblMenuMaxRR, TblMenuMinRR }) {
        go->setData(column);
        connect(go, &QAction::triggered, this, [this, column] { TblMenuGotoClick(column); });
        ++column;
    }
}

QList<TCollapsePanel*> TVioFrame::CollapsiblePanels() const
{
    return { KindPanel, CorrectPanel, ParamsPanel };
}

const TTrendDesc* TVioFrame::TrendSeries(int series) const
{
    return series >= 0 && series < vio::kSeriesCount ? &m_trends.Series(series) : nullptr;
}

// ---- the page protocol ------------------------------------------------------------------------

void TVioFrame::Initialize()
{
    const TVioControls controls = ReadVioControls(m_context.Store);
    SetControlValueSilently(FixHrtCheck, controls.FixHrt);
    SetControlValueSilently(MeanCombo, controls.MeanIndex);
    SetControlValueSilently(MeanEdit, controls.MeanSeconds);
    SetControlValueSilently(ScaleSlider, controls.Scale);

    m_thumb = MakeThumbPainter(m_context.Colors, m_study, *m_settings, false, VioGrid->CellSize());

    QStringList headings;
    for (int column = 0; column < TVioHourTable::kColumns; ++column) {
        const std::string_view heading = TVioHourTable::HeadingText(column);
        headings << QString::fromUtf8(heading.data(), static_cast<qsizetype>(heading.size()));
    }
    TblGrid->setHorizontalHeaderLabels(headings);
    TblGrid->setColumnWidth(0, 220);
    readColumnWidths();

    m_trendView = std::make_unique<TTrendView>(m_context.Colors);
    m_trendView->Study = &m_trendTimeBase;
    ApplyColors(nullptr);

    ScrollPanel->setFixedHeight(ScrollBar->sizeHint().height());
    KindGrid->setColumnWidth(1, kKindColumnWidth);
    for (TCollapsePanel* made : { KindPanel, CorrectPanel, ParamsPanel })
        made->SetQuickCollapse(true);
    m_model.DropRow = -1;
    NavPaint->ClearHover();
    showKindGrid();
}

void TVioFrame::RestoreLayout()
{
    for (QWidget* made : { static_cast<QWidget*>(KindPanel), static_cast<QWidget*>(CorrectPanel),
             static_cast<QWidget*>(ParamsPanel), ScrollPanel })
        panelResized(made);
    viewPanelResize();
    ScaleSliderChange();
    for (TCollapsePanel* made : { KindPanel, CorrectPanel, ParamsPanel })
        made->SetQuickCollapse(false);
}

void TVioFrame::SaveState()
{
    WriteVioControls(m_context.Store,
        TVioControls { FixHrtCheck->isChecked() ? 1 : 0, MeanCombo->currentIndex(),
            static_cast<std::int32_t>(MeanEdit->GetValue()), ScaleSlider->value() });
    writeColumnWidths();
    m_thumb.reset();
    m_trendView.reset();
}

void TVioFrame::readColumnWidths()
{
    if (m_context.Store.openSection(kDesktop, false)) {
        TTableWidths widths(*TblGrid);
        m_context.Store.readGridColWidths(kViolateGrid, widths);
        m_context.Store.closeSection();
    }
}

void TVioFrame::writeColumnWidths()
{
    const TTableWidths widths(*TblGrid);
    m_context.Store.storeInSection(kDesktop, [&] { return m_context.Store.writeGridColWidths(kViolateGrid, widths); });
}

void TVioFrame::Update()
{
    Tabset->SetTabIndex(0);
    TabsetChange();
    if (VioGrid->Grid().Columns() != m_settings->VioCols)
        VioGrid->SetColumns(m_settings->VioCols);
    applyViewSettings();
    m_model.Update(Position());
    showKind();
    {
        const QSignalBlocker silent(ScrollBar);
        ScrollBar->setValue(0);
    }
    const bool complexes = m_model.HasComplexes();
    for (QWidget* control :
        std::initializer_list<QWidget*> { KindCombo, DeleteButton, MeanCombo, ScaleSlider, FixHrtCheck })
        control->setEnabled(complexes);
    MeanEdit->setEnabled(complexes && MeanCombo->currentIndex() == 3);
    if (!complexes)
        ScrollBar->setEnabled(false);
    RebuildWhenShown();
    TrendGrid->SetCurrentRow(std::min(TrendGrid->FixedRows(), TrendGrid->RowCount() - 1));
}

void TVioFrame::Rebuild()
{
    if (VioGrid->Grid().Columns() != m_settings->VioCols)
        VioGrid->SetColumns(m_settings->VioCols);
    applyViewSettings();
    m_model.Rebuild(Position());
    showKind();
    showKindGrid();
    if (TblGrid->isVisible())
        fillTable();
    BuildTrends();
}

void TVioFrame::applyViewSettings()
{
    ApplyThumbSettings(m_thumb.get(), *m_settings);
}

void TVioFrame::ApplyColors(TTabSheet*)
{
    for (int series = 0; series < vio::kSeriesCount; ++series) {
        const color::Entry entry = series >= 1 && series <= 6 ? color::ClassVentricular
            : series >= 7 && series <= 12                     ? color::ClassSupraventricular
            : series == 13                                    ? color::Pause
                                                              : color::ClassNormal;
        m_trends.Series(series).Color = m_context.Colors.Color(entry);
    }
    ColorHeaderNumbers({ CountLabel, SelectLabel, ValueLabel }, m_context.Colors);
    NavPaint->SetColors(m_context.Colors);
    VioGrid->viewport()->update();
}

void TVioFrame::PositionChanged()
{
    if (!m_trendView)
        return;
    m_trendView->Position = Position();
    m_trendView->Dirty = true;
    if (m_trendView->PositionToX() < 0 && ScrollBar->isEnabled()) {
        m_trendView->CenterOnPosition();
        const QSignalBlocker silent(ScrollBar);
        ScrollBar->setValue(m_trendView->Scroll);
    }
    if (Active())
        TrendGrid->viewport()->update();
}

void TVioFrame::ActiveChanged()
{
    if (Active())
        PositionChanged();
}

void TVioFrame::MainKeyDown(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Space || !QuickMenuPrepare())
        return;
    QuickMenu->popup(QCursor::pos());
}

// ---- kinds and thumbnails ---------------------------------------------------------------------

void TVioFrame::ShowKindAt(int type)
{
    m_model.ShowKindAt(type, Position());
    showKind();
    showKindGrid();
}

void TVioFrame::ShowCurrentKind(bool fromPosition)
{
    m_model.ShowCurrentKind(fromPosition, Position());
    showKind();
}

void TVioFrame::showKind()
{
    ActiveLabel->setText(QString::fromStdString(m_model.ActiveText()));
    SetEventCount(m_model.Count());
    SetSelectedCount(m_model.Grid.MarkedCount());
    showEpisodBox();
    VioGrid->Reload();
    DrawEventStrip();
}

void TVioFrame::showKindGrid()
{
    KindGrid->viewport()->update();
}

void TVioFrame::showEpisodBox()
{
    const TVioModel::TEpisodBox box = m_model.EpisodBox();
    ShowSelectionBox(EpisodCheck, box.Grey, box.Checked, box.Enabled);
}

void TVioFrame::SetEventCount(int count)
{
    CountLabel->setText(QString::number(count));
    ArrangeHeader();
}

void TVioFrame::SetSelectedCount(int count)
{
    SelectLabel->setText(QString::number(count));
    ArrangeHeader();
    SelectCheck->setEnabled(count == 1);
    VioGrid->DragCursor = count < 2 ? m_dragOne : m_dragSeveral;
}

void TVioFrame::ArrangeHeader()
{
    const auto lineUp = [this](const std::array<QLabel*, 4>& counts, QLabel* stretched) {
        std::array<int, 4> widths {};
        for (std::size_t i = 0; i < counts.size(); ++i) {
            if (counts[i] != nullptr) {
                counts[i]->adjustSize();
                widths[i] = counts[i]->width();
            }
        }
        const std::array<int, 4> lefts = HeaderCountLefts(HeaderPanel->width(), widths);
        for (std::size_t i = 0; i < counts.size(); ++i)
            if (counts[i] != nullptr)
                counts[i]->move(lefts[i], (HeaderPanel->height() - counts[i]->height()) / 2);
        QLabel* first = counts[0] != nullptr ? counts[0] : counts[2];
        stretched->setGeometry(6, 0, std::max(first->x() - 16 - 6, 0), HeaderPanel->height());
    };
    lineUp({ CountTitle, CountLabel, SelectTitle, SelectLabel }, ActiveLabel);
    // The trends line has the averaging alone in the place of the selected count.
    lineUp({ nullptr, nullptr, ValueTitle, ValueLabel }, TrendLabel);
}

void TVioFrame::DrawEventStrip()
{
    const TTimeBase timeBase = m_study.TimeBase();
    NavPaint->Strip().SetStudyLength(GetStudyLength(&timeBase));
    NavPaint->Strip().SetPositions(m_model.StripPositions());
    NavPaint->ClearHover();
    NavPaint->Redraw();
    NavPaint->SetCurrent(m_model.StripItemOf(m_model.Grid.Current()));
}

const QImage* TVioFrame::thumb(int index)
{
    if (!m_thumb || m_model.EventAt(index) == nullptr)
        return nullptr;
    ++m_thumb->UpdateLock;
    m_thumb->SetLabel(2, QString::fromStdString(m_model.TimeLabel(index)));
    m_thumb->SetOverlay(m_model.HasEpisode(index) ? m_episodeMark : QImage());
    m_thumb->UpdateLock = std::max(m_thumb->UpdateLock - 1, 0);
    m_thumb->SetPosition(m_model.MiddleAt(index));
    return &m_thumb->Buffer;
}

void TVioFrame::selectionChanged()
{
    SetSelectedCount(m_model.Grid.MarkedCount());
    NavPaint->SetCurrent(m_model.StripItemOf(m_model.Grid.Current()));
    if (m_settings->SyncByKeys)
        moveToCurrent();
    showEpisodBox();
}

void TVioFrame::moveToCurrent()
{
    const std::int32_t middle = m_model.MiddleAt(m_model.Grid.Current());
    if (middle >= 0)
        SetPosition(middle);
}

void TVioFrame::KindGridSelectCell(int row)
{
    if (m_model.KindEnabled(row))
        ShowKindAt(vio::KindToType(row));
    if (FocusControl != nullptr && FocusControl->isVisible() && FocusControl->isEnabled())
        FocusControl->setFocus();
}

void TVioFrame::VioMenuSelectAllClick()
{
    if (m_model.CurrentKind() < 0)
        return;
    m_model.Grid.SelectAll();
    SetSelectedCount(m_model.Grid.MarkedCount());
    showEpisodBox();
    VioGrid->viewport()->update();
}

void TVioFrame::VioMenuPopup()
{
    const int n = m_model.Grid.MarkedCount();
    const bool kind = m_model.CurrentKind() >= 0;
    VioMenuChangeKind->setTitle(n < 2 ? QStringLiteral("Тип нарушения") : QStringLiteral("Тип нарушений"));
    VioMenuDelViolate->setText(n < 2 ? QStringLiteral("Удалить") : QStringLiteral("Удалить..."));
    VioMenuChangeKind->setEnabled(kind);
    VioMenuDelViolate->setEnabled(kind);
    VioMenuSelectAll->setEnabled(kind);
    VioMenuInEpisodes->setEnabled(kind && n == 1);
    VioMenuInEpisodes->setChecked(kind && n == 1 && m_model.HasEpisode(m_model.Grid.Current()));
    ShowKindItems(VioMenuChangeKind->actions());
}

// ---- the inner views --------------------------------------------------------------------------

void TVioFrame::TabsetChange()
{
    const int tab = Tabset->TabIndex();
    SubPageIndex = tab;
    const bool events = tab == 0;
    const bool table = tab == 1;
    const bool trends = tab == 2;
    ViewPanel->setUpdatesEnabled(false);
    for (QWidget* widget :
        std::initializer_list<QWidget*> { TrendGrid, ScrollPanel, TrendLabel, ValueTitle, ValueLabel })
        widget->setVisible(trends);
    for (QWidget* widget : std::initializer_list<QWidget*> {
             ActiveLabel, CountLabel, CountTitle, SelectLabel, SelectTitle, NavPaint, VioGrid })
        widget->setVisible(events);
    HeaderPanel->setVisible(!table);
    TblGrid->setVisible(table);
    ViewPanel->layout()->activate(); // the shown view takes its place at once (the table its width)
    if (table) {
        fillTable();
        scaleTable();
    }
    FocusControl = events ? static_cast<QWidget*>(VioGrid) : table ? static_cast<QWidget*>(TblGrid) : TrendGrid;
    KindGrid->setEnabled(events && m_model.HasComplexes());
    ViewPanel->setUpdatesEnabled(true);
    ArrangePanels(tab);
    ArrangeHeader();
    showKindGrid();
    if (FocusControl->isVisible() && FocusControl->isEnabled() && isVisible())
        FocusControl->setFocus();
}

void TVioFrame::ArrangePanels(int tab)
{
    CorrectPanel->setVisible(tab == 0);
    ParamsPanel->setVisible(tab == 2);
}

void TVioFrame::fillTable()
{
    const TVioHourTable& hours = m_model.Hours();
    const bool complexes = m_model.HasComplexes();
    const int rows = complexes ? hours.RowCount() - 1 : std::max(ViewPanel->height() / kTableRowHeight - 1, 0);
    TblGrid->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < TVioHourTable::kColumns; ++column) {
            QTableWidgetItem* cell = TblGrid->item(row, column);
            if (cell == nullptr) {
                cell = new QTableWidgetItem;
                cell->setTextAlignment(Qt::AlignCenter);
                TblGrid->setItem(row, column, cell);
            }
            cell->setText(QString::fromStdString(hours.Cell(column, row + 1)));
        }
    }
}

void TVioFrame::TblMenuPopup(const QPoint& globalPos)
{
    ClickAtPopupPoint(TblGrid->viewport(), globalPos);
    const bool complexes = m_model.HasComplexes();
    for (QAction* go : { TblMenuMaxHrt, TblMenuMinHrt, TblMenuMaxRR, TblMenuMinRR })
        go->setEnabled(complexes);
}

void TVioFrame::TblMenuGotoClick(int column)
{
    const std::int32_t target = m_model.HourTarget(column, TblGrid->currentRow() + 1);
    if (target >= 0)
        SetPosition(target);
}

QString TVioFrame::GridHint() const
{
    return VioGrid->viewport()->statusTip();
}

QString TVioFrame::NavHint() const
{
    return NavPaint->statusTip();
}

QString TVioFrame::TblHint() const
{
    return TblGrid->viewport()->statusTip();
}

// ---- layout and events ------------------------------------------------------------------------

void TVioFrame::SizeEventCells()
{
    VioGrid->Relayout();
}

void TVioFrame::viewPanelResize()
{
    SizeEventCells();
    trendGridResize();
    ArrangeHeader();
    scaleTable();
    if (!m_model.HasComplexes() && TblGrid->isVisible())
        fillTable();
}

void TVioFrame::trendGridResize()
{
    const int width = std::max(TrendGrid->width() - TrendGrid->verticalScrollBar()->sizeHint().width() - 1, 0);
    if (width == TrendGrid->ColumnWidth())
        return;
    TrendGrid->SetColumnWidth(width);
    // Automatic averaging follows the trends' width.
    if (MeanCombo->currentIndex() == vio::MeanAutomatic && m_trendView) {
        RebuildWhenShown();
    } else {
        TrendGrid->viewport()->update();
    }
}

void TVioFrame::scaleTable()
{
    // Below half the screen's width the columns keep their widths and the table scrolls.
    const QScreen* screen = this->screen();
    // No column narrower than its title, nor the hours' column than an hour's span.
    std::vector<int> least;
    for (int column = 0; column < TblGrid->columnCount(); ++column) {
        const QTableWidgetItem* title = TblGrid->horizontalHeaderItem(column);
        least.push_back(
            HeaderSectionWidthNeeded(TblGrid->horizontalHeader(), title != nullptr ? title->text() : QString()));
    }
    if (!least.empty())
        least[0] = std::max(least[0], CellWidthNeeded(TblGrid, QStringLiteral("00:00:00 - 00:00:00")));
    ScaleGridColumns(TblGrid, screen != nullptr ? screen->geometry().width() / 2 : 0, least);
}

void TVioFrame::panelResized(QWidget* panel)
{
    const int w = panel->width();
    if (panel == KindPanel) {
        KindGrid->resize(std::max(w - 16, 0), KindGrid->height());
        KindGrid->setColumnWidth(1, kKindColumnWidth);
        // From the grid's new size: its viewport follows only when the grid is laid out.
        KindGrid->setColumnWidth(0, std::max(KindGrid->maximumViewportSize().width() - kKindColumnWidth - 1, 0));
    } else if (panel == CorrectPanel) {
        KindCombo->resize(std::max(w - 46, 0), KindCombo->height());
        DeleteButton->move(w - 31, DeleteButton->y());
    } else if (panel == ParamsPanel) {
        MeanCombo->resize(std::max(w - 74, 0), MeanCombo->height());
        SecsLabel->move(w - 58, SecsLabel->y());
        MeanEdit->move(w - 58, MeanEdit->y());
        ScaleSlider->resize(std::max(w - 58, 0), ScaleSlider->height());
    } else if (panel == ScrollPanel) {
        ScrollBar->setGeometry(0, 0, std::max(w - ScrollPanel->height(), 0), ScrollPanel->height());
    }
}

bool TVioFrame::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (TblGrid == nullptr || TrendGrid == nullptr) // still being built
        return TPageFrame::eventFilter(watched, event);
    if (watched == TblGrid->viewport() && type == QEvent::MouseButtonPress) {
        m_tablePressButton = static_cast<QMouseEvent*>(event)->button();
    } else if (watched == TblGrid->viewport() && type == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex cell = TblGrid->indexAt(at);
        const QString hint
            = cell.isValid() ? QString::fromStdString(m_model.HourHint(cell.column(), cell.row() + 1)) : QString();
        ShowWidgetHint(TblGrid->viewport(), hint);
    } else if (watched == KindGrid->viewport()
        && (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::DragLeave
            || type == QEvent::Drop)) {
        // Dragged thumbnails light up an allowed row under them; a drop there changes their kind.
        if (type == QEvent::DragLeave) {
            KindGridDragOver(-1);
            return true;
        }
        auto* drag = static_cast<QDropEvent*>(event);
        const int row
            = drag->mimeData()->hasFormat(kViolationsMime) ? KindGrid->rowAt(drag->position().toPoint().y()) : -1;
        const bool accepted = KindGridDragOver(row);
        if (type == QEvent::Drop) {
            KindGridDragOver(-1);
            if (accepted) {
                drag->acceptProposedAction();
                VioGridEndDrag(row);
            }
            return true;
        }
        // The drag is taken on entering whatever the row, so that the moves over the rows follow.
        if (accepted || (type == QEvent::DragEnter && drag->mimeData()->hasFormat(kViolationsMime)))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    return TPageFrame::eventFilter(watched, event);
}
