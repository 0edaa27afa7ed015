#include "tools/wave-eval/evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "study/recognize/measures/qtresults.h"
#include "study/research/research.h"
#include "tools/ecg-eval/analysis.h"
#include "tools/ecg-eval/record_import.h"
#include "tools/ecg-eval/scoring.h"
#include "tools/ecgsynth/morphology.h"
#include "tools/ecgsynth/studyrun.h"
#include "tools/wave-eval/pictures.h"

namespace waveeval {

namespace {

using ecgsynth::Morphology;
using ecgsynth::PlannedBeat;
using ecgsynth::QtRelation;

constexpr int Rate = ecgsynth::SampleRate;
constexpr double MsPerSample = 1000.0 / Rate;
constexpr std::int64_t MatchWindow = Rate * 15 / 100; // 150 ms

bool withP(const TComplex& beat)
{
    return beat.POffset != 0 && beat.PConfidence >= 2;
}

// For every beat of the study, the planned beat within the match window nearest to it (-1: none).
std::vector<std::ptrdiff_t> matchPlanned(const TComplexList& beats, const std::vector<PlannedBeat>& planned)
{
    std::vector<std::ptrdiff_t> match(static_cast<std::size_t>(beats.Count()), -1);
    std::size_t next = 0;
    for (std::int32_t i = 0; i < beats.Count(); ++i) {
        const std::int64_t at = beats[i]->Position;
        while (next + 1 < planned.size() && planned[next + 1].Position <= at)
            ++next;
        std::ptrdiff_t best = -1;
        std::int64_t bestDistance = MatchWindow + 1;
        for (std::size_t k = next; k < planned.size() && k <= next + 1; ++k) {
            const std::int64_t distance = std::llabs(planned[k].Position - at);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = static_cast<std::ptrdiff_t>(k);
            }
        }
        match[static_cast<std::size_t>(i)] = best;
    }
    return match;
}

// QT, Q onset and T end of each measured quantum against the mean truth of its averaged beats,
// all as offsets from the positions the library aligned the beats at.
void scoreQuanta(const TRecognize& r, const std::vector<PlannedBeat>& planned, const std::vector<std::ptrdiff_t>& match,
    CaseResult& result)
{
    result.Quanta = r.QtQuants.Count();
    for (std::int32_t i = 0; i < r.QtQuants.Count(); ++i) {
        const QTQuant& q = *r.QtQuants[i];
        if (q.ComplexCount == 0)
            continue;
        double qOnset = 0, tEnd = 0;
        int n = 0;
        for (int k = 0; k < 8; ++k) {
            const std::int32_t b = i * 8 + k;
            if ((q.ComplexMask >> k & 1) == 0 || b >= r.Complexes.Count() || match[static_cast<std::size_t>(b)] < 0)
                continue;
            const PlannedBeat& p = planned[static_cast<std::size_t>(match[static_cast<std::size_t>(b)])];
            const Morphology::BeatWaves w = Morphology::WavesOf(p);
            const double shift = static_cast<double>(p.Position - r.Complexes[b]->Position);
            qOnset += shift + w.QrsOnset;
            tEnd += shift + w.TEnd;
            ++n;
        }
        if (n == 0)
            continue;
        qOnset /= n;
        tEnd /= n;
        const double measuredQ = q.RtM - q.QtM;
        ++result.Measured;
        result.Qt.push_back((q.Qt - (tEnd - qOnset)) * MsPerSample);
        result.QOnset.push_back((measuredQ - qOnset) * MsPerSample);
        result.TEnd.push_back((measuredQ + q.Qt - tEnd) * MsPerSample);
    }
}

// P onsets of the sinus beats and the shares of beats with a P wave, by the model's rhythm.
void scorePWaves(const TRecognize& r, const std::vector<PlannedBeat>& planned, const std::vector<std::ptrdiff_t>& match,
    CaseResult& result)
{
    for (std::int32_t i = 0; i < r.Complexes.Count(); ++i) {
        if (match[static_cast<std::size_t>(i)] < 0)
            continue;
        const PlannedBeat& p = planned[static_cast<std::size_t>(match[static_cast<std::size_t>(i)])];
        if (p.Class != 'N')
            continue;
        const TComplex& beat = *r.Complexes[i];
        PShare& share = p.PWave ? result.Sinus : result.Fibrillation;
        ++share.Beats;
        if (!withP(beat))
            continue;
        ++share.WithP;
        if (p.PWave) {
            const std::int64_t truth = p.Position + Morphology::WavesOf(p).POnset;
            result.POnset.push_back(static_cast<double>(beat.Position + beat.POffset - truth) * MsPerSample);
        }
    }
}

void scoreEpisodes(const TRecognize& r, const ecgsynth::SynthOptions& o, CaseResult& result)
{
    auto frames = [](double seconds) { return static_cast<std::int64_t>(std::llround(seconds * Rate)); };
    auto overlaps = [&](const TQtEpisode& e, const ecgsynth::QtStretchScript& s) {
        return e.Kind == 1 && e.Start <= frames(s.StartSeconds + s.LengthSeconds)
            && static_cast<std::int64_t>(e.Start) + e.Duration - 1 >= frames(s.StartSeconds);
    };
    result.Stretches = static_cast<int>(o.QtStretches.size());
    for (const ecgsynth::QtStretchScript& s : o.QtStretches)
        result.StretchesFound
            += std::any_of(r.QtEpisodes.begin(), r.QtEpisodes.end(), [&](const auto& e) { return overlaps(*e, s); })
            ? 1
            : 0;
    for (const auto& e : r.QtEpisodes) {
        ++result.Episodes;
        result.EpisodesTrue += std::any_of(o.QtStretches.begin(), o.QtStretches.end(),
                                   [&](const ecgsynth::QtStretchScript& s) { return overlaps(*e, s); })
            ? 1
            : 0;
        char text[96];
        std::snprintf(text, sizeof text, "%s %.1f-%.1f min QTc=%d", e->Kind == 1 ? "long" : "short",
            e->Start / (60.0 * Rate), (e->Start + e->Duration) / (60.0 * Rate), e->QTc);
        result.EpisodeTexts.push_back(text);
    }
}

// The QT and P-wave analyses after the automatic analysis (or on the given beats), as the QT page
// and the P-wave analysis of the whole study run them.
void analyseWaves(TResearch& study)
{
    study.Results->InvalidateQt();
    study.Results->AnalyzeQt();
    study.Results->AnalyzePWaveAll();
}

} // namespace

