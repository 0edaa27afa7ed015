#pragma once

// The study fields of the patient-data tests: every field the dialog edits given a value of its
// own.

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "study/recordingjournal/journal.h"
#include "study/patient/patient.h"
#include "study/research/research.h"

namespace patdatatest {

inline TDateTime at(int hour, int minute)
{
    return core::EncodeTime(hour, minute, 0, 0);
}

inline void fillStudy(TResearch& study)
{
    TPatient& p = *study.Patient;
    p.SetName("Петров Иван Сергеевич");
    p.SetSex(2);
    p.BirthDate = core::EncodeDate(1961, 4, 12);
    p.SetHeight(176);
    p.SetWeight(81);
    p.Address = "Москва, ул. Лесная, 5";
    p.Phone = "+7 495 000-00-00";
    p.Insurance = "Росгосстрах";
    p.Policy = "77 0012345";
    p.SetNote("Жалобы на перебои\nв работе сердца");
    TJournal& j = *study.Journal;
    j.Identifier = "ID-17";
    j.MedCard = "MC-4411";
    j.Palate = "12";
    j.Department = "Кардиология";
    j.Doctor = "Сидоров";
    j.Diagnost = "Кузнецова";
    j.Assistant = "Орлова";
    j.SleepQuality = 3;
    j.AddInterval({ at(10, 0), at(12, 0), 30 });
    j.AddInterval({ at(14, 0), at(15, 30), 0 });
    study.SetEcgType(StudyKindOrthogonal);
    study.PacingType = 7;
    study.EcgQuality = 1;
    study.SetStartTime(core::EncodeDateTime(2024, 3, 5, 9, 30, 15, 0));
    study.SetSleepStart(core::EncodeDate(2024, 3, 5) + at(23, 15));
    study.SetSleepEnd(core::EncodeDate(2024, 3, 6) + at(6, 45));
}

// A blood-pressure study without ECG whose ECG fields (pacing 7, quality 2) still hold values, as
// a study of another kind may have left them.
inline void makeBpOnly(TResearch& study)
{
    study.Kind = StudyKindOscillometric;
    study.PacingType = 7;
    study.EcgQuality = 2;
}

} // namespace patdatatest
