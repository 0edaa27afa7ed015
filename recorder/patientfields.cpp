/*
 * Creates the patient and staff input fields at fixed places in a box and carries values between
 * them and a TPatient and TJournal. The Make methods must run first, since filling and taking use
 * the field pointers without checking them. The two directions are not symmetrical:
 * TakePatientFields also reads the staff boxes, while FillPatientFields leaves them alone. The
 * staff boxes therefore have to be filled separately before the values are taken, or their present
 * contents go into the journal.
 */
#include "recorder/patientfields.h"

#include <cmath>
#include <cstdint>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "dialogs/common/dateframe.h"
#include "gui/qtext.h"
#include "study/recordingjournal/journal.h"
#include "study/recordingjournal/prepare.h"
#include "widgets/controls/numericedit.h"
#include "widgets/kit/controlutils.h"

namespace {

void patientLabel(QWidget* box, const QString& text, int x, int y, int width)
{
    MakeLineLabel(text, box, x, y, width);
}

QLineEdit* patientEdit(QWidget* box, const char* name, const QRect& rect)
{
    return MakeNamedControl<QLineEdit>(box, name, rect);
}

// Heights and weights are whole numbers from 0 to 300; zero is set not to be shown, so a value of
// 0 does not look like a measurement.
TNumericEdit* patientNumber(QWidget* box, const char* name, const QRect& rect)
{
    auto* edit = new TNumericEdit(box);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetPrecision(0);
    edit->SetIncrement(1);
    edit->SetMinValue(0);
    edit->SetMaxValue(300);
    edit->SetShowZero(false);
    edit->setGeometry(rect);
    return edit;
}

} // namespace

// Labels stand at y 16, 58, 98 and 138, each field 14 pixels lower, with 8 pixels between
// neighbours: the name ends at 8 + 300 = 308 and the sex box starts at 316. The controls are
// direct children of the box, which matters where TPatientLookup folds it: ShowFittingChildren
// looks at direct children only and hides them by their lower edge.
void TRecorderPatientFields::MakePatientFields(QWidget* box)
{
    patientLabel(box, QStringLiteral("Фамилия, имя, отчество"), 8, 16, 250);
    EditPatient = patientEdit(box, "EditPatient", QRect(8, 30, 300, 21));
    patientLabel(box, QStringLiteral("Пол"), 316, 16, 60);
    EditSex = MakeNamedCombo(box, "EditSex", QRect(316, 30, 60, 21), false);
    // The order of the items is part of the data mapping: index 0 is sex 1 and index 1 is sex 2,
    // both when filling and when taking.
    EditSex->addItems({ QStringLiteral("Муж"), QStringLiteral("Жен") });
    patientLabel(box, QStringLiteral("Дата рождения"), 384, 16, 116);
    EditBirthday = new TDateFrame(box);
    EditBirthday->setObjectName(QStringLiteral("EditBirthday"));
    EditBirthday->move(384, 30);
    EditBirthday->resize(116, 21);
    EditBirthday->PlaceUpDown();

    patientLabel(box, QStringLiteral("Рост, см"), 8, 58, 60);
    EditHeight = patientNumber(box, "EditHeight", QRect(8, 72, 60, 21));
    patientLabel(box, QStringLiteral("Вес, кг"), 76, 58, 60);
    EditWeight = patientNumber(box, "EditWeight", QRect(76, 72, 60, 21));
    patientLabel(box, QStringLiteral("Медицинская карта"), 144, 58, 150);
    EditMedCard = patientEdit(box, "EditMedCard", QRect(144, 72, 130, 21));
    patientLabel(box, QStringLiteral("Домашний адрес"), 282, 58, 200);
    EditAddress = patientEdit(box, "EditAddress", QRect(282, 72, 246, 21));

    patientLabel(box, QStringLiteral("Телефон"), 8, 98, 120);
    EditPhone = patientEdit(box, "EditPhone", QRect(8, 112, 128, 21));
    patientLabel(box, QStringLiteral("Палата"), 144, 98, 60);
    EditPalate = MakeNamedCombo(box, "EditPalate", QRect(144, 112, 60, 21), true);
    patientLabel(box, QStringLiteral("Отделение"), 212, 98, 150);
    EditDepartment = MakeNamedCombo(box, "EditDepartment", QRect(212, 112, 150, 21), true);
    patientLabel(box, QStringLiteral("Страховая компания"), 370, 98, 158);
    EditInsurance = MakeNamedCombo(box, "EditInsurance", QRect(370, 112, 158, 21), true);

    patientLabel(box, QStringLiteral("Страховой полис"), 8, 138, 128);
    EditInsureNo = patientEdit(box, "EditInsureNo", QRect(8, 152, 128, 21));
    patientLabel(box, QStringLiteral("Дополнительные сведения"), 144, 138, 200);
    EditNote = new QPlainTextEdit(box);
    EditNote->setObjectName(QStringLiteral("EditNote"));
    EditNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EditNote->setGeometry(144, 152, 384, 36);
}

