/*
 * Derives RR intervals and missing wave points from beat positions, then trims the points so that
 * neighbouring beats stay apart. FixComplexBounds fills in what is unset, FixComplexAt adds the
 * trimming against both neighbours or the signal's edges, and ResolveOverlaps runs these over the
 * pairs that collide. Sums are formed in 64 bits and narrowed at the end by toI16.
 */
#include "study/recognize/beats/complexbounds.h"

#include <algorithm>

using formats::ComplexEnd;
using formats::ComplexStart;

namespace {

// Saturates instead of wrapping: 40000 becomes 32767.
std::int16_t toI16(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
}

std::int16_t rrBetween(const TComplex& earlier, const TComplex& later)
{
    return toI16(std::int64_t { later.Position } - earlier.Position);
}

} // namespace

void RecalcRR(TComplexList& list)
{
    for (std::int32_t i = 0; i < list.Count(); ++i)
        list[i]->Rr = i == 0 ? std::int16_t { 0 } : rrBetween(*list[i - 1], *list[i]);
}

void FixComplexBounds(TComplex* previous, TComplex& beat, TComplex* next, const TBoundsLimits& limits)
{
    if (previous != nullptr)
        beat.Rr = rrBetween(*previous, beat);
    if (next != nullptr)
        next->Rr = rrBetween(beat, *next);
    // Zero means "not set" for these points. Onset and QRS end are filled first because the T end
    // below is computed from them.
    if (beat.QrsOnset == 0)
        beat.QrsOnset = beat.Class == formats::ComplexClassVentricular ? -20 : -10;
    if (beat.QrsEnd == 0)
        beat.QrsEnd = 20;
    // With RR 200 and QRS end 20 this gives (400 + 100) / 5 = 100. With RR 0 it gives 20, which
    // onset -10 and MinQt 75 raise to 65. The minimum is applied last, so it wins over the cap of
    // 125.
    if (beat.TEnd == 0) {
        // 0.4 x RR + QRS end, cut toward zero, in exact integers.
        std::int64_t t = (2 * std::int64_t { beat.Rr } + 5 * std::int64_t { beat.QrsEnd }) / 5;
        t = std::min<std::int64_t>(t, 125);
        t = std::max<std::int64_t>(t, std::int64_t { beat.QrsOnset } + limits.MinQt);
        beat.TEnd = toI16(t);
    }
}

void FixComplexAt(TComplexList& list, std::int32_t index, const TBoundsLimits& limits)
{
    TComplex* beat = list.At(index);
    if (beat == nullptr)
        return;
    TComplex* previous = list.At(index - 1);
    TComplex* next = list.At(index + 1);
    FixComplexBounds(previous, *beat, next, limits);

    const std::int64_t position = beat->Position;
    if (previous != nullptr) {
        // The earliest free sample is e + 1. With the previous end at 480 and the beat at 500, an
        // onset of -30 would start at 470, so it becomes -19, sample 481.
        const std::int64_t e = ComplexEnd(*previous);
        if (e >= position + beat->POffset)
            beat->POffset = toI16(e - position + 1);
        if (e >= position + beat->QrsOnset)
            beat->QrsOnset = toI16(e - position + 1);
    } else {
        if (position + beat->POffset < 0)
            beat->POffset = toI16(-position);
        if (position + beat->QrsOnset < 0)
            beat->QrsOnset = toI16(-position);
    }

    if (next != nullptr) {
        const std::int64_t s = ComplexStart(*next);
        if (position + beat->QrsEnd >= s)
            beat->QrsEnd = toI16(s - 1 - position);
        if (position + beat->TEnd >= s)
            beat->TEnd = toI16(s - 1 - position);
    } else if (limits.SignalLength > 0) {
        const std::int64_t lastSample = limits.SignalLength - 1;
        if (position + beat->QrsEnd > lastSample)
            beat->QrsEnd = toI16(lastSample - position);
        if (position + beat->TEnd > lastSample)
            beat->TEnd = toI16(lastSample - position);
    }
}

bool ResolveOverlaps(TComplexList& list, const TBoundsLimits& limits)
{
    bool changed = false;
    for (std::int32_t i = 1; i < list.Count(); ++i) {
        TComplex& q = *list[i - 1];
        TComplex& r = *list[i];
        if (ComplexEnd(q) < ComplexStart(r))
            continue;
        // Null neighbours keep both RR values out of this step; only unset points are filled.
        if (ComplexEnd(q) >= r.Position)
            FixComplexBounds(nullptr, q, nullptr, limits);
        if (ComplexEnd(q) >= ComplexStart(r))
            FixComplexBounds(nullptr, r, nullptr, limits);
        // The earlier beat is trimmed first, so the later one is then measured against its new
        // end.
        FixComplexAt(list, i - 1, limits);
        FixComplexAt(list, i, limits);
        changed = true;
    }
    return changed;
}
