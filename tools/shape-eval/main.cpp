// shape-eval: measures the shape-matching library (outside/vantarfix) on annotated WFDB records.
// Each record is imported at 250 samples per second in the study's stored form by ecg-eval's
// import, as the program's import makes it; its reference beats are the beat list (classes by the
// annotation's first mapping: N normal and supraventricular, V ventricular, others apart), all of
// its leads (at most three) are compared. Templates: the first reference beat of class N and,
// when the record has at least 10 of them, the first of class V, in both cases the first whose
// window and shifts lie wholly in the recording (a record's first beat often lies closer to its
// start). 5% of the other reference beats (chosen by a generator seeded with --seed plus the
// record number) are left out for the recovery.
//
// Per record and template, at thresholds 0.8 and 0.98, searching the whole list: +P, the share of
// the returned complexes of the template's reference class, and Se, the share of the beats of
// that class (the template's own left out) that were returned. Recovery, at threshold 0.8,
// searching the list without the left-out beats: Se, the share of the left-out beats that the
// search of the whole list returned as complexes which the search of the short list returns as
// fragments (within 150 ms), and +P, the share of the fragments returned that lie on a left-out
// beat. (A left-out beat of another shape than the template's is no more found as a fragment than
// as a complex; Se of the complexes already counts it.) The last line gives the figures over all
// records together at threshold 0.8.
//
// usage: shape-eval [--seed N] RECORD.hea...

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "formats/signalview.h"
#include "outside/vantarfix/matcher.h"
#include "outside/vantarfix/shape.h"
#include "outside/wfdb/wfdb.h"
#include "tools/ecg-eval/record_import.h"

namespace {

constexpr double LeftOutShare = 0.05;
constexpr int VentricularTemplateMinimum = 10;
constexpr std::int64_t MatchWindow = 37; // 150 ms at 250 per second
const double Thresholds[] = { 0.8, 0.98 };
const char TemplateClasses[] = { 'N', 'V' };
// A template's window and the shifts of the search, with room for the slopes.
constexpr std::int64_t TemplateMargin = vantarfix::Shape::After + vantarfix::MaxShift + 2;

struct Ratio
{
    std::int64_t Hits = 0;
    std::int64_t Of = 0;

    void Add(const Ratio& other)
    {
        Hits += other.Hits;
        Of += other.Of;
    }
    std::string Text() const
    {
        if (Of == 0)
            return "-";
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 100.0 * static_cast<double>(Hits) / static_cast<double>(Of));
        return text;
    }
};

// Precision and recall of one template's returned complexes.
struct ClassScore
{
    Ratio Precision;
    Ratio Recall;

    void Add(const ClassScore& other)
    {
        Precision.Add(other.Precision);
        Recall.Add(other.Recall);
    }
};

// What a record adds up to, per template class (0 N, 1 V) and threshold, and for the recovery.
struct Score
{
    ClassScore Classes[2][2];
    Ratio Recovered; // left-out beats found again
    Ratio Fragments; // fragments lying on a left-out beat

    void Add(const Score& other)
    {
        for (int c = 0; c < 2; ++c)
            for (int t = 0; t < 2; ++t)
                Classes[c][t].Add(other.Classes[c][t]);
        Recovered.Add(other.Recovered);
        Fragments.Add(other.Fragments);
    }
};

struct ReferenceBeat
{
    std::int32_t Position = 0; // at 250 per second
    char Class = 0; // 'N', 'V' or 'O' (other)
    bool LeftOut = false;
};

char referenceClass(int code)
{
    switch (wfdb::Map1(code)) {
    case wfdb::Normal:
        return 'N';
    case wfdb::Pvc:
        return 'V';
    default:
        return 'O';
    }
}

std::vector<ReferenceBeat> referenceBeats(
    const std::vector<wfdb::Annotation>& annotations, double rate, std::int64_t frames)
{
    std::vector<ReferenceBeat> beats;
    for (const wfdb::Annotation& a : annotations) {
        if (!wfdb::IsQrs(a.Type))
            continue;
        const auto at = static_cast<std::int64_t>(std::llround(static_cast<double>(a.Time) * kSamplesPerSecond / rate));
        if (at >= 0 && at < frames)
            beats.push_back({ static_cast<std::int32_t>(at), referenceClass(a.Type) });
    }
    std::stable_sort(beats.begin(), beats.end(), [](const auto& a, const auto& b) { return a.Position < b.Position; });
    return beats;
}

