#pragma once

#include "dialogs/common/patientformfields.h"

class QWidget;
class TPatient;
class TJournal;

// The patient box of the two windows that prepare and receive a recorder's study: the same fields
// in the same places, so what the look-up copies in lands alike in both.
struct TRecorderPatientFields : TPatientFormFields
{
    // Creates the fields with their labels inside `box` (the box's children; 200 pixels high
    // when unfolded).
    void MakePatientFields(QWidget* box);
    // Creates the identifier and staff boxes with their labels inside `box`, side by side.
    void MakeStaffFields(QWidget* box);
    // The patient's and the journal's values into the fields.
    void FillPatientFields(const TPatient& patient, const TJournal& journal);
    // The fields' values into the patient and the journal (the staff too), as FillPatientFields
    // and the staff boxes show them.
    void TakePatientFields(TPatient& patient, TJournal& journal) const;
};
