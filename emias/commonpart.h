#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/datetime.h"

class TBpAnalysis;
class TJournal;
class TPatient;
class TRecognize;
class TResearch;

// The common part of the EMIAS document: the patient, the recording and the night's sleep, as
// lines of "label: value\n" (texts JSON-escaped, \n the two characters).
namespace emias {

// "label: value\n"; the value and \n alone for an empty label; empty (the line left out) for an
// empty value.
std::string LabelledLine(std::string_view label, std::string_view value);
// The name of a numbered choice: names[code - first]; empty for a code the list does not name.
std::string ChoiceName(std::int32_t code, std::int32_t first, std::initializer_list<std::string_view> names);
// Hours without padding, a colon, minutes in two digits ("%d:%2.2d").
std::string DurationText(std::int64_t hours, std::int64_t minutes);

std::string SexText(std::int32_t code);
std::string BirthDateText(TDateTime birthDate);
std::string HeightText(std::int32_t height);
std::string WeightText(std::int32_t weight);
std::string StudyStartText(const TResearch& research);
std::string StudyEndText(const TResearch& research);
// The recorded length (GetRecordedLength, samples) in hours and minutes, seconds dropped.
std::string RecordedDurationText(std::int64_t recordedSamples);
// Between the first and the last beat; for a BP study without beats, between its start and end
// (a single measurement counting a minute).
std::string AnalysableTimeText(const TResearch& research, const TRecognize* results, const TBpAnalysis* pressure);
std::string SleepStartText(TDateTime sleepStart);
std::string SleepEndText(TDateTime sleepEnd);
// Empty when the two times are equal; an end before the start counts over midnight.
std::string SleepDurationText(TDateTime sleepStart, TDateTime sleepEnd);
std::string SleepQualityText(std::int32_t code);

// The whole seconds between two date-times (taken to the millisecond), absolute.
std::int64_t WholeSecondsBetween(TDateTime a, TDateTime b);

} // namespace emias
