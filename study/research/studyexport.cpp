#include "study/research/studyexport.h"

#include <cerrno>
#include <filesystem>
#include <vector>

#include "foundation/fileutils.h"
#include "foundation/progress.h"
#include "core/codepage.h"
#include "core/tempfolder.h"
#include "study/research/edfexport.h"
#include "study/research/research.h"
#include "study/research/studyfileops.h"
#include "study/research/studynames.h"
#include "study/research/studysave.h"
#include "study/research/ziplibrary.h"

namespace {

std::string lowerExtension(const std::string& path)
{
    return core::ToLowerUtf8(ExtractFileExt(path));
}

// The copy's files that are there once its set is placed, in the order of StudyFileExtensions,
// into `written`; with `keepTimes`, each given the times of the study's own file of its extension.
// Run while the set still holds its folder, so that these are the files it placed there.
void noteWrittenFiles(const TResearch& study, TStudyFileOps& files, const std::string& target, bool keepTimes,
    std::vector<std::string>& written)
{
    for (const std::string_view ext : StudyFileExtensions) {
        const std::string copy = ChangeFileExt(target, ext);
        if (!files.Exists(copy))
            continue;
        const std::string own = study.FileName.empty() ? std::string() : FindStudyCompanion(study.FileName, ext);
        std::int64_t accessed = 0, modified = 0;
        if (keepTimes && !own.empty() && files.GetTimes(own, accessed, modified))
            files.SetTimes(copy, accessed, modified);
        written.push_back(copy);
    }
}

// SaveCopy, with the files placed noted (and their times kept) when `written` is given.
void saveCopy(TResearch& study, const std::string& path, std::int32_t mode, const TStudySaveEnv& env, bool keepTimes,
    std::vector<std::string>* written)
{
    const std::int32_t failure = mode == ExportToFile ? StudyErrorSection : StudyErrorCopy;
    study.LastError = mode == ExportToFile ? StudyErrorCreate : StudyErrorCopy;
    study.LastWriteFault = {};
    const std::string target = ChangeFileExt(path, ".rsh");
    TStudyFileOps& files = env.Files != nullptr ? *env.Files : SystemStudyFileOps();
    TStudyFileSet set(files, env.BackupCopy && mode == ExportToFile);
    if (SignalFileReplaced(study)) {
        study.LastError = StudyErrorReplaced;
        return;
    }

    if ((study.Kind & StudyKindEcg) != 0) {
        if (study.Results->StQuantsDirty || study.Results->StEpisodesDirty)
            study.Results->AnalyzeSt();
        if (study.Results->QtDirty)
            study.Results->AnalyzeQt();
    }
    study.ExportTime = core::Now();
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    // The edit journals in memory stay as they are: the copy does not take them over.
    if (!study.WriteStudyFile(out, true)) {
        study.LastError = failure;
        return;
    }
    // Staged first, so that a target folder that takes no file gives the create error; it still
    // takes its name last, when every other file is in place.
    if (!set.StageBytes(target, bytes)) {
        study.LastError = FailureCode(set.Fault(), study.LastError);
        study.LastWriteFault = set.Fault();
        return;
    }
    study.LastError = StudyOk;
    const auto failed = [&] {
        study.LastError = FailureCode(set.Fault(), failure);
        study.LastWriteFault = set.Fault();
    };

    std::string source = study.FileName;
    bool replacesOwnSignal = false;
    // The file each name of the copy is given: the study takes them for its own when the copy
    // replaces its own files.
    TPlacedFiles placed;
    if ((study.Kind & StudyKindEcg) != 0) {
        const TEcgSource& signal = *study.Signal;
        source = signal.TempFlags != 0 ? signal.SourceFileName : signal.FileName;
        // A copy put under the study's own name (the export chose the study itself) replaces the
        // file the signal was opened from.
        replacesOwnSignal = signal.IsOpenedFile(ChangeFileExt(path, ".ecg"));
        const std::int32_t copied
            = StageSignalCopy(study, set, source, ChangeFileExt(path, ".ecg"),
                SignalPrefixValues(*study.Signal, source, set.Files()), env.Prefix, mode, failure);
        if (copied != StudyOk) {
            study.LastError = copied;
            if (copied != StudyCancelled)
                study.LastWriteFault = set.Fault();
            return;
        }
        placed[ChangeFileExt(path, ".ecg")] = set.StagedIdentity(ChangeFileExt(path, ".ecg"));
        if (!CopyCompanionFile(study, set, source, path, ".reo", true, env.Prefix, &placed)
            || !CopyCompanionFile(study, set, source, path, ".rsp", true, env.Prefix, &placed)
            || !CopyCompanionFile(study, set, source, path, ".scr", false, env.Prefix, &placed)) {
            failed();
            return;
        }
    }
    if ((study.Kind & StudyKindBp) != 0 && !study.Pressure->SignalFileName().empty()) {
        source = study.Pressure->SignalFileName();
        const std::string ad = ChangeFileExt(path, ".ad");
        if (!files.SameFile(source, ad) || !files.Exists(ad)) {
            if (!set.StageCopy(source, ad, nullptr, FileOperationSave, {}, -1, OpenedIdentity(study, source))) {
                failed();
                return;
            }
            files.ClearReadOnly(set.Staged(ad));
            PrefixSignalValues values;
            ReadPrefixValues(source, values, files);
            const formats::TStudyFilePrefix prefix = BuildStudyPrefix(study, &values, env.Prefix);
            if (!set.WriteStagedHead(ad, prefix.Bytes())) {
                failed();
                return;
            }
            placed[ad] = set.StagedIdentity(ad);
        } else if (const TFileIdentity kept = OpenedIdentity(study, source); kept.Known()) {
            placed[source] = kept;
        }
    }
    if (!CopyCompanionFile(study, set, source, path, ".acc", true, env.Prefix, &placed)) {
        failed();
        return;
    }
    for (const std::string_view extension : { ".wav", ".wv\xD1\x81", ".rshx", ".oxi" })
        if (!CopyCompanionFile(study, set, source, path, extension, false, env.Prefix, &placed)) {
            failed();
            return;
        }

    if (written != nullptr)
        set.AfterCommit([&] { noteWrittenFiles(study, files, target, keepTimes, *written); });
    if (!set.Commit(target)) {
        failed();
        return;
    }
    study.LastError = StudyOk;
    if (replacesOwnSignal)
        ReopenStudySignal(study, placed);
}

} // namespace

