// ecg-eval: runs the beat recognition and the rhythm analysis on annotated WFDB records the way
// the program does (import to 250 per second in the stored form, sections, callbacks) and scores
// the beats against the reference annotations beat by beat (150 ms match window, first 5 minutes
// not scored, AAMI classes; our S are the beats of supraventricular premature events; records with
// paced beats are scored for QRS only). Per record and gross it prints what a Holter report's
// validation shows: Se and +P of QRS, VEB and SVEB, the N/S/V/F/Q confusion matrix (reference
// rows, test columns, O no beat), the detection of ventricular and supraventricular couplets,
// short runs (3-5) and long runs (6+), runs taken from the reference and the test beat labels
// alike (see CompareRuns for how they are matched), and the atrial fibrillation duration Se and
// +P of the analysis's fibrillation segments against the reference's "(AFIB" rhythm, and of its
// fibrillation and flutter segments together against "(AFIB" and "(AFL" (a synthetic truth's AF
// and FLUTTER episodes), as AF/AFL, and of its flutter segments alone against "(AFL", as AFL. Run counts
// read "as such/detected/reference true/test". The last line is the gross beat summary.
// Optionally writes the beats as a WFDB annotation file "<record>.test" (supraventricular
// premature beats as APC, atrial fibrillation as rhythm changes) for bxb and rxr.
// The timing line gives, among the recognition's template families of at least 50 matched beats,
// the largest standard deviation of the offsets of a family's beats to their reference beats
// (the reference's own jitter included).
//
// Synthetic recordings (--synth) are made in memory with ecgsynth's model and scored the same way
// against their truth (the first 5 minutes not scored; ventricular flutter as the reference's
// fibrillation); their gross lines come apart, so that the records' gross figures stay
// comparable with earlier runs.
//
// With --bigeminy-grid it scores ecgsynth's atrial bigeminy, half an hour each, over the grid of
// figures a change to the analysis is judged by (bigeminy.h), a line per recording, then the
// counts: recordings with fibrillation or flutter over more than half and more than a tenth of the
// bigeminy, the supraventricular beats found within the bigeminy (gross and the lowest recording),
// and recordings with an ectopic rhythm over the sinus rhythm after it or their supraventricular
// beats below 95 % positive predictivity.
//
// With --noise DB[:SEED] every record and synthetic recording is scored with noise added in memory
// at that signal-to-noise ratio (dB), as a noise stress test adds it (noise_stress.h): the first 5
// minutes clean, then 2-minute noisy stretches alternating with clean ones; noise like electrode
// motion (1-15 Hz, half the noise power), muscle (15-100 Hz, a quarter) and baseline wander (below
// 0.5 Hz, a quarter), independent per lead and scaled per lead so that the signal, (median QRS
// peak-to-peak)^2 / 8 from the reference beats, stands DB above the noise power; the same seed
// (default 1) gives the same noise.
//
// usage: ecg-eval [--write-annotations] [--out DIR] [-v] [--noise DB[:SEED]] [--synth SCENARIO[:HOURS][:SEED]]...
//        [--bigeminy-grid] RECORD.hea...
// -v lists every beat whose labels differ (reference/test, O = no beat).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis.h"
#include "bigeminy.h"
#include "noise_stress.h"
#include "outside/recog/recog.h"
#include "outside/wfdb/wfdb.h"
#include "record_import.h"
#include "scoring.h"
#include "synthetic.h"

