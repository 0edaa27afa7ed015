/*
 * Limits typed, pasted and dropped text by its stored length, not by the characters on screen.
 * RoomForSelection is the shared measure: a key press is compared with it and refused whole, while
 * InsertFitted trims its text to it. Pasting goes through InsertFitted and then drops the
 * selection that call leaves.
 */
#include "pages/conclusion/conclmemo.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

#include "pages/conclusion/conclmodel.h"

namespace {

std::size_t storedLength(const QString& editorText)
{
    return ConclusionLength(editorText.toStdString());
}

} // namespace

TNoteMemo::TNoteMemo(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The selection stays visible while another control has the focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
}

QString TNoteMemo::EditorText(const QString& widgetText)
{
    QString text = widgetText;
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    // The pair goes before the lone CR; otherwise one CR LF would become two breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

int TNoteMemo::RoomForSelection() const
{
    const std::size_t whole = storedLength(toPlainText());
    // selectedText marks breaks with U+2029, so it is normalised before measuring. With 65535
    // bytes stored and ten letters and one break selected, others is 65523 and the room is 12.
    const std::size_t selected = storedLength(EditorText(textCursor().selectedText()));
    const std::size_t others = whole - std::min(whole, selected);
    return others >= ConclusionLimit ? 0 : static_cast<int>(ConclusionLimit - others);
}

int TNoteMemo::InsertFitted(const QString& text)
{
    const std::string fitted
        = FitConclusion(EditorText(text).toStdString(), static_cast<std::size_t>(RoomForSelection()));
    const QString inserted = QString::fromStdString(fitted);
    QTextCursor cursor = textCursor();
    // The caret may stand at either end of the selection, so the lower position is the start.
    // Replacing 10..15 with three characters selects 10..13.
    const int start = std::min(cursor.position(), cursor.anchor());
    cursor.insertText(inserted);
    cursor.setPosition(start);
    cursor.setPosition(start + static_cast<int>(inserted.size()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    return static_cast<int>(inserted.size());
}

void TNoteMemo::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Enter arrives as CR, which counts as a space and needs two bytes; Backspace has text too,
    // but is neither printable nor space, so it still works in a full editor.
    const bool inserts = !typed.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        && (typed.at(0).isPrint() || typed.at(0).isSpace());
    if (inserts && storedLength(EditorText(typed)) > static_cast<std::size_t>(RoomForSelection())) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TNoteMemo::insertFromMimeData(const QMimeData* source)
{
    if (source == nullptr || !source->hasText())
        return;
    InsertFitted(source->text());
    // A paste leaves the caret after the text, not a selection.
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
}
