#pragma once

// ST-segment analysis: averages the beats of a study in quanta of eight, measures the ST levels of
// each quantum, picks a reference quantum (the etalon), finds the windows of the baseline and the
// ST segment, scans the quanta against the etalon for ST episodes, and describes a quantum's ST
// segment (character) and its change against the etalon (dynamics). A static library linked into
// the program; this header is its whole interface.
//
// Call order: StInitAnalysis before every build or re-measurement, then StDefineQuant (or
// StUpdateQuant) per quantum, StFindAutoEtalon, StScanIshemia. Every entry returns only when it
// has finished; StScanIshemia reports all episodes through the event function before it returns.
// The parameters and the event function given to StInitAnalysis serve every later call until the
// next StInitAnalysis; the library keeps a copy of the parameters (the signal view included) and
// nothing else between calls. StMakePicture and StCalcBorders read the signal view handed to
// them, never the one of the last StInitAnalysis (which may belong to a study released since).
//
// Units. Samples are at 250 per second; positions and durations are samples; levels, thresholds
// and picture values are ADC units of the signal (100 x 2^(AdcBits - 10) per mV) in the stored
// convention of the study's signal: offset binary and negated, so that a larger value is a lower
// voltage. Hence the displacement Level1 - Level2 is positive for ST elevation and the slope
// Level2 - Level3 positive for a rising segment.
//
// Signal. 250 samples per second, 1 to 3 leads (a fourth channel, when there, is auxiliary and
// not read). Nothing is read outside [0, Samples): a beat whose averaging window leaves the
// signal is not averaged.
//
// Beats. `complexes` points at eight consecutive beat pointers of the study's position-sorted
// beat list (quantum i: entries 8i .. 8i + 7); the library reads them during the call and never
// changes them. Of the eight, beats of class 'N' whose correlation with the quantum's median beat
// is at least StMinCorrelation in every lead or lead combination flagged in
// TStParams::Correlation are averaged (no flag: the class alone decides). They are aligned at
// their positions and averaged from 40 samples before the position to W after it, W = min(471,
// the shortest RR that follows an averaged beat - 30), the last of the eight using its own RR.
//
// Quanta. StDefineQuant fills a zeroed quantum: Position (the first of the eight beats),
// ComplexCount (beats averaged), LongestRun (longest run of consecutive averaged beats),
// ComplexMask bits 0-7 (the averaged beats) and Level1..Level3 per lead, 0 for missing leads:
//   Level1 = mean of the averaged complex over [BaseLeft, BaseRight] (the isoelectric level);
//   Level2 = mean of the 3 samples around m = (StLeft + StRight) / 2 (truncated), the ST point;
//   Level3 = Level2 - (v(StLeft) - v(StRight)), each v a mean of 3 samples, so that the slope
//            Level2 - Level3 is the rise of the segment across the ST window.
// Bits 8-31 of ComplexMask are the library's: the curvature of each lead's segment, v(m) against
// the mean of v(StLeft) and v(StRight), positive when it bows upward, in units of 2^(AdcBits - 10)
// ADC units (0.01 mV), clamped to -64..63, as a 7-bit two's complement number in bits 8-14 (lead
// 1), 15-21 (lead 2) and 22-28 (lead 3), and the tag 101b in bits 29-31 on every quantum this
// library measured. A quantum without the tag (written by other software) has curvature 0 in every
// lead. StUpdateQuant measures a quantum again in place with the current parameters. A quantum
// holds no measurement when ComplexCount is 0 (levels 0).
//
// Borders. With TStParams::AllowMarking and valid TStParams::Borders those borders serve every
// quantum. Otherwise each quantum gets its own, as StCalcBorders gives them: J is the end of the
// QRS on the averaged complex, searched onward from the averaged beats' mean QRS-end offset; the
// isoelectric window is the flattest StBaseWidth-sample stretch of the averaged complex between
// StBaseReach samples (but not before sample StBaseFrom) and StBaseGap samples before the mean QRS
// onset; the ST point S = J +
// StPointAfterJFor(the averaged beats' mean RR), from StPointAfterJ at slow rates down to
// StPointAfterJFast at fast ones; [StLeft, StRight] = [S - StHalfWindow, S + StHalfWindow]. Borders always pass
// TStBorders::Valid(), with BaseLeft >= -40 and StRight inside the averaged complex; StDefaultBorders
// when nothing can be found.
//
// Shapes (characters, dynamics, episodes). For a lead: the displacement D = Level1 - Level2; the
// slope rate = (Level2 - Level3) / ST-window width in mV/s (the window is 2 x StHalfWindow samples
// wide unless the marking borders hold): ascending above StSlopeRate, descending below
// -StSlopeRate, else horizontal; convex when the curvature is at least StCurvature, a trough when
// at most -StCurvature. E and Dp are TStParams' ElevationThreshold and DepressionThreshold (Dp
// negative).
//
// Threading: user-interface thread only; synchronous; not re-entrant; the event function is
// called on the caller's thread. No entry throws.

