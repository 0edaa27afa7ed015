/*
 * Asks for a template name and keeps the OK button in step with the edit, enabled only while there
 * is text.
 */
#include "dialogs/tmplnamewnd.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TTmplNameWnd::TTmplNameWnd(QWidget* owner)
    : TPlacedDialog(owner, QStringLiteral("TmplNameWnd"), QStringLiteral("Наименование шаблона"), 313, 100)
{
    LabelTitle = new QLabel(QStringLiteral("Введите наименование шаблона заключения"), this);
    LabelTitle->setGeometry(8, 8, 297, 14);
    EditTitle = new QLineEdit(this);
    EditTitle->setObjectName(QStringLiteral("EditTitle"));
    EditTitle->setMaxLength(MaxNameLength);
    EditTitle->setGeometry(8, 24, 297, 21);
    LabelTitle->setBuddy(EditTitle);
    PlaceButtons(76, 65);
    // textChanged is emitted only on a change, so the state for the initially empty edit has to be
    // set here.
    ButtonOk->setEnabled(false);
    connect(EditTitle, &QLineEdit::textChanged, this, [this] { EditTitleChange(); });
    EditTitle->setFocus();
}

void TTmplNameWnd::EditTitleChange()
{
    ButtonOk->setEnabled(!EditTitle->text().isEmpty());
}
