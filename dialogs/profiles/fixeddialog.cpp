/*
 * Frames a modal dialog whose derived class supplies the Ok action and the preparation before
 * showing. The constructor only makes the frame and buttons; the size and the stored placement
 * wait for FormCreate. The placement is saved on destruction through the settings object passed
 * in, which must outlive the dialog.
 */
#include "dialogs/profiles/fixeddialog.h"

#include <QKeyEvent>
#include <QPushButton>

#include "dialogs/formsetup.h"
#include "foundation/appsettings.h"
#include "foundation/ui/controlutils.h"
#include "foundation/ui/placement.h"

TFixedDialog::TFixedDialog(const QString& title, const QSize& client, TAppSettings& settings, QWidget* parent)
    : QDialog(parent)
    , m_client(client)
    , m_settings(settings)
{
    m_fontDefence = SetUpFixedDialog(*this, title);
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });
}

TFixedDialog::~TFixedDialog()
{
    if (m_settings.SavePlace)
        SaveFormPlacement(this);
}

void TFixedDialog::FormCreate()
{
    setFixedSize(m_client);
    if (m_settings.SavePlace)
        RestoreFormPlacement(this);
}

void TFixedDialog::showEvent(QShowEvent* event)
{
    // Qt also sends a show event when a minimised window is restored, so an override of FormShow
    // must bear repeated calls.
    FormShow();
    QDialog::showEvent(event);
}

void TFixedDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt)
        RepaintButtonControls(this);
    QDialog::keyPressEvent(event);
}
