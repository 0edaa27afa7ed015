#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"

class TPatient;

// Short texts shared by the windows and reports that describe a study, the pacemaker (pacing)
// type table, and the readers of single fields of a signal file's 1024-byte text prefix. All
// texts are UTF-8. The study object calls these with its own fields, so they are tested without
// a study.

// ---- Caption and duration -----------------------------------------------------------------------

// The main window's caption: "Исследование не загружено" when no study is loaded; otherwise the
// patient's short name, " [исследование от ", the start as short date and long time, then
// ", сессия ЕМИАС <n>" when the health-service library is loaded and the session is not 0, and "]".
std::string StudyCaption(
    bool loaded, const TPatient& patient, TDateTime startTime, std::int64_t emiasSession, bool emiasLoaded);

// What the duration text needs of a study.
struct TDurationFields
{
    std::uint32_t Kind = 0; // the study-kind flags
    std::int64_t SampleCount = 0; // samples of the ECG signal (250 a second)
    std::int32_t BpCount = 0; // blood-pressure measurements
    TDateTime FirstBp = 0; // date-time of the first measurement (read when BpCount > 0)
    TDateTime LastBp = 0; // date-time of the last measurement (read when BpCount > 0)
};

// The recording length as "%2d:%2.2d:%2.2d" (hours not wrapped at 24). An ECG study: its samples
// / 250 whole seconds. A blood-pressure study without ECG and with measurements: the whole
// seconds from the first to the last measurement (to the millisecond), plus 60 for a single
// measurement, plus 1 when they end one second short of a whole minute. Otherwise " 0:00:00".
std::string StudyDurationText(const TDurationFields& study);

// ---- Channel set --------------------------------------------------------------------------------

// The channel set of a study, e.g. "ЭКГ (груд), ЭКС, АД (осц+аус)".
//   kind      the study-kind flags (ECG 0xF00F, blood pressure 0xF0, rheogram 0x200, respiration
//             0x400, motion 0x100, SpO2 0x800)
//   fullForm  true adds the ECG lead remark (" (груд)", " (орт)", " (EASI)", " (12 отв)");
//             a study-file header is described with the full form
//   flags     the study-file header flags; bit 0 is the pacemaker channel ("ЭКС")
// Parts are joined with ", "; an empty set gives "".
std::string ChannelSetText(std::uint32_t kind, bool fullForm, std::uint32_t flags);

// ---- Pacing types -------------------------------------------------------------------------------

// Codes 0..22 are stored in the study's PacingType; -1 there means "present, type not given".
inline constexpr std::int32_t kPacingTypeCount = 23;
inline constexpr std::int32_t kPacingTypeUnspecified = -1;

// The name of a code; "Другой" for any code outside 0..22 (also -1).
std::string PacingTypeName(std::int32_t code);

// 0 none, 1 atrial, 2 ventricular, 3 dual-chamber; -1 for a code outside 0..22.
std::int32_t PacingGroup(std::int32_t code);

// One entry of a choice list: the text shown and the value it stands for.
struct TCodedText
{
    std::string Text;
    std::int32_t Code = 0;

    bool operator==(const TCodedText&) const = default;
};

// Replaces the list by the pacing types in the order the windows show them: code 0, codes 4..22,
// then 1, 2, 3; with `withUnspecified` finally "Уточните тип стимуляции..." with code -1.
void FillPacingTypes(std::vector<TCodedText>& list, bool withUnspecified);

// ---- Recorder types -----------------------------------------------------------------------------

// The first type code 0..254 whose model name (DvxDeviceNameText) equals `name` without regard to
// letter case; 0 when none does.
std::uint8_t RecorderTypeByName(std::string_view name);

// ---- Prefix field readers -----------------------------------------------------------------------
// `source` holds the CP1251 bytes from the field onward; at most `maxCount` of them (and never
// more than 1023, nor past the end of `source`) are read.

// The bytes up to the first zero byte, in UTF-8, without leading and trailing blanks and control
// characters.
std::string PrefixText(std::string_view source, int maxCount);

// Leading blanks skipped, an optional sign, the digits up to the first other character; 0 when
// there are none (a value beyond 32 bits is held at the largest).
std::int32_t PrefixInt(std::string_view source, int maxCount);

// The text read as a date ("dd.mm.yyyy"), a time of day ("hh:nn:ss") or a date and time in the
// program's regional format; 0 when it is not one.
TDateTime PrefixDate(std::string_view source, int maxCount);
TDateTime PrefixTime(std::string_view source, int maxCount);
TDateTime PrefixDateTime(std::string_view source, int maxCount);
