// The BP data file (".ad") of a blood-pressure study, read the three ways the program reads it:
// imported on its own through the file opening (prefix, information block, record slots, signal);
// mapped as the signal of a saved study when that study is opened; and mapped, its measurements'
// signal ranges checked against it, when the study comparison loads the saved study's pressures.
// The saved study's ".rsh", made once per process from a sound ".ad", stays the same for every
// input.
#include <string>
#include <vector>

#include "foundation/progress.h"
#include "fuzz/bpstudy.h"
#include "fuzz/fuzztarget.h"
#include "study/import/importhub.h"
#include "study/research/readonlystudy.h"
#include "study/research/studyopen.h"

namespace {

std::vector<fuzz::Bytes> soundFiles()
{
    using fuzzbp::BpRecord;
    return {
        fuzzbp::BpDataFileBytes({ BpRecord(560, false, 128, 82), BpRecord(590, false, 134, 86),
                                    BpRecord(620, false, 121, 79) },
            { 60, 50, 70 }, 62),
        fuzzbp::BpDataFileBytes({ BpRecord(1430, true, 140, 90), BpRecord(10, true, 131, 84) }, { 300, 260 }, 500),
    };
}

struct SavedStudy
{
    std::string Ad; // the ".ad" every input replaces
    std::string Rsh;
    int Count = 0; // its measurements
};

// The saved study "s": its ".rsh" as the program writes it after importing a sound ".ad".
const SavedStudy& savedStudy()
{
    static const SavedStudy saved = [] {
        SavedStudy s;
        const std::string folder = fuzzbp::Folder("ad");
        s.Ad = folder + "/s.ad";
        s.Rsh = folder + "/s.rsh";
        fuzz::ScratchFile("ad/s.ad", soundFiles()[0]);
        TResearch& study = fuzzbp::Study();
        study.Clear();
        OpenFile(study, s.Ad, FileOperationImport);
        FUZZ_CHECK(study.LastError == StudyOk);
        FUZZ_CHECK(study.SaveStudyFile(folder + "/s", false) == StudyOk);
        s.Count = study.Pressure->Count();
        study.Clear();
        return s;
    }();
    return saved;
}

} // namespace

HOLTER_FUZZ_TARGET(ad)
{
    const SavedStudy& saved = savedStudy();
    fuzz::ScratchFile("ad/s.ad", input);
    TResearch& study = fuzzbp::Study();

    study.Clear();
    OpenFile(study, saved.Ad, FileOperationImport);
    fuzzbp::CheckImportOutcome(study);

    // The saved study opens whatever its ".ad" holds: only the signal comes from it.
    study.Clear();
    LoadFromFile(study, saved.Rsh);
    FUZZ_CHECK(study.LastError == StudyOk && study.Loaded);
    FUZZ_CHECK(study.Pressure->Count() == saved.Count);
    FUZZ_CHECK(study.Pressure->SampleCount() == 0 || study.Pressure->SignalFileName() == saved.Ad);
    fuzzbp::CheckBpPart(*study.Pressure, false);
    study.Clear();

    TRshDummy dummy(fuzzbp::Env().Defaults, fuzzbp::Env().Settings);
    dummy.LoadBp(saved.Rsh, *dummy.Pressure);
    FUZZ_CHECK(dummy.LastError == StudyOk);
    FUZZ_CHECK(dummy.Pressure->Count() == saved.Count);
    fuzzbp::CheckBpPart(*dummy.Pressure, true);
}

HOLTER_FUZZ_SEEDS(ad)
{
    return soundFiles();
}
