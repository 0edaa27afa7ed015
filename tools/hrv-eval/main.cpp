// Measures the variability library against the definitions of its values, and the program's
// detected beats against the true ones of a synthetic recording.
//
//   hrv-eval [--synth SCENARIO[:HOURS][:SEED]]... [RECORD.hea ...]
//
// Builds beat lists in memory at 250 samples per second (constant rhythm; RR modulated by 50 ms
// at 0.1 Hz, at 0.25 Hz and both, at 75 per minute, over 5 minutes and 24 hours; the same with
// ventricular ectopic beats and artefacts; a step of 100 ms halfway; a day with a day-night
// rhythm) and prints, per series, the library's time-domain values ("lib") against the same
// values computed from their definitions by code of this tool ("def"), in samples of 4 ms.
// MIT-BIH records given by their headers have their reference beats placed at 250 samples per
// second (supraventricular beats as 'N' beats inside a rhythm event, as the program keeps them;
// the "(AFIB" and "(AFL" rhythm stretches as atrial fibrillation and flutter, which hold no NN
// interval) and print the library's time-domain values, SDNN, RMSSD and pNN50 unrounded ("exact":
// over the NN intervals the library itself picks), ВКРМ per range of the 8-range split, СВВР, the
// criteria of both standard splits and the whole record's spectra, for people to look at. A record
// whose annotation file is the program's own (ecg-eval --write-annotations) prints the same figures
// from the program's beats. With --test each record is analysed as the program analyses it (with
// --test DIR its program beats are read from DIR/RECORD.test instead, as ecg-eval wrote them, with
// the pauses of the program's rule among them) and compared with the annotators' own NN series, taken from the
// reference annotations by the definition alone (AnnotatedNnSeries: nothing of the library or its rule): "RECORD hrv:
// NN ref/prog" then SDNN, RMSSD and pNN50 "ref/unrounded(shown)" with the differences in percent of the reference's,
// unrounded (the library's own NN intervals, as the HRV page asks it for the record) and, in brackets, as shown (the
// library's rounded answer), and HF "ref/prog" (the mean over the 5-minute stretches where the reference has a spectrum
// of this tool's own estimate for the reference and of the library's Welch spectrum for the program, a stretch where
// the program has none being a miss); then how many of the program's NN intervals lie inside or at the edge of the
// annotators' atrial fibrillation and flutter; last "records hrv: ..." how many records agree within 5 % and which read
// more than 10 % low on RMSSD or HF. Per series it also prints the stationarity (100 - s, 0 for an answer of -1) and,
// for both spectra (AR: Burg, FFT: Welch), the band powers in ms², the peak frequencies and LF/HF, against the
// modulation's known values (a sinusoid of amplitude A contributes A²/2). A synthetic recording (--synth, ecgsynth's
// model in memory) is analysed as the program analyses it; the library is given the analysis's beats with its rhythm
// events as the program gives them, and, for people to look at, the truth's beats; both print the record's figures. The
// program's figures (the library's own NN intervals, unrounded) are then graded against the truth's own NN series,
// taken from the generator's labels and rhythm alone (TruthNnSeries), and HF against this tool's own spectral estimate
// over that series; last "synthetic hrv: RMSSD d=..% pNN50 d=..% HF d=..%" (percent of the truth's values). Before it,
// the shortest and longest NN interval against the truth's sinus intervals, the truth's NN intervals whose two beats
// the program found (paired within 150 ms) with how many of them its NN series lacks, and RMSSD over the same
// successive differences only (beats paired within 150 ms, both intervals NN in both series): what is left there is the
// beats' timing, not which intervals count. Then how many of the program's NN intervals lie in the truth's atrial
// fibrillation and flutter ("inside": both beats there) or at an episode's edge (one beat there), and the most on one
// episode, and of all the program's intervals there; how many of its intervals across a P wave the generator did not
// conduct (BLOCKEDP), and across a beat it dropped whole (DROPPED), are NN intervals; how many of its sinus arrests
// (ARREST) the program found as one interval and keeps, of them those the definition counts NN; with --study (the
// program's own analysis of a study, the P-wave analysis too) the evidence of the sinus P wave its beats carry per kind
// of true beat (evidence.h); and what the rhythm analysis put on those stretches (segments of a rhythm not
// the sinus node's, events by type), where the NN rule is not what decides. Then, hour by hour, the program's
// time-domain figures and HF against the truth's, and "synthetic hrv per hour: ..." the largest difference of each
// over the hours with enough NN intervals in both to show figures; last, five minutes by five minutes, SDNN, RMSSD and
// HF (this tool's own estimate on both sides, each stretch cut alike from both series; CompareShortTerm) where a
// stretch with a figure on one side only (a spectrum, or SDNN and RMSSD of 50 NN intervals or more) or with SDNN,
// RMSSD or HF more than 5 % from the truth's is a failure, each failure with the intervals that differ and whether the
// rhythm analysis decided it, and "synthetic hrv per 5 minutes: ..." the counts. A failing stretch fails the run, in
// every scenario alike: the exit status is non-zero, as for a record or recording that cannot be read. Before
// those, the line "gross td=N peak=F power=P lfhf=R stat=S/T": the largest time-domain difference in samples; the
// largest peak frequency error; the largest band-power error of the 5-minute series; the largest LF/HF error of the
// two-tone series; the lowest stationarity of the stationary series and that of the step series, in percent.

#include <algorithm>
#include <span>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/tempfolder.h"
#include "foundation/appsettings.h"
#include "formats/signalview.h"
#include "outside/hevra/hevra.h"
#include "outside/wfdb/wfdb.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "tools/ecg-eval/analysis.h"
#include "tools/ecg-eval/record_import.h"
#include "tools/ecg-eval/scoring.h"
#include "tools/ecg-eval/synthetic.h"
#include "tools/ecgsynth/studyrun.h"
#include "tools/hrv-eval/reference.h"
#include "tools/hrv-eval/definitions.h"
#include "tools/hrv-eval/evidence.h"
#include "tools/hrv-eval/series.h"
#include "tools/hrv-eval/shortterm.h"
#include "tools/hrv-eval/spectra.h"
#include "tools/hrv-eval/synthetic.h"

