// An EDF or BDF recording (EDF+ and BDF+ too) imported as the import command brings it in: the
// header and signals read through EDFlib, the ECG, pacemaker, respiration and accelerometer
// signals converted into a new signal file, then the beats of the annotations and the labels of
// an event signal. The file is alone in its folder, so no other fragment joins it; a file whose
// first byte is 0xFF is named ".bdf", any other ".edf".
#include <cmath>
#include <cstdio>
#include <functional>
#include <string_view>

#include "fuzz/fuzztarget.h"
#include "fuzz/importstudy.h"
#include "outside/edf/edflib.h"
#include "outside/edf/edfread.h"
#include "core/fileio.h"
#include "study/import/importhub.h"

namespace {

struct SignalSpec
{
    std::string Label;
    int Rate; // samples per one-second record
    int DigitalMax = 32767;
    int DigitalMin = -32768;
    std::string Dimension = "uV";
    std::function<int(int sample)> Value = [](int s) { return (s % 50) * 40 - 1000; };
};

// A file written through EDFlib, as the program's EDF export writes them; its bytes.
fuzz::Bytes edfPlus(int fileType, int seconds, const std::vector<SignalSpec>& signals,
    const std::vector<std::pair<std::int64_t, std::string>>& annotations)
{
    const std::string path = fuzz::ScratchFolder() + (fileType == EDF::FileTypeBdfPlus ? "/seed.bdf" : "/seed.edf");
    {
        EDF::TEDFLib lib;
        const int h = lib.edfopen_file_writeonly(path, fileType, static_cast<int>(signals.size()));
        if (h < 0)
            return {};
        for (std::size_t i = 0; i < signals.size(); ++i) {
            const SignalSpec& s = signals[i];
            const int n = static_cast<int>(i);
            lib.edf_set_samplefrequency(h, n, s.Rate);
            lib.edf_set_physical_maximum(h, n, s.DigitalMax / 10.0);
            lib.edf_set_physical_minimum(h, n, s.DigitalMin / 10.0);
            lib.edf_set_digital_maximum(h, n, s.DigitalMax);
            lib.edf_set_digital_minimum(h, n, s.DigitalMin);
            lib.edf_set_label(h, n, s.Label);
            lib.edf_set_physical_dimension(h, n, s.Dimension);
        }
        lib.edf_set_startdatetime(h, 2024, 3, 5, 9, 15, 0);
        lib.edf_set_patientname(h, "Ivanov Ivan Ivanovich");
        lib.edf_set_gender(h, 1);
        lib.edf_set_birthdate(h, 1960, 2, 1);
        lib.edf_set_equipment(h, "Kardiotekhnika");
        std::size_t perRecord = 0;
        for (const SignalSpec& s : signals)
            perRecord += static_cast<std::size_t>(s.Rate);
        std::vector<std::int32_t> block(perRecord);
        for (int second = 0; second < seconds; ++second) {
            std::size_t at = 0;
            for (const SignalSpec& s : signals)
                for (int k = 0; k < s.Rate; ++k)
                    block[at++] = std::clamp(s.Value(second * s.Rate + k), s.DigitalMin, s.DigitalMax);
            lib.edf_blockwrite_digital_samples(h, block.data());
        }
        for (const auto& [onset, text] : annotations)
            lib.edfwrite_annotation_utf8(h, onset, -1, text);
        lib.edfclose_file(h);
    }
    std::vector<std::uint8_t> bytes;
    core::ReadWholeFile(path, 1u << 20, bytes);
    std::remove(path.c_str());
    return bytes;
}

// A plain EDF file (EDFlib writes only the "plus" variants): one-second records of two leads.
fuzz::Bytes plainEdf(int records)
{
    std::string header;
    const auto field = [&header](const std::string& text, std::size_t width) {
        std::string f = text.substr(0, width);
        f.resize(width, ' ');
        header += f;
    };
    const std::vector<std::pair<std::string, int>> signals { { "ECG1", 200 }, { "ECG2", 200 } };
    field("0", 8);
    field("Ivanov_Ivan_Ivanovich_M_01.02.1960", 80);
    field("Startdate X X X X", 80);
    field("05.03.24", 8);
    field("09.15.00", 8);
    field(std::to_string(256 * (signals.size() + 1)), 8);
    field("", 44);
    field(std::to_string(records), 8);
    field("1", 8);
    field(std::to_string(signals.size()), 4);
    for (const auto& s : signals)
        field(s.first, 16);
    // A field of the same text for every signal.
    const auto perSignal = [&](const std::string& text, std::size_t width) {
        for (std::size_t i = 0; i < signals.size(); ++i)
            field(text, width);
    };
    perSignal("AgAgCl electrode", 80);
    perSignal("mV", 8);
    perSignal("-3.2768", 8);
    perSignal("3.2767", 8);
    perSignal("-32768", 8);
    perSignal("32767", 8);
    perSignal("HP:0.1Hz", 80);
    for (const auto& s : signals)
        field(std::to_string(s.second), 8);
    perSignal("", 32);
    fuzz::Bytes bytes(header.begin(), header.end());
    for (int r = 0; r < records; ++r)
        for (const auto& s : signals)
            for (int k = 0; k < s.second; ++k) {
                const auto v = static_cast<std::int16_t>((k % 40) * 100 - 2000);
                bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
            }
    return bytes;
}

} // namespace

