/*
 * Asks for a new profile's name and the profile it is based on, leaving the rules to the model.
 * FormShow lets the model prepare its list and copies it to the controls; Ok passes the input
 * back, and the dialog closes only when the model accepts it.
 */
#include "dialogs/analysis/newprofilewnd.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "widgets/controls/bevelbox.h"
#include "widgets/kit/messagewnd.h"
#include "dialogs/analysis/profiles/profilemodel.h"
#include "foundation/appsettings.h"

namespace {

constexpr int kNewProfileWndWidth = 304;
constexpr int kNewProfileWndHeight = 140;
constexpr int kNameLength = 30;

} // namespace

TNewProfileWnd::TNewProfileWnd(const ProfileDataFiles& files, TAppSettings& settings, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("NewProfileWnd"), QStringLiteral("Добавить профиль"),
        QSize(kNewProfileWndWidth, kNewProfileWndHeight), parent)
    , m_files(files)
{
    makeOkCancel();

    auto* bevel = new TBevelBox(this);
    auto* labelTitle = new QLabel(QStringLiteral("Наименование нового профиля"), bevel);
    EditTitle = new QLineEdit(bevel);
    EditTitle->setMaxLength(kNameLength);
    auto* labelExists = new QLabel(QStringLiteral("Создать на основе профиля"), bevel);
    ComboExists = new QComboBox(bevel);
    connect(EditTitle, &QLineEdit::textChanged, this, [this] { EditTitleChange(); });

    bevel->setGeometry(8, 8, 288, 92);
    labelTitle->setGeometry(8, 4, 272, 16);
    EditTitle->setGeometry(8, 20, 272, 21);
    labelExists->setGeometry(8, 46, 272, 16);
    ComboExists->setGeometry(8, 62, 272, 21);
    ButtonOk->setGeometry(68, 108, 75, 25);
    ButtonCancel->setGeometry(160, 108, 75, 25);
    restorePlacement();
}

void TNewProfileWnd::FormShow()
{
    // Must run first, since the list, title and index below are read from the model it prepares.
    Model.FormShow(m_files);
    ComboExists->clear();
    for (const std::string& base : Model.Bases)
        ComboExists->addItem(QString::fromStdString(base));
    EditTitle->setText(QString::fromStdString(Model.Title));
    // textChanged is not emitted when the text stays the same, such as an empty title in an empty
    // box, so Ok's state is set explicitly.
    EditTitleChange();
    ComboExists->setCurrentIndex(Model.BaseIndex);
}

void TNewProfileWnd::EditTitleChange()
{
    ButtonOk->setEnabled(TNewProfileModel::OkEnabled(EditTitle->text().toStdString()));
}

void TNewProfileWnd::ButtonOkClick()
{
    // Stored ahead of Accept, so the model has the chosen base when it judges the name.
    Model.BaseIndex = ComboExists->currentIndex();
    const std::string message = Model.Accept(EditTitle->text().toStdString());
    // A message means refusal: the dialog stays open with the input kept.
    if (!message.empty()) {
        ShowMessageWnd(QString::fromStdString(message), QStringLiteral("Ошибка"), 1);
        EditTitle->setFocus();
        return;
    }
    done(1);
}
