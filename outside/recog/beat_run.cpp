#include "outside/recog/beat_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace recog {
namespace {

constexpr std::size_t GateSide = 4; // candidates on each side that judge one
constexpr std::int32_t NoiseOnly = 580; // median energy around them at 58 % of their own
constexpr float GapLikeness = 0.9f; // correlation with the normal template of a beat found in a gap
constexpr std::int32_t RealignNoise = 300; // a beat amid this much noise may be moved (see realign)
constexpr float NearLikeness = 0.8f; // correlation with the normal template of a moved fiducial point
// Amid noise: a candidate this alike the normal template within this share of a normal interval
// from where a beat is due is the beat; a candidate before it is a peak of the noise when the beat
// due is at least this alike the normal template and by this much more than that candidate (a
// wave of ventricular flutter comes on time now and then, about as alike as a blurred beat).
constexpr float DueLikeness = 0.6f;
constexpr float OutshineLikeness = 0.7f;
constexpr float OutshoneBy = 0.3f;
constexpr double DueSpread = 0.15;

std::int16_t offset16(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

} // namespace

BeatRun::BeatRun(const SignalView& signal, std::int64_t first, std::int64_t last, int mainLead, Reporter report)
    : m_first(first)
    , m_last(last)
    , m_report(std::move(report))
    , m_delineator(signal, mainLead)
    , m_classifier(static_cast<int>(m_delineator.ShapeLeads().size()))
    , m_pacing(signal)
{
}

TComplex BeatRun::record(const Beat& b, bool inNoise)
{
    TComplex c;
    c.Position = static_cast<std::int32_t>(b.Position);
    c.QrsOnset = offset16(b.QrsOnset);
    c.QrsEnd = offset16(b.QrsEnd);
    c.TEnd = offset16(b.TEnd);
    c.Rr = offset16(std::min<std::int64_t>(b.Rr, 32767));
    c.Class = b.Class;
    c.VentricularSpike = offset16(b.VentricularSpike);
    c.AtrialSpike = offset16(b.AtrialSpike);
    c.Cluster = -1;
    c.Family = -1;
    c.Reserved80[RecogAtrialLikenessByte] = b.AtrialLikeness;
    c.Reserved80[RecogFamilyByte] = static_cast<std::uint8_t>(b.Family < 0 ? 0 : std::min(b.Family + 1, 255));
    c.Reserved80[RecogNoiseByte] = inNoise ? 1 : 0;
    c.Reserved80[RecogAtrialTemplateByte] = b.AtrialTemplate;
    return c;
}

bool BeatRun::Take(std::vector<Candidate>& candidates)
{
    for (const Candidate& c : candidates) {
        if (c.Fiducial < m_first || c.Fiducial > m_last || c.Fiducial <= m_lastCandidate)
            continue;
        Held h;
        Beat& b = h.beat;
        b.Position = c.Fiducial;
        b.Clipped = c.Clipped;
        b.Muted = c.Muted;
        b.Trusted = m_delineator.ShapeTrust(c.Trusted);
        b.Noise = c.Height > 0
            ? static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t { 1000 } * c.Floor / c.Height, 100000))
            : 1000;
        b.NoiseBothSides = c.Height > 0
            ? static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t { 1000 } * c.LowFloor / c.Height, 100000))
            : 1000;
        const std::int64_t previousEnd = m_lastCandidate < 0 ? m_first - 1 : m_lastCandidateEnd;
        m_delineator.Delineate(b, h.shape, previousEnd);
        b.QrsOnset = static_cast<std::int32_t>(std::max<std::int64_t>(b.Position + b.QrsOnset, m_first) - b.Position);
        b.QrsEnd = static_cast<std::int32_t>(std::min<std::int64_t>(b.Position + b.QrsEnd, m_last) - b.Position);
        m_lastCandidate = b.Position;
        m_lastCandidateEnd = b.Position + b.QrsEnd;
        m_held.push_back(std::move(h));
        if (!gate(false))
            return false;
    }
    candidates.clear();
    return true;
}