std::int32_t FormulaOf(QtRelation relation)
{
    switch (relation) {
    case QtRelation::Bazett:
        return QtFormulaBazett;
    case QtRelation::Framingham:
        return QtFormulaFramingham;
    default:
        return QtFormulaFridericia;
    }
}

std::vector<SyntheticCase> SyntheticSet(std::uint64_t seed)
{
    const double rates[] = { 50, 60, 70, 80, 95, 110 };
    const QtRelation relations[] = { QtRelation::Fridericia, QtRelation::Bazett, QtRelation::Framingham };
    const char* relationNames[] = { "fridericia", "bazett", "framingham" };
    const double extras[] = { 0.06, 0.08, 0.1, 0.12 };
    std::vector<SyntheticCase> set;
    for (int k = 0; k < 24; ++k) {
        SyntheticCase c;
        ecgsynth::SynthOptions& o = c.Options;
        o.Seconds = 40 * 60;
        o.Leads = k == 0 ? 3 : 1 + k % 3;
        o.AdcBits = k % 4 < 2 ? 12 : 10;
        o.HeartRate = rates[k % 6];
        o.NoiseScale = k >= 20 ? 2 : k >= 16 ? 0.5 : 1;
        o.Seed = seed + static_cast<std::uint64_t>(k);
        const int relation = (k / 3) % 3;
        o.Qt = relations[relation];
        ecgsynth::QtStretchScript stretch;
        stretch.StartSeconds = 120;
        stretch.LengthSeconds = 420;
        stretch.RampSeconds = 60;
        stretch.ExtraSeconds = o.HeartRate >= 95 ? std::min(0.08, extras[(k / 2) % 4]) : extras[(k / 2) % 4];
        o.QtStretches.push_back(stretch);
        char name[96];
        std::snprintf(name, sizeof name, "%d-lead-%dbit-%.0fbpm-%s-qt+%.0fms-noise%.1f", o.Leads, o.AdcBits,
            o.HeartRate, relationNames[relation], stretch.ExtraSeconds * 1000, o.NoiseScale);
        c.Name = name;
        set.push_back(c);
    }
    // A fast rate, where the P wave runs into the QRS and the next beat comes soon after the T wave.
    SyntheticCase fast = set.front();
    fast.Options.HeartRate = FastHeartRate;
    fast.Options.Seed = seed + set.size();
    fast.Options.QtStretches.front().ExtraSeconds = 0.06;
    fast.Name = "3-lead-12bit-130bpm-fridericia-qt+60ms-noise1.0";
    set.push_back(fast);
    return set;
}

