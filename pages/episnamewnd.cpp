/*
 * Builds a fixed-size form for renaming episodes and runs it modally. The caller fills the list
 * and EpisodeName before Execute; each showing copies the name into the edit box, and Ok copies
 * the edited text back before closing.
 */
#include "pages/episnamewnd.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "dialogs/formsetup.h"

TEpisNameStandIn::TEpisNameStandIn(QWidget* owner)
    : QDialog(owner)
{
    m_fontDefence = SetUpFixedDialog(*this, QStringLiteral("Переименование эпизодов"));
    setFixedSize(258, 253);
    auto* listTitle = new QLabel(QStringLiteral("Выделенные эпизоды"), this);
    listTitle->setGeometry(8, 8, 160, 14);
    LabelCount = new QLabel(this);
    LabelCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelCount->setGeometry(130, 8, 120, 14);
    ListBox = new QListWidget(this);
    ListBox->setGeometry(8, 24, 242, 132);
    auto* nameTitle = new QLabel(QStringLiteral("Переименовать"), this);
    nameTitle->setGeometry(8, 164, 160, 14);
    EditName = new QLineEdit(this);
    EditName->setMaxLength(30);
    EditName->setGeometry(8, 180, 242, 21);
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setDefault(true);
    ButtonOk->setGeometry(46, 218, 75, 25);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ButtonCancel->setGeometry(137, 218, 75, 25);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });
}

int TEpisNameStandIn::Execute()
{
    return exec();
}

void TEpisNameStandIn::showEvent(QShowEvent* event)
{
    // Runs before the base handler, so the fields are filled by the time the form appears.
    FormShow();
    QDialog::showEvent(event);
}

void TEpisNameStandIn::FormShow()
{
    const QString bullet = QStringLiteral("•");
    // Removes one bullet only, and from EpisodeName itself, so the name stays without it after a
    // cancel.
    if (EpisodeName.startsWith(bullet))
        EpisodeName.remove(0, bullet.size());
    EditName->setText(EpisodeName);
    LabelCount->setText(QStringLiteral("Всего: ") + QString::number(ListBox->count()));
    // Drops the highlight but keeps the current row the caller has set.
    ListBox->clearSelection();
    EditName->setFocus();
}

void TEpisNameStandIn::ButtonOkClick()
{
    // Stored before done() ends the modal loop, as the caller reads it right after Execute.
    EpisodeName = EditName->text();
    done(1);
}
