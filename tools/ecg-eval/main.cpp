// ecg-eval: runs the beat recognition and the rhythm analysis on annotated WFDB records the way
// the program does (import to 250 per second in the stored form, sections, callbacks) and scores
// the beats against the reference annotations beat by beat (150 ms match window, first 5 minutes
// not scored, AAMI classes; our S are the beats of supraventricular premature events; records with
// paced beats are scored for QRS only). Optionally writes the beats as a WFDB annotation file
// "<record>.test" (supraventricular premature beats as APC).
//
// usage: ecg-eval [--write-annotations] [--out DIR] [-v] RECORD.hea...
// -v lists every beat whose labels differ (reference/test, O = no beat).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "outside/recog/recog.h"
#include "outside/rhythm/rhythm.h"
#include "outside/wfdb/wfdb.h"
#include "record_import.h"
#include "scoring.h"

namespace {

struct Options
{
    bool writeAnnotations = false;
    bool verbose = false;
    std::string outFolder = ".";
    std::vector<std::string> records;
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

std::string withoutExtension(const std::string& headerPath)
{
    if (headerPath.size() > 4 && headerPath.compare(headerPath.size() - 4, 4, ".hea") == 0)
        return headerPath.substr(0, headerPath.size() - 4);
    return headerPath;
}

// Runs the recognition through its entries, collecting the beats as the program's callback does.
std::vector<TComplex> recognise(const ecgeval::StoredSignal& signal)
{
    TRecogSignalSection s;
    s.Samples = signal.Samples.data();
    s.SamplesPerChannel = static_cast<std::int32_t>(signal.Frames);
    s.Channels = static_cast<std::uint8_t>(signal.Channels);
    s.AdcBits = static_cast<std::uint8_t>(signal.AdcBits);

    TRecogParamSection p;
    // The program's default region: 10 s skipped at the start, none at the end.
    p.First = std::min<std::int32_t>(10 * 250, static_cast<std::int32_t>(signal.Frames - 1));
    p.Last = static_cast<std::int32_t>(signal.Frames - 1);
    p.MainLead = 255;
    p.RecogMode = 3;
    p.PacingGroup = 0;
    for (int ch = 0; ch < signal.Channels && ch < 9; ++ch)
        p.ChannelFlags[ch] = RecogLeadGood;

    std::vector<TComplex> beats;
    RecogAddDataSection(&s, sizeof s, RecogSectionSignal);
    RecogAddDataSection(&p, sizeof p, RecogSectionParams);
    RecogRunAnalysis([&](TRecogEvent* e, TRecogComplexList*) {
        if (e->Kind == RecogEventNewComplex) {
            beats.push_back(e->Complex);
        } else if (e->Kind == RecogEventComplexRevised || e->Kind == RecogEventComplexRemoved) {
            auto it = std::lower_bound(beats.begin(), beats.end(), e->Complex.Position,
                [](const TComplex& b, std::int32_t pos) { return b.Position < pos; });
            if (it != beats.end() && it->Position == e->Complex.Position) {
                if (e->Kind == RecogEventComplexRevised)
                    *it = e->Complex;
                else
                    beats.erase(it);
            }
        } else if (e->Kind == RecogEventError) {
            std::fprintf(stderr, "recognition reported an error\n");
        }
        return true;
    });
    return beats;
}

// Runs the rhythm analysis over the beats as the program does (profile values of the built-in
// profile) and labels 'S' every supraventricular beat of a supraventricular premature event:
// extrasystoles, couplets and runs, and the supraventricular beats of mixed couplets, mixed runs
// and ectopic rhythms.
std::vector<char> prematurityLabels(const std::vector<TComplex>& beats)
{
    std::vector<const TComplex*> list;
    list.reserve(beats.size());
    for (const TComplex& b : beats)
        list.push_back(&b);
    std::vector<TViolate> events;
    TRhythmParams params;
    params.MinPause = 350;
    params.MaxPause = 2500;
    params.MaxPreEctopic = 201;
    RhythmInitAnalysis(
        [&](TRhythmEvent* e) {
            if (e->Kind == RhythmEventViolate)
                events.push_back(e->Record);
            else if (e->Kind == RhythmEventError)
                std::fprintf(stderr, "rhythm analysis reported an error\n");
        },
        &params);
    RhythmRunAnalysis(list.data(), static_cast<std::int32_t>(list.size()), &params);

    std::vector<char> labels(beats.size(), 0);
    for (const TViolate& v : events) {
        switch (v.Type) {
        case formats::ViolateSupraventricularExtrasystole:
        case formats::ViolateSupraventricularCouplet:
        case formats::ViolateSupraventricularRun:
        case formats::ViolateMixedCouplet:
        case formats::ViolateMixedRun:
        case formats::ViolateEctopicRhythm:
            break;
        default:
            continue;
        }
        auto it = std::lower_bound(
            beats.begin(), beats.end(), v.Start, [](const TComplex& b, std::int32_t pos) { return b.Position < pos; });
        for (; it != beats.end() && it->Position <= v.End; ++it)
            if (it->Class == 'N')
                labels[static_cast<std::size_t>(it - beats.begin())] = 'S';
    }
    return labels;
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
        } else if (arg == "-h" || arg == "--help") {
            std::printf("usage: ecg-eval [--write-annotations] [--out DIR] RECORD.hea...\n");
            return 0;
        } else {
            options.records.push_back(arg);
        }
    }
    if (options.records.empty()) {
        std::fprintf(stderr, "usage: ecg-eval [--write-annotations] [--out DIR] RECORD.hea...\n");
        return 2;
    }

