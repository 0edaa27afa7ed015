#pragma once

// Heart-rate variability: the time-domain measures, the variation of short rhythmogram stretches
// (ВКРМ) per RR range with its weighted mean (СВВР), the program's criteria of reduced
// variability, and the autoregressive and Fourier spectra of the NN tachogram with its band powers
// and stationarity. A static library linked into the program; this header is its whole interface.
//
// Call order (one analysis period of one or more spans of beats):
//   VRSInit(&params); VRSRun();          start a new analysis with its first span
//   ContinueVRSAnal(&params);            add each further span (as often as needed)
//   VRSGetResponce(&response);           the results of all spans since VRSInit
//   VRSGetCriterium(code); VRSPopCriterium(&storage, code);   asked right after a run
//
// Threading and ownership. User-interface thread, synchronous; there is one analysis state and one
// spectrum state for the process and the entries are not re-entrant. The beat and event lists named by a parameter
// record are read in place during VRSRun and ContinueVRSAnal only, never changed, never kept.
// Callers allocate every record by type (never by a byte count). Nothing throws out of these
// entries; calls out of order answer zeros or -1 and never crash.
//
// Units. Samples are at 250 per second: every interval, deviation and variation below is in
// samples of 4 ms (the callers show it x 4 as milliseconds). Positions are sample indices.
//
// NN intervals. The NN interval of beat n is its Rr field when beats n - 1 and n of the same span
// are both class 'N', 0 < Rr <= 2,500 samples, and no rhythm event of the span meets the stretch
// from beat n - 1's position to beat n's (so supraventricular premature beats, which keep class
// 'N', are left out, and so are pauses, artefacts and signal losses, which lie between their two
// beats), and no atrial fibrillation or flutter episode of the base rhythm (VrsLeavesOut), widened
// by VrsEpisodeMargin on both sides, meets that stretch either: NN intervals are sinus-to-sinus,
// and the irregular ventricular response of an episode, its first interval and its last included,
// is none, nor are the beats around it that the rhythm analysis found too late or left too early
// (the episode itself keeps its place); nor does a segment of a base rhythm that is not the sinus
// node's (VrsNotSinusRhythm: an atrial, junctional or idioventricular rhythm) meet it, from the
// interval into its first beat to the one out of its last. An interval that meets all
// this is a normal-to-normal interval; which of these are NN intervals the beats around each one
// decide, against the sinus cycle (SinusIntervals): a sinus arrhythmia changes the cycle by a
// fifth and more from one beat to the next, an ectopic beat taken for a normal one, a false beat
// and a missed one show in the beats after them. The cycle is the last NN interval; at the start
// of a span and after a loss of signal (an interval beyond the limit or of 0, a null beat entry)
// it is the median of the normal-to-normal interval and those of the next two beats as far as
// they follow it without a gap (the longer of two). Another stretch between two beats (another
// class, an event, an episode) keeps it. "Within a fifth of" a length is differing from it by at
// most a fifth of it; "the next" is the normal-to-normal interval of the beat after:
//   - first, no interval is NN that lies in a stretch of whole ratios of one short cycle
//     (WholeRatioStretches: flutter conducted 2:1 with a 4:1 now and then), nor a pause that no
//     breath makes (BreathlessPauses: longer than both beside it, well above the breath's wave
//     and the cycle around it; a premature P wave not conducted), but for the sinus node's own
//     pauses (one alone within VrsPauseChain intervals, pause events of the rhythm analysis
//     counted, or a group after which the node beats slower);
//   - no interval of an irregular stretch is NN, nor the VrsIrregularMargin intervals on
//     each side of it: a stretch is irregular when, of VrsIrregularDifferences successive
//     differences of normal-to-normal intervals in a row, half or more turn back from the one
//     before by a fifth of the shorter interval or more (fibrillation the rhythm analysis missed
//     or found late zigzags; a sinus arrhythmia goes on the same way for some beats), the rhythm
//     read across the pauses; away from an episode a stretch whose intervals repeat with the
//     breath (RepeatsWithBreath) stays;
//   - then, no interval ends at a beat that shows by the beats around it that it is no sinus
//     beat, nor does the next (an atrial premature beat less than a fifth early, a fusion beat):
//     a beat whose normal-to-normal interval is shorter by a tenth (VrsForeignEarlyDivisor) or more
//     than the one before (than the next, where the one before is no normal-to-normal interval;
//     where its own is none, the next alone goes, when it is longer than the one after by a tenth),
//     whose next is longer than its own, and whose atrial wave or family
//     differs from those of the beats on both sides of it (ShowsNoSinusBeat: the recognition's
//     atrial likeness VrsForeignWave hundredths or more below both, the beat itself not in
//     noise; or a family other than the one both share). Neither the timing nor the wave alone
//     tells it: a sinus arrhythmia shortens the cycle as much, and the wave of a sinus beat reads
//     low at times;
//   - an interval within a fifth of the cycle is NN, and so is one the next is within a fifth of
//     (a change of rate that lasts, up or down), but for a jump: an interval of VrsSinusJumpPercent
//     of the cycle or less and of VrsRecentJumpPercent or less of the shortest of the last
//     VrsRecentNn NN intervals (a supraventricular tachycardia the rhythm analysis did not tell;
//     the sinus node speeds up over beats), until VrsCycleMemory such jumps in a row make the new
//     rate the cycle;
//   - else one shorter than the cycle (an early beat) is left out together with the next (the
//     pause that makes up for the beat, the rest of a cycle split in two, or the next beat of an
//     ectopic run);
//   - else one longer than the cycle is NN when there is a next and it is shorter than one and a
//     half cycles (longer, a beat was missed);
//   - an interval left out keeps the cycle, an NN interval becomes it.
// The first beat of a span has no NN interval (its predecessor is not in the span); a null beat
// entry breaks the intervals around it. Two NN
// intervals are adjacent when they belong to beats n - 1 and n; successive differences are taken
// between adjacent NN intervals only, and nothing joins across the border of two spans.
//
// Time domain (the 1996 Task Force definitions; every value rounded to the nearest sample):
//   SDNN        sample standard deviation of all NN intervals
//   SDANN       sample standard deviation of the means of the segments, 0 with fewer than two
//   SDNN index  mean of the segments' standard deviations (0 for a segment of one interval)
//               Segments are VrsExtra samples long (0 or less: 75,000 = 5 minutes), cut from each
//               span's first beat position; an NN interval belongs to the segment of the position
//               of the beat that ends it; a segment counts when its NN intervals add up to at
//               least half of its length.
//   RMSSD       root mean square of the successive differences
//   SDSD        sample standard deviation of the successive differences
//   NN50, NN100, NN200   successive differences whose magnitude x 4 ms exceeds 50, 100, 200 ms
//               (13, 26, 51 samples or more)
//   NnCountWord the number of NN intervals minus one (-1 when there are none): the callers add 1
//   pNN50       NN50 x 100 / NnCountWord truncated to a whole percent, 0 when the word is below 1
//   MinNn, MaxNn, MeanNn with the positions of the beats that end the first shortest and the
//               first longest interval
//   TriangularIndex  NN intervals / the highest bin of their histogram, bins of 1/128 s
//   IntervalTime, NnTime, EpisodeTime   how much of the spans the analysis used: the samples
//               from each beat to the next (both in the span and not null), those of the NN
//               intervals, and those of the intervals an atrial fibrillation or flutter episode
//               itself met (its margin aside)
//
// Short-segment variation. Each run of adjacent NN intervals is cut into stretches of VrsLength
// intervals from its start; a remainder of at least VrsMinLength intervals is a shorter stretch,
// a smaller one is dropped. The variation of a stretch of L intervals is the sum of the absolute
// differences of its successive intervals, times (VrsLength - 1) / (L - 1). A stretch belongs to
// the RR range of its mean interval: range 0 below the first bound, range k from bound k - 1 up to
// below bound k, the last range from the last bound up. Per range k:
//   Vkrm[k]   mean variation of its stretches        SdVkr[k]  their sample standard deviation
//   RangeNn[k] NN intervals in its stretches         Prs[k]    RangeNn[k] x 100 / sum, truncated
// Entry 16 of each array is over all stretches of all ranges.
//   Svvr = sum over k of RangeNn[k] x Value[k] / 100 x Vkrm[k], over the sum of RangeNn: the
//          variation weighted by the per-range values (hundredths). The profile's built-in values
//          rise as the intervals shorten, so that a weighted variation is on the scale of the
//          last (slowest) range; adapting the values (the program's AdaptVkrWeights) makes every
//          range's weighted variation equal to the last range's.
//
// Criteria of reduced variability. The program's own convention, derived from its built-in
// variation norms for patients of 40 and older (187 and 225 samples), not a published clinical
// norm. They exist only for the two standard range splits below; a run with other bounds has none.
// For range k of a standard split: lower limit = round(18,700 / value k), upper limit =
// round(22,500 / value k) samples, the same for the three periods. Two criteria:
//   (1) Svvr below 187 samples;
//   (2) Vkrm below its lower limit in at least half of the ranges that hold stretches.
// A criterion code is (range count << 16) | period, period 1 night, 2 morning, 3 whole recording.
//
// Spectra (per fragment of beats first .. last, indices into the lists given to
// InitSpectrAnalyzer):
//   InitSpectrAnalyzer(&setup, progress, 0);     copies what the spectra need of the lists
//   GetStationarity(first, last, 0);             asked first by every caller
//   GetBergSpectrum / GetFFTSpectrum(first, last, 0);
//   GetSpectralParams(kind, &report); GetAmpByFreq(kind, f) ...;
//   DestroySpectrum(kind); ... DestroyRRs();
// InitSpectrAnalyzer copies the positions, intervals and classes of the beats with the
// recognition's marks the NN rule reads (VrsAtrialLikenessByte ...), the spans of the events and
// those of the base-rhythm segments that hold no NN interval (VrsLeavesOut, VrsNotSinusRhythm),
// and nothing more: no later call reads the caller's arrays.
//
// Tachogram. The NN intervals of the fragment (the NN rule above, beat n of first + 1 .. last
// after beat n - 1) in seconds at their beats' times; a natural cubic spline through them, which
// bridges the non-NN intervals, resampled at 4 Hz from the first NN beat to the last. A fragment
// is analysable when it spans at least 60 s, holds at least 50 NN intervals, and NN intervals make
// up at least 80 % of its intervals.
//
// Stationarity s = round(100 x max(SD of the four quarters' means, SD of the four quarters' SDs)
// / SD of the whole tachogram), clamped to 0 .. 100, 0 for a tachogram that does not vary; all SDs
// are sample SDs, taken before detrending. The callers show 100 - s. A fragment whose quarters
// differ by s >= 80 is not stationary.
//
// Spectra. After the mean and the linear trend are removed:
//   kind 0 (GetBergSpectrum)  Burg autoregressive model of order 16
//   kind 1 (GetFFTSpectrum)   Welch averaged periodogram: Hann windows of 4 Hz / step points
//                             (4,096 for the step 1/1024), overlapping by half; a shorter tachogram
//                             is zero-padded in one window
// Densities are one-sided, in s²/Hz, on the grid 0, step, 2 x step ... 2 Hz of the set-up step.
// Band powers over VLF 0.003-0.04 Hz, LF 0.04-0.15 Hz, HF 0.15-0.4 Hz (each band from its lower
// bound up to below its upper one): for the Welch spectrum sums of density x step; for the
// autoregressive one the integral of the model's density over the band, since its peaks can be
// far narrower than the grid step and a sum would miss or multiply them. Peak frequencies are the
// grid points of the highest density in each band. Powers are REPORTED IN HUNDREDS OF ms²
// (s² x 10^4): the callers multiply them by 100 to show ms². A sinusoidal modulation of amplitude
// A seconds contributes A²/2 s². The library measures no ULF; the first power is VLF.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "formats/complex.h"
#include "formats/violate.h"

