#pragma once

// Reading helpers of the EDF and BDF import over EDF::TEDFLib: signal roles by label, sample
// rates, start times, the library's error codes as import statuses, and the readers that
// interleave one role's signals into rows of 32-bit values.

#include <cstdint>
#include <vector>

#include "outside/edf/edflib.h"
#include "core/datetime.h"

namespace EDF {

// The roles of the signals, each found by its lower-cased label containing a word: "ecg" ECG
// lead, "pace" pacemaker channel, "resp" respiration, "accel" accelerometer axis, "event" event
// marker channel (only the first such signal, and only when it is not signal 0). One label may
// take several roles.
struct TEdfRoles
{
    std::vector<int> Ecg;
    std::vector<int> Pace;
    std::vector<int> Resp;
    std::vector<int> Accel;
    int Event = -1;
};

TEdfRoles EdfSignalRoles(const TEdfHeader& header);

// Samples per second of signal i: samples per record x 10,000,000 / record duration (100 ns),
// exact as a double (a record may last longer than a second, or an odd number of them); the
// samples per record when the duration is 0; 0 for no signal i.
double EdfSignalRate(const TEdfHeader& header, int signal);

// The import status of a library error code: -1 -> -1; -2, -6 -> -3; -3, -7, -9, -20 .. -25 -> -2;
// any other -> -4.
int EdfErrorToStatus(int code);

// The file's start: as a system time (milliseconds = sub-second / 10,000, day of week 0), as a
// date-time (0 when it is not a valid date) and in milliseconds since 1601 (0 when not valid).
SYSTEMTIME EdfStartToSystemTime(const TEdfHeader& header);
TDateTime EdfStartToDateTime(const TEdfHeader& header);
std::int64_t EdfStartToMilliseconds(const TEdfHeader& header);

// The ECG gain of the import: 400 x physical maximum / digital maximum of signal 0 (1 when the
// digital maximum is below 1 or the result is 0 or not finite), x 0.001 when signal 0's physical
// dimension contains "uV" or "mkV". 400 units per millivolt in the new file.
double EdfEcgGain(const TEdfHeader& header);

// The next block of the ECG signals, then the pacemaker signals, interleaved into `buffer` as rows
// of (ECG + pacemaker count) values, at most `capacity` values in all. The rows are the next
// samples of the first ECG signal (the reference, whose rate the import takes), at most
// capacity / columns of them (fewer when a faster signal needs the room). Every other signal keeps
// its own time: all signals share the data records, so a row stands for the same instant in each,
// and a signal gives the sample that falls on the row (a slower one repeats its samples, a faster
// one gives the first of those the row spans); where it has none it gives its digital midpoint
// (digital maximum + digital minimum) / 2. A pacemaker column holds trunc(-1639 / g) where a sample
// the row spans is non-zero and trunc(-2048 / g) elsewhere, g = EdfEcgGain: -1639 and -2048 after
// the creator's gain. Answers the rows (0 at the end or without ECG signals), or -1 when a read
// fails or the capacity is below one row. The reference's read position is where the next block
// begins; the others are placed by it.
int EdfReadEcgBlock(TEDFLib& lib, const TEdfHeader& header, std::int32_t* buffer, int capacity);
// The same for the respiration or the accelerometer signals alone, the role's first signal the
// reference, without pacemaker columns.
int EdfReadRespBlock(TEDFLib& lib, const TEdfHeader& header, std::int32_t* buffer, int capacity);
int EdfReadAccelBlock(TEDFLib& lib, const TEdfHeader& header, std::int32_t* buffer, int capacity);

} // namespace EDF
