#include "study/import/ecgconversion.h"

#include <algorithm>
#include <chrono>

#include "foundation/fileprogress.h"
#include "foundation/fileutils.h"
#include "study/import/importhub.h"
#include "study/research/research.h"

namespace {

constexpr std::int64_t kProgressDelayMs = 100;
constexpr std::int32_t kStatusWriteFailed = -5;

std::int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void deleteByName(const std::string& file)
{
    if (!file.empty())
        DeleteFilesByMask(ChangeFileExt(file, ""), "");
}

// Writes every block; the status of the conversion (0, -5 or -99).
std::int32_t convert(TEcgCreator& creator, std::span<const std::uint8_t> source, std::int64_t blockFrames,
    TCopyProgressRoutine progress, std::int32_t progressCode, const TImportClock& clock,
    const TBlockTransform* transform)
{
    const std::int64_t size = static_cast<std::int64_t>(source.size());
    const std::int64_t align = transform != nullptr ? transform->SourceAlign : creator.GetBlockAlign();
    const std::int64_t block = std::max<std::int64_t>(1, align) * std::max<std::int64_t>(1, blockFrames);
    const std::int64_t began = clock();
    for (std::int64_t offset = 0; offset < size; offset += block) {
        const std::int64_t length = std::min(block, size - offset);
        const auto part = source.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
        creator.AppendSamples(transform != nullptr ? transform->Apply(part) : part);
        if (!creator.IsOpen())
            return kStatusWriteFailed;
        if (progress != nullptr && clock() - began > kProgressDelayMs) {
            const std::int64_t percent = 100 * (offset + 1) / size;
            if (progress(100, percent, 100, percent, 0, 0, nullptr, nullptr, FileOperationContext(progressCode))
                == kCopyProgressCancel)
                return StudyCancelled;
        }
    }
    return StudyOk;
}

} // namespace

void ImportConvertedSignal(TResearch& study, std::span<const std::uint8_t> source, const TEcgCreatorParams& params,
    std::int64_t blockFrames, std::int32_t progressCode, const TImportClock& clock, const TBlockTransform* transform)
{
    const std::string file = MakeTempStudyFile(".ecg");
    if (file.empty()) {
        study.LastError = kStatusWriteFailed;
        return;
    }
    {
        TEcgCreator creator(file, params);
        study.LastError = creator.IsOpen() ? convert(creator, source, blockFrames, study.Callbacks->ProgressRoutine,
                              progressCode, clock ? clock : TImportClock(steadyMilliseconds), transform)
                                           : kStatusWriteFailed;
    } // the creator gives the file its final name here
    if (study.LastError == StudyOk)
        ImportEcgSet(study, file, nullptr);
    if (study.LastError == StudyOk) {
        // Marked only now: ImportEcgSet clears a study that was loaded, and with it the marks.
        study.MarkTemporaryFile(file);
        return;
    }
    deleteByName(file);
}

void FinishImportedBeats(TResearch& study)
{
    TRecognize& results = *study.Results;
    results.EnsureSorted();
    results.RecalcRR();
    results.FixAllComplexes();
}
