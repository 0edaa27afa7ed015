/*
 * Collects the counts and the day and night statistics of one study into a plain value and words
 * them for display. BpSummary asks for the window bounds once and passes the same pair to each
 * query, so the counts and the statistics describe one interval. The text methods use only what
 * the structure already holds.
 */
#include "abpm/bpsummary.h"

#include "core/format.h"

std::string TBpSummary::PerformedText() const
{
    return core::Format("%d (из %d)", Performed, Total);
}

std::string TBpSummary::ValidText() const
{
    // Integer division drops the fraction: 78 valid of 80 performed is 7800 / 80 = 97. The test
    // avoids a division by zero.
    const int share = Performed != 0 ? Valid * 100 / Performed : 0;
    return core::Format("%d (%d%%)", Valid, share);
}

std::string TBpSummary::PeriodHoursText(int period) const
{
    const std::string day = core::TimeToStr(DayStart);
    const std::string night = core::TimeToStr(NightStart);
    return period == 0 ? day + " - " + night : night + " - " + day;
}

TBpSummary BpSummary(const TBpAnalysis& pressure)
{
    TBpSummary s;
    const TDateTime from = pressure.WindowBegin();
    const TDateTime to = pressure.WindowEnd();
    s.Total = pressure.CountBetween(from, to);
    s.Performed = pressure.CountPerformedBetween(from, to);
    s.Valid = pressure.CountValidBetween(from, to);
    s.DayStart = pressure.DayStart();
    s.NightStart = pressure.NightStart();
    for (int period = 0; period < 2; ++period) {
        TBpSummary::Period& p = s.Periods[static_cast<std::size_t>(period)];
        pressure.GetPeriodStats(0, period, from, to, p.Systolic);
        pressure.GetPeriodStats(1, period, from, to, p.Mean);
        pressure.GetPeriodStats(2, period, from, to, p.Diastolic);
        pressure.GetPeriodStats(4, period, from, to, p.Pulse);
    }
    return s;
}

std::string BpValueText(const TBpValue& value)
{
    return value.Valid != 0 ? core::Format("%1.1f", static_cast<double>(value.Value)) : std::string("—");
}
