/*
 * Converts a memory-mapped recording made of per-channel byte blocks into a signal file and, when
 * the header has accelerometer axes, a companion file beside it. ReadAtsf checks the header and
 * sets up one TEcgCreator per output; convertFrames then walks the frames in order, copying their
 * blocks into a ChunkedStream per creator, which passes on whole minutes. Both creators must be
 * gone before ReadConvertedSignal is given the path, and the outcome travels with it as a status.
 * ImportAtsf hands the resulting record to AdoptImport, so a conversion in progress does not alter
 * the study's contents.
 */
#include "study/import/atsfimport.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "formats/atsf.h"
#include "foundation/fileutils.h"
#include "foundation/pacedprogress.h"
#include "core/mappedfile.h"
#include "study/import/ecgset.h"
#include "study/import/importrecord.h"
#include "study/import/importroutes.h"
#include "study/research/research.h"
#include "study/signal/ecgcreator.h"

namespace {

constexpr std::int32_t kRecorderTypeAtsf = 244;
constexpr std::int32_t kSampleOffset = -19;
constexpr double kAccelSourceRate = 75;
constexpr double kAccelOutputRate = 31.25;
// A minute gives whole frame counts on both sides of the resampling: 75 x 60 = 4500 accelerometer
// frames become 31.25 x 60 = 1875, while a single second would leave a fraction of a frame.
constexpr std::int64_t kChunkSeconds = 60;

// Failed covers both a frame that runs past the end of the file and an output file that was lost;
// only the first also fills the fault.
enum class AtsfOutcome
{
    Done,
    Failed,
    Cancelled
};

// Source frames gathered for one creator and handed over a minute at a time. The creator restarts
// its resampling at every block it is given, so a block of whole seconds of the source always
// yields exactly (output rate x seconds) frames: per-frame blocks of any other length would make
// the signal drift against the clock.
class ChunkedStream
{
public:
    ChunkedStream(TEcgCreator& creator, std::size_t chunkBytes)
        : m_creator(creator)
        , m_chunkBytes(chunkBytes)
    {
        // FlushChunks leaves less than one chunk behind, so a frame of up to one chunk is added
        // without reallocating. The chunk size must be above zero, or the loop in FlushChunks
        // would not advance.
        m_buffer.reserve(chunkBytes * 2);
    }

    // Room for `bytes` more bytes at the end; the caller fills it.
    std::uint8_t* Extend(std::size_t bytes)
    {
        // The returned pointer holds only until the next Extend, FlushChunks or Finish on this
        // stream, since the buffer may move or shrink.
        const std::size_t at = m_buffer.size();
        m_buffer.resize(at + bytes);
        return m_buffer.data() + at;
    }

    // Hands over every whole chunk gathered; false once the creator lost its file.
    bool FlushChunks()
    {
        // With chunks of 9000 bytes and 20000 gathered, two chunks go out and 2000 bytes stay at
        // the front for the next frame. The front is erased once, after the loop, so the remainder
        // is moved a single time.
        std::size_t done = 0;
        while (m_buffer.size() - done >= m_chunkBytes && m_creator.IsOpen()) {
            m_creator.AppendSamples(std::span(m_buffer).subspan(done, m_chunkBytes));
            done += m_chunkBytes;
        }
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(done));
        return m_creator.IsOpen();
    }

    // Hands over the rest; false when the creator lost its file.
    bool Finish()
    {
        // The remainder may be any length below a chunk. That is harmless only at the end of the
        // recording, where no later block could be shifted by its rounding.
        if (!m_buffer.empty() && m_creator.IsOpen())
            m_creator.AppendSamples(m_buffer);
        m_buffer.clear();
        return m_creator.IsOpen();
    }

private:
    TEcgCreator& m_creator;
    std::size_t m_chunkBytes;
    std::vector<std::uint8_t> m_buffer;
};

