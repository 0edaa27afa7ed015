/*
 * Asks for a template name of limited length and lets Ok be pressed only while the edit is not
 * empty.
 */
#include "dialogs/reports/tmplnamewnd.h"

#include "foundation/appsettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TTmplNameWnd::TTmplNameWnd(TAppSettings& settings, QWidget* owner)
    : TFixedDialog(
        settings, QStringLiteral("TmplNameWnd"), QStringLiteral("Наименование шаблона"), QSize(313, 100), owner)
{
    makeOkCancel();
    auto* labelTitle = new QLabel(QStringLiteral("Введите наименование шаблона заключения"), this);
    labelTitle->setGeometry(8, 8, 297, 14);
    EditTitle = new QLineEdit(this);
    EditTitle->setObjectName(QStringLiteral("EditTitle"));
    EditTitle->setMaxLength(MaxNameLength);
    EditTitle->setGeometry(8, 24, 297, 21);
    labelTitle->setBuddy(EditTitle);
    PlaceButtons(76, 65);
    // The edit starts empty and textChanged fires only on a change, so Ok has to be disabled here;
    // EditTitleChange takes over from the first character.
    ButtonOk->setEnabled(false);
    connect(EditTitle, &QLineEdit::textChanged, this, [this] { EditTitleChange(); });
    EditTitle->setFocus();
    restorePlacement();
}

void TTmplNameWnd::EditTitleChange()
{
    ButtonOk->setEnabled(!EditTitle->text().isEmpty());
}
