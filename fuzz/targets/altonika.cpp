// What the Altonika import reads of its converter's output ("ecg.dta", "iwr.dta", "marks.dta"):
// the reading the import does once the converter has ended well (the converter itself is an
// outside program, started and waited for, not a reader of bytes), its record brought into the
// study as the import brings it. The input holds the three files, each but the last after its
// length:
//   u32 little-endian n, n bytes of "ecg.dta"; u32 n, n bytes of "iwr.dta"; the rest "marks.dta"
// (a length past the end takes what is there).
#include "fuzz/fuzztarget.h"
#include "fuzz/importstudy.h"
#include "core/recordfields.h"
#include "study/import/altonikaimport.h"
#include "study/import/ecgset.h"
#include "study/import/importrecord.h"

namespace {

struct ConverterOutput
{
    fuzz::Input Ecg, Pulses, Marks;
};

fuzz::Input part(fuzz::Input& rest)
{
    if (rest.size() < 4) {
        rest = {};
        return {};
    }
    const std::uint32_t n = core::GetU32(rest, 0);
    rest = rest.subspan(4);
    const fuzz::Input taken = rest.first(std::min<std::size_t>(n, rest.size()));
    rest = rest.subspan(taken.size());
    return taken;
}

ConverterOutput split(fuzz::Input input)
{
    ConverterOutput out;
    out.Ecg = part(input);
    out.Pulses = part(input);
    out.Marks = input;
    return out;
}

fuzz::Bytes join(const fuzz::Bytes& ecg, const fuzz::Bytes& pulses, const fuzz::Bytes& marks)
{
    fuzz::Bytes out;
    for (const fuzz::Bytes* p : { &ecg, &pulses }) {
        const auto n = static_cast<std::uint32_t>(p->size());
        out.insert(out.end(), { static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                  static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24) });
        out.insert(out.end(), p->begin(), p->end());
    }
    out.insert(out.end(), marks.begin(), marks.end());
    return out;
}

// The folder the converter leaves its files in; made once.
const std::string& outputFolder()
{
    static const std::string folder = fuzz::ScratchSubfolder("altonika");
    return folder;
}

fuzz::Bytes ecgDta(int channels, int frames)
{
    fuzz::Bytes b(256, ' ');
    const std::string_view signature = "ALTONIKA DATA FILE";
    std::copy(signature.begin(), signature.end(), b.begin());
    b[30] = static_cast<std::uint8_t>('0' + channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            const int v = 3072 + (f % 100) * 3 + 50 * c + (f % 250 < 5 ? 400 : 0);
            b.push_back(static_cast<std::uint8_t>(v & 0xFF));
            b.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    return b;
}

fuzz::Bytes words(const std::vector<std::uint32_t>& values, bool pulseRecords)
{
    fuzz::Bytes b;
    for (const std::uint32_t v : values) {
        if (pulseRecords)
            b.push_back(0xA5);
        b.insert(b.end(), { static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                              static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24) });
    }
    return b;
}

} // namespace

HOLTER_FUZZ_TARGET(altonika)
{
    const std::string& folder = outputFolder();
    const ConverterOutput output = split(input);
    fuzz::ScratchFile("altonika/ecg.dta", output.Ecg);
    fuzz::ScratchFile("altonika/iwr.dta", output.Pulses);
    fuzz::ScratchFile("altonika/marks.dta", output.Marks);

    TResearch& study = fuzzimport::Study();
    // Three reports while the converter ran.
    AdoptImport(study, ReadAltonikaOutput(study.Progress(), folder, fuzzimport::ProgressImport, 3));
    fuzzimport::CheckImport(study, { StudyErrorMapping, StudyErrorFormat, StudyErrorSection, -11 });
    if (study.LastError == StudyOk) {
        const TEcgSource& signal = *study.Signal;
        // A pacemaker channel when a pulse is named, codes 4095 but 2048 at the pulses.
        bool pulses = false;
        for (std::size_t at = 0; at + 5 <= output.Pulses.size(); at += 5)
            pulses = pulses || core::GetU32(output.Pulses, at + 1) != 0;
        FUZZ_CHECK(signal.AuxChannels == (pulses ? 1 : 0));
        const std::int32_t leads = signal.Channels - signal.AuxChannels;
        FUZZ_CHECK(leads == output.Ecg[30] - '0');
        FUZZ_CHECK(signal.SampleCount == static_cast<std::int64_t>((output.Ecg.size() - 256) / (2 * leads)));
        if (pulses)
            for (std::int64_t f = 0; f < signal.SampleCount; ++f) {
                const std::int16_t code = signal.Data[f * signal.Channels + leads];
                FUZZ_CHECK(code == 4095 || code == 2048);
            }
        FUZZ_CHECK(study.Journal->Labels.size() <= 64);
        FUZZ_CHECK((study.Journal->RecorderWord & 0xFFFF) == 241);
    }
    fuzzimport::EndImport(study);
}

HOLTER_FUZZ_SEEDS(altonika)
{
    std::vector<std::uint32_t> marks;
    for (std::uint32_t i = 0; i < 70; ++i)
        marks.push_back(i * 37);
    return {
        join(ecgDta(3, 500), words({ 20, 0, 10, 5000000 }, true), words(marks, false)),
        join(ecgDta(1, 750), {}, words({ 3, 600 }, false)),
        join(ecgDta(2, 300), words({ 0, 0 }, true), {}),
    };
}
