/*
 * Makes the labels, small buttons and cell-drawn tables of the consoles, and fits tables and fonts
 * once they exist. VarDrawnGrid is the base of the tables: VarRowsGrid and VarGrid call it and
 * then change selection, scrolling, frame or mouse tracking on the grid it returns. The widgets
 * are created under the caller's parent, which owns them by Qt's rules. Nothing is kept here
 * between calls.
 */
#include "pages/hrv/varcontrols.h"

#include <algorithm>
#include <vector>

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>

#include "gui/hinttext.h"
#include "gui/paint/drawutils.h"
#include "widgets/controls/classicpaint.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/textfit.h"

QLabel* VarLabel(QWidget* parent, const char* text, const char* name)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QToolButton* VarButton(QWidget* parent, const char* text, const char* hint, const char* name)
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

QTableWidget* VarDrawnGrid(QWidget* parent, int rows, int columns, int rowHeight, const char* name, TDrawGridCell draw)
{
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setObjectName(QString::fromLatin1(name));
    SetUpDrawnGrid(grid, rowHeight, std::move(draw));
    return grid;
}

QTableWidget* VarRowsGrid(QWidget* parent, int rows, int columns, int rowHeight, const char* name, TDrawGridCell draw)
{
    QTableWidget* grid = VarDrawnGrid(parent, rows, columns, rowHeight, name, std::move(draw));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return grid;
}

QTableWidget* VarGrid(QWidget* parent, int rows, int columns, const char* name, TDrawGridCell draw)
{
    QTableWidget* grid = VarDrawnGrid(parent, rows, columns, VarGridRow, name, std::move(draw));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setFrameShape(QFrame::Box);
    // Without tracking Qt sends mouse moves just while a button is held. The cells lie on the
    // viewport, which has a tracking flag of its own, so both are set.
    grid->setMouseTracking(true);
    grid->viewport()->setMouseTracking(true);
    return grid;
}

// The background goes first, since filling later would cover the frame and the text.
void VarRaisedCell(QPainter& painter, QRect rect, const QString& text, const QPalette& colors)
{
    painter.fillRect(rect, colors.color(QPalette::Button));
    Frame3D(painter, rect, colors.color(QPalette::Light), colors.color(QPalette::Dark), 1);
    painter.setPen(colors.color(QPalette::WindowText));
    DrawTextInRect(painter, rect, text, kAlignCenter);
}

// Collects a least width per column, then lets ScaleGridColumns share out the room against half
// the primary screen's width, 960 on a screen of 1920. Without a screen a freshly shown table is
// left as it is, while other calls pass 0 as that width.
void VarFitTableToScreen(QTableWidget* grid, bool shown)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (shown && screen == nullptr)
        return;
    // No column narrower than its title, nor the first one than the rows' names (the periods and
    // hours) in it.
    std::vector<int> least;
    for (int column = 0; column < grid->columnCount(); ++column) {
        const QTableWidgetItem* title = grid->horizontalHeaderItem(column);
        // A hidden header asks for no room, and a column without a header item is measured with an
        // empty title.
        least.push_back(grid->horizontalHeader()->isHidden()
                ? 0
                : HeaderSectionWidthNeeded(grid->horizontalHeader(), title != nullptr ? title->text() : QString()));
    }
    // The test for an empty list keeps least[0] valid in a table without columns.
    for (int row = 0; row < grid->rowCount() && !least.empty(); ++row)
        if (const QTableWidgetItem* name = grid->item(row, 0); name != nullptr)
            least[0] = std::max(least[0], CellWidthNeeded(grid, name->text()));
    ScaleGridColumns(grid, screen != nullptr ? screen->size().width() / 2 : 0, least);
}

// Takes direct children alone, so widgets nested deeper are not set here. The panel's own button
// is passed over and keeps its font. Call it again after adding controls.
void VarPlainConsoleControls(TCollapsePanel* console, const QFont& plain)
{
    for (QWidget* child : console->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != console->Button())
            child->setFont(plain);
}
