/*
 * Builds the note dialog and moves the comment between the caller and the memo as plain text. The
 * dialog is itself the TPairNoteFields object, so the caller sets the fields directly on it and
 * FormShow passes *this to PairNoteLayout. Changed fields reach the screen only when FormShow runs
 * again.
 */
#include "dialogs/reports/pairnotewnd.h"

#include "foundation/appsettings.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dialogs/common/textgridview.h"

TPairNoteWnd::TPairNoteWnd(const TTimeBase& study, QWidget* owner)
    : TFixedDialog(
        AppSettings(), QStringLiteral("PairNoteWnd"), QStringLiteral("Пара эталон + квант"), QSize(314, 165), owner)
    , m_study(study)
{
    makeOkCancel();
    GridInfo = new TTextGridView(this);
    GridInfo->setObjectName(QStringLiteral("GridInfo"));
    GridInfo->setGeometry(8, 8, 298, 27);
    GridInfo->SetColumn0Width(110);
    GridInfo->setEnabled(false);
    // Disabled only to take no focus and no clicks: the texts keep the active colours.
    QPalette pal = GridInfo->palette();
    pal.setColor(QPalette::Disabled, QPalette::Base, pal.color(QPalette::Active, QPalette::Base));
    pal.setColor(QPalette::Disabled, QPalette::Text, pal.color(QPalette::Active, QPalette::Text));
    GridInfo->setPalette(pal);
    auto* labelNote = new QLabel(QStringLiteral("Комментарий"), this);
    labelNote->setGeometry(8, 41, 200, 14);
    MemoNote = new QPlainTextEdit(this);
    MemoNote->setObjectName(QStringLiteral("MemoNote"));
    MemoNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoNote->setGeometry(8, 57, 298, 66);
    PlaceButtons(76, 132);
    // The fields still hold their defaults here, so this first fill shows kind 0 with a zero
    // etalon; the caller's values need a later FormShow.
    FormShow();
    restorePlacement();
}

void TPairNoteWnd::SetNote(const QString& text)
{
    MemoNote->setPlainText(text);
}

QString TPairNoteWnd::GetNote() const
{
    return MemoNote->toPlainText();
}

void TPairNoteWnd::FormShow()
{
    const TPairNoteLayout layout = PairNoteLayout(*this, m_study);
    setWindowTitle(QString::fromStdString(layout.Caption));
    // Both rows get the same height; at 27 the first row alone takes up the 27-pixel grid.
    GridInfo->SetRowHeights({ layout.RowHeight, layout.RowHeight });
    QStringList column0, column1;
    for (int row = 0; row < 2; ++row) {
        column0 << QString::fromStdString(layout.Column0[static_cast<std::size_t>(row)]);
        column1 << QString::fromStdString(layout.Column1[static_cast<std::size_t>(row)]);
    }
    GridInfo->SetTexts(column0, column1);
}
