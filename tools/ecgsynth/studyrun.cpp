#include "tools/ecgsynth/studyrun.h"

#include <cstdio>
#include <fstream>

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "study/analysis/analysisrun.h"
#include "study/import/ecgconversion.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"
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
}

bool OpenSyntheticStudy(TResearch& study, const SynthOptions& options, const std::string& ecgPath, std::string& error)
{
    StudyTarget target;
    target.EcgPath = ecgPath;
    target.Start.wYear = 2024;
    target.Start.wMonth = 3;
    target.Start.wDay = 4;
    target.Start.wHour = 9;
    if (!WriteSyntheticStudy(options, target, error))
        return false;
    if (!study.Signal->Open(ecgPath)) {
        error = "cannot open " + ecgPath;
        return false;
    }
    PrepareStudy(study, options.Leads);
    return true;
}

void RemoveSyntheticStudy(const std::string& ecgPath)
{
    std::remove(ecgPath.c_str());
    std::remove(TruthPathFor(ecgPath).c_str());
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

bool OpenStoredSamples(TResearch& study, const std::vector<std::int16_t>& samples, int channels, int adcBits,
    const std::string& rawPath, std::string& error)
{
    {
        std::ofstream out(rawPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(samples.data()),
            static_cast<std::streamsize>(samples.size() * sizeof(std::int16_t)));
        if (!out) {
            error = "cannot write " + rawPath;
            return false;
        }
    }
    if (!study.Signal->OpenRaw(rawPath, channels, false, 0, adcBits)) {
        error = "cannot open the signal written to " + rawPath;
        return false;
    }
    return true;
}

} // namespace ecgsynth
