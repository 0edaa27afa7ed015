#pragma once

#include <span>
#include <string_view>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/datetime.h"

class QComboBox;
class QFontMetrics;
class QLabel;
class QTableWidget;

// Helpers over the controls that many forms share. "Silently" means with the control's signals
// blocked (QSignalBlocker), so no change handler runs while a form is being filled. Value editors
// take part through widgets/controls/valuecontrol.h. None of these throws; user-interface
// thread only.

// A new control of type W inside `parent` at `rect`, with the object name that handlers, tests
// and the gallery find it by.
template <class W> W* MakeNamedControl(QWidget* parent, const char* name, const QRect& rect)
{
    auto* control = new W(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(rect);
    return control;
}
// The same for a combo box, with its text editable or a pick from the list.
QComboBox* MakeNamedCombo(QWidget* parent, const char* name, const QRect& rect, bool editable);
// A caption inside `parent` at `rect`.
QLabel* MakeLabel(const QString& text, QWidget* parent, const QRect& rect);
// A caption of one line (14 pixels high) at x, y inside `parent`.
QLabel* MakeLineLabel(const QString& text, QWidget* parent, int x, int y, int width);

// Sets a control's value silently; the first kind the control is decides, any other control is
// left alone: check box, radio button and any other checkable button (a tool button shown down):
// checked = (value != 0) (a radio button of an exclusive group can be cleared too); numeric edit (NumericValueControl):
// SetValue(value); combo box: the current index, only when -1 <= value <= count - 1 (-1 clears the selection); slider
// (track bar): the position.
void SetControlValueSilently(QWidget* control, int value);

// For a line edit (or a component derived from one): sets its text silently. Other controls are
// left alone.
void SetEditTextSilently(QWidget* control, const QString& text);

// Enables or disables the container, then each of its direct child widgets except labels.
void EnableChildControls(QWidget* container, bool enabled);

// Combo-box items carry an integer as their data (Qt::UserRole).
// Selects the first item whose data equals the value; no item is selected when none does.
void SelectComboItemByData(QComboBox* combo, int value);
// The data of the selected item; the default when nothing is selected or the data is no integer.
int GetComboItemData(const QComboBox* combo, int defaultValue);
// True when an item is selected and the first item equal to the text (letter case ignored) is the
// selected one.
bool ComboSelectedTextIs(const QComboBox* combo, const QString& text);

// Makes the item under the point where a popup menu was opened the current one before the menu
// acts: sends the control a left-button press and release at the screen point (converted to the
// control's coordinates) while the click-emulation flag is set. Nothing for a null control.
void ClickAtPopupPoint(QWidget* control, const QPoint& screenPoint);
void SetClickEmulation(bool on);
bool IsClickEmulation(); // mouse handlers tell a synthetic click from the user's

// Moves the mouse cursor to where it is, so the window under it gets a fresh mouse move.
void NudgeCursor();
// Sends the control a mouse move (no buttons) at the cursor position in its coordinates.
void SendMouseMoveHere(QWidget* control);

// Lines a multi-line text up at its markers: each line may hold "~" after its first character;
// the text after the marker moves right (padded with copies of the character before the marker)
// so that the markers of all lines line up with the widest line, measured up to its marker with
// `markerToEnd`, else whole without the marker. A line without a marker is not measured with
// `markerToEnd` and never padded; a marker at the first position stays and that line is not
// padded. Lines are joined with "\n". A text whose widest line is 0 wide comes back unchanged.
// Measures with `metrics`, or with the tooltip font when null.
QString AlignTextColumns(const QString& text, bool markerToEnd, const QFontMetrics* metrics = nullptr);

// Sets the row count to the number of texts and fills the column with them, silently.
void FillGridColumn(QTableWidget* grid, int column, const QStringList& texts);

// A grid that may refuse a cell: implemented by grids whose forms vet the current cell.
class GridCellGuard
{
public:
    virtual ~GridCellGuard() = default;
    virtual bool CanSelectCell(int column, int row) = 0;
};

// Makes (column, row) the current cell silently; then, unless `noAsk`, a grid implementing
// GridCellGuard is asked, and a refusal puts the previous cell back.
void SelectGridCell(QTableWidget* grid, int column, int row, bool noAsk);

// Gives the column the width the viewport leaves over after every other column.
void StretchGridColumn(QTableWidget* grid, int column);

// The column arithmetic of ScaleGridColumns: each width becomes available x its share, rounded
// half up, and the widest column (the first of equal ones) takes up the difference so that the
// widths add up to `available`. Nothing when all widths are 0 or available is not above 0.
void ScaleColumnWidths(std::vector<int>& widths, int available);
// The same with no column narrower than its `least` width (a text it must show whole; columns
// past the end of `least` have none): a column scaled below its least takes it, and the others
// share what is left by their shares. Least widths that add up to more than `available` are each
// taken as they are.
void ScaleColumnWidths(std::vector<int>& widths, int available, const std::vector<int>& least);

// Scales the grid's columns to its viewport width when that is at least `minimumWidth`, none
// narrower than its `least` width; while no vertical scroll bar shows although the grid may show
// one, the scroll bar's width is kept free. Below `minimumWidth` the columns keep their widths but
// are widened to their least.
void ScaleGridColumns(QTableWidget* grid, int minimumWidth, const std::vector<int>& least = {});

// Repaints at once every visible button (push buttons, check boxes, radio buttons) of the form,
// so that keyboard accelerators show when Alt goes down.
void RepaintButtonControls(QWidget* form);

// Page Up, Page Down, End, Home and the four arrows: the virtual-key codes 0x21 to 0x28.
bool IsNavigationKey(int virtualKey);
// The same keys as Qt key codes.
bool IsNavigationQtKey(int qtKey);

// The time of day typed in a date-time edit (QDateTimeEdit, QTimeEdit, or a
// DateTimeValueControl): its text read as a time, or the edit's current time when the text is no
// valid time; 0 for any other control.
TDateTime GetTimeEditValue(const QWidget* control);
