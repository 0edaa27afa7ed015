#include "outside/rhythm/beats.h"

#include <algorithm>
#include <cstddef>

namespace rhythm {
namespace {

char classOf(char letter)
{
    switch (letter) {
    case 'N':
    case 'n':
        return 'N';
    case 'V':
    case 'v':
        return 'V';
    case 'P':
    case 'p':
        return 'P';
    case 'F':
    case 'f':
        return 'F';
    case 'A':
    case 'a':
        return 'A';
    default:
        return 'U';
    }
}

std::int32_t beatStart(const TComplex& c)
{
    const std::int32_t lead = std::min<std::int32_t>({ c.POffset, c.QrsOnset, 0 });
    const std::int64_t s = static_cast<std::int64_t>(c.Position) + lead;
    return static_cast<std::int32_t>(std::max<std::int64_t>(s, INT32_MIN));
}

std::int32_t beatEnd(const TComplex& c)
{
    const std::int32_t tail = c.TEnd != 0 ? c.TEnd : c.QrsEnd;
    const std::int64_t e = static_cast<std::int64_t>(c.Position) + tail;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(e, INT32_MIN, INT32_MAX));
}

} // namespace

std::vector<Beat> BuildBeats(const TComplex* const* complexes, std::int32_t count, const Limits& limits)
{
    std::vector<const TComplex*> list;
    if (complexes == nullptr || count <= 0)
        return {};
    list.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        if (complexes[i] != nullptr)
            list.push_back(complexes[i]);
    const auto byPosition = [](const TComplex* a, const TComplex* b) { return a->Position < b->Position; };
    if (!std::is_sorted(list.begin(), list.end(), byPosition))
        std::stable_sort(list.begin(), list.end(), byPosition);

    std::vector<Beat> beats;
    beats.reserve(list.size());
    std::vector<std::int32_t> ends; // unclamped ends, for the clamping below
    ends.reserve(list.size());
    std::int32_t marks = 0; // artefact marks since the last beat
    std::vector<std::uint8_t> refusedBefore; // a run of marks or a gap before each beat (below)
    refusedBefore.reserve(list.size());
    std::int64_t lastPosition = INT64_MIN;
    for (const TComplex* c : list) {
        if (c->Position == lastPosition)
            continue;
        lastPosition = c->Position;
        const char cls = classOf(c->Class);
        if (cls == 'A') {
            marks += beats.empty() ? 0 : 1;
            continue;
        }
        Beat b;
        b.Position = c->Position;
        b.Class = cls;
        b.Lo = std::min(beatStart(*c), c->Position);
        b.Hi = c->Position;
        b.POffset = c->POffset < 0 ? c->POffset : 0;
        b.PConfidence = c->PConfidence;
        b.QrsOnset = c->QrsOnset;
        b.TEnd = c->TEnd > 0 ? c->TEnd : 0;
        if (c->QrsOnset != 0 && c->QrsEnd != 0 && c->QrsEnd > c->QrsOnset)
            b.QrsWidth = static_cast<std::int16_t>(c->QrsEnd - c->QrsOnset);
        const std::uint8_t likeness = c->Reserved80[AtrialLikenessByte];
        if (likeness != 0 && likeness <= 201) {
            b.AtrialKnown = true;
            b.AtrialLikeness = static_cast<std::int16_t>(likeness - 101);
        }
        b.InNoise = c->Reserved80[NoiseByte] == 1;
        for (std::int16_t a : c->PWave)
            if (a != 0) {
                b.PAmplitude = a;
                break;
            }
        if (!beats.empty()) {
            const Beat& p = beats.back();
            const std::int64_t rr = static_cast<std::int64_t>(b.Position) - p.Position;
            b.Rr = static_cast<std::int32_t>(std::min<std::int64_t>(rr, INT32_MAX));
            b.Measured = marks == 0 && rr <= limits.MaxRr;
            refusedBefore.push_back(marks >= 2 || rr > limits.MaxRr ? 1 : 0);
        } else {
            refusedBefore.push_back(0);
        }
        marks = 0;
        beats.push_back(b);
        ends.push_back(std::max(beatEnd(*c), c->Position));
    }

    // Where the recognition refused a stretch (a run of artefact marks, or no beat for longer than
    // MaxRr, as in ventricular flutter or noise) the beats at its edge are unsure, and a long
    // interval beside them is as likely unreadable signal where no beat was found as a pause. A
    // single mark is a spike among beats that are otherwise read, and leaves its neighbours alone.
    for (std::size_t i = 1; i < beats.size(); ++i) {
        Beat& b = beats[i];
        if (!b.Measured || b.Rr < limits.MinPause)
            continue;
        if (refusedBefore[i - 1] != 0 || (i + 1 < beats.size() && refusedBefore[i + 1] != 0))
            b.Measured = false;
    }

    for (std::size_t i = 1; i < beats.size(); ++i)
        beats[i].Timed = beats[i].Measured || (beats[i].InNoise && beats[i].Rr <= limits.MaxRr);

    // Extents: each beat ends before the next one starts, and no beat starts inside the one before.
    for (std::size_t i = 0; i < beats.size(); ++i) {
        Beat& b = beats[i];
        if (i > 0)
            b.Lo = std::clamp(b.Lo, beats[i - 1].Hi + 1, b.Position);
        b.Hi = ends[i];
        if (i + 1 < beats.size())
            b.Hi = std::min(b.Hi, beats[i + 1].Position - 1);
        b.Hi = std::max(b.Hi, b.Position);
    }
    return beats;
}

} // namespace rhythm
