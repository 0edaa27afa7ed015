/*
 * Helpers that fill, read, click and size the controls of a form. The setters find out the kind of
 * control by casts at run time and block the control's own signals while they write, whereas
 * SelectComboItemByData lets the combo's signals through. The grid functions share
 * GridViewportSize for the room available, and the two ScaleColumnWidths overloads do the
 * arithmetic on plain vectors, so ScaleGridColumns has only to read the widths, scale them and
 * write them back. Functions keep no state between calls, apart from the click emulation flag.
 */
#include "widgets/kit/controlutils.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QToolTip>

#include "widgets/controls/valuecontrol.h"
#include "widgets/kit/gridviewport.h"
#include "core/codepage.h"
#include "core/format.h"

namespace {

bool g_clickEmulation = false;

// Exclusivity is lifted for clearing only. When checking, it stays in force, so that Qt clears the
// other buttons of the set.
void setButtonChecked(QAbstractButton* button, bool checked)
{
    const QSignalBlocker blocker(button);
    // An exclusive radio button cannot be cleared by itself; the group's rule is lifted meanwhile.
    QButtonGroup* group = button->group();
    const bool groupExclusive = group != nullptr && group->exclusive();
    const bool autoExclusive = button->autoExclusive();
    if (!checked) {
        if (groupExclusive)
            group->setExclusive(false);
        button->setAutoExclusive(false);
    }
    button->setChecked(checked);
    // Both settings go back to what they were before the call, so a button that was not exclusive
    // does not become so.
    if (!checked) {
        button->setAutoExclusive(autoExclusive);
        if (groupExclusive)
            group->setExclusive(true);
    }
}

// The sign is dropped because in a date-time before day 0 the fraction still counts forward from
// midnight: 2.75 gives 0.75 (18:00) and -1.25 gives 0.25 (6:00).
TDateTime timeOfDay(TDateTime value)
{
    const double fraction = value - std::trunc(value);
    return std::fabs(fraction);
}

} // namespace

QComboBox* MakeNamedCombo(QWidget* parent, const char* name, const QRect& rect, bool editable)
{
    auto* combo = MakeNamedControl<QComboBox>(parent, name, rect);
    combo->setEditable(editable);
    return combo;
}

// The parent owns the label. If the parent is already on screen, the label stays hidden until the
// caller shows it.
QLabel* MakeLabel(const QString& text, QWidget* parent, const QRect& rect)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(rect);
    return label;
}

QLabel* MakeLineLabel(const QString& text, QWidget* parent, int x, int y, int width)
{
    return MakeLabel(text, parent, QRect(x, y, width, 14));
}

// The first matching kind wins. A button that cannot be checked falls through to the later tests,
// and a control of no known kind, like a null one, is left alone.
void SetControlValueSilently(QWidget* control, int value)
{
    if (control == nullptr)
        return;
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        setButtonChecked(check, value != 0);
    } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        setButtonChecked(radio, value != 0);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control); button != nullptr && button->isCheckable()) {
        // A speed button shown down or up.
        setButtonChecked(button, value != 0);
    } else if (auto* numeric = dynamic_cast<NumericValueControl*>(control)) {
        const QSignalBlocker blocker(control);
        try {
            numeric->SetValue(static_cast<double>(value));
        } catch (...) {
            // The edit refused the value; it keeps what it shows.
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // -1 is let through because it clears the combo's selection; an index past the last item
        // leaves the selection as it is.
        if (value >= -1 && value <= combo->count() - 1) {
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(value);
        }
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        const QSignalBlocker blocker(slider);
        // Qt holds the value within the slider's own range.
        slider->setValue(value);
    }
}

// A null control needs no test of its own, since qobject_cast answers null for it.
void SetEditTextSilently(QWidget* control, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        const QSignalBlocker blocker(edit);
        edit->setText(text);
    }
}

// A child that was disabled by itself stays disabled when its container is enabled, so the direct
// children are set one by one. Enabling therefore also overrides a child that had been disabled
// individually. Labels get no setting of their own and follow the container.
void EnableChildControls(QWidget* container, bool enabled)
{
    if (container == nullptr)
        return;
    container->setEnabled(enabled);
    for (QWidget* child : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QLabel*>(child) == nullptr)
            child->setEnabled(enabled);
    }
}

