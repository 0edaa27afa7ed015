#include "study/research/studysave.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

#include <sys/stat.h>

#include "foundation/appsettings.h"
#include "foundation/datapaths.h"
#include "foundation/progress.h"
#include "foundation/fileutils.h"
#include "foundation/profile.h"
#include "core/bytes.h"
#include "core/termsignal.h"
#include "study/research/research.h"
#include "study/research/studyfileops.h"
#include "study/research/studynames.h"

namespace {

// The file the signal store was opened from: the source of a converted signal, else its own file.
const std::string& storeSource(const TEcgSource& signal)
{
    return signal.TempFlags != 0 ? signal.SourceFileName : signal.FileName;
}

// The signal store's own view of a mapped signal, kept to re-open it if its copy will not open:
// the file it was opened from, and only that file (Opened) under that name.
struct SignalLayout
{
    std::string Path;
    bool Prefixed = true;
    std::int32_t Channels = 0;
    std::int32_t AuxChannels = 0;
    std::int32_t AdcBits = 10;
    TFileIdentity Opened;
};

SignalLayout layoutOf(const TEcgSource& signal)
{
    return SignalLayout { storeSource(signal), signal.DataOffset != 0, signal.Channels, signal.AuxChannels,
        signal.AdcBits, TFileIdentity { signal.OpenedDevice(), signal.OpenedInode() } };
}

// How the signal was opened again after its copy was placed.
enum class Reopened
{
    Taken, // the copy, or the file it had
    Replaced, // another file took the copy's name: the store as it was
    NotShown, // neither opens: the store holds no signal
};

// Every file of the study's own name (its base byte for byte) that lies on disk, except one
// that another study's file reads as its own: the save neither replaces nor drops that one.
std::vector<std::string> studyFiles(const std::string& base, TStudyFileOps& files)
{
    std::vector<std::string> list;
    for (const std::string_view extension : StudyFileExtensions) {
        std::string path = StudyOwnFilePath(base, extension);
        if (files.Exists(path) && !ClaimedByAnotherStudy(path))
            list.push_back(std::move(path));
    }
    return list;
}

// The files of the old set under the study's name that the new set neither replaces nor keeps as
// its own (the same file as a companion of one of its sources) leave with the old study.
void dropOldFiles(TStudyFileSet& set, const std::vector<std::string>& oldSet, const std::vector<std::string>& sources)
{
    for (const std::string& file : oldSet) {
        if (set.IsStaged(file))
            continue;
        const std::string extension = ExtractFileExt(file);
        const bool own = std::any_of(sources.begin(), sources.end(), [&](const std::string& source) {
            return set.Files().SameFile(file, StudyCompanionPath(source, extension));
        });
        if (!own)
            set.Drop(file);
    }
}

// The study's prefix for a file with `values`, to be written by the set.
std::vector<std::uint8_t> prefixBytes(
    const TResearch& study, const PrefixSignalValues& values, const PrefixSettings& prefix)
{
    const formats::TStudyFilePrefix built = BuildStudyPrefix(study, &values, prefix);
    return std::vector<std::uint8_t>(built.Bytes().begin(), built.Bytes().end());
}

// Opens the signal again from `ecg`, the copy placed there as the file `placed`.
Reopened reopenSignal(
    TResearch& study, const std::string& ecg, TFileIdentity placed, const SignalLayout& before, bool wasFiltered)
{
    TEcgSource& signal = *study.Signal;
    // A converted signal keeps its conversion: the copy holds the frames it was made from.
    bool open = signal.AdoptSourceCopy(ecg, placed.Device, placed.Inode);
    if (!open) {
        const TEcgSource::PlacedOpen reopened = signal.OpenPlaced(ecg, placed.Device, placed.Inode);
        if (reopened == TEcgSource::PlacedOpen::Replaced)
            return Reopened::Replaced;
        open = reopened == TEcgSource::PlacedOpen::Opened;
    }
    if (!open && before.Opened.Known()) {
        // The saved files are complete; the study goes on with the signal it had, the very file it
        // had under that name, never another put there since.
        const TEcgSource::PlacedOpen again = before.Prefixed
            ? signal.OpenPlaced(before.Path, before.Opened.Device, before.Opened.Inode)
            : signal.OpenPlacedRaw(before.Path, before.Opened.Device, before.Opened.Inode, before.Channels,
                before.AuxChannels > 0, 0, before.AdcBits);
        open = again == TEcgSource::PlacedOpen::Opened;
    }
    if (!open)
        return Reopened::NotShown;
    SYSTEMTIME start;
    const bool valid = core::DateTimeToSystemTime(study.StartTime, start);
    signal.SetStartTime(valid ? &start : nullptr);
    if (wasFiltered)
        study.SetSignalFilter(study.SignalFlags | 1);
    return Reopened::Taken;
}

// The companions and BP signal file a save or an export placed become the files the study reads
// from now on; the signal's own file is the store's, unless the store could not take it
// (`signalTaken` false): then it stays noted as the file placed, which another file replaced.
void notePlacedFiles(TResearch& study, TPlacedFiles placed, const std::string& ecg, bool signalTaken)
{
    if (signalTaken)
        placed.erase(ecg);
    study.OpenedFiles = std::move(placed);
}

} // namespace