// The columns start 94 pixels apart, 90 for the box and 4 for the gap; the last box is 88 wide and
// ends at 378.
void TRecorderPatientFields::MakeStaffFields(QWidget* box)
{
    MakeLineLabel(QStringLiteral("Идентификатор"), box, 8, 8, 90);
    EditID = MakeNamedCombo(box, "EditID", QRect(8, 22, 90, 21), true);
    MakeLineLabel(QStringLiteral("Лечащий врач"), box, 102, 8, 90);
    EditDoctor = MakeNamedCombo(box, "EditDoctor", QRect(102, 22, 90, 21), true);
    MakeLineLabel(QStringLiteral("Врач-диагност"), box, 196, 8, 90);
    EditDiagnost = MakeNamedCombo(box, "EditDiagnost", QRect(196, 22, 90, 21), true);
    MakeLineLabel(QStringLiteral("Ассистент"), box, 290, 8, 90);
    EditAssistant = MakeNamedCombo(box, "EditAssistant", QRect(290, 22, 88, 21), true);
}

void TRecorderPatientFields::FillPatientFields(const TPatient& patient, const TJournal& journal)
{
    EditPatient->setText(gui::Qs(patient.Name));
    // Any value other than 1 or 2 leaves nothing chosen, and TakePatientFields turns that into 0.
    // So 2 comes back as 2, while an unknown code such as 5 comes back as 0.
    EditSex->setCurrentIndex(patient.Sex == 1 ? 0 : patient.Sex == 2 ? 1 : -1);
    EditBirthday->SetDate(patient.BirthDate);
    EditHeight->SetValue(patient.Height);
    EditWeight->SetValue(patient.Weight);
    EditMedCard->setText(gui::Qs(journal.MedCard));
    EditAddress->setText(gui::Qs(patient.Address));
    EditPhone->setText(gui::Qs(patient.Phone));
    // Setting the edit text shows a value even when the drop-down list does not contain it, and
    // adds nothing to that list.
    EditPalate->setEditText(gui::Qs(journal.Palate));
    EditDepartment->setEditText(gui::Qs(journal.Department));
    EditInsurance->setEditText(gui::Qs(patient.Insurance));
    EditInsureNo->setText(gui::Qs(patient.Policy));
    EditNote->setPlainText(gui::Qs(patient.Note));
}

void TRecorderPatientFields::TakePatientFields(TPatient& patient, TJournal& journal) const
{
    patient.SetName(EditPatient->text().toStdString());
    patient.SetSex(EditSex->currentIndex() == 0 ? 1 : EditSex->currentIndex() == 1 ? 2 : 0);
    patient.BirthDate = EditBirthday->Date();
    // The field's value is floating point; the fraction is cut off, not rounded, so 172.9 is taken
    // as 172.
    patient.SetHeight(static_cast<std::int32_t>(std::trunc(EditHeight->GetValue())));
    patient.SetWeight(static_cast<std::int32_t>(std::trunc(EditWeight->GetValue())));
    // An empty field overwrites as well: clearing the address here clears it in the patient.
    patient.Address = EditAddress->text().toStdString();
    patient.Phone = EditPhone->text().toStdString();
    patient.Insurance = EditInsurance->currentText().toStdString();
    patient.Policy = EditInsureNo->text().toStdString();
    patient.SetNote(EditNote->toPlainText().toStdString());
    journal.MedCard = EditMedCard->text().toStdString();
    journal.Palate = EditPalate->currentText().toStdString();
    journal.Department = EditDepartment->currentText().toStdString();
    // For the editable boxes currentText is what stands in the edit line, typed or chosen. These
    // four need MakeStaffFields to have run.
    journal.Identifier = EditID->currentText().toStdString();
    journal.Doctor = EditDoctor->currentText().toStdString();
    journal.Diagnost = EditDiagnost->currentText().toStdString();
    journal.Assistant = EditAssistant->currentText().toStdString();
}