void SelectComboItemByData(QComboBox* combo, int value)
{
    if (combo == nullptr)
        return;
    for (int i = 0; i < combo->count(); ++i) {
        bool ok = false;
        // toInt answers 0 for data that is no number, so without ok a search for 0 would stop at
        // such an item. The call stands left of && because it has to set ok before ok is read.
        if (combo->itemData(i).toInt(&ok) == value && ok) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    // No item carries the value: the combo ends with nothing selected rather than with its earlier
    // choice.
    combo->setCurrentIndex(-1);
}

int GetComboItemData(const QComboBox* combo, int defaultValue)
{
    if (combo == nullptr)
        return defaultValue;
    const int index = combo->currentIndex();
    if (index < 0 || index >= combo->count())
        return defaultValue;
    bool ok = false;
    const int value = combo->itemData(index).toInt(&ok);
    return ok ? value : defaultValue;
}

// The first item that matches decides. If two items match the text and the second is selected, the
// answer is false. The list's item texts are compared, not what was typed into an editable combo.
bool ComboSelectedTextIs(const QComboBox* combo, const QString& text)
{
    if (combo == nullptr || combo->currentIndex() < 0)
        return false;
    const std::string wanted = text.toStdString();
    for (int i = 0; i < combo->count(); ++i) {
        if (core::EqualsNoCase(combo->itemText(i).toStdString(), wanted))
            return i == combo->currentIndex();
    }
    return false;
}

void ClickAtPopupPoint(QWidget* control, const QPoint& screenPoint)
{
    if (control == nullptr)
        return;
    // sendEvent returns after the handlers have run, so the flag is on exactly while the press and
    // the release are being handled, and those handlers can ask IsClickEmulation().
    SetClickEmulation(true);
    const QPointF local = control->mapFromGlobal(screenPoint);
    QMouseEvent press(
        QEvent::MouseButtonPress, local, QPointF(screenPoint), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &press);
    // The buttons argument is the state after the event, hence none held for the release although
    // the left button caused it.
    QMouseEvent release(
        QEvent::MouseButtonRelease, local, QPointF(screenPoint), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &release);
    SetClickEmulation(false);
}

// A plain flag for the whole program, not a counter: a single call with false ends the emulation
// however often it was turned on.
void SetClickEmulation(bool on)
{
    g_clickEmulation = on;
}

bool IsClickEmulation()
{
    return g_clickEmulation;
}

void NudgeCursor()
{
    QCursor::setPos(QCursor::pos());
}

// The event goes straight to the control even when the cursor is elsewhere, so the local point may
// lie outside it. No button is reported, so the handler sees a plain move and not a drag.
void SendMouseMoveHere(QWidget* control)
{
    if (control == nullptr)
        return;
    const QPoint global = QCursor::pos();
    QMouseEvent move(QEvent::MouseMove, QPointF(control->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &move);
}

// Pads lines at their first '~' by repeating the character before it. With markerToEnd the text up
// to the marker is measured, so what follows it starts at one x; otherwise the whole line is, so
// the line ends meet. In a font 7 pixels wide, "ab.~x" and "abcd.~y" with markerToEnd measure 21
// and 35; the gap of 14 takes two more dots, giving "ab...x" and "abcd.y".
QString AlignTextColumns(const QString& text, bool markerToEnd, const QFontMetrics* metrics)
{
    const QFontMetrics tooltipMetrics(QToolTip::font());
    const QFontMetrics& fm = metrics != nullptr ? *metrics : tooltipMetrics;
    QStringList lines = text.split('\n');
    for (QString& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    std::vector<int> widths(static_cast<std::size_t>(lines.size()), 0);
    int greatest = 0;
    qsizetype widest = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const qsizetype marker = line.indexOf('~');
        int width;
        if (markerToEnd) {
            width = marker > 0 ? fm.horizontalAdvance(line.left(marker)) : 0;
        } else {
            QString plain = line;
            if (marker >= 0)
                plain.remove(marker, 1);
            width = fm.horizontalAdvance(plain);
        }
        widths[static_cast<std::size_t>(i)] = width;
        if (width > greatest) {
            greatest = width;
            widest = i;
        }
    }
    // Nothing measurable to align to: the text goes back as it came, markers and carriage returns
    // included.
    if (greatest <= 0)
        return text;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString& line = lines[i];
        const qsizetype marker = line.indexOf('~');
        // A marker at the very start has no character before it to repeat, so that line keeps its
        // '~'.
        if (marker <= 0)
            continue;
        line.remove(marker, 1);
        if (i == widest)
            continue;
        const QChar padding = line.at(marker - 1);
        const int charWidth = fm.horizontalAdvance(padding);
        // A character without width could never fill the gap and would make the division below
        // fail.
        if (charWidth <= 0)
            continue;
        const int gap = greatest - widths[static_cast<std::size_t>(i)];
        // Rounded to the nearest whole character, so in a proportional font a line may miss the
        // column by up to half a padding character.
        const int count = static_cast<int>(std::floor(static_cast<double>(gap) / charWidth + 0.5));
        if (count > 0)
            line.insert(marker, QString(count, padding));
    }
    return lines.join('\n');
}

void FillGridColumn(QTableWidget* grid, int column, const QStringList& texts)
{
    if (grid == nullptr || column < 0)
        return;
    const QSignalBlocker blocker(grid);
    // The row count is set before the column is checked against the grid, so the rows follow the
    // texts even when the column does not exist. Rows beyond the texts are removed.
    grid->setRowCount(static_cast<int>(texts.size()));
    if (column >= grid->columnCount())
        return;
    for (int row = 0; row < texts.size(); ++row) {
        QTableWidgetItem* item = grid->item(row, column);
        if (item == nullptr)
            grid->setItem(row, column, new QTableWidgetItem(texts[row]));
        else
            item->setText(texts[row]);
    }
}

void SelectGridCell(QTableWidget* grid, int column, int row, bool noAsk)
{
    if (grid == nullptr)
        return;
    const int previousColumn = grid->currentColumn();
    const int previousRow = grid->currentRow();
    const QSignalBlocker blocker(grid);
    const bool inside = column >= 0 && column < grid->columnCount() && row >= 0 && row < grid->rowCount();
    if (!inside) {
        grid->setCurrentCell(previousRow, previousColumn);
        return;
    }
    // The move comes first and the guard is asked afterwards, so CanSelectCell runs with the new
    // cell already current; a refusal moves back. The grid's signals are blocked throughout, so
    // its listeners hear of neither move. Mind the order: Qt takes row then column, the guard
    // column then row.
    grid->setCurrentCell(row, column);
    auto* guard = dynamic_cast<GridCellGuard*>(grid);
    if (!noAsk && guard != nullptr && !guard->CanSelectCell(column, row))
        grid->setCurrentCell(previousRow, previousColumn);
}

// The grid must not be null; the callers here test that first. While a resize is still pending, as
// before the first showing, the viewport has an outdated size, so the coming one is worked out
// instead.
QSize GridViewportSize(const QTableWidget* grid)
{
    if (!grid->testAttribute(Qt::WA_PendingResizeEvent))
        return grid->viewport()->size();
    // As the grid will lay it out: its size less its frame and the scroll bars it keeps on (the
    // ones it shows as needed are taken as they stand).
    QSize size = grid->maximumViewportSize();
    const QScrollBar* across = grid->verticalScrollBar();
    // isHidden rather than isVisible: in a grid not yet on screen no scroll bar counts as visible,
    // even one that will appear with it.
    if (grid->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && !across->isHidden())
        size.rwidth() -= across->sizeHint().width();
    const QScrollBar* along = grid->horizontalScrollBar();
    if (grid->horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded && !along->isHidden())
        size.rheight() -= along->sizeHint().height();
    return size.expandedTo(QSize(0, 0));
}

void StretchGridColumn(QTableWidget* grid, int column)
{
    if (grid == nullptr || column < 0 || column >= grid->columnCount())
        return;
    // Qt draws the grid lines inside the cells, so the other columns take their widths only.
    int width = GridViewportSize(grid).width();
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (c != column)
            width -= grid->columnWidth(c);
    }
    // In a viewport of 300 with other columns of 80 and 120, the column gets 100. When the others
    // already take more than the room, it gets 0 instead of a negative width.
    grid->setColumnWidth(column, std::max(width, 0));
}

