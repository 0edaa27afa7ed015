/*
 * File operations for the local file system: path texts, folders, temporary names, backups,
 * copying with progress, reserved zero words, deletion by mask and library probes. The copy loop
 * touches files and the clock through a CopyFileAccess; the system one here hands out a source
 * that owns a descriptor and a target that owns a temporary file. Data go from source to target
 * block by block, and commit() has to come last, since a target destroyed without it removes its
 * temporary file. Backups are built on the same copy, and the path helpers share one rule for
 * where the file part and its extension begin.
 */
#include "foundation/fileutils.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/codepage.h"
#include "core/tempfolder.h"
#include "core/tickcount.h"
#include "foundation/loaders/dllwrapper.h"
#include "foundation/pacedprogress.h"
#include "foundation/progress.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyBlock = 65536;

// std::string may hold a NUL that c_str() hands on as the end of the text, so the system would act
// on a shorter name than the caller gave. Such paths are refused, as is the empty one.
bool isUsablePath(std::string_view path)
{
    return !path.empty() && path.find('\0') == std::string_view::npos;
}

// Index of the first character after the last '/', or 0 without one. For "/a/x.rsh" it is 3; for
// "/a/" it equals the length, which is how createTarget recognises a path without a file name.
std::size_t fileNameStart(std::string_view path)
{
    const std::size_t slash = path.rfind(kPathDelimiter);
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// The position of the extension's dot in the file part, npos when it has none.
std::size_t extensionDot(std::string_view path)
{
    const std::size_t start = fileNameStart(path);
    const std::size_t dot = path.rfind('.');
    // The last dot counts only inside the file part: in "/a.b/c" the dot is at 2 and the file part
    // starts at 5, so there is no extension. A leading dot does count, so ".x" is all extension.
    return dot == std::string_view::npos || dot < start ? std::string_view::npos : dot;
}

// Follows symbolic links, so a link to a folder counts as one; a path that cannot be examined
// answers false, the same as a missing one.
bool isDirectory(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ---- The system's side of the copy seam ------------------------------------------------------------

class SystemCopySource final : public CopySource
{
public:
    // Takes over the descriptor, which the destructor closes. Copying is deleted because two
    // objects would close the same number, possibly after it had been given to another file.
    explicit SystemCopySource(int fd)
        : m_fd(fd)
    {
    }
    ~SystemCopySource() override { ::close(m_fd); }
    SystemCopySource(const SystemCopySource&) = delete;
    SystemCopySource& operator=(const SystemCopySource&) = delete;

    bool size(uint64_t& bytes) override
    {
        struct stat st
        {
        };
        if (::fstat(m_fd, &st) != 0 || st.st_size < 0)
            return false;
        bytes = static_cast<uint64_t>(st.st_size);
        return true;
    }

    int64_t read(void* buffer, std::size_t count) override
    {
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, count);
            // A read interrupted by a signal before any data arrived is repeated; any other
            // result, including 0 at the end and -1 with its errno, goes to the caller unchanged.
            if (got >= 0 || errno != EINTR)
                return got;
        }
    }

private:
    int m_fd;
};

// Owns the descriptor and the temporary name until commit() has renamed the file. Until then the
// target's name is untouched, and destruction closes and deletes the temporary file, which is how
// an abandoned copy cleans up.
class SystemCopyTarget final : public CopyTarget
{
public:
    SystemCopyTarget(int fd, std::string tempPath, std::string targetPath)
        : m_fd(fd)
        , m_tempPath(std::move(tempPath))
        , m_targetPath(std::move(targetPath))
    {
    }

    ~SystemCopyTarget() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed)
            ::unlink(m_tempPath.c_str());
    }

    int64_t write(const void* data, std::size_t count) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        std::size_t done = 0;
        // The system may accept fewer bytes than asked, so the rest is offered again from where it
        // stopped. After a failure the count already written is returned, and the caller sees the
        // error as a count that is too small.
        while (done < count) {
            const ssize_t put = ::write(m_fd, bytes + done, count - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return done == 0 ? -1 : static_cast<int64_t>(done);
            done += static_cast<std::size_t>(put);
        }
        return static_cast<int64_t>(done);
    }

    bool commit() override
    {
        // The data reach the disk before the name points at them, so a crash leaves either the
        // old file or the complete new one.
        const bool flushed = ::fsync(m_fd) == 0;
        // Closed even when the flush failed, and m_fd is then set to -1 so that the destructor
        // does not close a number that may belong to another file by then. The rename happens only
        // if both calls succeeded; otherwise m_committed stays false and the temporary file is
        // deleted.
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        if (!flushed || !closed || ::rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0)
            return false;
        m_committed = true;
        // Flushing the folder makes the rename itself durable. Its outcome is not reported,
        // because the target's name already leads to the new content.
        syncFolder();
        return true;
    }

