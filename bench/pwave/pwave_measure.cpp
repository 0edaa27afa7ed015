// Measures the P-wave search as the program's full P-wave analysis runs it: the beat recognition
// over the recording, the search windows and the writing of the descriptions into the beats by
// the study's P-wave analyzer (with the search linked in), then the PQ outlier pass. Scored
//  - on synthetic recordings from the recording generator (several patients, noise levels and
//    heart rates, each with its stretch of atrial fibrillation), against the generator's plan:
//    the share of sinus beats and of fibrillation beats given a P wave of confidence 2 or 3, and
//    the error of the P onset of the sinus beats so found;
//  - on annotated WFDB records given on the command line, by the reference rhythm: the share of
//    reference 'N' beats inside "(N" and inside "(AFIB" given a P wave of confidence 2 or 3.
//
//   pwave-measure [--hours H] [--seeds N] [--only CONDITION] [--verbose] [RECORD.hea ...]
//
// H hours per synthetic recording (24), N patients per condition (3), CONDITION one of standard,
// quiet, noisy, slow, fast (all when not given; "none" for the records only); --verbose lists the
// sinus beats left without a probable P wave (synthetic ones with the planned P onset and T end).
//
// Beats are matched within 150 ms. Every beat class but the wide ones takes part, every lead is
// searched (the synthetic leads and two-lead records have no weak lead).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "outside/pwavix/recognize.h"
#include "outside/wfdb/wfdb.h"
#include "study/recognize/beats/complexlist.h"
#include "study/recognize/measures/pwave.h"
#include "study/recognize/measures/pwaveanalyzer.h"
#include "tools/ecg-eval/analysis.h"
#include "tools/ecg-eval/record_import.h"
#include "tools/ecg-eval/scoring.h"
#include "tools/ecgsynth/morphology.h"
#include "tools/ecgsynth/scenario.h"
#include "tools/ecgsynth/storedform.h"

namespace {

constexpr std::int64_t MatchWindow = 37; // 150 ms at 250 per second
constexpr double MsPerSample = 4.0;

struct Tally
{
    std::int64_t Sinus = 0, SinusFound = 0;
    std::int64_t Fibrillation = 0, FibrillationFound = 0;
    std::int64_t Missed = 0; // reference beats the recognition did not find
    double ErrorSum = 0, ErrorSquares = 0;
    std::int64_t Errors = 0;

    void Add(const Tally& t)
    {
        Sinus += t.Sinus;
        SinusFound += t.SinusFound;
        Fibrillation += t.Fibrillation;
        FibrillationFound += t.FibrillationFound;
        Missed += t.Missed;
        ErrorSum += t.ErrorSum;
        ErrorSquares += t.ErrorSquares;
        Errors += t.Errors;
    }
    void Error(double ms)
    {
        ErrorSum += ms;
        ErrorSquares += ms * ms;
        ++Errors;
    }
    double Mean() const { return Errors > 0 ? ErrorSum / static_cast<double>(Errors) : 0; }
    double Sd() const
    {
        if (Errors < 2)
            return 0;
        const double m = Mean();
        return std::sqrt(std::max(0.0, ErrorSquares / static_cast<double>(Errors) - m * m));
    }
    static double Share(std::int64_t n, std::int64_t of) { return of > 0 ? 100.0 * n / of : 0; }
    void Print(const char* name) const
    {
        std::printf("%-28s sinus=%5.1f%% (%lld) AF=%5.1f%% (%lld) P onset mean=%6.1f sd=%5.1f ms (%lld) missed=%lld\n",
            name, Share(SinusFound, Sinus), static_cast<long long>(Sinus), Share(FibrillationFound, Fibrillation),
            static_cast<long long>(Fibrillation), Mean(), Sd(), static_cast<long long>(Errors),
            static_cast<long long>(Missed));
    }
};

std::int32_t callSearch(const PWaveSearchWindow* windows, std::int32_t count, const ECGBaseInform* signal,
    AllDistributionParameters* distribution, const PWaveParameters* first, const PWaveParameters* second,
    const PWaveEventSink* sink, const PWaveOptions* options)
{
    return pwavix::Recognize(windows, count, signal, distribution, first, second, sink, options);
}

// The recognition's beats with their P fields as the program's full P-wave analysis leaves them.
std::vector<TComplex> analyse(const ecgeval::StoredSignal& signal, int leads)
{
    const ecgeval::Analysis analysis = ecgeval::Analyse(signal);
    TComplexList list;
    list.Reserve(static_cast<std::int32_t>(analysis.Beats.size()));
    for (const TComplex& b : analysis.Beats)
        list.Append(std::make_unique<TComplex>(b));
    list.EnsureSorted();
    TPWaveAnalyzer analyzer("");
    analyzer.recognizeP = &callSearch;
    const TSignalView view { signal.Samples.data(), signal.Channels, leads, signal.Frames, signal.AdcBits };
    analyzer.Analyze(list, view, 0, list.Count() - 1, 0xFFFF);
    CleanPqOutliers(list);
    std::vector<TComplex> beats;
    beats.reserve(static_cast<std::size_t>(list.Count()));
    for (const TComplex* b : list.View())
        beats.push_back(*b);
    return beats;
}

// Index of the test beat within MatchWindow of `position`, or -1; `cursor` only moves forward.
std::ptrdiff_t match(const std::vector<TComplex>& beats, std::int64_t position, std::size_t& cursor)
{
    while (cursor < beats.size() && beats[cursor].Position < position - MatchWindow)
        ++cursor;
    std::ptrdiff_t best = -1;
    std::int64_t bestDistance = MatchWindow + 1;
    for (std::size_t k = cursor; k < beats.size() && beats[k].Position <= position + MatchWindow; ++k) {
        const std::int64_t d = std::abs(beats[k].Position - position);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<std::ptrdiff_t>(k);
        }
    }
    return best;
}

