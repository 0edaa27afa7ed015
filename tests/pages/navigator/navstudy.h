#pragma once

// Studies of the navigator's tests that the study builder does not make.

#include <cstdint>

#include <gtest/gtest.h>

#include "abpm/bpdevicerecord.h"
#include "study/research/research.h"

namespace navtest {

// A measurement of the blood-pressure part, `minutes` after midnight of the study's day; start
// code 3 is one the patient started.
inline void AddMeasurement(TResearch& study, int minutes, int startCode)
{
    TBpDeviceRecord record;
    record.Minutes = minutes;
    record.Flags = static_cast<std::uint16_t>(TBpDeviceRecord::FlagOscillometric | (startCode << 2));
    record.Osc.Code = 0;
    ASSERT_TRUE(study.Pressure->AddDeviceMeasurement(record));
}

// The built study turned into one of blood pressure alone: no ECG kind, no beats; measurements
// at 10:00 (the patient's) and 11:00, the study starting at 09:30.
inline void MakeBloodPressureOnly(TResearch& study)
{
    study.Results->Clear();
    study.Kind = StudyKindOscillometric;
    AddMeasurement(study, 600, 3);
    AddMeasurement(study, 660, 1);
}

} // namespace navtest
