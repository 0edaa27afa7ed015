#include "tools/hrv-eval/annotated.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "outside/hevra/estimators.h"
#include "outside/hevra/tachogram.h"
#include <string_view>

namespace hrveval {
namespace {

// The annotation list is read by the format's own definition (outside/wfdb decodes the stream and
// nothing more); which of its codes are beats, normal beats or marks is decided here.

bool isNormal(int type)
{
    return type == wfdb::Normal || type == wfdb::Lbbb || type == wfdb::Rbbb || type == wfdb::Bbb;
}

// "x", "~", "|", "[", "]", "!", '"'.
bool breaksIntervals(int type)
{
    return type == wfdb::Napc || type == wfdb::Noise || type == wfdb::Arfct || type == wfdb::VfOn || type == wfdb::VfOff
        || type == wfdb::Flwav || type == wfdb::Note;
}

bool opensAtrialEpisode(const wfdb::Annotation& a)
{
    const std::string_view aux = a.Aux;
    return aux.starts_with("(AFIB") || aux.starts_with("(AFL");
}

constexpr double PauseSeconds = 1.4;
constexpr double PauseToMedian = 1.5;
constexpr std::size_t MedianIntervals = 8;

} // namespace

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
        if (open)
            episodes.back().second = a.Time;
        open = opensAtrialEpisode(a);
        if (open)
            episodes.emplace_back(a.Time, INT64_MAX);
    }
    std::sort(marks.begin(), marks.end());
    const auto markedBetween = [&](std::int64_t from, std::int64_t to) {
        const auto at = std::lower_bound(marks.begin(), marks.end(), from);
        return at != marks.end() && *at <= to;
    };
    std::size_t episode = 0;
    const auto inEpisode = [&](std::int64_t t) {
        while (episode < episodes.size() && episodes[episode].second <= t)
            ++episode;
        return episode < episodes.size() && episodes[episode].first <= t;
    };

    const wfdb::Annotation* previous = nullptr;
    bool previousInEpisode = false;
    bool lastNn = false;
    std::vector<std::int64_t> recent; // the last intervals, oldest first, samples
    std::vector<std::int64_t> sorted;
    for (const wfdb::Annotation& a : annotations) {
        if (!wfdb::IsQrs(a.Type))
            continue;
        const bool episodeBeat = inEpisode(a.Time);
        if (previous != nullptr) {
            const std::int64_t rr = a.Time - previous->Time;
            // The median of the intervals before (of as many as there are at the start).
            sorted = recent;
            std::sort(sorted.begin(), sorted.end());
            const std::size_t m = sorted.size();
            const double median = m == 0 ? 0
                : m % 2 == 1             ? static_cast<double>(sorted[m / 2])
                                         : static_cast<double>(sorted[m / 2 - 1] + sorted[m / 2]) / 2;
            const double seconds = static_cast<double>(rr) / rate;
            const bool pause = seconds >= PauseSeconds && static_cast<double>(rr) >= PauseToMedian * median;
            const bool counted = static_cast<double>(previous->Time) / rate >= fromSeconds;
            const bool nn = counted && rr > 0 && isNormal(previous->Type) && isNormal(a.Type)
                && !markedBetween(previous->Time, a.Time) && !pause && !previousInEpisode && !episodeBeat;
            const double time = static_cast<double>(a.Time) / rate;
            if (counted && out.Beats.empty())
                out.Beats.push_back(static_cast<double>(previous->Time) / rate);
            if (counted)
                out.Beats.push_back(time);
            if (nn)
                out.Nn.push_back({ time, seconds * 1000, lastNn });
            lastNn = nn;
            recent.push_back(rr);
            if (recent.size() > MedianIntervals)
                recent.erase(recent.begin());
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
    const std::size_t n = t.size();
    std::vector<double> out;
    if (n < 2)
        return out;
    // Second derivatives m with m[0] = m[n - 1] = 0: h0 m[i-1] + 2 (h0 + h1) m[i] + h1 m[i+1] = r[i].
    std::vector<double> m(n, 0.0), upper(n, 0.0), right(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double h0 = t[i] - t[i - 1], h1 = t[i + 1] - t[i];
        const double r = 6 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
        const double pivot = 2 * (h0 + h1) - h0 * upper[i - 1];
        upper[i] = h1 / pivot;
        right[i] = (r - h0 * right[i - 1]) / pivot;
    }
    for (std::size_t i = n - 2; i >= 1; --i)
        m[i] = right[i] - upper[i] * m[i + 1];
    const auto count = static_cast<std::size_t>(std::floor((t[n - 1] - t[0]) * rate)) + 1;
    std::size_t k = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const double x = t[0] + static_cast<double>(j) / rate;
        while (k + 2 < n && t[k + 1] < x)
            ++k;
        const double h = t[k + 1] - t[k];
        const double a = (t[k + 1] - x) / h, b = (x - t[k]) / h;
        out.push_back(a * y[k] + b * y[k + 1] + ((a * a * a - a) * m[k] + (b * b * b - b) * m[k + 1]) * h * h / 6);
    }
    return out;
}