TEcgCreatorParams ecgParams(const formats::TAtsfHeader& header)
{
    TEcgCreatorParams p;
    p.Channels = header.EcgChannels;
    p.AuxChannels = 0;
    p.SourceRate = header.EcgRate;
    p.SourceBits = 8;
    p.SampleFormat = EcgFormatOffset8;
    // One bit per channel: 3 channels give (1 << 3) - 1 = 7. From 31 channels on all bits are set,
    // which also avoids a shift by the full width of the type, undefined in C++.
    p.InversionMask = header.EcgChannels >= 31 ? -1 : static_cast<std::int32_t>((1u << header.EcgChannels) - 1);
    p.Offset = kSampleOffset;
    p.Gain = 1.0;
    p.StartTime.wYear = header.Year;
    p.StartTime.wMonth = header.Month;
    p.StartTime.wDay = header.Day;
    p.StartTime.wHour = header.Hour;
    p.StartTime.wMinute = header.Minute;
    p.StartTime.wSecond = header.Second;
    p.RecorderType = kRecorderTypeAtsf;
    p.SerialNumber = "—";
    return p;
}

TEcgCreatorParams accelParams(const formats::TAtsfHeader& header)
{
    // Starting from the ECG parameters gives both files the same start time, serial number and
    // 8-bit sample format; only what differs is replaced below.
    TEcgCreatorParams p = ecgParams(header);
    p.Channels = header.AccelAxes;
    p.SourceRate = kAccelSourceRate;
    p.OutputRate = kAccelOutputRate;
    p.Offset = 0;
    return p;
}

// Every ECG block holds one channel's samples of the frame; they are interleaved into frames.
// The bytes of each ECG block, or -1 when they differ: channels of different lengths would not
// share one rate.
std::int32_t ecgBlockBytes(const formats::TAtsfHeader& header)
{
    // Also the answer when there is no ECG block at all, so ReadAtsf refuses both cases with one
    // test.
    std::int32_t bytes = -1;
    for (const formats::TAtsfBlock& b : header.Blocks) {
        if (b.Type != formats::AtsfBlockEcg)
            continue;
        if (bytes >= 0 && b.Bytes != bytes)
            return -1;
        bytes = b.Bytes;
    }
    return bytes;
}

AtsfOutcome convertFrames(std::span<const std::uint8_t> file, const formats::TAtsfHeader& header, TEcgCreator& ecg,
    TEcgCreator* accel, TPacedProgress& progress, core::ByteFault& fault)
{
    const auto channels = static_cast<std::size_t>(header.EcgChannels);
    // ReadAtsf has already refused a negative size; cast to an unsigned type it would become a
    // huge length.
    const auto perChannel = static_cast<std::size_t>(ecgBlockBytes(header));
    const auto axes = static_cast<std::size_t>(header.AccelAxes);
    // A sample is one byte, so the chunk in bytes is frames times channels: 2 channels at 300 per
    // second give 300 x 60 x 2 = 36000.
    ChunkedStream ecgStream(ecg, static_cast<std::size_t>(kChunkSeconds * header.EcgRate) * channels);
    std::optional<ChunkedStream> accelStream;
    if (accel != nullptr)
        accelStream.emplace(*accel, static_cast<std::size_t>(kChunkSeconds * kAccelSourceRate) * axes);

    for (std::int64_t frame = 0; frame < header.Frames; ++frame) {
        // Tested before any block of the frame is read, because the header may announce more
        // frames than the file holds. The fault keeps the byte offset where the frame begins and
        // its number, counted from 0.
        if (!formats::AtsfFrameFits(file, header, frame)) {
            const auto start = static_cast<std::size_t>(header.FirstFrame + frame * header.FrameSize);
            fault = { core::ByteError::Truncated, start, "frame " + std::to_string(frame) };
            return AtsfOutcome::Failed;
        }
        std::uint8_t* ecgOut = ecgStream.Extend(perChannel * channels);
        std::size_t ecgIndex = 0;
        for (std::size_t i = 0; i < header.Blocks.size(); ++i) {
            const std::uint8_t type = header.Blocks[i].Type;
            const auto bytes = formats::AtsfBlockBytes(file, header, frame, i);
            if (type == formats::AtsfBlockEcg) {
                // Turns a block of one channel into every channels-th byte of the output: with 2
                // channels, sample 3 of the second ECG block lands at 3 x 2 + 1 = 7.
                for (std::size_t s = 0; s < perChannel; ++s)
                    ecgOut[s * channels + ecgIndex] = bytes[s];
                // Counts ECG blocks only, so an accelerometer block between them does not shift
                // the channel numbers.
                ++ecgIndex;
            } else if ((type == formats::AtsfBlockAccel2 || type == formats::AtsfBlockAccel3) && accelStream) {
                // Drops a trailing partial frame, for example 20 bytes with 3 axes give 18;
                // otherwise the axes of all later frames would change places.
                const std::size_t whole = bytes.size() / axes * axes;
                const auto from = bytes.first(whole);
                std::copy(from.begin(), from.end(), accelStream->Extend(whole));
            }
        }
        if (!ecgStream.FlushChunks() || (accelStream && !accelStream->FlushChunks()))
            return AtsfOutcome::Failed;
        if (progress.Step(header.Frames > 0 ? frame * 100 / header.Frames : 0, 100))
            return AtsfOutcome::Cancelled;
    }
    if (!ecgStream.Finish() || (accelStream && !accelStream->Finish()))
        return AtsfOutcome::Failed;
    return AtsfOutcome::Done;
}

} // namespace

