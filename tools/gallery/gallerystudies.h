#pragma once

#include <cstdint>
#include <string>

class TResearch;

namespace gallery {

// The synthetic day of the gallery: three leads with a pacemaker channel and a demand pacemaker,
// a fixed seed, atrial fibrillation, ventricular runs and an ST episode (recordings of ten
// minutes or more get every one of them; shorter ones see the runs more often so that a short
// study still shows some). Written as the program's signal file at `ecgPath`; false with a
// message.
bool WriteSyntheticDay(const std::string& ecgPath, std::int64_t seconds, std::string& error);

// An eight-lead recording (I, II, V1..V6 at 500 per second) of the synthetic day's heart, as an
// eight-lead recorder gives it, of `seconds`: the program converts it through the lead-conversion
// library as it opens it. False with a message.
bool WriteEightLeadRecording(const std::string& ecgPath, std::int64_t seconds, std::string& error);

// The shortest synthetic study that still holds every kind of event.
inline constexpr std::int64_t ShortestFullDay = 600;

// The header of MIT-BIH record 100 in the folder HOLTER_TESTDATA names, else in `defaultFolder`;
// empty when it is not there.
std::string FindMitRecord100(const std::string& defaultFolder);

// A blood-pressure-only study made in the study object: a day and a night of oscillometric
// measurements every 15 minutes by day and 30 at night, with a patient and a start time, loaded
// and recalculated, and no ECG.
void BuildPressureStudy(TResearch& study);

} // namespace gallery
