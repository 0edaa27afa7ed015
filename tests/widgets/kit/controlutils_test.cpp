/*
 * Exercises helpers that work on ordinary Qt widgets from outside: setting values without running
 * handlers, combo and grid access, column widths, text alignment, time edits and synthetic clicks.
 * Two small widgets stand in for library controls, one with the numeric value interface and one
 * with a guard that can refuse a cell. Handlers and counters are attached before the calls, so a
 * test sees both the new state and whether anyone was notified.
 */
#include "widgets/kit/controlutils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "widgets/controls/valuecontrol.h"
#include "core/datetime.h"

namespace {

// A numeric edit as the component library builds one: a line edit with the value interface.
class FakeNumericEdit : public QLineEdit, public NumericValueControl
{
public:
    // Throws before touching the text, so a refused value leaves the previous one in place. The
    // exception is a plain int, so a helper that caught just std::exception would let it escape.
    void SetValue(double value) override
    {
        if (value > 100)
            throw 1; // refused: the helper swallows it
        setText(QString::number(value, 'f', 1));
    }
};

class GuardedGrid : public QTableWidget, public GridCellGuard
{
public:
    GuardedGrid()
        : QTableWidget(4, 3)
    {
    }
    // Takes the column first, unlike Qt's own row and column order, and counts its calls so that a
    // test can tell a skipped question from a granted one. It refuses the single cell 2, 2.
    bool CanSelectCell(int column, int row) override
    {
        ++asked;
        return !(column == 2 && row == 2);
    }
    int asked = 0;
};

} // namespace

TEST(ControlUtils, SilentValuesRunNoHandler)
{
    int handlerRuns = 0;
    QCheckBox check;
    QObject::connect(&check, &QCheckBox::toggled, [&] { ++handlerRuns; });
    // Any nonzero number would mean checked; 5 makes sure the helper does not compare with 1.
    SetControlValueSilently(&check, 5);
    EXPECT_TRUE(check.isChecked());
    EXPECT_EQ(handlerRuns, 0);
    check.click(); // the handler is back for the user's clicks
    EXPECT_EQ(handlerRuns, 1);

    QWidget box;
    QRadioButton a(&box), b(&box);
    QButtonGroup group;
    group.addButton(&a);
    group.addButton(&b);
    a.setChecked(true);
    // Qt ignores an attempt to uncheck the checked button of an exclusive group, so a plain
    // setChecked(false) would have no effect. The group must still be exclusive afterwards.
    SetControlValueSilently(&a, 0); // an exclusive radio button can be cleared
    EXPECT_FALSE(a.isChecked());
    EXPECT_TRUE(group.exclusive());

    // A speed button is shown down and up; one that cannot stay down is left alone.
    QToolButton speed;
    speed.setCheckable(true);
    QObject::connect(&speed, &QToolButton::toggled, [&] { ++handlerRuns; });
    SetControlValueSilently(&speed, 1);
    EXPECT_TRUE(speed.isChecked());
    SetControlValueSilently(&speed, 0);
    EXPECT_FALSE(speed.isChecked());
    // A tool button is not checkable by default, so there is no down state to set.
    QToolButton plain;
    SetControlValueSilently(&plain, 1);
    EXPECT_FALSE(plain.isChecked());
    EXPECT_EQ(handlerRuns, 1);

    QComboBox combo;
    combo.addItems({ "a", "b", "c" });
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&] { ++handlerRuns; });
    combo.setCurrentIndex(1);
    // Selecting index 1 just above ran the handler, so the count is taken afresh before the silent
    // calls.
    const int before = handlerRuns;
    SetControlValueSilently(&combo, 3); // out of range: stays
    EXPECT_EQ(combo.currentIndex(), 1);
    SetControlValueSilently(&combo, -1);
    // Index -1 is a valid request to clear the selection, unlike 3, which lies past the last item.
    EXPECT_EQ(combo.currentIndex(), -1);
    SetControlValueSilently(&combo, 2);
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(handlerRuns, before);

    QSlider slider;
    slider.setRange(0, 50);
    SetControlValueSilently(&slider, 20);
    EXPECT_EQ(slider.value(), 20);

    FakeNumericEdit numeric;
    QObject::connect(&numeric, &QLineEdit::textChanged, [&] { ++handlerRuns; });
    const int beforeNumeric = handlerRuns;
    SetControlValueSilently(&numeric, 42);
    EXPECT_EQ(numeric.text(), "42.0");
    // The value above 100 makes the edit throw; the old text and the handler count show that
    // nothing got through.
    SetControlValueSilently(&numeric, 500); // refused, swallowed
    EXPECT_EQ(numeric.text(), "42.0");
    EXPECT_EQ(handlerRuns, beforeNumeric);

    QLineEdit edit;
    QObject::connect(&edit, &QLineEdit::textChanged, [&] { ++handlerRuns; });
    SetEditTextSilently(&edit, "текст");
    EXPECT_EQ(edit.text(), "текст");
    EXPECT_EQ(handlerRuns, beforeNumeric);
    QLabel label("x");
    SetEditTextSilently(&label, "y"); // not an edit: left alone
    EXPECT_EQ(label.text(), "x");
}