namespace {

const char* const Usage
    = "usage: hrv-eval [--test [DIR]] [--paced] [--study] [--synth SCENARIO[:HOURS][:SEED]]... [RECORD.hea ...]\n"
      "  --test   the program's beats of each record, analysed here as the program analyses\n"
      "           it (or from DIR/RECORD.test, ecg-eval --write-annotations), against the\n"
      "           annotators' own NN series\n"
      "  --synth  a synthetic recording of ecgsynth's scenario (day when left out, block-bbb,\n"
      "           ...; HOURS 24 when left out, SEED 1): the variability of the analysis's beats\n"
      "           against that of the true beats\n"
      "  --paced  the synthetic recordings with a demand pacemaker and its channel (the day\n"
      "           alone), analysed as the program analyses a study: the gallery's day is\n"
      "           --paced --synth day:24:20240304\n"
      "  --study  each recording and record analysed as the program analyses a study, with the\n"
      "           P-wave analysis turned on, and the evidence of the sinus P wave its beats carry\n"
      "           per kind of true beat\n";

void printTimeDomain(const char* label, const hrveval::TimeDomain& t)
{
    std::printf("  %s NN=%lld SDNN=%lld SDANN=%lld SDNNi=%lld RMSSD=%lld SDSD=%lld NN50=%lld NN100=%lld NN200=%lld "
                "pNN50=%lld%% min=%lld max=%lld mean=%lld tri=%.2f\n",
        label, static_cast<long long>(t.Nn), static_cast<long long>(t.Sdnn), static_cast<long long>(t.Sdann),
        static_cast<long long>(t.SdnnIndex), static_cast<long long>(t.Rmssd), static_cast<long long>(t.Sdsd),
        static_cast<long long>(t.Nn50), static_cast<long long>(t.Nn100), static_cast<long long>(t.Nn200),
        static_cast<long long>(t.Pnn50), static_cast<long long>(t.MinNn), static_cast<long long>(t.MaxNn),
        static_cast<long long>(t.MeanNn), t.TriangularIndex);
}

std::string withoutExtension(const std::string& path)
{
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
}

std::string recordName(const std::string& path)
{
    const std::string stem = withoutExtension(path);
    return stem.substr(stem.rfind('/') + 1);
}

// A record's sampling rate and annotations of one kind (`extension`, "atr" for the reference).
bool readAnnotations(
    const std::string& path, const std::string& file, double& rate, std::vector<wfdb::Annotation>& annotations)
{
    wfdb::Header header;
    if (wfdb::Status st = wfdb::ReadHeaderFile(path, header); !st.Ok()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), st.Text.c_str());
        return false;
    }
    if (wfdb::Status st = wfdb::ReadAnnotationFile(file, annotations); !st.Ok()) {
        std::fprintf(stderr, "%s: annotations %s: %s\n", path.c_str(), file.c_str(), st.Text.c_str());
        return false;
    }
    rate = header.SamplingFrequency > 0 ? header.SamplingFrequency : 360.0;
    return true;
}

// The reference beats of a record at 250 samples per second.
bool recordSeries(const std::string& path, hrveval::Series& out)
{
    double rate = 0;
    std::vector<wfdb::Annotation> annotations;
    if (!readAnnotations(path, withoutExtension(path) + ".atr", rate, annotations))
        return false;
    out = hrveval::ReferenceSeries(recordName(path), annotations, rate);
    return true;
}

int shownStationarity(int s)
{
    return s < 0 ? 0 : std::clamp(100 - s, 1, 100);
}

// The spectral figures, with the plan's expected tones when there is a plan.
void printSpectra(const hrveval::SeriesPlan* plan, const hrveval::SpectralFigures& f)
{
    std::printf("  stationarity %d%%", shownStationarity(f.Stationarity));
    if (plan != nullptr) {
        const double slow = plan->SlowAmplitude / hrveval::Rate * 1000;
        const double fast = plan->FastAmplitude / hrveval::Rate * 1000;
        std::printf(" (expected LF %.0f ms2 at %.2f Hz, HF %.0f ms2 at %.2f Hz)", slow * slow / 2, plan->SlowFrequency,
            fast * fast / 2, plan->FastFrequency);
    }
    std::printf("\n");
    for (const int kind : { VrsBurgKind, VrsFourierKind }) {
        const _vrs_spectra_report& r = f.Report[kind];
        if (!f.Valid[kind]) {
            std::printf("  %s no spectrum\n", kind == VrsBurgKind ? "AR " : "FFT");
            continue;
        }
        std::printf("  %s VLF=%.0f LF=%.0f HF=%.0f ms2 peaks %.4f/%.4f/%.4f Hz LF/HF=%.3f\n",
            kind == VrsBurgKind ? "AR " : "FFT", r.Vlf * 100, r.Lf * 100, r.Hf * 100, r.VlfPeak, r.LfPeak, r.HfPeak,
            r.LfHf);
    }
}

void printVariation(const hrveval::Series& series)
{
    const _vrs_init_struct p8 = hrveval::SeriesParams(series, StandardRanges8);
    VRSInit(&p8);
    VRSRun();
    _vrs_responce_struct r;
    VRSGetResponce(&r);
    const int criteria8 = VRSGetCriterium((8 << 16) | 3);
    std::printf("  VKRM");
    for (int k = 0; k < StandardRanges8.Count; ++k)
        std::printf(" %d/%d%%", r.Vkrm[k], r.Prs[k]);
    const _vrs_init_struct p3 = hrveval::SeriesParams(series, StandardRanges3);
    VRSInit(&p3);
    VRSRun();
    std::printf(" SVVR=%d criteria 3:%d 8:%d\n", r.Svvr, VRSGetCriterium((3 << 16) | 3), criteria8);
}

// From the library's counts, before it truncates to a whole percent.
double exactPnn50(const hrveval::TimeDomain& t)
{
    return t.Nn > 1 ? 100.0 * static_cast<double>(t.Nn50) / static_cast<double>(t.Nn - 1) : 0;
}

struct RecordFigures
{
    hrveval::TimeDomain Time;
    hrveval::SpectralFigures Spectra;
};

