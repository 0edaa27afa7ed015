#pragma once

#include <QString>

#include "dialogs/reports/pairnotemodel.h"
#include "widgets/kit/fixeddialog.h"
#include "study/signal/timebase.h"

class QPlainTextEdit;
class TTextGridView;

// "Пара эталон + квант": shows what a report item about to be added is (the fields of
// TPairNoteFields, set by the caller before showing) and takes the comment printed with it. The
// caller puts the item's note in with SetNote, shows the dialog modally and, on a result of 1,
// reads GetNote back; "Отмена" (2) leaves the caller's note as it was. Showing captions the
// dialog and fills the info grid by Kind (PairNoteLayout).
class TPairNoteWnd : public TFixedDialog, public TPairNoteFields
{
public:
    // `study` turns the fields' positions into date-times.
    explicit TPairNoteWnd(const TTimeBase& study, QWidget* owner = nullptr);

    void SetNote(const QString& text);
    QString GetNote() const;

    // Caption, row heights and texts of the info grid from the fields.
    void FormShow() override;

    TTextGridView* GridInfo = nullptr;
    QPlainTextEdit* MemoNote = nullptr;

private:
    TTimeBase m_study;
};
