/*
 * Turns an AHA annotation file and the signal file beside it into one import record. The signal is
 * found and converted first; on success the annotations are read, mapped to the program's beat
 * classes and placed on the signal's time axis. A missing signal fails the import, while
 * unreadable annotations leave a record without beats. ImportAhaAnnotations hands the record to
 * the study, and RegisterAhaImport enters that function in the route table.
 */
#include "study/import/ahaimport.h"

#include "foundation/fileutils.h"
#include "formats/ahaannotations.h"
#include "outside/wfdb/wfdb.h"
#include "core/mappedfile.h"
#include "study/import/ecgconversion.h"
#include "study/import/ecgset.h"
#include "study/import/importroutes.h"
#include "study/research/research.h"
#include "study/research/studynames.h"
#include "formats/signalview.h"

namespace {

char beatClass(char ahaCode)
{
    // A plain char may be signed, so codes above 127 would reach the mapping as negative numbers
    // without the cast.
    switch (wfdb::AhaToMit(static_cast<unsigned char>(ahaCode))) {
    case wfdb::Normal:
        return 'N';
    case wfdb::Pvc:
    case wfdb::Vesc:
    case wfdb::Ront:
        return 'V';
    case wfdb::Fusion:
        return 'F';
    case wfdb::Pace:
        return 'P';
    case wfdb::Unknown:
        return 'U';
    case wfdb::Noise:
        return 'A';
    default:
        // 0 is the mark for no beat, on which readBeats skips the annotation.
        return 0;
    }
}

void readBeats(TImportRecord& record, const std::string& annotationFile, const std::string& recordName)
{
    core::MappedFile file;
    if (file.Open(annotationFile) != 0)
        return;
    record.AnnotationsRead = true;
    // The offset is in samples: 300 seconds are 75000, so an annotation at 1000 ms lands on 75000
    // + 250 = 75250.
    const std::int64_t offset = formats::AhaAnnotationOffsetSeconds(recordName) * std::int64_t { kSamplesPerSecond };
    for (const formats::TAhaAnnotation& a : formats::ReadAhaAnnotations(file.Data())) {
        const char cls = beatClass(a.Code);
        if (cls == 0)
            continue;
        // Whole milliseconds at 250 per second: integer arithmetic keeps 1000 ms on sample 250.
        const std::int64_t position
            = offset + static_cast<std::int64_t>(a.TimeMs) * std::int64_t { kSamplesPerSecond } / 1000;
        record.Beats.push_back({ position, cls, cls == 'P' });
    }
}

} // namespace

TImportRecord ReadAhaAnnotations(IProgress* progress, const std::string& fileName, std::int32_t progressCode)
{
    TEcgCreatorParams params;
    // The bare name serves twice: as the surname and as the record name by which readBeats picks
    // the time offset.
    params.Surname = ExtractFileName(ChangeFileExt(fileName, ""));
    params.Channels = 2;
    params.AuxChannels = 0;
    params.SourceRate = kSamplesPerSecond;
    params.SourceBits = 10;
    params.SampleFormat = EcgFormatInt16;
    params.Offset = -512;
    params.Gain = 0.7;

    const std::string signalFile = FindStudyCompanion(fileName, ".ecg");
    core::MappedFile signal;
    if (signalFile.empty() || signal.Open(signalFile) != 0) {
        TImportRecord failed;
        failed.Status = StudyErrorSection;
        return failed;
    }
    TImportRecord record
        = ConvertSignal(progress, signal.Data(), params, std::int64_t { kSamplesPerSecond } * 60, progressCode);
    signal.Close();
    if (record.Status == StudyOk)
        readBeats(record, fileName, params.Surname);
    return record;
}

void ImportAhaAnnotations(TResearch& study, const std::string& fileName, std::int32_t progressCode)
{
    AdoptImport(study, ReadAhaAnnotations(study.Progress(), fileName, progressCode));
}

void RegisterAhaImport(TImportRoutes& routes)
{
    routes.Set(TForeignFormat::AhaAnnotations, &ImportAhaAnnotations);
}
