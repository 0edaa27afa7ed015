/*
 * Compares analysis intervals by the second of the day at which they begin and end, and adds one
 * to a list unless that pair is already there. The test for Ok and the search for duplicates both
 * reduce times through IntervalSecondOfDay, so they agree on which times are equal.
 */
#include "dialogs/analysis/addintrvmodel.h"

namespace {

constexpr int kSecondsPerDay = 24 * 60 * 60;

} // namespace

int IntervalSecondOfDay(TDateTime time)
{
    // The calendar's own split into a time of day, to the millisecond.
    int hour = 0, minute = 0, second = 0, msec = 0;
    // A value that cannot be split counts as midnight.
    if (!core::DecodeTime(time, hour, minute, second, msec))
        return 0;
    // 23:59:59.600 gives 86399 + 1 = 86400, which the remainder turns into 0; 10:00:00.499 stays
    // 36000.
    return (hour * 3600 + minute * 60 + second + (msec >= 500 ? 1 : 0)) % kSecondsPerDay;
}

bool IntervalTimesDiffer(TDateTime begin, TDateTime end)
{
    return IntervalSecondOfDay(begin) != IntervalSecondOfDay(end);
}

bool HasSameInterval(const std::vector<TInterval>& intervals, TDateTime begin, TDateTime end)
{
    const int first = IntervalSecondOfDay(begin);
    const int last = IntervalSecondOfDay(end);
    for (const TInterval& interval : intervals)
        if (IntervalSecondOfDay(interval.Begin) == first && IntervalSecondOfDay(interval.End) == last)
            return true;
    return false;
}

bool AppendNewInterval(std::vector<TInterval>& intervals, TDateTime begin, TDateTime end)
{
    if (HasSameInterval(intervals, begin, end))
        return false;
    intervals.push_back(TInterval { begin, end, 0 });
    return true;
}