// Scales the widths in proportion so that they add up to exactly `available`. Negative widths
// count as 0, and with nothing to share out the vector stays unchanged.
void ScaleColumnWidths(std::vector<int>& widths, int available)
{
    long long sum = 0;
    for (const int w : widths)
        sum += std::max(w, 0);
    if (sum <= 0 || available <= 0)
        return;
    long long taken = 0;
    std::size_t widest = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const double share = static_cast<double>(std::max(widths[i], 0)) / static_cast<double>(sum);
        widths[i] = static_cast<int>(std::floor(available * share + 0.5));
        if (widths[i] > widths[widest])
            widest = i;
        taken += widths[i];
    }
    // Rounding may miss the total, and the widest column takes the difference, where it shows
    // least: three columns of 100 over 200 become 67 each, 201 in all, so the first is cut to 66.
    widths[widest] = static_cast<int>(widths[widest] + (available - taken));
}

// For widths 10, 100 and 90, a least of 20 each and 100 available, the first round gives the first
// column 5 and pins it at 20; the second shares 80 as 42 and 38. Missing entries in `least` count
// as 0. The result can exceed `available` when the least widths alone do.
void ScaleColumnWidths(std::vector<int>& widths, int available, const std::vector<int>& least)
{
    const auto leastOf = [&least](std::size_t i) { return i < least.size() ? std::max(least[i], 0) : 0; };
    // Later rounds scale the original widths again, so the rounding of earlier rounds does not add
    // up.
    const std::vector<int> wanted = widths;
    std::vector<bool> pinned(widths.size(), false);
    // Each round pins the columns scaled below their least; the rest are scaled again over what
    // the pinned ones leave, until no column falls below its least.
    for (bool again = true; again;) {
        again = false;
        std::vector<int> free;
        int rest = available;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            if (pinned[i])
                rest -= leastOf(i);
            else
                free.push_back(wanted[i]);
        }
        if (rest > 0)
            ScaleColumnWidths(free, rest);
        std::size_t next = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            if (pinned[i]) {
                widths[i] = leastOf(i);
                continue;
            }
            // free holds the unpinned columns in order, so next advances for those alone. With no
            // room left they get their least width.
            widths[i] = rest > 0 ? free[next++] : leastOf(i);
            if (widths[i] < leastOf(i)) {
                // A further round happens only after a new pin, and pins are never taken off, so
                // the loop ends.
                pinned[i] = true;
                again = true;
            }
        }
    }
}

