// edf-eval: checks the program's EDF+ export of a synthetic recording beat by beat against the
// program's own annotations of the same analysis. It makes ecgsynth's recording (the usual day by
// default, 24 hours, seed 1), opens it as the program's study and runs the automatic analysis as the
// program's command does, exports the study to EDF+ through the program's export, reads the file
// back by the EDF+ definition alone (edfplus.h, apart from the program's EDF code) and compares
// every annotation of every annotation signal with the study's beats, labelled by the tool's own
// reading of the study's rhythm events (agreement.h, apart from the export's labelling): by class
// within 150 ms, and each onset against the beat's own sample time. Prints the
// figures and the first disagreements; ends with 0 when every beat agrees, 1 when one does not, 2
// on a bad argument or a failure.
//
// usage: edf-eval [--scenario NAME] [--hours H] [--seed N] [--run-scale X] [--keep FILE.edf]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

#include "core/datetime.h"
#include "core/mappedfile.h"
#include "core/tempfolder.h"
#include "study/recognize/recognize.h"
#include "study/research/edfexport.h"
#include "study/research/research.h"
#include "tools/ecgsynth/studyrun.h"
#include "tools/edf-eval/agreement.h"
#include "tools/edf-eval/edfplus.h"

namespace {

constexpr const char* Usage
    = "usage: edf-eval [--scenario NAME] [--hours H] [--seed N] [--run-scale X] [--keep FILE.edf]\n"
      "  checks the EDF+ export of ecgsynth's recording (the usual day, 24 hours, seed 1 by default)\n"
      "  beat by beat against the program's own annotations of its analysis\n"
      "  --keep  writes the export there and leaves it (else a temporary file)\n";

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    ecgsynth::SynthOptions options;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool value = i + 1 < argc;
        try {
            if (arg == "--scenario" && value) {
                if (!ecgsynth::ParseScenarioName(argv[++i], options.Scenario))
                    throw std::invalid_argument(argv[i]);
            } else if (arg == "--hours" && value) {
                options.Seconds = static_cast<std::int64_t>(std::stod(argv[++i]) * 3600);
            } else if (arg == "--seed" && value) {
                options.Seed = std::stoull(argv[++i]);
            } else if (arg == "--run-scale" && value) {
                options.RunScale = std::stod(argv[++i]);
            } else if (arg == "--keep" && value) {
                keep = argv[++i];
            } else if (arg == "--help" || arg == "-h") {
                std::fputs(Usage, stdout);
                return 0;
            } else {
                std::fputs(Usage, stderr);
                return 2;
            }
        } catch (const std::exception&) {
            std::fprintf(stderr, "edf-eval: bad value for %s\n", arg.c_str());
            return 2;
        }
    }
    if (const std::string wrong = ecgsynth::CheckOptions(options); !wrong.empty()) {
        std::fprintf(stderr, "edf-eval: %s\n", wrong.c_str());
        return 2;
    }

    core::TempFolder& folder = core::ProcessTempFolder();
    TResearch study;
    std::string error;
    auto start = std::chrono::steady_clock::now();
    if (!ecgsynth::OpenSyntheticStudy(study, options, folder.Path(), "recording", error)) {
        std::fprintf(stderr, "edf-eval: %s\n", error.c_str());
        return 2;
    }
    study.SetStartTime(core::EncodeDateTime(2024, 3, 4, 9, 0, 0, 0));
    std::printf("%s, %.1f hours, seed %llu: made in %.1f s\n", ecgsynth::ScenarioName(options.Scenario),
        static_cast<double>(options.Seconds) / 3600, static_cast<unsigned long long>(options.Seed),
        secondsSince(start));

    start = std::chrono::steady_clock::now();
    ecgsynth::AnalyseStudy(study);
    std::printf("analysed in %.1f s: %d beats, %zu rhythm events\n", secondsSince(start),
        study.Results->Complexes.Count(), study.Results->Violates.Single.size());

    std::map<int, int> types;
    for (const TViolate& event : study.Results->Violates.Single)
        ++types[event.Type];
    std::printf("single events by type:");
    for (const auto& [type, count] : types)
        std::printf(" %d:%d", type, count);
    std::printf("\n");

    const std::string file = keep.empty() ? folder.Path() + "/recording.edf" : keep;
    start = std::chrono::steady_clock::now();
    ExportEdf(study, file, 1, false);
    if (study.LastError != 0) {
        std::fprintf(stderr, "edf-eval: the export failed with status %d\n", study.LastError);
        return 2;
    }
    std::printf("exported in %.1f s to %s\n", secondsSince(start), file.c_str());

    core::MappedFile mapped;
    if (mapped.Open(file) != 0) {
        std::fprintf(stderr, "edf-eval: cannot read %s\n", file.c_str());
        return 2;
    }
    const edfeval::Agreement agreement
        = edfeval::Compare(edfeval::StudyBeats(study), edfeval::ReadEdfPlus(mapped.Data()));
    std::fputs(edfeval::AgreementText(agreement).c_str(), stdout);
    return agreement.Whole() ? 0 : 1;
}