// Judges the held candidates that have their neighbours (all of them when `final`).
bool BeatRun::gate(bool final)
{
    while (!m_held.empty() && (final || m_held.size() > GateSide)) {
        std::vector<std::int32_t> around(m_pastNoise.begin(), m_pastNoise.end());
        for (std::size_t k = 0; k < m_held.size() && k <= GateSide; ++k)
            around.push_back(m_held[k].beat.Noise);
        std::nth_element(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2), around.end());
        const bool noiseOnly = around[around.size() / 2] > NoiseOnly;

        Held h = std::move(m_held.front());
        m_held.pop_front();
        m_pastNoise.push_back(h.beat.Noise);
        if (m_pastNoise.size() > GateSide)
            m_pastNoise.pop_front();
        if (noiseOnly && !dueInNoise(h))
            continue;
        if (!accept(h))
            return false;
    }
    return true;
}

// In a regular rhythm a gap of more than 1.6 normal intervals hides a beat that the detector
// missed (drowned in noise, or small beside big ectopic beats): the place in the gap most like
// the normal template is taken when it is alike enough.
bool BeatRun::searchGap(const Beat& next)
{
    if (m_beats.empty() || !m_classifier.Regular())
        return true;
    const Beat& prev = m_beats.back();
    const double rr = m_classifier.NormalRr();
    const std::int64_t gap = next.Position - prev.Position;
    if (gap <= 1.6 * rr)
        return true;
    Shape normal;
    if (!m_classifier.NormalShape(normal))
        return true;
    const auto margin = static_cast<std::int64_t>(0.5 * rr);
    std::int64_t at = -1;
    float correlation = 0, ratio = 0;
    if (!m_delineator.FindLike(normal, prev.Position + margin, next.Position - margin, at, correlation, ratio))
        return true;
    if (correlation < GapLikeness || ratio < 0.5f || ratio > 2.0f || at < m_first || at > m_last)
        return true;
    Held found;
    found.beat.Position = at;
    found.beat.Trusted = 0xFF;
    m_delineator.Delineate(found.beat, found.shape, prev.Position + prev.QrsEnd);
    return place(found);
}

// In a regular rhythm, a beat amid noise that does not look like the normal ones may be a
// peak of the noise: when the signal at the expected time looks far more like the normal
// template, either the detector found that beat too (the next one held is there), and this one
// is an artefact, or the noise took its place, and the beat moves there. True when the beat
// stays a beat.
bool BeatRun::realign(Held& held)
{
    Beat& b = held.beat;
    if (m_beats.empty() || b.Noise <= RealignNoise || !m_classifier.Regular())
        return true;
    Shape normal;
    if (!m_classifier.NormalShape(normal))
        return true;
    const double rr = m_classifier.NormalRr();
    std::int64_t here = -1, there = -1;
    float alikeHere = 0, alikeThere = 0, ratioHere = 0, ratioThere = 0;
    if (!m_delineator.FindLike(normal, b.Position - 3, b.Position + 3, here, alikeHere, ratioHere))
        return true;
    const std::int64_t prev = m_beats.back().Position;
    const std::int64_t nextHeld = m_held.empty() ? m_last + Ms(400) : m_held.front().beat.Position;

    // Amid noise the fiducial point itself may be off: the complex nearby that looks like the
    // normal ones is the beat.
    {
        std::int64_t near = -1;
        float alikeNear = 0, ratioNear = 0;
        const std::int64_t lo = std::max({ b.Position - Ms(200), prev + Ms(200), m_first });
        const std::int64_t hi = std::min({ b.Position + Ms(200), nextHeld - Ms(200), m_last });
        const bool okNear = m_delineator.FindLike(normal, lo, hi, near, alikeNear, ratioNear);
        if (okNear && alikeNear >= NearLikeness && alikeNear >= alikeHere + 0.2f && ratioNear >= 0.5f
            && ratioNear <= 2.0f) {
            b.Position = near;
            m_delineator.Delineate(b, held.shape, m_beats.back().Position + m_beats.back().QrsEnd);
            return true;
        }
    }

    const auto from = std::max<std::int64_t>(prev + static_cast<std::int64_t>(0.7 * rr), m_first);
    const auto to = std::min<std::int64_t>(prev + static_cast<std::int64_t>(1.3 * rr), m_last);
    if (!m_delineator.FindLike(normal, from, to, there, alikeThere, ratioThere))
        return true;
    if (alikeThere < GapLikeness || alikeThere < alikeHere + 0.3f || ratioThere < 0.5f || ratioThere > 2.0f
        || std::llabs(there - b.Position) <= Ms(100) || there <= prev + Ms(200))
        return true;
    if (!m_held.empty() && std::llabs(there - m_held.front().beat.Position) <= Ms(100))
        return false;
    if (!m_held.empty() && there >= m_held.front().beat.Position - Ms(200))
        return true;
    b.Position = there;
    m_delineator.Delineate(b, held.shape, m_beats.back().Position + m_beats.back().QrsEnd);
    return true;
}

