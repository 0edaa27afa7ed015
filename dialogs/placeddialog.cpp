/*
 * Builds a fixed-size question dialog with two buttons and keeps its position between uses. The
 * constructor makes the buttons without giving them a geometry, so a call of PlaceButtons has to
 * follow. Both buttons end the dialog through done(), Ok by way of the virtual ButtonOkClick.
 */
#include "dialogs/placeddialog.h"

#include <QKeyEvent>
#include <QPushButton>

#include "dialogs/formsetup.h"
#include "foundation/appsettings.h"
#include "foundation/ui/controlutils.h"
#include "foundation/ui/placement.h"

TPlacedDialog::TPlacedDialog(
    QWidget* owner, const QString& objectName, const QString& caption, int clientWidth, int clientHeight)
    : QDialog(owner)
{
    // Set before the placement is restored below, because the placement is kept under this name.
    setObjectName(objectName);
    m_fontDefence = SetUpFixedDialog(*this, caption);
    setFixedSize(clientWidth, clientHeight);
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });
    if (AppSettings().SavePlace)
        RestoreFormPlacement(this);
}

TPlacedDialog::~TPlacedDialog()
{
    // The setting is read again here, so a change made while the dialog was open decides whether
    // the position is stored.
    if (AppSettings().SavePlace)
        SaveFormPlacement(this);
}

void TPlacedDialog::PlaceButtons(int left, int top)
{
    ButtonOk->setGeometry(left, top, 75, 25);
    ButtonCancel->setGeometry(left + 81, top, 75, 25);
}

void TPlacedDialog::ButtonOkClick()
{
    done(1);
}

void TPlacedDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt)
        RepaintButtonControls(this);
    QDialog::keyPressEvent(event);
}