// What a record's series shows: the library's time-domain values, the variation per range with
// the criteria, and the whole record's spectra.
RecordFigures printRecordFigures(const hrveval::Series& series, const char* beats)
{
    RecordFigures f;
    std::printf("%s: %zu %s\n", series.Name.c_str(), series.Beats.size(), beats);
    f.Time = hrveval::LibraryTimeDomain(series, VrsDefaultSegment);
    printTimeDomain("lib", f.Time);
    std::printf("  exact SDNN=%.2f RMSSD=%.2f ms pNN50=%.2f%%\n", hrveval::DirectSdnn(series) * 4,
        hrveval::DirectRmssd(series) * 4, exactPnn50(f.Time));
    printVariation(series);
    f.Spectra = hrveval::MeasureSpectra(series);
    printSpectra(nullptr, f.Spectra);
    return f;
}

// HF in ms²; NaN without a spectrum.
double hfOf(const hrveval::SpectralFigures& f, int kind)
{
    return f.Valid[kind] ? f.Report[kind].Hf * 100 : std::nan("");
}

double mean(const std::vector<hrveval::NnInterval>& nn)
{
    double sum = 0;
    for (const hrveval::NnInterval& i : nn)
        sum += i.Rr;
    return nn.empty() ? 0 : sum / static_cast<double>(nn.size());
}

// Hour by hour, as the HRV page's hourly table asks the library for each hour alone, the program's
// figures against the truth's: SDNN, RMSSD, pNN50, SDNN index, SDSD and the mean NN of the NN
// intervals the library picks, unrounded (its whole samples would hide a difference or make one),
// against those of the truth's own NN series (TruthNnSeries), and HF of the library's Welch
// spectrum of the hour against this tool's own estimate over the truth's NN intervals of the hour;
// then the largest difference of each over the hours ("synthetic hrv per hour: ..."), in percent
// of the truth's. An hour where either has fewer NN intervals than the HRV page shows figures for
// is not judged.
void compareHours(const hrveval::Series& program, const hrveval::AnnotatedSeries& truth, std::int64_t seconds)
{
    constexpr int Figures = 7;
    const char* const names[Figures] = { "SDNN", "RMSSD", "pNN50", "SDNNi", "SDSD", "meanNN", "HF" };
    double worst[Figures] = {};
    int worstHour[Figures] = {};
    const auto hour = static_cast<std::int64_t>(3600 * hrveval::Rate);
    const std::vector<double> truthHf = hrveval::AnnotatedStretchHf(truth, 3600, static_cast<double>(seconds));
    for (std::int64_t from = 0, h = 0; from < seconds * static_cast<std::int64_t>(hrveval::Rate); from += hour, ++h) {
        const hrveval::Series p = hrveval::Window(program, from, from + hour);
        const std::vector<hrveval::NnInterval> np = hrveval::NnIntervalsOf(p);
        // The truth's NN intervals whose two beats lie in the hour, as the window gives the program's.
        const double begin = static_cast<double>(from) / hrveval::Rate, end = begin + 3600;
        std::vector<hrveval::NnInterval> nt;
        for (const hrveval::NnInterval& i : truth.Nn)
            if (i.Time - i.Rr / 1000 >= begin - 1e-9 && i.Time < end)
                nt.push_back({ i.Time, i.Rr, i.FollowsNn && !nt.empty() });
        const hrveval::NnFigures ep = hrveval::FiguresOf(np), et = hrveval::FiguresOf(nt);
        const hrveval::SpectralFigures sp = hrveval::MeasureSpectra(p);
        // The library cuts the segments from the first beat it is given.
        const double origin = p.Beats.empty() ? begin : p.Beats.front().Position / hrveval::Rate;
        const double segment = VrsDefaultSegment / hrveval::Rate;
        const double hfTruth
            = static_cast<std::size_t>(h) < truthHf.size() ? truthHf[static_cast<std::size_t>(h)] : std::nan("");
        const double values[Figures][2] = { { ep.Sdnn, et.Sdnn }, { ep.Rmssd, et.Rmssd }, { ep.Pnn50, et.Pnn50 },
            { hrveval::SdnnIndexOf(np, origin, segment), hrveval::SdnnIndexOf(nt, origin, segment) },
            { ep.Sdsd, et.Sdsd }, { mean(np), mean(nt) }, { hfOf(sp, VrsFourierKind), hfTruth } };
        std::printf("  hour %2lld NN %lld/%lld", static_cast<long long>(h), static_cast<long long>(ep.Nn),
            static_cast<long long>(et.Nn));
        const bool judged = ep.Nn >= VrsMinPeriodNn && et.Nn >= VrsMinPeriodNn;
        for (int k = 0; k < Figures; ++k) {
            // An hour without a truth's spectrum has no HF to judge; one the program has none for
            // is a miss.
            if (k == Figures - 1 && std::isnan(values[k][1])) {
                std::printf(" HF none");
                continue;
            }
            const double d = hrveval::RelativeDifference(values[k][0], values[k][1]);
            std::printf(" %s %.1f/%.1f %+.1f%%", names[k], values[k][0], values[k][1], d);
            if (judged && (std::isnan(d) || std::fabs(d) > std::fabs(worst[k]))) {
                worst[k] = std::isnan(d) ? 1e9 : d;
                worstHour[k] = static_cast<int>(h);
            }
        }
        std::printf(judged ? "\n" : " (too few NN intervals)\n");
    }
    std::printf("synthetic hrv per hour: largest difference");
    for (int k = 0; k < Figures; ++k)
        std::printf(" %s %+.1f%% (hour %d)", names[k], worst[k], worstHour[k]);
    std::printf("\n");
}

// How the program's NN intervals of a stretch differ from the truth's, matched by the time of the
// beat that ends them (within the beat-matching window, 150 ms).
struct ShortTermDifference
{
    std::int64_t ProgramOnly = 0; // the program's NN intervals the truth has not
    std::int64_t AcrossBlockedP = 0; // of them, those that span a P wave not conducted
    std::int64_t TruthOnly = 0; // the truth's NN intervals the program has not
    std::int64_t UnderEvents = 0; // of them, those an event of the rhythm analysis meets
    bool Episode = false; // a fibrillation or flutter episode the rhythm analysis named, or its margin, meets it
    // The rhythm analysis, not the NN rule, decided what differs: an episode meets the stretch, or
    // the program has no interval of its own and an event meets each of the truth's it lacks.
    bool analysis() const { return Episode || (ProgramOnly == 0 && TruthOnly > 0 && UnderEvents == TruthOnly); }
};