inline constexpr int VrsMaxRanges = 16;
inline constexpr int VrsAllRanges = 16; // the entry of the per-range arrays over all ranges

// A range split with its per-range values (weights in hundredths).
struct TVrsRangeTable
{
    std::int32_t Count = 0;
    std::int32_t Bounds[VrsMaxRanges - 1] = {}; // upper bounds of ranges 0 .. Count - 2, samples
    std::int32_t Values[VrsMaxRanges] = {}; // one per range, hundredths
};

// The two standard splits for which criteria exist; the program's pages, reports and export use
// these, never copies of their own.
inline constexpr TVrsRangeTable StandardRanges3 { 3, { 162, 250 }, { 300, 150, 100 } };
inline constexpr TVrsRangeTable StandardRanges8 { 8, { 143, 162, 181, 200, 218, 237, 256 },
    { 304, 275, 233, 188, 156, 134, 115, 100 } };

// Criteria values (samples).
inline constexpr std::int32_t VrsSvvrCriterion = 187; // criterion (1): Svvr below it
inline constexpr std::int32_t VrsLowerNorm = 18700; // lower limit of range k = round(this / value k)
inline constexpr std::int32_t VrsUpperNorm = 22500; // upper limit of range k = round(this / value k)

inline constexpr std::int32_t VrsMaxNn = 2500; // longest NN interval, samples
// The step of the sinus cycle that the NN rule takes for a steady cycle: 1 / this of it.
inline constexpr std::int32_t VrsMaxNnStepDivisor = 5;
// The successive differences over which the NN rule judges a stretch irregular, and the intervals
// it leaves out on each side of an irregular stretch (SinusIntervals).
inline constexpr std::int32_t VrsIrregularDifferences = 8;
inline constexpr std::int32_t VrsIrregularMargin = 16;
// The intervals before a beat over which the NN rule fits a breathing rhythm (BreathFit), the
// intervals before each that the fit weighs, and how much better than the successive differences
// the fit must foretell the intervals for a breathing rhythm: its errors 1 / this of them or less.
// Over ecgsynth's marked breathing sinus arrhythmia the irregular stretches' errors come to 0.1 -
// 0.5 of the differences, over the stretch of true fibrillation that record 201's rhythm analysis
// left to the NN rule to 0.84.
inline constexpr std::int32_t VrsBreathFit = 16;
inline constexpr int VrsBreathOrder = 3;
inline constexpr std::int32_t VrsBreathDivisor = 2;
// How far beyond a fibrillation or flutter episode's margin (VrsEpisodeMargin) an irregular
// stretch is left out whatever it repeats, in samples.
inline constexpr std::int32_t VrsIrregularReach = 15 * 250;
// A pause no breath makes (BreathlessPauses): an interval longer by 1 / VrsPauseDivisor or more
// than the wave through the two intervals on either side of it foretells, and by 1 /
// VrsPauseCycleDivisor or more than the cycle around it. A non-conducted atrial premature P wave
// 0.3 of the cycle early makes one of about 1.3 cycles, 1.17 at the least where the breath swings
// the cycle by a tenth either way; a breath at four or more beats lies within a seventh of the
// wave, and one that turns every two or three beats, its swing an eighth of the cycle, sets its
// peaks up to 0.2 above the wave and its mean cycle, but not both at once.
inline constexpr std::int32_t VrsPauseDivisor = 5;
inline constexpr std::int32_t VrsPauseCycleDivisor = 5;
// ... or by 1 / VrsPauseSharpDivisor or more than the wave and 1 / VrsPauseSharpCycleDivisor or more
// than the cycle: the fast phase shortens the cycle a coupling of 0.3 adds to, and the one after
// it, but even a breath that turns every two or three beats stays within a quarter of its wave.
inline constexpr std::int32_t VrsPauseSharpDivisor = 4;
inline constexpr std::int32_t VrsPauseSharpCycleDivisor = 8;
// Where the list ends beside a pause (a stretch asked alone), the three intervals on its other side
// stand for both when each lies within 1 / this of the next: a breath moves the cycle so little
// from beat to beat, fibrillation more.
inline constexpr std::int32_t VrsPauseSteadyDivisor = 8;
// Pauses the sinus node makes (BreathlessPauses): those VrsPauseChain intervals apart or nearer
// form a group, kept when the VrsPauseSide intervals after its pauses, added up, are longer by
// 1 / VrsPauseStepDivisor or more than those before them, and by more than twice the drift over
// the VrsPauseSide before those (a pause alone, too, when it lies within the swing of the rhythm
// around it: VrsPauseEnvelope, VrsPauseSwings). A vagal surge slows the node by a tenth and more
// for some beats, at its pause; across the pauses of a premature P wave from one focus, which come
// again within a few beats, the breath moves the cycle either way, and a node slowing of its own
// slows before them as well.
inline constexpr std::int32_t VrsPauseSide = 3;
inline constexpr std::int32_t VrsPauseStepDivisor = 24;
inline constexpr std::int32_t VrsPauseChain = 32;
// A pause alone is the node's when it slows after it, or when it rises above the rhythm of the
// VrsPauseEnvelope intervals on either side by no more than VrsPauseSwings times their spread
// (the rhythm's own intervals: not another pause, nor one with no known interval beside it).
inline constexpr std::int32_t VrsPauseEnvelope = 8;
inline constexpr std::int64_t VrsPauseSwings = 2;
// A focus that fires every second to fifth beat (a bigeminy to a quinquigeminy of premature P
// waves) has its next pause within VrsFocusBeats intervals. A group of VrsFocusPauses pauses or
// more that come that often on the average is a focus's, whatever the cycle does across it: a vagal
// surge pauses the node once or twice, not beat after beat for a minute, and over a long run the
// cycle drifts further than a vagal slowing moves it. And pauses whose list ends (a stretch asked
// alone, a loss of signal) within VrsFocusBeats intervals of them are judged as going on: one is
// not known to be alone, and a few that come that often are a focus's, whose next pause may lie
// beyond.
inline constexpr std::int32_t VrsFocusBeats = 5;
inline constexpr std::size_t VrsFocusPauses = 4;
// Between two pauses of one focus, each within VrsFocusBeats intervals (BreathlessPauses), an
// interval longer by 1 / this than the wave and the cycle about it (than the cycle by 1 / (2 x this)
// where it rises a quarter above the wave), and by a tenth than both beside it however they differ
// (a node slowing or the breath may move the cycle it resumes at by more than the pause's excess),
// is one of the focus's pauses (two such in a row as well, each with a pause found on its other
// side; and the first or last of a run, with two of the focus's pauses in a row on its one side),
// and, found so, counts as found for the next: the breath seldom swings a cycle that much from one
// beat to the next, and at that very place.
inline constexpr std::int32_t VrsPauseInRhythmDivisor = 8;
// Whole ratios of one short cycle (WholeRatioStretches): intervals within 1 / this of the short
// cycle or of twice it, the short ones on both sides of a doubled one within 1 / this of each
// other; doubled intervals that lie VrsWholeRatioReach intervals apart or nearer join, and a
// stretch of two or more of them reaches as far again beyond its first and last.
inline constexpr std::int32_t VrsWholeRatioDivisor = 16;
inline constexpr std::int32_t VrsWholeRatioReach = 48;

