#pragma once

// Rhythm analysis: turns a study's beat list into rhythm events (extrasystoles, couplets, runs,
// pauses, escape beats, ectopic rhythms, parasystole) and base-rhythm segments (sinus rhythm and
// its kinds, atrial fibrillation and flutter, paced rhythm ...). A static library linked into the
// program; this header is its whole interface.
//
// Call order (one run):
//   RhythmInitAnalysis(callback, &params);
//   RhythmRunAnalysis(complexes, count, &params);
// The callback and the parameters given to RhythmInitAnalysis serve every later run until the next
// RhythmInitAnalysis; the library keeps a copy of both. The beats and the corrections are read
// during the run only and never changed.
//
// Units. Samples are at 250 per second (4 ms each); every time and interval below is in samples.
//
// Input. Of the beats the analysis reads Position, the extent offsets (POffset, QrsOnset, QrsEnd,
// TEnd), Class, the atrial likeness and the mark of a beat in noise that the beat recognition
// leaves in bytes of Reserved80 (recog.h; zero: not known) and, when the P-wave analysis has filled
// them, POffset, PConfidence and PWave.
// RR is taken from the positions, not from the Rr field. Beats of class 'A' (artefact) are marks,
// not beats: no interval is measured across one. 'N' is a supraventricular beat (sinus or ectopic:
// this analysis tells which), 'V' ventricular, 'P' paced, 'U' undetermined, 'F' fusion; any other
// letter counts as 'U'. The list should be in position order (the program sorts it); a
// list that is not is put in order on a copy, and a second beat at the same position is ignored.
//
// What is reported (kind 0, one event per record):
//   256 ventricular extrasystole      an isolated ventricular beat, over its own beat
//   257 ventricular couplet           two ventricular beats in a row
//   258 ventricular tachycardia run   three or more ventricular beats in a row at 100 per minute
//                                     or faster
//   261 supraventricular extrasystole an isolated supraventricular premature beat, over its own
//                                     beat
//   262 supraventricular couplet      two in a row
//   263 supraventricular tachycardia  three or more in a row at 100 per minute or faster
//   273 mixed couplet, 274 mixed run  ventricular and supraventricular premature beats in a row
//   268 ectopic rhythm                three or more ectopic beats in a row slower than 100 per
//                                     minute (idioventricular or accelerated ectopic rhythm)
//   267 escape beat                   an isolated ventricular beat ending an interval at least a
//                                     tenth longer than the sinus cycle (or, with no sinus cycle
//                                     known, longer than MaxPreEctopic)
//   270 parasystole                   an isolated ventricular beat of a focus that fires on its
//                                     own clock: eight or more such beats in a row whose
//                                     interectopic intervals lie on whole multiples (at least two
//                                     different ones) of one cycle of 600 ms or more, while their
//                                     coupling to the beat before wanders by a fifth or more;
//                                     each is one event over its own beat, in place of 256
//   266 pause                         an interval of at least MinPause and at most MaxPause,
//                                     with no artefact mark inside, that is also one and a half
//                                     times the median of the 8 intervals before it (a steady
//                                     slow rhythm is a bradycardia, not a string of pauses); the
//                                     compensatory pause of a ventricular extrasystole is not a
//                                     pause unless the two intervals around that beat exceed two
//                                     sinus cycles by a tenth (a late ventricular beat, which
//                                     escapes, has none). Beside a stretch the recognition
//                                     refused (right before or after the interval, two or more
//                                     artefact marks in a row or no beat for longer than
//                                     MaxPause), as in ventricular flutter or noise, an interval
//                                     of pause length is unreadable signal rather than a pause:
//                                     it is neither a pause nor one of the 8 intervals
// An isolated ventricular beat whose interval is longer than MaxPreEctopic but not late against
// the sinus cycle is neither an extrasystole nor an escape beat and is not reported. A gap (an
// interval longer than MaxPause), an artefact mark or a pause ends a sequence of ectopic beats.
// A beat event spans its beats' extents: from the first beat's start (position + the smaller of
// POffset, QrsOnset and 0) to the last beat's end (position + TEnd, else + QrsEnd, else the
// position), clamped so that the events of neighbouring beats never overlap. A pause is reported
// as { position of the beat before it, position of the beat after it - 1, 266 }: its start lies
// inside the beat before the pause and its length (end - start + 1) is the interval, so it passes
// the program's pause test for this version, which then re-spans it to the gap between the two
// beats; after that no two events overlap. Group events (bigeminy, trigeminy, quadrigeminy),
// tachycardia and bradycardia are left to the program, which derives them from the beats and the
// events above; 269 is never reported.
//
// Supraventricular premature beats. The sinus cycle is the median of the last 8 sinus intervals
// (both beats 'N', neither premature, shorter than MinPause), together with half the span between
// the sinus beats around an isolated ventricular beat (a ventricular extrasystole leaves the sinus
// node alone, so a bigeminy still tells the cycle); it is trusted once 4 are known, while they
// agree within 40 % and while the last of them is at most 10 s old. An 'N' beat that follows an 'N'
// beat is early when its interval is below 90 % of the cycle, below 90 % of the interval before it
// when that one is a sinus interval, and at most MaxPreEctopic; one that follows an isolated
// ventricular extrasystole is early when its interval is below 90 % of the cycle and the span
// from the sinus beat before the extrasystole lies between 120 % and 180 % of it (the sinus node
// would come a cycle after the extrasystole or two after that beat; an interpolated extrasystole
// leaves about one), premature only with an early beat after it. Early beats in a row are judged
// together: they are premature when the cycle after them is longer than their last interval by at
// least a fifth of the sinus cycle (the sinus node was reset), or, for one or two of them followed
// by a ventricular, paced or fusion beat, when the first came 20 % early, or, for three or more
// whose first interval is also below 90 % of a sinus interval just before it, when they come at
// 75 % of the sinus cycle or faster on average (a tachycardia of its own: after a run the sinus
// node comes back at no telling rate, so its end needs no return cycle); and only when fewer than
// half of them have a QRS more than 20 ms wider than the sinus beats' (a wider early beat is
// aberrant or ventricular; one or two in a longer run are aberrant conduction within it).
// The atrial likeness adds what the timing alone misses. Where the sinus beats' atrial waves are
// told reliably (of the last 16 sinus beats that carry the likeness, at least 8, three quarters of
// them correlating at 0.7 or more with the sinus template), a beat whose wave differs (correlation
// 0.3 below the sinus beats' median, or 0.25 below their lower quartile: another focus, no P wave,
// or a P wave on the T wave) is early when its interval is below 96 % of the cycle, whatever the
// interval before it; it is premature when the cycle after it is longer than its own by a tenth of
// the sinus cycle, or, before a ventricular, paced or fusion beat, when it came 10 % early. The
// wave of a beat the recognition found in noise, which may blur a sinus P wave, differs in nothing
// (the beat is judged by its timing) and is not one of the sinus beats' likenesses. Where noise
// hides the P waves the sinus cycle of the clean signal before stands: it goes stale only in clean
// signal, the waves of beats in noise neither tell nor deny that the waves tell the sinus beats, a
// wave read in noise is no sinus node taking over, and an interval in noise across the
// recognition's artefact marks (the noise's own peaks) still times the beat. A beat in noise is
// early only below 80 % of the cycle, and one below 90 % is no beat of a rhythm without the sinus
// wave (whose end the sinus node's return would be); the width of a beat in noise is judged
// against the beats in noise that come on time; a run that starts in noise is premature only by the cycle after it,
// longer than its last interval by a fifth of the cycle, not by its quick rate alone (a quick
// rhythm whose waves the noise hides may as well be the sinus node at a new rate). A beat whose
// wave is told neither way (in a quick phase its P wave rides on the T wave before it) is not early
// when its interval is at least 75 % of the one before and above 75 % of the cycle, and either the
// beat after it carries a wave at 0.7 or more at an interval within 10 % of its own (an atrial
// premature beat resets the node, whose next beat comes a whole cycle later), or its own wave
// correlates at 0.7 or more and the beat after it comes a tenth sooner (the premature beat is that
// one). Where the waves tell the sinus beats (a quarter of the last 16 supraventricular beats at
// 0.7 or more), only intervals that end on a beat with the sinus wave (0.7 or more) are sinus
// intervals, and so is the interval after an early beat with another wave when it lies within 80 %
// to 125 % of the cycle (the sinus node was reset): atrial extrasystoles may then outnumber the
// sinus beats; where those sinus intervals spread beyond 40 %, the cycle is their lower quartile,
// and three or more early beats in a row are premature only when they come at 90 % of the shortest
// of them or faster on average (in a fibrillation too short to be named, waves like the sinus one
// by chance end short and long intervals alike), else they are neither premature nor sinus
// intervals. Early beats in a row of three or more that go slower than 75 % of the cycle end before
// a beat that comes a quarter sooner than their mean interval: that beat is judged on its own. A
// beat whose wave correlates at 0.7 or more after 8 or more beats without it that set the rhythm (a
// junctional or low atrial rhythm), or 0.4 above the sinus beats' median likeness, is the sinus
// node taking over again: it is not early, the cycle is learnt anew from it, and it ends a row of
// early beats (noise may blur the waves of the first beats back). A run of three or more premature
// beats that one beat of another kind interrupts goes on after it against the same cycle (the beat
// after the interruption starts it again when it is 10 % early), however long it lasts. Premature
// beats are not looked for where the base rhythm is atrial fibrillation or flutter, an
// idioventricular, irregular or paced rhythm; there the sinus cycle is forgotten, to be learnt
// again from the sinus rhythm that follows. Nor are they at the irregular onset and end of a
// fibrillation or flutter segment, which the windows below find some blocks late: before it back to
// the last beat that ends a steady sinus rhythm, after it up to the first that starts one (four
// cycles within 15 % of each other, none ending on a beat whose atrial wave correlates negatively
// with the sinus one, and next to a flutter not all on multiples of its atrial cycle), at most 40
// beats each side.
//
// Base-rhythm segments (kind 1, record { start, end, kind }): contiguous over the beats, each
// from its first beat's start to the sample before the next segment's first beat (the last one to
// its last beat's end); a gap between beats longer than MaxPause ends a segment. The beats are
// judged in blocks of 8 over windows of 32 beats:
//   12 paced rhythm                   half the beats paced
//   9 idioventricular rhythm          half the intervals between two ventricular beats, slower
//                                     than 100 per minute; 13 (other) when faster (a sustained
//                                     ventricular tachycardia)
//   10 regular, 11 irregular rhythm   half the beats of undetermined origin ('U', 'F')
//   7 atrial fibrillation             the intervals between supraventricular beats (with half
//                                     the span across an isolated ventricular extrasystole, or
//                                     across an undetermined beat in noise)
//                                     irregular (the smallest, over lags of 1 to 3 beats, of
//                                     their median difference above 7 % of their mean), turning
//                                     as often as a random sequence and uncorrelated at lags 1 to
//                                     4, without an atrial wave like the sinus one before nine
//                                     beats in ten (nor before a quarter of them, whose interval
//                                     is then at least 25 % longer than before the others and
//                                     steady, its middle half within 10 % of its median, or, with
//                                     the wave clear (their median likeness 0.9 or more), its
//                                     lower quartile above the others' upper one: frequent atrial
//                                     extrasystoles), in at least 60 % of the windows over a
//                                     minute and a half, for at least half a minute
//   8 atrial flutter                  such a stretch whose intervals fall on whole multiples
//                                     (2 to 8) of one atrial cycle of 160-280 ms; its windows
//                                     may also be regular, the block changing in steps (two
//                                     multiples, each for a tenth of the window), without the
//                                     sinus wave before the beats, or with it when the steps
//                                     are of 4:1 at most and conduct 2:1 at times, or the wave
//                                     comes before nine beats in ten
//   1 sinus tachycardia, 2 sinus bradycardia   the median sinus interval at 100 per minute or
//                                     faster, or slower than 60 per minute
//   3 sinus arrhythmia                sinus intervals of a window spreading (10th to 90th
//                                     percentile) over more than 160 ms and more than 15 %
//   0 sinus rhythm                    the rest
//   with P waves in the beats (the P-wave analysis filled at least 30 % of the 'N' beats):
//   5 junctional rhythm (fewer than a fifth of the beats with a P wave, regular, slower than 100
//   per minute), 6 wandering pacemaker (P waves of both polarities, each in a quarter of the
//   beats or more, or a PQ varying over more than 40 ms), 4 atrial rhythm (P waves of the
//   opposite polarity to the recording's usual one in 60 % of the beats or more).
// A change of sinus kind lasting fewer than 3 blocks takes the kind before it. An atrial
// fibrillation or flutter segment, found by windows that lag the arrhythmia, also takes in the
// beats of its irregular onset and end as the premature beats above leave them out, but at most
// 24 beats on each side (further out, irregular beats beside an episode are as often ectopy).
// The user's corrections win over the analysis: over each correction's stretch [Start, End] the
// segment is the correction as given (kind 14: no segment there), the automatic segments are cut
// around it, and the corrected kind also decides whether premature beats are looked for there
// (kind 14 leaves that to the analysis). Corrections of other kinds, or ending before they start,
// are ignored; one that starts inside an earlier one starts after it.
//
// Order: events and segments are reported merged in start order.
//
// Progress: kind 2 events with only Reached meaningful (the program ignores the kind), once per
// 4,096 beats of each pass (a fraction of a millisecond of work). Reached grows over the run from
// the first beat's position to the last one's, also through the reports.
// Errors: kind 4 once, when the run cannot be done (a null beat array with beats, a negative
// count, no memory); the run then ends. Without a callback a run is refused quietly.
//
// Threading. One run at a time, on the caller's thread; the callback is called on that thread from
// inside RhythmRunAnalysis. RhythmAbortAnalysis may be called from the callback or any other
// thread. Nothing throws out of these entries.
//
// Determinism and cost. The same beats and parameters give the same reports on every machine:
// integer arithmetic on samples, the few floating-point sums in a fixed order without contraction,
// no clock, no thread timing. Time and memory are linear in the number of beats (a day of about
// 100,000 beats takes some 50 ms).

