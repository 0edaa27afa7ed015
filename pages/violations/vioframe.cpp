/*
 * Builds the violations page and keeps its widgets in step with m_model, which holds the current
 * kind, the event list and the marked thumbnails. A user action goes to the model or to the
 * corrections, table or trends part; showKind and showKindGrid then carry the new state back to
 * the labels, thumbnails, strip and kinds list. The page position runs both ways: it selects the
 * event when a kind is shown, and a picked event moves it. Thumbnails are drawn by a single
 * painter that exists only between Initialize and SaveState. Construction makes the controls
 * first, because the views use the parts created with them.
 */
#include "pages/violations/vioframe.h"

#include <algorithm>

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "gui/hinttext.h"
#include "gui/paint/drawutils.h"
#include "pages/violations/viocorrectpanel.h"
#include "pages/violations/viotablepage.h"
#include "pages/violations/viotrendpage.h"
#include "render/small/smallview.h"
#include "render/strip/stripstudy.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/controltimer.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/textfit.h"
#include "widgets/pagepieces/headercounts.h"
#include "widgets/pagepieces/navstripview.h"
#include "widgets/pagepieces/resizehook.h"
#include "widgets/pagepieces/thumbgridview.h"
#include "widgets/pagepieces/thumbpage.h"
#include "widgets/pagepieces/viotrendgrid.h"

namespace {

const QColor kDropColor(200, 230, 255);

// Width of the count column. The constructor's column fitting and the resize code both use it, so
// the two calculations stay in agreement.
constexpr int kKindColumnWidth = 34;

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
    // Goes from the farthest sheet to the nearest, so that sheet 0 ends on top. Three sheets start
    // at (18, 20), (15, 17) and (12, 14), each covering part of the one before; the arrow comes
    // last and lies over them.
    for (int sheet = sheets - 1; sheet >= 0; --sheet)
        painter.drawRect(12 + 3 * sheet, 14 + 3 * sheet, 12, 14);
    painter.drawPolygon(QPolygon(
        { QPoint(0, 0), QPoint(0, 15), QPoint(4, 11), QPoint(7, 17), QPoint(9, 16), QPoint(6, 10), QPoint(11, 10) }));
    return cursor;
}

} // namespace

const QString TVioFrame::kDragMimeType = QStringLiteral("application/x-holter-violations");

// Indexes the kinds table without a check, so `kind` must be from 0 to vio::kKindCount - 1. The
// size is passed along with the pointer because a string_view need not end in a null character.
QString VioKindName(int kind, bool longName)
{
    const vio::TKindInfo& info = vio::Kinds[static_cast<std::size_t>(kind)];
    const std::string_view name = longName ? info.LongName : info.ShortName;
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QTableWidget* TVioFrame::MakeTable(QWidget* parent, int rows, int columns, const char* name)
{
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setFrameShape(QFrame::NoFrame);
    grid->verticalHeader()->hide();
    // Lets rows be lower than the style's own minimum height; the kinds grid needs this for its
    // 12-pixel rows.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAttribute(Qt::WA_OpaquePaintEvent);
    return grid;
}

// The kinds grid's rows: short names and counts in the colours of their state.
class TVioFrame::TKindDelegate : public QStyledItemDelegate
{
public:
    // The grid becomes the delegate's parent and deletes it; the model is only referenced and must
    // stay alive while the grid can paint.
    TKindDelegate(const TVioModel& model, QTableWidget* grid)
        : QStyledItemDelegate(grid)
        , m_model(model)
        , m_grid(grid)
    {
    }

    // Takes the text and state straight from the model at each paint, so the table needs no items
    // and a change shows after a plain viewport update. Column 0 is the name and column 1 the
    // count.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QPalette& palette = m_grid->palette();
        // The colours come from the Active group by name, so the list does not change its look
        // when the window loses focus.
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
        const QString caption
            = name ? VioKindName(index.row(), false) : QString::fromStdString(m_model.CountText(index.row()));
        DrawTextInRect(*painter, option.rect, caption, name ? kAlignLeft : kAlignCenter);
        painter->restore();
    }

private:
    const TVioModel& m_model;
    QTableWidget* m_grid;
};

