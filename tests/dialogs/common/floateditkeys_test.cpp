#include "dialogs/common/floateditkeys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// A grid of five rows with the edit over row 2 of it, caret in the middle of "abcd".
struct TEditOverGrid
{
    TEditOverGrid()
        : Grid(5, 2)
        , Edit(Grid.viewport())
    {
        Grid.setCurrentCell(2, 1);
        Edit.setText(QStringLiteral("abcd"));
        Edit.setCursorPosition(2);
    }

    // Presses `key` in the edit, its row counted from 1 as the labels window counts it.
    bool Press(int key)
    {
        const QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        return FloatEditKeyDown(event, Edit, Grid, Grid.currentRow(), Grid.rowCount() - 1, [this] { ++Left; });
    }

    QTableWidget Grid;
    QLineEdit Edit;
    int Left = 0;
};

} // namespace

TEST(FloatEditKeyDown, KeysTheEditUsesStayWithItAndEndNothing)
{
    for (int key : { Qt::Key_A, Qt::Key_Left, Qt::Key_Right }) {
        TEditOverGrid f;
        EXPECT_FALSE(f.Press(key)) << key;
        EXPECT_EQ(f.Left, 0) << key;
        EXPECT_EQ(f.Grid.currentRow(), 2) << key;
    }
}

TEST(FloatEditKeyDown, EnterEndsTheEditWithoutMovingTheGrid)
{
    TEditOverGrid f;
    EXPECT_TRUE(f.Press(Qt::Key_Return));
    EXPECT_EQ(f.Left, 1);
    EXPECT_EQ(f.Grid.currentRow(), 2);
}

TEST(FloatEditKeyDown, ANavigationKeyEndsTheEditAndThenMovesTheGrid)
{
    TEditOverGrid f;
    f.Grid.show();
    int leftBeforeMove = -1;
    QObject::connect(&f.Grid, &QTableWidget::currentCellChanged, [&] { leftBeforeMove = f.Left; });
    EXPECT_TRUE(f.Press(Qt::Key_Down));
    EXPECT_EQ(f.Left, 1);
    // The edit was ended (its text kept for the old row) before the grid moved on.
    EXPECT_EQ(leftBeforeMove, 1);
    EXPECT_EQ(f.Grid.currentRow(), 3);
}

TEST(FloatEditKeyDown, UpOnTheFirstRowIsSwallowed)
{
    TEditOverGrid f;
    f.Grid.setCurrentCell(1, 1);
    EXPECT_TRUE(f.Press(Qt::Key_Up));
    EXPECT_EQ(f.Left, 0);
    EXPECT_EQ(f.Grid.currentRow(), 1);
}