float BeatRun::normalLikeness(const Shape& normal, std::int64_t position) const
{
    std::int64_t at = -1;
    float correlation = 0, ratio = 0;
    if (!m_delineator.FindLike(normal, position - 3, position + 3, at, correlation, ratio) || ratio < 0.5f
        || ratio > 2.0f)
        return -1;
    return correlation;
}

// Whether a candidate comes about whole normal intervals (up to three) after the last beat.
bool BeatRun::onTime(std::int64_t position, int most) const
{
    const double rr = m_classifier.NormalRr();
    if (m_beats.empty() || rr <= 0)
        return false;
    const double cycles = static_cast<double>(position - m_beats.back().Position) / rr;
    const double whole = std::round(cycles);
    return whole >= 1 && whole <= most && std::fabs(cycles - whole) <= DueSpread;
}

// Amid noise alone (every candidate around barely above the energy about it) a candidate that
// comes on time in a regular rhythm and has the normal beats' shape is still the patient's beat.
bool BeatRun::dueInNoise(const Held& held) const
{
    Shape normal;
    if (!m_classifier.Regular() || !m_classifier.NormalShape(normal) || !onTime(held.beat.Position, 3))
        return false;
    return normalLikeness(normal, held.beat.Position) >= DueLikeness;
}

// Amid noise in a regular rhythm the beat due one normal interval after the last one stands out
// of the noise by its shape: a candidate before it that looks far less like the normal beats is
// a peak of the noise between them.
bool BeatRun::outshone(const Held& held) const
{
    const Beat& b = held.beat;
    Shape normal;
    if (m_beats.empty() || b.Noise <= RealignNoise || !m_classifier.Regular() || !m_classifier.NormalShape(normal))
        return false;
    float here = -2;
    for (const Held& next : m_held) {
        if (next.beat.Position <= b.Position || !onTime(next.beat.Position, 1))
            continue;
        if (here < -1)
            here = normalLikeness(normal, b.Position);
        const float there = normalLikeness(normal, next.beat.Position);
        if (there >= OutshineLikeness && there >= here + OutshoneBy)
            return true;
    }
    return false;
}

bool BeatRun::accept(Held& held)
{
    if (outshone(held)) {
        held.beat.Class = 'A';
        held.beat.Rr = m_beats.empty() ? 0 : static_cast<std::int32_t>(held.beat.Position - m_beats.back().Position);
        m_artefacts.push_back(held.beat);
        return true;
    }
    if (!searchGap(held.beat))
        return false;
    if (!realign(held)) {
        held.beat.Class = 'A';
        held.beat.Rr = static_cast<std::int32_t>(held.beat.Position - m_beats.back().Position);
        m_artefacts.push_back(held.beat);
        return true;
    }
    return place(held);
}

bool BeatRun::place(Held& held)
{
    Beat& b = held.beat;
    b.Rr = m_beats.empty()
        ? 0
        : static_cast<std::int32_t>(std::min<std::int64_t>(b.Position - m_beats.back().Position, 1 << 30));
    m_pacing.Mark(b);
    m_beats.push_back(b);
    m_classifier.Place(m_beats, held.shape);
    judgeAtrial(m_beats.back());
    return m_beats.size() < 2 || report(m_beats.size() - 2, m_beats.back().Position);
}

