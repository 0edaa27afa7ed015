#include "study/research/studyopen.h"

#include <cstdint>
#include <vector>

#include "foundation/datapaths.h"
#include "foundation/fileutils.h"
#include "outside/splicor/splicor.h"
#include "core/fileio.h"
#include "study/research/research.h"
#include "study/research/rsheader.h"
#include "study/research/studyfileops.h"
#include "study/research/studynames.h"
#include "study/research/studysave.h"

std::int32_t SignalOpenError(std::uint32_t status)
{
    switch (status) {
    case 0:
        return StudyOk;
    case 1:
    case 2:
        return StudyErrorSection;
    case 5:
        return StudyErrorMapping;
    case SplicorCancelled:
        return StudyCancelled;
    case SplicorCannotWrite:
    case SplicorPathTooLong:
        // The conversion could not write its new file: the recording itself is fine, so the user
        // is told of a write failure, not of an unknown format.
        return StudyErrorCreate;
    default:
        // 3 no usable samples, 4 unsupported layout, and any other failure code of the conversion
        // hook: a study without its signal must not count as open.
        return StudyErrorFormat;
    }
}

void LoadFromFile(TResearch& study, const std::string& path, bool* needsSave, const std::string& pfmPath)
{
    if (study.Loaded)
        study.Clear();
    study.LastFault = {};

    const std::string rsh = StudyCompanionPath(path, ".rsh");
    std::vector<std::uint8_t> bytes;
    if (!core::ReadWholeFile(rsh, kMaxStudyFileSize, bytes)) {
        study.LastError = StudyErrorOpen;
        return;
    }
    core::ByteReader in(bytes);
    study.LastError = study.ReadStudyFile(in, needsSave, pfmPath, StudyCompanionPath(rsh, ".ad"));
    if (study.LastError != StudyOk)
        return;

    study.FileName = ChangeFileExt(rsh, "");
    if ((study.Kind & StudyKindEcg) != 0) {
        study.Signal->Open(StudyCompanionPath(rsh, ".ecg"));
        study.LastError = SignalOpenError(study.Signal->Status);
        if (study.LastError == StudyOk) {
            SYSTEMTIME start;
            const bool valid = core::DateTimeToSystemTime(study.StartTime, start);
            study.Signal->SetStartTime(valid ? &start : nullptr);
        }
        study.Loaded = study.LastError == StudyOk;
        if (!study.Loaded) {
            study.Clear();
            return;
        }
        // The stored ST and QT were measured on the view the study was saved with; only a view
        // that could not be brought back makes them stale.
        const std::int32_t savedFlags = study.SignalFlags;
        study.SetSignalFilter(savedFlags);
        TRecognize& results = *study.Results;
        if (((savedFlags ^ study.SignalFlags) & 1) != 0) {
            results.InvalidateSt();
            results.InvalidateQt();
        }
        // Beats dropped because they reach outside the signal change the study as much as stale
        // results do: either way the file no longer holds what is shown.
        results.TrimToSignal();
        if (needsSave != nullptr && (results.StQuantsDirty || results.StEpisodesDirty || results.QtDirty))
            *needsSave = true;
        results.AnalyzeSt();
        results.AnalyzeQt();
    }
    if ((study.Kind & StudyKindBp) != 0)
        study.Loaded = true;
    if (study.Loaded)
        NoteStudyFiles(study);
}

void LoadFromFile(TResearch& study, const std::string& path, bool* needsSave)
{
    LoadFromFile(study, path, needsSave, CommonDataFileName(".pfm", false));
}
