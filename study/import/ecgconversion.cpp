/*
 * Writes raw source samples through a TEcgCreator into a temporary signal file and reads that file
 * back as an import record. ConvertSignal owns the creator and the paced progress, while convert
 * feeds the source block by block, optionally through a transform, and stops at a lost file or a
 * cancel. The remaining functions give importers a shared rate check and shared message texts.
 */
#include "study/import/ecgconversion.h"

#include <algorithm>
#include <cmath>

#include "foundation/fileutils.h"
#include "foundation/pacedprogress.h"
#include "core/format.h"
#include "study/import/ecgset.h"
#include "study/import/importrecord.h"
#include "study/research/research.h"

namespace {

constexpr std::int32_t kStatusWriteFailed = -5;

// Writes every block; the status of the conversion (0, -5 or -99).
std::int32_t convert(TEcgCreator& creator, std::span<const std::uint8_t> source, std::int64_t blockFrames,
    TPacedProgress& progress, const TBlockTransform* transform)
{
    const std::int64_t size = static_cast<std::int64_t>(source.size());
    // With a transform the source is cut by the transform's own alignment, because the creator's
    // block size describes the converted samples. Both factors below are at least 1, so the loop
    // always advances: 4 bytes x 100 frames cut 1000 bytes into 400, 400 and 200.
    const std::int64_t align = transform != nullptr ? transform->SourceAlign : creator.GetBlockAlign();
    const std::int64_t block = std::max<std::int64_t>(1, align) * std::max<std::int64_t>(1, blockFrames);
    for (std::int64_t offset = 0; offset < size; offset += block) {
        const std::int64_t length = std::min(block, size - offset);
        const auto part = source.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
        creator.AppendSamples(transform != nullptr ? transform->Apply(part) : part);
        if (!creator.IsOpen())
            return kStatusWriteFailed;
        // Measured from the start of the block just written: blocks at 0, 400 and 800 of 1000
        // bytes report 0, 40 and 80. An empty source never gets here, so the division is by a
        // positive size.
        if (progress.Step(100 * (offset + 1) / size, 100))
            return StudyCancelled;
    }
    return StudyOk;
}

} // namespace

TImportRecord ConvertSignal(IProgress* progress, std::span<const std::uint8_t> source, const TEcgCreatorParams& params,
    std::int64_t blockFrames, std::int32_t progressCode, const TImportClock& clock, const TBlockTransform* transform)
{
    const std::string file = MakeTempStudyFile(".ecg");
    if (file.empty()) {
        TImportRecord failed;
        failed.Status = kStatusWriteFailed;
        return failed;
    }
    // Remains the result when the creator could not open its file.
    std::int32_t status = kStatusWriteFailed;
    {
        TEcgCreator creator(file, params);
        // Nothing is reported in the conversion's first interval, then every block.
        TPacedProgress paced(progress, progressCode, core::ProgressPacer::Start::HoldsOff, clock);
        if (creator.IsOpen())
            status = convert(creator, source, blockFrames, paced, transform);
    } // the creator gives the file its final name here
    return ReadConvertedSignal(file, status);
}

void ImportConvertedSignal(TResearch& study, std::span<const std::uint8_t> source, const TEcgCreatorParams& params,
    std::int64_t blockFrames, std::int32_t progressCode, const TImportClock& clock, const TBlockTransform* transform)
{
    AdoptImport(study, ConvertSignal(study.Progress(), source, params, blockFrames, progressCode, clock, transform));
}

bool IsImportableRate(double rate)
{
    // Both limits are allowed; a NaN fails the comparisons and is refused.
    return rate >= kMinImportRate && rate <= kMaxImportRate;
}

std::string RateRefusalText(double rate)
{
    return core::Format("Частота дискретизации %g Гц вне допустимых пределов (от %g до %g Гц).", rate, kMinImportRate,
        kMaxImportRate);
}

std::string ShortRecordingNote(double presentSeconds, double declaredSeconds)
{
    // The present length is rounded down and the declared one up, so even a small shortage shows:
    // 59.9 of 60 s reads as 59 of 60. The closing space lets further text follow.
    return core::Format("Запись короче, чем указано в заголовке: в файле %lld с из %lld с. ",
        static_cast<long long>(std::trunc(presentSeconds)), static_cast<long long>(std::ceil(declaredSeconds)));
}
