#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "dialogs/studybase/openrshmodel.h"

// The rules of the patient's studies window without the window: who is the same patient, the
// patient list of a data folder, one patient's studies with the open one marked, and what the
// commands hand on.

// Two names belong to one patient when their first words (the text before the first of
// " .,:;-", or the whole name) are equal, letter case ignored.
bool SamePatient(const QString& a, const QString& b);

// The names of the studies, each spelling once (letter case ignored), with `chosen` added when
// it is not empty and not among them as it is, sorted by the Russian collation.
QStringList PatientNames(const std::vector<TStudyRow>& rows, const QString& chosen = {});

// One listed study of the patient.
struct TPatientStudyRow
{
    TStudyRow Study;
    bool Current = false; // the open study
    // The date column: a blank, then the start date and time.
    QString Caption() const { return QLatin1Char(' ') + Study.DateText; }
};

// The studies of `rows` that belong to `patient`, the one that is `currentFile` (a path without
// extension, letter case ignored) marked, sorted by `sortOrder` (keys 2..4 of the study list).
std::vector<TPatientStudyRow> PatientStudies(
    const std::vector<TStudyRow>& rows, const QString& patient, const std::string& currentFile, int sortOrder);

// The patient of the open study: the name in the header of `currentFile` + ".rsh"; empty when
// there is none or it cannot be read.
QString CurrentPatient(const std::string& currentFile);

// The paths of the rows (in the order given) without their ".rsh", for the comparison window.
std::vector<std::string> StudiesToCompare(const std::vector<const TPatientStudyRow*>& rows);

// Starts a second copy of the program on a study: `program` with the study's path as its one
// argument, no shell between. True once it runs; `error` gets an errno value otherwise.
bool StartProgramCopy(const std::string& program, const std::string& studyPath, int* error = nullptr);