ShortTermDifference differenceOf(std::span<const hrveval::NnInterval> program,
    std::span<const hrveval::NnInterval> truth, std::span<const std::int64_t> blockedP,
    const hrveval::SpanCover& events, const hrveval::Series& series, double begin, double end)
{
    constexpr double Window = 0.15;
    ShortTermDifference d;
    const auto missing = [&](const hrveval::NnInterval& n) {
        ++d.TruthOnly;
        const auto from = static_cast<std::int64_t>(std::ceil((n.Time - n.Rr / 1000) * hrveval::Rate));
        const auto to = static_cast<std::int64_t>(std::floor(n.Time * hrveval::Rate));
        d.UnderEvents += events.meets(from, to) ? 1 : 0;
    };
    std::size_t t = 0;
    for (const hrveval::NnInterval& p : program) {
        while (t < truth.size() && truth[t].Time < p.Time - Window)
            missing(truth[t++]);
        if (t < truth.size() && truth[t].Time <= p.Time + Window) {
            ++t;
            continue;
        }
        ++d.ProgramOnly;
        const auto from = static_cast<std::int64_t>(std::llround((p.Time - p.Rr / 1000) * hrveval::Rate));
        const auto to = static_cast<std::int64_t>(std::llround(p.Time * hrveval::Rate));
        const auto wave = std::ranges::upper_bound(blockedP, from);
        d.AcrossBlockedP += wave != blockedP.end() && *wave < to ? 1 : 0;
    }
    while (t < truth.size())
        missing(truth[t++]);
    const double margin = VrsEpisodeMargin / hrveval::Rate;
    for (const TViolate& r : series.Rhythms)
        d.Episode = d.Episode
            || (VrsLeavesOut(r.Type) && r.Start / hrveval::Rate - margin < end
                && r.End / hrveval::Rate + margin >= begin);
    return d;
}

// Five minutes by five minutes, the program's SDNN, RMSSD and HF against the truth's
// (CompareShortTerm): each failing stretch is printed, then "synthetic hrv per 5 minutes: ..." with
// the counts and the largest differences; last, for people to look at, where the library's own
// Welch spectrum of the stretch is there without the truth's or missing with it. Each failure says
// what differs: the program's NN intervals the truth has not (of them across a P wave not
// conducted, `blockedP`), the truth's the program has not (of them under an event of the rhythm
// analysis), and whether a fibrillation or flutter episode the rhythm analysis named, or its
// margin, meets the stretch; the count of failures where the rhythm analysis, not the NN rule,
// decided what differs (ShortTermDifference::analysis) closes the line. A failing stretch fails the
// recording, whoever decided what differs: the explanation is for people, not an excuse.
bool compareShortTerm(const hrveval::Series& program, const hrveval::AnnotatedSeries& truth, std::int64_t seconds,
    std::span<const std::int64_t> blockedP)
{
    const hrveval::ShortTermComparison c = hrveval::CompareShortTerm(program, truth, seconds);
    const std::vector<double> library = hrveval::StretchHf(program, hrveval::ShortTermStretch,
        static_cast<std::int32_t>(
            std::min<std::int64_t>(seconds * static_cast<std::int64_t>(hrveval::Rate), INT32_MAX)));
    std::vector<std::pair<std::int64_t, std::int64_t>> eventSpans;
    for (const TViolate& e : program.Events)
        eventSpans.emplace_back(e.Start, e.End);
    const hrveval::SpanCover events(std::move(eventSpans));
    int libraryOnly = 0, libraryMissing = 0, analysisFailures = 0;
    const double length = hrveval::ShortTermStretch / hrveval::Rate;
    for (std::size_t k = 0; k < c.Stretches.size(); ++k) {
        const hrveval::StretchComparison& s = c.Stretches[k];
        const double begin = s.Begin, end = begin + length;
        const double hfLibrary = k < library.size() ? library[k] : std::nan("");
        libraryOnly += !std::isnan(hfLibrary) && std::isnan(s.HfTruth) ? 1 : 0;
        libraryMissing += std::isnan(hfLibrary) && !std::isnan(s.HfTruth) ? 1 : 0;
        const hrveval::NnFigures &fp = s.Program, &ft = s.Truth;
        const double hfP = s.HfProgram, hfT = s.HfTruth;
        switch (s.Judgement) {
        case hrveval::StretchJudgement::Neither:
        case hrveval::StretchJudgement::Within:
            continue;
        case hrveval::StretchJudgement::SpectrumOneSided:
            std::printf("  5 minutes from %.0f s: a spectrum on one side only: HF %.0f/%.0f ms2, NN %lld/%lld", begin,
                hfP, hfT, static_cast<long long>(fp.Nn), static_cast<long long>(ft.Nn));
            break;
        case hrveval::StretchJudgement::FiguresOneSided:
            std::printf("  5 minutes from %.0f s: SDNN and RMSSD on one side only, NN %lld/%lld", begin,
                static_cast<long long>(fp.Nn), static_cast<long long>(ft.Nn));
            break;
        case hrveval::StretchJudgement::Outside:
            std::printf("  5 minutes from %.0f s: NN %lld/%lld SDNN %.1f/%.1f %+.1f%% RMSSD %.1f/%.1f %+.1f%% HF "
                        "%.0f/%.0f %+.1f%%",
                begin, static_cast<long long>(fp.Nn), static_cast<long long>(ft.Nn), fp.Sdnn, ft.Sdnn, s.Difference[0],
                fp.Rmssd, ft.Rmssd, s.Difference[1], hfP, hfT, s.Difference[2]);
            break;
        }
        const ShortTermDifference d = differenceOf(s.ProgramNn, s.TruthNn, blockedP, events, program, begin, end);
        std::printf("; the program's own %lld (across a P wave not conducted %lld), the truth's missing %lld (under "
                    "an event %lld)%s\n",
            static_cast<long long>(d.ProgramOnly), static_cast<long long>(d.AcrossBlockedP),
            static_cast<long long>(d.TruthOnly), static_cast<long long>(d.UnderEvents),
            d.Episode ? "; an episode the rhythm analysis named meets it" : "");
        analysisFailures += d.analysis() ? 1 : 0;
    }
    std::printf("synthetic hrv per 5 minutes: %d with a spectrum on both sides, %d with SDNN and RMSSD alone on "
                "both, %d with neither; failures %d (a spectrum or SDNN and RMSSD on one side only %d, outside 5 %% "
                "%d; where the rhythm analysis decided what differs %d); "
                "largest difference SDNN %+.1f%% RMSSD %+.1f%% HF %+.1f%%; the library's own spectrum where the truth "
                "has none %d, none where the truth has one %d\n",
        c.Spectra, c.TimeDomain, c.Neither, c.failures(), c.OneSided, c.Outside, analysisFailures, c.Largest[0],
        c.Largest[1], c.Largest[2], libraryOnly, libraryMissing);
    return c.passes();
}

