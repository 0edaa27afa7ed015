// wave-eval: measures the QT and P-wave analyses as the program runs them. Generates a fixed set
// of synthetic recordings with a QT relation and a scripted QT prolongation, analyses each one
// headless (a study opened on the written signal file, the automatic analysis with the linked
// libraries, AnalyzeQt, and AnalyzePWaveAll with the P-wave analysis switched on) and scores it
// against the model's waves; then imports the WFDB records given and scores their P waves by the
// reference rhythm.
//
//   wave-eval [--truth-beats] [--seed N] [--pictures DIR] [RECORD.hea ...]
//
// The QT analysis runs with the built-in profile, its thresholds (short QT 300 ms, long QT
// 440 ms) and episode scan, and the correction formula that matches the recording's QT relation.
// With --truth-beats the analyses get the model's beats instead of the recognition's. With
// --pictures the QT page's and report's pictures of a quantum on the first recording's
// prolongation are written into DIR as PNG files.
//
// One line per recording, then per noise level, then the fast rates (the recordings at the
// standard noise with a heart rate at rest of 100 a minute or more), then the last line:
//   gross QT bias=<ms> sd=<ms> Qon sd=<ms> Tend sd=<ms> ms P onset sd=<ms> ms sinus=<%> AF=<%>
//   mitdb sinus=<%> AF=<%>
// (one line), over the synthetic recordings at the standard noise: mean and SD of the QT error
// per measured quantum (against the mean truth of its averaged beats), the SDs of its Q-onset and
// T-end errors, the SD of the P-onset error per sinus beat given a P wave of confidence 2 or 3,
// the shares of sinus beats and of atrial fibrillation beats given one; then over the records
// given, the shares of their reference N beats in "(N" and in "(AFIB" rhythm given one.

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "foundation/profilerecord.h"
#include "core/tempfolder.h"
#include "tools/ecgsynth/studyrun.h"
#include "tools/wave-eval/evaluation.h"

namespace {

struct Moments
{
    double Mean = 0;
    double Sd = 0;
};

Moments moments(const std::vector<double>& values)
{
    Moments m;
    if (values.empty())
        return m;
    for (double v : values)
        m.Mean += v;
    m.Mean /= static_cast<double>(values.size());
    for (double v : values)
        m.Sd += (v - m.Mean) * (v - m.Mean);
    m.Sd = values.size() > 1 ? std::sqrt(m.Sd / static_cast<double>(values.size() - 1)) : 0;
    return m;
}

struct Totals
{
    std::vector<double> Qt, QOnset, TEnd, POnset;
    waveeval::PShare Sinus, Fibrillation;
    int Measured = 0, Quanta = 0, Stretches = 0, StretchesFound = 0, Episodes = 0, EpisodesTrue = 0;