// buildControls must run before buildViews: the views' callbacks, resize hooks and layout use
// m_correct and m_trend, which buildControls creates.
TVioFrame::TVioFrame(const TPageContext& context, QWidget* parent, TOptions options)
    : TPageFrame(context, parent)
    , m_options(std::move(options))
    , m_model(context.Study)
    , m_episodeMark(makeEpisodeMark())
    , m_dragOne(makeDragCursor(1))
    , m_dragSeveral(makeDragCursor(3))
{
    setObjectName(QStringLiteral("VioFrame"));
    buildControls();
    buildViews();
    FocusControl = VioGrid;
}

// Defined here and not in the header, because the unique_ptr members need the complete types of
// the parts, which the header only declares.
TVioFrame::~TVioFrame() = default;

TVioTrends& TVioFrame::Trends()
{
    return m_trend->Model();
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

    // One row for each kind, in the order of the kind numbers, so a row index is used as the kind
    // index throughout the page.
    KindGrid = MakeTable(KindPanel, vio::kKindCount, 2, "KindGrid");
    KindGrid->horizontalHeader()->hide();
    KindGrid->verticalHeader()->setDefaultSectionSize(12);
    KindGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KindGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The table's own selection is off: the current row is the model's, and the delegate draws it.
    KindGrid->setSelectionMode(QAbstractItemView::NoSelection);
    KindGrid->setShowGrid(false);
    KindGrid->setFocusPolicy(Qt::NoFocus);
    KindGrid->setItemDelegate(new TKindDelegate(m_model, KindGrid));
    // The height holds every 12-pixel row plus 2 pixels, so the disabled scroll bars hide nothing;
    // 19 kinds give 19 * 12 + 2 = 230.
    KindGrid->setGeometry(8, 26, 180, vio::kKindCount * 12 + 2);
    connect(KindGrid, &QTableWidget::cellPressed, this, [this](int row, int) { KindGridSelectCell(row); });

    // Needs KindGrid and CorrectPanel to exist already, since the part builds on the console and
    // takes drops from the grid. Without a factory in the options, or with an empty one, the real
    // timer is made.
    m_correct = std::make_unique<TVioCorrectPanel>(
        *this, CorrectPanel, m_options.MakeTimer ? m_options.MakeTimer() : MakeControlTimer());
    m_trend = std::make_unique<TVioTrendPage>(*this, ParamsPanel);

    SetConsoleFonts({ KindPanel, CorrectPanel, ParamsPanel }, plain);

    // The kinds' list shows each name beside its count whole at the font in use: the column is as
    // wide as the longest name needs.
    QString longest;
    for (int kind = 0; kind < vio::kKindCount; ++kind) {
        const QString name = VioKindName(kind, false);
        if (CellWidthNeeded(KindGrid, name) > CellWidthNeeded(KindGrid, longest))
            longest = name;
    }
    // The sum is the reverse of kindPanelResize: 16 for the grid's side margins, the name, the
    // count column and 1 spare pixel. If the longest name needs 120 pixels, this asks for 16 + 120
    // + 34 + 1 = 171.
    FitControlColumn(16 + TableWidthNeeded(KindGrid, { longest }) + kKindColumnWidth + 1);

    // The inner tabs hang under the view area, from the page's left edge to the control column.
    Tabset = new TTabbedSet(this);
    Tabset->setObjectName(QStringLiteral("Tabset"));
    Tabset->SetTabList({ QStringLiteral("Визуализация нарушений"), QStringLiteral("Таблица нарушений ритма"),
        QStringLiteral("Тренды нарушений ритма") });
    HangTabsUnderView(Tabset, plain);
    connect(Tabset, &TTabbedSet::OnClick, this, [this] { TabsetChange(); });
}

