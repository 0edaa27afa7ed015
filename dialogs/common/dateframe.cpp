/*
 * Runs three frameless line edits laid over a disabled box that shows the date mask, and keeps
 * them in step with the rules object that holds the date. Focus and key events of the fields come
 * in through an event filter, text changes and arrow clicks through signals. The handlers put each
 * case to the rules, then show the texts, range and position these hold and move the focus where
 * they say. Texts written back go in silently, otherwise they would return as if the user had
 * typed them.
 */
#include "dialogs/common/dateframe.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include "widgets/controls/updownbuttons.h"
#include "widgets/kit/controlutils.h"
#include "core/format.h"

namespace {

constexpr int kFrameWidth = 116;
constexpr int kFrameHeight = 48;
constexpr int kBoxWidth = 94;
constexpr int kBoxHeight = 21;
constexpr int kUpDownSize = 17;
// The toolkit's line edit keeps this many pixels between its contents rectangle and the text.
constexpr int kLineEditTextMargin = 2;

// The disabled look keeps the window colour behind the text, as the classic edit does.
void keepBaseWhenDisabled(QWidget* widget)
{
    // The colour comes from the Active group and only Base of the Disabled group is replaced, so
    // disabled text keeps its own colour.
    QPalette colors = widget->palette();
    colors.setColor(QPalette::Disabled, QPalette::Base, colors.color(QPalette::Active, QPalette::Base));
    widget->setPalette(colors);
}

// Where the box's line edit puts its text: the contents rectangle of its frame.
QRect lineEditContents(const QLineEdit* edit)
{
    // The option is filled by hand because the line edit's own initStyleOption is protected.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
}

} // namespace

TDateFrame::TDateFrame(QWidget* owner)
    : TDateFrame(core::kDateSeparator, owner)
{
}

TDateFrame::TDateFrame(char separator, QWidget* owner)
    : QFrame(owner)
    , m_fields(separator)
{
    setObjectName(QStringLiteral("DateFrame"));
    resize(kFrameWidth, kFrameHeight);

    EditDate = new QLineEdit(this);
    EditDate->setObjectName(QStringLiteral("EditDate"));
    EditDate->setGeometry(0, 0, kBoxWidth, kBoxHeight);
    EditDate->setText(QString::fromStdString(m_fields.Mask()));
    EditDate->setEnabled(false);
    keepBaseWhenDisabled(EditDate);

    // Both arrays follow the order of TField, so index i means the same field here, in MaxLength
    // and in fieldAt.
    const char* names[] = { "FieldDay", "FieldMonth", "FieldYear" };
    QLineEdit** fields[] = { &FieldDay, &FieldMonth, &FieldYear };
    for (int i = 0; i < TDateFields::FieldCount; ++i) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QLatin1String(names[i]));
        field->setFrame(false);
        field->setMaxLength(TDateFields::MaxLength(i));
        // The digits start at the field's left edge, over the mask's digits.
        field->setTextMargins(-kLineEditTextMargin, 0, -kLineEditTextMargin, 0);
        keepBaseWhenDisabled(field);
        field->installEventFilter(this);
        // textChanged fires for texts set by code as well as for typing, which is why showTexts
        // has to write silently.
        connect(field, &QLineEdit::textChanged, this, [this, field] { FieldsChange(field); });
        *fields[i] = field;
    }

    UpDown = new UpDownButtons(Qt::Vertical, this);
    UpDown->setObjectName(QStringLiteral("UpDown"));
    UpDown->resize(kUpDownSize, kUpDownSize);
    // The same range and position that m_fields starts with, so both agree before the first
    // syncUpDown.
    UpDown->SetRange(TDateFields::FirstYear, TDateFields::LastYear);
    UpDown->SetPosition(TDateFields::FirstYear);
    connect(UpDown, &UpDownButtons::Stepped, this, [this](int direction) { UpDownChangingEx(direction); });
    // The arrows move their own position after the step; the rules' position is the one that holds.
    connect(UpDown, &UpDownButtons::Clicked, this, [this] { syncUpDown(); });

    setTabOrder(FieldDay, FieldMonth);
    setTabOrder(FieldMonth, FieldYear);
    PlaceUpDown();
    layFields();
}