// A headerless recording opened raw is copied from the file itself (never from the aligned view),
// behind a prefix of 1024 zeros that the rewrite then fills.
std::int32_t StageSignalCopy(TResearch& study, TStudyFileSet& set, const std::string& source, const std::string& ecg,
    const PrefixSignalValues& values, const PrefixSettings& prefix, std::int32_t operation, std::int32_t failure)
{
    TEcgSource& signal = *study.Signal;
    core::WatchedProgress progress(study.Progress());
    bool copied = false;
    const TFileIdentity opened = OpenedIdentity(study, source);
    if (signal.DataOffset != 0) {
        copied = set.StageCopy(source, ecg, progress.Sink(), operation, {}, -1, opened);
    } else {
        const std::vector<std::uint8_t> head(formats::StudyFilePrefixSize, 0);
        copied = set.StageCopy(source, ecg, progress.Sink(), operation, head, signal.DataSize, opened);
    }
    if (!copied)
        return progress.Stopped() ? StudyCancelled : FailureCode(set.Fault(), failure);
    set.Files().ClearReadOnly(set.Staged(ecg));
    if (!set.WriteStagedHead(ecg, prefixBytes(study, values, prefix)))
        return failure;
    return StudyOk;
}

void NoteStudyFiles(TResearch& study)
{
    study.OpenedFiles.clear();
    TStudyFileOps& files = SystemStudyFileOps();
    std::vector<std::string> sources;
    if ((study.Kind & StudyKindEcg) != 0 && study.Signal->MapBase != nullptr)
        sources.push_back(storeSource(*study.Signal));
    if ((study.Kind & StudyKindBp) != 0 && !study.Pressure->SignalFileName().empty()) {
        const std::string& ad = study.Pressure->SignalFileName();
        study.OpenedFiles[ad] = files.IdentityOf(ad);
        sources.push_back(ad);
    }
    for (const std::string& source : sources)
        for (const std::string_view extension : StudyFileExtensions) {
            if (extension == ".rsh" || extension == ".ecg" || extension == ".ad")
                continue;
            const std::string companion = StudyCompanionPath(source, extension);
            if (const TFileIdentity identity = files.IdentityOf(companion); identity.Known())
                study.OpenedFiles[companion] = identity;
        }
}

TFileIdentity OpenedIdentity(const TResearch& study, const std::string& path)
{
    const TEcgSource& signal = *study.Signal;
    if ((study.Kind & StudyKindEcg) != 0 && signal.MapBase != nullptr && path == storeSource(signal))
        return TFileIdentity { signal.OpenedDevice(), signal.OpenedInode() };
    const auto it = study.OpenedFiles.find(path);
    return it == study.OpenedFiles.end() ? TFileIdentity {} : it->second;
}

