#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/bytes.h"
#include "core/datetime.h"

class IProgress;

// File and folder utilities shared by the study model, the importers, the shell and the dialogs.
//
// Paths are UTF-8 texts of the local file system. A folder path "with a trailing delimiter" ends
// in exactly one '/'; an empty path stays empty. None of these functions throws: results are
// booleans or empty texts, and outputs are left alone on failure unless said otherwise.

inline constexpr char kPathDelimiter = '/';

// ---- Path texts ---------------------------------------------------------------------------------

// Appends '/' to a non-empty path that does not end in one.
void AddTrailingDelimiter(std::string& path);
// The path with a trailing '/'; empty for an empty text.
std::string WithTrailingDelimiter(std::string_view path);

// The extension of the path's file part including its dot ("/a/x.rsh" gives ".rsh"), empty when
// the file part has no dot. Dots in folder names do not count.
std::string ExtractFileExt(std::string_view path);
// The file part of the path ("/a/x.rsh" gives "x.rsh"); the whole text when it has no '/'.
std::string ExtractFileName(std::string_view path);
// The folder part with its trailing '/' ("/a/x.rsh" gives "/a/"); empty when the path has no '/'.
std::string ExtractFilePath(std::string_view path);
// The path with the extension of its file part replaced by `extension` (which the caller gives
// with its dot), or `extension` appended when the file part has none.
std::string ChangeFileExt(std::string_view path, std::string_view extension);

// The path without what names its file-system root: the leading '/' characters. So
// "/Data/a.rsh" gives "Data/a.rsh", which can be appended to another folder.
std::string PathWithoutDrive(std::string_view path);

// ---- Folders ------------------------------------------------------------------------------------

// Adds the trailing delimiter to `path`; true when that folder exists. When it does not and
// `create` is set, creates it with all missing parents and answers whether that succeeded. On
// success `out` receives the path with its delimiter; on failure `out` is left alone. `path` and
// `out` may be the same string.
bool EnsureFolder(const std::string& path, std::string& out, bool create);
bool EnsureFolderInPlace(std::string& path, bool create);

// Shell folder identifiers that have a counterpart here.
inline constexpr int kCsidlCommonAppData = 35;

// The current path of a shell folder, with a trailing delimiter; empty when there is none. The
// common application-data folder (35) is the user's XDG data folder: $XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share; every other identifier gives an empty text.
std::string GetSpecialFolder(int csidl);
std::string GetCommonAppDataFolder();

// The process's private temporary folder (core::ProcessTempFolder()) with a trailing delimiter;
// empty when it cannot be created.
std::string GetTempFolder();
// A new folder (mode 0700) in the private temporary folder, named `prefix` and six random
// characters, so that files another run left there are never taken for this run's; empty when it
// cannot be made.
std::string MakeTempSubfolder(std::string_view prefix);

// A new unique file name in the private temporary folder: the first three characters of
// `prefix` ("tmp" when it is empty), a number, then `extension` (".tmp" when it is empty).
// The name is reserved by an empty file created exclusively under exactly that name, and the file
// is left in place: the caller opens it with truncation. Empty when no name could be made (also
// for a prefix or extension holding '/').
std::string MakeTempFileName(std::string_view prefix, std::string_view extension);

// ---- Files --------------------------------------------------------------------------------------

// When the owner may not write the file (the read-only attribute of a file copied from a CD),
// gives the owner write permission; other permission bits stay.
void ClearReadOnly(const std::string& fileName);

// The last-write time of a file that can be opened for reading, as a UTC file time. `time` is
// set to 0 first; true when the time read is not 0.
bool GetFileWriteTime(const std::string& fileName, FILETIME& time);

// 0 when both halves are 0; else the file time as a date-time without any time-zone conversion
// (a UTC file time gives a UTC date-time); 0 when it cannot be converted (top bit set, past 9999).
TDateTime FileTimeToDateTime(const FILETIME& time);

// ---- Backups ------------------------------------------------------------------------------------
// The backup of "x.rsh" is "x.~rsh"; of a name without extension, "x.~". At most one backup per
// file exists.

// The backup extension of the name's extension: ".~rsh" for ".rsh", ".~" without one.
std::string BackupFileExt(std::string_view fileName);
// The full backup name of a file.
std::string BackupFileName(std::string_view fileName);

// Deletes an older backup when there is one (also when the file itself is missing), then makes
// the backup as a complete copy of the file. The file itself never leaves its name, so a caller
// that then replaces it (temporary file and rename) never leaves the name empty. Failures are
// ignored; callers check the files themselves.
void MakeBackupCopy(const std::string& fileName);

// When the backup exists, moves it back over the file in one rename (the file is replaced, never
// first deleted); otherwise nothing. Failures are ignored.
void RestoreBackupCopy(const std::string& fileName);

// ---- Write faults --------------------------------------------------------------------------------

// Reasons of a failed file operation that the program finds itself, beside the system's errno
// values (all positive): a write refused before it could change another study's data, or a copy
// that could not be trusted.
inline constexpr int FileErrorOtherNames = -1; // the file has more names (hard links) than this one
inline constexpr int FileErrorReplaced = -2; // the name leads to another file than the one opened
inline constexpr int FileErrorShrank = -3; // the source ended before its size while being copied
inline constexpr int FileErrorStopped = -4; // a progress report stopped the work
inline constexpr int FileErrorNotRegular = -5; // a folder, device or link where a file was expected
inline constexpr int FileErrorUnknown = -6; // the operation failed and the system gave no reason
inline constexpr int FileErrorNotSignal = -7; // no signal prefix, or one that gives no channel count
inline constexpr int FileErrorNoFrames = -8; // the file holds no frame of the stretch asked for
// The folder written in is no longer the one at its name, or not the one the lock held there is in
// (moved or renamed, or another folder, a copy, put at its name, since the writing began).
inline constexpr int FileErrorMoved = -9;

