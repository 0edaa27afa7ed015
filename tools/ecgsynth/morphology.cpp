#include "tools/ecgsynth/morphology.h"

#include <algorithm>
#include <cmath>

#include "tools/ecgsynth/random.h"

namespace ecgsynth {
namespace {

constexpr int ComplexLength = 75 + 1 + 50;
constexpr double SinusPWidth = 0.022; // seconds
// An atrial ectopic beat's P apex before a wide complex (its R peak lies later after the onset).
constexpr double EctopicBundleBranchPApex = -0.20; // seconds
constexpr double EctopicPApex = -0.14; // before a narrow one
constexpr int StRise = 5; // frames over which the ST offset sets in, within the S wave
constexpr float RetrogradeWeight[3] = { -0.5f, 0.7f, -0.9f }; // of the sinus P wave per lead

struct Wave
{
    double Centre; // seconds from the R peak
    double Width; // standard deviation, seconds
    double Amplitude[3]; // mV per lead
};

double gauss(double t, double centre, double width)
{
    return std::exp(-0.5 * (t - centre) * (t - centre) / (width * width));
}

// The T wave rises slower than it falls.
constexpr double TRise = 0.055; // seconds
constexpr double WideTFall = 0.036;
double tShape(double t, double amplitude, double fall)
{
    return amplitude * gauss(t, 0, t < 0 ? TRise : fall);
}

// A narrow beat's QRS leaves the baseline three widths of its q wave (-26 ms, 8 ms) before the R
// peak; its QT at an RR of 0.85 s runs from there over its T peak to two falling widths after it.
constexpr double NarrowQrsOnset = 0.026 + 3 * 0.008;
constexpr double NarrowTPeak = 0.27;
constexpr double NarrowQt = NarrowQrsOnset + NarrowTPeak + 2 * WideTFall;

// How an interval of `base` seconds at an RR of 0.85 s goes with the RR by the relation.
double byRelation(double base, QtRelation relation, double rr)
{
    switch (relation) {
    case QtRelation::Bazett:
        return base * std::sqrt(rr / 0.85);
    case QtRelation::Framingham:
        return base + 0.154 * (rr - 0.85);
    default:
        return base * std::cbrt(rr / 0.85);
    }
}

double beatRr(const PlannedBeat& beat)
{
    return std::clamp(static_cast<double>(beat.RrSeconds), 0.25, 2.5);
}

} // namespace

Morphology::Morphology(int leads, std::uint64_t seed)
    : m_leads(std::clamp(leads, 1, 3))
{
    Random r(seed, 100);
    double gain[3];
    for (double& g : gain)
        g = r.Uniform(0.8, 1.2);

    const Wave sinusP { 0, SinusPWidth, { 0.12, 0.07, 0.15 } }; // drawn at its beat's PR
    const Wave ectopicP { EctopicPApex, 0.018, { 0.05, 0.06, -0.09 } };
    const Wave ectopicBundleBranchP { EctopicBundleBranchPApex, 0.018, { 0.05, 0.06, -0.09 } };
    const Wave narrow[] = {
        { -0.026, 0.008, { -0.10, 0.0, -0.06 } },
        { 0.0, 0.010, { 1.40, 0.30, 0.95 } },
        { 0.026, 0.009, { -0.25, -1.05, -0.18 } },
    };
    const Wave ventricular0[] = {
        { -0.03, 0.022, { 0.35, -0.55, 0.20 } },
        { 0.0, 0.030, { 1.45, -1.35, 0.85 } },
        { 0.055, 0.028, { -0.20, 0.25, -0.45 } },
    };
    const Wave ventricular1[] = {
        { -0.035, 0.020, { -0.45, 0.40, -0.30 } },
        { 0.0, 0.032, { -1.20, 1.25, -1.05 } },
        { 0.06, 0.030, { 0.25, -0.15, 0.35 } },
    };
    const Wave paced[] = {
        { -0.025, 0.022, { 0.30, -0.45, -0.35 } },
        { 0.0, 0.030, { 1.15, -1.10, -0.85 } },
        { 0.05, 0.026, { -0.15, 0.20, 0.10 } },
    };
    // Right bundle-branch block: the late rightward forces make a broad S on the left lead and an
    // R' on the right one; 150 ms from the q wave to the end of the R'.
    const Wave bundleBranch[] = {
        { -0.030, 0.008, { -0.08, 0.18, -0.05 } },
        { 0.0, 0.011, { 1.20, -0.55, 0.80 } },
        { 0.046, 0.018, { -0.40, 0.95, -0.30 } },
    };
    const double tAmplitude[TWaves][3] = {
        { 0.35, -0.10, 0.25 }, // narrow complexes
        { -0.50, 0.45, -0.30 }, // ventricular focus 0: T opposite the QRS
        { 0.45, -0.40, 0.35 }, // focus 1
        { -0.40, 0.40, 0.30 }, // paced
        { 0.25, -0.30, 0.18 }, // bundle-branch block: inverted under the R'
    };

    m_complexes.assign(static_cast<std::size_t>(Complexes * 3 * ComplexLength), 0.0f);
    m_tWaves.assign(static_cast<std::size_t>(TWaves * 3 * TLength), 0.0f);
    m_narrowT.assign(static_cast<std::size_t>(TFalls * 3 * TLength), 0.0f);
    m_pWaves.assign(static_cast<std::size_t>(3 * PLength), 0.0f);
    auto fill = [&](Complex c, const Wave* waves, int count, const Wave* p) {
        for (int lead = 0; lead < 3; ++lead) {
            float* out = &m_complexes[static_cast<std::size_t>((c * 3 + lead) * ComplexLength)];
            for (int k = 0; k < ComplexLength; ++k) {
                const double t = static_cast<double>(k - ComplexBefore) / SampleRate;
                double v = 0;
                for (int w = 0; w < count; ++w)
                    v += waves[w].Amplitude[lead] * gauss(t, waves[w].Centre, waves[w].Width);
                if (p)
                    v += p->Amplitude[lead] * gauss(t, p->Centre, p->Width);
                out[k] = static_cast<float>(gain[lead] * v);
            }
        }
    };
    fill(NarrowComplex, narrow, 3, nullptr);
    fill(EctopicAtrialComplex, narrow, 3, &ectopicP);
    fill(VentricularComplex0, ventricular0, 3, nullptr);
    fill(VentricularComplex1, ventricular1, 3, nullptr);
    fill(PacedComplex, paced, 3, nullptr);
    fill(BundleBranchComplex, bundleBranch, 3, nullptr);
    fill(EctopicBundleBranchComplex, bundleBranch, 3, &ectopicBundleBranchP);
    m_ectopicPWaves.assign(static_cast<std::size_t>(3 * PLength), 0.0f);
    for (int lead = 0; lead < 3; ++lead)
        for (int k = 0; k < PLength; ++k) {
            const double t = static_cast<double>(k - PHalf) / SampleRate;
            m_pWaves[static_cast<std::size_t>(lead * PLength + k)]
                = static_cast<float>(gain[lead] * sinusP.Amplitude[lead] * gauss(t, 0, sinusP.Width));
            m_ectopicPWaves[static_cast<std::size_t>(lead * PLength + k)]
                = static_cast<float>(gain[lead] * ectopicP.Amplitude[lead] * gauss(t, 0, ectopicP.Width));
        }
    auto fillT = [&](float* out, double amplitude, double fall) {
        for (int k = 0; k < TLength; ++k)
            out[k] = static_cast<float>(tShape(static_cast<double>(k - TBefore) / SampleRate, amplitude, fall));
    };
    for (int t = 0; t < TWaves; ++t)
        for (int lead = 0; lead < 3; ++lead)
            if (t != NarrowT)
                fillT(&m_tWaves[static_cast<std::size_t>((t * 3 + lead) * TLength)], gain[lead] * tAmplitude[t][lead],
                    WideTFall);
    for (int f = 0; f < TFalls; ++f)
        for (int lead = 0; lead < 3; ++lead)
            fillT(&m_narrowT[static_cast<std::size_t>((f * 3 + lead) * TLength)],
                gain[lead] * tAmplitude[NarrowT][lead], TFallLeast + f * TFallStep);
    const float st[3] = { 1.0f, 0.25f, 0.6f };
    const float spike[3] = { 0.6f, -0.8f, 1.0f };
    for (int lead = 0; lead < 3; ++lead) {
        m_stWeight[lead] = st[lead];
        m_spikeWeight[lead] = spike[lead];
    }
}

Morphology::BeatWaves Morphology::WavesOf(const PlannedBeat& beat)
{
    int fall = 0;
    return wavesOf(beat, fall);
}

Morphology::BeatWaves Morphology::wavesOf(const PlannedBeat& beat, int& fall)
{
    const bool bundleBranch = (beat.Class == 'N' || beat.Class == 'S') && beat.Shape == BeatShape::BundleBranch;
    const bool wide = beat.Class == 'V' || beat.Class == 'P' || bundleBranch;
    BeatWaves w;
    // The T wave follows the cycle length by the beat's relation (at 0.85 s: no change), then any
    // scripted prolongation; it stays within what a beat may reach.
    const double peak = std::clamp(byRelation(wide ? 0.33 : NarrowTPeak, beat.Qt, beatRr(beat)), wide ? 0.25 : 0.17,
                            wide ? 0.40 : 0.36)
        + beat.TDelaySeconds;
    w.TPeak = std::min(static_cast<int>(std::lround(peak * SampleRate)), ReachAfter - TAfter);
    // Its steepest falling tangent meets the baseline two falling widths after the peak.
    fall = wide ? 0 : tFall(beat, peak - beat.TDelaySeconds);
    const double fallSeconds = wide ? WideTFall : TFallLeast + fall * TFallStep;
    w.TEnd = w.TPeak + static_cast<int>(std::lround(2 * fallSeconds * SampleRate));
    // The QRS leaves the baseline three widths before its first wave (narrow: the q wave at -26 ms
    // of 8 ms; wide: the first wave at -30 ms of 22 ms) and ends at J.
    w.QrsOnset = wide ? -static_cast<int>(std::lround((0.03 + 3 * 0.022) * SampleRate))
                      : -static_cast<int>(std::lround(NarrowQrsOnset * SampleRate));
    w.J = wide ? static_cast<int>(std::lround((0.055 + 3 * 0.028) * SampleRate)) : JPoint;
    if (bundleBranch) {
        w.QrsOnset = -static_cast<int>(std::lround((0.030 + 3 * 0.008) * SampleRate));
        w.J = static_cast<int>(std::lround((0.046 + 3 * 0.018) * SampleRate));
    }
    // The P wave, where there is one, from three widths before its apex; a sinus one at its PR.
    if (beat.Class == 'N' && beat.PWave) {
        const double pr = std::clamp(beat.PrSeconds, PlannedBeat::ShortestPr, PlannedBeat::LongestBlockedPr);
        w.POnset = w.QrsOnset - static_cast<int>(std::lround(pr * SampleRate));
        w.PApex = w.POnset + static_cast<int>(std::lround(3 * SinusPWidth * SampleRate));
    } else if (beat.Class == 'S' && beat.Shape != BeatShape::Junctional) {
        const double apex = (bundleBranch ? EctopicBundleBranchPApex : EctopicPApex)
            - std::clamp(
                static_cast<double>(beat.EctopicPrDelay), 0.0, static_cast<double>(PlannedBeat::MaxEctopicPrDelay));
        w.PApex = static_cast<int>(std::lround(apex * SampleRate));
        w.POnset = static_cast<int>(std::lround((apex - 3 * 0.018) * SampleRate));
    } else if (beat.RetrogradeP != 0) {
        w.PApex = beat.RetrogradeP;
        w.POnset = w.PApex - static_cast<int>(std::lround(3 * SinusPWidth * SampleRate));
    }
    return w;
}

int Morphology::tFall(const PlannedBeat& beat, double tPeakSeconds)
{
    const double qt = byRelation(NarrowQt, beat.Qt, beatRr(beat));
    const double fall = (qt - NarrowQrsOnset - tPeakSeconds) / 2;
    return static_cast<int>(std::lround((std::clamp(fall, TFallLeast, TFallMost) - TFallLeast) / TFallStep));
}

double Morphology::LevelAt(const PlannedBeat& beat, int offset, int lead) const
{
    if (lead < 0 || lead >= m_leads)
        return 0;
    float block[3 * 3] = {};
    AddBeat(beat, beat.Position + offset - 1, 3, block);
    return (static_cast<double>(block[lead]) + block[m_leads + lead] + block[2 * m_leads + lead]) / 3;
}

double Morphology::ScriptedSegment(double depthMv, StSegmentShape shape, int k)
{
    const double fromPoint = k - ScriptPointAfterJ;
    const double u = fromPoint / 8.0;
    const double bow = std::max(0.0, 1 - u * u) - 1; // 0 at the ST point, -1 from 8 samples away
    switch (shape) {
    case StSegmentShape::Descending:
        return depthMv - StScriptSlope * fromPoint / SampleRate;
    case StSegmentShape::Ascending:
        return depthMv + StScriptSlope * fromPoint / SampleRate;
    case StSegmentShape::Convex:
        return depthMv + StScriptBow * bow;
    case StSegmentShape::Trough:
        return depthMv - StScriptBow * bow;
    default:
        return depthMv;
    }
}

const float* Morphology::complex(Complex c, int lead) const
{
    return &m_complexes[static_cast<std::size_t>((c * 3 + lead) * ComplexLength)];
}

const float* Morphology::tWave(TWave t, int lead, int fall) const
{
    if (t == NarrowT)
        return &m_narrowT[static_cast<std::size_t>((std::clamp(fall, 0, TFalls - 1) * 3 + lead) * TLength)];
    return &m_tWaves[static_cast<std::size_t>((t * 3 + lead) * TLength)];
}

const float* Morphology::pWave(int lead) const
{
    return &m_pWaves[static_cast<std::size_t>(lead * PLength)];
}

void Morphology::AddBeat(const PlannedBeat& beat, std::int64_t first, std::int64_t count, float* block) const
{
    Complex c = NarrowComplex;
    TWave t = NarrowT;
    switch (beat.Class) {
    case 'S':
        c = beat.Shape == BeatShape::Junctional ? NarrowComplex : EctopicAtrialComplex;
        if (beat.Shape == BeatShape::BundleBranch) {
            c = EctopicBundleBranchComplex;
            t = BundleBranchT;
        }
        break;
    case 'V':
        c = beat.Focus ? VentricularComplex1 : VentricularComplex0;
        t = beat.Focus ? WideT1 : WideT0;
        break;
    case 'P':
        c = PacedComplex;
        t = PacedT;
        break;
    default:
        if (beat.Shape == BeatShape::BundleBranch) {
            c = BundleBranchComplex;
            t = BundleBranchT;
        }
        break;
    }
    const bool wide = t != NarrowT;
    int fall = 0;
    const BeatWaves waves = wavesOf(beat, fall);
    const int tPeak = waves.TPeak;
    const bool sinusP = beat.Class == 'N' && beat.PWave;
    const float a = beat.Amplitude;
    const std::int64_t end = first + count;

    auto add = [&](const float* shape, std::int64_t origin, int length, int lead, float scale) {
        const std::int64_t from = std::max(origin, first), to = std::min(origin + length, end);
        for (std::int64_t n = from; n < to; ++n)
            block[(n - first) * m_leads + lead] += scale * shape[n - origin];
    };
    for (int lead = 0; lead < m_leads; ++lead) {
        add(complex(c, lead), beat.Position - ComplexBefore, ComplexLength, lead, a);
        add(tWave(t, lead, fall), beat.Position + tPeak - TBefore, TLength, lead, a);
        if (sinusP)
            add(pWave(lead), beat.Position + waves.PApex - PHalf, PLength, lead, a);
        // Retrograde conduction turns the P wave over where it is largest (the inferior lead).
        if (beat.RetrogradeP != 0)
            add(pWave(lead), beat.Position + beat.RetrogradeP - PHalf, PLength, lead, RetrogradeWeight[lead] * a);
        if (beat.BlockedP != 0)
            add(pWave(lead), beat.Position - std::min<int>(beat.BlockedP, FarthestBlockedP) - PHalf, PLength, lead, a);
        // The complex holds an atrial ectopic beat's P wave at full size and its usual PR: a smaller
        // or a later one takes it away and draws its own.
        if (beat.Class == 'S' && beat.Shape != BeatShape::Junctional
            && (beat.EctopicPScale != 1.0f || beat.EctopicPrDelay != 0.0f)) {
            const float* wave = &m_ectopicPWaves[static_cast<std::size_t>(lead * PLength)];
            const int usual = static_cast<int>(std::lround(
                (beat.Shape == BeatShape::BundleBranch ? EctopicBundleBranchPApex : EctopicPApex) * SampleRate));
            add(wave, beat.Position + usual - PHalf, PLength, lead, -a);
            add(wave, beat.Position + waves.PApex - PHalf, PLength, lead, beat.EctopicPScale * a);
        }
    }

    // ST offset: reached at the J point (the upstroke of the S wave ends on it), level over most
    // of the segment, fading into the T peak. A scripted offset has its own level per lead and
    // its shape around the ST point.
    const bool scripted = beat.StScriptMv[0] != 0 || beat.StScriptMv[1] != 0 || beat.StScriptMv[2] != 0;
    if ((beat.StOffsetMv != 0 || scripted) && !wide) {
        const int length = tPeak - JPoint;
        const int level = length * 3 / 5;
        const std::int64_t from = std::max(beat.Position + JPoint - StRise, first),
                           to = std::min(beat.Position + tPeak, end);
        for (std::int64_t n = from; n < to; ++n) {
            const int k = static_cast<int>(n - beat.Position - JPoint);
            double shape = k < 0 ? 0.5 * (1 - std::cos(3.141592653589793 * (k + StRise) / StRise)) : 1.0;
            if (k > level)
                shape = 0.5 * (1 + std::cos(3.141592653589793 * (k - level) / (length - level)));
            for (int lead = 0; lead < m_leads; ++lead) {
                double mv = beat.StOffsetMv * m_stWeight[lead];
                if (beat.StScriptMv[lead] != 0)
                    mv += ScriptedSegment(beat.StScriptMv[lead], beat.StShape[lead], k);
                block[(n - first) * m_leads + lead] += static_cast<float>(mv * shape);
            }
        }
    }

    // The pacing spike shows on the leads too, smaller and biphasic.
    if (beat.Spike >= 0)
        for (int k = 0; k < 2; ++k) {
            const std::int64_t n = beat.Spike + k;
            if (n >= first && n < end)
                for (int lead = 0; lead < m_leads; ++lead)
                    block[(n - first) * m_leads + lead] += (k == 0 ? 0.5f : -0.15f) * m_spikeWeight[lead];
        }
}

} // namespace ecgsynth
