// The summary HRV tables: the period cut into equal pieces, a row of values per piece.

#include <algorithm>

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QMenu>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QTableWidget>

#include "foundation/profile.h"
#include "gui/paint/drawutils.h"
#include "pages/hrv/varcontrols.h"
#include "pages/hrv/varframe.h"
#include "pages/hrv/vartablespage.h"
#include "widgets/controls/classicpaint.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/textfit.h"

namespace {

// Row height in pixels; the header row gets two more.
constexpr int kTablesRow = 17;

QComboBox* tablesCombo(QWidget* parent, const std::vector<std::string>& items, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    for (const std::string& item : items)
        combo->addItem(QString::fromStdString(item));
    // Runs before buildView connects currentIndexChanged, so filling a box does not start a
    // recomputation while the table does not exist yet.
    combo->setCurrentIndex(0);
    return combo;
}

} // namespace

TVarTablesPage::TVarTablesPage(TVarFrame& frame)
    : TVarTableSubPage(frame)
    , m_summary(m_study, m_profile, m_context.Vrs, m_periods)
{
    // buildView must come first: it creates the TablesGrid that setTableView hands to the base
    // class.
    buildView(frame.FunctionPanel);
    setTableView(TablesGrid);
}

void TVarTablesPage::Enter(bool beats)
{
    // Without beats there is nothing to cut into pieces, so both choices are greyed.
    TblKindCombo->setEnabled(beats);
    TblStepCombo->setEnabled(beats);
}

void TVarTablesPage::ConsoleResized(TCollapsePanel* console)
{
    if (console == m_frame.TablesConsole)
        TablesConsoleResize();
}

void TVarTablesPage::buildView(QWidget* functions)
{
    TCollapsePanel* console = m_frame.TablesConsole;
    auto* kindLabel = new QLabel(QStringLiteral("Вид таблицы"), console);
    // Fixed pixel places: a label at 22 with its box at 38 to 59, then a label at 64 with its box
    // at 80 to 101. The expanded height of 108 leaves a small margin below.
    kindLabel->move(8, 22);
    TblKindCombo = tablesCombo(console, SummaryKindItems(), "TblKindCombo");
    TblKindCombo->setGeometry(8, 38, 180, 21);
    auto* stepLabel = new QLabel(QStringLiteral("Детализация таблицы"), console);
    stepLabel->move(8, 64);
    TblStepCombo = tablesCombo(console, SummaryStepItems(), "TblStepCombo");
    TblStepCombo->setGeometry(8, 80, 180, 21);
    console->SetExpandedHeight(108);
    for (QWidget* control : { static_cast<QWidget*>(kindLabel), static_cast<QWidget*>(TblKindCombo),
             static_cast<QWidget*>(stepLabel), static_cast<QWidget*>(TblStepCombo) })
        control->setFont(m_frame.ControlPanel->font());
    // One handler serves both boxes, since Recompute reads the kind and the step afresh each time.
    for (QComboBox* combo : { TblKindCombo, TblStepCombo })
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { TblStepComboChange(); });

    // The summary counts its title row as row 0, while the table keeps the titles in its header,
    // hence one row less.
    TablesGrid = new QTableWidget(SummaryClearedRows - 1, SummaryColumnCount, functions);
    TablesGrid->setObjectName(QStringLiteral("TablesGrid"));
    TablesGrid->verticalHeader()->hide();
    TablesGrid->verticalHeader()->setDefaultSectionSize(kTablesRow);
    TablesGrid->horizontalHeader()->setDefaultSectionSize(100);
    TablesGrid->horizontalHeader()->setFixedHeight(kTablesRow + 2);
    TablesGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    TablesGrid->horizontalHeader()->setHighlightSections(false);
    TablesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TablesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TablesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TablesGrid->setColumnWidth(0, 120);
    TablesGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TablesGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // No view and no point are passed, as the popup expects for a table; the global position
        // tells where to open.
        m_frame.ExecPopup(nullptr, QPoint(), TablesGrid->viewport()->mapToGlobal(at));
    });
    // Table row 0 is summary row 1, so the index is shifted by one. The m_filling test keeps a
    // cell change caused by refilling from moving the study's position.
    connect(TablesGrid, &QTableWidget::currentCellChanged, this, [this](int row, int) {
        if (!m_filling)
            TablesGridSelectCell(row + 1);
    });
    TablesGrid->hide();
}

void TVarTablesPage::Recompute(bool clear)
{
    // Must be set before the row count changes, because removing rows can move the current cell
    // and emit currentCellChanged.
    m_filling = true;
    m_summary.BuildSummaryTables(clear, TblKindCombo->currentIndex(), TblStepCombo->currentIndex());
    const std::vector<TSummaryRow>& rows = m_summary.Rows();
    // Row 0 of the table is the grid's header; every other row one piece.
    if (!rows.empty()) {
        QStringList titles;
        for (const std::string& title : rows[0].Cells)
            titles << QString::fromStdString(title);
        TablesGrid->setHorizontalHeaderLabels(titles);
        // The titles change with the table's kind (time or frequency measures).
        FitColumnsToHeaderTexts(TablesGrid);
    }
    // With 25 summary rows the table gets 24; an empty summary would give -1 and is clamped to 0.
    TablesGrid->setRowCount(std::max(static_cast<int>(rows.size()) - 1, 0));
    for (int row = 1; row < static_cast<int>(rows.size()); ++row)
        for (int column = 0; column < SummaryColumnCount; ++column) {
            const QString text
                = QString::fromStdString(rows[static_cast<std::size_t>(row)].Cells[static_cast<std::size_t>(column)]);
            QTableWidgetItem* item = TablesGrid->item(row - 1, column);
            // Cells are created on first use and reused by later fills. The table owns them and
            // deletes those of the rows it drops, so a row added again starts without items.
            if (item == nullptr) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignCenter);
                TablesGrid->setItem(row - 1, column, item);
            }
            item->setText(text);
        }
    // The rows' names (the periods and hours) whole: their column no narrower than they need.
    int names = TablesGrid->columnWidth(0);
    // The search starts from the present width, so this step can widen the names column but does
    // not shrink it.
    for (int row = 0; row < TablesGrid->rowCount(); ++row)
        if (const QTableWidgetItem* name = TablesGrid->item(row, 0); name != nullptr)
            names = std::max(names, CellWidthNeeded(TablesGrid, name->text()));
    TablesGrid->setColumnWidth(0, names);
    m_filling = false;
    m_frame.UpdatePeriodHeader();
}

void TVarTablesPage::TablesGridSelectCell(int row)
{
    // When the table loses its current cell, Qt reports row -1, which arrives here as 0, the title
    // row; neither has a position to go to.
    if (row <= 0)
        return;
    // A negative target means the row leads nowhere, and the position stays.
    const std::int32_t target = m_summary.SelectTarget(row);
    if (target >= 0)
        m_frame.SetPosition(target);
}

void TVarTablesPage::TblStepComboChange()
{
    Recompute(false);
}

void TVarTablesPage::TablesConsoleResize()
{
    // Eight pixels are kept free on both sides: a console 196 wide gives boxes of 180. The clamp
    // avoids a negative width on a very narrow console.
    const int width = std::max(m_frame.TablesConsole->width() - 16, 0);
    TblKindCombo->resize(width, TblKindCombo->height());
    TblStepCombo->resize(width, TblStepCombo->height());
}