// The likeness of the beat's atrial wave to the sinus one; a sinus beat (the normal shape, not
// early, not after a pause of half as long again) then teaches the template.
void BeatRun::judgeAtrial(Beat& beat)
{
    const int normal = m_classifier.NormalFamily();
    // The P wave keeps its distance to the QRS onset, not to the timing point: in a complex of
    // another shape (a bundle branch block) the point lies further into a wider QRS, so the
    // window is read at the onset, placed as in the normal beats.
    std::int64_t anchor = beat.Position;
    if (beat.Family == normal) {
        m_normalOnset += (beat.QrsOnset - m_normalOnset) / (m_normalOnsets < 32 ? ++m_normalOnsets : 32);
    } else if (m_normalOnsets > 0) {
        anchor += beat.QrsOnset - std::llround(m_normalOnset);
    }
    AtrialWindow window;
    m_delineator.ReadAtrial(anchor, window);
    float correlation = 0;
    const bool known = m_atrial.Compare(window, correlation);
    beat.AtrialLikeness = AtrialLikenessCode(known, correlation);
    beat.AtrialTemplate = known ? static_cast<std::uint8_t>(std::min(m_atrialTemplates, 255)) : 0;
    m_classifier.NoteAtrial(beat);

    if (beat.Family == normal && m_beats.size() >= 2 && m_beats[m_beats.size() - 2].Family == normal)
        m_longCycles.Add(beat.Rr);
    const double rr = m_longCycles.Long();
    if (normal < 0 || rr <= 0 || m_beats.size() < 2 || beat.Clipped != 0)
        return;
    if (beat.Family != normal || beat.Rr < 0.9 * rr || beat.Rr > 1.6 * rr)
        return;
    // After a beat of another shape the window may hold that beat's T wave: a ventricular
    // extrasystole's reaches far, and only a pause well past the cycle leaves the window clear.
    if (m_beats[m_beats.size() - 2].Family != normal && beat.Rr < 1.2 * rr)
        return;
    // A window unlike the sinus wave learnt is another rhythm's (a junctional one with its
    // retrograde P wave, an atrial one) and teaches nothing; only when such windows go on for
    // long is the wave learnt afresh. Until the longer cycles are known from a full memory of
    // intervals, and a template's worth of windows in a row like it has been learnt from them,
    // every window teaches: at the start, atrial beats that outnumber the sinus ones may have
    // taught theirs, and fibrillation waves, unlike each other, average to no wave at all.
    const bool settled = m_settledWindows >= AtrialTemplate::Memory;
    if (settled && known && correlation < AtrialTemplate::Unlike && ++m_unlikeWindows < AtrialTemplate::Relearn)
        return;
    if (m_unlikeWindows >= AtrialTemplate::Relearn) {
        m_atrial = AtrialTemplate {};
        m_settledWindows = 0;
        ++m_atrialTemplates;
    }
    m_unlikeWindows = 0;
    m_atrial.Learn(window);
    if (m_longCycles.Full() && !settled)
        m_settledWindows = known && correlation >= AtrialTemplate::Unlike ? m_settledWindows + 1 : 0;
}

bool BeatRun::report(std::size_t index, std::int64_t nextPosition)
{
    Beat& b = m_beats[index];
    m_delineator.FindTEnd(b, nextPosition);
    if (b.TEnd != 0)
        b.TEnd = static_cast<std::int32_t>(std::min<std::int64_t>(b.Position + b.TEnd, m_last) - b.Position);
    b.Class = Pacing::IsPaced(b) ? 'P' : m_classifier.ClassOf(m_beats, index);
    b.Sent = b.Class;
    // The noise around a beat is judged from the beats before it, so the first beat of a burst of
    // noise is told by the one after it.
    const bool inNoise = b.InNoise || (index + 1 < m_beats.size() && m_beats[index + 1].InNoise);
    if (!m_report(RecogEventNewComplex, record(b, inNoise)))
        return false;
    // Artefacts found after this beat come next, in order.
    while (!m_artefacts.empty() && (nextPosition < 0 || m_artefacts.front().Position < nextPosition)) {
        Beat& a = m_artefacts.front();
        a.TEnd = 0;
        a.Sent = a.Class;
        if (!m_report(RecogEventNewComplex, record(a, a.InNoise)))
            return false;
        m_artefacts.pop_front();
    }
    return true;
}

bool BeatRun::Finish()
{
    if (!gate(true))
        return false;
    if (!m_beats.empty() && !report(m_beats.size() - 1, -1))
        return false;
    m_classifier.Finish(m_beats);
    for (Beat& b : m_beats) {
        if (Pacing::IsPaced(b))
            b.Class = 'P';
        if (b.Class == b.Sent)
            continue;
        b.Sent = b.Class;
        if (!m_report(RecogEventComplexRevised, record(b, b.InNoise)))
            return false;
    }
    return true;
}

} // namespace recog
