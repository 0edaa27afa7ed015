// The statistics of the blood-pressure part: periods, counts, interpolation on the minute grid,
// period statistics with the cosinor-corrected variability, and pressure loads.
#include "abpm/bpanalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/normitems.h"
#include "core/extremes.h"
#include "core/format.h"

namespace {

constexpr int64_t kMaxGridMinutes = 100LL * 1440; // a window read from a damaged file stays bounded
constexpr size_t kMaxCosinorRows = 200;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr int64_t kMsPerMinute = 60000;
constexpr int64_t kMsPerHour = 3600000;
constexpr int64_t kMsPerDay = 86400000;

// A date-time in whole milliseconds. Statistics compare times only this way: a grid time is a sum
// of minutes and a measurement time a date plus a time of day, and the two sums of day fractions
// for the same minute may differ by a rounding error, so that the grid would miss the measurement.
int64_t wholeMs(TDateTime t)
{
    constexpr double kLimit = 1e9; // days: beyond any calendar, well within 64-bit milliseconds
    if (std::isnan(t))
        return 0;
    return std::llround(std::clamp(t, -kLimit, kLimit) * static_cast<double>(kMsPerDay));
}

TDateTime fromMs(int64_t ms)
{
    return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

// The remainder keeps the sign of ms in C++, so a day is added before the second one: -1 gives
// 86399999, the last millisecond of a day.
int64_t msOfDay(int64_t ms)
{
    return ((ms % kMsPerDay) + kMsPerDay) % kMsPerDay;
}

// The time of day in milliseconds. Grid times are sums of many minutes and would otherwise fall a
// rounding error either side of a boundary such as 23:00.
int64_t timeOfDay(TDateTime t)
{
    const double f = t - std::trunc(t);
    if (!std::isfinite(f))
        return 0;
    return msOfDay(std::llround(f * kMsPerDay));
}

int wholeMinuteOfDay(TDateTime t)
{
    int h = 0, m = 0, s = 0, ms = 0;
    core::DecodeTime(t, h, m, s, ms);
    return h * 60 + m;
}

// Times in whole milliseconds from `from`, one minute apart, while not later than `to`.
template <typename F> void forMinuteGrid(TDateTime from, TDateTime to, F&& visit)
{
    if (!std::isfinite(from) || !std::isfinite(to))
        return;
    const int64_t first = wholeMs(from);
    const int64_t last = wholeMs(to);
    // Each time is computed from k in whole milliseconds, so no error builds up. From 10:00 to
    // 10:02:30 the visits are 10:00, 10:01 and 10:02.
    for (int64_t k = 0; k <= kMaxGridMinutes; ++k) {
        const int64_t t = first + k * kMsPerMinute;
        if (t > last)
            break;
        visit(t);
    }
}

// Interpolation between the valid measurements for times (whole milliseconds) that never go back.
// Of measurements with equal times only the first in the list counts, as the neighbour search
// takes it.
class Interpolator
{
public:
    // Takes the valid measurements of the whole list, including those outside the window, so that
    // minutes near its edges can still have a neighbour on both sides.
    Interpolator(const TBpAnalysis& bp, int parameter)
    {
        for (int i = 0; i < bp.Count(); ++i) {
            const TBpMeasure& m = *bp.Measure(i);
            if (m.Status == TBpMeasure::StatusValid)
                m_points.push_back({ wholeMs(m.Time), TBpAnalysis::ParameterValue(parameter, m) });
        }
        std::stable_sort(
            m_points.begin(), m_points.end(), [](const Point& a, const Point& b) { return a.time < b.time; });
        m_points.erase(std::unique(m_points.begin(), m_points.end(),
                           [](const Point& a, const Point& b) { return a.time == b.time; }),
            m_points.end());
    }

    // Moves m_next forward only, which keeps a sweep over the grid linear. After a later time, an
    // earlier one would be read between the wrong neighbours, so each sweep needs its own object.
    float At(int64_t t)
    {
        while (m_next < m_points.size() && m_points[m_next].time < t)
            ++m_next;
        if (m_next < m_points.size() && m_points[m_next].time == t)
            return static_cast<float>(m_points[m_next].value);
        // Before the first and after the last measurement nothing is extrapolated; callers skip
        // the NaN.
        if (m_next == 0 || m_next >= m_points.size())
            return std::numeric_limits<float>::quiet_NaN();
        const Point& after = m_points[m_next];
        const Point& before = m_points[m_next - 1];
        // With 120 at 10:00 and 140 at 10:20, 10:05 gives 140 + (120 - 140) * (-15) / (-20) = 125.
        // The divisor is not zero because the constructor removed equal times.
        const double v = after.value
            + (before.value - after.value) * static_cast<double>(t - after.time)
                / static_cast<double>(before.time - after.time);
        return static_cast<float>(std::isfinite(v) ? v : after.value);
    }

private:
    struct Point
    {
        int64_t time;
        double value;
    };
    std::vector<Point> m_points;
    size_t m_next = 0;
};

void zero(TBpValue& cell, double value)
{
    cell = TBpValue {};
    cell.Value = static_cast<float>(value);
}

void noData(TBpValue& cell)
{
    cell.Text = TBpAnalysis::NoDataText;
    cell.Color = TBpAnalysis::NoDataColor;
    cell.Valid = 0;
}

// The norm item of a statistic kind within its parameter's table; -1 for none.
int normItem(int kind, int e)
{
    // Within a group of three items, e is 0 for day, 1 for night and 2 for the whole period. Kinds
    // 1 and 2 share one group, so plain and corrected variability are graded by the same norms.
    switch (kind) {
    case 0:
        return e;
    case 1:
    case 2:
        return 3 + e;
    case 3:
        return 6;
    case 6:
        return 7;
    case 7:
        return 8;
    case 9:
    case 10:
    case 11:
    case 12:
        return kind;
    case 16:
        return 13;
    case 25:
        return 14;
    case 26:
    case 28:
        return 15;
    default:
        break;
    }
    // The load kinds take three items each from 20 on: kind 18 at night is 20 + 3 * 1 + 1 = 24,
    // and kind 24 for the whole period reaches 43.
    if (kind >= 17 && kind <= 24)
        return 20 + 3 * (kind - 17) + e;
    return -1;
}

} // namespace

// ---- Periods ----------------------------------------------------------------------------------

bool TBpAnalysis::IsDayTime(TDateTime t) const
{
    const int64_t x = timeOfDay(t);
    const int64_t d = timeOfDay(m_dayStart);
    const int64_t n = timeOfDay(m_nightStart);
    // Each start belongs to the period it opens: with 07:00 and 23:00, 23:00 itself is night. A
    // day that crosses midnight takes the first branch. If both starts are equal, day and night
    // each cover the full 24 hours.
    return d >= n ? (x >= d || x < n) : (d <= x && x < n);
}

bool TBpAnalysis::IsNightTime(TDateTime t) const
{
    const int64_t x = timeOfDay(t);
    const int64_t d = timeOfDay(m_dayStart);
    const int64_t n = timeOfDay(m_nightStart);
    return n >= d ? (x >= n || x < d) : (n <= x && x < d);
}

bool TBpAnalysis::IsMorningTime(TDateTime t) const
{
    if (m_list.empty())
        return false;
    const TProfileV27& profile = CurrentProfile();
    const int64_t s = timeOfDay(profile.MorningBegin);
    const int64_t e = timeOfDay(profile.MorningEnd);
    const int sm = wholeMinuteOfDay(profile.MorningBegin);
    const int em = wholeMinuteOfDay(profile.MorningEnd);
    // Length in whole minutes: 06:00 to 10:00 gives 240, and 23:00 to 01:00 gives 1440 - (1380 -
    // 60) = 120.
    const int length = s < e ? em - sm : 1440 - (sm - em);
    auto inMorning = [&](int64_t x) { return s < e ? (s <= x && x <= e) : (x < e || x > s); };
    const bool endsInMorning = inMorning(timeOfDay(m_windowBegin)) && inMorning(timeOfDay(m_windowEnd));
    // The length tells a window that stays inside one morning from one that reaches the next. For
    // a morning from 06:00 to 10:00 the bound is 1200 minutes; a window from 08:00 to 09:00 on the
    // next day lasts 1500 and so touches two mornings.
    if (endsInMorning && (m_windowEnd - m_windowBegin) * 1440 > 1440 - length) {
        // The window holds the morning twice: only its second morning counts.
        const int64_t after = std::llround((t - m_windowBegin) * kMsPerDay) / 60000;
        // In that example the times up to 240 minutes after the window's start are dropped, which
        // covers the first 08:00 to 10:00. The second morning begins at minute 1320 and stays.
        if (after <= length)
            return false;
    }
    return inMorning(timeOfDay(t));
}

// The arguments from and to matter for period 4 alone, and only by their time of day: 22:00 to
// 02:00 takes in 23:30 and 01:00 but not 02:00. Equal ends select the full day. An unknown period
// holds for no time.
bool TBpAnalysis::InPeriod(TDateTime t, int period, TDateTime from, TDateTime to) const
{
    switch (period) {
    case 0:
        return IsDayTime(t);
    case 1:
        return IsNightTime(t);
    case 2:
        return true;
    case 3:
        return IsMorningTime(t);
    case 4: {
        const int64_t x = timeOfDay(t);
        const int64_t a = timeOfDay(from);
        const int64_t b = timeOfDay(to);
        return a >= b ? (x >= a || x < b) : (a <= x && x < b);
    }
    default:
        return false;
    }
}

bool TBpAnalysis::InWindow(const TBpMeasure& m) const
{
    return m.Time >= m_windowBegin && m.Time <= m_windowEnd;
}

// ---- Counts -----------------------------------------------------------------------------------

int TBpAnalysis::CountBetween(TDateTime from, TDateTime to) const
{
    return static_cast<int>(std::count_if(
        m_list.begin(), m_list.end(), [&](const auto& m) { return InWindow(*m) && from <= m->Time && m->Time <= to; }));
}

// Counts over the whole list, while the other counts here keep to the window.
int TBpAnalysis::CountValid() const
{
    return static_cast<int>(std::count_if(
        m_list.begin(), m_list.end(), [](const auto& m) { return m->Status == TBpMeasure::StatusValid; }));
}

int TBpAnalysis::CountValidBetween(TDateTime from, TDateTime to) const
{
    return static_cast<int>(std::count_if(m_list.begin(), m_list.end(), [&](const auto& m) {
        return m->Status == TBpMeasure::StatusValid && InWindow(*m) && from <= m->Time && m->Time <= to;
    }));
}

int TBpAnalysis::CountValidInPeriod(int period) const
{
    // Period 4 is refused because it would need the ends that are passed as 0 below.
    if (period < 0 || period > 3)
        return 0;
    return static_cast<int>(std::count_if(m_list.begin(), m_list.end(), [&](const auto& m) {
        return m->Status == TBpMeasure::StatusValid && InWindow(*m) && InPeriod(m->Time, period, 0, 0);
    }));
}

// Counts a measurement and its repeat once. If the first is not valid and the repeat is, only the
// repeat counts; if neither is valid, the repeat is left out and the first counts where its code
// allows it.
bool TBpAnalysis::IsPerformed(int index) const
{
    const TBpMeasure* m = Measure(index);
    if (!m)
        return false;
    const uint32_t code = m->Code;
    const bool usableCode
        = code < TBpMeasure::CodeServiceRecord && code != 80 && code != 81 && code != 93 && code != 100 && code != 111;
    const bool counts = m->IsRepeat() ? m->Status == TBpMeasure::StatusValid : usableCode;
    if (!counts)
        return false;
    if (m->Status != TBpMeasure::StatusValid) {
        const TBpMeasure* next = Measure(index + 1);
        if (next && next->Status == TBpMeasure::StatusValid && next->IsRepeat())
            return false; // the repeat replaces it
    }
    return true;
}

int TBpAnalysis::CountPerformedBetween(TDateTime from, TDateTime to) const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i) {
        const TBpMeasure& m = *m_list[static_cast<size_t>(i)];
        if (InWindow(m) && from <= m.Time && m.Time <= to && IsPerformed(i))
            ++n;
    }
    return n;
}

