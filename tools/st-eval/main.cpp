// st-eval: measures the ST analysis as the program runs it. Generates a fixed set of synthetic
// recordings with scripted ST episodes, analyses each one headless (a study opened on the written
// signal file, the automatic analysis with the linked libraries, AnalyzeSt) and scores it against
// the noise-free model; then imports the WFDB records given and counts their ST episodes (they
// carry no ST truth).
//
//   st-eval [--truth-beats] [--seed N] [--pictures DIR] [RECORD.hea ...]
//
// With --pictures the ST page's pictures of the first recording (its largest deviation against
// the etalon, with the borders where the levels were measured) are written into DIR as PNG files.
//
// One line per recording, then per noise level, then the last line:
//   gross ST med=<mV> p95=<mV> mV episodes Se=<%> +P=<%> n=<true episodes>
// over the recordings at the standard noise: median and 95th percentile of the absolute
// displacement error per quantum and lead against the truth at the library's ST point; episode
// sensitivity over the scripted episodes of 0.1 mV or more lasting a minute or more (overlapped
// by a found episode of the same lead and direction), positive predictivity of the found episodes.

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "core/tempfolder.h"
#include "tools/ecgsynth/studyrun.h"
#include "tools/st-eval/evaluation.h"

namespace {

struct Totals
{
    std::vector<double> Errors;
    int Target = 0, TargetFound = 0, Found = 0, FoundTrue = 0;

    void Add(const steval::CaseResult& r)
    {
        Errors.insert(Errors.end(), r.Errors.begin(), r.Errors.end());
        Target += r.TargetEpisodes;
        TargetFound += r.TargetFound;
        Found += r.Found;
        FoundTrue += r.FoundTrue;
    }
};

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    const auto k = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return values[k];
}

double percent(int part, int whole)
{
    return whole > 0 ? 100.0 * part / whole : 100.0;
}

std::string figures(const Totals& t)
{
    char text[160];
    std::snprintf(text, sizeof text, "med=%.3f p95=%.3f mV episodes Se=%.1f +P=%.1f n=%d", percentile(t.Errors, 0.5),
        percentile(t.Errors, 0.95), percent(t.TargetFound, t.Target), percent(t.FoundTrue, t.Found), t.Target);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    ecgsynth::EvalCommandLine command;
    if (const int status = ecgsynth::ParseEvalCommandLine(argc, argv, "st-eval", command); status >= 0)
        return status;
    const bool truthBeats = command.TruthBeats;
    const std::string& pictures = command.Pictures;
    const std::vector<std::string>& records = command.Records;

    const auto application = ecgsynth::PaintingApplication<QGuiApplication>(command, argc, argv);
    core::TempFolder folder(core::DefaultTempBase());
    std::map<double, Totals> byNoise;
    int failures = 0;
    bool first = true;
    for (const steval::SyntheticCase& c : steval::SyntheticSet(command.Seed)) {
        steval::CaseResult r;
        std::string error;
        const std::string picturesHere = first ? pictures : std::string();
        first = false;
        if (!steval::RunSynthetic(c, folder.Path(), truthBeats, picturesHere, r, error)) {
            std::fprintf(stderr, "%s: %s\n", c.Name.c_str(), error.c_str());
            ++failures;
            continue;
        }
        Totals one;
        one.Add(r);
        auto joined = [](const std::vector<std::string>& list) {
            std::string text;
            for (const std::string& e : list)
                text += (text.empty() ? "" : "; ") + e;
            return text.empty() ? std::string("none") : text;
        };
        std::printf("%s: %s; characters %.1f%% of %d; found: %s; missed: %s; not scripted: %s\n", r.Name.c_str(),
            figures(one).c_str(), percent(r.CharactersAgreed, r.Characters), r.Characters, joined(r.Episodes).c_str(),
            joined(r.Missed).c_str(), joined(r.Extra).c_str());
        byNoise[r.NoiseScale].Add(r);
        std::fflush(stdout);
    }
    for (const std::string& path : records) {
        std::vector<std::string> episodes;
        double hours = 0;
        std::string error;
        if (!steval::RunRecord(path, folder.Path(), episodes, hours, error)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
            ++failures;
            continue;
        }
        std::printf("%s: %zu ST episodes in %.2f h (%.1f per hour)\n", path.c_str(), episodes.size(), hours,
            hours > 0 ? static_cast<double>(episodes.size()) / hours : 0.0);
        for (const std::string& e : episodes)
            std::printf("  %s\n", e.c_str());
    }
    for (const auto& [noise, totals] : byNoise)
        std::printf("noise %.1f: %s\n", noise, figures(totals).c_str());
    std::printf("gross ST %s\n", figures(byNoise[1.0]).c_str());
    return failures == 0 ? 0 : 1;
}