// Where the beat recognition leaves its marks of a beat in TComplex::Reserved80 (its header, which
// this library does not include, names them RecogAtrialLikenessByte, RecogFamilyByte and
// RecogNoiseByte; the tests check that they agree): the atrial likeness (0 not known, else 101 +
// 100 x the correlation of the stretch where the beat's P wave lies with the sinus beats'), the
// template family (0 not known, else 1 + the family) and 1 for a beat in noise.
inline constexpr std::size_t VrsAtrialLikenessByte = 0;
inline constexpr std::size_t VrsFamilyByte = 1;
inline constexpr std::size_t VrsNoiseByte = 2;
// ... and which likeness template the atrial likeness was read on (RecogAtrialTemplateByte): 0 not
// known, else 1 + the times the recognition learnt it afresh.
inline constexpr std::size_t VrsAtrialTemplateByte = 3;
// A beat shows no sinus beat by its atrial wave when its likeness lies this many hundredths or
// more below those of both beats beside it.
inline constexpr std::int32_t VrsForeignWave = 40;
// A beat carries the sinus P wave (SinusPEvidence) when its atrial likeness is this many
// hundredths or more, the recognition's own level for the sinus wave, and, where the P-wave
// analysis ran over the beats, its P-wave probability VrsSinusPProbability percent or more: the
// sinus beats of the development records and of ecgsynth's recordings read so on 87-100 % of them
// by likeness and 81-100 % by probability (where a P wave shows at all), the beats of flutter and
// fibrillation on 5-20 % and 1-11 % (but where the flutter's waves taught the likeness template).
inline constexpr std::int32_t VrsSinusWave = 70;
inline constexpr std::int32_t VrsSinusPProbability = 50;
// ... and only when its interval is shorter than the one before by 1 / this of it or more (a sinus
// beat's wave reads low at times, and a sinus arrhythmia shortens the cycle a little beat by beat).
inline constexpr std::int32_t VrsForeignEarlyDivisor = 10;
// An interval of this percentage of the sinus cycle or less is no NN interval even when the next
// keeps its rate: the sinus node does not speed up so from one beat to the next (over the
// development records' annotated NN series a lasting change shortened the cycle to 72 % at the
// most), a supraventricular tachycardia the rhythm analysis did not tell (one that starts after a
// paced beat) starts so.
inline constexpr std::int32_t VrsSinusJumpPercent = 60;
// ... and only when it is also this percentage or less of the shortest of the last VrsRecentNn NN
// intervals: a rate the sinus node kept of late is no jump when it comes back (the end of a 2:1
// block, which halved the rate at once).
inline constexpr std::int32_t VrsRecentJumpPercent = 80;
inline constexpr std::int32_t VrsRecentNn = 32;
// A faster rate left out as such a jump VrsCycleMemory times in a row (its intervals in pairs) is
// the sinus node's after all: the cycle was learnt long before, and the rate moved while other
// beats came. A supraventricular tachycardia that lasts longer enters from then on.
inline constexpr std::int32_t VrsCycleMemory = 16;