// Leaves out a share of the beats other than the templates, chosen by the seeded generator.
void leaveOut(std::vector<ReferenceBeat>& beats, std::span<const std::size_t> templates, std::uint32_t seed)
{
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < beats.size(); ++i)
        if (std::find(templates.begin(), templates.end(), i) == templates.end())
            candidates.push_back(i);
    const auto count = static_cast<std::size_t>(std::llround(LeftOutShare * static_cast<double>(beats.size())));
    std::mt19937 random(seed);
    for (std::size_t k = 0; k < count && k < candidates.size(); ++k) {
        const std::size_t pick = k + random() % (candidates.size() - k);
        std::swap(candidates[k], candidates[pick]);
        beats[candidates[k]].LeftOut = true;
    }
}

// The reference beat nearest `position` within the match window among the left-out ones, or null.
const ReferenceBeat* leftOutNear(const std::vector<ReferenceBeat>& beats, std::int64_t position)
{
    const auto from = std::lower_bound(beats.begin(), beats.end(), position - MatchWindow,
        [](const ReferenceBeat& b, std::int64_t p) { return b.Position < p; });
    const ReferenceBeat* best = nullptr;
    for (auto it = from; it != beats.end() && it->Position <= position + MatchWindow; ++it)
        if (it->LeftOut
            && (best == nullptr || std::llabs(it->Position - position) < std::llabs(best->Position - position)))
            best = &*it;
    return best;
}

// Hands the matcher the reference beats, all of them or those not left out.
void synchronize(vantarfix::Matcher& matcher, const std::vector<ReferenceBeat>& beats, bool withLeftOut)
{
    std::vector<TComplex> listed;
    for (const ReferenceBeat& b : beats) {
        if (b.LeftOut && !withLeftOut)
            continue;
        TComplex c;
        c.Position = b.Position;
        c.Class = b.Class == 'O' ? 'U' : b.Class;
        listed.push_back(c);
    }
    std::vector<TComplex*> pointers;
    for (TComplex& c : listed)
        pointers.push_back(&c);
    matcher.Synchronize(pointers.data(), static_cast<std::int32_t>(pointers.size()));
}

std::span<const TCorrectionResult> search(vantarfix::Matcher& matcher, std::int32_t position, double threshold)
{
    TCorrectionQuery query;
    query.Threshold = threshold;
    matcher.Query(position, &query);
    return matcher.Results();
}

// The index of the reference beat at `position`, or the count when none lies there.
std::size_t beatAt(const std::vector<ReferenceBeat>& beats, std::int32_t position)
{
    const auto it = std::lower_bound(
        beats.begin(), beats.end(), position, [](const ReferenceBeat& b, std::int32_t p) { return b.Position < p; });
    return it != beats.end() && it->Position == position ? static_cast<std::size_t>(it - beats.begin()) : beats.size();
}

// The complexes found from one template over the whole list, at each threshold; `found` marks the
// beats found at the first threshold.
void scoreComplexes(vantarfix::Matcher& matcher, const std::vector<ReferenceBeat>& beats, std::size_t templ,
    ClassScore (&scores)[2], std::vector<char>& found)
{
    const char cls = beats[templ].Class;
    const auto ofClass = std::count_if(beats.begin(), beats.end(), [&](const auto& b) { return b.Class == cls; });
    found.assign(beats.size(), 0);
    for (int t = 0; t < 2; ++t) {
        ClassScore& s = scores[t];
        s.Recall.Of += ofClass - 1;
        for (const TCorrectionResult& r : search(matcher, beats[templ].Position, Thresholds[t])) {
            if (r.IsComplex == 0)
                continue;
            const std::size_t at = beatAt(beats, r.Position);
            const bool same = at < beats.size() && beats[at].Class == cls;
            ++s.Precision.Of;
            s.Precision.Hits += same;
            s.Recall.Hits += same;
            if (t == 0 && at < beats.size())
                found[at] = 1;
        }
    }
}

// The fragments found from one template over the list without the left-out beats, at the first
// threshold: those lying on a left-out beat, and the left-out beats among `found` recovered.
void scoreRecovery(vantarfix::Matcher& matcher, const std::vector<ReferenceBeat>& beats, std::size_t templ,
    const std::vector<char>& found, Score& score)
{
    std::vector<char> recovered(beats.size(), 0);
    for (const TCorrectionResult& r : search(matcher, beats[templ].Position, Thresholds[0])) {
        if (r.IsComplex != 0)
            continue;
        const ReferenceBeat* on = leftOutNear(beats, r.Position);
        ++score.Fragments.Of;
        score.Fragments.Hits += on != nullptr;
        if (on != nullptr)
            recovered[static_cast<std::size_t>(on - beats.data())] = 1;
    }
    for (std::size_t i = 0; i < beats.size(); ++i) {
        if (beats[i].LeftOut && found[i] != 0) {
            ++score.Recovered.Of;
            score.Recovered.Hits += recovered[i];
        }
    }
}

