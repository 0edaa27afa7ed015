#pragma once

#include <vector>

#include "core/datetime.h"
#include "study/recordingjournal/journal.h"

// The rules of the extra-interval dialog without its form. Interval times are times of day, and
// they are compared at whole seconds, the precision of the time edits: an interval computed from
// hours and minutes (as the recorder's intervals are) equals the one typed as the same time.

// The time of day in whole seconds, 0..86399 (rounded to the nearest second; a value that rounds
// to midnight of the next day gives 0).
int IntervalSecondOfDay(TDateTime time);

// Ok may be pressed while the two times differ.
bool IntervalTimesDiffer(TDateTime begin, TDateTime end);

// An interval of the list has the same begin and the same end, whatever its frequency.
bool HasSameInterval(const std::vector<TInterval>& intervals, TDateTime begin, TDateTime end);

// Appends the analysis interval {begin, end, frequency 0} unless the list already holds one with
// the same times; false (the list unchanged) for a duplicate. Overlapping intervals and intervals
// across midnight (end before begin) are accepted as they are.
bool AppendNewInterval(std::vector<TInterval>& intervals, TDateTime begin, TDateTime end);