// A file that could not be written and the reason (an errno value or a FileError reason, 0 when
// none was given): what a failed save tells the user. Empty Path: no such fault. LeftChanged names
// a file that the failed operation changed and could not put back; empty when none.
struct TWriteFault
{
    TWriteFault() = default;
    TWriteFault(std::string path, int error, std::string leftChanged = {})
        : Path(std::move(path))
        , Error(error)
        , LeftChanged(std::move(leftChanged))
    {
    }

    std::string Path;
    int Error = 0;
    std::string LeftChanged;
    bool Read = false; // `Path` is a file that was to be read, not written

    bool Empty() const { return Path.empty(); }
    // The disk (or the user's quota on it) is full: the only fault that more room would mend.
    bool DiskFull() const;
};

// ---- Copy with progress -------------------------------------------------------------------------

// The file-access seam of the copy: what CopyFileWithProgress does to files and the clock. The
// system implementation works on real files; tests give a fake one.
class CopySource
{
public:
    virtual ~CopySource() = default;
    // The size of the source in bytes; false when it cannot be had.
    virtual bool size(uint64_t& bytes) = 0;
    // Reads up to `count` bytes; the number read, 0 at the end, -1 on an error.
    virtual int64_t read(void* buffer, std::size_t count) = 0;
};

class CopyTarget
{
public:
    // Without commit() the written bytes are discarded: nothing appears under the target's name.
    virtual ~CopyTarget() = default;
    // Writes up to `count` bytes; the number written (fewer only on a failure), -1 on an error.
    virtual int64_t write(const void* data, std::size_t count) = 0;
    // Makes the bytes written the whole content of the target's name, replacing an older file of
    // that name at once; false when that failed (the name keeps what it had).
    virtual bool commit() = 0;
};

// Reads an open descriptor, taken over and closed with the source, whatever name it was opened by:
// a copy made from the descriptor whose identity was checked reads that file and no other.
std::unique_ptr<CopySource> DescriptorCopySource(int fd);

class CopyFileAccess
{
public:
    virtual ~CopyFileAccess() = default;
    // Null when the file cannot be opened.
    virtual std::unique_ptr<CopySource> openSource(const std::string& path) = 0;
    // Null when the target cannot be created or an existing target may not be written.
    virtual std::unique_ptr<CopyTarget> createTarget(const std::string& path) = 0;
    // A monotonic clock in milliseconds.
    virtual uint64_t tickMs() = 0;
};

// The real file system: the target is written into a new temporary file in its own folder and
// renamed over the target's name by commit() after its data are flushed to disk.
CopyFileAccess& SystemCopyFileAccess();

// Copies `source` to `target` in blocks of 64 KiB, sizes counted in 64 bits. After a block
// `progress` (may be null) gets the bytes copied of the total under `operation` when a report is
// due by the waiting pace of core::ProgressPacer on the access's clock, the interval counted from
// the end of the last report; a report that answers true ends the copy as a failure (a caller that
// must tell it from the others watches its progress: core::WatchedProgress). A source that ends before its stated
// size, a read or write error, and a target that cannot be created or replaced are failures too.
// True only when the whole source was copied; a failed or cancelled copy leaves nothing under the
// target's name that was not there before (an existing target keeps its content).
bool CopyFileWithProgress(const std::string& source, const std::string& target, IProgress* progress, int32_t operation);
// `error`, when given, receives why a copy failed (an errno value taken at the failing call, or
// FileErrorShrank, FileErrorStopped), 0 after a success.
bool CopyFileWithProgress(const std::string& source, const std::string& target, IProgress* progress, int32_t operation,
    CopyFileAccess& files, int* error = nullptr);

// ---- Reserved words of the study file's sections ------------------------------------------------

// Writes 4 x n zero bytes at the file's position; true when all were written. n < 1 writes nothing
// and gives true.
bool WriteZeroDwords(int fd, int n);
void WriteZeroDwords(core::ByteWriter& writer, int n);
// Reads and discards 4 x n bytes; true when all were there. n < 1 reads nothing and gives true.
bool SkipDwords(int fd, int n);
bool SkipDwords(core::ByteReader& reader, int n);

// ---- Deletion by mask ---------------------------------------------------------------------------

// Deletes files matching `mask`: a folder part taken literally, then a name pattern in which '*'
// stands for any run of characters (none included) and '?' for exactly one character; everything
// else must match exactly, letter case included. A pattern without extension gets ".*". Only
// regular files are deleted, never folders, symbolic links or hidden files (names starting with
// '.'). Every match is collected before the first deletion; a file whose full path contains
// `exclusion` (case-sensitive; an empty exclusion excludes nothing) stays. Failures are ignored.
void DeleteFilesByMask(const std::string& mask, std::string_view exclusion);

// True when the name matches the mask's name pattern as DeleteFilesByMask matches it.
bool MatchesFileMask(std::string_view name, std::string_view pattern);

// ---- Libraries ----------------------------------------------------------------------------------

// True when the library loads through TDllWrapper's loader (only from the program's library
// folder: "Dnevix.dll" means <libdir>/libdnevix.so); it is freed again at once.
bool IsDllLoadable(const std::string& libraryName);
// True when the library loads so and has the entry (by its name or "_" + name).
bool DllHasEntry(const std::string& libraryName, const std::string& entryName);
