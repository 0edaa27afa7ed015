#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "study/research/prefixrewrite.h"
#include "study/research/studyfileops.h"

class TResearch;
class TStudyFileOps;
class TStudyFileSet;
class TEcgSource;
struct TAppSettings;
struct TDefaults;

// Saving the open study as a complete set of files in the data folder: the study file ".rsh", the
// signal file ".ecg", the BP signal file ".ad" and the companions (".reo", ".rsp", ".scr", ".acc",
// ".wav", ".wvс", ".rshx", ".oxi").
//
// A patient's study is never lost or left half-written:
// - every file that comes from elsewhere is copied under a temporary name beside its target and
//   given its new prefix there; the ".rsh" is written under a temporary name too; then all are
//   renamed into place, the ".rsh" last (TStudyFileSet), so a ".rsh" in the folder always names a
//   complete signal;
// - a replaced file is kept by a second name (a hard link, or a copy), never moved away first;
//   with "BackupCopy" on that name is its backup ("x.~ecg") and stays;
// - a failed or cancelled copy, or a failed rename, leaves the folder as it was before the save;
//   a save cut off by a crash is finished or undone by the next opening or save
//   (RecoverStudyFiles), so the folder holds the old study whole or the new one whole;
// - under the study's name stands exactly the new study's set: the files of an older study of
//   that name that the new one lacks go with the old study in the same commit (kept as their
//   backups with "BackupCopy" on, else removed);
// - only files of the study's own name are replaced or removed, its base name byte for byte: a
//   study whose files have capital extensions is saved over them, never beside them, while another
//   study whose name differs only in letter case or encoding is never touched;
// - a study whose files under its name are read-only is not saved: nothing is written; nor is a
//   study one of whose files is a symbolic link (StudyErrorLink): nothing is written through it.
// The in-place rewrite of the 1024-byte prefix of files already in place (a second save) writes
// the 1024 bytes over the file as they are, within the commit before the ".rsh" takes its name: a
// prefix that cannot be written fails the save with the old study whole, and a commit that fails
// afterwards puts the old prefix back. A save never reports success over a write that failed.

// The save's result when a file of the study is a symbolic link.
inline constexpr std::int32_t StudyErrorLink = -14;
// The result of a save or an export whose signal file, under the name the study reads it from, is
// no longer the file it opened (SignalFileReplaced): nothing is written.
inline constexpr std::int32_t StudyErrorReplaced = -15;
// The result of a save or an export whose folder is no longer the one at its name, or not the one
// the lock held there is in (FileErrorMoved): nothing of it stays outside the folder it was
// staged in, and no success is reported.
inline constexpr std::int32_t StudyErrorMoved = -16;
// The result of a save or an export over the study itself whose files were placed whole, but
// whose signal opens neither from the copy placed nor, as the file it was, from where it was: the
// study is saved and holds no signal to show.
inline constexpr std::int32_t StudySavedNotShown = -17;

// What the savers take from the settings, and the file-operation seam.
struct TStudySaveEnv
{
    std::string DataPath; // the data folder, with its trailing '/'
    bool BackupCopy = false; // keep the replaced files under their backup names
    PrefixSettings Prefix;
    TStudyFileOps* Files = nullptr; // null: the real file system
};

// Notes which file each companion and the BP signal file of the open study lead to now
// (TResearch::OpenedFiles), as an opening or an import leaves them.
void NoteStudyFiles(TResearch& study);

// The files a save or an export put under the study's names, each by the file made (its device
// and inode), not by what the name leads to later.
using TPlacedFiles = std::map<std::string, TFileIdentity>;
// The file the study opened under `path`: the signal's from the signal store, another's from
// OpenedFiles; unknown for a file the study did not have.
TFileIdentity OpenedIdentity(const TResearch& study, const std::string& path);
// The result code of a failed step: StudyErrorReplaced when a file was found replaced by another,
// StudyErrorMoved when the folder was, else `failure`.
std::int32_t FailureCode(const TWriteFault& fault, std::int32_t failure);

// Stages a copy of the study's signal file `source` as `ecg` in the set, with progress reported
// as `operation` (a file operation code, foundation/progress.h), and rewrites the staged copy's
// prefix from `values`. 0, `failure`, or StudyCancelled when a progress report cancelled.
std::int32_t StageSignalCopy(TResearch& study, TStudyFileSet& set, const std::string& source, const std::string& ecg,
    const PrefixSignalValues& values, const PrefixSettings& prefix, std::int32_t operation, std::int32_t failure);

// Another file took the name of the open signal's file (its source, when converted) since the
// study was opened, or the name of the study's own signal file since a save or an export placed
// it there and the study could not take it (see ReopenStudySignal): another program saved or
// exported a study over it. Copied, it would give this study another patient's signal; rewritten
// in place, it would take this study's prefix.
bool SignalFileReplaced(const TResearch& study);

// Opens the study's signal again from its own file's name (its source, when converted), as a save
// does after it copied the signal: once an export has put a copy under that name, the study goes
// on with the copy, and SignalFileReplaced no longer takes it for another program's file. Only
// the files of `placed` are taken: the signal as the file placed under that name, and those files
// as the companions the study reads from now on (OpenedFiles). False when another file took the
// signal's name after it was placed: the study keeps the signal it had (never the file found),
// notes the placed file as its own signal file, so that SignalFileReplaced holds and nothing more
// is written of it, and LastError becomes StudyErrorReplaced with LastWriteFault naming the file.
// False also when neither the file placed nor the one the study had (under its name, as the file
// it was) opens: LastError becomes StudySavedNotShown.
bool ReopenStudySignal(TResearch& study, const TPlacedFiles& placed);