// The base-rhythm kinds whose episodes hold no NN interval: atrial fibrillation and flutter.
inline constexpr bool VrsLeavesOut(std::int16_t rhythm)
{
    return rhythm == formats::RhythmAtrialFibrillation || rhythm == formats::RhythmAtrialFlutter;
}
// The base-rhythm kinds that are not the sinus node's and hold no NN interval either, without a
// margin (their beats come as regularly as sinus beats, and the beats beside a segment are told by
// the NN rule's other parts): an atrial rhythm of another focus, a junctional and an
// idioventricular rhythm. The rhythm analysis names the first two only where the P-wave analysis
// has filled the beats. A paced rhythm is not one of them: the sinus beats between paced ones are
// sinus beats, and a supraventricular run among them is told by its jump (VrsSinusJumpPercent).
inline constexpr bool VrsNotSinusRhythm(std::int16_t rhythm)
{
    return rhythm == formats::RhythmAtrial || rhythm == formats::RhythmJunctional
        || rhythm == formats::RhythmIdioventricular;
}
// The margin around every fibrillation or flutter episode that holds no NN interval either, in
// samples. The rhythm analysis finds an episode some seconds after it starts and ends it some
// seconds before it ends (it needs a stretch of beats to tell it); variability needs more certainty
// than the labels do, so the irregular beats it missed at both ends stay out of the NN series
// without the episode itself moving.
inline constexpr std::int32_t VrsEpisodeMargin = 15 * 250;
inline constexpr std::int32_t VrsDefaultSegment = 75000; // SDANN segment when VrsExtra <= 0

