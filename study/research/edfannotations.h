#pragma once

#include <cstdint>
#include <span>
#include <string>

// The beats of an EDF+ export in the file's annotation signals, placed where every reader finds
// them: readers that take every annotation signal (EDFlib, EDFbrowser) and readers that take only
// the last one (WFDB's). EDFlib puts one annotation in each annotation signal of a record, in list
// order, whatever its onset, so most beats would land in signals such readers skip and in records
// seconds before their time.

struct TEdfBeat
{
    std::int32_t Position = 0; // sample at 250 per second
    std::string Label; // printable ASCII
};

// Writes `beats` (in position order) into the EDF+ file open as `fd` (for reading and writing) that
// EDFlib has closed with its time-keeping annotations alone. The time-keeping annotation stays
// first in the first annotation signal of every record; a beat goes into the last annotation signal
// of the record that holds its onset, or of a later record when that signal is full (its onset says
// when it is, wherever it lies), so that the beats stand in order in the last signal. Only when the
// last record's last signal cannot take the beats still waiting do they fill that record's
// annotation signals in order after its time-keeping annotation. A beat whose onset lies at or past
// the end of the last record is left out: the file holds no signal for it, and an onset outside the
// file is one that readers refuse or place wrongly. The rest of every annotation signal is zero.
// True when every beat inside the file was written; false when the file cannot be read or written,
// its header or time-keeping annotations are not what EDFlib writes, or the beats do not fit.
bool WriteEdfBeatAnnotations(int fd, std::span<const TEdfBeat> beats);