// The prefix values of the signal's source file: only what the conversion changed is given.
PrefixSignalValues SignalPrefixValues(const TEcgSource& signal, const std::string& source, TStudyFileOps& files);

// The data folder of a user who set none: "Studies/" in the program's data folder below the
// user's XDG data folder; empty when the system gives no such folder.
std::string DefaultDataFolder();
// Where the studies are kept: the settings' data folder, or DefaultDataFolder when none is set.
// The saving and the list of studies both ask this.
std::string StudyDataFolder(const TAppSettings& settings);
// Creates the folder (with a trailing '/') and its missing parents, each with mode 0700, when it
// is not there; true when it exists afterwards (an empty path: the current folder, true); after
// false, errno tells why.
bool EnsureDataFolder(const std::string& folder);

// The file-operation seam MakeStudySaveEnv gives the saves and exports that the program starts
// through its study (TResearch::Save, SaveAs, RewriteStudyFile): null, the real file system. A
// test of the windows puts its own here for the span of a command.
void SetProgramStudyFileOps(TStudyFileOps* files);

// The settings' data folder, or DefaultDataFolder when none is set.
TStudySaveEnv MakeStudySaveEnv(const TAppSettings& settings, const TDefaults& defaults);
// From AppSettings() and Defaults().
TStudySaveEnv ProgramStudySaveEnv();

// Saves the study; the result is in study.LastError:
//    0  saved (also when the study is not loaded: nothing is written)
//   -5  the ".rsh" cannot be created in the data folder, or a file of the study's name is
//       read-only (nothing is written)
//  -14  a file of the study's name is a symbolic link (StudyErrorLink; nothing is written)
//  -15  the signal file, the BP signal file or a companion is no longer the one the study opened
//       (StudyErrorReplaced; nothing is written, also when it was replaced while the save ran:
//       each is checked on the descriptor read or written); or another file took the name of the
//       signal copy the save had just put in place, before the study could take it: the saved
//       files stay, but the study keeps the signal it had, its edits stay unsaved and nothing
//       more is written of it (SignalFileReplaced)
//  -16  the data folder was moved, or another put at its name, while the save ran
//       (StudyErrorMoved; the save is taken back in the folder it was staged in)
//   -4  a section cannot be written, or the signal or BP signal file cannot be copied or renamed
//  -99  the user cancelled the signal copy
// An empty FileName becomes the data folder (created when missing, EnsureDataFolder; -5 when it
// cannot be) followed by the study's default name. With ECG and
// `recompute`, stale ST and QT results are rebuilt first; unless `keepModifiedTime`, ModifiedTime
// becomes now. The first save copies the signal (prefixed files through the copy with progress,
// reporting to the study's progress as FileOperationSave; a headerless signal gets 1024
// zero bytes in front), rewrites the copies' prefixes, then works on the copies (the signal and
// the BP part re-opened from them, a converted signal keeping its conversion with the copy as its
// source, the baseline-aligned view switched on again when it was on),
// and deletes the files of a marked temporary "Remove_Me" source once the signal store works on
// the copy (directly, or through a conversion of it). Later saves rewrite the ".rsh"
// and the prefixes in place. After a successful save the undo journal belongs to the stored one.
// After any failure the study in memory is as it was (FileName set by this save stays) and
// should still be taken for modified; LastWriteFault names the file that could not be written and
// the reason (for -5 of a read-only file, EACCES), or is empty when no write failed; its
// LeftChanged names a prefix rewritten in place that could not be put back.
void Save(TResearch& study, bool recompute, bool keepModifiedTime, const TStudySaveEnv& env);

// Rewrites the ".rsh" of a loaded study that has a FileName, keeping its access and modification
// times (Linux has no settable creation time); no signal or companion file is touched and nothing
// is recomputed. Nothing happens when the ".rsh" is not there or is read-only, and a failure
// leaves the old file as it was.
void RewriteStudyFile(TResearch& study, const TStudySaveEnv& env);

// The name a save gives a study that has none: the data folder and the study's default name,
// without extension.
std::string DefaultStudyFileName(const TResearch& study, const TStudySaveEnv& env);

// True only when FileName is empty and the data folder already holds the ".rsh" of the study's
// default name.
bool DefaultFileExists(const TResearch& study, const TStudySaveEnv& env);

// Brings the companion `extension` of `source` to the same extension of `target` through `set`.
// When both name the same file, its prefix is rewritten in place within the commit (when
// `rewritePrefix`, with the file's own values). Otherwise the copy is staged in the set and, when
// `rewritePrefix`, given the study's prefix with the source's own rate, channels and ADC bits.
// A missing source (looked for also under another letter case) is passed over; false when a
// present one could not be copied, or its copy given its prefix (the set's Fault names the file
// and why): the save or export then fails rather than arrive without the companion, or keep one
// that names another patient. A companion the study had when opened is copied or rewritten only
// while its name leads to that file (OpenedIdentity).
// `placed`, when given, receives the file the companion's name is given: the staged copy under
// the target's name, or the file kept in place, as the study opened it, under the source's name.
bool CopyCompanionFile(const TResearch& study, TStudyFileSet& set, const std::string& source, const std::string& target,
    std::string_view extension, bool rewritePrefix, const PrefixSettings& prefix, TPlacedFiles* placed = nullptr);
