/*
 * Turns a beat annotation list into NN intervals and computes high-frequency power from them, per
 * stretch of time. AnnotatedNnSeries collects marks and atrial episodes first, then walks the
 * beats and keeps the intervals that pass every test. AnnotatedHf cuts one stretch out of that
 * series, resamples it with splineAt, asks TachogramStationarity whether it is steady enough and
 * hands it to BandPower; AnnotatedStretchHf repeats this along the record. Interval lengths are
 * samples while the list is read, milliseconds in the series and seconds in the spectrum. A
 * stretch that fails a condition yields NaN rather than zero.
 */
#include "tools/hrv-eval/annotated.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>

namespace hrveval {
namespace {

// The annotation list is read by the format's own definition (outside/wfdb decodes the stream and
// nothing more); which of its codes are beats, normal beats or marks is decided here.

// "x", "~", "|", "[", "]", "!", '"'.
bool breaksIntervals(int type)
{
    return type == wfdb::Napc || type == wfdb::Noise || type == wfdb::Arfct || type == wfdb::VfOn || type == wfdb::VfOff
        || type == wfdb::Flwav || type == wfdb::Note;
}

// Only the start of the text is compared, so whatever follows the rhythm's name does not matter.
// The annotation type is not checked here; the caller passes rhythm marks only.
bool opensAtrialEpisode(const wfdb::Annotation& a)
{
    const std::string_view aux = a.Aux;
    return aux.starts_with("(AFIB") || aux.starts_with("(AFL");
}

// Both limits must be reached. With a median of 0.8 s the ratio asks for 1.2 s, so 1.4 s decides;
// with a median of 1.0 s an interval of 1.45 s is still no pause, because 1.5 s is needed.
constexpr double PauseSeconds = 1.4;
constexpr double PauseToMedian = 1.5;
constexpr std::size_t MedianIntervals = 8;

} // namespace

bool IsNormalBeat(int type)
{
    return type == wfdb::Normal || type == wfdb::Lbbb || type == wfdb::Rbbb || type == wfdb::Bbb;
}

// Stateful: call it once per interval, in beat order, with one object per record. `rr` is in
// samples, and `rate` must be above zero.
bool PauseByDefinition::next(std::int64_t rr, double rate)
{
    // The median of the intervals before (of as many as there are at the start).
    m_sorted = m_recent;
    std::sort(m_sorted.begin(), m_sorted.end());
    const std::size_t m = m_sorted.size();
    // Without a history the median is 0, so the ratio test always holds for a non-negative
    // interval and the limit in seconds alone decides.
    const double median = m == 0 ? 0
        : m % 2 == 1             ? static_cast<double>(m_sorted[m / 2])
                                 : static_cast<double>(m_sorted[m / 2 - 1] + m_sorted[m / 2]) / 2;
    const bool pause
        = static_cast<double>(rr) / rate >= PauseSeconds && static_cast<double>(rr) >= PauseToMedian * median;
    // Added only after the verdict, so an interval is never measured against itself. Pauses enter
    // the history too and raise the median for those that follow.
    m_recent.push_back(rr);
    if (m_recent.size() > MedianIntervals)
        m_recent.erase(m_recent.begin());
    return pause;
}

// The annotations must be in time order: the episodes and the search through them rely on it. A
// rate that is zero, negative or NaN gives an empty series.
AnnotatedSeries AnnotatedNnSeries(std::span<const wfdb::Annotation> annotations, double rate, double fromSeconds)
{
    AnnotatedSeries out;
    if (!(rate > 0))
        return out;
    // The marks' samples, and the atrial episodes as [start, end) in samples.
    std::vector<std::int64_t> marks;
    std::vector<std::pair<std::int64_t, std::int64_t>> episodes;
    bool open = false;
    for (const wfdb::Annotation& a : annotations) {
        if (breaksIntervals(a.Type))
            marks.push_back(a.Time);
        if (a.Type != wfdb::Rhythm)
            continue;
        // Every rhythm mark ends the open episode, even one that opens another. The end is
        // exclusive, so a beat on that very sample belongs to what the new mark says.
        if (open)
            episodes.back().second = a.Time;
        open = opensAtrialEpisode(a);
        // The open end stands until a later rhythm mark replaces it; otherwise the episode covers
        // the rest of the list.
        if (open)
            episodes.emplace_back(a.Time, INT64_MAX);
    }
    std::sort(marks.begin(), marks.end());
    // Finds the first mark at or after `from` and checks that it is not past `to`; a mark on
    // either beat's own sample therefore counts.
    const auto markedBetween = [&](std::int64_t from, std::int64_t to) {
        const auto at = std::lower_bound(marks.begin(), marks.end(), from);
        return at != marks.end() && *at <= to;
    };
    std::size_t episode = 0;
    // The cursor only moves forward, so the times asked for must not decrease. This is why it is
    // called once per beat and the answer kept in `previousInEpisode`.
    const auto inEpisode = [&](std::int64_t t) {
        while (episode < episodes.size() && episodes[episode].second <= t)
            ++episode;
        return episode < episodes.size() && episodes[episode].first <= t;
    };

    const wfdb::Annotation* previous = nullptr;
    bool previousInEpisode = false;
    bool lastNn = false;
    PauseByDefinition pauses;
    for (const wfdb::Annotation& a : annotations) {
        if (!wfdb::IsQrs(a.Type))
            continue;
        const bool episodeBeat = inEpisode(a.Time);
        if (previous != nullptr) {
            const std::int64_t rr = a.Time - previous->Time;
            const double seconds = static_cast<double>(rr) / rate;
            // Asked outside the condition below, which stops at its first false term: the median
            // needs every interval, also those before `fromSeconds` and those rejected for other
            // reasons.
            const bool pause = pauses.next(rr, rate);
            const bool counted = static_cast<double>(previous->Time) / rate >= fromSeconds;
            const bool nn = counted && rr > 0 && IsNormalBeat(previous->Type) && IsNormalBeat(a.Type)
                && !markedBetween(previous->Time, a.Time) && !pause && !previousInEpisode && !episodeBeat;
            const double time = static_cast<double>(a.Time) / rate;
            // The first counted interval also brings its opening beat, so Beats holds one more
            // entry than there are counted intervals. AnnotatedHf relies on this when it takes
            // index differences as interval counts.
            if (counted && out.Beats.empty())
                out.Beats.push_back(static_cast<double>(previous->Time) / rate);
            if (counted)
                out.Beats.push_back(time);
            // Stamped with the time of its closing beat. The last value says whether the interval
            // directly before was NN as well, so it is false after any gap.
            if (nn)
                out.Nn.push_back({ time, seconds * 1000, lastNn });
            lastNn = nn;
        }
        previous = &a;
        previousInEpisode = episodeBeat;
    }
    return out;
}

namespace {

// A natural cubic spline through (t[i], y[i]), t ascending, sampled every 1 / rate from t[0].
std::vector<double> splineAt(const std::vector<double>& t, const std::vector<double>& y, double rate)
{
    // Times must be strictly ascending, since their differences are divisors. Two points give a
    // straight line, as both loops over the inner points are then skipped.
    const std::size_t n = t.size();
    std::vector<double> out;
    if (n < 2)
        return out;
    // Second derivatives m with m[0] = m[n - 1] = 0: h0 m[i-1] + 2 (h0 + h1) m[i] + h1 m[i+1] = r[i].
    std::vector<double> m(n, 0.0), upper(n, 0.0), right(n, 0.0);
    // Forward elimination of the tridiagonal system, each row using the one before; the loop after
    // it substitutes backwards from the last inner point.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double h0 = t[i] - t[i - 1], h1 = t[i + 1] - t[i];
        const double r = 6 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
        const double pivot = 2 * (h0 + h1) - h0 * upper[i - 1];
        upper[i] = h1 / pivot;
        right[i] = (r - h0 * right[i - 1]) / pivot;
    }
    for (std::size_t i = n - 2; i >= 1; --i)
        m[i] = right[i] - upper[i] * m[i + 1];
    // Both ends count: 60 s at 4 Hz gives 241 samples.
    const auto count = static_cast<std::size_t>(std::floor((t[n - 1] - t[0]) * rate)) + 1;
    std::size_t k = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const double x = t[0] + static_cast<double>(j) / rate;
        // Stops at the last segment, so that t[k + 1] stays within the points.
        while (k + 2 < n && t[k + 1] < x)
            ++k;
        const double h = t[k + 1] - t[k];
        const double a = (t[k + 1] - x) / h, b = (x - t[k]) / h;
        out.push_back(a * y[k] + b * y[k + 1] + ((a * a * a - a) * m[k] + (b * b * b - b) * m[k + 1]) * h * h / 6);
    }
    return out;
}

