#pragma once

#include <cstdint>
#include <span>
#include <string>

// The beats of an EDF+ export in the file's annotation signals, placed where the readers that
// take one annotation signal only (WFDB's) find them: EDFlib puts one annotation in each
// annotation signal of a record, in list order, whatever its onset, so most beats would land in
// the other signals and in records seconds before their time.

struct TEdfBeat
{
    std::int32_t Position = 0; // sample at 250 per second
    std::string Label; // printable ASCII
};

// Writes `beats` (in position order) into the EDF+ file `path` that EDFlib has closed with its
// time-keeping annotations alone. A beat goes into the record that holds its onset (a record
// past the last one: the last), into the first annotation signal after the time-keeping
// annotation, and into the next signal of the record when that is full, the next record when the
// record is full; the rest of every annotation signal is zero. True when every beat was written;
// false when the file cannot be read or written, its header or time-keeping annotations are not
// what EDFlib writes, or the beats do not fit.
bool WriteEdfBeatAnnotations(const std::string& path, std::span<const TEdfBeat> beats);
