#pragma once

// A set-up as the program hands it to a first-generation recorder, and the time helpers its tests
// share: the set-up block codec's own tests and the driver's tests that send it to a recorder.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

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

// Puts the values into an array field of a record from its first element on; the elements after
// them keep theirs. The records are packed, so the elements are copied in byte by byte rather than
// written through a reference that would be misaligned.
template <class Record, class T, std::size_t N>
void putArray(Record& r, T (Record::*field)[N], std::initializer_list<int> values)
{
    auto* at = static_cast<std::uint8_t*>(static_cast<void*>(r.*field));
    for (int v : values) {
        const T element = static_cast<T>(v);
        std::memcpy(at, &element, sizeof element);
        at += sizeof element;
    }
}

// The day's and the night's measuring schedule (starts in minutes past midnight, intervals in
// minutes) and the extra periods ({start, end, interval} twice), as the stored programmes and the
// set-up both carry them.
struct BpSchedule
{
    int DayStart, NightStart, DayInterval, NightInterval;
    std::initializer_list<int> ExtraPeriods;
};

template <class Record> void putSchedule(Record& r, const BpSchedule& s)
{
    r.DayStart = static_cast<std::uint16_t>(s.DayStart);
    r.NightStart = static_cast<std::uint16_t>(s.NightStart);
    r.DayInterval = static_cast<std::uint16_t>(s.DayInterval);
    r.NightInterval = static_cast<std::uint16_t>(s.NightInterval);
    putArray(r, &Record::ExtraPeriods, s.ExtraPeriods);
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
    putSchedule(d, { 420, 1380, 15, 30, { 600, 0, 5, 0, 700 } });
    d.NameStamp = at(2026, 3, 9, 8, 30, 15);
    d.StudyStart = at(2026, 3, 9, 8, 45, 0);
    d.DurationMinutes = 24 * 60 + 5;
    putArray(d, &TdvxDesktopInfo::BpProgramValues, { 1111, 0, 33, 0, 0, 66 });
    putArray(d, &TdvxDesktopInfo::ProfileValues, { 0, 4242, 7 });
    putArray(d, &TdvxDesktopInfo::BpProgramSwitches, { 0, 1 });
    d.HfMark = 1;
    d.ExtBpSetting1 = 3;
    d.ExtBpSetting2 = 4;
    d.Drugs[0].Time = 480;
    d.Drugs[6].Time = 1200;
    d.Drugs[7].Time = 1300; // beyond what the recorder keeps
    return d;
}

// The sample set-up as a card recorder without blood pressure or motion channel keeps it: 16 bits
// of the study number, three channels, its event thresholds, no study start, duration or drug names.
inline TdvxDesktopInfo cardRecorderSetup()
{
    TdvxDesktopInfo d = sampleSetup();
    std::strcpy(d.StudyNumber, "4465");
    d.Sex = 204;
    d.ExtBpSetting1 = d.ExtBpSetting2 = 0;
    d.MotionChannel = 0;
    d.StudyStart = SYSTEMTIME {};
    d.DurationMinutes = 0;
    d.ChannelCount = 3;
    d.TachyThreshold = 120;
    d.BradyThreshold = 45;
    d.EventInterval = 10;
    for (auto& drug : d.Drugs)
        std::memset(drug.Name, 0, sizeof drug.Name);
    return d;
}

} // namespace DVXTEST
