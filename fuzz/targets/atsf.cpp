// An ATSF recording (".ats") imported as the import command brings it in: the frames converted into
// a new signal file (and an ".acc" for an accelerometer block) that the study then opens.
#include <filesystem>

#include "foundation/fileutils.h"
#include "fuzz/fuzztarget.h"
#include "fuzz/importstudy.h"
#include "study/import/importhub.h"
#include "study/recordingjournal/journal.h"
#include "tests/study/import/atsfbuilder.h"

namespace {

constexpr std::uint32_t RecorderTypeAtsf = 244;

// Header, descriptors and `frames` frames (4 unused bytes each) of a slow wave; `declared` is the
// header's frame count (0: worked out from the size).
fuzz::Bytes atsfBytes(const std::vector<atsftest::Block>& blocks, std::uint32_t frames, std::uint32_t declared)
{
    atsftest::AtsfSpec spec;
    spec.Blocks = blocks;
    spec.Frames = declared;
    spec.FramesWritten = frames;
    spec.Sample = [](std::int64_t f, std::size_t k, std::size_t s) {
        return static_cast<std::uint8_t>(128 + 20 * k + (s * 7 + static_cast<std::size_t>(f)) % 40);
    };
    return atsftest::AtsfBytes(spec);
}

} // namespace

HOLTER_FUZZ_TARGET(atsf)
{
    TResearch& study = fuzzimport::ImportInput("rec.ats", input);
    fuzzimport::CheckImport(study, { StudyErrorMapping, StudyErrorFormat, StudyErrorSection, -5, -11 });
    if (study.LastError == StudyOk) {
        const TEcgSource& signal = *study.Signal;
        FUZZ_CHECK(signal.AuxChannels == 0 && signal.Channels <= 255);
        // One byte per source sample, at least 150 of them a second, becomes 250 a second: the
        // signal can never outgrow its file by more than that.
        FUZZ_CHECK(signal.SampleCount * signal.Channels <= static_cast<std::int64_t>(input.size()) * 250 / 150 + 250);
        FUZZ_CHECK((study.Journal->RecorderWord & 0xFFFF) == RecorderTypeAtsf);
        const bool motion = std::filesystem::exists(ChangeFileExt(signal.FileName, ".acc"));
        FUZZ_CHECK(((study.Kind & StudyKindMotion) != 0) == motion);
    }
    fuzzimport::EndImport(study);
}

HOLTER_FUZZ_SEEDS(atsf)
{
    return {
        // One lead at 150 per second beside an ignored block.
        atsfBytes({ { 0xAA, 1, 150 }, { 0x11, 0, 10 } }, 20, 20),
        // Two leads at 300 per second and a three-axis accelerometer.
        atsfBytes({ { 0xAA, 2, 300 }, { 0xAA, 2, 300 }, { 0x56, 0, 75 * 3 } }, 12, 12),
        // The frame count worked out from the size; a two-axis accelerometer.
        atsfBytes({ { 0x55, 0, 150 }, { 0xAA, 1, 150 } }, 10, 0),
    };
}
