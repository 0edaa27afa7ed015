#include "tools/st-eval/evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "study/research/research.h"
#include "study/signal/ecgsource.h"
#include "tools/ecg-eval/record_import.h"
#include "tools/ecgsynth/storedform.h"
#include "tools/ecgsynth/studyrun.h"
#include "tools/st-eval/pictures.h"

namespace steval {

namespace {

using ecgsynth::StEpisodeScript;
using ecgsynth::StSegmentShape;

constexpr int Rate = ecgsynth::SampleRate;

bool elevationType(std::int32_t type)
{
    return type == StEpisodeIschaemicElevation || type == StEpisodeSignificantElevation;
}

std::int32_t expectedCharacter(const StEpisodeScript& e)
{
    const bool up = e.DepthMv > 0;
    switch (e.Shape) {
    case StSegmentShape::Ascending:
        return up ? 10 : 8;
    case StSegmentShape::Descending:
        return up ? 12 : 6;
    case StSegmentShape::Convex:
        return up ? 11 : 5;
    case StSegmentShape::Trough:
        return up ? 9 : 7;
    default:
        return up ? 9 : 5;
    }
}

std::string episodeText(const TIshemia& e)
{
    char text[96];
    std::snprintf(text, sizeof text, "lead %d type %d %.1f-%.1f min", e.Lead + 1, e.Type, e.Start / (60.0 * Rate),
        (e.Start + e.Length) / (60.0 * Rate));
    return text;
}

// Displacement errors against the noise-free recording: for each measured quantum and lead, the
// library's Level1 - Level2 against the mean of the clean signal over the same beats at the same
// ST point, taken from the isoelectric zero of the model.
void scoreDisplacements(const TResearch& study, const ecgsynth::StoredRecording& clean, CaseResult& result)
{
    const TRecognize& r = *study.Results;
    const TSignalView view = SignalViewOf(study.Signal.get());
    const double units = 100.0 * std::ldexp(1.0, clean.AdcBits - 10);
    const double zero = 1 << (clean.AdcBits - 1);
    const int leads = std::min(clean.Leads, 3);
    for (std::int32_t i = 0; i < r.StQuants.Count() && (i + 1) * 8 <= r.Complexes.Count(); ++i) {
        const TStQuant& q = *r.StQuants[i];
        if (q.ComplexCount == 0)
            continue;
        TComplex* const* beats = r.Complexes.Items() + static_cast<std::ptrdiff_t>(i) * 8;
        TStBorders borders;
        r.StLibrary->StCalcBorders(beats, &q, &borders, &view);
        const std::int32_t point = (borders.StLeft + borders.StRight) / 2;
        for (int lead = 0; lead < leads; ++lead) {
            double sum = 0;
            int n = 0;
            for (int k = 0; k < 8; ++k) {
                if ((q.ComplexMask >> k & 1) == 0)
                    continue;
                const std::int64_t at = static_cast<std::int64_t>(beats[k]->Position) + point;
                if (at < 1 || at + 1 >= clean.Frames)
                    continue;
                for (std::int64_t s = at - 1; s <= at + 1; ++s)
                    sum += zero
                        - static_cast<std::uint16_t>(
                            clean.Samples[static_cast<std::size_t>(s * clean.Channels + lead)]);
                n += 3;
            }
            if (n == 0)
                continue;
            const double truth = sum / n;
            const double measured = static_cast<double>(q.Level1[lead]) - q.Level2[lead];
            result.Errors.push_back(std::abs(measured - truth) / units);
        }
    }
}

void scoreEpisodes(const TResearch& study, const ecgsynth::SynthOptions& o, CaseResult& result)
{
    const TRecognize& r = *study.Results;
    auto frames = [](double seconds) { return static_cast<std::int64_t>(std::llround(seconds * Rate)); };
    auto overlaps = [&](const TIshemia& f, const StEpisodeScript& e) {
        const std::int64_t start = frames(e.StartSeconds), end = frames(e.StartSeconds + e.LengthSeconds);
        return f.Lead == e.Lead && elevationType(f.Type) == (e.DepthMv > 0) && f.Start <= end
            && static_cast<std::int64_t>(f.Start) + f.Length - 1 >= start;
    };
    result.TrueEpisodes = static_cast<int>(o.StEpisodes.size());
    for (const StEpisodeScript& e : o.StEpisodes) {
        if (!TargetEpisode(e))
            continue;
        ++result.TargetEpisodes;
        if (std::any_of(r.StEpisodes.begin(), r.StEpisodes.end(), [&](const auto& f) { return overlaps(*f, e); })) {
            ++result.TargetFound;
            continue;
        }
        char text[96];
        std::snprintf(text, sizeof text, "lead %d %+.2f mV %c %.1f-%.1f min", e.Lead + 1, e.DepthMv,
            "HDATC"[static_cast<int>(e.Shape)], e.StartSeconds / 60, (e.StartSeconds + e.LengthSeconds) / 60);
        result.Missed.push_back(text);
    }
    for (const auto& f : r.StEpisodes) {
        ++result.Found;
        result.Episodes.push_back(episodeText(*f));
        if (std::any_of(
                o.StEpisodes.begin(), o.StEpisodes.end(), [&](const StEpisodeScript& e) { return overlaps(*f, e); }))
            ++result.FoundTrue;
        else
            result.Extra.push_back(result.Episodes.back());
    }

    // Characters on the plateaus of the target episodes.
    for (const StEpisodeScript& e : o.StEpisodes) {
        if (!TargetEpisode(e))
            continue;
        const std::int64_t from = frames(e.StartSeconds + e.RampSeconds);
        const std::int64_t to = frames(e.StartSeconds + e.LengthSeconds - e.RampSeconds);
        for (std::int32_t i = 0; i < r.StQuants.Count() && (i + 1) * 8 <= r.Complexes.Count(); ++i) {
            const TStQuant& q = *r.StQuants[i];
            if (q.ComplexCount == 0 || r.Complexes[i * 8]->Position < from || r.Complexes[i * 8 + 7]->Position > to)
                continue;
            ++result.Characters;
            result.CharactersAgreed += r.StLibrary->StCalcCharacters(&q, e.Lead) == expectedCharacter(e) ? 1 : 0;
        }
    }
}

} // namespace

bool TargetEpisode(const StEpisodeScript& e)
{
    return std::abs(e.DepthMv) >= 0.1 - 1e-9 && e.LengthSeconds - 2 * e.RampSeconds >= 60 - 1e-9;
}

std::vector<SyntheticCase> SyntheticSet(std::uint64_t seed)
{
    const double rates[] = { 50, 62, 75, 90, 110, 140 };
    const double depths[] = { 0.05, 0.1, 0.15, 0.2, 0.3, 0.4 };
    const StSegmentShape up[]
        = { StSegmentShape::Horizontal, StSegmentShape::Ascending, StSegmentShape::Convex, StSegmentShape::Descending };
    const StSegmentShape down[]
        = { StSegmentShape::Horizontal, StSegmentShape::Descending, StSegmentShape::Trough, StSegmentShape::Ascending };
    const double minutes = 30, ramp = 15;
    std::vector<SyntheticCase> set;
    for (int k = 0; k < 24; ++k) {
        SyntheticCase c;
        ecgsynth::SynthOptions& o = c.Options;
        o.Seconds = static_cast<std::int64_t>(minutes * 60);
        o.Leads = k == 0 ? 3 : 1 + k % 3;
        o.AdcBits = k % 4 < 2 ? 12 : 10;
        o.HeartRate = k == 0 ? 75 : rates[k % 6];
        o.NoiseScale = k >= 20 ? 2 : k >= 16 ? 0.5 : 1;
        o.Seed = seed + static_cast<std::uint64_t>(k);
        o.Fibrillation = false; // the f waves leave no isoelectric level to measure from
        double start = 3 * 60;
        for (int j = 0;; ++j) {
            StEpisodeScript e;
            if (k == 0 && j == 0) {
                e.Lead = 1; // lead 2
                e.DepthMv = -0.2;
                e.LengthSeconds = 5 * 60 + 2 * ramp;
            } else {
                e.Lead = (k + j) % o.Leads;
                const bool elevation = (k + j) % 2 == 0;
                e.DepthMv = depths[(k * 5 + j) % 6] * (elevation ? 1 : -1);
                e.Shape = (elevation ? up : down)[(k / 2 + j) % 4];
                e.LengthSeconds = 60.0 * (1 + (k + j) % 4) + 2 * ramp;
            }
            e.RampSeconds = ramp;
            e.StartSeconds = start;
            if (start + e.LengthSeconds > minutes * 60 - 30)
                break;
            o.StEpisodes.push_back(e);
            start += e.LengthSeconds + 75; // more than a minute apart, so that no two join
        }
        char name[64];
        std::snprintf(name, sizeof name, "%s%d-lead-%dbit-%.0fbpm-noise%.1f", k == 0 ? "depression-lead2-" : "",
            o.Leads, o.AdcBits, o.HeartRate, o.NoiseScale);
        c.Name = name;
        set.push_back(c);
    }
    return set;
}

bool RunSynthetic(const SyntheticCase& c, const std::string& folder, bool truthBeats, const std::string& pictures,
    CaseResult& result, std::string& error)
{
    result = CaseResult {};
    result.Name = c.Name;
    result.NoiseScale = c.Options.NoiseScale;
    TResearch study;
    if (!ecgsynth::OpenSyntheticStudy(study, c.Options, folder, c.Name, error))
        return false;
    if (truthBeats) {
        ecgsynth::GiveTruthBeats(study, ecgsynth::Scenario(c.Options));
        study.Results->AnalyzeSt();
    } else {
        ecgsynth::AnalyseStudy(study);
    }

    ecgsynth::SynthOptions quiet = c.Options;
    quiet.NoiseScale = 0;
    quiet.WanderScale = 0;
    scoreDisplacements(study, ecgsynth::RenderStored(quiet), result);
    scoreEpisodes(study, c.Options, result);
    if (!pictures.empty() && !WriteStPictures(study, pictures, c.Name, error))
        return false;
    return true;
}

bool RunRecord(const std::string& headerPath, const std::string& folder, std::vector<std::string>& episodes,
    double& hours, std::string& error)
{
    wfdb::Header header;
    ecgeval::StoredSignal signal;
    TResearch study;
    if (!ecgsynth::OpenRecordStudy(study, headerPath, folder + "/record.raw", header, signal, error))
        return false;
    ecgsynth::AnalyseStudy(study);
    for (const auto& e : study.Results->StEpisodes)
        episodes.push_back(episodeText(*e));
    hours = static_cast<double>(signal.Frames) / (3600.0 * Rate);
    return true;
}

} // namespace steval
