#pragma once

// Recordings built in code for the ST library's tests: beats drawn upright in millivolts with a
// chosen ST segment per lead, stored through testsupport::StoredSample as the file writer stores
// them. The stored signal sits between two blocks of extreme values that the view does not
// include, so that a read outside [0, Samples) shows in any average.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "formats/complex.h"
#include "formats/signalview.h"
#include "outside/segmon/segmon.h"
#include "support/synthetic_ecg.h"
#include "support/beatrecord.h"

namespace sttest {

// The library's entries, as the program binds them.
inline const TSegmonApi& st = SegmonApi();

// The ST segment of one lead, upright: level against the isoelectric line at the ST point, slope
// across it, and a bow (positive upward) peaking at the ST point, 8 samples to either side.
struct StShape
{
    double LevelMv = 0;
    double SlopeMvPerS = 0;
    double BowMv = 0;
};

// Offsets of every drawn beat: P wave -35 .. -20, QRS -12 .. +12 (R at 0), ST to +50, T to +100.
inline constexpr std::int16_t QrsOnset = -12;
inline constexpr std::int16_t QrsEnd = 12;
inline constexpr std::int16_t TEnd = 100;
// Where the library puts the ST point on these beats at ordinary rates: J (the last QRS sample,
// where the segment starts) + 20.
inline constexpr std::int32_t StPoint = QrsEnd + 20;

// Parameters over a view with thresholds of +-`thresholdMv` scaled to its ADC bits.
inline TStParams ParamsFor(const TSignalView& view, double thresholdMv = 0.1)
{
    TStParams params;
    params.Signal = view;
    const double units = 100.0 * std::ldexp(1.0, view.AdcBits - 10);
    params.ElevationThreshold = static_cast<std::int32_t>(std::lround(thresholdMv * units));
    params.DepressionThreshold = -params.ElevationThreshold;
    return params;
}

// One lead of a beat in mV at offset t (samples) from the R peak.
inline double BeatMv(double t, const StShape& st, double qrsGain = 1.0, std::int32_t stPoint = StPoint)
{
    using std::numbers::pi;
    double v = 0;
    if (t >= -35 && t <= -20)
        v += 0.12 * std::pow(std::sin(pi * (t + 35) / 15), 2);
    auto segment = [&](double s) {
        const double u = (s - stPoint) / 8.0;
        return st.LevelMv + st.SlopeMvPerS * (s - stPoint) / 250.0 + st.BowMv * std::max(0.0, 1 - u * u);
    };
    // The QRS as straight pieces, its last one ending on the segment at J.
    const double knots[][2] = { { -12, 0 }, { -8, -0.1 }, { 0, 1.0 }, { 6, -0.3 }, { QrsEnd, 0 } };
    if (t >= -12 && t < QrsEnd) {
        for (int k = 0; k < 4; ++k)
            if (t >= knots[k][0] && t < knots[k + 1][0]) {
                const double end = k == 3 ? segment(QrsEnd) : knots[k + 1][1] * qrsGain;
                const double start = knots[k][1] * qrsGain;
                v += start + (end - start) * (t - knots[k][0]) / (knots[k + 1][0] - knots[k][0]);
            }
    } else if (t >= QrsEnd && t < 50) {
        v += segment(t);
    } else if (t >= 50 && t <= TEnd) {
        // The segment's end level fades under the T wave.
        v += segment(50) * (TEnd - t) / (TEnd - 50) + 0.3 * std::pow(std::sin(pi * (t - 50) / (TEnd - 50)), 2);
    }
    return v;
}

// A recording: frames of `leads` channels, the beats' positions, and the shape of each beat.
class StRecording
{
public:
    static constexpr std::int64_t Guard = 600; // poisoned frames on either side

    StRecording(std::int64_t frames, int leads, int adcBits)
        : m_frames(frames)
        , m_leads(leads)
        , m_bits(adcBits)
        , m_mv(static_cast<std::size_t>(frames * leads), 0.0)
    {
    }