// A period whose NN intervals are fewer than VrsMinPeriodNn, or make up less than
// VrsMinPeriodNnPercent per cent of its time from beat to beat (IntervalTime), has too few of them
// to stand for it: a handful of sinus beats among paced, ectopic or fibrillating ones measure
// those beats, not the period. The program shows no time-domain figure of such a period and does
// not judge its criteria of reduced variability; it shows the count and the share left out. The
// same holds for its short-segment variation (ВКРМ, СВВР and its grade): the few stretches such a
// period holds would grade a handful of beats. One rule for every page, report, trend and export.
inline constexpr std::int64_t VrsMinPeriodNn = 100;
inline constexpr std::int64_t VrsMinPeriodNnPercent = 20;
// The share half of the rule alone, for a window too short to hold VrsMinPeriodNn intervals at
// any heart rate (a trend's few minutes).
inline constexpr bool VrsTooLittleNnTime(std::int64_t nnTime, std::int64_t periodTime)
{
    return nnTime * 100 < periodTime * VrsMinPeriodNnPercent;
}
inline constexpr bool VrsTooFewNn(std::int64_t nnIntervals, std::int64_t nnTime, std::int64_t periodTime)
{
    return nnIntervals < VrsMinPeriodNn || VrsTooLittleNnTime(nnTime, periodTime);
}