private:
    void syncFolder() const
    {
        const std::size_t start = fileNameStart(m_targetPath);
        // The folder part keeps its '/': "/a/x.rsh" gives "/a/", and a bare "x.rsh" gives ".", the
        // current folder.
        const std::string folder = start == 0 ? std::string(".") : m_targetPath.substr(0, start);
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

    int m_fd;
    std::string m_tempPath;
    std::string m_targetPath;
    bool m_committed = false;
};

class SystemCopyAccess final : public CopyFileAccess
{
public:
    std::unique_ptr<CopySource> openSource(const std::string& path) override
    {
        if (!isUsablePath(path))
            return nullptr;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return nullptr;
        struct stat st
        {
        };
        // A folder can be opened for reading, so it has to be turned away here rather than fail at
        // the first read. The check uses the open descriptor, so it describes the very file that
        // will be read.
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<SystemCopySource>(fd);
    }

    std::unique_ptr<CopyTarget> createTarget(const std::string& path) override
    {
        const std::size_t start = fileNameStart(path);
        // These checks come before anything is created, so a refused target leaves no temporary
        // file behind.
        if (!isUsablePath(path) || start == path.size() || !mayReplace(path))
            return nullptr;
        const std::string folder = path.substr(0, start);
        const std::string name = path.substr(start);
        for (int attempt = 0; attempt < 100; ++attempt) {
            // A hidden name in the target's own folder: the rename stays within one file system,
            // and a deletion by mask never takes it for one of the study's files.
            const std::string temp = folder + "." + name + "." + randomTag() + ".part";
            // O_EXCL makes the call fail if the name is already taken, so another copy's temporary
            // file is never reused. A taken name or an interrupted call leads to a new tag, up to
            // 100 tries; any other error, such as a missing folder, would recur and ends the loop
            // at once.
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd >= 0)
                return std::make_unique<SystemCopyTarget>(fd, temp, path);
            if (errno != EEXIST && errno != EINTR)
                return nullptr;
        }
        return nullptr;
    }

    uint64_t tickMs() override { return core::TickCount(); }

private:
    // An existing target is replaced only when it is a regular file that we may write, as a copy
    // that overwrote it in place would require: a read-only study file stays untouched.
    static bool mayReplace(const std::string& path)
    {
        struct stat st
        {
        };
        // lstat sees a link itself, so a free name (ENOENT, allowed) is told apart from a link
        // that leads nowhere, which the next step refuses. For a working link, st then describes
        // the file it leads to.
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT;
        if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0)
            return false;
        if (!S_ISREG(st.st_mode))
            return false;
        // A rename needs permission on the folder, not on the file it replaces, so the right to
        // write is tested by opening. Without O_TRUNC the content is left as it is, and the
        // descriptor is closed at once.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }

    static std::string randomTag()
    {
        static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
        // One generator per thread, seeded at its first use, so concurrent copies need no lock.
        // The range 0 to 35 covers the 36 characters and leaves out the text's closing NUL.
        thread_local std::mt19937_64 random { std::random_device {}() };
        std::uniform_int_distribution<int> pick(0, 35);
        std::string tag(8, '0');
        for (char& c : tag)
            c = digits[pick(random)];
        return tag;
    }
};

} // namespace

std::unique_ptr<CopySource> DescriptorCopySource(int fd)
{
    // Reading starts at the descriptor's current position while size() reports the whole file, so
    // the descriptor should stand at the start; otherwise the copy ends early with
    // FileErrorShrank.
    return std::make_unique<SystemCopySource>(fd);
}

// ---- Path texts ---------------------------------------------------------------------------------

void AddTrailingDelimiter(std::string& path)
{
    if (!path.empty() && path.back() != kPathDelimiter)
        path += kPathDelimiter;
}

std::string WithTrailingDelimiter(std::string_view path)
{
    std::string result(path);
    AddTrailingDelimiter(result);
    return result;
}