    void Add(const waveeval::CaseResult& r)
    {
        Qt.insert(Qt.end(), r.Qt.begin(), r.Qt.end());
        QOnset.insert(QOnset.end(), r.QOnset.begin(), r.QOnset.end());
        TEnd.insert(TEnd.end(), r.TEnd.begin(), r.TEnd.end());
        POnset.insert(POnset.end(), r.POnset.begin(), r.POnset.end());
        Sinus.Add(r.Sinus);
        Fibrillation.Add(r.Fibrillation);
        Measured += r.Measured;
        Quanta += r.Quanta;
        Stretches += r.Stretches;
        StretchesFound += r.StretchesFound;
        Episodes += r.Episodes;
        EpisodesTrue += r.EpisodesTrue;
    }
};

// The figures of the gross line, up to the P-wave shares.
std::string figures(const Totals& t)
{
    const Moments qt = moments(t.Qt);
    char text[200];
    std::snprintf(text, sizeof text,
        "QT bias=%.1f sd=%.1f Qon sd=%.1f Tend sd=%.1f ms P onset sd=%.1f ms sinus=%.1f AF=%.1f", qt.Mean, qt.Sd,
        moments(t.QOnset).Sd, moments(t.TEnd).Sd, moments(t.POnset).Sd, t.Sinus.Percent(), t.Fibrillation.Percent());
    return text;
}

// What else a recording or noise level gave, for people.
std::string details(const Totals& t)
{
    char text[200];
    std::snprintf(text, sizeof text,
        "Qon bias=%.1f Tend bias=%.1f P onset bias=%.1f ms; measured %d of %d quanta; prolongations found %d of %d; "
        "episodes %d, %d of them true",
        moments(t.QOnset).Mean, moments(t.TEnd).Mean, moments(t.POnset).Mean, t.Measured, t.Quanta, t.StretchesFound,
        t.Stretches, t.Episodes, t.EpisodesTrue);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    ecgsynth::EvalCommandLine command;
    if (const int status = ecgsynth::ParseEvalCommandLine(argc, argv, "wave-eval", command); status >= 0)
        return status;
    const bool truthBeats = command.TruthBeats;
    const std::string& pictures = command.Pictures;
    const std::vector<std::string>& records = command.Records;

    const auto application = ecgsynth::PaintingApplication<QGuiApplication>(command, argc, argv);
    AppSettings().EnablePQCalc = true;
    Defaults().CurrentProfile = BuiltInProfile();

    core::TempFolder folder(core::DefaultTempBase());
    std::map<double, Totals> byNoise;
    Totals fast; // the standard noise at FastFrom a minute and faster
    int failures = 0;
    bool first = true;
    for (const waveeval::SyntheticCase& c : waveeval::SyntheticSet(command.Seed)) {
        Defaults().CurrentProfile.QtFormula = waveeval::FormulaOf(c.Options.Qt);
        waveeval::CaseResult r;
        std::string error;
        const std::string picturesHere = first ? pictures : std::string();
        first = false;
        if (!waveeval::RunSynthetic(c, folder.Path(), truthBeats, picturesHere, r, error)) {
            std::fprintf(stderr, "%s: %s\n", c.Name.c_str(), error.c_str());
            ++failures;
            continue;
        }
        Totals one;
        one.Add(r);
        std::string episodes;
        for (const std::string& e : r.EpisodeTexts)
            episodes += (episodes.empty() ? "" : "; ") + e;
        std::printf("%s: %s; %s; QT episodes: %s\n", r.Name.c_str(), figures(one).c_str(), details(one).c_str(),
            episodes.empty() ? "none" : episodes.c_str());
        byNoise[r.NoiseScale].Add(r);
        if (r.NoiseScale == 1.0 && r.HeartRate >= waveeval::FastFrom)
            fast.Add(r);
        std::fflush(stdout);
    }
    Defaults().CurrentProfile = BuiltInProfile();
    waveeval::PShare mitdbSinus, mitdbFibrillation;
    for (const std::string& path : records) {
        waveeval::RecordResult r;
        std::string error;
        if (!waveeval::RunRecord(path, folder.Path(), r, error)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
            ++failures;
            continue;
        }
        std::printf("%s: sinus=%.1f of %lld AF=%.1f of %lld\n", path.c_str(), r.Sinus.Percent(),
            static_cast<long long>(r.Sinus.Beats), r.Fibrillation.Percent(),
            static_cast<long long>(r.Fibrillation.Beats));
        mitdbSinus.Add(r.Sinus);
        mitdbFibrillation.Add(r.Fibrillation);
        std::fflush(stdout);
    }
    for (const auto& [noise, totals] : byNoise)
        std::printf("noise %.1f: %s; %s\n", noise, figures(totals).c_str(), details(totals).c_str());
    std::printf("fast: %s; %s\n", figures(fast).c_str(), details(fast).c_str());
    std::printf("gross %s mitdb sinus=%.1f AF=%.1f\n", figures(byNoise[1.0]).c_str(), mitdbSinus.Percent(),
        mitdbFibrillation.Percent());
    return failures == 0 ? 0 : 1;
}