TEST(ControlUtils, ComboHelpers)
{
    QComboBox combo;
    combo.addItem("Один", 10);
    combo.addItem("Два", 20);
    combo.addItem("без данных");
    // QComboBox selects the first item added to an empty box, so its data is found without any
    // selection by the test. The second argument is returned when there is no integer to read.
    EXPECT_EQ(GetComboItemData(&combo, -7), 10);
    SelectComboItemByData(&combo, 20);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(GetComboItemData(&combo, -7), 20);
    // The comparison ignores case, for Cyrillic letters as well.
    EXPECT_TRUE(ComboSelectedTextIs(&combo, "два"));
    EXPECT_FALSE(ComboSelectedTextIs(&combo, "один"));
    // Data that no item carries clears the selection and does not keep the old one.
    SelectComboItemByData(&combo, 99);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(GetComboItemData(&combo, -7), -7);
    EXPECT_FALSE(ComboSelectedTextIs(&combo, "Два"));
    combo.setCurrentIndex(2);
    EXPECT_EQ(GetComboItemData(&combo, -7), -7); // no integer attached
}

TEST(ControlUtils, EnableChildControlsSkipsLabels)
{
    QWidget panel;
    QLabel label(&panel);
    QLineEdit edit(&panel);
    EnableChildControls(&panel, false);
    EXPECT_FALSE(panel.isEnabled());
    // A child of a disabled panel reports itself disabled in any case. This attribute tells
    // whether it was disabled explicitly, which is what separates the edit from the label.
    EXPECT_TRUE(edit.testAttribute(Qt::WA_ForceDisabled));
    EXPECT_FALSE(label.testAttribute(Qt::WA_ForceDisabled));
    EnableChildControls(&panel, true);
    EXPECT_TRUE(edit.isEnabled());
}

TEST(ControlUtils, AlignTextColumns)
{
    // With a fixed-pitch font the padding can be counted in characters: "Date of birth:" has 14
    // and "Name:" has 5, so nine fill characters bring the second column into line.
    QFont font("DejaVu Sans Mono");
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(12);
    const QFontMetrics fm(font);
    const QString aligned = AlignTextColumns("Name:~X\nDate of birth:~Y", true, &fm);
    EXPECT_EQ(aligned, "Name:" + QString(9, ':') + "X\nDate of birth:Y");
    EXPECT_EQ(AlignTextColumns("plain\nlines", true, &fm), "plain\nlines"); // no markers: unchanged
    // Without alignment the marker is just removed, and the line ending becomes a single newline.
    EXPECT_EQ(AlignTextColumns("a\r\nb~c", false, &fm), "a\nbc");
    EXPECT_EQ(AlignTextColumns("~lead\nab~c", true, &fm), "~lead\nabc"); // a leading marker stays
}

TEST(ControlUtils, SelectGridCellAsksTheGuard)
{
    GuardedGrid grid;
    grid.setCurrentCell(0, 0);
    SelectGridCell(&grid, 1, 1, false);
    EXPECT_EQ(grid.currentColumn(), 1);
    EXPECT_EQ(grid.currentRow(), 1);
    SelectGridCell(&grid, 2, 2, false); // refused: the previous cell stays
    EXPECT_EQ(grid.currentColumn(), 1);
    EXPECT_EQ(grid.currentRow(), 1);
    // The count is kept to show that the last argument skips the guard altogether: the cell
    // refused above is now selected and the counter has not moved.
    const int asked = grid.asked;
    SelectGridCell(&grid, 2, 2, true); // not asked
    EXPECT_EQ(grid.asked, asked);
    EXPECT_EQ(grid.currentColumn(), 2);
}

