#pragma once

#include <QPlainTextEdit>
#include <QString>

// The editor of the conclusion: a plain text editor that keeps the conclusion within its stored
// limit (ConclusionLimit CP1251 bytes of the CR LF text). Typed text that does not fit is refused;
// pasted or dropped text, and text inserted by the page, is cut to the room left (the replaced
// selection's room included).
class TNoteMemo : public QPlainTextEdit
{
public:
    explicit TNoteMemo(QWidget* parent = nullptr);

    // The text with LF line breaks, as the conclusion rules take it.
    static QString EditorText(const QString& widgetText);
    // The stored length the text may still grow by when the selection is replaced.
    int RoomForSelection() const;
    // Replaces the selection by as much of `text` as fits and selects what was inserted; answers
    // its length (in editor positions). The clipboard is not touched.
    int InsertFitted(const QString& text);
    // Pasted or dropped text: as much as fits, the caret after it.
    void insertFromMimeData(const QMimeData* source) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
