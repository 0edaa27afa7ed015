#pragma once

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class TDateFrame;
class TNumericEdit;

// The fields that describe the patient and the study's staff, as the patient data dialog and the
// recorder's prepare and receive windows each show them: the same controls under the same names
// wherever a patient is described, so tests and the patient look-up find them alike. Each window
// makes and places them.
struct TPatientFormFields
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

    // The study's identifier and staff.
    QComboBox* EditID = nullptr;
    QComboBox* EditDoctor = nullptr;
    QComboBox* EditDiagnost = nullptr;
    QComboBox* EditAssistant = nullptr;
};