std::string ExtractFileExt(std::string_view path)
{
    const std::size_t dot = extensionDot(path);
    // The test for npos is needed because substr throws when its start lies past the end.
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string ExtractFileName(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ExtractFilePath(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ChangeFileExt(std::string_view path, std::string_view extension)
{
    const std::size_t dot = extensionDot(path);
    // For "/a/x.rsh" and ".txt" the dot is at 4, so "/a/x" is kept and the result is "/a/x.txt".
    // Without a dot the whole path is kept.
    std::string result(path.substr(0, dot == std::string_view::npos ? path.size() : dot));
    result += extension;
    return result;
}

std::string PathWithoutDrive(std::string_view path)
{
    const std::size_t first = path.find_first_not_of(kPathDelimiter);
    return first == std::string_view::npos ? std::string() : std::string(path.substr(first));
}

// ---- Folders ------------------------------------------------------------------------------------

bool EnsureFolder(const std::string& path, std::string& out, bool create)
{
    if (!isUsablePath(path))
        return false;
    // The working copy is separate from both parameters and `out` is assigned last, which is what
    // lets EnsureFolderInPlace pass one string as both.
    const std::string folder = WithTrailingDelimiter(path);
    std::error_code error;
    bool exists = fs::is_directory(folder, error);
    if (!exists && create) {
        fs::create_directories(folder, error);
        exists = !error && fs::is_directory(folder, error);
    }
    if (exists)
        out = folder;
    return exists;
}

bool EnsureFolderInPlace(std::string& path, bool create)
{
    return EnsureFolder(path, path, create);
}

std::string GetSpecialFolder(int csidl)
{
    if (csidl != kCsidlCommonAppData)
        return {};
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative or empty value is passed over and HOME is tried next, under the same condition
    // that it begins with '/'.
    if (dataHome != nullptr && dataHome[0] == kPathDelimiter)
        return WithTrailingDelimiter(dataHome);
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == kPathDelimiter)
        return WithTrailingDelimiter(std::string(home) + "/.local/share");
    return {};
}

std::string GetCommonAppDataFolder()
{
    return GetSpecialFolder(kCsidlCommonAppData);
}

std::string GetTempFolder()
{
    return WithTrailingDelimiter(core::ProcessTempFolder().Path());
}

std::string MakeTempSubfolder(std::string_view prefix)
{
    const std::string parent = GetTempFolder();
    if (parent.empty())
        return {};
    std::string pattern = parent + std::string(prefix) + "XXXXXX";
    // mkdtemp replaces the six X characters in the buffer itself, so `pattern` holds the real name
    // afterwards. It is returned without a trailing delimiter.
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

std::string MakeTempFileName(std::string_view prefix, std::string_view extension)
{
    std::string shortPrefix = "tmp";
    if (!prefix.empty()) {
        std::size_t pos = 0;
        // Steps over whole characters, not bytes, so a multi-byte character is never cut: "résumé"
        // gives "rés", which is 4 bytes. A shorter prefix is used whole.
        for (int i = 0; i < 3 && pos < prefix.size(); ++i)
            core::DecodeUtf8Char(prefix, pos);
        shortPrefix = prefix.substr(0, pos);
    }
    const std::string ext = extension.empty() ? std::string(".tmp") : std::string(extension);
    return core::ProcessTempFolder().CreateFile(shortPrefix, ext);
}

// ---- Files --------------------------------------------------------------------------------------

void ClearReadOnly(const std::string& fileName)
{
    if (!isUsablePath(fileName))
        return;
    struct stat st
    {
    };
    // The mask 07777 drops the file-type bits and keeps the permission bits, so a mode of 0444
    // becomes 0644. A file its owner may already write is not touched.
    if (::stat(fileName.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0)
        ::chmod(fileName.c_str(), (st.st_mode & 07777) | S_IWUSR);
}

bool GetFileWriteTime(const std::string& fileName, FILETIME& time)
{
    time = FILETIME {};
    if (!isUsablePath(fileName))
        return false;
    // Opening the file is part of the test: one that cannot be read gives false even if its time
    // could be had by name. O_NONBLOCK keeps the call from waiting on a pipe without a writer.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0) {
        FILETIME written;
        if (core::UnixToFileTime(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec), written))
            time = written;
    }
    ::close(fd);
    return time.dwLowDateTime != 0 || time.dwHighDateTime != 0;
}

TDateTime FileTimeToDateTime(const FILETIME& time)
{
    // Zero stands for "no time", as GetFileWriteTime leaves it on failure. Without this test it
    // would be converted as a real moment, the start of the year 1601.
    if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0)
        return 0;
    TDateTime value = 0;
    return core::TryFileTimeToDateTime(time, value) ? value : 0;
}

// ---- Backups ------------------------------------------------------------------------------------

std::string BackupFileExt(std::string_view fileName)
{
    const std::string ext = ExtractFileExt(fileName);
    if (ext.empty())
        return ".~";
    // substr(1) drops the extension's own dot, so ".rsh" gives ".~rsh". A name ending in a bare
    // dot gives ".~", the same as one without an extension.
    return ".~" + ext.substr(1);
}

std::string BackupFileName(std::string_view fileName)
{
    return ChangeFileExt(fileName, BackupFileExt(fileName));
}

void MakeBackupCopy(const std::string& fileName)
{
    if (!isUsablePath(fileName))
        return;
    const std::string backup = BackupFileName(fileName);
    // An older backup never survives: restoring it after a failed write would bring back an
    // older version of the file than the one just replaced.
    if (!isDirectory(backup))
        ::unlink(backup.c_str());
    // Checked after the old backup is gone, so a missing file ends up with no backup at all. The
    // copy runs without progress and so cannot be cancelled.
    if (isRegularFile(fileName))
        CopyFileWithProgress(fileName, backup, nullptr, FileOperationSave);
}

void RestoreBackupCopy(const std::string& fileName)
{
    if (!isUsablePath(fileName))
        return;
    const std::string backup = BackupFileName(fileName);
    // A missing file passes the second test too, so a file lost in a failed save comes back. The
    // rename uses the backup up: a second call finds none and does nothing.
    if (isRegularFile(backup) && !isDirectory(fileName))
        ::rename(backup.c_str(), fileName.c_str());
}

// ---- Copy with progress -------------------------------------------------------------------------

CopyFileAccess& SystemCopyFileAccess()
{
    // Created at the first call and shared from then on. It holds no data of its own; the state of
    // a copy lives in the source and target it hands out.
    static SystemCopyAccess access;
    return access;
}

bool CopyFileWithProgress(const std::string& source, const std::string& target, IProgress* progress, int32_t operation)
{
    return CopyFileWithProgress(source, target, progress, operation, SystemCopyFileAccess());
}

// The source is opened first, so a missing one never causes a temporary file. Every early return
// destroys `to` uncommitted, which discards what was written. An empty source skips the loop and
// still commits, giving an empty target.
bool CopyFileWithProgress(const std::string& source, const std::string& target, IProgress* progress, int32_t operation,
    CopyFileAccess& files, int* error)
{
    // The reason is taken at the call that failed, before a progress report can change errno.
    const auto fail = [&](int why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    if (error != nullptr)
        *error = 0;
    errno = 0;
    const std::unique_ptr<CopySource> from = files.openSource(source);
    if (!from)
        return fail(errno);
    errno = 0;
    const std::unique_ptr<CopyTarget> to = files.createTarget(target);
    if (!to)
        return fail(errno);
    uint64_t size = 0;
    errno = 0;
    if (!from->size(size))
        return fail(errno);
    // Progress takes signed 64-bit counts, so a larger size could not be reported correctly.
    if (size > static_cast<uint64_t>(INT64_MAX))
        return fail(EFBIG);

    std::vector<uint8_t> block(kCopyBlock);
    uint64_t copied = 0;
    TPacedProgress paced(progress, operation, core::ProgressPacer::Start::Waits,
        [&files] { return static_cast<uint32_t>(files.tickMs()); });
    while (copied < size) {
        // Never asks beyond the size taken at the start, so bytes added to the source during the
        // copy are left out. A size of 150000 gives requests of 65536, 65536 and 18928 bytes.
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(kCopyBlock, size - copied));
        errno = 0;
        const int64_t got = from->read(block.data(), want);
        // Nothing more before the stated size: the source shrank while being copied.
        if (got < 0)
            return fail(errno != 0 ? errno : EIO);
        // More bytes than asked for would mean `block` was overrun or the count is wrong, so an
        // answer like that from a CopySource is refused before it is written on.
        if (got == 0 || static_cast<uint64_t>(got) > want)
            return fail(FileErrorShrank);
        errno = 0;
        // A short count is a failure, not a reason to go on, because write() already repeats
        // partial writes itself. When errno says nothing, a full disk is reported.
        if (to->write(block.data(), static_cast<std::size_t>(got)) != got)
            return fail(errno != 0 ? errno : ENOSPC);
        copied += static_cast<uint64_t>(got);
        // Runs after the last block as well, so a stop answered at 100 percent still prevents the
        // commit and the target keeps its old content.
        if (paced.StepThenRestart(static_cast<int64_t>(copied), static_cast<int64_t>(size)))
            return fail(FileErrorStopped);
    }
    errno = 0;
    if (!to->commit())
        return fail(errno);
    return true;
}

// ---- Write faults --------------------------------------------------------------------------------

bool TWriteFault::DiskFull() const
{
    // An empty Path means there is no fault, so Error is then disregarded. A used-up quota counts
    // like a full disk.
    return !Path.empty() && (Error == ENOSPC || Error == EDQUOT);
}

// ---- Reserved words -----------------------------------------------------------------------------

namespace {

// Passes n dwords through fd a buffer at a time: zeros written, or bytes read and dropped.
bool passDwords(int fd, int n, bool write)
{
    if (n < 1)
        return true;
    std::array<uint8_t, 4096> buffer {};
    // Widened to 64 bits before use so that a large n cannot overflow: n = 3 gives 12 bytes, n =
    // 2048 gives 8192, two full buffers.
    uint64_t left = 4u * static_cast<uint64_t>(n);
    while (left > 0) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<uint64_t>(left, buffer.size()));
        const ssize_t done = write ? ::write(fd, buffer.data(), chunk) : ::read(fd, buffer.data(), chunk);
        if (done < 0 && errno == EINTR)
            continue;
        // When reading, 0 means the file ended before all the words were passed, which is a
        // failure. Bytes passed until then stay passed; the position is not put back.
        if (done <= 0)
            return false;
        left -= static_cast<uint64_t>(done);
    }
    return true;
}

} // namespace

