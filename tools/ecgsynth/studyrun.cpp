#include "tools/ecgsynth/studyrun.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "study/analysis/analysisrun.h"
#include "study/import/ecgconversion.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"
#include "tools/ecg-eval/record_import.h"
#include "tools/ecgsynth/morphology.h"
#include "tools/ecgsynth/studywriter.h"

namespace ecgsynth {

void PrepareStudy(TResearch& study, int leads)
{
    study.Kind = StudyKindChest;
    study.Loaded = true;
    study.SetLead1Used(leads >= 1);
    study.SetLead2Used(leads >= 2);
    study.SetLead3Used(leads >= 3);
    // As an import of the signal sets it: a recording with a pacemaker channel is of a paced
    // patient, so the analysis reads the channel's spikes. Without it a demand pacemaker's complexes
    // count as the patient's own beats, and the QT measured on them (long, wide complexes at exactly
    // the pacing interval) makes a prolongation episode of every paced stretch.
    study.PacingType = study.Signal->AuxChannels > 0 ? -1 : 0;
}

bool OpenSyntheticStudy(TResearch& study, const SynthOptions& options, const std::string& folder,
    const std::string& name, std::string& error)
{
    StudyTarget target;
    target.EcgPath = folder + "/" + name + ".ecg";
    target.Start.wYear = 2024;
    target.Start.wMonth = 3;
    target.Start.wDay = 4;
    target.Start.wHour = 9;
    if (!WriteSyntheticStudy(options, target, error))
        return false;
    const bool opened = study.Signal->Open(target.EcgPath);
    std::remove(target.EcgPath.c_str());
    std::remove(TruthPathFor(target.EcgPath).c_str());
    if (!opened) {
        error = "cannot open " + target.EcgPath;
        return false;
    }
    PrepareStudy(study, options.Leads);
    return true;
}

void AnalyseStudy(TResearch& study)
{
    SilentProgress progress;
    TAnalysisRun run(study, AppSettings(), Defaults(), OurAnalysisLibraries(), progress, TAnalysisHost {});
    run.RunFull(TAnalysisChoice {});
}

void GiveTruthBeats(TResearch& study, const Scenario& plan)
{
    for (const PlannedBeat& p : plan.Beats()) {
        const Morphology::BeatWaves w = Morphology::WavesOf(p);
        TComplex c;
        c.Position = static_cast<std::int32_t>(p.Position);
        c.Class = p.Class == 'V' ? 'V' : p.Class == 'P' ? 'P' : 'N';
        c.QrsOnset = static_cast<std::int16_t>(w.QrsOnset);
        c.QrsEnd = static_cast<std::int16_t>(w.J);
        c.TEnd = static_cast<std::int16_t>(w.TEnd);
        study.Results->AppendComplex(c);
    }
    FinishImportedBeats(study);
}

bool OpenRecordStudy(TResearch& study, const std::string& headerPath, const std::string& rawPath, wfdb::Header& header,
    ecgeval::StoredSignal& signal, std::string& error)
{
    if (wfdb::Status status = wfdb::ReadHeaderFile(headerPath, header); !status.Ok()) {
        error = status.Text;
        return false;
    }
    if (!ecgeval::ImportRecord(headerPath, header, signal, error))
        return false;
    {
        std::ofstream out(rawPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(signal.Samples.data()),
            static_cast<std::streamsize>(signal.Samples.size() * sizeof(std::int16_t)));
        if (!out) {
            error = "cannot write " + rawPath;
            std::remove(rawPath.c_str());
            return false;
        }
    }
    const bool opened = study.Signal->OpenRaw(rawPath, signal.Channels, false, 0, signal.AdcBits);
    std::remove(rawPath.c_str());
    if (!opened) {
        error = "cannot open the signal written to " + rawPath;
        return false;
    }
    PrepareStudy(study, signal.Channels);
    return true;
}

int ParseEvalCommandLine(int argc, char** argv, const std::string& tool, EvalCommandLine& out)
{
    const std::string usage = "usage: " + tool + " [--truth-beats] [--seed N] [--pictures DIR] [RECORD.hea ...]\n";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--truth-beats") {
            out.TruthBeats = true;
        } else if (arg == "--pictures" && i + 1 < argc) {
            out.Pictures = argv[++i];
        } else if (arg == "--seed" && i + 1 < argc) {
            const char* text = argv[++i];
            const auto r = std::from_chars(text, text + std::strlen(text), out.Seed);
            if (r.ec != std::errc() || *r.ptr != 0) {
                std::fprintf(stderr, "%s: bad seed %s\n", tool.c_str(), text);
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(usage.c_str(), stdout);
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fputs(usage.c_str(), stderr);
            return 2;
        } else {
            out.Records.push_back(arg);
        }
    }
    return -1;
}

} // namespace ecgsynth
