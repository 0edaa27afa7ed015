// A WFDB record's reference annotations (".atr") imported with the record as the import command
// brings it in: every QRS annotation inside the signal becomes a beat of its class. The
// annotation file is the input; the header and the signal beside it are sound ones, written once.
#include <string_view>

#include "fuzz/fuzztarget.h"
#include "fuzz/importstudy.h"
#include "outside/wfdb/wfdb.h"
#include "study/import/importhub.h"

namespace {

constexpr int Rate = 360;
constexpr int DatFrames = Rate * 6;

// Two leads in format 212: a slow wave with a sharp peak every second.
const std::string& recordFolder()
{
    static const std::string folder = [] {
        const std::string f = fuzz::ScratchSubfolder("wfdbannot");
        const std::string_view header = "rec 2 360 2160 10:15:30 05/03/2024\n"
                                        "rec.dat 212 200 11 1024 0 0 0 MLII\n"
                                        "rec.dat 212 200 11 1024 0 0 0 V5\n";
        fuzz::ScratchFile("wfdbannot/rec.hea", fuzz::Bytes(header.begin(), header.end()));
        fuzz::ScratchFile("wfdbannot/rec.dat", fuzzimport::Format212Signal(DatFrames, Rate));
        return f;
    }();
    return folder;
}

wfdb::Annotation note(std::int64_t time, int type, std::string aux = {}, int subtype = 0, int channel = 0)
{
    wfdb::Annotation a;
    a.Time = time;
    a.Type = type;
    a.Subtype = subtype;
    a.Channel = channel;
    a.Aux = std::move(aux);
    return a;
}

fuzz::Bytes encoded(const std::vector<wfdb::Annotation>& annotations)
{
    return wfdb::EncodeAnnotations(annotations);
}

} // namespace

HOLTER_FUZZ_TARGET(wfdbannot)
{
    recordFolder();
    TResearch& study = fuzzimport::ImportInput("wfdbannot/rec.atr", input);
    // The header and the signal are sound: whatever the annotations hold, the record imports.
    fuzzimport::CheckImport(study, {});
    const TEcgSource& signal = *study.Signal;
    FUZZ_CHECK(signal.Channels == 2 && signal.SampleCount == DatFrames * 250 / Rate);
    bool paced = false;
    for (const TComplex* beat : study.Results->Complexes.View()) {
        FUZZ_CHECK(std::string_view("NVFUPA").find(beat->Class) != std::string_view::npos);
        paced = paced || beat->Class == 'P';
    }
    // A paced beat makes the study paced.
    FUZZ_CHECK(!paced || study.PacingType == -1);
    fuzzimport::EndImport(study);
}

HOLTER_FUZZ_SEEDS(wfdbannot)
{
    std::vector<wfdb::Annotation> beats;
    const int codes[] = { wfdb::Normal, wfdb::Lbbb, wfdb::Pvc, wfdb::Fusion, wfdb::Apc, wfdb::Pace, wfdb::Unknown,
        wfdb::Learn, wfdb::Noise, wfdb::Vesc };
    for (int i = 0; i < 11; ++i)
        beats.push_back(note(Rate / 2 * i + 5, codes[i % 10]));
    std::vector<wfdb::Annotation> rhythm { note(0, wfdb::Note, "## time resolution: 360"), note(2, wfdb::Rhythm, "(N"),
        note(10, wfdb::Normal), note(400, wfdb::Normal, {}, 1, 1), note(700, wfdb::Rhythm, "(AFIB"),
        note(760, wfdb::Pvc), note(100000, wfdb::Normal), note(DatFrames - 1, wfdb::Normal) };
    // Out of order: written with a step back.
    std::vector<wfdb::Annotation> unordered { note(1500, wfdb::Normal), note(500, wfdb::Pvc), note(1000, wfdb::Normal) };
    return { encoded(beats), encoded(rhythm), encoded(unordered) };
}