constexpr double MinSpanSeconds = 60;
constexpr double MinNnShare = 0.8;
constexpr int NotStationary = 80;
constexpr double ResampleRate = 4; // Hz
constexpr int WelchWindow = 4096; // points at 4 Hz: the callers' step of 1/1024 Hz
constexpr double HfLower = 0.15, HfUpper = 0.4; // Hz

} // namespace

namespace {

double meanOf(std::span<const double> v)
{
    double sum = 0;
    for (const double x : v)
        sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

double sampleDeviationOf(std::span<const double> v)
{
    if (v.size() < 2)
        return 0;
    const double m = meanOf(v);
    double squares = 0;
    for (const double x : v)
        squares += (x - m) * (x - m);
    return std::sqrt(squares / static_cast<double>(v.size() - 1));
}

} // namespace

int TachogramStationarity(std::span<const double> values)
{
    const double whole = sampleDeviationOf(values);
    // Eight samples give each quarter at least two, the fewest a sample deviation can be taken
    // from. The second test also prevents a division by zero.
    if (values.size() < 8 || !(whole > 0))
        return 0;
    const std::size_t quarter = values.size() / 4;
    std::vector<double> means, deviations;
    for (std::size_t q = 0; q < 4; ++q) {
        const std::span<const double> part = values.subspan(q * quarter, q == 3 ? std::dynamic_extent : quarter);
        means.push_back(meanOf(part));
        deviations.push_back(sampleDeviationOf(part));
    }
    const double spread = std::max(sampleDeviationOf(means), sampleDeviationOf(deviations));
    // A spread of 0.03 over a whole deviation of 0.05 gives 60.
    return static_cast<int>(std::clamp(std::lround(100 * spread / whole), 0L, 100L));
}

double BandPower(std::span<const double> values, double rate, int window, double lower, double upper)
{
    const std::size_t n = values.size();
    if (n < 2 || window < 2 || !(rate > 0))
        return 0;
    // The least-squares line through the samples, taken off.
    double sumX = 0, sumY = 0, sumXx = 0, sumXy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<double>(i);
        sumX += x;
        sumY += values[i];
        sumXx += x * x;
        sumXy += x * values[i];
    }
    const auto count = static_cast<double>(n);
    const double slope = (count * sumXy - sumX * sumY) / (count * sumXx - sumX * sumX);
    const double intercept = (sumY - slope * sumX) / count;
    std::vector<double> detrended(n);
    for (std::size_t i = 0; i < n; ++i)
        detrended[i] = values[i] - (intercept + slope * static_cast<double>(i));

