#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TResearch;
struct TdvxScreening;

// The screening file ".scr" that some recorders leave beside the signal file: their own findings
// turned into beats and rhythm events of the study, so the study can be looked at before the
// program's own analysis runs.
//
// File layout (little-endian): a 116-byte header (the recorder's summary, TdvxScreening), then 10-byte records
// {u16 code, i32 start, i32 end}, start and end sample indexes at the recording's own rate. The
// record count is (size - 116) / 10; a remainder shorter than a record is ignored.
//
// Codes: 0..7 and 9..17 are rhythm events (ScreeningEventType), 25 and 27 "N" beats, 26 "V",
// 28 "U"; 8, 18..24 and codes above 28 are ignored.
inline constexpr std::size_t ScreeningHeaderSize = 116;
inline constexpr std::size_t ScreeningRecordSize = 10;

// The rhythm event type of a screening code; 0 when the code is no event.
std::int16_t ScreeningEventType(std::uint16_t code);
// The beat class of a screening code; 0 when the code is no beat.
char ScreeningBeatClass(std::uint16_t code);

// Reads the screening file into the study, whose signal must be open (positions are converted to
// 250 per second and bounded by its sample count). Nothing happens when the study's Screening is
// already set or the file cannot be mapped.
//
// Beats are appended in file order with QRS onset and end from the record, T end 0.4 x RR after
// the QRS end (RR to the previous beat, 200 for the first), at most 120 samples after the position
// and never before the QRS end; a beat overlapping the previous one cuts that one's T wave back to
// its QRS end, and a beat reaching the signal's end is cut to it. A beat record that starts before
// sample 0 or ends before it starts is skipped; the first beat record ending at or past the
// signal's end stops the reading. Event records outside the signal, or ending before they start,
// are skipped; the others are set as user edits and then made stored edits that cannot be undone.
// With beats taken: Screening = 1, DerivedStale = true and bit 0x4 of the first threshold byte.
void ReadScreening(TResearch& study, const std::string& fileName);

// The recorder's summary at the head of the screening file `fileName`: the record is zeroed, then
// filled from the file's first bytes as far as they go (at most ScreeningHeaderSize), so a short
// file leaves the rest zero. False, the record all zero, when the file cannot be opened.
bool ReadScreeningHeader(const std::string& fileName, TdvxScreening& screening);
