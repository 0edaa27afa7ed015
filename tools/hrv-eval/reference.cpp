#include "tools/hrv-eval/reference.h"

#include <algorithm>
#include <cmath>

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

Series ReferenceSeries(const std::string& name, std::span<const wfdb::Annotation> annotations, double rate)
{
    const auto at = [&](std::int64_t time) {
        return static_cast<std::int32_t>(std::llround(static_cast<double>(time) * Rate / rate));
    };
    Series out;
    out.Name = name;
    const ecgeval::Reference reference = ecgeval::MakeReference(annotations);
    for (const ecgeval::ScoredBeat& b : reference.Beats) {
        TComplex c;
        c.Position = at(b.Time);
        c.Class = b.Label == 'N' || b.Label == 'S' ? 'N' : b.Label == 'Q' ? 'U' : b.Label;
        if (!out.Beats.empty())
            c.Rr = static_cast<std::int16_t>(std::clamp(c.Position - out.Beats.back().Position, 0, 32767));
        out.Beats.push_back(c);
        if (b.Label == 'S')
            out.Events.push_back({ c.Position, c.Position, formats::ViolateSupraventricularExtrasystole });
    }
    // The reference series breaks where the program's own does: an interval is no NN interval when
    // it holds a non-beat annotation (a rhythm change, a flutter wave, a signal-quality change), lies
    // in ventricular fibrillation or flutter, or in noise (from a signal-quality change that marks
    // a signal noisy up to the next one).
    const std::int64_t last = annotations.empty() ? 0 : annotations.back().Time;
    for (const auto& [on, off] : reference.Fibrillation)
        out.Events.push_back({ at(on), at(std::min(off, last)), formats::ViolatePause });
    std::int64_t noiseFrom = -1;
    for (const wfdb::Annotation& a : annotations) {
        if (wfdb::IsQrs(a.Type))
            continue;
        out.Events.push_back({ at(a.Time), at(a.Time), formats::ViolatePause });
        if (a.Type != wfdb::Noise)
            continue;
        if (noiseFrom >= 0)
            out.Events.push_back({ at(noiseFrom), at(a.Time), formats::ViolatePause });
        noiseFrom = a.Subtype != 0 ? a.Time : -1;
    }
    if (noiseFrom >= 0)
        out.Events.push_back({ at(noiseFrom), at(last), formats::ViolatePause });
    std::stable_sort(
        out.Events.begin(), out.Events.end(), [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
    out.Rhythms = AtrialEpisodes(annotations, rate);
    out.link();
    return out;
}

} // namespace hrveval
