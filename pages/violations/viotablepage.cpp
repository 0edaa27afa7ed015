/*
 * Shows the hourly rhythm table in a grid and turns clicks and menu choices on its cells into
 * moves of the page's position. The cells' texts, targets and hints come from the model. The grid
 * draws the headings in its own header, so grid row r stands for row r + 1 of the model's table,
 * and calls into the model add that one. The event filter runs ahead of the grid's own mouse
 * handling and records the pressed button, which the press handler then reads. Initialize sets the
 * headings and restores the widths that SaveState stored.
 */
#include "pages/violations/viotablepage.h"

#include <algorithm>
#include <vector>

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTableWidget>

#include "gui/hinttext.h"
#include "pages/violations/vioframe.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/textfit.h"
#include "widgets/pagepieces/menuitem.h"
#include "widgets/pagepieces/quantpages.h"

namespace {

constexpr std::string_view kViolateGrid = "ViolateGrid";
constexpr int kTableRowHeight = 17;

} // namespace

TVioTablePage::TVioTablePage(TVioFrame& frame)
    : m_frame(frame)
{
    TblGrid = TVioFrame::MakeTable(frame.ViewPanel, 0, TVioHourTable::kColumns, "TblGrid");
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
    // cellPressed doesn't say which button was used, so the handler relies on m_pressButton from
    // the event filter; a right press must not move the position. Clicks replayed by the popup are
    // dropped as well, as they are only meant to select the row.
    connect(TblGrid, &QTableWidget::cellPressed, this, [this](int row, int column) {
        if (IsClickEmulation() || m_pressButton != Qt::LeftButton)
            return;
        const std::int32_t target = m_frame.Model().HourTarget(column, row + 1);
        if (target >= 0)
            m_frame.SetPosition(target);
    });
    connect(TblGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QPoint global = TblGrid->viewport()->mapToGlobal(at);
        TblMenuPopup(global);
        TblMenu->exec(global);
    });
    buildMenu();
}

void TVioTablePage::buildMenu()
{
    TblMenu = new QMenu(&m_frame);
    TblMenu->setObjectName(QStringLiteral("TblMenu"));
    const char* const captions[] = { "Показать максимальную ЧСС", "Показать минимальную ЧСС",
        "Показать максимальный интервал RR", "Показать минимальный интервал RR" };
    const char* const hints[] = { "Перейти на позицию с максимальной ЧСС за выбранный час",
        "Перейти на позицию с минимальной ЧСС за выбранный час",
        "Перейти на позицию с максимальным интервалом RR за выбранный час",
        "Перейти на позицию с минимальным интервалом RR за выбранный час" };
    for (std::size_t item = 0; item < TblMenuGoto.size(); ++item)
        TblMenuGoto[item] = AddMenuItem(TblMenu, QString::fromUtf8(captions[item]), hints[item]);
    // The captions and hints above are paired with consecutive columns from here: maximum rate,
    // minimum rate, maximum RR, minimum RR. Reordering the captions without the table's columns
    // would send an item to the wrong extreme.
    int column = TVioHourTable::kFirstPositionColumn;
    for (QAction* go : TblMenuGoto) {
        go->setData(column);
        // The column is captured by value, because the loop variable moves on before the item is
        // triggered.
        connect(go, &QAction::triggered, this, [this, column] { TblMenuGotoClick(column); });
        ++column;
    }
}

void TVioTablePage::Initialize()
{
    QStringList headings;
    for (int column = 0; column < TVioHourTable::kColumns; ++column) {
        const std::string_view heading = TVioHourTable::HeadingText(column);
        headings << QString::fromUtf8(heading.data(), static_cast<qsizetype>(heading.size()));
    }
    TblGrid->setHorizontalHeaderLabels(headings);
    TblGrid->setColumnWidth(0, 220);
    // The zeros only give the object its number of columns. They reach the grid only if Read
    // succeeds; otherwise the 220 set above and the default of 100 for the other columns stay.
    TGridWidths widths(std::vector<int>(static_cast<std::size_t>(TblGrid->columnCount()), 0));
    if (widths.Read(m_frame.Context().Store, kViolateGrid))
        for (int column = 0; column < widths.columnCount(); ++column)
            TblGrid->setColumnWidth(column, widths.columnWidth(column));
}