void TVioFrame::buildViews()
{
    m_counts.Build(HeaderPanel, QStringLiteral("Active"), Qt::AlignVCenter);

    VioGrid = new TThumbGridView(m_model.Grid, ViewPanel);
    VioGrid->setObjectName(QStringLiteral("VioGrid"));
    VioGrid->Frames = TThumbGridView::PageFrames();
    VioGrid->DragMimeType = kDragMimeType;
    VioGrid->SetColumns(m_context.Settings.VioCols);
    VioGrid->OnSelectAll = [this] { VioMenuSelectAllClick(); };
    // The thumbnails and the strip each show hints, so entering a thumbnail drops the strip's
    // hover mark.
    VioGrid->OnHover = [this](int index) {
        ShowWidgetHint(VioGrid->viewport(), QString::fromStdString(m_model.EventHint(index)));
        NavPaint->ClearHover();
    };
    VioGrid->OnDoubleClick = [this](int index) { m_correct->VioGridDblClick(index); };
    // m_thumb is still null at this point; Initialize fills it later, and until then thumb()
    // returns null. The callbacks give, in order, the picture of a cell, the reaction to a changed
    // selection, the move to the current event, the test for a current kind, and the popup menu.
    WireThumbGrid(*VioGrid, m_thumb, m_context.Settings,
        { [this](int index) { return thumb(index); }, [this] { selectionChanged(); }, [this] { moveToCurrent(); },
            [this] { return m_model.CurrentKind() >= 0; },
            [this](const QPoint& at) {
                // The menu must be prepared first: exec shows it at once and returns only after it
                // has closed.
                m_correct->VioMenuPopup();
                m_correct->VioMenu->exec(at);
            } });

    NavPaint = new TNavStripView(4, m_context.Colors, ViewPanel);
    NavPaint->setObjectName(QStringLiteral("NavPaint"));
    NavPaint->OnPick = [this](thumbs::TStripItem item) {
        // A strip item is not a list index and has to be translated. A pick that leads to no
        // event, or comes without a current kind, is ignored.
        const int index = m_model.ListIndexOf(item);
        if (m_model.CurrentKind() < 0 || m_model.EventAt(index) == nullptr)
            return;
        VioGrid->SelectIndex(index);
        SetPosition(m_model.MiddleAt(index));
    };
    NavPaint->HintAt = [this](int x, thumbs::TStripItem hover) {
        const int index = m_model.ListIndexOf(hover);
        // Over an event's mark the hint is for the middle of that event; elsewhere on the strip it
        // is for the sample under the pointer.
        const std::int32_t sample = index >= 0 ? m_model.MiddleAt(index) : NavPaint->Strip().XToSample(x);
        const QString hint = QString::fromStdString(m_model.PointerHint(sample));
        ShowWidgetHint(NavPaint, hint);
        return hint;
    };

    m_table = std::make_unique<TVioTablePage>(*this);

    // The header and the panels are laid out from here on, when the views they fit exist.
    ArrangeOnResize(HeaderPanel, [this] { ArrangeHeader(); });
    ArrangeOnResize(KindPanel, [this] { kindPanelResize(); });
    ArrangeOnResize(CorrectPanel, [this] { m_correct->ConsoleResized(); });
    ArrangeOnResize(ParamsPanel, [this] { m_trend->ParamsPanelResized(); });

    auto* layout = static_cast<QVBoxLayout*>(ViewPanel->layout());
    // takeAt passes ownership of the layout item to the caller, hence the delete.
    delete layout->takeAt(1); // the base's stretch: the current view takes the height
    // The thumbnails, the table and the trends grid share the same stretch, but TabsetChange shows
    // one of them at a time, so the visible one gets the free height. The strip and the scroll
    // panel have no stretch.
    layout->addWidget(VioGrid, 1);
    layout->addWidget(NavPaint);
    layout->addWidget(m_table->TblGrid, 1);
    layout->addWidget(m_trend->TrendGrid, 1);
    layout->addWidget(m_trend->ScrollPanel);
    ArrangeOnResize(ViewPanel, [this] { viewPanelResize(); });
}

QList<TCollapsePanel*> TVioFrame::CollapsiblePanels() const
{
    return { KindPanel, CorrectPanel, ParamsPanel };
}

// ---- the page protocol ------------------------------------------------------------------------