bool probable(const TComplex& beat)
{
    return beat.PConfidence >= 2;
}

const char* noiseAt(const ecgsynth::Scenario& plan, std::int64_t position)
{
    for (const ecgsynth::NoiseEpisode& e : plan.Noise())
        if (position >= e.Start && position <= e.End)
            return e.Type == ecgsynth::NoiseEpisode::Kind::Muscle ? " muscle noise" : " motion";
    return "";
}

Tally measureSynthetic(const ecgsynth::SynthOptions& o, bool verbose)
{
    const ecgsynth::StoredRecording rec = ecgsynth::RenderStored(o);
    ecgeval::StoredSignal signal;
    signal.Samples = rec.Samples;
    signal.Channels = rec.Channels;
    signal.AdcBits = rec.AdcBits;
    signal.Frames = rec.Frames;
    signal.SourceRate = 250;
    const std::vector<TComplex> beats = analyse(signal, rec.Leads);
    const ecgsynth::Scenario plan(o);
    Tally t;
    std::size_t cursor = 0;
    const ecgsynth::PlannedBeat* before = nullptr;
    for (const ecgsynth::PlannedBeat& p : plan.Beats()) {
        const ecgsynth::PlannedBeat* previous = before;
        before = &p;
        if (p.Class != 'N' || p.Position < 11 * 250)
            continue;
        const bool sinus = p.PWave;
        const std::ptrdiff_t k = match(beats, p.Position, cursor);
        if (k < 0) {
            ++t.Missed;
            continue;
        }
        const TComplex& b = beats[static_cast<std::size_t>(k)];
        const bool found = probable(b);
        if (sinus) {
            ++t.Sinus;
            t.SinusFound += found ? 1 : 0;
            if (found) {
                const std::int64_t truth = p.Position + ecgsynth::Morphology::WavesOf(p).POnset;
                t.Error(MsPerSample * static_cast<double>(b.Position + b.POffset - truth));
            }
        } else {
            ++t.Fibrillation;
            t.FibrillationFound += found ? 1 : 0;
        }
        if (verbose && sinus && !found)
            std::printf(
                "  sinus beat %lld (%c) without: confidence %d p %d offset %d qrs %d at %+lld, beat before %c %lld "
                "tend %d%s; truth P onset %+d, T end before %+lld\n",
                static_cast<long long>(p.Position), b.Class, b.PConfidence, b.PProbability, b.POffset, b.QrsOnset,
                static_cast<long long>(b.Position - p.Position), k > 0 ? beats[k - 1].Class : '-',
                static_cast<long long>(k > 0 ? beats[k - 1].Position - b.Position : 0), k > 0 ? beats[k - 1].TEnd : 0,
                noiseAt(plan, p.Position), ecgsynth::Morphology::WavesOf(p).POnset,
                static_cast<long long>(previous != nullptr
                        ? previous->Position + ecgsynth::Morphology::WavesOf(*previous).TEnd - p.Position
                        : 0));
    }
    return t;
}

