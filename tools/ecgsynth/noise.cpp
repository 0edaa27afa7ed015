#include "tools/ecgsynth/noise.h"

#include <algorithm>
#include <cmath>

namespace ecgsynth {
namespace {

constexpr double TwoPi = 6.283185307179586;
constexpr double PhaseUnits = 4294967296.0; // one period of a 32-bit phase
constexpr int RampFrames = SampleRate / 2; // episodes fade in and out over half a second
constexpr float FlutterWeight[3] = { 0.35f, 0.6f, -1.0f };
constexpr float VentricularFlutterWeight[3] = { 1.0f, -0.8f, 0.7f };

std::uint32_t phaseStep(double hertz)
{
    return static_cast<std::uint32_t>(std::llround(hertz / SampleRate * PhaseUnits));
}

float episodeEnvelope(std::int64_t n, std::int64_t start, std::int64_t end)
{
    const std::int64_t in = n - start, out = end - n;
    return static_cast<float>(std::min<std::int64_t>({ RampFrames, in, out })) / RampFrames;
}

} // namespace

NoiseSource::NoiseSource(const Scenario& plan)
    : m_plan(plan)
    , m_leads(plan.Options().Leads)
    , m_floor(plan.Options().Seed, 200)
    , m_episodeRandom(plan.Options().Seed, 201)
    , m_fibrillationRandom(plan.Options().Seed, 202)
    , m_noiseScale(static_cast<float>(plan.Options().NoiseScale))
    , m_wanderScale(static_cast<float>(plan.Options().WanderScale))
{
    m_sine.resize(4096);
    for (int k = 0; k < 4096; ++k)
        m_sine[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(TwoPi * k / 4096));

    Random r(plan.Options().Seed, 203);
    for (int lead = 0; lead < 3; ++lead) {
        // Slow electrode drift: a few slow waves per lead, tens of seconds to minutes long.
        for (Oscillator& o : m_drift[lead]) {
            o.Phase = static_cast<std::uint32_t>(r.Next());
            o.Step = phaseStep(r.Uniform(0.005, 0.06));
            o.Amplitude = static_cast<float>(r.Uniform(0.03, 0.12));
        }
        m_breathingMv[lead] = static_cast<float>(r.Uniform(0.03, 0.12));
        m_breathingOffset[lead] = static_cast<std::uint32_t>(r.Next());
    }
    m_fibrillation.Step = phaseStep(6.0);
    const float fibrillation[3] = { 0.03f, 0.08f, 0.05f };
    for (int lead = 0; lead < 3; ++lead)
        m_fibrillationMv[lead] = fibrillation[lead] * static_cast<float>(r.Uniform(0.8, 1.3));

    // Motion artefacts are white noise through two one-pole low-passes at about 1.5 Hz, scaled
    // to unit spread.
    const double a = TwoPi * 1.5 / SampleRate;
    const double p = 1 - a;
    m_motionPole = a;
    m_motionNorm = 1 / std::sqrt(std::pow(a, 4) * (1 + p * p) / std::pow(1 - p * p, 3));
}

// Near-normal from one draw: the sum of four uniform 16-bit parts, centred and scaled to unit
// spread. Cheap enough for every sample.
float NoiseSource::gaussian(Random& r)
{
    const std::uint64_t bits = r.Next();
    const std::uint32_t sum = static_cast<std::uint32_t>(bits & 0xFFFF)
        + static_cast<std::uint32_t>((bits >> 16) & 0xFFFF) + static_cast<std::uint32_t>((bits >> 32) & 0xFFFF)
        + static_cast<std::uint32_t>(bits >> 48);
    return (static_cast<float>(sum) / 65536.0f - 2.0f) * 1.7320508f;
}

void NoiseSource::addEpisode(const NoiseEpisode& e, std::int64_t n, float* frame)
{
    const float envelope = episodeEnvelope(n, e.Start, e.End) * m_noiseScale;
    if (e.Type == NoiseEpisode::Kind::Muscle) {
        for (int lead = 0; lead < m_leads; ++lead) {
            // Muscle noise is broad and high: white noise with its low part taken off (unit spread).
            const float white = gaussian(m_episodeRandom);
            frame[lead] += envelope * e.ScaleMv * e.Weight[lead] * 0.8575f * (white - 0.6f * m_lastWhite[lead]);
            m_lastWhite[lead] = white;
        }
        return;
    }
    for (int lead = 0; lead < m_leads; ++lead) {
        double* low = m_motionLow[lead];
        low[0] += m_motionPole * (gaussian(m_episodeRandom) - low[0]);
        low[1] += m_motionPole * (low[0] - low[1]);
        // Now and then the electrode's potential jumps and settles back over about a second.
        if (m_episodeRandom.Uniform() < 0.4 / SampleRate)
            m_motionStep[lead] += m_episodeRandom.Uniform(-1.0, 1.0);
        m_motionStep[lead] *= 0.996;
        frame[lead] += static_cast<float>(
            envelope * e.ScaleMv * e.Weight[lead] * (0.6 * low[1] * m_motionNorm + m_motionStep[lead]));
    }
}

void NoiseSource::addFibrillation(std::int64_t n, std::int64_t start, std::int64_t end, float* frame, float scale)
{
    // Fibrillation waves: 4 to 8 per second, their size and rate wandering.
    if (n % 25 == 0) {
        m_fibrillationWalk += -m_fibrillationWalk * 0.02f + 0.2f * gaussian(m_fibrillationRandom);
        m_fibrillationLevel = std::clamp(m_fibrillationLevel + 0.05f * gaussian(m_fibrillationRandom), 0.5f, 1.4f);
        m_fibrillation.Step = phaseStep(std::clamp(6.0 + m_fibrillationWalk, 4.0, 8.0));
    }
    m_fibrillation.Phase += m_fibrillation.Step;
    const float wave = sine(m_fibrillation.Phase) + 0.3f * sine(2 * m_fibrillation.Phase);
    const float envelope = episodeEnvelope(n, start, end) * m_fibrillationLevel * scale;
    for (int lead = 0; lead < m_leads; ++lead)
        frame[lead] += envelope * m_fibrillationMv[lead] * wave;
}

void NoiseSource::addWave(const WaveEpisode& e, std::int64_t n, float* frame)
{
    if (e.Type == WaveEpisode::Kind::Fibrillation) {
        addFibrillation(n, e.Start, e.End, frame, e.FibrillationScale);
        return;
    }
    const double cycles = e.CyclesAt(static_cast<double>(n - e.Start));
    const double phase = cycles - std::floor(cycles);
    const float envelope = episodeEnvelope(n, e.Start, e.End) * e.ScaleMv;
    if (e.Type == WaveEpisode::Kind::Flutter) {
        // The sawtooth: a slow descent over most of the cycle, a quick return; largest and
        // negative on the inferior lead.
        constexpr double Descent = 0.7;
        const double saw = phase < Descent ? 0.5 - phase / Descent : -0.5 + (phase - Descent) / (1 - Descent);
        for (int lead = 0; lead < m_leads; ++lead)
            frame[lead] += envelope * FlutterWeight[lead] * static_cast<float>(saw);
        return;
    }
    // Ventricular flutter: one large sine-like wave per cycle, its size swelling and ebbing over a
    // few seconds.
    const double seconds = static_cast<double>(n - e.Start) / SampleRate;
    const double swell = 1 + 0.25 * std::sin(TwoPi * seconds / 3.3);
    const double wave = std::sin(TwoPi * phase) + 0.15 * std::sin(2 * TwoPi * phase + 0.8);
    for (int lead = 0; lead < m_leads; ++lead)
        frame[lead] += envelope * VentricularFlutterWeight[lead] * static_cast<float>(swell * wave);
}

void NoiseSource::Add(std::int64_t first, std::int64_t count, float* block)
{
    const std::vector<NoiseEpisode>& episodes = m_plan.Noise();
    const std::int64_t afStart = m_plan.FibrillationStart(), afEnd = m_plan.FibrillationEnd();
    const std::vector<WaveEpisode>& waves = m_plan.Waves();
    for (std::int64_t n = first; n < first + count; ++n) {
        float* frame = block + (n - first) * m_leads;
        // Nothing but the calibration at the start, then everything fades in over a second.
        if (n < Scenario::QuietFrames) {
            for (auto& oscillators : m_drift)
                for (Oscillator& o : oscillators)
                    o.Phase += o.Step;
            continue;
        }
        const float fadeIn = std::min(1.0f, static_cast<float>(n - Scenario::QuietFrames) / SampleRate);
        const double seconds = static_cast<double>(n) / SampleRate;
        const auto breathing = static_cast<std::uint32_t>(
            static_cast<std::int64_t>(std::fmod(m_plan.RespirationPhase(seconds), TwoPi) / TwoPi * PhaseUnits));
        const float effort = 1.0f + 2.0f * static_cast<float>(m_plan.Activity(seconds));
        for (int lead = 0; lead < m_leads; ++lead) {
            float v = m_breathingMv[lead] * effort * sine(breathing + m_breathingOffset[lead]) * m_wanderScale;
            for (Oscillator& o : m_drift[lead])
                v += o.Amplitude * sine(o.Phase) * m_wanderScale;
            v += m_floorMv * gaussian(m_floor) * m_noiseScale;
            frame[lead] += fadeIn * v;
        }
        for (auto& oscillators : m_drift)
            for (Oscillator& o : oscillators)
                o.Phase += o.Step;

        if (afStart >= 0 && n >= afStart && n <= afEnd)
            addFibrillation(n, afStart, afEnd, frame);
        while (m_nextWave < waves.size() && waves[m_nextWave].End < n)
            ++m_nextWave;
        for (std::size_t k = m_nextWave; k < waves.size() && waves[k].Start <= n; ++k)
            if (n <= waves[k].End)
                addWave(waves[k], n, frame);

        while (m_nextEpisode < episodes.size() && episodes[m_nextEpisode].End < n)
            ++m_nextEpisode;
        for (std::size_t k = m_nextEpisode; k < episodes.size() && episodes[k].Start <= n; ++k)
            if (n <= episodes[k].End)
                addEpisode(episodes[k], n, frame);
    }
}

} // namespace ecgsynth