// Returns an index into the list, or -1 if nothing qualifies. The strict comparison keeps the
// earlier list entry on equal distances.
int TBpAnalysis::FindNearest(TDateTime t, bool validOnly) const
{
    int best = -1;
    int64_t bestDistance = 0;
    const int64_t at = wholeMs(t);
    for (int i = 0; i < Count(); ++i) {
        const TBpMeasure& m = *m_list[static_cast<size_t>(i)];
        if (validOnly && m.Status != TBpMeasure::StatusValid)
            continue;
        const int64_t d = std::abs(wholeMs(m.Time) - at);
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// ---- Values -----------------------------------------------------------------------------------

double TBpAnalysis::ParameterValue(int parameter, const TBpMeasure& m)
{
    // The same numbers select the norm table in GradeCell, where parameter is cast to BpNormBlock.
    // MAP is 1 and diastolic 2, unlike the order of BreakLimits.
    switch (parameter) {
    case 0:
        return m.Sbp;
    case 1:
        return m.Map;
    case 2:
        return m.Dbp;
    case 3:
        return m.Sbp > m.Dbp ? static_cast<double>(m.Sbp) - m.Dbp : 0.0;
    case 4:
        return m.Hr;
    case 5:
        // A systolic 125 at a heart rate of 73 gives 91.25, cut to 91.
        return std::trunc(static_cast<double>(m.Sbp) * m.Hr * 0.01);
    case 6:
        // A diastolic 80 at a heart rate of 64 gives (1 - 1.25) * 100 = -25. A zero heart rate
        // cannot be divided by and yields 0.
        return m.Hr != 0 ? BpRound((1.0 - static_cast<double>(m.Dbp) / m.Hr) * 100) : 0.0;
    default:
        return 0;
    }
}

float TBpAnalysis::InterpolateAt(int parameter, TDateTime t) const
{
    Interpolator values(*this, parameter);
    return values.At(wholeMs(t));
}

// Averages over minutes instead of measurements, so a cluster of closely spaced readings weighs no
// more than the time it covers. The range is not cut to the window, and minutes without a value
// are left out of the divisor.
bool TBpAnalysis::AverageBetween(int parameter, TDateTime from, TDateTime to, TBpValue& cell) const
{
    zero(cell, 0);
    Interpolator values(*this, parameter);
    double sum = 0;
    int64_t n = 0;
    forMinuteGrid(from, to, [&](int64_t t) {
        const float v = values.At(t);
        if (!std::isnan(v)) {
            sum += v;
            ++n;
        }
    });
    if (n == 0)
        return false;
    cell.Value = static_cast<float>(sum / static_cast<double>(n));
    cell.Valid = 1;
    return true;
}

// Reduces the interpolated curve to hourly means for FitCosinor. Hours run from the start of the
// window: one that begins at 10:30 has its first row over 10:30 to 11:29, labelled 10. Minimum and
// maximum come from the minutes, not from the hourly means.
bool TBpAnalysis::Cosinor(int parameter, TCosinorFit& fit) const
{
    Interpolator values(*this, parameter);
    std::vector<TCosinorRow> rows;
    double minimum = std::numeric_limits<double>::infinity();
    double maximum = -std::numeric_limits<double>::infinity();
    if (!std::isfinite(m_windowBegin) || !std::isfinite(m_windowEnd))
        return false;
    const int64_t begin = wholeMs(m_windowBegin);
    const int64_t end = wholeMs(m_windowEnd);
    // Times only rise across both loops, as Interpolator::At requires. Hours without values add no
    // row and do not use up the row limit.
    for (int64_t k = 0; rows.size() < kMaxCosinorRows; ++k) {
        const int64_t s = begin + k * kMsPerHour;
        if (s > end)
            break;
        double sum = 0;
        int n = 0;
        for (int64_t j = 0; j < 60; ++j) {
            const int64_t t = s + j * kMsPerMinute;
            if (t > end)
                break;
            const float v = values.At(t);
            if (std::isnan(v))
                continue;
            sum += v;
            ++n;
            minimum = std::min<double>(minimum, v);
            maximum = std::max<double>(maximum, v);
        }
        if (n > 0)
            rows.push_back({ static_cast<int>(msOfDay(s) / kMsPerHour), sum / n });
    }
    return FitCosinor(rows, minimum, maximum, fit);
}

// ---- Cells ------------------------------------------------------------------------------------

int TBpAnalysis::NormPeriod(int period, TDateTime from, TDateTime to) const
{
    if (period != 4)
        return period;
    // Only the two ends are looked at. With day from 07:00 to 23:00, a period from 08:00 to 12:00
    // takes the day norms and one from 20:00 to 02:00 those of the whole period.
    if (IsDayTime(from) && IsDayTime(to))
        return 0;
    if (IsNightTime(from) && IsNightTime(to))
        return 1;
    return 2;
}

// NaN stands for a missing statistic and becomes a no-data cell. A value without a norm remains
// valid but is not graded.
void TBpAnalysis::GradeCell(TBpValue& cell, int parameter, int kind, int normPeriod, double value) const
{
    zero(cell, value);
    if (std::isnan(value)) {
        noData(cell);
        return;
    }
    cell.Valid = 1;
    if (parameter < 0 || parameter >= ParameterCount)
        return;
    const int item = normItem(kind, normPeriod);
    const auto table = CurrentProfile().BpNormsOf(static_cast<BpNormBlock>(parameter));
    // The tables of MAP and of the derived parameters have no load norms.
    if (item < 0 || static_cast<size_t>(item) >= table.size())
        return;
    cell.Color = NormGradeText(table[static_cast<size_t>(item)], value, &cell.Text);
}

// Describes the extreme by its time and the readings taken with it, without grading: pressures get
// the pulse, the pulse gets the pressures, the derived parameters 5 and 6 get both.
void TBpAnalysis::ExtremeCell(TBpValue& cell, int parameter, double value, int index) const
{
    zero(cell, value);
    const TBpMeasure* m = Measure(index);
    if (!m || std::isnan(value)) {
        noData(cell);
        return;
    }
    cell.Time = m->Time;
    const std::string when = core::DateTimeToStr(m->Time);
    if (parameter >= 0 && parameter <= 3)
        cell.Text = core::Format("Время %s,  Частота пульса %d уд/мин", when.c_str(), m->Hr);
    else if (parameter == 4)
        cell.Text = core::Format("Время %s,  АД %d/%d мм рт.ст", when.c_str(), m->Sbp, m->Dbp);
    else if (parameter == 5 || parameter == 6)
        cell.Text = core::Format("Время %s,  АД %d/%d мм рт.ст,  Пульс %d уд/мин", when.c_str(), m->Sbp, m->Dbp, m->Hr);
    cell.Color = normcolor::WindowText;
    cell.Valid = 1;
}

// ---- Period statistics ------------------------------------------------------------------------

void TBpAnalysis::GetPeriodStats(int parameter, int period, TDateTime from, TDateTime to, TBpCommons& result) const
{
    // Means and dip come from the interpolated minutes, extremes and variability from the
    // measurements themselves; the window bounds both.
    Interpolator values(*this, parameter);
    double daySum = 0, nightSum = 0, periodSum = 0;
    int64_t dayCount = 0, nightCount = 0, periodCount = 0;
    forMinuteGrid(m_windowBegin, m_windowEnd, [&](int64_t ms) {
        const float v = values.At(ms);
        if (std::isnan(v))
            return;
        const TDateTime t = fromMs(ms);
        // Day and night are summed whatever period was asked for, because the dip compares them
        // over the whole window.
        if (IsDayTime(t)) {
            daySum += v;
            ++dayCount;
        }
        if (IsNightTime(t)) {
            nightSum += v;
            ++nightCount;
        }
        if (InPeriod(t, period, from, to)) {
            periodSum += v;
            ++periodCount;
        }
    });
    const double mean = periodCount > 0 ? periodSum / static_cast<double>(periodCount) : kNaN;
    double dip = kNaN;
    if (dayCount > 0 && nightCount > 0) {
        const double dayMean = daySum / static_cast<double>(dayCount);
        const double nightMean = nightSum / static_cast<double>(nightCount);
        // Day 130 and night 117 give 13 * 100 / 130 = 10 percent; a night above the day gives a
        // negative dip.
        if (dayMean != 0)
            dip = (dayMean - nightMean) * 100 / dayMean;
    }

    TCosinorFit fit;
    const bool rhythm = Cosinor(parameter, fit);

    core::TExtremes<double, int> extremes(kNaN);
    double sumD = 0, sumR = 0;
    int c1 = 0, c2 = 0;
    for (int i = 0; i < Count(); ++i) {
        const TBpMeasure& m = *m_list[static_cast<size_t>(i)];
        if (m.Status != TBpMeasure::StatusValid || !InWindow(m) || !InPeriod(m.Time, period, from, to))
            continue;
        const double v = ParameterValue(parameter, m);
        extremes.Take(i, v);
        // A period shorter than the grid step can hold a measurement yet no grid minute. Its
        // extremes are still known, so they are taken before this test.
        if (std::isnan(mean))
            continue;
        // The deviation is from the mean over minutes, not from the mean of these measurements.
        const double d = v - mean;
        sumD += d * d;
        ++c1;
        if (rhythm) {
            int hh = 0, mm = 0, ss = 0, ms = 0;
            core::DecodeTime(m.Time, hh, mm, ss, ms);
            const double h = hh + mm / 60.0 + ss / 3600.0;
            // Takes the fitted 24-hour and 12-hour waves out of the deviation. With A24 = 10,
            // Phi24 = 15 and A12 = 0, a measurement at 15:00 that lies 12 above the mean leaves 2.
            // The mean is already gone from d, so no constant term is subtracted.
            const double r = d
                - (fit.A24 * std::cos((h - fit.Phi24) * 2 * std::numbers::pi / 24)
                    + fit.A12 * std::cos((h - fit.Phi12) * 2 * std::numbers::pi / 12));
            sumR += r * r;
            ++c2;
        }
    }
    // The divisor is one less than the count, so a single measurement yields NaN and a no-data
    // cell.
    const double variability = c1 > 1 ? std::sqrt(sumD / (c1 - 1)) : kNaN;
    const double corrected = c2 > 1 ? std::sqrt(sumR / (c2 - 1)) : kNaN;

    const int e = NormPeriod(period, from, to);
    GradeCell(result.Mean, parameter, 0, e, mean);
    GradeCell(result.Variability, parameter, 1, e, variability);
    GradeCell(result.CorrectedVariability, parameter, 2, e, corrected);
    GradeCell(result.NightDip, parameter, 3, e, dip);
    ExtremeCell(result.Maximum, parameter, extremes.Max, extremes.MaxAt);
    ExtremeCell(result.Minimum, parameter, extremes.Min, extremes.MinAt);
}

// ---- Pressure loads ---------------------------------------------------------------------------

double TBpAnalysis::HypertensionThreshold(int parameter, bool night) const
{
    if (parameter != 0 && parameter != 2)
        return 0;
    const TProfileV27& profile = CurrentProfile();
    const TPercentiles* tables = m_link.Percentiles ? m_link.Percentiles() : nullptr;
    if (profile.PercentileTable > 0 && tables) {
        if (const TPercentileRecord* record = tables->GetItem(profile.PercentileTable - 1)) {
            const TBpPatient patient = m_link.Patient ? m_link.Patient() : TBpPatient {};
            const PercentilePair* pair
                = PercentileLookup(*record, patient.Sex, patient.Age, patient.Height, night ? 1 : 0);
            // First is the diastolic and Second the systolic limit. A pair in the wrong order is
            // passed over, and the profile's own thresholds apply, as they do when the table,
            // record or pair is absent.
            if (pair && pair->Second >= pair->First)
                return parameter == 0 ? pair->Second : pair->First;
        }
    }
    // Slots 0 and 1 are systolic day and night, 2 and 3 diastolic; the hypotension limits follow
    // in the same order in 4 to 7.
    const size_t slot = (parameter == 0 ? 0 : 2) + (night ? 1 : 0);
    return profile.BpThresholds[slot];
}

double TBpAnalysis::HypotensionThreshold(int parameter, bool night) const
{
    if (parameter != 0 && parameter != 2)
        return 0;
    const size_t slot = (parameter == 0 ? 4 : 6) + (night ? 1 : 0);
    return CurrentProfile().BpThresholds[slot];
}

void TBpAnalysis::GetLoadStats(int parameter, int period, TDateTime from, TDateTime to, TBpLoadStats& result) const
{
    // Index 0 is day and 1 night. Points are judged by the threshold of their own time, so a
    // whole-day period uses both.
    const double hyper[2] = { HypertensionThreshold(parameter, false), HypertensionThreshold(parameter, true) };
    const double hypo[2] = { HypotensionThreshold(parameter, false), HypotensionThreshold(parameter, true) };
    auto nightAt = [&](TDateTime t) { return IsDayTime(t) ? 0 : 1; };

    int n = 0, above = 0, below = 0;
    for (const auto& p : m_list) {
        const TBpMeasure& m = *p;
        if (m.Status != TBpMeasure::StatusValid || !InWindow(m) || !InPeriod(m.Time, period, from, to))
            continue;
        const double v = ParameterValue(parameter, m);
        const int k = nightAt(m.Time);
        ++n;
        // A value equal to a threshold adds no load. With 5 of 20 measurements above it the index
        // is 25 percent.
        above += v > hyper[k] ? 1 : 0;
        below += v < hypo[k] ? 1 : 0;
    }
    const double aboveIndex = n > 0 ? above * 100.0 / n : kNaN;
    const double belowIndex = n > 0 ? below * 100.0 / n : kNaN;

    Interpolator values(*this, parameter);
    int64_t m = 0, timeAbove = 0, timeBelow = 0;
    double areaAbove = 0, areaBelow = 0;
    forMinuteGrid(m_windowBegin, m_windowEnd, [&](int64_t ms) {
        const TDateTime t = fromMs(ms);
        if (!InPeriod(t, period, from, to))
            return;
        const float v = values.At(ms);
        if (std::isnan(v))
            return;
        ++m;
        const int k = nightAt(t);
        if (v > hyper[k]) {
            ++timeAbove;
            areaAbove += v - hyper[k];
        }
        if (v < hypo[k]) {
            ++timeBelow;
            areaBelow += hypo[k] - v;
        }
    });
    const double count = static_cast<double>(m);
    const bool any = m > 0;

    const int e = NormPeriod(period, from, to);
    // Say 600 minutes have values and 30 of them lie 10 above the threshold: the time share is 5
    // percent, the area 300 / 60 = 5 mm Hg hours, and the area per minute 300 / 600 = 0.5.
    const double cells[8] = {
        aboveIndex,
        any ? static_cast<double>(timeAbove) * 100 / count : kNaN,
        any ? areaAbove / 60 : kNaN,
        any ? areaAbove / count : kNaN,
        belowIndex,
        any ? static_cast<double>(timeBelow) * 100 / count : kNaN,
        any ? areaBelow / 60 : kNaN,
        any ? areaBelow / count : kNaN,
    };
    // The position in cells fixes the kind, 17 to 24, and with it the norm item; a new order would
    // also have to be made in normItem.
    for (int i = 0; i < 8; ++i)
        GradeCell(result[static_cast<size_t>(i)], parameter, 17 + i, e, cells[i]);
}