Tally measureRecord(const std::string& path, bool verbose)
{
    Tally t;
    ecgeval::AnnotatedRecord record;
    std::string error;
    if (!ecgeval::ReadAnnotatedRecord(path, record, error)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return t;
    }
    const auto& [header, signal, annotations] = record;
    const std::vector<TComplex> beats = analyse(signal, std::min(signal.Channels, 3));
    const double rate = header.SamplingFrequency;
    const std::int64_t end
        = header.SamplesPerSignal > 0 ? header.SamplesPerSignal : ecgeval::AtRate(signal.Frames, rate);
    const ecgeval::Spans sinus = ecgeval::RhythmSpans(annotations, "(N", end);
    const ecgeval::Spans fibrillation = ecgeval::RhythmSpans(annotations, "(AFIB", end);
    const auto inside = [](const ecgeval::Spans& spans, std::int64_t time) {
        return std::any_of(
            spans.begin(), spans.end(), [&](const auto& s) { return time >= s.first && time < s.second; });
    };
    std::size_t cursor = 0;
    for (const wfdb::Annotation& a : annotations) {
        if (a.Type != wfdb::Normal)
            continue;
        const bool inSinus = inside(sinus, a.Time);
        const bool inFibrillation = inside(fibrillation, a.Time);
        if (!inSinus && !inFibrillation)
            continue;
        const auto position = static_cast<std::int64_t>(std::llround(static_cast<double>(a.Time) * 250 / rate));
        if (position < 11 * 250)
            continue;
        const std::ptrdiff_t k = match(beats, position, cursor);
        if (k < 0) {
            ++t.Missed;
            continue;
        }
        const bool found = probable(beats[static_cast<std::size_t>(k)]);
        (inSinus ? t.Sinus : t.Fibrillation) += 1;
        (inSinus ? t.SinusFound : t.FibrillationFound) += found ? 1 : 0;
        if (verbose && inSinus && !found) {
            const TComplex& b = beats[static_cast<std::size_t>(k)];
            std::printf("  sinus beat %lld (%c) without: p %d qrs %d rr %d, T end of the beat before %d\n",
                static_cast<long long>(b.Position), b.Class, b.PProbability, b.QrsOnset, b.Rr,
                k > 0 ? beats[static_cast<std::size_t>(k) - 1].TEnd : 0);
        }
    }
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    double hours = 24;
    int seeds = 3;
    bool verbose = false;
    std::string only; // one condition by name
    std::vector<std::string> records;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--hours" && i + 1 < argc)
            hours = std::atof(argv[++i]);
        else if (a == "--seeds" && i + 1 < argc)
            seeds = std::atoi(argv[++i]);
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--verbose")
            verbose = true;
        else
            records.push_back(a);
    }

    struct Condition
    {
        const char* Name;
        double Noise;
        double HeartRate;
    };
    const Condition conditions[] = {
        { "standard", 1, 0 },
        { "quiet", 0.3, 0 },
        { "noisy", 2, 0 },
        { "slow", 1, 50 },
        { "fast", 1, 110 },
    };
    Tally standard, others;
    char name[64];
    for (const Condition& c : conditions)
        for (int seed = 1; seed <= seeds && (only.empty() || only == c.Name); ++seed) {
            ecgsynth::SynthOptions o;
            o.Seconds = static_cast<std::int64_t>(hours * 3600);
            o.Seed = static_cast<std::uint64_t>(seed);
            o.NoiseScale = c.Noise;
            o.HeartRate = c.HeartRate;
            const Tally t = measureSynthetic(o, verbose);
            std::snprintf(name, sizeof name, "%s seed %d", c.Name, seed);
            t.Print(name);
            (c.Noise == 1 && c.HeartRate == 0 ? standard : others).Add(t);
        }
    standard.Print("synthetic standard");
    others.Print("synthetic other");

    Tally gross;
    for (const std::string& path : records) {
        const Tally t = measureRecord(path, verbose);
        const std::string record = path.substr(path.find_last_of('/') + 1);
        t.Print(record.c_str());
        gross.Add(t);
    }
    if (!records.empty())
        gross.Print("records gross");
    return 0;
}