// The parameter record (the word numbers are those the callers fill). Zero unless given.
struct _vrs_init_struct
{
    std::int32_t RangeBounds[VrsMaxRanges - 1] = {}; // words 0-14: upper bounds of ranges 0 ..
                                                     // RangeCount - 2, samples, ascending
    std::int32_t RangeCount = 0; // word 17: 1-16 (below 1 counts as 1, above 16 as 16)
    std::int32_t VrsMinLength = 0; // word 18: shortest shorter stretch, NN intervals (2 or more;
                                   // less counts as 2; above VrsLength counts as VrsLength)
    std::int32_t VrsLength = 0; // word 19: stretch length, NN intervals (below 2: 33)
    std::int32_t VrsExtra = 0; // word 20: SDANN segment length, samples (0 or less: 75,000)
    std::int32_t RangeValues[VrsMaxRanges] = {}; // words 21-36: per-range values, hundredths
    std::int32_t ComplexCount = 0; // word 38: beats of the span (negative counts as 0)
    std::int32_t EventCount = 0; // word 39: rhythm events from the span's first one to the list's
                                 // end, in start order (negative counts as 0)
    const TComplex* const* Complexes = nullptr; // word 40: the span's first entry of the
                                                // position-sorted beat pointer array
    const TViolate* const* Events = nullptr; // word 41: the first entry of the event pointer array
    const void* Study = nullptr; // word 47: the caller's analysis results; ignored
    const TViolate* Rhythms = nullptr; // the study's base-rhythm segments in start order (all of
                                       // them, whatever the span: the library finds its own)
    std::int32_t RhythmCount = 0; // negative counts as 0
};

