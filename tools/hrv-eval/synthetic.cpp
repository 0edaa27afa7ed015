#include "tools/hrv-eval/synthetic.h"

#include <algorithm>
#include <memory>

#include "study/recognize/beats/complexlist.h"
#include "study/recognize/events/violatelists.h"

namespace hrveval {
namespace {

void sortEvents(Series& series)
{
    std::stable_sort(series.Events.begin(), series.Events.end(),
        [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
}

} // namespace

Series AnalysisSeries(const std::string& name, const ecgeval::Analysis& analysis)
{
    Series out;
    out.Name = name;
    out.Beats = analysis.Beats;
    // The study's own event lists do the conversion, so that a change to how the program keeps
    // the library's events reaches this comparison too. Their pause limits are the built-in
    // profile's, as in the analysis.
    TComplexList beats;
    beats.Reserve(static_cast<std::int32_t>(analysis.Beats.size()));
    for (const TComplex& b : analysis.Beats)
        beats.Append(std::make_unique<TComplex>(b));
    beats.EnsureSorted();
    TViolateLists lists(beats);
    for (const TViolate& e : analysis.Events)
        lists.AddAnalysisViolate(e, true);
    lists.FinishRhythmAnalysis(false, {});
    out.Events = lists.Single;
    out.link();
    return out;
}

Series TruthSeries(const std::string& name, const ecgsynth::Truth& truth, std::int64_t from)
{
    Series out;
    out.Name = name;
    for (const ecgsynth::TruthBeat& b : truth.Beats) {
        if (b.Position < from)
            continue;
        TComplex c;
        c.Position = static_cast<std::int32_t>(b.Position);
        c.Class = b.Class == 'S' ? 'N' : b.Class;
        if (!out.Beats.empty())
            c.Rr = static_cast<std::int16_t>(std::clamp(c.Position - out.Beats.back().Position, 0, 32767));
        out.Beats.push_back(c);
        if (b.Class == 'S')
            out.Events.push_back({ c.Position, c.Position, formats::ViolateSupraventricularExtrasystole });
    }
    for (const ecgsynth::TruthEpisode& e : truth.Episodes) {
        if (e.End < from)
            continue;
        const auto start = static_cast<std::int32_t>(e.Start), end = static_cast<std::int32_t>(e.End);
        // A pause runs from beat to beat; inside them it meets the pause's interval only.
        if (e.Kind == "PAUSE" && end - start > 1)
            out.Events.push_back({ start + 1, end - 1, formats::ViolatePause });
        else if (e.Kind == "VFL")
            out.Events.push_back({ start, end, formats::ViolatePause });
    }
    sortEvents(out);
    out.link();
    return out;
}

} // namespace hrveval
