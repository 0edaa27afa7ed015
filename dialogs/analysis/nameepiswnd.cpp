/*
 * Builds the renaming dialog and carries the name through EpisodeName: FormShow puts it into the
 * edit box and Ok reads it back. ListBox must be filled before showing, because its lines are
 * counted at that moment.
 */
#include "dialogs/analysis/nameepiswnd.h"

#include "foundation/appsettings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

TNameEpisWnd::TNameEpisWnd(TAppSettings& settings, QWidget* owner)
    : TFixedDialog(
        settings, QStringLiteral("NameEpisWnd"), QStringLiteral("Переименование эпизодов"), QSize(258, 253), owner)
{
    makeOkCancel();
    auto* listTitle = new QLabel(QStringLiteral("Выделенные эпизоды"), this);
    listTitle->setGeometry(8, 8, 160, 14);
    LabelCount = new QLabel(this);
    LabelCount->setObjectName(QStringLiteral("LabelCount"));
    LabelCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelCount->setGeometry(130, 8, 120, 14);
    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setGeometry(8, 24, 242, 132);
    auto* nameTitle = new QLabel(QStringLiteral("Переименовать"), this);
    nameTitle->setGeometry(8, 164, 160, 14);
    EditName = new QComboBox(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setEditable(true);
    EditName->setInsertPolicy(QComboBox::NoInsert);
    // The line edit exists only once the box is editable, so setEditable must come first. A name
    // set later that is longer than the limit is cut.
    EditName->lineEdit()->setMaxLength(MaxNameLength);
    EditName->setGeometry(8, 180, 242, 21);
    nameTitle->setBuddy(EditName);
    PlaceButtons(46, 218);
    restorePlacement();
}

int TNameEpisWnd::Execute()
{
    return exec();
}

void TNameEpisWnd::FormShow()
{
    const QString bullet = QStringLiteral("•");
    // One bullet is removed, from EpisodeName itself, so the stripped name remains even after a
    // cancel; "••A" becomes "•A".
    if (EpisodeName.startsWith(bullet))
        EpisodeName.remove(0, bullet.size());
    EditName->setEditText(EpisodeName);
    LabelCount->setText(QStringLiteral("Всего: ") + QString::number(ListBox->count()));
    ListBox->clearSelection();
    EditName->setFocus();
}

void TNameEpisWnd::ButtonOkClick()
{
    EpisodeName = EditName->currentText();
    done(1);
}