    // A beat at `position` with the ST shape per lead (from `shapes`; 3 entries).
    void AddBeat(std::int32_t position, const StShape (&shapes)[3], char cls = 'N', double qrsGain = 1.0,
        std::int32_t stPoint = StPoint)
    {
        for (int l = 0; l < m_leads; ++l)
            for (std::int32_t t = -40; t <= TEnd; ++t) {
                const std::int64_t n = position + t;
                if (n >= 0 && n < m_frames)
                    m_mv[static_cast<std::size_t>(n * m_leads + l)] += BeatMv(t, shapes[l], qrsGain, stPoint);
            }
        TComplex c = testsupport::BeatRecord(position, cls, QrsOnset, QrsEnd, TEnd);
        c.Rr = static_cast<std::int16_t>(m_beats.empty() ? 0 : position - m_beats.back()->Position);
        m_beats.push_back(std::make_unique<TComplex>(c));
    }

    // Beats every `rr` samples from `first` while they fit, each with the shape the function gives
    // for its index.
    void AddBeats(std::int32_t first, std::int32_t rr, const std::function<void(int, StShape (&)[3])>& shapeOf)
    {
        int index = 0;
        for (std::int64_t p = first; p + TEnd < m_frames; p += rr, ++index) {
            StShape shapes[3];
            shapeOf(index, shapes);
            AddBeat(static_cast<std::int32_t>(p), shapes);
        }
    }

    // Adds a disturbance (mV) to one lead over [from, to).
    void Add(int lead, std::int64_t from, std::int64_t to, const std::function<double(std::int64_t)>& mv)
    {
        for (std::int64_t n = std::max<std::int64_t>(from, 0); n < std::min(to, m_frames); ++n)
            m_mv[static_cast<std::size_t>(n * m_leads + lead)] += mv(n);
    }

    // Stores the signal (again) and gives its view.
    TSignalView View()
    {
        m_stored.assign(static_cast<std::size_t>((m_frames + 2 * Guard) * m_leads), poison());
        for (std::int64_t n = 0; n < m_frames; ++n)
            for (int l = 0; l < m_leads; ++l)
                m_stored[static_cast<std::size_t>((n + Guard) * m_leads + l)]
                    = testsupport::StoredSampleMv(m_mv[static_cast<std::size_t>(n * m_leads + l)], m_bits);
        TSignalView view;
        view.Data = m_stored.data() + Guard * m_leads;
        view.Channels = m_leads;
        view.Leads = m_leads;
        view.Samples = m_frames;
        view.AdcBits = m_bits;
        return view;
    }

    // Overwrites the stored samples with extreme values, as memory reused after a release would.
    void Poison() { std::fill(m_stored.begin(), m_stored.end(), poison()); }

    // The eight beat pointers of quantum q.
    TComplex* const* Quantum(int q)
    {
        if (m_pointers.size() != m_beats.size()) {
            m_pointers.clear();
            for (const auto& b : m_beats)
                m_pointers.push_back(b.get());
        }
        return m_pointers.data() + static_cast<std::ptrdiff_t>(q) * 8;
    }
    int QuantCount() const { return static_cast<int>(m_beats.size() / 8); }
    std::vector<std::unique_ptr<TComplex>>& Beats() { return m_beats; }
    double UnitsPerMv() const { return 100.0 * std::ldexp(1.0, m_bits - 10); }

private:
    // The lowest voltage the converter holds.
    std::int16_t poison() const { return static_cast<std::int16_t>(m_bits >= 16 ? -1 : (1 << m_bits) - 1); }

    std::int64_t m_frames;
    int m_leads;
    int m_bits;
    std::vector<double> m_mv;
    std::vector<std::int16_t> m_stored;
    std::vector<std::unique_ptr<TComplex>> m_beats;
    std::vector<TComplex*> m_pointers;
};

} // namespace sttest
