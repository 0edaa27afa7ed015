#pragma once

// A set-up as the program hands it to a first-generation recorder, and the time helpers its tests
// share: the set-up block codec's own tests and the driver's tests that send it to a recorder.

#include <cstring>

#include "formats/tdvxdesktopinfo.h"
#include "core/datetime.h"
#include "support/systemtime.h"

namespace DVXTEST {

inline SYSTEMTIME at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return testsupport::SystemTime(y, mo, d, h, mi, s);
}

inline TDateTime when(int y, int mo, int d, int h = 0, int mi = 0)
{
    return core::EncodeDateTime(y, mo, d, h, mi, 0, 0);
}

inline bool sameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour
        && a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

// A set-up as the program hands it to a recorder of hardware 48.
inline TdvxDesktopInfo sampleSetup()
{
    TdvxDesktopInfo d {};
    d.Valid = 1;
    std::strcpy(d.StudyNumber, "70001"); // 70001 & 0xFFFF = 4465
    std::strcpy(d.Surname, "\xC8\xE2\xE0\xED\xEE\xE2"); // Иванов in CP1251
    std::strcpy(d.FirstName, "Petr");
    std::strcpy(d.Patronymic, "Ilyich");
    d.BirthDate = at(1950, 7, 14);
    d.Sex = 236; // the lower-case letter travels as the capital one
    d.EcgRecorded = 1;
    d.MotionChannel = 1;
    d.EcgRate = 500;
    d.BpSwitches = 3;
    d.BpSwitches2 = 0x12;
    d.BpProgram = 9;
    d.DayStart = 420;
    d.NightStart = 1380;
    d.DayInterval = 15;
    d.NightInterval = 30;
    d.ExtraPeriods[0] = 600;
    d.ExtraPeriods[2] = 5;
    d.ExtraPeriods[4] = 700;
    d.NameStamp = at(2026, 3, 9, 8, 30, 15);
    d.StudyStart = at(2026, 3, 9, 8, 45, 0);
    d.DurationMinutes = 24 * 60 + 5;
    d.BpProgramValues[0] = 1111;
    d.BpProgramValues[2] = 33;
    d.BpProgramValues[5] = 66;
    d.ProfileValues[1] = 4242;
    d.ProfileValues[2] = 7;
    d.BpProgramSwitches[1] = 1;
    d.HfMark = 1;
    d.ExtBpSetting1 = 3;
    d.ExtBpSetting2 = 4;
    d.Drugs[0].Time = 480;
    d.Drugs[6].Time = 1200;
    d.Drugs[7].Time = 1300; // beyond what the recorder keeps
    return d;
}

} // namespace DVXTEST