TImportRecord ReadAtsf(IProgress* progress, const std::string& fileName, std::int32_t progressCode)
{
    TImportRecord failed;
    core::MappedFile map;
    if (map.Open(fileName) != 0) {
        failed.Status = StudyErrorSection;
        return failed;
    }
    const auto file = map.Data();
    formats::TAtsfHeader header;
    const int check = formats::ReadAtsfHeader(file, header, failed.Fault);
    if (check != formats::AtsfOk) {
        failed.Status = check;
        return failed;
    }
    // Checked before a temporary file is named or created, so a refusal leaves nothing to remove.
    if (ecgBlockBytes(header) < 0) {
        failed.Status = StudyErrorFormat;
        return failed;
    }

    const std::string ecgPath = MakeTempStudyFile(".ecg");
    if (ecgPath.empty()) {
        failed.Status = StudyErrorSection;
        return failed;
    }
    const std::string accelPath = ChangeFileExt(ecgPath, ".acc");
    // Stays Failed when a creator could not open its file, since the conversion is then not
    // started.
    AtsfOutcome outcome = AtsfOutcome::Failed;
    core::ByteFault fault;
    {
        TEcgCreator ecg(ecgPath, ecgParams(header));
        std::optional<TEcgCreator> accel;
        if (header.AccelAxes > 0)
            accel.emplace(accelPath, accelParams(header));
        // The first frame reports at once, the others at the pace.
        TPacedProgress paced(progress, progressCode, core::ProgressPacer::Start::AtOnce);
        if (ecg.IsOpen() && (!accel || accel->IsOpen()))
            outcome = convertFrames(file, header, ecg, accel ? &*accel : nullptr, paced, fault);
    }
    // The conversion read straight from the mapping through `file`, so it can be closed only now.
    map.Close();

    // Called after a failure or cancel as well, so the new file's path and the status reach one
    // place whatever the outcome.
    TImportRecord record = ReadConvertedSignal(ecgPath,
        outcome == AtsfOutcome::Done            ? StudyOk
            : outcome == AtsfOutcome::Cancelled ? StudyCancelled
                                                : StudyErrorSection);
    if (outcome == AtsfOutcome::Failed)
        record.Fault = fault;
    return record;
}

void ImportAtsf(TResearch& study, const std::string& fileName, std::int32_t progressCode)
{
    AdoptImport(study, ReadAtsf(study.Progress(), fileName, progressCode));
}

void RegisterAtsfImport(TImportRoutes& routes)
{
    routes.Set(TForeignFormat::Atsf, &ImportAtsf);
}