#include <cstdint>

#include "formats/complex.h"
#include "formats/quantpicture.h"
#include "formats/signalview.h"
#include "formats/stquant.h"

// Windows of the baseline and the ST segment, in samples relative to the beat position. Valid when
// BaseLeft < BaseRight < 0 < StLeft < StRight.
struct TStBorders
{
    std::int32_t BaseLeft = 0;
    std::int32_t BaseRight = 0;
    std::int32_t StLeft = 0;
    std::int32_t StRight = 0;

    bool Valid() const { return BaseLeft < BaseRight && BaseRight < 0 && 0 < StLeft && StLeft < StRight; }
    bool operator==(const TStBorders&) const = default;
};

// Cross-correlation checks of the beats of a quantum, in this order.
enum TStCorrelation : int
{
    StCorrLead1 = 0,
    StCorrLead2,
    StCorrLead3,
    StCorrLeads12,
    StCorrLeads13,
    StCorrLeads23,
    StCorrLeads123,
    StCorrCount
};

struct TStParams
{
    std::int32_t RecogVersion = 0; // version of the beat-recognition library; ignored
    TSignalView Signal; // the study's signal, read in place during the calls that follow
    std::int32_t ElevationThreshold = 0; // E: ADC units, positive
    std::int32_t DepressionThreshold = 0; // Dp: ADC units, negative
    std::int32_t BrowseDepth = 16; // N: quanta looked at by StBrowseDepth, 1..64
    bool Correlation[StCorrCount] = {}; // beats are checked by correlation in these leads
    bool AllowMarking = false; // manual or J-point marking: the borders below hold
    TStBorders Borders;
};

// An event of the scan. Only Kind 0 (an ST episode) is defined.
struct TStEvent
{
    std::uint8_t Kind = 0;
    std::int32_t Lead = 0; // 0-based
    std::int32_t Start = 0; // sample: position of the first deviated quantum
    std::int32_t Duration = 0; // samples: last deviated quantum's position - Start + 1
    std::int32_t Type = 0; // StEpisode... below
    std::int32_t MaxPosition = 0; // position of the quantum with the largest displacement difference
    std::int32_t MaxDeviation = 0; // that difference against the etalon, signed ADC units
};

// Episode types (TStEvent::Type), also the ST page's kinds 1-4.
inline constexpr std::int32_t StEpisodeIschaemicElevation = 1;
inline constexpr std::int32_t StEpisodeSignificantElevation = 2;
inline constexpr std::int32_t StEpisodeIschaemicDepression = 3;
inline constexpr std::int32_t StEpisodeSignificantDepression = 4;

// The four counts of StBrowseDepth, in the order the pair view's four per-lead arrays take them.
struct TStDeflex
{
    std::int32_t IschaemicElevation = 0;
    std::int32_t SignificantElevation = 0;
    std::int32_t IschaemicDepression = 0;
    std::int32_t SignificantDepression = 0;
};
static_assert(sizeof(TStDeflex) == 16);

using TStEventFunc = void (*)(void* object, const TStEvent* event);

// ---- Constants of the measurement (tuned on synthetic recordings with known ST levels) --------

