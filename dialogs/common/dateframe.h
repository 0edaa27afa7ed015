#pragma once

#include <QFrame>

#include "dialogs/common/datefields.h"
#include "core/datetime.h"

class QLineEdit;
class UpDownButtons;

// A calendar date typed as three number fields (day, month, year) inside one edit-like box, with
// an up-down that steps whichever field is being edited; the box shows the date separator between
// the fields. The host sets the date with SetDate and reads Date whenever it needs it: the frame
// raises no change event, and the date is settled each time the focus leaves a field (the rules
// of TDateFields). Values set by code never fire the fields' change handlers.
//
// The frame is 116 x 48; a host that resizes EditDate calls PlaceUpDown afterwards.
// User-interface thread only.
class TDateFrame : public QFrame
{
public:
    // With the program's date separator.
    explicit TDateFrame(QWidget* owner = nullptr);
    TDateFrame(char separator, QWidget* owner);

    TDateTime Date() const { return m_fields.Date(); }
    void SetDate(TDateTime date);

    // The up-down inside the right edge of EditDate.
    void PlaceUpDown();

    // The three fields and the up-down together; EditDate stays disabled in any case. Reading
    // gives the up-down's state.
    bool Enabled() const;
    void SetEnabled(bool enabled);

    const TDateFields& Fields() const { return m_fields; }

    // The visible box (always disabled), the fields laid over its mask, and the up-down.
    QLineEdit* EditDate = nullptr;
    QLineEdit* FieldDay = nullptr;
    QLineEdit* FieldMonth = nullptr;
    QLineEdit* FieldYear = nullptr;
    UpDownButtons* UpDown = nullptr;

    // The fields' handlers (what their focus, text and key events run).
    void FieldsEnter(QLineEdit* field);
    void FieldsExit(QLineEdit* field);
    void FieldsChange(QLineEdit* field);
    // True when the key was taken (moved the focus or was dropped).
    bool FieldsKeyDown(QLineEdit* field, int qtKey);
    bool FieldsKeyPress(const QString& text);
    void UpDownChangingEx(int direction);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int fieldIndex(const QObject* field) const;
    QLineEdit* fieldAt(int index) const;
    void layFields();
    void showTexts();
    void syncUpDown();
    void focusLater(int index);

    TDateFields m_fields;
};