void TDateFrame::SetDate(TDateTime date)
{
    m_fields.SetDate(date);
    showTexts();
}

void TDateFrame::PlaceUpDown()
{
    // With the box at 0, 0 and 94 x 21 and an up-down 17 wide, this gives x = 94 - 17 - 1 = 76, y
    // = 1 and a height of 19. The width is kept; the height follows the box.
    const QRect box = EditDate->geometry();
    // The themed box has a one-pixel border.
    UpDown->setGeometry(box.x() + box.width() - UpDown->width() - 1, box.y() + 1, UpDown->width(), box.height() - 2);
}

void TDateFrame::layFields()
{
    const QFontMetrics metrics(EditDate->font());
    const QRect contents = lineEditContents(EditDate);
    const QMargins margins = EditDate->textMargins();
    const QRect box = EditDate->geometry();
    // The text margin is added for the box alone. The fields cancel theirs with negative margins,
    // so a field's left edge is where its first digit stands.
    const int left = box.x() + contents.x() + margins.left() + kLineEditTextMargin;
    const int top = box.y() + contents.y() + margins.top();
    const int height = contents.height() - margins.top() - margins.bottom();
    const QString sep(QLatin1Char(m_fields.Separator()));
    const QString twoDigits = QStringLiteral("99");
    const int dayWidth = metrics.horizontalAdvance(twoDigits);
    // One pixel more than the digits, so that the caret after them shows.
    FieldDay->setGeometry(left, top, dayWidth + 1, height);
    // The offset is measured over the whole run of mask text before the field, such as "99." for
    // the month and "99.99." for the year with a dot as separator. The box draws its mask in one
    // piece, so adding up single widths could drift from it.
    FieldMonth->setGeometry(left + metrics.horizontalAdvance(twoDigits + sep), top, dayWidth + 1, height);
    FieldYear->setGeometry(left + metrics.horizontalAdvance(twoDigits + sep + twoDigits + sep), top,
        metrics.horizontalAdvance(QStringLiteral("9999")) + 1, height);
}

bool TDateFrame::Enabled() const
{
    return UpDown->isEnabled();
}

void TDateFrame::SetEnabled(bool enabled)
{
    for (QWidget* control : { static_cast<QWidget*>(FieldDay), static_cast<QWidget*>(FieldMonth),
             static_cast<QWidget*>(FieldYear), static_cast<QWidget*>(UpDown) })
        control->setEnabled(enabled);
    EditDate->setEnabled(false);
}

int TDateFrame::fieldIndex(const QObject* field) const
{
    // Null is ruled out first: the members are null until the constructor fills them and would
    // match it.
    if (field == nullptr)
        return TDateFields::NoField;
    if (field == FieldDay)
        return TDateFields::DayField;
    if (field == FieldMonth)
        return TDateFields::MonthField;
    if (field == FieldYear)
        return TDateFields::YearField;
    return TDateFields::NoField;
}

QLineEdit* TDateFrame::fieldAt(int index) const
{
    switch (index) {
    case TDateFields::DayField:
        return FieldDay;
    case TDateFields::MonthField:
        return FieldMonth;
    case TDateFields::YearField:
        return FieldYear;
    // NoField ends here too, so callers can pass on a rule's answer and take null as "the focus
    // stays".
    default:
        return nullptr;
    }
}

void TDateFrame::showTexts()
{
    for (int i = 0; i < TDateFields::FieldCount; ++i) {
        const QString text = QString::fromStdString(m_fields.Text(i));
        // Setting a line edit's text moves its caret and drops its selection, so a field that
        // already shows the right text is left alone.
        if (fieldAt(i)->text() != text)
            SetEditTextSilently(fieldAt(i), text);
    }
}

void TDateFrame::syncUpDown()
{
    // The range goes first: on the way from the day to an empty year, position 1950 lies outside
    // the old range of 1 to 31.
    UpDown->SetRange(m_fields.Minimum(), m_fields.Maximum());
    UpDown->SetPosition(m_fields.Position());
}

