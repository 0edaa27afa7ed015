// An ATSF recording (".ats") imported as the import command brings it in: the frames converted into
// a new signal file (and an ".acc" for an accelerometer block) that the study then opens.
#include <filesystem>

#include "foundation/fileutils.h"
#include "fuzz/fuzztarget.h"
#include "fuzz/importstudy.h"
#include "study/import/importhub.h"
#include "study/recordingjournal/journal.h"

namespace {

constexpr std::uint32_t RecorderTypeAtsf = 244;

struct Block
{
    std::uint8_t Type;
    std::uint8_t Subtype;
    std::uint16_t Bytes;
};

void putBe(fuzz::Bytes& b, std::size_t at, std::uint32_t v, int size)
{
    for (int i = 0; i < size; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * (size - 1 - i)));
}

// Header, descriptors and `frames` frames (4 unused bytes each) of a slow wave; `declared` is the
// header's frame count (0: worked out from the size).
fuzz::Bytes atsfBytes(const std::vector<Block>& blocks, std::uint32_t frames, std::uint32_t declared)
{
    std::uint32_t used = 0;
    for (const Block& b : blocks)
        used += b.Bytes;
    const std::size_t first = 128 + 32 * blocks.size();
    fuzz::Bytes b(first, 0);
    putBe(b, 0, 0x41545346, 4); // "ATSF"
    putBe(b, 5, static_cast<std::uint32_t>(first), 2);
    putBe(b, 7, static_cast<std::uint32_t>(blocks.size()), 1);
    putBe(b, 8, declared, 4);
    putBe(b, 12, used + 4, 2);
    putBe(b, 14, 2023, 2);
    putBe(b, 16, 11, 1);
    putBe(b, 17, 28, 1);
    putBe(b, 18, 22, 1);
    putBe(b, 19, 45, 1);
    putBe(b, 20, 10, 1);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        putBe(b, 128 + 32 * i, blocks[i].Type, 1);
        putBe(b, 129 + 32 * i, blocks[i].Subtype, 1);
        putBe(b, 130 + 32 * i, blocks[i].Bytes, 2);
    }
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (std::size_t k = 0; k < blocks.size(); ++k)
            for (std::size_t s = 0; s < blocks[k].Bytes; ++s)
                b.push_back(static_cast<std::uint8_t>(128 + 20 * k + (s * 7 + f) % 40));
        b.insert(b.end(), 4, 0xEE);
    }
    return b;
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