HOLTER_FUZZ_TARGET(edf)
{
    TResearch& study = fuzzimport::Study();
    const bool bdf = !input.empty() && input[0] == 0xFF;
    fuzz::ScratchSubfolder("edf");
    const std::string file = fuzz::ScratchFile(std::string("edf/rec") + (bdf ? ".bdf" : ".edf"), input);
    OpenFile(study, file, fuzzimport::ProgressImport);
    fuzzimport::CheckImport(study, { StudyErrorMapping, StudyErrorFormat, StudyErrorOpen, StudyErrorSection, -5, -11 });
    if (study.LastError == StudyOk) {
        // What the import read the file as.
        EDF::TEDFLib lib;
        EDF::TEdfHeader header;
        FUZZ_CHECK(lib.edfopen_file_readonly(file, header, EDF::DoNotReadAnnotations) == 0);
        lib.edfclose_file(header.Handle);
        const EDF::TEdfRoles roles = EDF::EdfSignalRoles(header);
        const TEcgSource& signal = *study.Signal;
        FUZZ_CHECK(signal.Channels == static_cast<std::int32_t>(roles.Ecg.size() + roles.Pace.size()));
        FUZZ_CHECK(signal.AuxChannels == static_cast<std::int32_t>(roles.Pace.size()));
        // 250 samples a second of the recording's duration, with a sample for each block's
        // rounding: the signal neither outgrows the recording nor comes from nothing.
        const double seconds = static_cast<double>(header.FileDuration) / EDF::TimeUnitsPerSecond;
        FUZZ_CHECK(static_cast<double>(signal.SampleCount) <= seconds * 250 * 1.01 + 250);
        for (const TComplex* beat : study.Results->Complexes.View())
            FUZZ_CHECK(std::string_view("NVAPUF").find(beat->Class) != std::string_view::npos);
    }
    fuzzimport::EndImport(study);
}

HOLTER_FUZZ_SEEDS(edf)
{
    const auto pulse = [](int s) { return s % 250 == 100 || s % 250 == 101 ? 1 : 0; };
    return {
        // Two leads with beats of several classes.
        edfPlus(EDF::FileTypeEdfPlus, 6, { { "ECG I", 250 }, { "ECG II", 250 } },
            { { 10000, "N" }, { 18000, "V" }, { 26000, "QRS" }, { 34000, "A" }, { 42000, "Q" }, { 50000, "X" },
                { 52000, "S" }, { 54000, "F" }, { 56000, "/" }, { 58000, "|" } }),
        // BDF+ with every role: a lead, a pacemaker, respiration, an accelerometer axis, events.
        edfPlus(EDF::FileTypeBdfPlus, 4,
            { { "ECG V1", 500, 8388607, -8388608, "mV" }, { "Pace", 500, 1, 0, "", pulse },
                { "Resp", 25, 32767, -32768, "Ohm" }, { "Accel X", 25 }, { "Event", 10, 1, 0, "", [](int s) { return s % 10 == 3 ? 1 : 0; } } },
            { { 5000, "P" } }),
        plainEdf(5),
    };
}