    ecgeval::Confusion gross;
    ecgeval::Confusion grossClasses; // records without paced rhythm only
    int failures = 0;
    for (const std::string& path : options.records) {
        const std::string name = baseName(path);
        wfdb::Header header;
        if (wfdb::Status st = wfdb::ReadHeaderFile(path, header); !st.Ok()) {
            std::fprintf(
                stderr, "%s: %s (line %lld)\n", path.c_str(), st.Text.c_str(), static_cast<long long>(st.Where));
            ++failures;
            continue;
        }
        ecgeval::StoredSignal signal;
        std::string error;
        if (!ecgeval::ImportRecord(path, header, signal, error)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
            ++failures;
            continue;
        }
        std::vector<wfdb::Annotation> annotations;
        if (wfdb::Status st = wfdb::ReadAnnotationFile(withoutExtension(path) + ".atr", annotations); !st.Ok()) {
            std::fprintf(stderr, "%s: reference annotations: %s\n", path.c_str(), st.Text.c_str());
            ++failures;
            continue;
        }

        const std::vector<TComplex> beats = recognise(signal);
        const std::vector<char> premature = prematurityLabels(beats);
        const double rate = header.SamplingFrequency;
        std::vector<ecgeval::ScoredBeat> test;
        std::vector<wfdb::Annotation> written;
        for (std::size_t k = 0; k < beats.size(); ++k) {
            const TComplex& b = beats[k];
            const auto time = static_cast<std::int64_t>(std::llround(static_cast<double>(b.Position) * rate / 250.0));
            int code = 0;
            char label = 0;
            switch (b.Class) {
            case 'N':
                code = premature[k] == 'S' ? wfdb::Apc : wfdb::Normal;
                label = premature[k] == 'S' ? 'S' : 'N';
                break;
            case 'V':
                code = wfdb::Pvc;
                label = 'V';
                break;
            case 'P':
                code = wfdb::Pace;
                label = 'Q';
                break;
            case 'U':
                code = wfdb::Unknown;
                label = 'Q';
                break;
            default:
                break; // artefacts are not beats
            }
            if (code == 0)
                continue;
            test.push_back({ time, label });
            wfdb::Annotation a;
            a.Time = time;
            a.Type = code;
            written.push_back(a);
        }
        if (options.writeAnnotations) {
            const std::string out = options.outFolder + "/" + name + ".test";
            if (wfdb::Status st = wfdb::WriteAnnotationFile(out, written); !st.Ok()) {
                std::fprintf(stderr, "%s: %s\n", out.c_str(), st.Text.c_str());
                ++failures;
            }
        }

        const ecgeval::Reference reference = ecgeval::MakeReference(annotations);
        const auto start = static_cast<std::int64_t>(std::llround(300.0 * rate));
        const std::int64_t end = header.SamplesPerSignal > 0
            ? header.SamplesPerSignal
            : static_cast<std::int64_t>(std::llround(static_cast<double>(signal.Frames) * rate / 250.0));
        const auto window = static_cast<std::int64_t>(std::llround(0.15 * rate));
        std::vector<ecgeval::Mismatch> mismatches;
        const ecgeval::Confusion c
            = ecgeval::Compare(reference, test, start, end, window, options.verbose ? &mismatches : nullptr);
        for (const ecgeval::Mismatch& m : mismatches)
            std::printf("  %s %c/%c at %lld (%.3f s)\n", name.c_str(), m.Reference, m.Test,
                static_cast<long long>(m.Time), static_cast<double>(m.Time) / rate);
        gross.Add(c);
        if (!reference.Paced)
            grossClasses.Add(c);

        const std::int64_t qtp = c.QrsTruePositives(), qfn = c.QrsFalseNegatives(), qfp = c.QrsFalsePositives();
        std::printf("%-8s QRS Se=%s +P=%s VEB Se=%s +P=%s SVEB Se=%s +P=%s beats=%lld FN=%lld FP=%lld%s\n",
            name.c_str(), stat(qtp, qtp + qfn).c_str(), stat(qtp, qtp + qfp).c_str(),
            reference.Paced ? "  -   "
                            : stat(c.VebTruePositives(), c.VebTruePositives() + c.VebFalseNegatives()).c_str(),
            reference.Paced ? "  -   "
                            : stat(c.VebTruePositives(), c.VebTruePositives() + c.VebFalsePositives()).c_str(),
            reference.Paced ? "  -   "
                            : stat(c.SvebTruePositives(), c.SvebTruePositives() + c.SvebFalseNegatives()).c_str(),
            reference.Paced ? "  -   "
                            : stat(c.SvebTruePositives(), c.SvebTruePositives() + c.SvebFalsePositives()).c_str(),
            static_cast<long long>(qtp + qfn), static_cast<long long>(qfn), static_cast<long long>(qfp),
            reference.Paced ? " (paced: QRS only)" : "");
        std::fflush(stdout);
    }

    const std::int64_t qtp = gross.QrsTruePositives(), qfn = gross.QrsFalseNegatives(), qfp = gross.QrsFalsePositives();
    const ecgeval::Confusion& k = grossClasses;
    std::printf("gross QRS Se=%.2f +P=%.2f VEB Se=%.2f +P=%.2f SVEB Se=%.2f +P=%.2f beats=%lld\n",
        percent(qtp, qtp + qfn), percent(qtp, qtp + qfp),
        percent(k.VebTruePositives(), k.VebTruePositives() + k.VebFalseNegatives()),
        percent(k.VebTruePositives(), k.VebTruePositives() + k.VebFalsePositives()),
        percent(k.SvebTruePositives(), k.SvebTruePositives() + k.SvebFalseNegatives()),
        percent(k.SvebTruePositives(), k.SvebTruePositives() + k.SvebFalsePositives()),
        static_cast<long long>(qtp + qfn));
    return failures == 0 ? 0 : 1;
}
