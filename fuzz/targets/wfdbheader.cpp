// A WFDB record's header (".hea") imported as the import command brings the record in: the header
// read through the WFDB library decides how the samples of "rec.dat" are decoded and converted,
// and at what rate the reference beats of "rec.atr" are placed. The header is the input; the
// signal and annotation files beside it are sound ones, written once.
#include <cmath>
#include <string_view>

#include "fuzz/fuzztarget.h"
#include "fuzz/importstudy.h"
#include "outside/wfdb/wfdb.h"
#include "core/fileio.h"
#include "study/import/importhub.h"

namespace {

constexpr int DatFrames = 360 * 8;

// Two leads in format 212 at 360 per second: a slow wave with a sharp peak every second.
const std::string& recordFolder()
{
    static const std::string folder = [] {
        const std::string f = fuzz::ScratchSubfolder("wfdbheader");
        fuzz::ScratchFile("wfdbheader/rec.dat", fuzzimport::Format212Signal(DatFrames, 360));
        std::vector<wfdb::Annotation> beats;
        const int codes[] = { wfdb::Normal, wfdb::Pvc, wfdb::Normal, wfdb::Fusion, wfdb::Pace, wfdb::Noise,
            wfdb::Unknown, wfdb::Normal };
        for (int i = 0; i < 8; ++i)
            beats.push_back({ 360 * i + 4, codes[i], 0, 0, 0, {} });
        const std::vector<std::uint8_t> atr = wfdb::EncodeAnnotations(beats);
        fuzz::ScratchFile("wfdbheader/rec.atr", atr);
        return f;
    }();
    return folder;
}

fuzz::Bytes text(std::string_view t)
{
    return fuzz::Bytes(t.begin(), t.end());
}

} // namespace

HOLTER_FUZZ_TARGET(wfdbheader)
{
    const std::string header = recordFolder() + "/rec.hea";
    TResearch& study = fuzzimport::ImportInput("wfdbheader/rec.hea", input);
    fuzzimport::CheckImport(study, { StudyErrorMapping, StudyErrorFormat, StudyErrorOpen, StudyErrorSection, -5, -11 });
    if (study.LastError == StudyOk) {
        // What the import read the header as.
        wfdb::Header parsed;
        FUZZ_CHECK(wfdb::ReadHeaderFile(header, parsed).Ok());
        const TEcgSource& signal = *study.Signal;
        FUZZ_CHECK(signal.Channels == parsed.SignalCount && signal.AuxChannels == 0);
        // The frames "rec.dat" holds at the header's format, at 250 a second, and a sample for
        // each block's rounding.
        const double bits = wfdb::FormatBits(parsed.Signals.front().Format) * static_cast<double>(parsed.SignalCount);
        const double frames = std::floor(DatFrames * 3 * 8 / bits);
        FUZZ_CHECK(
            static_cast<double>(signal.SampleCount) <= frames * 250 / parsed.SamplingFrequency * 1.01 + 250);
        for (const TComplex* beat : study.Results->Complexes.View())
            FUZZ_CHECK(std::string_view("NVFUPA").find(beat->Class) != std::string_view::npos);
    }
    fuzzimport::EndImport(study);
}

HOLTER_FUZZ_SEEDS(wfdbheader)
{
    return {
        text("rec 2 360 2880 10:15:30 05/03/2024\n"
             "rec.dat 212 200 11 1024 0 0 0 MLII\n"
             "rec.dat 212 200 11 1024 0 0 0 V5\n"
             "# 69 M 1085 1629 x1\n"
             "# Aldomet, Inderal\n"),
        text("rec 1 250\nrec.dat 16 400(-12)/mV 16 0 0 0 0 ECG\n"),
        text("rec 3 500/500(0) 0 08:00:00\n"
             "rec.dat 80 100/uV 8 128 0 0 0 I\n"
             "rec.dat 80 100/uV 8 128 0 0 0 II\n"
             "rec.dat 80 100/uV 8 128 0 0 0 III\n"),
        text("rec 2 128\r\nrec.dat 61 0 12 0 7 0 0 A\r\nrec.dat 61 0 12 0 -3 0 0 B\r\n"),
        text("rec 1 180\nrec.dat 160 2000/mV 16 32768\n"),
    };
}