// Averaged beats must correlate at least this much with the quantum's median beat.
inline constexpr double StMinCorrelation = 0.90;
// The picture's reference point: the beat position lies this many samples into the picture.
inline constexpr std::int32_t StReferenceSample = TQuantPicture::ReferenceSample;
// ST point after J: 80 ms at a mean RR of StSlowRr samples or more (75/min and slower), 60 ms at
// StFastRr or less (125/min and faster), in between in proportion (rounded). A single step at
// 100/min moved the point by 20 ms whenever the rate crossed it, which the T wave's upstroke at
// such rates turned into false episodes of 0.1 mV against an etalon measured on the other side.
inline constexpr std::int32_t StPointAfterJ = 20;
inline constexpr std::int32_t StPointAfterJFast = 15;
inline constexpr std::int32_t StSlowRr = 200;
inline constexpr std::int32_t StFastRr = 120;

// Samples from J to the ST point for a mean RR (samples; 0 when unknown: the slow rate's).
std::int32_t StPointAfterJFor(double meanRr);
// Half width of the ST window around the ST point (20 ms).
inline constexpr std::int32_t StHalfWindow = 5;
// The isoelectric window: StBaseWidth samples (16 ms), searched from StBaseReach samples before
// the QRS onset (never before StBaseFrom) to StBaseGap samples before it. The reach stays short of
// the P wave's apex: with a short PR interval the rounded apex is flatter than the P wave's tail
// and a longer search takes it for the isoelectric line.
inline constexpr std::int32_t StBaseWidth = 4;
inline constexpr std::int32_t StBaseFrom = -40;
inline constexpr std::int32_t StBaseReach = 15;
inline constexpr std::int32_t StBaseGap = 2;
// Beat offsets used when the beats carry none: QRS onset -48 ms, QRS end +60 ms.
inline constexpr std::int32_t StDefaultQrsOnset = -12;
inline constexpr std::int32_t StDefaultQrsEnd = 15;
// J search on the averaged complex: from the mean QRS end up to StJSearchAhead samples after it,
// the first sample where the summed slope of the leads has fallen to StJFlatShare of the QRS's
// steepest (a QRS end marked too early moves on to where the QRS's slopes end).
inline constexpr std::int32_t StJSearchAhead = 8;
inline constexpr double StJFlatShare = 0.15;
// Shape classes: slope rate in mV/s, curvature in mV.
inline constexpr double StSlopeRate = 1.0;
inline constexpr double StCurvature = 0.05;
// Episodes: runs of deviated quanta less than 60 s apart join; an episode is kept when its first
// and last deviated quanta lie at least 50 s apart (the last quantum's beats reach another 6 to
// 10 s, so that is about a minute of deviation).
inline constexpr std::int32_t StEpisodeJoin = 15000;
inline constexpr std::int32_t StEpisodeMinSpan = 12500;
// A quantum deviates (scan and browse depth) when its displacement difference comes within this
// margin of E or Dp: the averaged displacement of a quantum scatters by about 0.01 mV, so that a
// change of exactly the threshold would otherwise deviate in only half of its quanta and break
// into pieces. The character and dynamics codes use E and Dp as they are.
inline constexpr double StDeviationMarginMv = 0.02;
// The automatic etalon is looked for in the first 30 minutes after the first quantum.
inline constexpr std::int32_t StEtalonSearch = 30 * 60 * 250;
// The borders when nothing can be found.
inline constexpr TStBorders StDefaultBorders { -30, -26, 30, 40 };
// Curvature in ComplexMask: 7 bits per lead from bit 8, tag 101b in bits 29-31.
inline constexpr int StCurvatureShift = 8;
inline constexpr int StCurvatureBits = 7;
inline constexpr std::uint32_t StMeasuredTag = 0b101u << 29;
inline constexpr std::uint32_t StTagMask = 0b111u << 29;

// Curvature of a lead (0.01 mV, -64..63) as the quantum's mask word holds it; 0 for a quantum
// without the tag or a lead outside 0..2.
std::int32_t StQuantCurvature(const TStQuant& quant, int lead);

