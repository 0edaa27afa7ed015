/*
 * Turns a stored signal into beats, rhythm events and base-rhythm segments, and then into the
 * labels and time spans that scoring compares with a reference. Analyse runs the recognition and
 * passes its beats to AnalyseRhythm, which can also be called alone with beats from elsewhere.
 * BeatLabels, ScoredBeats and the span functions only read the finished Analysis. Its positions
 * stay at kSamplesPerSecond, and AtRate converts them at the moment a result for another rate is
 * built.
 */
#include "analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "outside/recog/recog.h"
#include "outside/rhythm/rhythm.h"
#include "tests/support/recogsections.h"
#include "tests/support/rhythmrun.h"

namespace ecgeval {
namespace {

constexpr int AtrialFibrillation = 7; // base-rhythm kinds
constexpr int AtrialFlutter = 8;

// Runs the recognition through its entries, collecting the beats as the program's callback does.
std::vector<TComplex> recognise(const StoredSignal& signal)
{
    const TRecogSignalSection s
        = testsupport::RecogSignalSection(signal.Samples.data(), signal.Frames, signal.Channels, signal.AdcBits);

    TRecogParamSection p;
    // The program's default region: 10 s skipped at the start, none at the end.
    p.First = std::min<std::int32_t>(10 * kSamplesPerSecond, static_cast<std::int32_t>(signal.Frames - 1));
    // The index of the last frame, inclusive. First is capped at the same value, so a signal
    // shorter than the skipped 10 seconds still gives a region of one frame.
    p.Last = static_cast<std::int32_t>(signal.Frames - 1);
    p.MainLead = 255;
    p.RecogMode = 3;
    p.PacingGroup = 0;
    // Every channel is treated as a lead here, none as a pacemaker channel, and at most nine flags
    // are set however many channels the signal has.
    for (int ch = 0; ch < signal.Channels && ch < 9; ++ch)
        p.ChannelFlags[ch] = RecogLeadGood;

    std::vector<TComplex> beats;
    RecogAddDataSection(&s, sizeof s, RecogSectionSignal);
    RecogAddDataSection(&p, sizeof p, RecogSectionParams);
    RecogRunAnalysis([&](TRecogEvent* e, TRecogComplexList*) {
        if (e->Kind == RecogEventNewComplex) {
            beats.push_back(e->Complex);
        } else if (e->Kind == RecogEventComplexRevised || e->Kind == RecogEventComplexRemoved) {
            // The binary search needs the beats in ascending position order. Only a beat at
            // exactly the event's position is replaced or erased.
            auto it = std::lower_bound(beats.begin(), beats.end(), e->Complex.Position,
                [](const TComplex& b, std::int32_t pos) { return b.Position < pos; });
            if (it != beats.end() && it->Position == e->Complex.Position) {
                if (e->Kind == RecogEventComplexRevised)
                    *it = e->Complex;
                else
                    beats.erase(it);
            }
        } else if (e->Kind == RecogEventError) {
            std::fprintf(stderr, "recognition reported an error\n");
        }
        return true;
    });
    return beats;
}

// The base-rhythm segments of the kinds `wanted` takes as spans [on, off) at `rate`, the touching
// ones joined.
template <typename Wanted> Spans segmentSpans(const Analysis& analysis, double rate, Wanted wanted)
{
    Spans spans;
    for (const TViolate& s : analysis.Segments) {
        if (!wanted(s.Type))
            continue;
        // End is inclusive, so one is added before the conversion. A segment from 2500 to 2749 at
        // a rate of 360 becomes [3600, 3960), and a segment starting at 2750 begins at the same
        // 3960, so rounding can't open a gap between neighbours.
        const std::int64_t on = AtRate(s.Start, rate), off = AtRate(static_cast<std::int64_t>(s.End) + 1, rate);
        if (!spans.empty() && spans.back().second >= on)
            spans.back().second = std::max(spans.back().second, off);
        else
            spans.emplace_back(on, off);
    }
    return spans;
}

} // namespace

std::int64_t AtRate(std::int64_t sample, double rate)
{
    // Rounds to the nearest sample: 251 at a rate of 360 is 361.44 and gives 361.
    return static_cast<std::int64_t>(std::llround(static_cast<double>(sample) * rate / kSamplesPerSecond));
}

Analysis Analyse(const StoredSignal& signal)
{
    return AnalyseRhythm(recognise(signal));
}

Analysis AnalyseRhythm(std::vector<TComplex> beats)
{
    Analysis result;
    // The beats are moved into the result before the run, so the analysis works on the very list
    // that is returned and the caller's vector isn't copied again.
    result.Beats = std::move(beats);
    testsupport::RunRhythm(result.Beats, testsupport::BuiltInRhythmParams(), [&](TRhythmEvent* e) {
        if (e->Kind == RhythmEventViolate)
            result.Events.push_back(e->Record);
        else if (e->Kind == RhythmEventBaseRhythm)
            result.Segments.push_back(e->Record);
        else if (e->Kind == RhythmEventError)
            std::fprintf(stderr, "rhythm analysis reported an error\n");
    });
    return result;
}

std::vector<char> BeatLabels(const Analysis& analysis)
{
    const std::vector<TComplex>& beats = analysis.Beats;
    // Labels run parallel to the beats, one for each, and start at 0, so a class without a case
    // below stays marked as no beat.
    std::vector<char> labels(beats.size(), 0);
    for (std::size_t k = 0; k < beats.size(); ++k) {
        switch (beats[k].Class) {
        case 'N':
            labels[k] = 'N';
            break;
        case 'V':
            labels[k] = 'V';
            break;
        case 'P':
        case 'U':
            labels[k] = 'Q';
            break;
        default:
            break; // artefacts are not beats
        }
    }
    // Being premature is a matter of the rhythm events, not of the beat's class, so it needs a
    // second pass. It has to follow the first, because it overwrites the label set there.
    const std::vector<bool> supraventricular = formats::SupraventricularBeats(beats, analysis.Events);
    for (std::size_t k = 0; k < beats.size(); ++k)
        if (supraventricular[k])
            labels[k] = 'S';
    return labels;
}

std::vector<ScoredBeat> ScoredBeats(const Analysis& analysis, const std::vector<char>& labels, double rate)
{
    std::vector<ScoredBeat> scored;
    scored.reserve(analysis.Beats.size());
    // Leaving out the zero labels means that an index into the result is no longer an index into
    // the beats. The labels must come from the same analysis, since they are read by beat index.
    for (std::size_t k = 0; k < analysis.Beats.size(); ++k)
        if (labels[k] != 0)
            scored.push_back({ AtRate(analysis.Beats[k].Position, rate), labels[k] });
    return scored;
}

Spans FibrillationSpans(const Analysis& analysis, double rate, bool flutter)
{
    return segmentSpans(analysis, rate,
        [flutter](std::int16_t type) { return type == AtrialFibrillation || (flutter && type == AtrialFlutter); });
}

Spans FlutterSpans(const Analysis& analysis, double rate)
{
    return segmentSpans(analysis, rate, [](std::int16_t type) { return type == AtrialFlutter; });
}

} // namespace ecgeval