void SaveCopy(TResearch& study, const std::string& path, std::int32_t mode, const TStudySaveEnv& env)
{
    saveCopy(study, path, mode, env, false, nullptr);
}

void SaveAs(TResearch& study, const std::string& path, std::int32_t mode, bool keepTimes, const TStudySaveEnv& env,
    std::uint32_t compression)
{
    study.LastError = StudyOk;
    study.LastWriteFault = {};
    if (!study.Loaded)
        return;
    const std::string extension = lowerExtension(path);
    if (extension == ".edf") {
        ExportEdf(study, path, mode, env.BackupCopy);
        return;
    }
    const bool zip = extension == ".zip";
    const std::int32_t failure = mode == ExportToFile ? StudyErrorSection : StudyErrorCopy;

    // A zip export writes its copies into a folder of its own, so that only they are packed and
    // nothing another export left in the temporary folder can slip into the archive.
    std::unique_ptr<core::TempFolder> stage;
    std::string target = path;
    if (zip) {
        stage = std::make_unique<core::TempFolder>(core::ProcessTempFolder().Path());
        const std::string folder = stage->Path();
        if (folder.empty()) {
            study.LastError = failure;
            return;
        }
        target = folder + "/" + ExtractFileName(path);
    }
    std::vector<std::string> written;
    saveCopy(study, target, mode, env, keepTimes, &written);
    if (study.LastError != StudyOk || !zip)
        return;

    TStudyFileOps& files = env.Files != nullptr ? *env.Files : SystemStudyFileOps();

    TZipLibrary library;
    if (library.Module() == nullptr || library.CreateZip == nullptr) {
        // Without the zip library no archive is written: that is a failure, never a success.
        study.LastError = failure;
        return;
    }
    if (mode == ExportToFile && env.BackupCopy && files.Exists(path))
        MakeBackupCopy(path);
    const TZipProgress bound(study.Progress());
    const TPackoraParameters parameters = ZipParameters(bound.Routine(), FileOperationCompress, compression);
    errno = 0;
    const std::int32_t result = library.CreateZip(path.c_str(), ZipFileListText(written).c_str(), &parameters);
    const int why = errno;
    if (result == PackoraCancelled) {
        study.LastError = StudyCancelled;
    } else if (result != PackoraOk) {
        // The archive is the file that failed, with the library's reason as the other exports give
        // theirs.
        study.LastError = failure;
        study.LastWriteFault = { path, why != 0 ? why : FileErrorUnknown };
    }
}
