#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "formats/complex.h"

// A rhythm event or a base-rhythm segment of a study: the record that the rhythm library reports,
// the study keeps in its event lists, journals and stores in the study file.
//
// In memory it is a native struct; in files it is a 10-byte little-endian record written and read
// field by field (ReadViolate / WriteViolate):
//   0 i32 Start (sample)   4 i32 End (sample, inclusive)   8 i16 Type
// Samples are at 250 per second. Type is an event type (256-275, 512-518) or, in the base-rhythm
// lists, a base-rhythm kind (0-14).
struct TViolate
{
    std::int32_t Start = 0; // first sample
    std::int32_t End = 0; // last sample, inclusive
    std::int16_t Type = 0; // event type or base-rhythm kind

    bool operator==(const TViolate&) const = default;
};

namespace formats {

inline constexpr std::size_t ViolateRecordSize = 10;

inline std::int32_t ViolateMidpoint(const TViolate& v)
{
    return static_cast<std::int32_t>((std::int64_t { v.Start } + v.End) / 2);
}

// Samples covered, both ends included.
inline std::int64_t ViolateLength(const TViolate& v)
{
    return std::int64_t { v.End } - v.Start + 1;
}

// Event types. The single events are reported by the rhythm library (or set by the user); the
// group events (bigeminy, trigeminy, quadrigeminy) and tachycardia/bradycardia are derived by the
// program from the beats and the single events.
inline constexpr std::int16_t ViolateVentricularExtrasystole = 256; // "Желудочковые экстрасистолы"
inline constexpr std::int16_t ViolateVentricularCouplet = 257; // "Желудочковые куплеты"
inline constexpr std::int16_t ViolateVentricularRun = 258; // "Пробежки желудочковой тахикардии"
inline constexpr std::int16_t ViolateVentricularBigeminy = 259; // "Желудочковая бигеминия" (group)
inline constexpr std::int16_t ViolateVentricularTrigeminy = 260; // "Желудочковая тригеминия" (group)
inline constexpr std::int16_t ViolateSupraventricularExtrasystole = 261; // "Наджелудочковые экстрасистолы"
inline constexpr std::int16_t ViolateSupraventricularCouplet = 262; // "Наджелудочковые куплеты"
inline constexpr std::int16_t ViolateSupraventricularRun = 263; // "Пробежки наджелудочковой тахикардии"
inline constexpr std::int16_t ViolateSupraventricularBigeminy = 264; // "Наджелудочковая бигеминия" (group)
inline constexpr std::int16_t ViolateSupraventricularTrigeminy = 265; // "Наджелудочковая тригеминия" (group)
inline constexpr std::int16_t ViolatePause = 266; // "Паузы"
inline constexpr std::int16_t ViolateEscape = 267; // "Выскальзывающие комплексы"
inline constexpr std::int16_t ViolateEctopicRhythm = 268; // "Эктопические ритмы"
inline constexpr std::int16_t ViolateUserEvent = 269; // no name of its own; set only by the user
inline constexpr std::int16_t ViolateParasystole = 270; // "Парасистолия"
inline constexpr std::int16_t ViolateVentricularQuadrigeminy = 271; // "Желудочковая квадригеминия" (group)
inline constexpr std::int16_t ViolateSupraventricularQuadrigeminy = 272; // "Наджелудочковая квадригеминия" (group)
inline constexpr std::int16_t ViolateMixedCouplet = 273; // "Смешанные куплеты"
inline constexpr std::int16_t ViolateMixedRun = 274; // "Пробежки смешанной тахикардии"
inline constexpr std::int16_t ViolateTachycardia = 512; // "Тахикардия" (derived)
inline constexpr std::int16_t ViolateBradycardia = 513; // "Брадикардия" (derived)
// Episode kinds only, never in an event list.
inline constexpr std::int16_t ViolateLongestVentricularRun = 514; // named as 258
inline constexpr std::int16_t ViolateLongestSupraventricularRun = 515; // named as 263
inline constexpr std::int16_t ViolateLongestPause = 516; // named as 266
inline constexpr std::int16_t ViolateMinHeartRate = 517; // "Минимальная ЧСС"
inline constexpr std::int16_t ViolateMaxHeartRate = 518; // "Максимальная ЧСС"

// Base-rhythm kinds (the Type of a base-rhythm segment or correction); RhythmNames names them.
inline constexpr std::int16_t RhythmSinus = 0;
inline constexpr std::int16_t RhythmSinusTachycardia = 1;
inline constexpr std::int16_t RhythmSinusBradycardia = 2;
inline constexpr std::int16_t RhythmSinusArrhythmia = 3;
inline constexpr std::int16_t RhythmAtrial = 4;
inline constexpr std::int16_t RhythmJunctional = 5;
inline constexpr std::int16_t RhythmWanderingPacemaker = 6;
inline constexpr std::int16_t RhythmAtrialFibrillation = 7;
inline constexpr std::int16_t RhythmAtrialFlutter = 8;
inline constexpr std::int16_t RhythmIdioventricular = 9;
inline constexpr std::int16_t RhythmRegular = 10;
inline constexpr std::int16_t RhythmIrregular = 11;
inline constexpr std::int16_t RhythmPaced = 12;
inline constexpr std::int16_t RhythmOther = 13;
// Only in a correction: the base rhythm is removed over the stretch.
inline constexpr std::int16_t RhythmRemoved = 14;

// The names of the base-rhythm kinds 0-13, in kind order: the event lists, the colour set-up and
// the reports show them so.
inline constexpr std::array<std::string_view, 14> RhythmNames = {
    "Нормальный синусовый ритм",
    "Синусовая тахикардия",
    "Синусовая брадикардия",
    "Синусовая аритмия",
    "Предсердный ритм",
    "Узловой ритм",
    "Миграция водителя ритма",
    "Мерцание предсердий",
    "Трепетание предсердий",
    "Идиовентрикулярный ритм",
    "Регулярный ритм",
    "Нерегулярный ритм",
    "Стимулированный ритм",
    "Другой базовый ритм",
};

// The event types whose beats of normal shape are supraventricular premature beats: the
// supraventricular extrasystoles, couplets and runs, the mixed couplets and runs, and the ectopic
// rhythms. The group events (bigeminy and the like) are not among them: they cover the normal
// beats between their extrasystoles too.
bool MarksSupraventricularBeats(std::int16_t type);

// For each beat of a list in position order, whether it is a supraventricular premature beat: a
// beat of normal shape (class 'N') that any event of those types covers, whatever other events
// start or end around it. The events may come in any order and overlap. The one rule by which the
// exports and the evaluation tools tell such a beat ('S' in WFDB's and EDF+ labels) from a normal
// one; work in proportion to the beats and the beats the events cover.
std::vector<bool> SupraventricularBeats(std::span<const TComplex> beats, std::span<const TViolate> events);
std::vector<bool> SupraventricularBeats(std::span<TComplex* const> beats, std::span<const TViolate> events);

// Reads the next 10 bytes of `reader` as a record. When they are not all there the reader fails
// (its fault names the field) and the result is a zero record.
TViolate ReadViolate(core::ByteReader& reader);

// Appends the 10 bytes of a record.
void WriteViolate(core::ByteWriter& writer, const TViolate& violate);

// Decodes a 10-byte record. False (and `out` untouched) when fewer than 10 bytes are given; bytes
// past the 10th are ignored.
bool ReadViolate(std::span<const std::uint8_t> bytes, TViolate& out);

// Encodes `violate` into exactly 10 bytes at the start of `out`. False (nothing written) when
// `out` holds fewer than 10 bytes.
bool WriteViolate(const TViolate& violate, std::span<std::uint8_t> out);

} // namespace formats
