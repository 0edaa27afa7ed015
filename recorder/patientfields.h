#pragma once

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class TDateFrame;
class TNumericEdit;
class TPatient;
class TJournal;

// The patient box's fields of the two windows that prepare and receive a recorder's study: the
// same fields in the same places, so what the look-up copies in lands alike in both.
struct TRecorderPatientFields
{
    QLineEdit* EditPatient = nullptr;
    QComboBox* EditSex = nullptr;
    TDateFrame* EditBirthday = nullptr;
    TNumericEdit* EditHeight = nullptr;
    TNumericEdit* EditWeight = nullptr;
    QLineEdit* EditMedCard = nullptr;
    QLineEdit* EditAddress = nullptr;
    QLineEdit* EditPhone = nullptr;
    QLineEdit* EditInsureNo = nullptr;
    QComboBox* EditPalate = nullptr;
    QComboBox* EditDepartment = nullptr;
    QComboBox* EditInsurance = nullptr;
    QPlainTextEdit* EditNote = nullptr;

    // Creates the fields with their labels inside `box` (the box's children; 200 pixels high
    // when unfolded).
    void MakePatientFields(QWidget* box);
    // The patient's and the journal's values into the fields.
    void FillPatientFields(const TPatient& patient, const TJournal& journal);
};
