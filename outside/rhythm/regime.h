#pragma once

#include <cstdint>
#include <vector>

#include "formats/violate.h"
#include "outside/rhythm/beats.h"
#include "outside/rhythm/pacer.h"

namespace rhythm {

// The automatic base rhythm of every beat (a base-rhythm kind 0-13).
//
// The beats are taken in blocks of 8, each judged over a window of 32 beats around it:
//  - paced, ventricular or undetermined beats making up half the window give a paced rhythm, an
//    idioventricular rhythm (or, at 100 per minute or faster, another rhythm) or a regular or
//    irregular rhythm of undetermined origin;
//  - otherwise the conducted intervals (between two supraventricular beats, and half the span
//    across an isolated ventricular extrasystole, which a sinus node keeps at two of its cycles,
//    or across an undetermined beat in noise, which noise may have made of one) decide. Their
//    irregularity is the smallest, over lags of 1, 2 and 3 beats, of the median
//    difference between intervals that many beats apart, relative to their mean: sinus rhythm,
//    sinus arrhythmia and the regular patterns of extrasystoles (bigeminy, trigeminy) stay low at
//    one of the lags, atrial fibrillation does not. A window is fibrillation-like when that
//    irregularity is above 7 %, its intervals turn (rise then fall, or fall then rise) as often as
//    a random sequence does and they are uncorrelated at lags 1 to 4; a breathing sinus
//    arrhythmia is neither. Nor is a window where nine tenths of the supraventricular beats carry
//    an atrial wave like the sinus one (the recognition's atrial likeness at 0.7 or more):
//    fibrillating atria make no P wave. A block fibrillates when at least 60 % of the judged
//    windows within 8 blocks on either side (about a minute and a half) are fibrillation-like, so that a burst of
//    ectopy does not make a fibrillation. A fibrillating stretch of at least half a minute is
//    atrial fibrillation, or atrial flutter when its intervals fall on whole multiples (2 to 8) of
//    one atrial cycle of 160-280 ms; a shorter one is judged as an organised rhythm. Intervals
//    whose multiples alternate short-long from beat to beat are a bigeminy's coupling and
//    return cycle, which may fall near multiples of half or a third of the coupling, and make no
//    flutter: a flutter's block changes at random;
//  - the rest is a sinus rhythm, named by the median sinus interval and its spread (in a window
//    with too few conducted intervals, such as a bigeminy, the compensated cycles count too), or,
//    when the beats carry P waves, an atrial or junctional rhythm or a wandering pacemaker.
// Returns false when the pacer stopped the run.
bool FindBaseRhythm(const std::vector<Beat>& beats, Pacer& pacer, std::vector<std::int16_t>& kinds);

// The base rhythm premature beats are judged by: `kinds` (with the user's corrections) where each
// atrial fibrillation or flutter stretch also takes the beats of its irregular onset and end. The
// stretches are judged over windows of beats and so begin some blocks after the arrhythmia's first
// beat and end some before its last; the beats between, judged against the sinus cycle from before,
// would read as runs of premature beats. Before each stretch, back to the last beat that ends a
// steady sinus rhythm, and after it, up to the first beat that starts one, the beats of an
// organised supraventricular kind take the stretch's kind, at most `reach` beats (five blocks
// unless told) on each side. A steady sinus rhythm is four cycles within 15 % of each other, each
// an interval between two supraventricular beats or half the span across an isolated ventricular
// extrasystole, none ending on a beat whose atrial wave correlates negatively with the usual one,
// and, next to a flutter, not all on multiples (2 to 4) of its atrial cycle. A beat inside one of
// the user's corrections keeps the kind the user gave. With `byWaves`, four cycles within 15 % are
// a steady sinus rhythm only when at least half of the beats that end them, where their atrial
// waves are told, carry the sinus wave: a slow fibrillation's intervals fall that close now and
// then, and the beats among them would read as premature ones. The waves tell this only in a
// recording where at least half of the supraventricular beats outside fibrillation and flutter,
// where told, carry the sinus wave (elsewhere the recognition's template fits its P waves badly).
void WidenFibrillation(const std::vector<Beat>& beats, const std::vector<TViolate>& corrections,
    std::vector<std::int16_t>& kinds, std::size_t reach = 40, bool byWaves = false);

// How far the reported fibrillation and flutter segments reach past the stretches the windows
// find (WidenFibrillation): the three blocks the vote over the windows may lag behind the
// arrhythmia.
inline constexpr std::size_t ReportedBorderBeats = 24;

} // namespace rhythm