    // Pieces of `window` samples overlapping by half; a shorter series is one piece, padded with
    // zeros to `window` points. Each piece has a Hann window over its own samples; its one-sided
    // density at bin k is 2 |X(k)|² / (rate x sum of the squared window).
    const auto size = static_cast<std::size_t>(window);
    const std::size_t length = std::min(n, size);
    std::vector<std::size_t> starts;
    // 10000 samples with a window of 4096 give pieces at 0, 2048 and 4096; samples after the last
    // full piece enter only the line fit.
    for (std::size_t start = 0; start + length <= n; start += std::max<std::size_t>(length / 2, 1))
        starts.push_back(start);
    std::vector<double> taper(length);
    double taperSquares = 0;
    for (std::size_t i = 0; i < length; ++i) {
        taper[i] = length > 1
            ? 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(length - 1))
            : 1;
        taperSquares += taper[i] * taper[i];
    }
    // One full turn in `size` steps. The angle of bin k at sample i repeats every `size`, so the
    // remainder of k * i finds it without further trigonometry.
    std::vector<double> cosine(size), sine(size);
    for (std::size_t j = 0; j < size; ++j) {
        cosine[j] = std::cos(2 * std::numbers::pi * static_cast<double>(j) / window);
        sine[j] = std::sin(2 * std::numbers::pi * static_cast<double>(j) / window);
    }
    const double step = rate / window;
    double power = 0;
    // With a step of 1/1024 Hz, 0.15 Hz lies at 153.6 and 0.4 Hz at 409.6, so bins 154 to 409 are
    // summed. Staying below size / 2 leaves out the bin at half the rate, which has no mirror
    // image to double for.
    for (auto k = static_cast<std::size_t>(std::ceil(lower / step)); k < size / 2; ++k) {
        const double f = static_cast<double>(k) * step;
        if (f < lower)
            continue;
        if (f >= upper)
            break;
        double density = 0;
        for (const std::size_t start : starts) {
            double re = 0, im = 0;
            for (std::size_t i = 0; i < length; ++i) {
                const std::size_t turn = k * i % size;
                const double x = detrended[start + i] * taper[i];
                re += x * cosine[turn];
                im -= x * sine[turn];
            }
            density += 2 * (re * re + im * im) / (rate * taperSquares);
        }
        power += density / static_cast<double>(starts.size()) * step;
    }
    return power;
}