constexpr double MinSpanSeconds = 60;
constexpr std::size_t MinNn = 50;
constexpr double MinNnShare = 0.8;
constexpr int NotStationary = 80;
constexpr double ResampleRate = 4; // Hz
constexpr int WelchWindow = 4096; // points at 4 Hz: the callers' step of 1/1024 Hz
constexpr double HfLower = 0.15, HfUpper = 0.4; // Hz

} // namespace

std::vector<double> AnnotatedStretchHf(const AnnotatedSeries& series, double stretchSeconds, double endSeconds)
{
    std::vector<double> out;
    if (!(stretchSeconds > 0) || series.Beats.empty())
        return out;
    const std::vector<double>& beats = series.Beats;
    const auto firstAtOrAfter = [&](double t) {
        return static_cast<std::size_t>(std::lower_bound(beats.begin(), beats.end(), t) - beats.begin());
    };
    for (double from = 0; from < endSeconds; from += stretchSeconds) {
        double hf = std::nan("");
        const std::size_t first = firstAtOrAfter(from);
        std::size_t last = firstAtOrAfter(std::min(from + stretchSeconds, endSeconds));
        if (last >= beats.size())
            last = beats.size() - 1;
        std::vector<double> times, values;
        if (first < last) {
            const double begin = beats[first], end = beats[last];
            for (auto it = std::upper_bound(series.Nn.begin(), series.Nn.end(), begin,
                     [](double t, const NnInterval&i) { return t < i.Time; });
                 it != series.Nn.end() && it->Time <= end; ++it) {
                times.push_back(it->Time);
                values.push_back(it->Rr / 1000);
            }
            const auto intervals = static_cast<double>(last - first);
            if (end - begin >= MinSpanSeconds && times.size() >= MinNn
                && static_cast<double>(times.size()) >= MinNnShare * intervals) {
                // Measuring, not selecting: the library's stationarity, detrending and Welch
                // periodogram over the tachogram of the annotators' NN intervals built above.
                std::vector<double> tachogram = splineAt(times, values, ResampleRate);
                if (hevra::Stationarity(tachogram) < NotStationary) {
                    hevra::Detrend(tachogram);
                    const std::vector<double> density = hevra::WelchDensity(tachogram, ResampleRate, WelchWindow);
                    const double step = ResampleRate / WelchWindow;
                    hf = 0;
                    for (std::size_t j = 0; j < density.size(); ++j) {
                        const double f = static_cast<double>(j) * step;
                        if (f >= HfLower && f < HfUpper)
                            hf += density[j] * step;
                    }
                    hf *= 1e6; // s² to ms²
                }
            }
        }
        out.push_back(hf);
    }
    return out;
}

} // namespace hrveval