// The results of all spans since VRSInit. Intervals in samples.
struct _vrs_responce_struct
{
    std::int32_t Vkrm[VrsMaxRanges + 1] = {}; // words 0-16: mean stretch variation per range
    std::int32_t SdVkr[VrsMaxRanges + 1] = {}; // words 17-33: its sample standard deviation
    std::int32_t RangeNn[VrsMaxRanges + 1] = {}; // words 34-50: NN intervals in the range's stretches
    std::uint8_t Prs[VrsMaxRanges + 1] = {}; // bytes 204-220: whole percent of all stretch intervals
    std::int32_t CallerWord = 0; // word 56: the caller's own (the library never writes it)
    std::int32_t Svvr = 0; // word 57: weighted stretch variation
    std::int32_t Sdnn = 0; // word 58
    std::int32_t Sdann = 0; // word 59
    std::int32_t Rmssd = 0; // word 60
    std::int32_t SdnnIndex = 0; // word 61
    std::int32_t Pnn50 = 0; // word 62: whole percent of NnCountWord
    std::int32_t Nn50 = 0; // word 70: count
    std::int32_t Nn100 = 0; // word 71: count
    std::int32_t Nn200 = 0; // word 72: count
    std::int32_t Sdsd = 0; // word 78
    std::int32_t NnCountWord = 0; // word 79: NN intervals MINUS ONE (-1 none); callers add 1
    std::int32_t MinNn = 0; // word 80
    std::int32_t MaxNn = 0; // word 81
    std::int32_t MeanNn = 0; // word 82
    std::int32_t MaxNnPosition = 0; // word 83: position of the beat ending the longest NN
    std::int32_t MinNnPosition = 0; // word 84: position of the beat ending the shortest NN
    double TriangularIndex = 0; // bytes 348-355
    std::int64_t IntervalTime = 0; // samples from beat to beat over all spans
    std::int64_t NnTime = 0; // samples of the NN intervals
    std::int64_t EpisodeTime = 0; // samples of the intervals a fibrillation or flutter episode met
};

// Criteria limits of the latest standard run (samples) and its percentages.
struct _vrs_criteria_storage
{
    std::int32_t Lower[VrsMaxRanges] = {}; // bytes 0-63: lower limit per range
    std::int32_t Upper[VrsMaxRanges] = {}; // bytes 64-127: upper limit per range
    std::uint8_t Percent[VrsMaxRanges] = {}; // bytes 336-351: Prs of the latest run per range
};

// Starts a new analysis over the record's span (the lists are read by VRSRun). The ranges,
// values and lengths of this record serve every span of the analysis. Returns 0; -1 for a null
// record (then everything is forgotten, the criteria's memory of standard splits too).
int VRSInit(const _vrs_init_struct* params);

// Analyses the span given to VRSInit. Returns 0; -1 when there is no span waiting (no VRSInit,
// or it has been run already), and nothing changes.
int VRSRun();

// Adds the record's span to the current analysis (its lists and counts; the ranges and lengths
// stay those of VRSInit). With no analysis started it acts as VRSInit + VRSRun. Returns 0; -1 for
// a null record.
int ContinueVRSAnal(const _vrs_init_struct* params);

// Fills `response` (CallerWord untouched) with the results of all spans since VRSInit and returns
// the number of NN intervals. Spans without beats give an all-zero response (NnCountWord 0 too);
// with beats but no NN interval NnCountWord is -1. Before any run: zeros, 0. A null pointer: -1.
int VRSGetResponce(_vrs_responce_struct* response);

// How many of the two criteria the current analysis meets (0-2) for `code`; -1 when its range
// count differs from the code's, its bounds are not that count's standard split, it holds no
// stretch, the period is not 1-3, or nothing has run.
int VRSGetCriterium(long code);

// Fills storage->Percent with the current analysis's Prs (zeros before any run), and, when the
// latest analysis started with the code's range count (3 or 8) used that count's standard
// bounds, the limits of that split (0 past the range count); answers 1 then, else 0 with the
// limits untouched. A null storage: 0.
int VRSPopCriterium(_vrs_criteria_storage* storage, long code);