void ScaleGridColumns(QTableWidget* grid, int minimumWidth, const std::vector<int>& least)
{
    if (grid == nullptr || grid->columnCount() == 0)
        return;
    std::vector<int> widths;
    for (int c = 0; c < grid->columnCount(); ++c)
        widths.push_back(grid->columnWidth(c));
    const int client = GridViewportSize(grid).width();
    // Too narrow to scale sensibly: columns are only raised to their least width and none is
    // shrunk, even if they then reach beyond the viewport.
    if (client < minimumWidth) {
        for (std::size_t c = 0; c < widths.size() && c < least.size(); ++c)
            if (widths[c] < least[c])
                grid->setColumnWidth(static_cast<int>(c), least[c]);
        return;
    }
    int available = client;
    const bool mayScroll = grid->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    // Room is kept for a vertical scroll bar that is not visible, so that its appearing later does
    // not cover part of the last column.
    if (mayScroll && !grid->verticalScrollBar()->isVisible())
        available -= grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    ScaleColumnWidths(widths, available, least);
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
}

void RepaintButtonControls(QWidget* form)
{
    if (form == nullptr)
        return;
    // Searches all levels below the form, and repaint() draws at once instead of waiting for the
    // event loop as update() would.
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        if (button->isVisible())
            button->repaint();
    }
}

bool IsNavigationKey(int virtualKey)
{
    // The Windows key codes from Page Up (0x21) to Down (0x28) are contiguous and cover the same
    // eight keys as IsNavigationQtKey; a change to one set belongs in both.
    return virtualKey >= 0x21 && virtualKey <= 0x28;
}

bool IsNavigationQtKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

// The text on display comes first, because the stored value can lag behind what is being typed;
// the stored value serves when the text does not parse as a time. Both lose their date part. A
// null control or one of another kind gives 0, which is also what midnight gives.
TDateTime GetTimeEditValue(const QWidget* control)
{
    QString text;
    TDateTime current = 0;
    if (const auto* valueControl = dynamic_cast<const DateTimeValueControl*>(control)) {
        text = valueControl->DisplayText();
        current = valueControl->CurrentDateTime();
    } else if (const auto* edit = qobject_cast<const QDateTimeEdit*>(control)) {
        text = edit->text();
        const QTime t = edit->time();
        current = core::EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
    } else {
        return 0;
    }
    TDateTime typed = 0;
    if (core::TryStrToTime(text.toStdString(), typed))
        return timeOfDay(typed);
    return timeOfDay(current);
}