bool RunSynthetic(const SyntheticCase& c, const std::string& folder, bool truthBeats, const std::string& pictures,
    CaseResult& result, std::string& error)
{
    result = CaseResult {};
    result.Name = c.Name;
    result.NoiseScale = c.Options.NoiseScale;
    result.HeartRate = c.Options.HeartRate;
    TResearch study;
    if (!ecgsynth::OpenSyntheticStudy(study, c.Options, folder, c.Name, error))
        return false;
    const ecgsynth::Scenario plan(c.Options);
    if (truthBeats)
        ecgsynth::GiveTruthBeats(study, plan);
    else
        ecgsynth::AnalyseStudy(study);
    analyseWaves(study);

    const TRecognize& r = *study.Results;
    const std::vector<std::ptrdiff_t> match = matchPlanned(r.Complexes, plan.Beats());
    scoreQuanta(r, plan.Beats(), match, result);
    scorePWaves(r, plan.Beats(), match, result);
    scoreEpisodes(r, c.Options, result);
    const ecgsynth::QtStretchScript& stretch = c.Options.QtStretches.front();
    const auto plateau = static_cast<std::int32_t>((stretch.StartSeconds + stretch.LengthSeconds / 2) * Rate);
    return pictures.empty() || WriteQtPictures(study, plateau, pictures, c.Name, error);
}

bool RunRecord(const std::string& headerPath, const std::string& folder, RecordResult& result, std::string& error)
{
    std::vector<wfdb::Annotation> annotations;
    const std::string base = headerPath.size() > 4 && headerPath.ends_with(".hea")
        ? headerPath.substr(0, headerPath.size() - 4)
        : headerPath;
    if (wfdb::Status status = wfdb::ReadAnnotationFile(base + ".atr", annotations); !status.Ok()) {
        error = "reference annotations: " + status.Text;
        return false;
    }
    wfdb::Header header;
    ecgeval::StoredSignal signal;
    TResearch study;
    if (!ecgsynth::OpenRecordStudy(study, headerPath, folder + "/record.raw", header, signal, error))
        return false;
    ecgsynth::AnalyseStudy(study);
    analyseWaves(study);

    const double rate = header.SamplingFrequency;
    const std::int64_t end
        = header.SamplesPerSignal > 0 ? header.SamplesPerSignal : ecgeval::AtRate(signal.Frames, rate);
    const ecgeval::Spans sinus = ecgeval::RhythmSpans(annotations, "(N", end);
    const ecgeval::Spans fibrillation = ecgeval::RhythmSpans(annotations, "(AFIB", end);
    auto inside = [](const ecgeval::Spans& spans, std::int64_t t) {
        return std::any_of(spans.begin(), spans.end(), [&](const auto& s) { return t >= s.first && t < s.second; });
    };
    const TComplexList& beats = study.Results->Complexes;
    const auto window = static_cast<std::int64_t>(std::llround(0.15 * rate));
    std::int32_t next = 0;
    result.Name = headerPath;
    for (const wfdb::Annotation& a : annotations) {
        if (a.Type != wfdb::Normal)
            continue;
        const bool isSinus = inside(sinus, a.Time);
        if (!isSinus && !inside(fibrillation, a.Time))
            continue;
        // The beat of the analysis nearest to the reference beat, within the window.
        while (next < beats.Count() && ecgeval::AtRate(beats[next]->Position, rate) < a.Time - window)
            ++next;
        const TComplex* best = nullptr;
        std::int64_t bestDistance = window + 1;
        for (std::int32_t i = next; i < beats.Count(); ++i) {
            const std::int64_t t = ecgeval::AtRate(beats[i]->Position, rate);
            if (t > a.Time + window)
                break;
            if (std::llabs(t - a.Time) < bestDistance) {
                bestDistance = std::llabs(t - a.Time);
                best = beats[i];
            }
        }
        PShare& share = isSinus ? result.Sinus : result.Fibrillation;
        ++share.Beats;
        share.WithP += best != nullptr && withP(*best) ? 1 : 0;
    }
    return true;
}

} // namespace waveeval