// The entries as the program calls them. A table of them lets the program run without the library
// (no table: no ST analysis) and lets tests put scripted entries in its place.
struct TSegmonApi
{
    // Copies the parameters and keeps the event function (with its object) for the calls that
    // follow. A null `params` leaves the earlier parameters.
    void (*StInitAnalysis)(const TStParams* params, TStEventFunc onEvent, void* object) = nullptr;
    // Measures a new quantum from eight beats over the signal of the parameters.
    void (*StDefineQuant)(TComplex* const* complexes, TStQuant* quant) = nullptr;
    // Measures a quantum again in place (as StDefineQuant; the current borders and thresholds).
    void (*StUpdateQuant)(TComplex* const* complexes, TStQuant* quant) = nullptr;
    // Index into `quanta` of the automatic etalon: among the quanta with a LongestRun of at least
    // formats::StEtalonMinRun within StEtalonSearch samples after the first quantum (else in the
    // whole list), the one nearest (summed absolute differences over the leads) to their per-lead
    // median displacement and slope, the earliest on ties; -1 when no quantum has such a run.
    std::int32_t (*StFindAutoEtalon)(TStQuant* const* quanta, std::int32_t count) = nullptr;
    // Reports every ST episode of the quanta against the etalon through the event function, in
    // order of start. A quantum is deviated in a lead when its displacement minus the etalon's is
    // at least E (elevated) or at most Dp (depressed), less StDeviationMarginMv; elevation is ischaemic unless the
    // quantum's segment ascends, depression is ischaemic when it is horizontal or descends, otherwise the deviation is
    // significant. Per lead and direction, runs of deviated quanta (quanta holding no measurement are skipped: they
    // neither start, extend nor end a run) less than StEpisodeJoin apart (last to first position) join into one
    // episode, kept when its first and last deviated quanta lie at least StEpisodeMinSpan apart; ischaemic when at
    // least half its deviated quanta are. Start, Duration, MaxPosition and MaxDeviation as TStEvent says.
    void (*StScanIshemia)(const TStQuant* etalon, TStQuant* const* quanta, std::int32_t count) = nullptr;
    // Fills the four borders from a quantum (its averaged beats, bits 0-7 of the mask) and its
    // eight beats over the given signal, whatever TStParams::AllowMarking says.
    void (*StCalcBorders)(
        TComplex* const* complexes, const TStQuant* quant, TStBorders* borders, const TSignalView* signal)
        = nullptr;
    // Fills a zeroed picture with the average of the beats in the quantum's mask (bits 0-7) over
    // the given signal: Origin = 40, Count = 40 + W, each lead's samples = averaged value - the
    // quantum's Level1 of that lead (held to 16 bits), 0 for missing leads; Count 0 for an empty
    // mask or when no beat lies inside the signal.
    void (*StMakePicture)(
        TComplex* const* complexes, const TStQuant* quant, TQuantPicture* picture, const TSignalView* signal)
        = nullptr;
    // The ST character of a lead, each group tested in this order: D >= E: convex 11, ascending
    // 10, descending 12, else 9; D <= Dp: trough 7, descending 6, ascending 8, else 5; otherwise
    // ascending 2, descending 3, else 1; 4 when the quantum holds no averaged beat or the lead is
    // missing.
    std::int32_t (*StCalcCharacters)(const TStQuant* quant, std::int32_t lead) = nullptr;
    // The ST dynamics of a lead: the character's rules on the differences quantum minus etalon
    // (displacement, slope rate, curvature), but inside the thresholds 2 when the slope rate rose
    // by more than StSlopeRate, 3 when it fell by more, else 1; 4 when the quantum holds no
    // averaged beat or the lead is missing. The zero etalon (all levels 0) compares against zero.
    std::int32_t (*StCalcDynamics)(const TStQuant* etalon, const TStQuant* quant, std::int32_t lead) = nullptr;
    // Over quanta[0] .. quanta[N - 1] (N = TStParams::BrowseDepth; the caller makes sure they
    // exist; null entries are skipped) the numbers of deviated quanta of the lead that are
    // ischaemic elevation, significant elevation, ischaemic depression, significant depression,
    // each 0..N.
    void (*StBrowseDepth)(const TStQuant* etalon, TStQuant* const* quanta, TStDeflex* counts, std::int32_t lead)
        = nullptr;
};

// The linked library's entries.
const TSegmonApi& SegmonApi();
