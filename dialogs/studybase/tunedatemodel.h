#pragma once

#include <string>

#include "core/datetime.h"

// The rules of the start-time dialog without its form: the explanation shown above the edit and
// the start the edit shows first.

// The explanation for a recorder without a real-time clock (`noClock`) or with a clock that may
// have been set wrong.
std::string TuneDateNote(bool noClock);

// The start stored by the recorder as a date-time; when that record is no valid date and time,
// `now` less one day (yesterday at the current time of day).
TDateTime TuneDateShownStart(const SYSTEMTIME& start, TDateTime now);