void TVioFrame::Initialize()
{
    // Pairs with SaveState, which drops the painter made here. Quick collapse, switched on for the
    // three consoles below, stays on until the end of RestoreLayout.
    m_trend->Initialize();
    m_thumb = MakeThumbPainter(m_context.Colors, m_study, m_context.Settings, false, VioGrid->CellSize());
    m_table->Initialize();
    ApplyColors(nullptr);

    KindGrid->setColumnWidth(1, kKindColumnWidth);
    for (TCollapsePanel* made : { KindPanel, CorrectPanel, ParamsPanel })
        made->SetQuickCollapse(true);
    m_model.DropRow = -1;
    NavPaint->ClearHover();
    showKindGrid();
}

// Calls the resize handlers directly, so the layout does not depend on a resize event arriving.
// Quick collapse is switched off last, once the sizes are set.
void TVioFrame::RestoreLayout()
{
    kindPanelResize();
    m_correct->ConsoleResized();
    m_trend->RestoreLayout();
    viewPanelResize();
    m_trend->ScaleSliderChange();
    for (TCollapsePanel* made : { KindPanel, CorrectPanel, ParamsPanel })
        made->SetQuickCollapse(false);
}

// After the painter is gone thumb() returns null, so the grid gets no pictures until the next
// Initialize.
void TVioFrame::SaveState()
{
    m_trend->SaveState();
    m_table->SaveState();
    m_thumb.reset();
}

// Loads the study's state afresh and returns to the thumbnails tab, whereas Rebuild keeps the tab
// the user is on.
void TVioFrame::Update()
{
    Tabset->SetTabIndex(0);
    TabsetChange();
    if (VioGrid->Grid().Columns() != m_context.Settings.VioCols)
        VioGrid->SetColumns(m_context.Settings.VioCols);
    applyViewSettings();
    m_model.Update(Position());
    showKind();
    const bool complexes = m_model.HasComplexes();
    m_correct->StudyChanged(complexes);
    m_trend->StudyChanged(complexes);
    RebuildWhenShown();
    TVioTrendGrid& trends = *m_trend->TrendGrid;
    // Selects the first row below the fixed ones, or the last row when there is none below: 1
    // fixed row of 25 gives row 1, and 1 fixed row alone gives row 0.
    trends.SetCurrentRow(std::min(trends.FixedRows(), trends.RowCount() - 1));
}

void TVioFrame::Rebuild()
{
    if (VioGrid->Grid().Columns() != m_context.Settings.VioCols)
        VioGrid->SetColumns(m_context.Settings.VioCols);
    applyViewSettings();
    m_model.Rebuild(Position());
    showKind();
    showKindGrid();
    // A hidden table can be skipped, because TabsetChange fills it whenever its tab is shown.
    if (m_table->TblGrid->isVisible())
        m_table->Fill();
    m_trend->BuildTrends();
}

void TVioFrame::applyViewSettings()
{
    ApplyThumbSettings(m_thumb.get(), m_context.Settings);
}

void TVioFrame::ApplyColors(TTabSheet*)
{
    m_trend->ApplyColors();
    ColorHeaderNumbers({ m_counts.CountLabel, m_counts.SelectLabel, m_trend->ValueLabel }, m_context.Colors);
    NavPaint->SetColors(m_context.Colors);
    VioGrid->viewport()->update();
}

void TVioFrame::PositionChanged()
{
    m_trend->PositionChanged();
}

void TVioFrame::ActiveChanged()
{
    if (Active())
        PositionChanged();
}

void TVioFrame::MainKeyDown(QKeyEvent* event)
{
    // The menu is prepared only for Space, as the test stops at the first true condition. Unlike
    // exec, popup returns at once, so the key handler does not wait for the choice.
    if (event->key() != Qt::Key_Space || !m_correct->QuickMenuPrepare())
        return;
    m_correct->QuickMenu->popup(QCursor::pos());
}

// ---- kinds and thumbnails ---------------------------------------------------------------------

