#include "outside/recog/classifier.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace recog {
namespace {

constexpr int MaxShift = 3; // beat to template alignment, samples
constexpr int TemplateShift = Ms(40); // template to template alignment
constexpr float WiderAlignment = 0.02f; // gain in correlation that moves a beat beyond MaxShift
constexpr float JoinCorrelation = 0.90f;
constexpr float JoinRatioLow = 0.70f;
constexpr float JoinRatioHigh = 1.43f;
constexpr std::size_t MaxFamilies = 48;
constexpr int TemplateMemory = 32; // members averaged into a template
constexpr double PrematureRatio = 0.88; // RR below this share of the normal RR is premature
constexpr std::int32_t NoisyBeat = 300; // detection energy around a beat at 30 % of its own
constexpr std::int32_t RareFamily = 3; // families smaller than this prove little by their shape
constexpr std::int32_t EstablishedFamily = 16; // members enough to prove a shape without timing
// A beat lies in noise when the detection energy on both sides of it is above NoisyBeat, or
// above twice the recording's calm level (the lower quartile over the last NoiseMemory beats)
// and NoiseMargin more: a recording whose every stretch is a little noisy keeps its own level.
constexpr std::size_t NoiseMemory = 512;
constexpr std::int32_t NoiseMargin = 60;
constexpr std::int32_t NoiseBin = 8; // histogram step
constexpr std::int32_t StaleNoise = 8; // beats without one on time
constexpr std::size_t NoiseLead = 2; // beats by which the judgement of noise lags
// Amid noise a beat that did not join a ventricular family of calm signal is still ventricular
// when it is this alike one of them, and clearly more alike it than the normal template.
constexpr float NoisyLikeness = 0.8f;
constexpr float NoisyLikenessLead = 0.1f;
// A beat on time (sinusTimed) comes no earlier than this share of the interval before it and of
// the normal one, and the next beat no later than this multiple of its own interval.
constexpr double SinusStep = 0.88;
constexpr double SinusLow = 0.8;
constexpr double NoPause = 1.3;
// Amid noise a beat at least this alike the normal template has its shape.
constexpr float NoisyNormal = 0.8f;
// A family at least this share of the normal one (1 / n) whose beats come no earlier than the
// normal beats (beyond this share of its members) is the patient's own rhythm too.
constexpr std::int32_t SecondNormalShare = 4;
constexpr double OnTimeExcess = 0.1;
// A family whose beats come early (beyond the normal beats' share) at least this often.
constexpr double EarlyFamily = 0.4;
// A family is conducted (conducted()) when seven tenths of its waves, and of the normal family's,
// correlate at 0.7 or more with the sinus template.
constexpr float SinusWave = 0.7f;
constexpr std::int32_t ConductedShare = 7;

// Sums of one lead for every shift of the template against the beat, in one pass over the
// samples: the shifts' sums are independent chains, each still added in sample order (so the
// results are exactly those of one pass per shift, the lanes of a vector add rounding each on
// its own); the beat's own energy does not depend on the shift. Shifts go eight at a time.
using Pair = double __attribute__((vector_size(16)));
constexpr int ShiftBlock = 8;

inline Pair loadPair(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// With `Energies` false the template's energies (`bb`) are left alone: a family keeps them
// while its template stays the same.
template <int MaxShiftT, bool Energies = true>
void shiftSums(const float* a, const float* b, double& aa, double* ab, double* bb)
{
    constexpr int Shifts = 2 * MaxShiftT + 1;
    constexpr int Blocks = (Shifts + ShiftBlock - 1) / ShiftBlock;
    double x[ShapeLength];
    double y[ShapeLength + ShiftBlock] = {}; // padded for the unused lanes of the last block
    for (int k = 0; k < ShapeLength; ++k) {
        x[k] = a[k];
        y[k] = b[k];
    }
    double saa = 0;
    for (int k = MaxShiftT; k < ShapeLength - MaxShiftT; ++k)
        saa += x[k] * x[k];
    aa = saa;
    for (int block = 0; block < Blocks; ++block) {
        Pair s0 = {}, s1 = {}, s2 = {}, s3 = {}, q0 = {}, q1 = {}, q2 = {}, q3 = {};
        for (int k = MaxShiftT; k < ShapeLength - MaxShiftT; ++k) {
            const Pair xk = { x[k], x[k] };
            const double* v = y + k - MaxShiftT + block * ShiftBlock;
            const Pair v0 = loadPair(v), v1 = loadPair(v + 2), v2 = loadPair(v + 4), v3 = loadPair(v + 6);
            s0 += xk * v0;
            s1 += xk * v1;
            s2 += xk * v2;
            s3 += xk * v3;
            if constexpr (Energies) {
                q0 += v0 * v0;
                q1 += v1 * v1;
                q2 += v2 * v2;
                q3 += v3 * v3;
            }
        }
        double* o = ab + block * ShiftBlock;
        double* e = bb + block * ShiftBlock;
        std::memcpy(o, &s0, sizeof s0);
        std::memcpy(o + 2, &s1, sizeof s1);
        std::memcpy(o + 4, &s2, sizeof s2);
        std::memcpy(o + 6, &s3, sizeof s3);
        if constexpr (!Energies)
            continue;
        std::memcpy(e, &q0, sizeof q0);
        std::memcpy(e + 2, &q1, sizeof q1);
        std::memcpy(e + 4, &q2, sizeof q2);
        std::memcpy(e + 6, &q3, sizeof q3);
    }
}

} // namespace

void Classifier::moveTiming(std::vector<Beat>& beats, int by)
{
    Beat& beat = beats.back();
    const std::int64_t before = beats.size() >= 2 ? beats[beats.size() - 2].Position : -1;
    if (before >= 0 && beat.Position + by <= before)
        return;
    beat.Position += by;
    beat.QrsOnset -= by;
    beat.QrsEnd -= by;
    // Spike offsets keep 0 for "none" and -1 for a spike at the point itself.
    const auto keep = [by](std::int32_t& offset) {
        if (offset == 0)
            return;
        const std::int32_t at = (offset == -1 ? 0 : offset) - by;
        offset = at == 0 ? -1 : at;
    };
    keep(beat.VentricularSpike);
    keep(beat.AtrialSpike);
    if (before >= 0)
        beat.Rr = static_cast<std::int32_t>(std::min<std::int64_t>(beat.Position - before, 1 << 30));
}

Classifier::Classifier(int shapeLeads)
    : m_leads(std::clamp(shapeLeads, 1, MaxShapeLeads))
{
}

Classifier::Match Classifier::compare(const Shape& shape, const Family& f, int maxShift) const
{
    constexpr int MaxShifts = (2 * TemplateShift + ShiftBlock) / ShiftBlock * ShiftBlock;
    double leadAa[MaxShapeLeads] = {};
    double sab[MaxShapeLeads][MaxShifts] = {};
    double sbb[MaxShapeLeads][MaxShifts] = {};
    static_assert(2 * MaxShift + 1 <= ShiftBlock && ShiftBlock == std::tuple_size_v<Family::ShiftEnergies>);
    for (int l = 0; l < m_leads; ++l) {
        const float* a = shape.Lead[static_cast<std::size_t>(l)].data();
        const float* b = f.Template[static_cast<std::size_t>(l)].data();
        if (maxShift == MaxShift) {
            // The template's energies at these shifts are kept with the family until it changes.
            auto& energies = f.Energies[static_cast<std::size_t>(l)];
            if (f.EnergiesKnown) {
                shiftSums<MaxShift, false>(a, b, leadAa[l], sab[l], sbb[l]);
                std::copy(energies.begin(), energies.end(), sbb[l]);
            } else {
                shiftSums<MaxShift>(a, b, leadAa[l], sab[l], sbb[l]);
                std::copy(sbb[l], sbb[l] + energies.size(), energies.begin());
            }
        } else
            shiftSums<TemplateShift>(a, b, leadAa[l], sab[l], sbb[l]);
    }
    if (maxShift == MaxShift)
        f.EnergiesKnown = true;

    Match best;
    for (int shift = -maxShift; shift <= maxShift; ++shift) {
        const int s = shift + maxShift;
        double ab = 0, aa = 0, bb = 0;
        double leadAb[MaxShapeLeads] = {}, leadBb[MaxShapeLeads] = {};
        for (int l = 0; l < m_leads; ++l) {
            leadAb[l] = sab[l][s];
            leadBb[l] = sbb[l][s];
            ab += leadAb[l];
            aa += leadAa[l];
            bb += leadBb[l];
        }
        if (aa <= 0 || bb <= 0)
            continue;
        const auto c = static_cast<float>(ab / std::sqrt(aa * bb));
        if (c > best.correlation) {
            best.correlation = c;
            best.ratio = static_cast<float>(std::sqrt(aa / bb));
            best.shift = shift;
            best.leastLead = c;
            // Leads with at least a tenth of the energy (of either shape) each have their say.
            for (int l = 0; l < m_leads; ++l) {
                best.lead[static_cast<std::size_t>(l)] = leadAa[l] > 0 && leadBb[l] > 0
                    ? static_cast<float>(leadAb[l] / std::sqrt(leadAa[l] * leadBb[l]))
                    : 0.0f;
                best.energy[static_cast<std::size_t>(l)] = leadAa[l];
                best.otherEnergy[static_cast<std::size_t>(l)] = leadBb[l];
                best.carries[static_cast<std::size_t>(l)]
                    = (leadBb[l] >= 0.1 * bb || leadAa[l] >= 0.1 * aa) && leadAa[l] > 0 && leadBb[l] > 0;
                if (best.carries[static_cast<std::size_t>(l)])
                    best.leastLead = std::min(best.leastLead, best.lead[static_cast<std::size_t>(l)]);
            }
        }
    }
    return best;
}

Classifier::Match Classifier::compareTemplates(const Family& a, const Family& b) const
{
    Shape s;
    s.Leads = m_leads;
    s.Lead = a.Template;
    return compare(s, b, TemplateShift);
}

// The value a share of the way up the recent normal intervals (at most 16 of them, no heap: it is
// asked for every beat).
double Classifier::normalRrAt(std::size_t numerator, std::size_t denominator) const
{
    if (m_normalRr.empty())
        return 0;
    std::array<std::int32_t, 16> v {};
    const std::size_t n = std::min(m_normalRr.size(), v.size());
    std::copy(m_normalRr.end() - static_cast<std::ptrdiff_t>(n), m_normalRr.end(), v.begin());
    const auto at = v.begin() + static_cast<std::ptrdiff_t>(n * numerator / denominator);
    std::nth_element(v.begin(), at, v.begin() + static_cast<std::ptrdiff_t>(n));
    return *at;
}

double Classifier::normalRr() const
{
    return normalRrAt(1, 2);
}

// A beat's timing is judged against the rhythm around it, not the record's last one: the
// rate of a whole day moves far more than any premature beat's prematurity.
double Classifier::rrAt(const Beat& b) const
{
    return b.LocalRr > 0 ? b.LocalRr : normalRr();
}

bool Classifier::inNoise(std::int32_t noise) const
{
    if (noise > NoisyBeat)
        return true;
    if (m_noiseRing.size() < 32)
        return false;
    const auto quarter = static_cast<std::int32_t>(m_noiseRing.size() / 4);
    std::int32_t seen = 0, bin = 0;
    while (bin < static_cast<std::int32_t>(m_noiseHistogram.size()) - 1
        && seen + m_noiseHistogram[static_cast<std::size_t>(bin)] <= quarter)
        seen += m_noiseHistogram[static_cast<std::size_t>(bin++)];
    return noise > 2 * (bin * NoiseBin + NoiseBin / 2) + NoiseMargin;
}

void Classifier::noteNoise(std::int32_t noise)
{
    const auto bin
        = [](std::int32_t n) { return static_cast<std::size_t>(std::clamp<std::int32_t>(n / NoiseBin, 0, 127)); };
    if (m_noiseRing.size() < NoiseMemory) {
        m_noiseRing.push_back(noise);
    } else {
        --m_noiseHistogram[bin(m_noiseRing[m_noiseNext])];
        m_noiseRing[m_noiseNext] = noise;
        m_noiseNext = (m_noiseNext + 1) % NoiseMemory;
    }
    ++m_noiseHistogram[bin(noise)];
}

const Classifier::Family* Classifier::familyOf(const Beat& b) const
{
    if (b.Family < 0)
        return nullptr;
    const Family& f = m_families[static_cast<std::size_t>(b.Family)];
    return f.Serial == b.FamilySerial ? &f : nullptr;
}

bool Classifier::calmVentricularShape(const Beat& b) const
{
    const Family* f = familyOf(b);
    if (f != nullptr && b.Matched && cleanVentricular(*f))
        return true;
    return b.VentricularLikeness >= NoisyLikeness && b.VentricularLikeness >= b.NormalCorrelation + NoisyLikenessLead;
}

bool Classifier::cleanVentricular(const Family& f) const
{
    // A real ventricular family keeps a share of its beats in calm signal even when noise comes
    // and goes half the time. Noise that deforms the beats of the patient's own rhythm alike
    // makes a family too, but its beats come on time: a ventricular family shows its beats
    // early, or many in calm signal.
    const std::int32_t calm = f.Count - f.Noisy;
    if (f.Label != 'V' || 4 * calm < f.Count || calm < RareFamily)
        return false;
    const double normalPremature = m_normal >= 0 ? prematureShare(m_families[static_cast<std::size_t>(m_normal)]) : 0.0;
    return prematureShare(f) - normalPremature >= EarlyFamily || calm >= EstablishedFamily;
}

void Classifier::Place(std::vector<Beat>& beats, const Shape& shape)
{
    Beat& beat = beats.back();
    ++m_placed;
    // The noise around a beat that comes early may be its neighbours' complexes (in a fast
    // run), so only beats on time speak for the recording's noise; a beat lies in noise when
    // it and the beats on time around it do.
    // Where no beat has come on time for a while (noise detected as beats), every beat speaks.
    const double localRr = normalRr();
    ++m_sinceOnTime;
    if (localRr <= 0 || beat.Rr >= PrematureRatio * localRr || m_sinceOnTime > StaleNoise) {
        if (localRr <= 0 || beat.Rr >= PrematureRatio * localRr)
            m_sinceOnTime = 0;
        noteNoise(beat.NoiseBothSides);
        m_onTimeNoise.push_back(beat.NoiseBothSides);
        if (m_onTimeNoise.size() > 5)
            m_onTimeNoise.pop_front();
    }
    if (!m_onTimeNoise.empty()) {
        std::array<std::int32_t, 5> recent {};
        std::copy(m_onTimeNoise.begin(), m_onTimeNoise.end(), recent.begin());
        const auto n = static_cast<std::ptrdiff_t>(m_onTimeNoise.size());
        std::nth_element(recent.begin(), recent.begin() + n / 2, recent.begin() + n);
        beat.InNoise = inNoise(recent[static_cast<std::size_t>(n / 2)]);
    }

    // Try the normal family first (most beats), then the others by size.
    Match best;
    float lastCorrelation = -1; // of the last family considered, whether taken or not
    auto consider = [&](int index) {
        Match m = compare(shape, m_families[static_cast<std::size_t>(index)], MaxShift);
        m.family = index;
        lastCorrelation = m.correlation;
        if (m.ratio >= JoinRatioLow && m.ratio <= JoinRatioHigh
            && cleanVentricular(m_families[static_cast<std::size_t>(index)]))
            beat.VentricularLikeness = std::max(beat.VentricularLikeness, m.correlation);
        if (m.ratio >= JoinRatioLow && m.ratio <= JoinRatioHigh && m.correlation > best.correlation)
            best = m;
    };
    if (m_normal >= 0) {
        consider(m_normal);
        beat.NormalCorrelation = best.correlation;
        if (best.family < 0) // refused for its energy: still say how alike the shapes are
            beat.NormalCorrelation = lastCorrelation;
    }
    if (best.correlation < JoinCorrelation)
        for (int i = 0; i < static_cast<int>(m_families.size()); ++i)
            if (i != m_normal)
                consider(i);
    // A normal beat whose timing point the detector put on another wave of its complex matches
    // no template at the few shifts tried: matched over the wider search it joins the normal
    // family rather than found a family of its own.
    if (best.correlation < JoinCorrelation && m_normal >= 0) {
        Match wide = compare(shape, m_families[static_cast<std::size_t>(m_normal)], TemplateShift);
        wide.family = m_normal;
        if (wide.ratio >= JoinRatioLow && wide.ratio <= JoinRatioHigh && wide.correlation >= JoinCorrelation) {
            best = wide;
            beat.NormalCorrelation = wide.correlation;
        }
    }

    int index = best.family;
    if (best.correlation < JoinCorrelation || index < 0) {
        if (m_families.size() < MaxFamilies) {
            m_families.emplace_back();
            index = static_cast<int>(m_families.size()) - 1;
        } else {
            // Reuse the least useful small family; failing that, the best match takes the beat.
            int victim = -1;
            for (int i = 0; i < static_cast<int>(m_families.size()); ++i) {
                const Family& f = m_families[static_cast<std::size_t>(i)];
                if (i != m_normal && f.Count <= 2
                    && (victim < 0 || f.LastUsed < m_families[static_cast<std::size_t>(victim)].LastUsed))
                    victim = i;
            }
            if (victim >= 0) {
                m_families[static_cast<std::size_t>(victim)] = Family {};
                index = victim;
            } else if (index < 0) {
                index = m_normal >= 0 ? m_normal : 0;
            }
        }
        best.shift = 0;
    }

    Family& f = m_families[static_cast<std::size_t>(index)];
    if (f.Count == 0)
        f.Serial = ++m_serial;
    beat.FamilySerial = f.Serial;
    beat.Matched = f.Count == 0 || (best.family == index && best.correlation >= JoinCorrelation);
    // The detector's point may sit on another wave of the complex than the family's (one of two
    // peaks of nearly equal size): a wider search finds where the beat lies against the template.
    if (f.Count > 0 && best.family == index && f.Label != 'V') {
        const Match wide = compare(shape, f, TemplateShift);
        if (wide.correlation > best.correlation + WiderAlignment)
            best.shift = wide.shift;
    }
    for (int l = 0; l < m_leads; ++l) {
        f.Consistency[static_cast<std::size_t>(l)] += f.Count == 0 ? 1.0 : best.lead[static_cast<std::size_t>(l)];
        f.Trusted[static_cast<std::size_t>(l)] += (beat.Trusted >> l) & 1u;
    }
    const int weight = std::min(f.Count + 1, TemplateMemory);
    for (int l = 0; l < m_leads; ++l) {
        auto& t = f.Template[static_cast<std::size_t>(l)];
        const auto& a = shape.Lead[static_cast<std::size_t>(l)];
        if (f.Count == 0) {
            t = a;
            continue;
        }
        // Align the beat to the template before averaging it in.
        for (int k = 0; k < ShapeLength; ++k) {
            const int src = std::clamp(k - best.shift, 0, ShapeLength - 1);
            t[static_cast<std::size_t>(k)]
                += (a[static_cast<std::size_t>(src)] - t[static_cast<std::size_t>(k)]) / static_cast<float>(weight);
        }
    }
    f.EnergiesKnown = false;
    // The beat's timing point moves to the family's: every beat of one shape is then timed at the
    // same place of its complex, whatever the detector's point caught (a larger R here, a deeper
    // S there), so that its intervals do not alternate in error.
    if (best.shift != 0 && f.Count > 0)
        moveTiming(beats, -best.shift);
    ++f.Count;
    f.Noisy += beat.InNoise ? 1 : 0;
    f.WidthSum += beat.QrsEnd - beat.QrsOnset;
    f.LastUsed = m_placed;
    beat.Family = index;

    const double rr = normalRr();
    beat.LocalRr = static_cast<std::int32_t>(rr);
    if (rr > 0 && beat.Rr > 0) {
        ++f.Timed;
        if (beat.Rr < PrematureRatio * rr)
            ++f.Premature;
    }
    const bool founded = f.Count == 1;
    updateNormal();
    // A new family is judged at once rather than at the next round: its first beat is reported
    // before then, and the family may have given its place to another by the end.
    if (founded && m_normal >= 0 && index != m_normal)
        labelFamily(index);

    // The rhythm of normal beats, for prematurity.
    if (beats.size() >= 2) {
        const Beat& prev = beats[beats.size() - 2];
        // The patient's own rhythm may come in more than one form (relabel): its intervals are
        // the normal ones whichever forms the two beats have.
        const auto own = [this](int family) {
            return family == m_normal
                || std::find(m_secondNormals.begin(), m_secondNormals.end(), family) != m_secondNormals.end();
        };
        if (own(beat.Family) && own(prev.Family) && beat.Rr > 0) {
            m_normalRr.push_back(beat.Rr);
            if (m_normalRr.size() > 16)
                m_normalRr.erase(m_normalRr.begin());
        }
    }
}

// The normal reference: the largest family among those whose complexes are not clearly wider
// than the narrowest sizeable family.
void Classifier::updateNormal()
{
    std::int32_t total = 0;
    for (const Family& f : m_families)
        total += f.Count;
    const std::int32_t sizeable = std::max<std::int32_t>(3, total / 20);
    double narrowest = 1e9;
    for (const Family& f : m_families)
        if (f.Count >= sizeable)
            narrowest = std::min(narrowest, f.WidthSum / f.Count);
    int best = -1;
    for (int i = 0; i < static_cast<int>(m_families.size()); ++i) {
        const Family& f = m_families[static_cast<std::size_t>(i)];
        if (f.Count < sizeable || f.WidthSum / f.Count > narrowest + Ms(24))
            continue;
        if (best < 0 || f.Count > m_families[static_cast<std::size_t>(best)].Count)
            best = i;
    }
    if (best < 0) {
        for (int i = 0; i < static_cast<int>(m_families.size()); ++i)
            if (best < 0
                || m_families[static_cast<std::size_t>(i)].Count > m_families[static_cast<std::size_t>(best)].Count)
                best = i;
    }
    m_normal = best;
}

// A frequent family whose beats come no earlier than the normal ones is the patient's own
// rhythm in another form (an intermittent bundle branch block, a shifted electrode): its width
// and shape prove nothing.
bool Classifier::secondNormal(const Family& f, double normalPremature) const
{
    const Family& n = m_families[static_cast<std::size_t>(m_normal)];
    return f.Count * SecondNormalShare >= n.Count && prematureShare(f) - normalPremature < OnTimeExcess;
}

void Classifier::NoteAtrial(const Beat& beat)
{
    if (beat.Family < 0 || beat.AtrialLikeness == 0)
        return;
    Family& f = m_families[static_cast<std::size_t>(beat.Family)];
    ++f.Waves;
    f.SinusWaves += beat.AtrialLikeness >= AtrialLikenessCode(true, SinusWave) ? 1 : 0;
}

// A frequent family whose beats each follow a wave like the sinus P wave, at the distance the
// normal beats keep from theirs, is conducted from the atria, whatever its width and timing (a
// bundle branch block that comes and goes with the rate, the narrow beats being the slower ones
// of a 2:1 block). The normal family must show such waves itself, or none of this is told.
bool Classifier::conducted(const Family& f) const
{
    const Family& n = m_families[static_cast<std::size_t>(m_normal)];
    const auto sinusLike = [](const Family& x) {
        return x.Waves >= EstablishedFamily && x.SinusWaves * 10 >= x.Waves * ConductedShare;
    };
    return f.Count * SecondNormalShare >= n.Count && sinusLike(f) && sinusLike(n);
}

double Classifier::prematureShare(const Family& f)
{
    return f.Timed > 0 ? static_cast<double>(f.Premature) / f.Timed : 0.0;
}

Classifier::Verdict Classifier::judge(const Family& f, const Family& n, double premature) const
{
    Match m = compareTemplates(f, n);
    // The least alike lead decides, among the leads that were clean at most beats of both
    // families and in which both are steady (a lead full of noise or artefact makes every
    // beat look different); widths and energies are read from these leads too.
    float least = 2;
    double energy = 0, otherEnergy = 0;
    unsigned usable = 0;
    for (int l = 0; l < m_leads; ++l) {
        const auto li = static_cast<std::size_t>(l);
        if (!m.carries[li] || n.Consistency[li] < 0.8 * n.Count || 2 * n.Trusted[li] < n.Count
            || 2 * f.Trusted[li] < f.Count || (f.Count >= 3 && f.Consistency[li] < 0.7 * f.Count))
            continue;
        usable |= 1u << l;
        least = std::min(least, m.lead[li]);
        energy += m.energy[li];
        otherEnergy += m.otherEnergy[li];
    }
    Verdict v;
    if (usable == 0 || otherEnergy <= 0) {
        v.label = 'U'; // no clean lead to judge this family by
        return v;
    }
    m.correlation = least;
    m.ratio = static_cast<float>(std::sqrt(energy / otherEnergy));
    const double wider = ShapeWidth(f.Template, m_leads, usable) - ShapeWidth(n.Template, m_leads, usable);
    // Different shape alone is not enough: a normal beat seen from a shifted axis or
    // through noise differs too, but keeps the normal width and timing.
    bool ventricular = false;
    v.wide = wider >= Ms(40) && m.correlation < 0.9f;
    if (v.wide)
        ventricular = true;
    else if (m.correlation < 0.7f && m.ratio >= 0.75f && (wider >= Ms(16) || premature > 0.5))
        ventricular = true;
    else if (m.correlation < 0.5f && (wider >= Ms(16) || premature > 0.4))
        ventricular = true;
    else if (m.correlation < 0.5f && m.ratio > 1.5f && f.Count >= 3)
        ventricular = true; // an established family, far larger and unlike the normal one
    else if (m.correlation < 0.9f && m.ratio > 1.5f && premature > 0.5)
        ventricular = true; // early, far larger and not quite the normal shape
    v.label = ventricular ? 'V' : 'N';
    return v;
}

void Classifier::relabel()
{
    if (m_normal < 0)
        return;
    const Family& n = m_families[static_cast<std::size_t>(m_normal)];
    // In an irregular rhythm (atrial fibrillation) early beats prove little: only prematurity
    // beyond that of the normal beats counts.
    const double normalPremature = prematureShare(n);
    m_secondNormals.clear();
    for (int i = 0; i < static_cast<int>(m_families.size()); ++i)
        if (i != m_normal
            && (secondNormal(m_families[static_cast<std::size_t>(i)], normalPremature)
                || conducted(m_families[static_cast<std::size_t>(i)])))
            m_secondNormals.push_back(i);
    for (int i = 0; i < static_cast<int>(m_families.size()); ++i)
        labelFamily(i);
}

void Classifier::labelFamily(int i)
{
    Family& f = m_families[static_cast<std::size_t>(i)];
    f.Wide = false;
    if (i == m_normal || f.Count == 0
        || std::find(m_secondNormals.begin(), m_secondNormals.end(), i) != m_secondNormals.end()) {
        f.Label = 'N';
        return;
    }
    const Family& n = m_families[static_cast<std::size_t>(m_normal)];
    const double premature = prematureShare(f) - prematureShare(n);
    Verdict v = judge(f, n, premature);
    // A beat that comes on time is ventricular only when unlike every form of the
    // patient's own rhythm.
    for (std::size_t k = 0; k < m_secondNormals.size() && v.label == 'V' && premature < OnTimeExcess; ++k)
        if (judge(f, m_families[static_cast<std::size_t>(m_secondNormals[k])], premature).label == 'N')
            v.label = 'N';
    f.Label = v.label;
    f.Wide = v.label == 'V' && v.wide;
}

char Classifier::ClassOf(const std::vector<Beat>& beats, std::size_t index)
{
    const Beat& b = beats[index];
    if (b.Clipped)
        return 'A';
    // Family labels move slowly; judging them again every few beats is enough.
    if (m_placed - m_relabelled >= 16) {
        relabel();
        m_relabelled = m_placed;
    }
    if (b.Family < 0)
        return 'U';
    // A beat whose small family gave its place to another keeps the class it was judged with
    // while the family was there, unless it has since been seen to lie in noise.
    const Family* family = familyOf(b);
    if (family == nullptr)
        return b.Class == 'V' && b.InNoise && !calmVentricularShape(b) ? 'U' : b.Class;
    const Family& f = *family;
    const char label = f.Label;
    const bool rare = f.Count < RareFamily;
    if (m_normal < 0 || b.Family == m_normal)
        return label;
    if (label == 'V' && inRun(beats, index))
        return 'V';
    // A beat on time in the running rhythm, with no pause after it and a shape not turned against
    // the normal one, is the rhythm's own unless its family is ventricular and wide or proven by
    // many beats: where the complex is small, breathing and noise change its parts' sizes from
    // beat to beat, so that it drifts away from the normal template into families of a few beats
    // each (and the normal interval learnt before the drift says nothing of the rate now).
    if ((label != 'V' || (!f.Wide && f.Count < EstablishedFamily)) && b.NormalCorrelation >= 0
        && sinusTimed(beats, index, rrAt(b)))
        return 'N';
    // A beat in noise, or one of a family made mostly of beats in noise, proves nothing by its
    // shape: noise makes complexes look wider and unlike the normal ones.
    const bool noisy = b.InNoise || noiseMade(f);
    if (!noisy && !rare && b.Noise <= NoisyBeat) {
        // Even an established shape is an artefact when, in a regular rhythm, it comes within
        // half a normal interval and the next beat keeps the normal time (no ectopic beat
        // falls that early without a pause after it). A shape of a few beats that splits the
        // interval amid the energy of the beats about it is a recurring artefact too, however
        // early its members came.
        const double rr = rrAt(b);
        if (Regular() && b.Rr > 0 && (b.Rr < 0.5 * rr || (f.Count < EstablishedFamily && 2 * b.Noise > NoisyBeat))
            && b.NormalCorrelation < 0.8f && splitsInterval(beats, index, rr))
            return 'A';
        return label;
    }

    // A beat of a rare shape, or one amid noise, must show its own evidence. Amid noise that is
    // only the shape of a ventricular family seen in calm signal: noise shifts beats as well as
    // it deforms them, so neither an odd shape nor early timing proves anything there. In an
    // irregular rhythm (atrial fibrillation) intervals prove nothing: only a wide complex stays
    // ventricular. In a regular one, a beat unlike the normal ones that splits one normal
    // interval in two is a peak of noise or artefact, not a beat; and a ventricular label needs
    // an early beat followed by a compensating pause.
    const double rr = rrAt(b);
    const bool regular = Regular();
    if (!regular) {
        // A rare shape far from the normal one amid noise is noise itself.
        if (rare && (b.InNoise || b.Noise > 2 * NoisyBeat) && b.NormalCorrelation < 0.3f)
            return 'A';
        if (label == 'V' && (noisy || (rare && b.Noise > NoisyBeat)))
            return calmVentricularShape(b) ? 'V' : 'U';
        return label == 'V' && rare && !f.Wide ? 'U' : label;
    }
    if (b.Rr <= 0)
        return label == 'V' ? 'U' : label;
    const bool known = index + 1 < beats.size() && beats[index + 1].Rr > 0;
    const double split = known ? (b.Rr + beats[index + 1].Rr) / rr : 0.0;
    if (b.NormalCorrelation < 0.8f && splitsInterval(beats, index, rr))
        return 'A';
    // Amid noise a beat unlike the normal ones that comes early is proven neither normal by its
    // shape nor by its timing: an ectopic beat that noise deforms, or noise itself. One of a row of
    // early beats of the normal family is a beat of a quick run that the noise deforms.
    if (noisy && label == 'N' && b.NormalCorrelation < NoisyNormal && b.Rr < PrematureRatio * rr
        && !amongEarlyBeats(beats, index, rr))
        return 'U';
    if (label != 'V')
        return label;
    // Amid noise a beat that comes on time, with no shape of its own to tell, is the rhythm's own.
    if (noisy)
        return calmVentricularShape(b) ? 'V' : std::abs(b.Rr - rr) <= (1 - PrematureRatio) * rr ? 'N' : 'U';
    // An established wide family needs no timing: a slow ventricular rhythm comes on time.
    if (!(f.Wide && f.Count >= EstablishedFamily) && !(b.Rr < PrematureRatio * rr && (!known || split >= 1.6)))
        return 'U';
    return label;
}

// The interval before the beat or the one after it is early too.
bool Classifier::amongEarlyBeats(const std::vector<Beat>& beats, std::size_t index, double rr)
{
    const auto early = [&](std::size_t k) { return beats[k].Rr > 0 && beats[k].Rr < PrematureRatio * rr; };
    return (index > 0 && early(index - 1)) || (index + 1 < beats.size() && early(index + 1));
}

// The beat and the next one share one normal interval: a peak between two beats. The first
// beats of a fast run share an interval too, but the run goes on fast after them, in clean
// signal (a burst of noise goes on fast too).
bool Classifier::splitsInterval(const std::vector<Beat>& beats, std::size_t index, double rr)
{
    if (index + 1 >= beats.size() || beats[index + 1].Rr <= 0 || beats[index].Rr + beats[index + 1].Rr >= 1.25 * rr)
        return false;
    if (index + 2 >= beats.size())
        return true;
    const Beat& next = beats[index + 1];
    const Beat& after = beats[index + 2];
    const bool fastRun = after.Rr > 0 && after.Rr < PrematureRatio * rr && next.Noise <= NoisyBeat
        && after.Noise <= NoisyBeat && beats[index].Noise <= NoisyBeat;
    return !fastRun;
}

// The beat comes on time after a normal one (no earlier than nine tenths of the interval before
// it, which follows the rate as it moves, and not far within the normal interval either) and the
// next beat comes without a compensating pause. An irregular rhythm has no time to keep.
bool Classifier::sinusTimed(const std::vector<Beat>& beats, std::size_t index, double rr) const
{
    if (!Regular() || index == 0 || index + 1 >= beats.size())
        return false;
    const Beat& b = beats[index];
    const Beat& prev = beats[index - 1];
    const Beat& next = beats[index + 1];
    return prev.Class == 'N' && prev.Rr > 0 && b.Rr >= SinusStep * prev.Rr && b.Rr >= SinusLow * rr && next.Rr > 0
        && next.Rr <= NoPause * b.Rr;
}

// Ventricular beats in a row at a rate above the normal one are a run (or couplet): each beat
// of it is early only against its neighbour, so none must show the single premature beat's
// timing, and none splits a normal interval as noise would.
bool Classifier::inRun(const std::vector<Beat>& beats, std::size_t index) const
{
    const double fast = PrematureRatio * rrAt(beats[index]);
    auto ventricular = [&](std::size_t k) {
        const Beat& x = beats[k];
        const Family* f = familyOf(x);
        if (f == nullptr || x.Clipped != 0 || x.InNoise)
            return false;
        return f->Label == 'V' && f->Count >= RareFamily && !noiseMade(*f);
    };
    const Beat& b = beats[index];
    if (!ventricular(index))
        return false; // amid noise a row of odd shapes is as likely the noise itself
    if (index > 0 && b.Rr > 0 && b.Rr < fast && ventricular(index - 1))
        return true;
    return index + 1 < beats.size() && beats[index + 1].Rr > 0 && beats[index + 1].Rr < fast && ventricular(index + 1);
}

bool Classifier::NormalShape(Shape& out) const
{
    if (m_normal < 0)
        return false;
    const Family& n = m_families[static_cast<std::size_t>(m_normal)];
    if (n.Count < 8)
        return false;
    out.Leads = m_leads;
    out.Lead = n.Template;
    return true;
}

bool Classifier::Regular() const
{
    if (m_normal < 0)
        return false;
    const Family& n = m_families[static_cast<std::size_t>(m_normal)];
    return n.Timed >= 8 && n.Premature * 100 <= n.Timed * 15 && normalRr() > 0;
}

void Classifier::Finish(std::vector<Beat>& beats)
{
    updateNormal();
    relabel();
    // The noise around a beat was judged from the beats before it, so the first beats of a burst
    // of noise were not seen to lie in it; the beats after them tell.
    for (std::size_t i = 0; i + NoiseLead < beats.size(); ++i)
        beats[i].InNoise = beats[i].InNoise || beats[i + NoiseLead].InNoise;
    for (std::size_t i = 0; i < beats.size(); ++i)
        beats[i].Class = ClassOf(beats, i);
}

} // namespace recog
