// Measures the variability library against the definitions of its values.
//
//   hrv-eval [RECORD.hea ...]
//
// Builds beat lists in memory at 250 samples per second (constant rhythm; RR modulated by 50 ms
// at 0.1 Hz, at 0.25 Hz and both, at 75 per minute, over 5 minutes and 24 hours; the same with
// ventricular ectopic beats and artefacts; a step of 100 ms halfway; a day with a day-night
// rhythm) and prints, per series, the library's time-domain values ("lib") against the same
// values computed from their definitions by code of this tool ("def"), in samples of 4 ms.
// MIT-BIH records given by their headers have their reference beats placed at 250 samples per
// second (supraventricular beats as 'N' beats inside a rhythm event, as the program keeps them)
// and print the library's time-domain values, ВКРМ per range of the 8-range split, СВВР, the
// criteria of both standard splits and the whole record's spectra, for people to look at.
// Per series it also prints the stationarity (100 - s, 0 for an answer of -1) and, for both
// spectra (AR: Burg, FFT: Welch), the band powers in ms², the peak frequencies and LF/HF, against
// the modulation's known values (a sinusoid of amplitude A contributes A²/2).
// The last line: "gross td=N peak=F power=P lfhf=R stat=S/T": the largest time-domain difference
// in samples; the largest peak frequency error; the largest band-power error of the 5-minute
// series; the largest LF/HF error of the two-tone series; the lowest stationarity of the
// stationary series and that of the step series, in percent.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "outside/hevra/hevra.h"
#include "outside/wfdb/wfdb.h"
#include "tools/ecg-eval/scoring.h"
#include "tools/hrv-eval/reference.h"
#include "tools/hrv-eval/definitions.h"
#include "tools/hrv-eval/series.h"
#include "tools/hrv-eval/spectra.h"

namespace {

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

// The reference beats of a record at 250 samples per second.
bool recordSeries(const std::string& path, hrveval::Series& out)
{
    wfdb::Header header;
    if (wfdb::Status st = wfdb::ReadHeaderFile(path, header); !st.Ok()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), st.Text.c_str());
        return false;
    }
    std::vector<wfdb::Annotation> annotations;
    if (wfdb::Status st = wfdb::ReadAnnotationFile(withoutExtension(path) + ".atr", annotations); !st.Ok()) {
        std::fprintf(stderr, "%s: reference annotations: %s\n", path.c_str(), st.Text.c_str());
        return false;
    }
    const double rate = header.SamplingFrequency > 0 ? header.SamplingFrequency : 360.0;
    const std::string name = withoutExtension(path).substr(withoutExtension(path).rfind('/') + 1);
    out = hrveval::ReferenceSeries(name, annotations, rate);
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

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> records;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::printf("usage: hrv-eval [RECORD.hea ...]\n");
            return 0;
        }
        records.push_back(a);
    }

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
    for (const std::string& path : records) {
        hrveval::Series series;
        if (!recordSeries(path, series)) {
            ++failures;
            continue;
        }
        std::printf("%s: %zu reference beats\n", series.Name.c_str(), series.Beats.size());
        printTimeDomain("lib", hrveval::LibraryTimeDomain(series, VrsDefaultSegment));
        printVariation(series);
        printSpectra(nullptr, hrveval::MeasureSpectra(series));
    }
    std::printf("gross td=%lld peak=%.3fHz power=%.1f%% lfhf=%.1f%% stat=%d/%d\n", static_cast<long long>(worst),
        worstSpectra.Peak, worstSpectra.Power, worstSpectra.LfHf, stationary, step);
    return failures == 0 ? 0 : 1;
}