std::int32_t FailureCode(const TWriteFault& fault, std::int32_t failure)
{
    if (fault.Error == FileErrorMoved)
        return StudyErrorMoved;
    return fault.Error == FileErrorReplaced ? StudyErrorReplaced : failure;
}

bool ReopenStudySignal(TResearch& study, const TPlacedFiles& placed)
{
    const TEcgSource& signal = *study.Signal;
    const std::string source = storeSource(signal);
    const SignalLayout layout = layoutOf(signal);
    const auto it = placed.find(source);
    const Reopened reopened
        = reopenSignal(study, source, it == placed.end() ? TFileIdentity {} : it->second, layout, signal.Filtered);
    notePlacedFiles(study, placed, source, reopened == Reopened::Taken);
    if (reopened == Reopened::Replaced) {
        study.LastError = StudyErrorReplaced;
        study.LastWriteFault = { source, FileErrorReplaced };
    } else if (reopened == Reopened::NotShown) {
        study.LastError = StudySavedNotShown;
        study.LastWriteFault = {};
    }
    return reopened == Reopened::Taken;
}

bool SignalFileReplaced(const TResearch& study)
{
    if ((study.Kind & StudyKindEcg) == 0 || study.Signal->MapBase == nullptr)
        return false;
    if (!study.Signal->IsOpenedFile(storeSource(*study.Signal)))
        return true;
    // The study's own signal file, placed by a save or an export that another file replaced
    // before the store could take it.
    if (study.FileName.empty())
        return false;
    const std::string own = StudyOwnFilePath(study.FileName, ".ecg");
    const auto noted = study.OpenedFiles.find(own);
    if (noted == study.OpenedFiles.end())
        return false;
    const TFileIdentity now = SystemStudyFileOps().IdentityOf(own);
    return now.Device != noted->second.Device || now.Inode != noted->second.Inode;
}

PrefixSignalValues SignalPrefixValues(const TEcgSource& signal, const std::string& source, TStudyFileOps& files)
{
    PrefixSignalValues values;
    ReadPrefixValues(source, values, files);
    values.RateGiven = values.RateGiven && (signal.TempFlags & 2) != 0;
    values.ChannelsGiven = values.ChannelsGiven && (signal.TempFlags & 1) != 0;
    values.AuxGiven = values.AuxGiven && (signal.TempFlags & 1) != 0;
    values.AdcBitsGiven = false;
    values.StartGiven = false;
    return values;
}

std::string DefaultDataFolder()
{
    const std::string program = ProgramDataFolder(false);
    return program.empty() ? std::string() : program + "Studies/";
}

std::string StudyDataFolder(const TAppSettings& settings)
{
    return settings.DataPath.empty() ? DefaultDataFolder() : settings.DataPath;
}