TEST(ControlUtils, ColumnArithmetic)
{
    std::vector<int> widths { 50, 50, 100 };
    ScaleColumnWidths(widths, 400);
    EXPECT_EQ(widths, (std::vector<int> { 100, 100, 200 }));
    widths = { 50, 50, 100 };
    // The parts must add up to 402. The first two come to 100.5 and become 101 each, which leaves
    // 200 for the last column and not its exact share of 201.
    ScaleColumnWidths(widths, 402);
    EXPECT_EQ(widths, (std::vector<int> { 101, 101, 200 }));
    // Widths that sum to zero give no proportions to scale by, so they stay as they are.
    widths = { 0, 0 };
    ScaleColumnWidths(widths, 300);
    EXPECT_EQ(widths, (std::vector<int> { 0, 0 }));

    QTableWidget grid(3, 2);
    grid.resize(300, 200);
    grid.show();
    // Five texts for a table of three rows: the rows are extended to hold them all.
    FillGridColumn(&grid, 1, { "a", "b", "c", "d", "e" });
    EXPECT_EQ(grid.rowCount(), 5);
    EXPECT_EQ(grid.item(4, 1)->text(), "e");
    grid.setColumnWidth(0, 40);
    // The stretched column takes what the 40 pixels of the other one leave of the viewport.
    StretchGridColumn(&grid, 1);
    EXPECT_EQ(grid.columnWidth(0) + grid.columnWidth(1), grid.viewport()->width());
}

// Columns scaled to a table's width keep the least widths their titles need; the others share the
// rest by their shares, and the widths still add up to the width available while they can.
TEST(ControlUtils, ColumnArithmeticKeepsLeastWidths)
{
    struct Case
    {
        std::vector<int> widths;
        int available;
        // May be shorter than the list of widths; columns without an entry have no least width.
        std::vector<int> least;
        std::vector<int> scaled;
    };
    // In the third row plain scaling gives 125, 62.5 and 62.5. The second column is pinned at 70,
    // and the remaining 180 splits into 120 and 60. Now 60 is below 61, so the third is pinned
    // too, and 119 remains for the first. A single pass would miss that.
    const Case cases[] = {
        { { 220, 100, 100, 100 }, 400, {}, { 169, 77, 77, 77 } }, // as without least widths
        { { 220, 100, 100, 100 }, 400, { 0, 90 }, { 162, 90, 74, 74 } },
        // pinning one column pushes another below its least in the next round
        { { 200, 100, 100 }, 250, { 0, 70, 61 }, { 119, 70, 61 } },
        { { 100, 100 }, 100, { 80, 80 }, { 80, 80 } }, // more than there is: each its least
    };
    for (const Case& c : cases) {
        // Scaling works in place, so the constant case is copied first.
        std::vector<int> widths = c.widths;
        ScaleColumnWidths(widths, c.available, c.least);
        EXPECT_EQ(widths, c.scaled) << c.available << " for " << c.widths.size() << " columns";
    }
}

TEST(ControlUtils, KeysAndTimeEdits)
{
    EXPECT_TRUE(IsNavigationKey(0x21));
    EXPECT_TRUE(IsNavigationKey(0x28));
    EXPECT_FALSE(IsNavigationKey(0x2D)); // Insert
    EXPECT_TRUE(IsNavigationQtKey(Qt::Key_Home));
    EXPECT_FALSE(IsNavigationQtKey(Qt::Key_Insert));

    QTimeEdit edit(QTime(14, 30, 15));
    edit.setDisplayFormat("hh:mm:ss");
    EXPECT_NEAR(GetTimeEditValue(&edit), core::EncodeTime(14, 30, 15, 0), 1e-9);
    QDateTimeEdit both(QDateTime(QDate(2024, 3, 5), QTime(9, 5)));
    both.setDisplayFormat("dd.MM.yyyy hh:mm");
    EXPECT_NEAR(GetTimeEditValue(&both), core::EncodeTime(9, 5, 0, 0), 1e-9); // text is no time: the edit's own
    QLineEdit other;
    // A widget that is no time edit gives 0 instead of failing.
    EXPECT_EQ(GetTimeEditValue(&other), 0);
}

TEST(ControlUtils, ClickEmulationFlagDuringSyntheticClick)
{
    struct Probe : QWidget
    {
        void mousePressEvent(QMouseEvent* e) override
        {
            // The flag can be observed just while the synthetic press is being handled, so it is
            // recorded here and compared after the call.
            pressedDuringEmulation = IsClickEmulation();
            at = e->position().toPoint();
        }
        bool pressedDuringEmulation = false;
        QPoint at;
    } probe;
    probe.resize(100, 100);
    probe.show();
    // The helper takes a global point and has to map it back into the widget, which makes the
    // handler see 30, 40 again.
    ClickAtPopupPoint(&probe, probe.mapToGlobal(QPoint(30, 40)));
    EXPECT_TRUE(probe.pressedDuringEmulation);
    EXPECT_EQ(probe.at, QPoint(30, 40));
    // The flag must be down again once the call returns, or later real clicks would pass for
    // emulated ones.
    EXPECT_FALSE(IsClickEmulation());
    ClickAtPopupPoint(nullptr, QPoint()); // nothing happens
}