namespace {

struct Options
{
    bool writeAnnotations = false;
    bool verbose = false;
    std::string outFolder = ".";
    std::vector<std::string> records;
    std::vector<ecgeval::SyntheticRequest> synthetic;
    bool bigeminyGrid = false;
    bool noisy = false;
    ecgeval::NoiseStress noise;
};

constexpr const char* Usage
    = "usage: ecg-eval [--write-annotations] [--out DIR] [-v] [--noise DB[:SEED]] "
      "[--synth SCENARIO[:HOURS][:SEED]]... [--bigeminy-grid] [RECORD.hea...]\n"
      "  --noise  score with noise added after the first 5 minutes in alternating 2-minute stretches,\n"
      "           at DB signal-to-noise ratio, from SEED (default 1)\n"
      "  --synth  a synthetic recording of ecgsynth's scenario (day, block-bbb, frequent-apb, junctional,\n"
      "           flutter, vflutter, paroxysmal-af, brady-apb, junctional-bigeminy, sinus-arrhythmia,\n"
      "           af-paroxysms, flutter-ratio, slow-af, slow-block, atrial-bigeminy), HOURS long\n"
      "           (default 2), from SEED (default 1); may be repeated\n"
      "  --bigeminy-grid  ecgsynth's atrial bigeminy over its grid of figures, half an hour each,\n"
      "           a line per recording and the counts\n";

// What the gross lines sum over a set of records.
struct Gross
{
    ecgeval::Confusion All;
    ecgeval::Confusion Classes; // records without paced rhythm only
    ecgeval::RunCounts VentricularRuns, SupraventricularRuns; // records without paced rhythm only
    ecgeval::DurationCounts Fibrillation; // milliseconds: records may differ in rate
    ecgeval::DurationCounts FibrillationOrFlutter; // milliseconds
    ecgeval::DurationCounts Flutter; // milliseconds
    double WorstSpread = 0; // ms
    int Records = 0;
};

// A record to score: its signal in the stored form and its reference.
struct Scored
{
    std::string Name;
    const ecgeval::StoredSignal* Signal = nullptr;
    double Rate = 250;
    std::int64_t End = 0; // samples at Rate
    const ecgeval::Reference* Reference = nullptr;
    const ecgeval::Spans* AtrialFibrillation = nullptr; // the reference's
    const ecgeval::Spans* FibrillationOrFlutter = nullptr; // the reference's atrial fibrillation and flutter
    const ecgeval::Spans* Flutter = nullptr; // the reference's atrial flutter
};

std::string baseName(const std::string& headerPath)
{
    std::string name = headerPath;
    if (auto slash = name.find_last_of('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".hea") == 0)
        name.resize(name.size() - 4);
    return name;
}

double percent(std::int64_t a, std::int64_t b)
{
    return b > 0 ? 100.0 * static_cast<double>(a) / static_cast<double>(b) : 0.0;
}

std::string stat(std::int64_t a, std::int64_t b)
{
    if (b <= 0)
        return "  -   ";
    char text[32];
    std::snprintf(text, sizeof text, "%6.2f", percent(a, b));
    return text;
}

// One line per run kind: for couplets (CP), short runs of 3-5 (SR) and long runs of 6+ (LR) the
// Se and +P, then "as such/detected/reference" and "true/test" run counts.
void printRuns(const char* kind, const ecgeval::RunCounts& r)
{
    static const char* const classes[] = { "CP", "SR", "LR" };
    std::printf("  %s runs", kind);
    for (std::size_t c = 0; c < 3; ++c)
        std::printf("  %s %s %s %lld/%lld/%lld %lld/%lld", classes[c], stat(r.Detected[c], r.Reference[c]).c_str(),
            stat(r.True[c], r.Test[c]).c_str(), static_cast<long long>(r.AsSuch[c]),
            static_cast<long long>(r.Detected[c]), static_cast<long long>(r.Reference[c]),
            static_cast<long long>(r.True[c]), static_cast<long long>(r.Test[c]));
    std::printf("\n");
}

void printFibrillation(const char* kind, const ecgeval::DurationCounts& d, double rate)
{
    std::printf("  %s duration Se=%s +P=%s (reference %.0f s, test %.0f s, both %.0f s)\n", kind,
        stat(d.Overlap, d.Reference).c_str(), stat(d.Overlap, d.Test).c_str(), static_cast<double>(d.Reference) / rate,
        static_cast<double>(d.Test) / rate, static_cast<double>(d.Overlap) / rate);
}

// Reference rows, test columns; O is no beat. A table, or one line of rows "N[n s v f q o]".
void printMatrix(const ecgeval::Confusion& c, bool table)
{
    static const char labels[] = "NSVFQO";
    if (table)
        std::printf("  ref\\test %8c %8c %8c %8c %8c %8c\n", 'N', 'S', 'V', 'F', 'Q', 'O');
    else
        std::printf("  matrix");
    for (std::size_t r = 0; r < 6; ++r) {
        std::printf(table ? "  %-9c" : " %c[", labels[r]);
        for (std::size_t t = 0; t < 6; ++t) {
            if (r == 5 && t == 5)
                std::printf(table ? " %8s" : "%s", "-");
            else
                std::printf(table ? " %8lld" : t < 5 ? "%lld " : "%lld", static_cast<long long>(c.Count[r][t]));
        }
        std::printf(table ? "\n" : "]");
    }
    if (!table)
        std::printf("\n");
}

// The test beats as a WFDB annotation list (supraventricular premature beats as APC), with the
// analysis's atrial fibrillation as rhythm-change annotations ("(AFIB" at its start, "(N" where it
// ends) that rxr reads; a rhythm change comes before a beat at the same sample.
std::vector<wfdb::Annotation> testAnnotations(const ecgeval::Analysis& analysis, const std::vector<char>& labels,
    const std::vector<ecgeval::ScoredBeat>& test, const ecgeval::Spans& fibrillation)
{
    std::vector<wfdb::Annotation> rhythm;
    for (const auto& [on, off] : fibrillation) {
        wfdb::Annotation a;
        a.Type = wfdb::Rhythm;
        a.Time = on;
        a.Aux = "(AFIB";
        rhythm.push_back(a);
        a.Time = off;
        a.Aux = "(N";
        rhythm.push_back(a);
    }
    std::vector<wfdb::Annotation> written;
    written.reserve(test.size() + rhythm.size());
    std::size_t next = 0, j = 0;
    for (std::size_t k = 0; k < analysis.Beats.size(); ++k) {
        if (labels[k] == 0)
            continue;
        const ecgeval::ScoredBeat& b = test[j++];
        for (; next < rhythm.size() && rhythm[next].Time <= b.Time; ++next)
            written.push_back(rhythm[next]);
        wfdb::Annotation a;
        a.Time = b.Time;
        switch (analysis.Beats[k].Class) {
        case 'N':
            a.Type = b.Label == 'S' ? wfdb::Apc : wfdb::Normal;
            break;
        case 'V':
            a.Type = wfdb::Pvc;
            break;
        case 'P':
            a.Type = wfdb::Pace;
            break;
        default:
            a.Type = wfdb::Unknown;
            break;
        }
        written.push_back(a);
    }
    written.insert(written.end(), rhythm.begin() + static_cast<std::ptrdiff_t>(next), rhythm.end());
    return written;
}

// Analyses a record as the program does, scores it and prints its lines; false when its test
// annotations could not be written.
bool scoreRecord(const Scored& record, const Options& options, Gross& gross)
{
    const std::string& name = record.Name;
    const ecgeval::Reference& reference = *record.Reference;
    const double rate = record.Rate;
    const std::int64_t end = record.End;
    bool written = true;
    const ecgeval::Analysis analysis = ecgeval::Analyse(*record.Signal);
    const std::vector<char> labels = ecgeval::BeatLabels(analysis);
    const ecgeval::Spans fibrillation = ecgeval::FibrillationSpans(analysis, rate);
    const ecgeval::Spans fibrillationOrFlutter = ecgeval::FibrillationSpans(analysis, rate, true);
    const std::vector<ecgeval::ScoredBeat> test = ecgeval::ScoredBeats(analysis, labels, rate);
    if (options.writeAnnotations) {
        const std::string out = options.outFolder + "/" + name + ".test";
        const std::vector<wfdb::Annotation> annotations = testAnnotations(analysis, labels, test, fibrillation);
        if (wfdb::Status st = wfdb::WriteAnnotationFile(out, annotations); !st.Ok()) {
            std::fprintf(stderr, "%s: %s\n", out.c_str(), st.Text.c_str());
            written = false;
        }
    }

    const auto start = static_cast<std::int64_t>(std::llround(300.0 * rate));
    const auto window = static_cast<std::int64_t>(std::llround(0.15 * rate));
    std::vector<ecgeval::Mismatch> mismatches;
    const ecgeval::Confusion c
        = ecgeval::Compare(reference, test, start, end, window, options.verbose ? &mismatches : nullptr);
    for (const ecgeval::Mismatch& m : mismatches)
        std::printf("  %s %c/%c at %lld (%.3f s)\n", name.c_str(), m.Reference, m.Test, static_cast<long long>(m.Time),
            static_cast<double>(m.Time) / rate);
    gross.All.Add(c);
    if (!reference.Paced)
        gross.Classes.Add(c);
    ++gross.Records;
    const std::int64_t qtp = c.QrsTruePositives(), qfn = c.QrsFalseNegatives(), qfp = c.QrsFalsePositives();
    std::printf("%-8s QRS Se=%s +P=%s VEB Se=%s +P=%s SVEB Se=%s +P=%s beats=%lld FN=%lld FP=%lld%s\n", name.c_str(),
        stat(qtp, qtp + qfn).c_str(), stat(qtp, qtp + qfp).c_str(),
        reference.Paced ? "  -   " : stat(c.VebTruePositives(), c.VebTruePositives() + c.VebFalseNegatives()).c_str(),
        reference.Paced ? "  -   " : stat(c.VebTruePositives(), c.VebTruePositives() + c.VebFalsePositives()).c_str(),
        reference.Paced ? "  -   "
                        : stat(c.SvebTruePositives(), c.SvebTruePositives() + c.SvebFalseNegatives()).c_str(),
        reference.Paced ? "  -   "
                        : stat(c.SvebTruePositives(), c.SvebTruePositives() + c.SvebFalsePositives()).c_str(),
        static_cast<long long>(qtp + qfn), static_cast<long long>(qfn), static_cast<long long>(qfp),
        reference.Paced ? " (paced: QRS only)" : "");

    std::vector<ecgeval::TimedBeat> timed;
    for (std::size_t k = 0; k < analysis.Beats.size(); ++k)
        if (labels[k] != 0)
            timed.push_back(
                { ecgeval::AtRate(analysis.Beats[k].Position, rate), analysis.Beats[k].Reserved80[RecogFamilyByte] });
    const ecgeval::TimingSpread spread = ecgeval::LargestTimingSpread(reference.Beats, timed, start, window, 50);
    std::printf("  timing: largest spread of a family %.1f ms (%lld beats, mean offset %.1f ms)\n",
        spread.Deviation * 1000 / rate, static_cast<long long>(spread.Beats), spread.MeanOffset * 1000 / rate);
    gross.WorstSpread = std::max(gross.WorstSpread, spread.Deviation * 1000 / rate);

    const ecgeval::RunCounts ventricular = ecgeval::CompareRuns(
        ecgeval::FindRuns(reference.Beats, 'V'), ecgeval::FindRuns(test, 'V'), start, end, window);
    const ecgeval::RunCounts supraventricular = ecgeval::CompareRuns(
        ecgeval::FindRuns(reference.Beats, 'S'), ecgeval::FindRuns(test, 'S'), start, end, window);
    const ecgeval::DurationCounts af = ecgeval::CompareDurations(*record.AtrialFibrillation, fibrillation, start, end);
    printRuns("V", ventricular);
    printRuns("S", supraventricular);
    const ecgeval::DurationCounts atrial
        = ecgeval::CompareDurations(*record.FibrillationOrFlutter, fibrillationOrFlutter, start, end);
    const ecgeval::DurationCounts flutter
        = ecgeval::CompareDurations(*record.Flutter, ecgeval::FlutterSpans(analysis, rate), start, end);
    printFibrillation("AF", af, rate);
    printFibrillation("AF/AFL", atrial, rate);
    printFibrillation("AFL", flutter, rate);
    printMatrix(c, false);
    if (!reference.Paced) {
        gross.VentricularRuns.Add(ventricular);
        gross.SupraventricularRuns.Add(supraventricular);
    }
    auto ms = [rate](std::int64_t samples) {
        return static_cast<std::int64_t>(std::llround(static_cast<double>(samples) * 1000.0 / rate));
    };
    gross.Fibrillation.Add({ ms(af.Reference), ms(af.Test), ms(af.Overlap) });
    gross.FibrillationOrFlutter.Add({ ms(atrial.Reference), ms(atrial.Test), ms(atrial.Overlap) });
    gross.Flutter.Add({ ms(flutter.Reference), ms(flutter.Test), ms(flutter.Overlap) });
    std::fflush(stdout);
    return written;
}

// The gross lines, each starting with `title`.
void printGross(const char* title, const Gross& gross)
{
    const std::int64_t qtp = gross.All.QrsTruePositives(), qfn = gross.All.QrsFalseNegatives(),
                       qfp = gross.All.QrsFalsePositives();
    const ecgeval::Confusion& k = gross.Classes;
    std::printf("%s (beat classes and runs: records without paced rhythm)\n", title);
    printRuns("V", gross.VentricularRuns);
    printRuns("S", gross.SupraventricularRuns);
    printFibrillation("AF", gross.Fibrillation, 1000.0);
    printFibrillation("AF/AFL", gross.FibrillationOrFlutter, 1000.0);
    printFibrillation("AFL", gross.Flutter, 1000.0);
    printMatrix(k, true);
    std::printf("%s QRS Se=%.2f +P=%.2f VEB Se=%.2f +P=%.2f SVEB Se=%.2f +P=%.2f beats=%lld\n", title,
        percent(qtp, qtp + qfn), percent(qtp, qtp + qfp),
        percent(k.VebTruePositives(), k.VebTruePositives() + k.VebFalseNegatives()),
        percent(k.VebTruePositives(), k.VebTruePositives() + k.VebFalsePositives()),
        percent(k.SvebTruePositives(), k.SvebTruePositives() + k.SvebFalseNegatives()),
        percent(k.SvebTruePositives(), k.SvebTruePositives() + k.SvebFalsePositives()),
        static_cast<long long>(qtp + qfn));
    std::printf("%s timing: largest spread of a family %.1f ms\n", title, gross.WorstSpread);
}

// A synthetic recording made in memory, with the noise of the options added.
ecgeval::SyntheticRecord makeRecord(const ecgeval::SyntheticRequest& request, const Options& options)
{
    ecgeval::SyntheticRecord record = ecgeval::MakeSyntheticRecord(request);
    if (options.noisy) {
        std::vector<std::int64_t> beats;
        beats.reserve(record.Truth.Beats.size());
        for (const ecgsynth::TruthBeat& b : record.Truth.Beats)
            beats.push_back(b.Position);
        ecgeval::AddStressNoise(record.Signal, beats, options.noise);
    }
    return record;
}

// The atrial bigeminy over its grid: a line per recording, then the counts.
void runBigeminyGrid(const Options& options)
{
    const std::vector<ecgsynth::BigeminyFigures> grid = ecgeval::BigeminyGrid();
    std::printf("Atrial bigeminy grid: %zu recordings of 30 minutes; per recording its figures (sinus rate, coupling "
                "of the cycle, return of the coupling, their spreads, premature P size), the seconds of the bigeminy "
                "in AF or AFL segments (AFL alone), its SVEB Se, the seconds of ectopic rhythm over the sinus "
                "rhythm after it, the false S there and the recording's SVEB +P\n",
        grid.size());
    int half = 0, tenth = 0, ectopic = 0, belowPredictivity = 0;
    ecgeval::Confusion inside;
    double lowestSe = 100;
    for (std::size_t k = 0; k < grid.size(); ++k) {
        ecgeval::SyntheticRequest request;
        request.Scenario = ecgsynth::ScenarioKind::AtrialBigeminy;
        request.Seconds = 30 * 60;
        request.Seed = k + 1;
        request.Bigeminy = grid[k];
        const ecgeval::SyntheticRecord record = makeRecord(request, options);
        const ecgeval::BigeminyScore s = ecgeval::ScoreBigeminy(record.Truth, ecgeval::Analyse(record.Signal));
        const ecgeval::Confusion& in = s.Inside;
        const std::int64_t tp = in.SvebTruePositives(), fn = in.SvebFalseNegatives();
        const std::int64_t wholeTp = s.Scored.SvebTruePositives(), wholeFp = s.Scored.SvebFalsePositives();
        const double se = percent(tp, tp + fn);
        const double predictivity = wholeTp + wholeFp > 0 ? percent(wholeTp, wholeTp + wholeFp) : 100;
        std::printf("%4zu %s  AF/AFL %5.1f of %5.1f s (AFL %5.1f)  SVEB Se %6.2f  after: ectopic %5.1f s, false S "
                    "%3lld  SVEB +P %6.2f\n",
            k + 1, ecgeval::DescribeBigeminy(grid[k]).c_str(), s.FibrillationSeconds, s.Seconds, s.FlutterSeconds, se,
            s.EctopicRhythmSeconds, static_cast<long long>(s.After.SvebFalsePositives()), predictivity);
        std::fflush(stdout);
        half += s.FibrillationSeconds * 2 > s.Seconds ? 1 : 0;
        tenth += s.FibrillationSeconds * 10 > s.Seconds ? 1 : 0;
        ectopic += s.EctopicRhythmSeconds > 0 ? 1 : 0;
        belowPredictivity += predictivity < 95 ? 1 : 0;
        lowestSe = std::min(lowestSe, se);
        inside.Add(in);
    }
    const std::int64_t tp = inside.SvebTruePositives(), fn = inside.SvebFalseNegatives();
    std::printf("bigeminy grid: %zu recordings; AF/AFL over more than half of the bigeminy %d, over more than a tenth "
                "%d; SVEB Se in the bigeminy %.2f (lowest recording %.2f); ectopic rhythm after it %d; SVEB +P below "
                "95 %% %d\n",
        grid.size(), half, tenth, percent(tp, tp + fn), lowestSe, ectopic, belowPredictivity);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--write-annotations") {
            options.writeAnnotations = true;
        } else if (arg == "-v" || arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--out" && i + 1 < argc) {
            options.outFolder = argv[++i];
        } else if (arg == "--synth" && i + 1 < argc) {
            ecgeval::SyntheticRequest request;
            if (!ecgeval::ParseSyntheticRequest(argv[++i], request)) {
                std::fprintf(stderr, "ecg-eval: bad synthetic recording %s\n%s", argv[i], Usage);
                return 2;
            }
            options.synthetic.push_back(request);
        } else if (arg == "--bigeminy-grid") {
            options.bigeminyGrid = true;
        } else if (arg == "--noise" && i + 1 < argc) {
            if (!ecgeval::ParseNoiseStress(argv[++i], options.noise)) {
                std::fprintf(stderr, "ecg-eval: bad noise %s\n%s", argv[i], Usage);
                return 2;
            }
            options.noisy = true;
        } else if (arg == "-h" || arg == "--help") {
            std::printf("%s", Usage);
            return 0;
        } else {
            options.records.push_back(arg);
        }
    }
    if (options.records.empty() && options.synthetic.empty() && !options.bigeminyGrid) {
        std::fprintf(stderr, "%s", Usage);
        return 2;
    }

    std::printf(
        "Per record: beats; V and S runs per class (CP couplets, SR 3-5, LR 6+): Se +P "
        "as-such/detected/reference true/test; AF and AF/AFL duration; confusion matrix (reference rows N S V F Q O, "
        "test columns N S V F Q O)\n");
    if (options.noisy)
        std::printf("Noise stress: %.1f dB, seed %llu, noisy from 5:00 in alternating 2-minute stretches\n",
            options.noise.Db, static_cast<unsigned long long>(options.noise.Seed));
    Gross gross;
    int failures = 0;
    for (const std::string& path : options.records) {
        const std::string name = baseName(path);
        ecgeval::AnnotatedRecord record;
        std::string error;
        if (!ecgeval::ReadAnnotatedRecord(path, record, error)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
            ++failures;
            continue;
        }
        auto& [header, signal, annotations] = record;
        const double rate = header.SamplingFrequency;
        const std::int64_t end
            = header.SamplesPerSignal > 0 ? header.SamplesPerSignal : ecgeval::AtRate(signal.Frames, rate);
        const ecgeval::Reference reference = ecgeval::MakeReference(annotations);
        if (options.noisy) {
            std::vector<std::int64_t> beats;
            beats.reserve(reference.Beats.size());
            for (const ecgeval::ScoredBeat& b : reference.Beats)
                beats.push_back(
                    static_cast<std::int64_t>(std::llround(static_cast<double>(b.Time) * ecgsynth::SampleRate / rate)));
            ecgeval::AddStressNoise(signal, beats, options.noise);
        }
        const ecgeval::Spans af = ecgeval::RhythmSpans(annotations, "(AFIB", end);
        const ecgeval::Spans flutter = ecgeval::RhythmSpans(annotations, "(AFL", end);
        const ecgeval::Spans atrial = ecgeval::UnionOf(af, flutter);
        if (!scoreRecord({ name, &signal, rate, end, &reference, &af, &atrial, &flutter }, options, gross))
            ++failures;
    }
    if (!options.records.empty())
        printGross("gross", gross);

    Gross synthetic;
    for (const ecgeval::SyntheticRequest& request : options.synthetic) {
        ecgeval::SyntheticRecord record = makeRecord(request, options);
        const ecgeval::Reference reference = ecgeval::ReferenceOfTruth(record.Truth);
        const ecgeval::Spans af = ecgeval::AtrialFibrillationOfTruth(record.Truth);
        const ecgeval::Spans atrial = ecgeval::AtrialFibrillationOfTruth(record.Truth, true);
        const ecgeval::Spans flutter = ecgeval::FlutterOfTruth(record.Truth);
        if (!scoreRecord({ ecgeval::SyntheticName(request), &record.Signal, ecgsynth::SampleRate, record.Signal.Frames,
                             &reference, &af, &atrial, &flutter },
                options, synthetic))
            ++failures;
    }
    if (!options.synthetic.empty())
        printGross("gross synthetic", synthetic);
    if (options.bigeminyGrid)
        runBigeminyGrid(options);
    return failures == 0 ? 0 : 1;
}