void TVioFrame::ShowKindAt(int type)
{
    // Takes an event type, not a kind index; callers with a row convert it first. The kinds grid
    // is repainted too, because the highlighted row may have moved.
    m_model.ShowKindAt(type, Position());
    showKind();
    showKindGrid();
}

void TVioFrame::ShowCurrentKind(bool fromPosition)
{
    m_model.ShowCurrentKind(fromPosition, Position());
    showKind();
}

// The one path by which a new event list reaches the screen. The kinds list is not included, so
// callers that change its rows or highlight also call showKindGrid.
void TVioFrame::showKind()
{
    // Set before the counts, because setting them lines the header up again and that uses this
    // label.
    m_counts.ActiveLabel->setText(QString::fromStdString(m_model.ActiveText()));
    SetEventCount(m_model.Count());
    SetSelectedCount(m_model.Grid.MarkedCount());
    m_correct->ShowEpisodBox();
    VioGrid->Reload();
    DrawEventStrip();
}

void TVioFrame::showKindGrid()
{
    KindGrid->viewport()->update();
}

void TVioFrame::SetEventCount(int count)
{
    m_counts.CountLabel->setText(QString::number(count));
    ArrangeHeader();
}

// Also switches what depends on the number of marks: the selection box works for exactly one
// event, and the drag pointer shows one sheet for 0 or 1 marks and a stack from 2 up.
void TVioFrame::SetSelectedCount(int count)
{
    m_counts.SelectLabel->setText(QString::number(count));
    ArrangeHeader();
    m_correct->SelectCheck->setEnabled(count == 1);
    VioGrid->DragCursor = count < 2 ? m_dragOne : m_dragSeveral;
}

void TVioFrame::ArrangeHeader()
{
    LineUpHeaderCounts(*HeaderPanel, m_counts.Counts(), m_counts.ActiveLabel);
    m_trend->ArrangeHeader();
}

void TVioFrame::DrawEventStrip()
{
    const TTimeBase timeBase = m_study.TimeBase();
    NavPaint->Strip().SetStudyLength(GetStudyLength(&timeBase));
    NavPaint->Strip().SetPositions(m_model.StripPositions());
    // The strip's items have just been replaced, so a hover kept from the old list could point at
    // another event.
    NavPaint->ClearHover();
    NavPaint->Redraw();
    NavPaint->SetCurrent(m_model.StripItemOf(m_model.Grid.Current()));
}

// Every cell is drawn into the same painter buffer, so the returned picture holds only until the
// next call. Null means that there is no painter or no event at the index.
const QImage* TVioFrame::thumb(int index)
{
    if (!m_thumb || m_model.EventAt(index) == nullptr)
        return nullptr;
    // The lock covers the label and overlay changes. It is lowered again before SetPosition, so
    // that the position is set with the picture's other parts already in place.
    ++m_thumb->UpdateLock;
    m_thumb->SetLabel(2, QString::fromStdString(m_model.TimeLabel(index)));
    // The empty image matters: the painter is reused, and without it an event outside any episode
    // would keep the flag of the one drawn before.
    m_thumb->SetOverlay(m_model.HasEpisode(index) ? m_episodeMark : QImage());
    m_thumb->UpdateLock = std::max(m_thumb->UpdateLock - 1, 0);
    m_thumb->SetPosition(m_model.MiddleAt(index));
    return &m_thumb->Buffer;
}

void TVioFrame::selectionChanged()
{
    SetSelectedCount(m_model.Grid.MarkedCount());
    NavPaint->SetCurrent(m_model.StripItemOf(m_model.Grid.Current()));
    // With SyncByKeys set, a change of selection also moves the page position; otherwise only the
    // strip's current mark follows.
    if (m_context.Settings.SyncByKeys)
        moveToCurrent();
    m_correct->ShowEpisodBox();
}

void TVioFrame::moveToCurrent()
{
    const std::int32_t middle = m_model.MiddleAt(m_model.Grid.Current());
    // A negative middle means that there is no current event, and the position then stays where it
    // is.
    if (middle >= 0)
        SetPosition(middle);
}

