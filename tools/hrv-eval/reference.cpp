#include "tools/hrv-eval/reference.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "tools/ecg-eval/analysis.h"
#include "tools/ecg-eval/scoring.h"

namespace hrveval {

std::vector<TViolate> AtrialEpisodes(std::span<const wfdb::Annotation> annotations, double rate)
{
    const auto at = [&](std::int64_t time) {
        return static_cast<std::int32_t>(std::llround(static_cast<double>(time) * Rate / rate));
    };
    std::vector<TViolate> out;
    bool open = false;
    for (const wfdb::Annotation& a : annotations) {
        if (a.Type != wfdb::Rhythm)
            continue;
        if (open)
            out.back().End = at(a.Time);
        const std::int16_t kind = a.Aux.starts_with("(AFIB") ? formats::RhythmAtrialFibrillation
            : a.Aux.starts_with("(AFL")                      ? formats::RhythmAtrialFlutter
                                                             : -1;
        open = kind >= 0;
        if (open)
            out.push_back({ at(a.Time), at(a.Time), kind });
    }
    if (open)
        out.back().End = at(annotations.back().Time);
    return out;
}

std::vector<TViolate> ReferenceBreaks(std::span<const wfdb::Annotation> annotations, double rate)
{
    const auto at = [&](std::int64_t time) {
        return static_cast<std::int32_t>(std::llround(static_cast<double>(time) * Rate / rate));
    };
    std::vector<TViolate> out;
    // An interval is no NN interval when it holds a non-beat annotation (a rhythm change, a flutter
    // wave, a signal-quality change), lies in ventricular fibrillation or flutter, or in noise (from a
    // signal-quality change that marks a signal noisy up to the next one).
    const ecgeval::Reference reference = ecgeval::MakeReference(annotations);
    const std::int64_t last = annotations.empty() ? 0 : annotations.back().Time;
    for (const auto& [on, off] : reference.Fibrillation)
        out.push_back({ at(on), at(std::min(off, last)), formats::ViolatePause });
    std::int64_t noiseFrom = -1;
    for (const wfdb::Annotation& a : annotations) {
        if (wfdb::IsQrs(a.Type))
            continue;
        out.push_back({ at(a.Time), at(a.Time), formats::ViolatePause });
        if (a.Type != wfdb::Noise)
            continue;
        if (noiseFrom >= 0)
            out.push_back({ at(noiseFrom), at(a.Time), formats::ViolatePause });
        noiseFrom = a.Subtype != 0 ? a.Time : -1;
    }
    if (noiseFrom >= 0)
        out.push_back({ at(noiseFrom), at(last), formats::ViolatePause });
    return out;
}

namespace {

// The beats of an annotation list with their supraventricular events, the breaks given, and the
// atrial fibrillation and flutter stretches of the list.
Series seriesOf(const std::string& name, std::span<const wfdb::Annotation> annotations, double rate,
    const std::vector<TViolate>& breaks)
{
    const auto at = [&](std::int64_t time) {
        return static_cast<std::int32_t>(std::llround(static_cast<double>(time) * Rate / rate));
    };
    Series out;
    out.Name = name;
    for (const ecgeval::ScoredBeat& b : ecgeval::MakeReference(annotations).Beats) {
        TComplex c;
        c.Position = at(b.Time);
        c.Class = b.Label == 'N' || b.Label == 'S' ? 'N' : b.Label == 'Q' ? 'U' : b.Label;
        if (!out.Beats.empty())
            c.Rr = static_cast<std::int16_t>(std::clamp(c.Position - out.Beats.back().Position, 0, 32767));
        out.Beats.push_back(c);
        if (b.Label == 'S')
            out.Events.push_back({ c.Position, c.Position, formats::ViolateSupraventricularExtrasystole });
    }
    out.Events.insert(out.Events.end(), breaks.begin(), breaks.end());
    std::stable_sort(
        out.Events.begin(), out.Events.end(), [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
    out.Rhythms = AtrialEpisodes(annotations, rate);
    out.link();
    return out;
}

} // namespace

Series ReferenceSeries(const std::string& name, std::span<const wfdb::Annotation> annotations, double rate)
{
    return seriesOf(name, annotations, rate, ReferenceBreaks(annotations, rate));
}

ComparedSeries CompareWithReference(const std::string& name, std::span<const wfdb::Annotation> reference,
    std::span<const wfdb::Annotation> program, double rate)
{
    ComparedSeries out;
    out.Program = seriesOf(name + " program", program, rate, ReferenceBreaks(program, rate));
    // The pauses are the program's rule over its own beats, each between its two beats as the
    // study keeps it.
    const std::vector<TComplex>& beats = out.Program.Beats;
    for (const TViolate& e : ecgeval::AnalyseRhythm(beats).Events) {
        if (e.Type != formats::ViolatePause)
            continue;
        const std::int32_t middle = e.Start + (e.End - e.Start) / 2;
        const auto after = std::upper_bound(beats.begin(), beats.end(), middle,
            [](std::int32_t position, const TComplex& c) { return position < c.Position; });
        if (after != beats.begin() && after != beats.end() && after->Position - std::prev(after)->Position > 1)
            out.Program.Events.push_back(
                { std::prev(after)->Position + 1, after->Position - 1, formats::ViolatePause });
    }
    std::stable_sort(out.Program.Events.begin(), out.Program.Events.end(),
        [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
    out.Program.link();
    // The reference from where the program's beats begin, within the beat-matching window.
    const double from = out.Program.Beats.empty() ? 0 : out.Program.Beats.front().Position / Rate - 0.15;
    out.Reference = AnnotatedNnSeries(reference, rate, from);
    return out;
}

} // namespace hrveval