// The program's beats and the truth's on one synthetic recording: the figures of both, and how
// far the program's lie from the truth's. RMSSD and pNN50 are compared unrounded, since the
// library's whole samples (4 ms) and whole percents would hide a change of beat timing; the last
// line's HF is the Welch spectrum's. False when a five-minute stretch fails.
// A paced recording is analysed as a study, with its pacemaker channel, as the program analyses it.
bool compareSynthetic(const ecgeval::SyntheticRequest& request, bool asStudy)
{
    const std::string name = ecgeval::SyntheticName(request);
    ecgsynth::Truth trueBeats;
    hrveval::Series program;
    if (request.Paced || asStudy) {
        const ecgsynth::SynthOptions options = ecgeval::SyntheticOptions(request);
        TResearch study;
        std::string error;
        if (!ecgsynth::OpenSyntheticStudy(study, options, core::ProcessTempFolder().Path(), "recording", error)) {
            std::fprintf(stderr, "hrv-eval: %s\n", error.c_str());
            return false;
        }
        ecgsynth::AnalyseStudy(study);
        program = hrveval::StudySeries(name + " program", *study.Results);
        trueBeats = ecgsynth::Scenario(options).MakeTruth();
    } else {
        ecgeval::SyntheticRecord record = ecgeval::MakeSyntheticRecord(request);
        program = hrveval::AnalysisSeries(name + " program", ecgeval::Analyse(record.Signal));
        trueBeats = std::move(record.Truth);
    }
    // The truth from where the analysis starts looking: the program's default region skips 10 s.
    const hrveval::Series truth = hrveval::TruthSeries(name + " truth", trueBeats, 10 * kSamplesPerSecond);
    const RecordFigures p = printRecordFigures(program, "detected beats");
    printRecordFigures(truth, "true beats");

    // The truth's own NN series, by the generator's labels alone.
    const hrveval::AnnotatedSeries truthNn = hrveval::TruthNnSeries(trueBeats, 10 * kSamplesPerSecond);
    const std::vector<hrveval::NnInterval> programNn = hrveval::NnIntervalsOf(program);
    const hrveval::NnFigures fp = hrveval::FiguresOf(programNn), ft = hrveval::FiguresOf(truthNn.Nn);
    const double dRmssd = hrveval::RelativeDifference(fp.Rmssd, ft.Rmssd);
    const double dPnn = hrveval::RelativeDifference(fp.Pnn50, ft.Pnn50);
    std::printf("  program vs truth's NN series: NN %lld/%lld SDNN %.2f/%.2f ms %+.1f%% RMSSD %.2f/%.2f ms %+.1f%% "
                "pNN50 %.2f/%.2f%% %+.1f%%\n",
        static_cast<long long>(fp.Nn), static_cast<long long>(ft.Nn), fp.Sdnn, ft.Sdnn,
        hrveval::RelativeDifference(fp.Sdnn, ft.Sdnn), fp.Rmssd, ft.Rmssd, dRmssd, fp.Pnn50, ft.Pnn50, dPnn);
    // The shortest and longest NN interval the program shows against the range of the truth's.
    const auto range = [](const std::vector<hrveval::NnInterval>& nn) {
        double low = 0, high = 0;
        for (std::size_t k = 0; k < nn.size(); ++k) {
            low = k == 0 ? nn[k].Rr : std::min(low, nn[k].Rr);
            high = k == 0 ? nn[k].Rr : std::max(high, nn[k].Rr);
        }
        return std::pair { low, high };
    };
    const auto [lowP, highP] = range(programNn);
    const auto [lowT, highT] = range(truthNn.Nn);
    std::printf("  shortest and longest NN %.0f-%.0f ms, the truth's sinus intervals %.0f-%.0f ms: %s\n", lowP, highP,
        lowT, highT, lowP >= lowT - 4 && highP <= highT + 4 ? "within" : "outside");
    // The beat-matching window of the recognition's scoring, 150 ms.
    const auto window = static_cast<std::int32_t>(std::llround(0.15 * hrveval::Rate));
    const std::vector<bool> nnTruth = hrveval::TruthNnBeats(trueBeats, 10 * kSamplesPerSecond);
    const hrveval::MissingNn missing = hrveval::TruthNnMissing(program, truth, nnTruth, window);
    std::printf("  the truth's sinus intervals matched by beat: %lld, missing from the program's NN series %lld "
                "(%.2f%%); %lld not matched by beat\n",
        static_cast<long long>(missing.Matched), static_cast<long long>(missing.Missing),
        missing.Matched > 0 ? 100.0 * static_cast<double>(missing.Missing) / static_cast<double>(missing.Matched) : 0.0,
        static_cast<long long>(missing.Unmatched));
    const hrveval::PairedRmssd paired = hrveval::RmssdOverPairedIntervals(program, truth, nnTruth, window);
    std::printf("  same differences only (%lld): RMSSD %.3f/%.3f ms %+.3f%%\n",
        static_cast<long long>(paired.Differences), paired.Program * 4, paired.Truth * 4,
        hrveval::RelativeDifference(paired.Program, paired.Truth));
    const double seconds = static_cast<double>(request.Seconds);
    const std::vector<double> wholeTruth = hrveval::AnnotatedStretchHf(truthNn, seconds, seconds);
    const double hfT = wholeTruth.empty() ? std::nan("") : wholeTruth.front();
    const double hfP = hfOf(p.Spectra, VrsFourierKind);
    const double dHf = hrveval::RelativeDifference(hfP, hfT);
    std::printf("  FFT HF %.0f/%.0f ms2 %+.1f%%\n", hfP, hfT, dHf);
    const hrveval::NnInEpisodes fibrillation = hrveval::NnIntervalsInEpisodes(program, truth.Rhythms, window);
    std::printf("  NN intervals in true fibrillation and flutter: %lld inside, %lld at an edge, at most %lld on one "
                "episode (of %lld intervals there, %.2f%%)\n",
        static_cast<long long>(fibrillation.Inside), static_cast<long long>(fibrillation.Touching),
        static_cast<long long>(fibrillation.MostOnOne), static_cast<long long>(fibrillation.Intervals),
        fibrillation.Intervals > 0 ? 100.0 * static_cast<double>(fibrillation.Inside + fibrillation.Touching)
                / static_cast<double>(fibrillation.Intervals)
                                   : 0.0);
    // The P waves that were not conducted: the intervals across them are no sinus cycles.
    const std::vector<std::int64_t> blockedP = hrveval::BlockedPWaves(trueBeats);
    const hrveval::AcrossBlockedP across = hrveval::NnAcrossBlockedP(program, blockedP);
    std::printf("  NN intervals across a P wave not conducted: %lld of %lld such intervals (%.2f%%)\n",
        static_cast<long long>(across.Nn), static_cast<long long>(across.Intervals),
        across.Intervals > 0 ? 100.0 * static_cast<double>(across.Nn) / static_cast<double>(across.Intervals) : 0.0);
    // A sinus beat dropped whole: the interval across it is two cycles, no sinus cycle.
    const hrveval::AcrossBlockedP acrossDropped
        = hrveval::NnAcrossBlockedP(program, hrveval::EpisodeStarts(trueBeats, "DROPPED"));
    std::printf("  NN intervals across a dropped beat: %lld of %lld such intervals (%.2f%%)\n",
        static_cast<long long>(acrossDropped.Nn), static_cast<long long>(acrossDropped.Intervals),
        acrossDropped.Intervals > 0
            ? 100.0 * static_cast<double>(acrossDropped.Nn) / static_cast<double>(acrossDropped.Intervals)
            : 0.0);
    const hrveval::ArrestsKept arrests
        = hrveval::ArrestsInNn(program, trueBeats, nnTruth, 10 * kSamplesPerSecond, window);
    std::printf("  sinus arrests found as one interval: %lld, NN in the program's series %lld; of them NN by the "
                "definition %lld, kept %lld\n",
        static_cast<long long>(arrests.Found), static_cast<long long>(arrests.Kept), static_cast<long long>(arrests.Nn),
        static_cast<long long>(arrests.NnKept));
    // The beats' own evidence of the sinus P wave, where the P-wave analysis ran as in the program.
    if (request.Paced || asStudy)
        hrveval::PrintEvidence("  " + name,
            hrveval::GatherEvidence(program, hrveval::TruthBeatKinds(trueBeats, 10 * kSamplesPerSecond), window));
    // Where the rhythm analysis put something on the true flutter and on the intervals across a P
    // wave not conducted, the NN rule is not what decides on them.
    std::vector<std::pair<std::int64_t, std::int64_t>> pattern;
    for (const ecgsynth::TruthEpisode& e : trueBeats.Episodes)
        if (e.Kind == "FLUTTER")
            pattern.emplace_back(e.Start, e.End);
    for (const std::int64_t at : blockedP) {
        const auto after = std::ranges::lower_bound(trueBeats.Beats, at, {}, &ecgsynth::TruthBeat::Position);
        if (after != trueBeats.Beats.begin() && after != trueBeats.Beats.end())
            pattern.emplace_back(std::prev(after)->Position, after->Position);
    }
    const hrveval::AnalysisOnPattern onPattern = hrveval::AnalysisOn(program, pattern);
    std::printf("  the rhythm analysis on true flutter and across P waves not conducted (%zu stretches): %lld "
                "segments of a rhythm not the sinus node's, %lld events\n",
        pattern.size(), static_cast<long long>(onPattern.Rhythms), static_cast<long long>(onPattern.Events));
    if (!onPattern.EventKinds.empty()) {
        std::printf("  events there by type:");
        for (const auto& [type, count] : onPattern.EventKinds)
            std::printf(" %d: %lld", type, static_cast<long long>(count));
        std::printf("\n");
    }
    std::printf("synthetic hrv: RMSSD d=%+.1f%% pNN50 d=%+.1f%% HF d=%+.1f%%\n", dRmssd, dPnn, dHf);
    compareHours(program, truthNn, request.Seconds);
    return compareShortTerm(program, truthNn, request.Seconds, blockedP);
}

