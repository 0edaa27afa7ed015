// An AHA database record's beat annotations (".ano") imported as the import command brings them
// in: the headerless two-lead signal of the same name converted into a new signal file, then a
// beat for each annotation of a beat class inside it. The annotations are the input; the signal
// beside them is a sound one, written once, a little longer than the 300 seconds that precede
// the annotated part of a record so named.
#include <string_view>

#include "fuzz/fuzztarget.h"
#include "fuzz/importstudy.h"
#include "study/import/importhub.h"

namespace {

constexpr std::int64_t SignalFrames = 250 * 310;

// Interleaved 16-bit samples of 2 channels, 10-bit values around 512, a peak every second.
fuzz::Bytes signalBytes()
{
    fuzz::Bytes bytes;
    bytes.reserve(SignalFrames * 4);
    for (std::int64_t f = 0; f < SignalFrames; ++f) {
        const int peak = f % 250 < 6 ? 200 : 0;
        for (const int v : { 512 + static_cast<int>(f % 50) - 25 + peak, 512 - static_cast<int>(f % 80) / 2 + peak / 2 }) {
            bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    return bytes;
}

const std::string& recordFolder()
{
    static const std::string folder = [] {
        const std::string f = fuzz::ScratchSubfolder("aha");
        fuzz::ScratchFile("aha/1201.ecg", signalBytes());
        return f;
    }();
    return folder;
}

// Records of a code and a big-endian time in milliseconds; `end` adds the end mark.
fuzz::Bytes annotations(const std::vector<std::pair<char, std::uint32_t>>& items, bool end)
{
    fuzz::Bytes bytes;
    for (const auto& [code, ms] : items)
        bytes.insert(bytes.end(), { static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(ms >> 16),
                                      static_cast<std::uint8_t>(ms >> 8), static_cast<std::uint8_t>(ms), 0, 0 });
    if (end)
        bytes.insert(bytes.end(), { 0, 0xFF, 0xFF, 0xFF, 0, 0 });
    return bytes;
}

} // namespace

HOLTER_FUZZ_TARGET(aha)
{
    recordFolder();
    TResearch& study = fuzzimport::ImportInput("aha/1201.ano", input);
    // The signal is sound: whatever the annotations hold, the record imports.
    fuzzimport::CheckImport(study, {});
    FUZZ_CHECK(study.Signal->Channels == 2 && study.Signal->SampleCount == SignalFrames);
    // At most one beat for each whole record of the file.
    FUZZ_CHECK(study.Results->Complexes.Count() <= static_cast<std::int32_t>(input.size() / 6));
    bool paced = false;
    for (const TComplex* beat : study.Results->Complexes.View()) {
        FUZZ_CHECK(std::string_view("NVFPUA").find(beat->Class) != std::string_view::npos);
        // The annotated part begins 300 seconds into the record.
        FUZZ_CHECK(beat->Position >= 300 * 250);
        paced = paced || beat->Class == 'P';
    }
    FUZZ_CHECK(!paced || study.PacingType == -1);
    fuzzimport::EndImport(study);
}

HOLTER_FUZZ_SEEDS(aha)
{
    return {
        annotations({ { 'N', 20 }, { 'V', 1020 }, { 'E', 2020 }, { 'R', 3020 }, { 'F', 3400 }, { 'Q', 4020 },
                        { 'U', 5020 }, { 'O', 5500 }, { 'N', 6020 } },
            true),
        annotations({ { 'P', 24 }, { 'P', 1024 }, { 'N', 2024 }, { 'P', 3024 } }, false),
        annotations({ { 'N', 500 }, { 'N', 1500 } }, true),
    };
}