double AnnotatedHf(const AnnotatedSeries& series, double fromSeconds, double toSeconds)
{
    const std::vector<double>& beats = series.Beats;
    if (beats.empty())
        return std::nan("");
    const auto firstAtOrAfter = [&](double t) {
        return static_cast<std::size_t>(std::lower_bound(beats.begin(), beats.end(), t) - beats.begin());
    };
    const std::size_t first = firstAtOrAfter(fromSeconds);
    // A stretch that runs past the record ends at its last beat.
    const std::size_t last = std::min(firstAtOrAfter(toSeconds), beats.size() - 1);
    if (first >= last)
        return std::nan("");
    std::vector<double> times, values;
    const double begin = beats[first], end = beats[last];
    // Intervals carry their closing beat's time, so one closing at `begin` lies before the stretch
    // and is skipped, while one closing at `end` belongs to it.
    for (auto it = std::upper_bound(
             series.Nn.begin(), series.Nn.end(), begin, [](double t, const NnInterval&i) { return t < i.Time; });
         it != series.Nn.end() && it->Time <= end; ++it) {
        times.push_back(it->Time);
        values.push_back(it->Rr / 1000);
    }
    const auto intervals = static_cast<double>(last - first);
    // The share is taken of all intervals between the two beats: of 300, 230 NN intervals are too
    // few although they exceed the minimum count.
    if (end - begin < MinSpanSeconds || times.size() < MinStretchNn
        || static_cast<double>(times.size()) < MinNnShare * intervals)
        return std::nan("");
    // The stretch's figure by the definitions alone, with nothing of the library.
    const std::vector<double> tachogram = splineAt(times, values, ResampleRate);
    if (TachogramStationarity(tachogram) >= NotStationary)
        return std::nan("");
    return BandPower(tachogram, ResampleRate, WelchWindow, HfLower, HfUpper) * 1e6; // s² to ms²
}

// Entry i belongs to the stretch starting at i x `stretchSeconds`; NaN entries keep their place.
// The last may be shorter: 700 s in steps of 300 s ends with 600 to 700 s. A series without beats
// gives an empty result.
std::vector<double> AnnotatedStretchHf(const AnnotatedSeries& series, double stretchSeconds, double endSeconds)
{
    std::vector<double> out;
    if (!(stretchSeconds > 0) || series.Beats.empty())
        return out;
    for (double from = 0; from < endSeconds; from += stretchSeconds)
        out.push_back(AnnotatedHf(series, from, std::min(from + stretchSeconds, endSeconds)));
    return out;
}

} // namespace hrveval