void TVioTablePage::SaveState()
{
    TGridWidths widths(std::vector<int>(static_cast<std::size_t>(TblGrid->columnCount()), 0));
    for (int column = 0; column < TblGrid->columnCount(); ++column)
        widths.setColumnWidth(column, TblGrid->columnWidth(column));
    widths.Write(m_frame.Context().Store, kViolateGrid);
}

void TVioTablePage::Fill()
{
    const TVioHourTable& hours = m_frame.Model().Hours();
    const bool complexes = m_frame.Model().HasComplexes();
    // One is taken off because the model's row 0 is the headings. Without complexes the count
    // comes from the view: a height of 500 gives 500 / 17 - 1 = 28 rows, and the max keeps a very
    // low view from giving a negative count.
    const int rows = complexes ? hours.RowCount() - 1 : std::max(m_frame.ViewPanel->height() / kTableRowHeight - 1, 0);
    TblGrid->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < TVioHourTable::kColumns; ++column) {
            QTableWidgetItem* cell = TblGrid->item(row, column);
            // Cells are created once, owned by the grid and reused by later fills, which change
            // only the text. Rows cut off by setRowCount take their items with them, so a null
            // here is normal after the table has grown again.
            if (cell == nullptr) {
                cell = new QTableWidgetItem;
                cell->setTextAlignment(Qt::AlignCenter);
                TblGrid->setItem(row, column, cell);
            }
            cell->setText(QString::fromStdString(hours.Cell(column, row + 1)));
        }
    }
}

void TVioTablePage::Scale()
{
    // Below half the screen's width the columns keep their widths and the table scrolls.
    const QScreen* screen = m_frame.screen();
    // No column narrower than its title, nor the hours' column than an hour's span.
    std::vector<int> least;
    for (int column = 0; column < TblGrid->columnCount(); ++column) {
        const QTableWidgetItem* title = TblGrid->horizontalHeaderItem(column);
        least.push_back(
            HeaderSectionWidthNeeded(TblGrid->horizontalHeader(), title != nullptr ? title->text() : QString()));
    }
    // The first column shows spans instead of single values, so its title alone is too small a
    // minimum. The sample string stands for the widest text expected there.
    if (!least.empty())
        least[0] = std::max(least[0], CellWidthNeeded(TblGrid, QStringLiteral("00:00:00 - 00:00:00")));
    ScaleGridColumns(TblGrid, screen != nullptr ? screen->geometry().width() / 2 : 0, least);
}

void TVioTablePage::TblMenuPopup(const QPoint& globalPos)
{
    // The replayed click makes the row under the popup current, and TblMenuGotoClick later reads
    // that current row. Without it an item would act on the hour selected earlier.
    ClickAtPopupPoint(TblGrid->viewport(), globalPos);
    const bool complexes = m_frame.Model().HasComplexes();
    for (QAction* go : TblMenuGoto)
        go->setEnabled(complexes);
}

void TVioTablePage::TblMenuGotoClick(int column)
{
    // With no current row, currentRow() is -1 and the model is asked about row 0, the headings.
    const std::int32_t target = m_frame.Model().HourTarget(column, TblGrid->currentRow() + 1);
    if (target >= 0)
        m_frame.SetPosition(target);
}

QString TVioTablePage::TblHint() const
{
    return TblGrid->viewport()->statusTip();
}

bool TVioTablePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TblGrid->viewport() && event->type() == QEvent::MouseButtonPress) {
        // The press is only noted, not consumed: the function ends in the base filter, so the grid
        // still selects the row and emits cellPressed.
        m_pressButton = static_cast<QMouseEvent*>(event)->button();
    } else if (watched == TblGrid->viewport() && event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex cell = TblGrid->indexAt(at);
        // Outside the cells the hint is an empty string, so the text of the last cell doesn't stay
        // behind.
        const QString hint = cell.isValid()
            ? QString::fromStdString(m_frame.Model().HourHint(cell.column(), cell.row() + 1))
            : QString();
        ShowWidgetHint(TblGrid->viewport(), hint);
    }
    return QObject::eventFilter(watched, event);
}
