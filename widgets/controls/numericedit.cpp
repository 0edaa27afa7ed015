/*
 * Connects a line edit and an arrow pair to the number rules of the model. Keys are filtered
 * first, and steps and setters write a text worked out by the model; a resulting change of text
 * reaches textWasChanged, which decides whether OnChange is emitted. Losing the focus rewrites the
 * text in its normal form. Since no number is stored beside the text, setters that change how a
 * text is read or shown must read the value and write it back.
 */
#include "widgets/controls/numericedit.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>

#include "widgets/controls/updownbuttons.h"
#include "widgets/controls/changevalue.h"

namespace {

// Standard editing keys that change the text; they pass only while direct input is allowed.
bool isEditingShortcut(QKeyEvent* event)
{
    static const QKeySequence::StandardKey keys[] = {
        QKeySequence::Paste,
        QKeySequence::Cut,
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::Delete,
        QKeySequence::Backspace,
        QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteCompleteLine,
    };
    return std::any_of(std::begin(keys), std::end(keys), [event](auto key) { return event->matches(key); });
}

bool isFocusChangeWithinWindow(const QFocusEvent* event)
{
    // A context menu or another application window taking over is no change of field.
    return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}

} // namespace

TNumericEdit::TNumericEdit(QWidget* parent)
    : QLineEdit(parent)
{
    m_arrows = new UpDownButtons(Qt::Vertical, this);
    m_arrows->SetRange(-10, 10);
    // Stepped changes the number, while Clicked only brings the focus to the field.
    connect(m_arrows, &UpDownButtons::Stepped, this, [this](int direction) { Step(direction); });
    connect(m_arrows, &UpDownButtons::Clicked, this, &TNumericEdit::arrowsClicked);
    connect(this, &QLineEdit::textChanged, this, &TNumericEdit::textWasChanged);
    // Keeps the text clear of the arrows: 17 pixels for them and 2 of space.
    setTextMargins(0, 0, kUpDownWidth + 2, 0);
    SetValue(0);
}

double TNumericEdit::GetValue() const
{
    return m_model.ValueOf(text());
}

void TNumericEdit::SetValue(double x)
{
    setText(m_model.TextFor(x, hasFocus()));
}

// Empty text reads as the default, so after a changed default an empty field takes the new one
// here.
void TNumericEdit::reshow()
{
    SetValue(CheckValue(GetValue()));
}

void TNumericEdit::SetMinValue(double x)
{
    // An unchanged bound returns early too, so a half-typed text is not rewritten.
    if (!std::isfinite(x) || x == m_model.MinValue)
        return;
    const double value = GetValue(); // read under the old bounds and default
    m_model.MinValue = x;
    SetValue(CheckValue(value));
}

void TNumericEdit::SetMaxValue(double x)
{
    if (!std::isfinite(x) || x == m_model.MaxValue)
        return;
    const double value = GetValue();
    m_model.MaxValue = x;
    SetValue(CheckValue(value));
}

void TNumericEdit::SetDefaultValue(double x)
{
    if (!std::isfinite(x))
        return;
    x = m_model.CheckValue(x);
    if (ChangeValue(m_model.DefaultValue, x))
        reshow();
}

void TNumericEdit::SetIncrement(double x)
{
    if (std::isfinite(x))
        m_model.Increment = x;
}

void TNumericEdit::SetPrecision(int n)
{
    n = std::clamp(n, 0, NumericEditModel::kMaxPrecision);
    if (n == m_model.Precision)
        return;
    const double value = GetValue();
    m_model.Precision = n;
    // Decimals dropped here are lost, as the text is the only store: 1,234 shown with one decimal
    // becomes 1,2, and going back to three gives 1,200.
    SetValue(value);
}

void TNumericEdit::SetShowZero(bool on)
{
    m_model.ShowZero = on;
    SetValue(GetValue());
}

void TNumericEdit::SetDirectInput(bool on)
{
    // Limits typing, editing keys and the context menu only; Step and SetValue still work.
    m_model.DirectInput = on;
}

void TNumericEdit::Step(int direction)
{
    const auto stepped = m_model.StepText(text(), direction, isReadOnly(), hasFocus());
    if (!stepped)
        return;
    setText(*stepped);
    // Must follow setText, which clears the modified flag.
    setModified(true);
}

void TNumericEdit::textWasChanged()
{
    // A lone "-" or a number outside the bounds is not announced, and the edit then counts as
    // unmodified.
    if (m_model.IsValidText(text()) && !isReadOnly())
        emit OnChange();
    else
        setModified(false);
}

void TNumericEdit::arrowsClicked()
{
    // This focus reason counts as a real change of field, so OnEnter follows.
    if (!hasFocus() && isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::OtherFocusReason);
}

// The order of the tests matters: stepping and navigation come first, then keys that leave the
// text alone, then editing keys, and only then the character filter.
void TNumericEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        Step(key == Qt::Key_Up ? 1 : -1);
        // Accepted even when the step was refused, so the key does not travel on to the parent
        // widget.
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab
        || key == Qt::Key_Backtab) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Pasted text does not pass AcceptsChar. If it is not a number, it reads as the default and is
    // replaced when the field loses the focus.
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace || isEditingShortcut(event)) {
        if (m_model.DirectInput)
            QLineEdit::keyPressEvent(event);
        else
            event->accept();
        return;
    }
    const QString typed = event->text();
    // With one of these modifiers the key is a command, not typed text, and goes to the base
    // class.
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!typed.isEmpty() && !command && typed.at(0).isPrint()) {
        if (typed.size() == 1 && m_model.AcceptsChar(typed.at(0)))
            QLineEdit::keyPressEvent(event);
        else
            event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TNumericEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!isFocusChangeWithinWindow(event))
        return;
    // With the left button down the click is placing the caret, so the text is not selected.
    if (m_autoSelect && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
    emit OnEnter();
}

void TNumericEdit::focusOutEvent(QFocusEvent* event)
{
    if (!isFocusChangeWithinWindow(event)) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    // Saved because setText clears it; restored before OnExit, so a handler can still tell whether
    // the field was edited.
    const bool modified = isModified();
    // The focus is already gone, so the default value of a field without zeros shows empty.
    setText(m_model.TextOnExit(text()));
    setModified(modified);
    QLineEdit::focusOutEvent(event);
    emit OnExit();
}

void TNumericEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    const QRect client = rect().adjusted(frame, frame, -frame, -frame);
    // With a width of 100 and a frame of 2 the client spans columns 2 to 97, so the arrows start
    // at 81.
    m_arrows->setGeometry(client.right() + 1 - kUpDownWidth, client.top(), kUpDownWidth, client.height());
}

void TNumericEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    if (!m_model.DirectInput) {
        for (QAction* action : menu->actions()) {
            // Qt's object names do not change with the language of the menu texts.
            const QString name = action->objectName();
            if (name != QLatin1String("edit-copy") && name != QLatin1String("select-all") && !action->isSeparator())
                action->setEnabled(false);
        }
    }
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
