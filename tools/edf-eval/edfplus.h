#pragma once

// The annotations of an EDF+ file read by the file format's own definition, written apart from the
// program's EDF code so that it can judge the program's export: the fixed header (256 bytes), a
// 256-byte header per signal, then the data records, each holding every signal's samples
// (2 bytes each) in signal order. The signals labelled "EDF Annotations" hold Time-stamped
// Annotation Lists, each "+onset[\x15duration]\x14[text\x14]...\x00", the rest of such a signal
// zero. The first TAL of a record's first annotation signal keeps the time: its first annotation is
// empty and its onset is the record's start. Every other annotation, in any annotation signal of
// any record, is the file's, at its own onset.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace edfeval {

// Onsets in the definition's finest unit (100 ns), read from the text without rounding.
inline constexpr std::int64_t TicksPerSecond = 10'000'000;

struct EdfPlusAnnotation
{
    std::int64_t Onset = 0; // ticks from the file's start
    std::string Duration; // as written; empty when not given
    std::string Text;
    std::int64_t Record = 0; // the data record that holds it
    int Signal = 0; // the annotation signal (0: the first) that holds it
};

struct EdfPlusFile
{
    bool Ok = false;
    std::string Error; // what broke the definition, where; empty when Ok
    std::string Version; // "EDF+C" or "EDF+D" from the reserved field
    std::int64_t Records = 0;
    std::int64_t RecordTicks = 0; // duration of a data record
    int Signals = 0;
    int AnnotationSignals = 0;
    std::vector<std::int64_t> RecordStarts; // from the time-keeping TALs
    std::vector<EdfPlusAnnotation> Annotations; // in file order (record, then signal, then TAL)
};

// Reads `bytes` as an EDF+ file. Ok false, with the reason, when the header is not EDF+, the data
// records do not fill the file as the header says, or a TAL breaks the definition (a bad onset
// or duration, a TAL without its closing 0x14 and zero, no time-keeping TAL).
EdfPlusFile ReadEdfPlus(std::span<const std::uint8_t> bytes);

// A signed decimal onset ("+12.345", "-0.5") in ticks; false when it is not one, or finer than a
// tick.
bool ParseOnset(const std::string& text, std::int64_t& ticks);

} // namespace edfeval
