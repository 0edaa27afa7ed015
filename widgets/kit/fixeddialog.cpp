/*
 * A base for dialogs of fixed size that restores and saves its placement when the settings ask for
 * it, lays out an Ok and a cancel button, and calls FormShow on showing. The buttons end the
 * dialog with 1 or 2, which sets a press of cancel apart from the 0 of QDialog's own reject. The
 * settings are held by reference and read again in the destructor, so they must outlive the
 * dialog.
 */
#include "widgets/kit/fixeddialog.h"

#include <QKeyEvent>
#include <QPushButton>

#include "widgets/kit/formsetup.h"
#include "foundation/appsettings.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/placement.h"

TFixedDialog::TFixedDialog(
    TAppSettings& settings, const QString& name, const QString& title, const QSize& client, QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
{
    setObjectName(name);
    SetUpFixedDialog(*this, title);
    setFixedSize(client);
}

TFixedDialog::~TFixedDialog()
{
    if (m_settings.SavePlace)
        SaveFormPlacement(this);
}

void TFixedDialog::makeOkCancel(QPushButton*& ok, QPushButton*& cancel, const std::function<void()>& onOk)
{
    ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    const QSize client = size();
    // The pair is centred with a gap of 12: at width 400 Ok spans 119 to 194 and cancel starts at
    // 206.
    ok->setGeometry(client.width() / 2 - 81, client.height() - 33, 75, 25);
    cancel->setGeometry(client.width() / 2 + 6, client.height() - 33, 75, 25);
    connect(ok, &QPushButton::clicked, this, onOk);
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
}

void TFixedDialog::makeOkCancel()
{
    makeOkCancel(ButtonOk, ButtonCancel, [this] { ButtonOkClick(); });
}

void TFixedDialog::PlaceButtons(int left, int top)
{
    // Both button members must already be set, as makeOkCancel() without arguments does.
    ButtonOk->setGeometry(left, top, 75, 25);
    ButtonCancel->setGeometry(left + 81, top, 75, 25);
}

void TFixedDialog::ButtonOkClick()
{
    done(1);
}

void TFixedDialog::restorePlacement()
{
    if (m_settings.SavePlace)
        RestoreFormPlacement(this);
}

void TFixedDialog::showEvent(QShowEvent* event)
{
    // Runs on every show event, not just the first, and before the base class handles it.
    FormShow();
    QDialog::showEvent(event);
}

void TFixedDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt)
        RepaintButtonControls(this);
    QDialog::keyPressEvent(event);
}