void TDateFrame::focusLater(int index)
{
    // Not from inside the focus change that is being delivered.
    QPointer<QLineEdit> field = fieldAt(index);
    // Runs once control is back in the event loop. With the frame as context the call is dropped
    // if the frame dies first; the QPointer covers the field.
    QTimer::singleShot(0, this, [field] {
        if (field)
            field->setFocus();
    });
}

void TDateFrame::FieldsEnter(QLineEdit* field)
{
    const int index = fieldIndex(field);
    if (index == TDateFields::NoField)
        return;
    // With the whole number selected, the first digit typed replaces it instead of being added to
    // it.
    field->selectAll();
    m_fields.Enter(index);
    syncUpDown();
}

void TDateFrame::FieldsExit(QLineEdit* field)
{
    const int index = fieldIndex(field);
    if (index == TDateFields::NoField)
        return;
    // When FocusOut is delivered the application already names the new focus widget, so this tells
    // a move to another field from leaving all three. The up-down and the host's controls count as
    // outside.
    const bool focusInFrame = fieldIndex(QApplication::focusWidget()) != TDateFields::NoField;
    const int back = m_fields.Leave(index, focusInFrame);
    showTexts();
    if (back != TDateFields::NoField)
        focusLater(back);
}

void TDateFrame::FieldsChange(QLineEdit* field)
{
    const int index = fieldIndex(field);
    if (index == TDateFields::NoField)
        return;
    const int next = m_fields.Change(index, field->text().toStdString(), field->cursorPosition());
    // Done before the focus moves on. In an active window setFocus delivers its events at once, so
    // FieldsExit for this field and FieldsEnter for the next, with its own sync, run before this
    // handler returns.
    syncUpDown();
    if (QLineEdit* target = fieldAt(next))
        target->setFocus();
}

bool TDateFrame::FieldsKeyDown(QLineEdit* field, int qtKey)
{
    const int index = fieldIndex(field);
    int target = TDateFields::NoField;
    if (qtKey == Qt::Key_Left)
        target = TDateFields::KeyLeft(index, field->cursorPosition());
    else if (qtKey == Qt::Key_Right)
        target = TDateFields::KeyRight(index, field->cursorPosition());
    // Keys other than Left and Right leave target at NoField and end in false, so FieldsKeyPress
    // judges them next.
    if (QLineEdit* next = fieldAt(target)) {
        next->setFocus();
        return true;
    }
    return false;
}

bool TDateFrame::FieldsKeyPress(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (!c.isPrint() && c != QLatin1Char('\b'))
        return false; // editing keys of the toolkit (delete, control chords) are no characters here
    // The answer is turned round because true means the key is dropped: "a" gives true, "7" gives
    // false and goes on to the line edit.
    return !TDateFields::AcceptsChar(c.unicode());
}

void TDateFrame::UpDownChangingEx(int direction)
{
    int focus = TDateFields::NoField;
    // The silent write keeps FieldsChange out of it, so stepping the day to a two-digit number
    // does not carry the focus on to the month.
    if (m_fields.Step(direction, focus))
        showTexts();
    // With no field marked, the click only puts the focus in the day. FieldsEnter then marks it,
    // and the next click steps it.
    if (QLineEdit* field = fieldAt(focus))
        field->setFocus();
    syncUpDown();
}

bool TDateFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The cast gives null for a watched object that is no line edit, and fieldIndex turns that
    // into NoField.
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (fieldIndex(field) != TDateFields::NoField) {
        switch (event->type()) {
        // Focus events run their handler and still go on to the line edit, which needs them for
        // its caret.
        case QEvent::FocusIn:
            FieldsEnter(field);
            break;
        case QEvent::FocusOut: {
            // Another window or a popup taking the focus leaves nothing in the frame.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Without this test, switching windows in the middle of typing would settle the field.
            // As it is, the field stays marked and its text untouched.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                FieldsExit(field);
            break;
        }
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The arrows come first, and a key that moved the focus is not judged as text.
            // Returning true stops the event, so the caret of the old field does not move as well.
            if (FieldsKeyDown(field, key->key()) || FieldsKeyPress(key->text()))
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}