#include <cstdint>
#include <functional>

#include "formats/complex.h"
#include "formats/violate.h"

// The fixed version this library reports. Version 2: pauses are reported as above and base-rhythm
// changes reach later runs through the corrections only.
inline constexpr std::int32_t RhythmVersion = 2;

// Event kinds given to the callback.
inline constexpr std::uint8_t RhythmEventViolate = 0; // Record is a rhythm event
inline constexpr std::uint8_t RhythmEventBaseRhythm = 1; // Record is a base-rhythm segment
inline constexpr std::uint8_t RhythmEventProgress = 2; // only Reached is meaningful
inline constexpr std::uint8_t RhythmEventError = 4; // the run cannot be done

// A base-rhythm segment or correction: { Start, End (inclusive), Type = base-rhythm kind }.
using TRhythmSegment = TViolate;

struct TRhythmEvent
{
    std::uint8_t Kind = 0;
    std::int32_t Reached = 0; // the sample the analysis has reached
    TViolate Record; // kind 0: the event; kind 1: the segment (Type = base-rhythm kind 0-13)
};

// What a run is told. The first three values are the rhythm values of the current analysis
// profile, in profile order.
struct TRhythmParams
{
    std::int32_t MinPause = 0; // shortest pause, samples; 0 = not set (350 is used)
    std::int32_t MaxPause = 0; // longest pause, the longest interval counted as one between beats
                               // rather than a gap in the signal, samples; 0 = not set (2,500 used)
    std::int32_t MaxPreEctopic = 0; // longest interval before an extrasystole, samples;
                                    // 0 or negative = no limit
    const TRhythmSegment* const* Corrections = nullptr; // the user's base-rhythm corrections,
                                                        // read during the run only
    std::int32_t CorrectionCount = 0;
    std::int32_t PacingGroup = 0; // 0 none, 1 atrial, 2 ventricular, 3 dual-chamber, -1 other;
                                  // accepted: paced rhythm is told from the beats' class 'P'
    std::uint8_t Reserved[28] = {}; // zero
};

// The callback; the event and its record are valid during the call only.
using TRhythmCallback = std::function<void(TRhythmEvent* event)>;

// Prepares the next runs: keeps a copy of the callback and of the parameters (the corrections
// are read through their pointer during each run). A null `params` stands for default parameters
// (all zero).
void RhythmInitAnalysis(const TRhythmCallback& callback, const TRhythmParams* params);

// Runs the analysis of `count` beats (null entries are skipped), synchronously, reporting through
// the callback. `params`, when given, replaces the parameters of RhythmInitAnalysis for
// this run. Returns 0 when the analysis ran to its end, 1 when RhythmAbortAnalysis stopped it
// (what was reported before stays valid), -1 when the run could not be done (kind 4 was sent when
// there is a callback). Fewer than two beats give no reports and return 0.
std::int32_t RhythmRunAnalysis(const TComplex* const* complexes, std::int32_t count, const TRhythmParams* params);

// Asks the running analysis to stop; it returns at its next check (every few thousand beats).
// No effect when nothing runs.
void RhythmAbortAnalysis();

// The version of this library: RhythmVersion.
std::int32_t RhythmModuleVersion();