void TVioFrame::KindGridSelectCell(int row)
{
    // Greyed rows do nothing here, but the focus below still goes back to the shown view, since
    // the kinds grid takes none itself. ShowKindAt expects a type, so the row is converted.
    if (m_model.KindEnabled(row))
        ShowKindAt(vio::KindToType(row));
    if (FocusControl != nullptr && FocusControl->isVisible() && FocusControl->isEnabled())
        FocusControl->setFocus();
}

// Updates the count, the episode box and the pictures by itself and, unlike selectionChanged,
// leaves the page position and the strip's current mark alone.
void TVioFrame::VioMenuSelectAllClick()
{
    if (m_model.CurrentKind() < 0)
        return;
    m_model.Grid.SelectAll();
    SetSelectedCount(m_model.Grid.MarkedCount());
    m_correct->ShowEpisodBox();
    VioGrid->viewport()->update();
}

// ---- the inner views --------------------------------------------------------------------------

void TVioFrame::TabsetChange()
{
    const int tab = Tabset->TabIndex();
    SubPageIndex = tab;
    const bool events = tab == 0;
    const bool table = tab == 1;
    const bool trends = tab == 2;
    QTableWidget* tableGrid = m_table->TblGrid;
    // Painting is held back while views are hidden and shown, so the intermediate states do not
    // flicker; it must be switched on again before leaving.
    ViewPanel->setUpdatesEnabled(false);
    m_trend->Show(trends);
    for (QWidget* widget : std::initializer_list<QWidget*> { m_counts.ActiveLabel, m_counts.CountLabel,
             m_counts.CountTitle, m_counts.SelectLabel, m_counts.SelectTitle, NavPaint, VioGrid })
        widget->setVisible(events);
    HeaderPanel->setVisible(!table);
    tableGrid->setVisible(table);
    ViewPanel->layout()->activate(); // the shown view takes its place at once (the table its width)
    if (table) {
        m_table->Fill();
        m_table->Scale();
    }
    FocusControl = events ? static_cast<QWidget*>(VioGrid)
        : table           ? static_cast<QWidget*>(tableGrid)
                          : m_trend->TrendGrid;
    // Kinds can be chosen only beside the thumbnails and only when the study has complexes. The
    // delegate reads this enabled state, which is why the grid is repainted below.
    KindGrid->setEnabled(events && m_model.HasComplexes());
    ViewPanel->setUpdatesEnabled(true);
    ArrangePanels(tab);
    ArrangeHeader();
    showKindGrid();
    // Update also comes through here, possibly while the page is hidden, and a hidden page must
    // not take the focus.
    if (FocusControl->isVisible() && FocusControl->isEnabled() && isVisible())
        FocusControl->setFocus();
}

// The kinds console is left out because it stays on all three tabs; the table tab shows neither of
// these two.
void TVioFrame::ArrangePanels(int tab)
{
    CorrectPanel->setVisible(tab == 0);
    ParamsPanel->setVisible(tab == 2);
}

QString TVioFrame::GridHint() const
{
    return VioGrid->viewport()->statusTip();
}

QString TVioFrame::NavHint() const
{
    return NavPaint->statusTip();
}

// ---- layout -----------------------------------------------------------------------------------

void TVioFrame::SizeEventCells()
{
    VioGrid->Relayout();
}

void TVioFrame::viewPanelResize()
{
    SizeEventCells();
    m_trend->ViewResized();
    ArrangeHeader();
    m_table->Scale();
    if (!m_model.HasComplexes() && m_table->TblGrid->isVisible())
        m_table->Fill();
}

void TVioFrame::kindPanelResize()
{
    // Only the width follows the panel, 8 pixels in from each side; the height stays as built, to
    // fit the rows. The lower bound of 0 covers a panel narrower than the margins.
    KindGrid->resize(std::max(KindPanel->width() - 16, 0), KindGrid->height());
    KindGrid->setColumnWidth(1, kKindColumnWidth);
    // From the grid's new size: its viewport follows only when the grid is laid out.
    KindGrid->setColumnWidth(0, std::max(KindGrid->maximumViewportSize().width() - kKindColumnWidth - 1, 0));
}