bool WriteZeroDwords(int fd, int n)
{
    return passDwords(fd, n, true);
}

void WriteZeroDwords(core::ByteWriter& writer, int n)
{
    // The test also keeps a negative n from turning into an enormous unsigned count in the cast.
    if (n > 0)
        writer.zeros(4u * static_cast<std::size_t>(n));
}

bool SkipDwords(int fd, int n)
{
    return passDwords(fd, n, false);
}

bool SkipDwords(core::ByteReader& reader, int n)
{
    if (n < 1)
        return true;
    return reader.skip(4u * static_cast<std::size_t>(n), "reserved words");
}

// ---- Deletion by mask ---------------------------------------------------------------------------

bool MatchesFileMask(std::string_view name, std::string_view pattern)
{
    // Compared as code points so that '?' stands for one character however many bytes it takes in
    // UTF-8.
    const std::u32string text = core::Utf8ToCodePoints(name);
    const std::u32string mask = core::Utf8ToCodePoints(pattern);
    std::size_t t = 0;
    std::size_t m = 0;
    std::size_t starMask = std::u32string::npos;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (m < mask.size() && (mask[m] == U'?' || mask[m] == text[t])) {
            ++t;
            ++m;
        } else if (m < mask.size() && mask[m] == U'*') {
            // Remembers the star and first lets it stand for nothing. On a later mismatch the
            // branch below returns here and lets it take one character more. With "*.rsh" and
            // "a.b.rsh" the first dot fails at 'b', the star grows to "a.b", and the rest matches.
            // Only the latest star needs remembering.
            starMask = m++;
            starText = t;
        } else if (starMask != std::u32string::npos) {
            m = starMask + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // The text is used up; stars left at the end may stand for nothing, but anything else left in
    // the mask means no match.
    while (m < mask.size() && mask[m] == U'*')
        ++m;
    return m == mask.size();
}

void DeleteFilesByMask(const std::string& mask, std::string_view exclusion)
{
    if (mask.find('\0') != std::string::npos)
        return;
    const std::size_t start = fileNameStart(mask);
    const std::string folder = mask.substr(0, start);
    std::string pattern = mask.substr(start);
    // "report" becomes "report.*", which needs a dot in the name, so a file named just "report" is
    // not matched. A mask that ends in '/' becomes ".*", which fits only hidden names, and those
    // are skipped below.
    if (extensionDot(pattern) == std::string::npos)
        pattern += ".*";

    std::vector<std::string> matches;
    std::error_code error;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.')
            continue;
        std::error_code statusError;
        // is_regular_file follows links, so a link to a file would pass it; the second test is
        // what keeps links out.
        if (!it->is_regular_file(statusError) || it->is_symlink(statusError))
            continue;
        if (MatchesFileMask(name, pattern))
            matches.push_back(folder + name);
    }
    for (const std::string& path : matches) {
        // The exclusion is looked for in the folder part too, so one that occurs in the folder's
        // name keeps every match.
        if (exclusion.empty() || path.find(exclusion) == std::string::npos)
            ::unlink(path.c_str());
    }
}

// ---- Libraries ----------------------------------------------------------------------------------

// The loader's base binds nothing of its own, so it serves as the probe.

bool IsDllLoadable(const std::string& libraryName)
{
    const TDllWrapper probe(libraryName);
    return probe.Module() != nullptr;
}

bool DllHasEntry(const std::string& libraryName, const std::string& entryName)
{
    TDllWrapper probe(libraryName);
    // The module is tested first, so an entry is looked up only in a library that did load.
    return probe.Module() != nullptr && probe.GetEntry(entryName) != nullptr;
}