// A program's figure against the reference's: as the program shows it (the library's answer,
// rounded) and unrounded, in percent of the reference's.
struct Figure
{
    double Reference = 0;
    double Shown = 0;
    double Exact = 0;
    double shownDifference() const { return hrveval::RelativeDifference(Shown, Reference); }
    double exactDifference() const { return hrveval::RelativeDifference(Exact, Reference); }
};

// How many records agree within 5 % with the annotators' NN series, and which read more than
// 10 % low.
struct Agreement
{
    int Records = 0;
    int Sdnn = 0, Rmssd = 0, Pnn50 = 0; // unrounded figures within 5 %
    int HfReference = 0; // records whose reference has a spectrum over some 5-minute stretch
    int Hf = 0; // of those, within 5 % over the same stretches (none missing)
    std::string Low; // records more than 10 % low on RMSSD or HF
    std::int64_t InEpisodes = 0; // NN intervals inside or at the edge of true fibrillation or flutter
};

void printFigure(const char* name, const Figure& f, const char* unit)
{
    std::printf(" %s %.2f/%.2f(%.0f)%s %+.1f%%(%+.1f%%)", name, f.Reference, f.Exact, f.Shown, unit,
        f.exactDifference(), f.shownDifference());
}

// The program's beats of a record (`test`, ecg-eval's annotations) against the annotators' own NN
// series: "NAME hrv: NN ref/prog SDNN ref/exact(shown) ms d%(d%) RMSSD ... pNN50 ... HF ref/prog
// ms2 d% over N stretches", the differences in percent of the reference's, unrounded first and as
// shown in brackets.
// With no `test` file the record's signal is analysed here as the program analyses it, and the
// library is given the analysis's beats, events and base rhythm as the study hands them over
// (AnalysisSeries): what the HRV page shows.
bool compareRecord(const std::string& path, const std::string& test, bool asStudy, Agreement& agreement)
{
    double rate = 0, testRate = 0;
    std::vector<wfdb::Annotation> reference, program;
    if (!readAnnotations(path, withoutExtension(path) + ".atr", rate, reference)
        || (!test.empty() && !readAnnotations(path, test, testRate, program)))
        return false;
    const std::string name = recordName(path);
    hrveval::ComparedSeries series;
    if (!test.empty()) {
        series = hrveval::CompareWithReference(name, reference, program, rate);
    } else if (asStudy) {
        TResearch study;
        wfdb::Header header;
        ecgeval::StoredSignal signal;
        std::string error;
        const std::string raw = core::ProcessTempFolder().Path() + "/" + name + ".raw";
        if (!ecgsynth::OpenRecordStudy(study, path, raw, header, signal, error)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
            return false;
        }
        ecgsynth::AnalyseStudy(study);
        series.Program = hrveval::StudySeries(name + " program", *study.Results);
        const double from
            = series.Program.Beats.empty() ? 0 : series.Program.Beats.front().Position / hrveval::Rate - 0.15;
        series.Reference = hrveval::AnnotatedNnSeries(reference, rate, from);
        hrveval::PrintEvidence(name,
            hrveval::GatherEvidence(series.Program, hrveval::ReferenceBeatKinds(reference, rate),
                static_cast<std::int32_t>(std::llround(0.15 * hrveval::Rate))));
    } else {
        ecgeval::AnnotatedRecord record;
        std::string error;
        if (!ecgeval::ReadAnnotatedRecord(path, record, error)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
            return false;
        }
        series.Program = hrveval::AnalysisSeries(name + " program", ecgeval::Analyse(record.Signal));
        // The reference from where the program's beats begin, within the beat-matching window.
        const double from
            = series.Program.Beats.empty() ? 0 : series.Program.Beats.front().Position / hrveval::Rate - 0.15;
        series.Reference = hrveval::AnnotatedNnSeries(reference, rate, from);
    }
    const hrveval::NnFigures r = hrveval::FiguresOf(series.Reference.Nn);
    const hrveval::NnFigures exact = hrveval::FiguresOf(hrveval::NnIntervalsOf(series.Program));
    const hrveval::TimeDomain shown = hrveval::LibraryTimeDomain(series.Program, VrsDefaultSegment);
    const Figure sdnn { r.Sdnn, static_cast<double>(shown.Sdnn) * 4, exact.Sdnn };
    const Figure rmssd { r.Rmssd, static_cast<double>(shown.Rmssd) * 4, exact.Rmssd };
    const Figure pnn50 { r.Pnn50, static_cast<double>(shown.Pnn50), exact.Pnn50 };

    const double endSeconds
        = std::max(series.Reference.Beats.empty() ? 0 : series.Reference.Beats.back(),
              series.Program.Beats.empty() ? 0 : series.Program.Beats.back().Position / hrveval::Rate)
        + 1 / hrveval::Rate;
    const std::vector<double> stretchesR
        = hrveval::AnnotatedStretchHf(series.Reference, hrveval::ShortTermStretch / hrveval::Rate, endSeconds);
    const std::vector<double> stretchesP = hrveval::StretchHf(
        series.Program, hrveval::ShortTermStretch, static_cast<std::int32_t>(std::llround(endSeconds * hrveval::Rate)));
    std::printf("%s: HF per 5 minutes (reference/program, ms2):", name.c_str());
    for (std::size_t k = 0; k < stretchesR.size(); ++k)
        std::printf(" %.0f/%.0f", stretchesR[k], k < stretchesP.size() ? stretchesP[k] : std::nan(""));
    std::printf("\n");
    const hrveval::ShortTermHf hf = hrveval::CompareShortTermHf(stretchesR, stretchesP);
    const double dHf = hf.Missing > 0 ? std::nan("") : hrveval::RelativeDifference(hf.Program, hf.Reference);

    std::printf("%s hrv: NN %lld/%lld", name.c_str(), static_cast<long long>(r.Nn), static_cast<long long>(exact.Nn));
    printFigure("SDNN", sdnn, " ms");
    printFigure("RMSSD", rmssd, " ms");
    printFigure("pNN50", pnn50, "%");
    if (hf.Stretches == 0)
        std::printf(" HF no reference spectrum");
    else
        std::printf(" HF %.0f/%.0f ms2 %+.1f%% over %d stretches", hf.Reference, hf.Program,
            hrveval::RelativeDifference(hf.Program, hf.Reference), hf.Stretches);
    if (hf.Missing > 0)
        std::printf(" (%d without a program spectrum)", hf.Missing);
    std::printf("\n");
    // The annotators' atrial fibrillation and flutter, each from its first beat to the last before
    // the next rhythm mark.
    std::vector<TViolate> episodes;
    for (TViolate e : hrveval::AtrialEpisodes(reference, rate)) {
        std::int32_t first = -1, last = -1;
        for (const wfdb::Annotation& a : reference) {
            if (!wfdb::IsQrs(a.Type))
                continue;
            const auto at = static_cast<std::int32_t>(std::llround(static_cast<double>(a.Time) * hrveval::Rate / rate));
            if (at >= e.Start && (at < e.End || (at == e.End && e.End == e.Start))) {
                first = first < 0 ? at : first;
                last = at;
            }
        }
        if (first < 0)
            continue;
        e.Start = first;
        e.End = last;
        episodes.push_back(e);
    }
    const auto window = static_cast<std::int32_t>(std::llround(0.15 * hrveval::Rate));
    const hrveval::NnInEpisodes fibrillation = hrveval::NnIntervalsInEpisodes(series.Program, episodes, window);
    std::printf("%s hrv: NN intervals in true fibrillation and flutter: %lld inside, %lld at an edge, at most %lld on "
                "one episode (%zu episodes)\n",
        name.c_str(), static_cast<long long>(fibrillation.Inside), static_cast<long long>(fibrillation.Touching),
        static_cast<long long>(fibrillation.MostOnOne), episodes.size());
    agreement.InEpisodes += fibrillation.Inside + fibrillation.Touching;
    // NaN is never within.
    const auto within = [](double d) { return std::fabs(d) <= 5 ? 1 : 0; };
    ++agreement.Records;
    agreement.Sdnn += within(sdnn.exactDifference());
    agreement.Rmssd += within(rmssd.exactDifference());
    agreement.Pnn50 += within(pnn50.exactDifference());
    if (hf.Stretches > 0) {
        ++agreement.HfReference;
        agreement.Hf += within(dHf);
    }
    if (rmssd.exactDifference() < -10 || (hf.Stretches > 0 && !(dHf >= -10)))
        agreement.Low += " " + name;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> records;
    std::vector<ecgeval::SyntheticRequest> synthetic;
    std::string testFolder;
    bool testMode = false;
    bool paced = false;
    bool asStudy = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::printf("%s", Usage);
            return 0;
        }
        if (a == "--test") {
            testMode = true;
            // A folder of the program's annotations when one follows, else each record analysed here.
            if (i + 1 < argc && argv[i + 1][0] != '-' && !std::string_view(argv[i + 1]).ends_with(".hea"))
                testFolder = argv[++i];
            continue;
        }
        if (a == "--paced") {
            paced = true;
            continue;
        }
        if (a == "--study") {
            asStudy = true;
            continue;
        }
        if (a == "--synth") {
            ecgeval::SyntheticRequest request;
            request.Seconds = 24 * 3600;
            const std::string_view next = i + 1 < argc ? argv[i + 1] : "";
            // A bare --synth is the usual day.
            if (!next.empty() && next[0] != '-' && !next.ends_with(".hea")) {
                if (!ecgeval::ParseSyntheticRequest(next, request)) {
                    std::fprintf(stderr, "hrv-eval: bad synthetic recording %s\n%s", argv[i + 1], Usage);
                    return 2;
                }
                // Variability is a matter of the whole day: hours left out are 24 here.
                if (next.find(':') == std::string_view::npos)
                    request.Seconds = 24 * 3600;
                ++i;
            }
            synthetic.push_back(request);
            continue;
        }
        records.push_back(a);
    }

    // The P-wave analysis runs only where the user turned it on (off as installed); the evidence
    // of the sinus P wave asks for it.
    if (asStudy)
        AppSettings().EnablePQCalc = true;
    std::int64_t worst = 0;
    hrveval::SpectralErrors worstSpectra;
    int stationary = 100, step = 0;
    for (const hrveval::SeriesPlan& plan : hrveval::StandardPlans()) {
        const hrveval::Series series = hrveval::BuildSeries(plan);
        const hrveval::TimeDomain lib = hrveval::LibraryTimeDomain(series, VrsDefaultSegment);
        const hrveval::TimeDomain def = hrveval::DirectTimeDomain(series, VrsDefaultSegment);
        const std::int64_t difference = hrveval::LargestDifference(lib, def);
        worst = std::max(worst, difference);
        std::printf("%s: %zu beats, td difference %lld\n", series.Name.c_str(), series.Beats.size(),
            static_cast<long long>(difference));
        printTimeDomain("lib", lib);
        printTimeDomain("def", def);

        const hrveval::SpectralFigures spectra = hrveval::MeasureSpectra(series);
        printSpectra(&plan, spectra);
        const hrveval::SpectralErrors e = hrveval::CompareSpectra(plan, spectra);
        worstSpectra.Peak = std::max(worstSpectra.Peak, e.Peak);
        worstSpectra.Power = std::max(worstSpectra.Power, e.Power);
        worstSpectra.LfHf = std::max(worstSpectra.LfHf, e.LfHf);
        if (hrveval::IsStationaryPlan(plan))
            stationary = std::min(stationary, shownStationarity(spectra.Stationarity));
        if (plan.Step != 0)
            step = shownStationarity(spectra.Stationarity);
    }

    int failures = 0;
    Agreement agreement;
    for (const std::string& path : records) {
        if (testMode) {
            const std::string test = testFolder.empty() ? "" : testFolder + "/" + recordName(path) + ".test";
            failures += compareRecord(path, test, asStudy, agreement) ? 0 : 1;
            continue;
        }
        hrveval::Series series;
        if (!recordSeries(path, series)) {
            ++failures;
            continue;
        }
        printRecordFigures(series, "reference beats");
    }
    if (agreement.Records > 0)
        std::printf("records hrv: within 5 %% of the annotators' NN series on %d records (unrounded): SDNN %d, "
                    "RMSSD %d, pNN50 %d, HF %d of %d with a reference spectrum over 5 minutes; more than 10 %% low "
                    "on RMSSD or HF:%s; NN intervals inside or at the edge of true fibrillation or flutter %lld\n",
            agreement.Records, agreement.Sdnn, agreement.Rmssd, agreement.Pnn50, agreement.Hf, agreement.HfReference,
            agreement.Low.empty() ? " none" : agreement.Low.c_str(), static_cast<long long>(agreement.InEpisodes));
    std::printf("gross td=%lld peak=%.3fHz power=%.1f%% lfhf=%.1f%% stat=%d/%d\n", static_cast<long long>(worst),
        worstSpectra.Peak, worstSpectra.Power, worstSpectra.LfHf, stationary, step);
    for (ecgeval::SyntheticRequest& request : synthetic) {
        request.Paced = paced;
        failures += compareSynthetic(request, asStudy) ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