bool EnsureDataFolder(const std::string& folder)
{
    if (folder.empty())
        return true;
    // Each missing folder of the path is made private: studies hold patients' data.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st
    {
    };
    if (::stat(folder.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR; // the reason a failed save gives
        return false;
    }
    return true;
}

namespace {

TStudyFileOps* g_programFiles = nullptr;

} // namespace

void SetProgramStudyFileOps(TStudyFileOps* files)
{
    g_programFiles = files;
}

TStudySaveEnv MakeStudySaveEnv(const TAppSettings& settings, const TDefaults& defaults)
{
    TStudySaveEnv env;
    env.Files = g_programFiles;
    env.DataPath = StudyDataFolder(settings);
    env.BackupCopy = settings.BackupCopy;
    env.Prefix.BpSignal = defaults.BpSignal;
    env.Prefix.BpIndicate = defaults.BpIndicate;
    return env;
}

TStudySaveEnv ProgramStudySaveEnv()
{
    return MakeStudySaveEnv(AppSettings(), Defaults());
}

bool CopyCompanionFile(const TResearch& study, TStudyFileSet& set, const std::string& source, const std::string& target,
    std::string_view extension, bool rewritePrefix, const PrefixSettings& prefix, TPlacedFiles* placed)
{
    TStudyFileOps& files = set.Files();
    const std::string src = StudyCompanionPath(source, extension);
    const std::string dst = StudyOwnFilePath(target, extension);
    if (!files.Exists(src))
        return true;
    // A file of more than one name is staged as a copy: its prefix rewritten in place would show
    // in the file's other names too.
    const TFileIdentity opened = OpenedIdentity(study, src);
    if (files.SameFile(src, dst) && !(rewritePrefix && files.HasOtherNames(dst))) {
        if (rewritePrefix) {
            PrefixSignalValues values;
            ReadPrefixValues(dst, values, files);
            set.RewriteHead(dst, prefixBytes(study, values, prefix), opened);
        }
        // Known by the name the study reads it from, as it was.
        if (placed != nullptr && opened.Known())
            (*placed)[src] = opened;
        return true;
    }
    // A companion that is there arrives complete with its prefix, or the whole save fails.
    if (!set.StageCopy(src, dst, nullptr, FileOperationSave, {}, -1, opened))
        return false;
    files.ClearReadOnly(set.Staged(dst));
    if (rewritePrefix) {
        // A companion keeps its own rate, channel counts and ADC bits.
        PrefixSignalValues values;
        ReadPrefixValues(src, values, files);
        if (!set.WriteStagedHead(dst, prefixBytes(study, values, prefix)))
            return false;
    }
    if (placed != nullptr)
        (*placed)[dst] = set.StagedIdentity(dst);
    return true;
}

void Save(TResearch& study, bool recompute, bool keepModifiedTime, const TStudySaveEnv& env)
{
    // The end of the session waits for the save: stopped, it would lose the edits.
    const core::FinishBeforeEnding finishing;
    if (!study.Loaded) {
        study.LastError = StudyOk;
        return;
    }
    study.LastError = StudyErrorCreate;
    study.LastWriteFault = {};
    TStudyFileOps& files = env.Files != nullptr ? *env.Files : SystemStudyFileOps();
    if (study.FileName.empty()) {
        if (!EnsureDataFolder(env.DataPath)) {
            study.LastWriteFault = { env.DataPath, errno };
            return;
        }
        study.FileName = DefaultStudyFileName(study, env);
    }
    const std::string base = study.FileName;
    // A save cut off before is finished or undone first: this one starts from one whole study.
    RecoverStudyFiles(StudyOwnFilePath(base, ".rsh"), files);
    // Every target is the study's own name, its extension spelled as on disk (capital extensions
    // of a study copied from another system), so that the files are replaced, never doubled.
    const std::string rsh = StudyOwnFilePath(base, ".rsh");
    const std::vector<std::string> oldSet = studyFiles(base, files);
    // A file of the study that is a symbolic link leads elsewhere, perhaps into another study:
    // the save writes nothing rather than replace the link or write through it.
    if (std::any_of(oldSet.begin(), oldSet.end(), [&](const std::string& file) { return files.IsLink(file); })) {
        study.LastError = StudyErrorLink;
        return;
    }
    // A read-only study stays as it is: nothing is written.
    const auto readOnly
        = std::find_if(oldSet.begin(), oldSet.end(), [&](const std::string& file) { return !files.MayReplace(file); });
    if (readOnly != oldSet.end()) {
        study.LastWriteFault = { *readOnly, EACCES };
        return;
    }
    if (SignalFileReplaced(study)) {
        study.LastError = StudyErrorReplaced;
        return;
    }
    const bool hasEcg = (study.Kind & StudyKindEcg) != 0;
    const bool hasBp = (study.Kind & StudyKindBp) != 0;

    if (hasEcg && recompute) {
        if (study.Results->StQuantsDirty || study.Results->StEpisodesDirty)
            study.Results->AnalyzeSt();
        if (study.Results->QtDirty)
            study.Results->AnalyzeQt();
    }
    const TDateTime modifiedBefore = study.ModifiedTime;
    if (!keepModifiedTime)
        study.ModifiedTime = core::Now();
    const auto fail = [&](std::int32_t error, const TWriteFault& fault = {}) {
        study.ModifiedTime = modifiedBefore;
        study.LastError = error;
        study.LastWriteFault = fault;
    };

    // The whole study file in memory first: a section that cannot be written touches no file.
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    if (!study.WriteStudyFile(out, true)) {
        fail(StudyErrorSection);
        return;
    }
    TStudyFileSet set(files, env.BackupCopy);
    if (!set.StageBytes(rsh, bytes)) {
        fail(FailureCode(set.Fault(), StudyErrorCreate), set.Fault());
        return;
    }
    // The file each name of the new set is given, as the save made or kept it.
    TPlacedFiles placed;
    const auto companion = [&](const std::string& source, std::string_view extension, bool rewritePrefix) {
        if (CopyCompanionFile(study, set, source, base, extension, rewritePrefix, env.Prefix, &placed))
            return true;
        fail(FailureCode(set.Fault(), StudyErrorSection), set.Fault());
        return false;
    };

    // The signal.
    std::string companionSource;
    std::vector<std::string> sources;
    std::string ecg;
    SignalLayout layout;
    const bool wasFiltered = study.Signal->Filtered;
    if (hasEcg) {
        TEcgSource& signal = *study.Signal;
        const std::string source = storeSource(signal);
        ecg = StudyOwnFilePath(base, ".ecg");
        const PrefixSignalValues values = SignalPrefixValues(signal, source, files);
        // The study's own signal is rewritten in place, unless it has other names (a hard link
        // into another study): then it is staged as a copy, and the other names keep theirs.
        if (files.SameFile(source, ecg) && !files.HasOtherNames(ecg)) {
            set.RewriteHead(ecg, prefixBytes(study, values, env.Prefix), OpenedIdentity(study, source));
            ecg.clear(); // nothing to re-open
        } else {
            const std::int32_t error
                = StageSignalCopy(study, set, source, ecg, values, env.Prefix, FileOperationSave, StudyErrorSection);
            if (error != StudyOk) {
                fail(error, error == StudyCancelled ? TWriteFault {} : set.Fault());
                return;
            }
            placed[ecg] = set.StagedIdentity(ecg);
            layout = layoutOf(signal);
        }
        if (!companion(source, ".reo", true) || !companion(source, ".rsp", true) || !companion(source, ".scr", false))
            return;
        companionSource = source;
        sources.push_back(source);
    }

    // The blood-pressure signal.
    std::string ad;
    if (hasBp && !study.Pressure->SignalFileName().empty()) {
        const std::string source = study.Pressure->SignalFileName();
        const std::string target = StudyOwnFilePath(base, ".ad");
        PrefixSignalValues values;
        ReadPrefixValues(source, values, files);
        const TFileIdentity opened = OpenedIdentity(study, source);
        if (files.SameFile(source, target) && !files.HasOtherNames(target)) {
            set.RewriteHead(target, prefixBytes(study, values, env.Prefix), opened);
            if (opened.Known())
                placed[source] = opened;
        } else {
            // A study file whose BP signal is missing is half a study: the save stops here.
            if (!set.StageCopy(source, target, nullptr, FileOperationSave, {}, -1, opened)) {
                fail(FailureCode(set.Fault(), StudyErrorSection), set.Fault());
                return;
            }
            files.ClearReadOnly(set.Staged(target));
            if (!set.WriteStagedHead(target, prefixBytes(study, values, env.Prefix))) {
                fail(StudyErrorSection, set.Fault());
                return;
            }
            placed[target] = set.StagedIdentity(target);
            ad = target;
        }
        companionSource = source;
        sources.push_back(source);
    }

    if (!companionSource.empty()) {
        if (!companion(companionSource, ".acc", true))
            return;
        for (const std::string_view extension : { ".wav", ".wv\xD1\x81", ".rshx", ".oxi" })
            if (!companion(companionSource, extension, false))
                return;
    }

    dropOldFiles(set, oldSet, sources);

    if (!set.Commit(rsh)) {
        fail(FailureCode(set.Fault(), StudyErrorSection), set.Fault());
        return;
    }

    // From here on the study works on its own copies (a converted signal through its conversion),
    // the very files the save placed: a file renamed over one of them since is never taken in.
    bool onCopies = true;
    Reopened reopened = Reopened::Taken;
    if (!ecg.empty()) {
        reopened = reopenSignal(study, ecg, placed[ecg], layout, wasFiltered);
        onCopies = reopened == Reopened::Taken && storeSource(*study.Signal) == ecg;
    }
    if (!ad.empty())
        study.Pressure->SetSignalFile(ad);
    notePlacedFiles(study, std::move(placed), ecg, reopened == Reopened::Taken);
    if (reopened == Reopened::Replaced) {
        // The study keeps the signal it had, and its edits stay unsaved: what lies under its name
        // now is not this study.
        fail(StudyErrorReplaced, TWriteFault { ecg, FileErrorReplaced });
        return;
    }
    study.Results->Journal.MergeUndoIntoStored();
    study.Results->Journal.ClearEditJournal();
    // Saved, but with no signal to show: never reported as a save that the study goes on from.
    study.LastError = reopened == Reopened::NotShown ? StudySavedNotShown : StudyOk;
    if (reopened == Reopened::NotShown)
        return;

    // The temporary files of an import go once the study has its copies; only a file that the
    // importer marked, never a name that merely holds the marker.
    if (onCopies && !companionSource.empty() && companionSource.find(TResearch::TemporaryMarker) != std::string::npos
        && study.IsTemporaryFile(companionSource)) {
        const std::string mask = ChangeFileExt(companionSource, "");
        const std::size_t slash = mask.find_last_of('/');
        const std::string name = slash == std::string::npos ? mask : mask.substr(slash + 1);
        if (mask != base && !name.empty() && name.find_first_of("*?") == std::string::npos)
            DeleteFilesByMask(mask, "");
    }
}

void RewriteStudyFile(TResearch& study, const TStudySaveEnv& env)
{
    if (!study.Loaded || study.FileName.empty())
        return;
    TStudyFileOps& files = env.Files != nullptr ? *env.Files : SystemStudyFileOps();
    const std::string rsh = StudyOwnFilePath(study.FileName, ".rsh");
    std::int64_t accessed = 0, modified = 0;
    if (!files.Exists(rsh) || files.IsLink(rsh) || !files.MayReplace(rsh) || !files.GetTimes(rsh, accessed, modified))
        return;
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    // A study file that cannot be written whole is not written at all.
    if (!study.WriteStudyFile(out, true))
        return;
    TStudyFileSet set(files, env.BackupCopy);
    if (!set.StageBytes(rsh, bytes))
        return;
    // The rename keeps the times given to the staged file.
    files.SetTimes(TStudyFileSet::StagingName(rsh), accessed, modified);
    if (!set.Commit(rsh))
        return;
    study.Results->Journal.MergeUndoIntoStored();
    study.Results->Journal.ClearEditJournal();
}

std::string DefaultStudyFileName(const TResearch& study, const TStudySaveEnv& env)
{
    return env.DataPath + MakeStudyName(*study.Patient, study.StartTime);
}

bool DefaultFileExists(const TResearch& study, const TStudySaveEnv& env)
{
    if (!study.FileName.empty())
        return false;
    TStudyFileOps& files = env.Files != nullptr ? *env.Files : SystemStudyFileOps();
    return files.Exists(DefaultStudyFileName(study, env) + ".rsh");
}