// ---- Spectra ----

inline constexpr int VrsBurgKind = 0; // autoregressive spectrum
inline constexpr int VrsFourierKind = 1; // Welch periodogram
inline constexpr int VrsBurgOrder = 16;
inline constexpr double VrsResampleRate = 4.0; // Hz
inline constexpr double VrsDefaultStep = 1.0 / 1024; // Hz
inline constexpr double VrsMaxFrequency = 2.0; // Hz: the grid ends here (the Nyquist frequency)
inline constexpr double VrsVlfLower = 0.003, VrsLfLower = 0.04, VrsHfLower = 0.15, VrsHfUpper = 0.4; // Hz
inline constexpr int VrsNotStationary = 80; // s from which a fragment is not stationary
inline constexpr double VrsMinFragmentSeconds = 60;
inline constexpr int VrsMinFragmentNn = 50;
inline constexpr int VrsMinNnPercent = 80;

// The spectrum set-up. Zero unless given.
struct _vrs_spectr_init_struct
{
    double Step = 0; // byte 44: grid step, Hz (every caller gives 1/1024; 0 or less means 1/1024,
                     // a step giving a Welch window of other than a power of two points is taken
                     // as the nearest one that does, and at least 1/8192 and at most 1/64)
    const TComplex* const* Complexes = nullptr; // byte 52: the study's beat pointer array
    const TViolate* const* Events = nullptr; // byte 56: the study's single-event pointer array
    std::int32_t ComplexCount = 0; // byte 60
    std::int32_t EventCount = 0; // byte 64
    const TViolate* Rhythms = nullptr; // the study's base-rhythm segments in start order
    std::int32_t RhythmCount = 0;
};

// The band results of one spectrum. Powers in HUNDREDS OF ms² (s² x 10^4); frequencies in Hz.
struct _vrs_spectra_report
{
    double Vlf = 0; // byte 0: VLF power (the reports' "ULF" row shows it)
    double Lf = 0; // byte 8
    double Hf = 0; // byte 16
    double Reserved24[3] = {};
    double LfNorm = 0; // byte 48: 100 x LF / (LF + HF)
    double HfNorm = 0; // byte 56: 100 x HF / (LF + HF)
    double LfHf = 0; // byte 64: LF / HF (0 when HF is 0)
    double Total = 0; // byte 72: VLF + LF + HF
    double VlfPeak = 0; // byte 80: frequency of the highest density in the band
    double LfPeak = 0; // byte 88
    double HfPeak = 0; // byte 96
    double Reserved104 = 0;
    double LfLower = 0; // byte 112: 0.04 (the VLF/LF boundary)
    double HfLower = 0; // byte 120: 0.15 (the LF/HF boundary)
    std::uint8_t Reserved128[12] = {};
};

// Progress of InitSpectrAnalyzer (done, total, cancel); setting cancel gives up the copy.
using TVrsProgress = std::function<void(int done, int total, bool& cancel)>;

// Copies the beats and events of `setup` (any earlier copy and spectra are dropped). The progress
// closure, when given, is called at most every 100 ms (a copy takes far less: it is called once,
// when the copy is done). Returns 0; -1 for a null set-up or a cancelled copy (then nothing is
// kept).
int InitSpectrAnalyzer(const _vrs_spectr_init_struct* setup, const TVrsProgress& progress, long reserved);

// Stationarity s of beats first .. last (0 .. 79); -1 when the fragment is not analysable, not
// stationary, or there is no copy.
int GetStationarity(int first, int last, long reserved);

// The spectrum of beats first .. last, kept until DestroySpectrum of its kind or the next spectrum
// of that kind. 0; -1 exactly when the fragment is not analysable (or there is no copy).
int GetBergSpectrum(int first, int last, long reserved);
int GetFFTSpectrum(int first, int last, long reserved);

// Fills `report` from the kept spectrum of `kind` (every field not named above 0). 0; -1 (and
// a zero report) without a spectrum of that kind or with a null report.
int GetSpectralParams(int kind, _vrs_spectra_report* report);

// The density (s²/Hz) of the kept spectrum of `kind` at `frequency`, interpolated linearly on the
// grid; 0 outside 0 .. 2 Hz or without a spectrum of that kind.
double GetAmpByFreq(int kind, double frequency);

// Frees the spectrum of `kind`; DestroyRRs frees the copy and both spectra.
void DestroySpectrum(int kind);
void DestroyRRs();