bool evaluate(const std::string& path, std::uint32_t seed, Score& total)
{
    const std::string name = std::filesystem::path(path).stem().string();
    ecgeval::AnnotatedRecord record;
    std::string error;
    if (!ecgeval::ReadAnnotatedRecord(path, record, error)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    const auto& [header, signal, annotations] = record;

    std::vector<ReferenceBeat> beats = referenceBeats(annotations, header.SamplingFrequency, signal.Frames);
    // Template k: the first beat of TemplateClasses[k] whose window lies wholly in the recording
    // (the first beat of a record often lies too close to its start); the count when none is used.
    std::size_t templates[2];
    for (int k = 0; k < 2; ++k) {
        const char cls = TemplateClasses[k];
        const auto it = std::find_if(beats.begin(), beats.end(), [&](const ReferenceBeat& b) {
            return b.Class == cls && b.Position >= TemplateMargin && b.Position + TemplateMargin < signal.Frames;
        });
        templates[k] = static_cast<std::size_t>(it - beats.begin());
    }
    const bool withVentricular = std::count_if(beats.begin(), beats.end(), [](const auto& b) { return b.Class == 'V'; })
        >= VentricularTemplateMinimum;
    if (!withVentricular)
        templates[1] = beats.size();
    leaveOut(beats, templates, seed + static_cast<std::uint32_t>(std::strtoul(name.c_str(), nullptr, 10)));

    TCorrectionSignal correction;
    correction.Samples = signal.Samples.data();
    correction.SampleCount = static_cast<std::int32_t>(signal.Frames);
    correction.Channels = signal.Channels;
    correction.Leads.Count = std::min(signal.Channels, 3);
    for (int l = 0; l < correction.Leads.Count; ++l)
        correction.Leads.Leads[l] = static_cast<std::uint8_t>(l);
    vantarfix::Matcher matcher;
    matcher.Init(&correction);
    Score score;
    std::vector<char> found[2];
    synchronize(matcher, beats, true);
    for (int k = 0; k < 2; ++k)
        if (templates[k] < beats.size())
            scoreComplexes(matcher, beats, templates[k], score.Classes[k], found[k]);
    synchronize(matcher, beats, false);
    for (int k = 0; k < 2; ++k)
        if (templates[k] < beats.size())
            scoreRecovery(matcher, beats, templates[k], found[k], score);
    total.Add(score);

    std::printf("%-6s beats=%zu left out=%lld", name.c_str(), beats.size(),
        static_cast<long long>(std::count_if(beats.begin(), beats.end(), [](const auto& b) { return b.LeftOut; })));
    for (int c = 0; c < 2; ++c) {
        std::printf("  %c", c == 0 ? 'N' : 'V');
        if (templates[c] >= beats.size()) {
            std::printf(c == 1 && !withVentricular ? " (fewer than %d)" : " (none)", VentricularTemplateMinimum);
            continue;
        }
        for (int t = 0; t < 2; ++t)
            std::printf(" %.2f +P=%s Se=%s", Thresholds[t], score.Classes[c][t].Precision.Text().c_str(),
                score.Classes[c][t].Recall.Text().c_str());
    }
    std::printf("  recovered Se=%s +P=%s (%lld/%lld, fragments %lld)\n", score.Recovered.Text().c_str(),
        score.Fragments.Text().c_str(), static_cast<long long>(score.Recovered.Hits),
        static_cast<long long>(score.Recovered.Of), static_cast<long long>(score.Fragments.Of));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::uint32_t seed = 1;
    std::vector<std::string> records;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seed" && i + 1 < argc) {
            seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "-h" || arg == "--help") {
            std::printf("usage: shape-eval [--seed N] RECORD.hea...\n");
            return 0;
        } else {
            records.push_back(arg);
        }
    }
    if (records.empty()) {
        std::fprintf(stderr, "usage: shape-eval [--seed N] RECORD.hea...\n");
        return 2;
    }
    Score total;
    int failures = 0;
    for (const std::string& path : records)
        failures += evaluate(path, seed, total) ? 0 : 1;
    std::printf("gross N +P=%s Se=%s V +P=%s Se=%s recovered Se=%s +P=%s\n",
        total.Classes[0][0].Precision.Text().c_str(), total.Classes[0][0].Recall.Text().c_str(),
        total.Classes[1][0].Precision.Text().c_str(), total.Classes[1][0].Recall.Text().c_str(),
        total.Recovered.Text().c_str(), total.Fragments.Text().c_str());
    return failures == 0 ? 0 : 1;
}
