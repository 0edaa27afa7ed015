#include "study/research/studyfileops.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/progress.h"
#include "core/fileio.h"
#include "study/research/studylock.h"
#include "study/research/studynames.h"

namespace {

std::size_t nameStart(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// A hidden name beside `target`: the rename stays in one file system, the study's file lists and
// deletions by mask never see it.
std::string hiddenSibling(const std::string& target, const char* suffix)
{
    const std::size_t start = nameStart(target);
    return target.substr(0, start) + "." + target.substr(start) + suffix;
}

// A source that yields `head` first, then at most `limit` bytes of the inner source.
class HeadedSource final : public CopySource
{
public:
    HeadedSource(std::unique_ptr<CopySource> inner, std::span<const std::uint8_t> head, std::int64_t limit)
        : m_inner(std::move(inner))
        , m_head(head)
        , m_limit(limit)
    {
    }

    bool size(uint64_t& bytes) override
    {
        uint64_t inner = 0;
        if (!m_inner->size(inner))
            return false;
        if (m_limit >= 0)
            inner = std::min<uint64_t>(inner, static_cast<uint64_t>(m_limit));
        m_innerLeft = inner;
        bytes = inner + m_head.size();
        return true;
    }

    int64_t read(void* buffer, std::size_t count) override
    {
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::size_t done = 0;
        if (m_headDone < m_head.size()) {
            done = std::min(count, m_head.size() - m_headDone);
            std::memcpy(out, m_head.data() + m_headDone, done);
            m_headDone += done;
        }
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(count - done, m_innerLeft));
        if (want > 0) {
            const int64_t got = m_inner->read(out + done, want);
            if (got < 0)
                return done > 0 ? static_cast<int64_t>(done) : -1;
            m_innerLeft -= static_cast<uint64_t>(got);
            done += static_cast<std::size_t>(got);
        }
        return static_cast<int64_t>(done);
    }

private:
    std::unique_ptr<CopySource> m_inner;
    std::span<const std::uint8_t> m_head;
    std::size_t m_headDone = 0;
    std::int64_t m_limit;
    uint64_t m_innerLeft = 0;
};

TFileIdentity identityOf(const struct stat& st)
{
    return TFileIdentity { static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino) };
}

bool sameIdentity(const struct stat& st, TFileIdentity identity)
{
    return identityOf(st).Device == identity.Device && identityOf(st).Inode == identity.Inode;
}

std::int64_t nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

bool setTimesAt(int folder, const std::string& name, std::int64_t accessed, std::int64_t modified)
{
    timespec times[2] {};
    times[0].tv_sec = static_cast<time_t>(accessed / 1000000000);
    times[0].tv_nsec = static_cast<long>(accessed % 1000000000);
    times[1].tv_sec = static_cast<time_t>(modified / 1000000000);
    times[1].tv_nsec = static_cast<long>(modified % 1000000000);
    return ::utimensat(folder, name.c_str(), times, 0) == 0;
}

// A new file written under a hidden name of its own beside `name` in `folder` (made with O_EXCL and
// O_NOFOLLOW, so it is never another file or a link's target) and renamed over `name` by commit()
// once its data are on disk; removed unless committed.
class FolderTarget final : public CopyTarget
{
public:
    static std::unique_ptr<FolderTarget> Create(int folder, const std::string& name)
    {
        static std::atomic<unsigned> counter { 0 };
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string temp = hiddenSibling(name,
                ("." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".part").c_str());
            const int fd
                = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd >= 0)
                return std::unique_ptr<FolderTarget>(new FolderTarget(fd, folder, temp, name));
            if (errno != EEXIST && errno != EINTR)
                return nullptr;
        }
        return nullptr;
    }

    ~FolderTarget() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed)
            ::unlinkat(m_folder, m_temp.c_str(), 0);
    }
    FolderTarget(const FolderTarget&) = delete;
    FolderTarget& operator=(const FolderTarget&) = delete;

    int64_t write(const void* data, std::size_t count) override
    {
        errno = 0;
        if (!core::WriteAllAt(m_fd, std::span(static_cast<const std::uint8_t*>(data), count), m_written))
            return -1;
        m_written += static_cast<std::int64_t>(count);
        return static_cast<int64_t>(count);
    }

    bool commit() override
    {
        // The data reach the disk before the name points at them.
        const bool flushed = ::fsync(m_fd) == 0;
        const int why = errno;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        if (!flushed || !closed) {
            errno = !flushed ? why : errno;
            return false;
        }
        if (::renameat(m_folder, m_temp.c_str(), m_folder, m_name.c_str()) != 0)
            return false;
        m_committed = true;
        if (m_folder != AT_FDCWD)
            ::fsync(m_folder);
        return true;
    }

private:
    FolderTarget(int fd, int folder, std::string temp, std::string name)
        : m_fd(fd)
        , m_folder(folder)
        , m_temp(std::move(temp))
        , m_name(std::move(name))
    {
    }

    int m_fd;
    int m_folder;
    std::string m_temp;
    std::string m_name;
    std::int64_t m_written = 0;
    bool m_committed = false;
};

// The copy's access: its source the descriptor given (taken over), behind a head and limit; its
// target made in the folder given; the clock the inner access's.
class FolderCopyAccess final : public CopyFileAccess
{
public:
    FolderCopyAccess(CopyFileAccess& inner, int fd, std::span<const std::uint8_t> head, std::int64_t limit, int folder,
        std::string name)
        : m_inner(inner)
        , m_fd(fd)
        , m_head(head)
        , m_limit(limit)
        , m_folder(folder)
        , m_name(std::move(name))
    {
    }
    ~FolderCopyAccess() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderCopyAccess(const FolderCopyAccess&) = delete;
    FolderCopyAccess& operator=(const FolderCopyAccess&) = delete;

    std::unique_ptr<CopySource> openSource(const std::string&) override
    {
        if (m_fd < 0)
            return nullptr;
        auto source = DescriptorCopySource(std::exchange(m_fd, -1));
        if (m_head.empty() && m_limit < 0)
            return source;
        return std::make_unique<HeadedSource>(std::move(source), m_head, m_limit);
    }
    std::unique_ptr<CopyTarget> createTarget(const std::string&) override
    {
        // An existing target is replaced only when it is a regular file: the rename replaces a
        // link itself, but a folder or a device at the name is no file of the study.
        struct stat st
        {
        };
        if (::fstatat(m_folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
            errno = EEXIST;
            return nullptr;
        }
        return FolderTarget::Create(m_folder, m_name);
    }
    uint64_t tickMs() override { return m_inner.tickMs(); }

private:
    CopyFileAccess& m_inner;
    int m_fd;
    std::span<const std::uint8_t> m_head;
    std::int64_t m_limit;
    int m_folder;
    std::string m_name;
};

} // namespace

// ---- TStudyFileOps --------------------------------------------------------------------------------

TFileResult FileFailure(int error)
{
    return TFileResult { error != 0 ? error : FileErrorUnknown };
}

void TStudyFileOps::ReachThrough(const std::string& folder, int fd)
{
    const std::lock_guard guard(m_reachedMutex);
    m_reached.emplace_back(folder, fd);
}

void TStudyFileOps::LetGo(int fd)
{
    const std::lock_guard guard(m_reachedMutex);
    for (auto it = m_reached.rbegin(); it != m_reached.rend(); ++it)
        if (it->second == fd) {
            m_reached.erase(std::next(it).base());
            return;
        }
}

TStudyFileOps::At TStudyFileOps::at(const std::string& path) const
{
    const std::size_t start = nameStart(path);
    if (start < path.size()) {
        const std::lock_guard guard(m_reachedMutex);
        for (auto it = m_reached.rbegin(); it != m_reached.rend(); ++it)
            if (path.compare(0, start, it->first) == 0 && it->first.size() == start)
                return At { it->second, path.substr(start) };
    }
    return At { AT_FDCWD, path };
}

bool TStudyFileOps::Exists(const std::string& path)
{
    const At file = at(path);
    struct stat st
    {
    };
    return !path.empty() && ::fstatat(file.Folder, file.Name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
}

bool TStudyFileOps::IsLink(const std::string& path)
{
    const At file = at(path);
    struct stat st
    {
    };
    return !path.empty() && ::fstatat(file.Folder, file.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(st.st_mode);
}

bool TStudyFileOps::HasOtherNames(const std::string& path)
{
    const At file = at(path);
    struct stat st
    {
    };
    return !path.empty() && ::fstatat(file.Folder, file.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

bool TStudyFileOps::SameFile(const std::string& a, const std::string& b)
{
    const TFileIdentity first = IdentityOf(a);
    const TFileIdentity second = IdentityOf(b);
    return first.Known() && first.Device == second.Device && first.Inode == second.Inode;
}

std::size_t TStudyFileOps::ReadHead(const std::string& path, std::span<std::uint8_t> dest)
{
    const At file = at(path);
    core::RegularFile head;
    head.OpenAt(file.Folder, file.Name);
    return head.Read(dest);
}

CopyFileAccess& TStudyFileOps::CopyAccess()
{
    return SystemCopyFileAccess();
}

TFileIdentity TStudyFileOps::IdentityOf(const std::string& path)
{
    const At file = at(path);
    struct stat st
    {
    };
    if (path.empty() || ::fstatat(file.Folder, file.Name.c_str(), &st, 0) != 0)
        return {};
    return identityOf(st);
}

TFileResult TStudyFileOps::copyInto(const std::string& source, const std::string& target, IProgress* progress,
    std::int32_t operation, std::span<const std::uint8_t> head, std::int64_t limit, TFileIdentity expected)
{
    // The source is opened once and checked on that descriptor, which the copy then reads: a file
    // renamed over its name after the check cannot slip in.
    const At from = at(source);
    struct stat st
    {
    };
    bool notRegular = false;
    const int fd = core::OpenRegularForReading(from.Folder, from.Name, st, notRegular);
    if (fd < 0)
        return TFileResult { FileFailure(notRegular ? FileErrorNotRegular : errno).Error, true };
    if (expected.Known() && !sameIdentity(st, expected)) {
        ::close(fd);
        return TFileResult { FileErrorReplaced, true };
    }
    const At to = at(target);
    int error = 0;
    {
        FolderCopyAccess access(CopyAccess(), fd, head, limit, to.Folder, to.Name);
        if (!CopyFileWithProgress(source, target, progress, operation, access, &error))
            return FileFailure(error);
    }
    // As the system's copy does, the copy keeps the source's times (only access and modification
    // times: Linux has no settable creation time).
    setTimesAt(to.Folder, to.Name, nanoseconds(st.st_atim), nanoseconds(st.st_mtim));
    return {};
}

TFileResult TStudyFileOps::Copy(const std::string& source, const std::string& target, IProgress* progress,
    std::int32_t operation, std::span<const std::uint8_t> head, std::int64_t limit, TFileIdentity expected)
{
    return copyInto(source, target, progress, operation, head, limit, expected);
}

TFileResult TStudyFileOps::WriteFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    const At file = at(path);
    if (file.Folder == AT_FDCWD) {
        errno = 0;
        if (!core::WriteFileAtomically(path, bytes))
            return FileFailure(errno);
        return {};
    }
    errno = 0;
    const std::unique_ptr<FolderTarget> target = FolderTarget::Create(file.Folder, file.Name);
    if (!target)
        return FileFailure(errno);
    errno = 0;
    if (target->write(bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size()))
        return FileFailure(errno != 0 ? errno : ENOSPC);
    errno = 0;
    if (!target->commit())
        return FileFailure(errno);
    return {};
}

TFileResult TStudyFileOps::WriteHead(const std::string& path, std::span<const std::uint8_t> bytes,
    TFileIdentity expected, std::vector<std::uint8_t>* old)
{
    if (old != nullptr)
        old->clear();
    const At file = at(path);
    const int fd = ::openat(file.Folder, file.Name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0)
        return FileFailure(errno);
    struct stat st
    {
    };
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = FileFailure(errno).Error;
    else if (!S_ISREG(st.st_mode))
        error = FileErrorNotRegular;
    else if (st.st_nlink != 1)
        error = FileErrorOtherNames;
    else if (expected.Known() && !sameIdentity(st, expected))
        error = FileErrorReplaced;
    if (error == 0 && old != nullptr) {
        std::vector<std::uint8_t> before(bytes.size());
        errno = 0;
        if (!core::ReadAllAt(fd, before, 0))
            error = errno != 0 ? errno : FileErrorShrank;
        else
            *old = std::move(before);
    }
    errno = 0;
    if (error == 0 && !core::WriteAllAt(fd, bytes, 0))
        error = errno != 0 ? errno : ENOSPC;
    errno = 0;
    if (::close(fd) != 0 && error == 0)
        error = errno != 0 ? errno : FileErrorUnknown;
    return error == 0 ? TFileResult {} : FileFailure(error);
}

TFileResult TStudyFileOps::Link(const std::string& existing, const std::string& alias)
{
    if (!Exists(existing))
        return FileFailure(ENOENT);
    const At from = at(existing);
    const At to = at(alias);
    // The new name is made beside the alias and renamed over it, so an older alias is replaced
    // at once and never leaves a moment without one.
    const std::string temp = hiddenSibling(to.Name, ".link");
    ::unlinkat(to.Folder, temp.c_str(), 0);
    if (::linkat(from.Folder, from.Name.c_str(), to.Folder, temp.c_str(), 0) == 0) {
        if (::renameat(to.Folder, temp.c_str(), to.Folder, to.Name.c_str()) == 0)
            return {};
        const int why = errno;
        ::unlinkat(to.Folder, temp.c_str(), 0);
        return FileFailure(why);
    }
    return copyInto(existing, alias, nullptr, FileOperationSave, {}, -1, {});
}

TFileResult TStudyFileOps::Rename(const std::string& from, const std::string& to)
{
    const At source = at(from);
    const At target = at(to);
    if (::renameat(source.Folder, source.Name.c_str(), target.Folder, target.Name.c_str()) != 0)
        return FileFailure(errno);
    return {};
}

TFileResult TStudyFileOps::Remove(const std::string& path)
{
    const At file = at(path);
    if (::unlinkat(file.Folder, file.Name.c_str(), 0) != 0 && errno != ENOENT)
        return FileFailure(errno);
    return {};
}

TFileResult TStudyFileOps::RemoveIn(int folder, const std::string& name)
{
    if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
        return FileFailure(errno);
    return {};
}

void TStudyFileOps::ClearReadOnly(const std::string& path)
{
    const At file = at(path);
    if (file.Folder == AT_FDCWD) {
        ::ClearReadOnly(path);
        return;
    }
    struct stat st
    {
    };
    if (::fstatat(file.Folder, file.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
        && (st.st_mode & S_IWUSR) == 0)
        ::fchmodat(file.Folder, file.Name.c_str(), (st.st_mode & 07777) | S_IWUSR, 0);
}

bool TStudyFileOps::MayReplace(const std::string& path)
{
    const At file = at(path);
    struct stat st
    {
    };
    if (::fstatat(file.Folder, file.Name.c_str(), &st, 0) != 0)
        return errno == ENOENT;
    // The owner's write bit is the read-only attribute; it counts also for a user (root) whom
    // the permissions would not stop.
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) != 0
        && ::faccessat(file.Folder, file.Name.c_str(), W_OK, 0) == 0;
}

bool TStudyFileOps::GetTimes(const std::string& path, std::int64_t& accessed, std::int64_t& modified)
{
    const At file = at(path);
    struct stat st
    {
    };
    if (::fstatat(file.Folder, file.Name.c_str(), &st, 0) != 0)
        return false;
    accessed = nanoseconds(st.st_atim);
    modified = nanoseconds(st.st_mtim);
    return true;
}

bool TStudyFileOps::SetTimes(const std::string& path, std::int64_t accessed, std::int64_t modified)
{
    const At file = at(path);
    return setTimesAt(file.Folder, file.Name, accessed, modified);
}

TStudyFileOps& SystemStudyFileOps()
{
    static TStudyFileOps files;
    return files;
}

// ---- TStudyFileSet --------------------------------------------------------------------------------

namespace {

constexpr const char* kNewSuffix = ".new";
constexpr const char* kUndoSuffix = ".undo";

std::string undoName(const std::string& target)
{
    return hiddenSibling(target, kUndoSuffix);
}

// A line of the list of changes: "P <name>" takes the staged file into place, "D <name>" drops
// the file. Names in the list's own folder are written without it.
constexpr char kPlace = 'P';
constexpr char kDrop = 'D';

struct ListedChange
{
    char Kind = 0;
    std::string Target;
};

// The regular files of the folder open as `folder`, by name, in the folder's own order.
std::vector<std::string> regularFilesIn(int folder)
{
    std::vector<std::string> names;
    const int listing = ::dup(folder);
    if (listing < 0)
        return names;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st
        {
        };
        if (::fstatat(folder, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

// The changes of the list `list` of the study whose base name is `stem`, read in the folder open
// as `folder` (holding `names`); false when the list cannot be read or is not one we wrote for that
// study. A list may come from elsewhere (an archive, a copied folder), and acting on it renames
// over and removes files: every name must be a file of this study in the list's own folder (its
// base name byte for byte, one of the study's extensions) that no other study's file reads as its
// own, or the whole list is void.
bool readCommitList(int folder, const std::string& list, const std::string& stem, const std::vector<std::string>& names,
    std::vector<ListedChange>& changes)
{
    changes.clear();
    std::string text;
    core::RegularFile file;
    if (!file.OpenAt(folder, list.substr(nameStart(list)), false)
        || !core::ReadWholeFile(file, std::size_t { 1 } << 20, text))
        return false;
    const std::string path = list.substr(0, nameStart(list));
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty())
            continue;
        if (line.size() < 3 || (line[0] != kPlace && line[0] != kDrop) || line[1] != ' ')
            return false;
        const std::string name = line.substr(2);
        if (!IsStudyOwnFileName(stem, name) || !IsStudyFileExtension(ExtractFileExt(name))
            || ClaimedByAnotherStudy(name, names))
            return false;
        changes.push_back({ line[0], path + name });
    }
    return true;
}

} // namespace

TStudyFileSet::TStudyFileSet(TStudyFileOps& files, bool keepBackups)
    : m_files(files)
    , m_keepBackups(keepBackups)
{
}

TStudyFileSet::~TStudyFileSet()
{
    if (!m_committed)
        Discard();
    if (m_folder >= 0) {
        m_files.LetGo(m_folder);
        ::close(m_folder);
    }
}

bool TStudyFileSet::openFolder(const std::string& target)
{
    const std::string folder = target.substr(0, nameStart(target));
    if (m_folder >= 0) {
        if (folder == m_folderPath)
            return true;
        // One set, one folder: the list of changes and every undo name live beside the files.
        noteFault(target, EXDEV);
        return false;
    }
    m_folderPath = folder;
    m_folder = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) {
        noteFault(target, errno);
        return false;
    }
    m_files.ReachThrough(m_folderPath, m_folder);
    return folderStillOurs(target);
}

bool TStudyFileSet::folderStillOurs(const std::string& target)
{
    // A target outside the set's folder is refused by openFolder.
    if (m_folder < 0 || nameStart(target) != m_folderPath.size()
        || target.compare(0, m_folderPath.size(), m_folderPath) != 0)
        return openFolder(target);
    // The folder at its name is the one open, and every lock this program holds there is in it:
    // else the folder was moved (perhaps with another copy put at its name), and nothing more of
    // this set happens, here or there.
    struct stat open
    {
    };
    struct stat named
    {
    };
    if (::fstat(m_folder, &open) != 0) {
        noteFault(target, errno);
        return false;
    }
    if (::stat(m_folderPath.empty() ? "." : m_folderPath.c_str(), &named) != 0) {
        noteFault(target, errno == ENOENT || errno == ENOTDIR ? ENOENT : errno);
        return false;
    }
    if (open.st_dev != named.st_dev || open.st_ino != named.st_ino
        || !TStudyLock::FolderHoldsLocks(m_folderPath, m_folder)) {
        noteFault(target, FileErrorMoved);
        return false;
    }
    return true;
}

bool TStudyFileSet::removeInFolder(const std::string& path)
{
    if (m_folder >= 0)
        return static_cast<bool>(m_files.RemoveIn(m_folder, path.substr(nameStart(path))));
    return static_cast<bool>(m_files.Remove(path));
}

std::string TStudyFileSet::StagingName(const std::string& target)
{
    return hiddenSibling(target, kNewSuffix);
}

std::string TStudyFileSet::CommitListName(const std::string& studyFile)
{
    return hiddenSibling(studyFile, ".commit");
}

std::string TStudyFileSet::aliasName(const std::string& target) const
{
    return m_keepBackups ? BackupFileName(target) : undoName(target);
}

bool TStudyFileSet::StageCopy(const std::string& source, const std::string& target, IProgress* progress,
    std::int32_t operation, std::span<const std::uint8_t> head, std::int64_t limit, TFileIdentity expected)
{
    Unstage(target);
    if (!folderStillOurs(target))
        return false;
    const std::string staged = StagingName(target);
    if (const TFileResult copied = m_files.Copy(source, staged, progress, operation, head, limit, expected); !copied) {
        // A source that cannot be read, or was renamed over, is the source's fault, not the target's.
        noteFault(copied.AtSource ? source : target, copied.Error);
        m_fault.Read = copied.AtSource;
        return false;
    }
    m_entries.push_back(Entry { target, staged, {}, false, false, false, m_files.IdentityOf(staged) });
    return true;
}

bool TStudyFileSet::StageBytes(const std::string& target, std::span<const std::uint8_t> bytes)
{
    Unstage(target);
    if (!folderStillOurs(target))
        return false;
    const std::string staged = StagingName(target);
    if (const TFileResult written = m_files.WriteFile(staged, bytes); !written) {
        noteFault(target, written.Error);
        return false;
    }
    m_entries.push_back(Entry { target, staged, {}, false, false, false, m_files.IdentityOf(staged) });
    return true;
}

bool TStudyFileSet::WriteStagedHead(const std::string& target, std::span<const std::uint8_t> head)
{
    const std::string staged = Staged(target);
    if (staged.empty()) {
        noteFault(target, ENOENT);
        return false;
    }
    if (const TFileResult written = m_files.WriteHead(staged, head); !written) {
        noteFault(target, written.Error);
        return false;
    }
    return true;
}

void TStudyFileSet::Drop(const std::string& target)
{
    Unstage(target);
    m_entries.push_back(Entry { target, {}, {}, false, false, false, {} });
}

std::string TStudyFileSet::Staged(const std::string& target) const
{
    for (const Entry& e : m_entries)
        if (e.Target == target)
            return e.Staged;
    return {};
}

int TStudyFileSet::HeldFolder(const std::string& target)
{
    return folderStillOurs(target) ? m_folder : -1;
}

TFileIdentity TStudyFileSet::StagedIdentity(const std::string& target) const
{
    for (const Entry& e : m_entries)
        if (e.Target == target)
            return e.Identity;
    return {};
}

void TStudyFileSet::Unstage(const std::string& target)
{
    const auto it
        = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.Target == target; });
    if (it == m_entries.end())
        return;
    if (!it->Staged.empty())
        removeInFolder(it->Staged);
    m_entries.erase(it);
}

void TStudyFileSet::Discard()
{
    for (const Entry& e : m_entries)
        if (!e.Placed && !e.Staged.empty())
            removeInFolder(e.Staged);
    m_entries.clear();
    m_heads.clear();
    m_afterCommit.clear();
}

void TStudyFileSet::RewriteHead(const std::string& path, std::vector<std::uint8_t> head, TFileIdentity expected)
{
    if (m_folder < 0)
        openFolder(path);
    m_heads.push_back(HeadRewrite { path, std::move(head), expected, {} });
}

void TStudyFileSet::noteFault(const std::string& target, int error)
{
    m_fault = TWriteFault { target, error, {} };
}

bool TStudyFileSet::writeHeads()
{
    for (HeadRewrite& h : m_heads) {
        // The old bytes are read from the descriptor written, before the write: a head is never
        // written that could not be put back. A write that fails half-way is put back too.
        if (!folderStillOurs(h.Path))
            return false;
        if (const TFileResult written = m_files.WriteHead(h.Path, h.Head, h.Expected, &h.Old); !written) {
            noteFault(h.Path, written.Error);
            return false;
        }
    }
    return true;
}

void TStudyFileSet::restoreHeads()
{
    for (HeadRewrite& h : m_heads) {
        if (h.Old.empty())
            continue;
        // A file whose head reads as it was is unchanged, whatever the writes answered (one that
        // failed at its first byte wrote nothing); only one that differs is put back, and only one
        // that still differs then is said to be left changed.
        std::vector<std::uint8_t> now(h.Old.size());
        const auto unchanged = [&] { return m_files.ReadHead(h.Path, now) == now.size() && now == h.Old; };
        if (!unchanged() && !m_files.WriteHead(h.Path, h.Old, h.Expected) && !unchanged()
            && m_fault.LeftChanged.empty())
            m_fault.LeftChanged = h.Path;
        h.Old.clear();
    }
}

std::string TStudyFileSet::commitList(const std::string& folder) const
{
    std::string text;
    for (const Entry& e : m_entries) {
        if (e.Staged.empty() && !e.Existed)
            continue;
        const bool local
            = e.Target.compare(0, folder.size(), folder) == 0 && e.Target.find('/', folder.size()) == std::string::npos;
        text += e.Staged.empty() ? kDrop : kPlace;
        text += ' ';
        text += local ? e.Target.substr(folder.size()) : e.Target;
        text += '\n';
    }
    return text;
}

bool TStudyFileSet::placeAll(const std::string& studyFile)
{
    // An old study file never names new files: it leaves before the first rename (it keeps its
    // second name, and the list says how to finish).
    if (!studyFile.empty() && m_entries.size() > 1) {
        Entry& last = m_entries.back();
        if (last.Target == studyFile && last.Existed && !last.Staged.empty()) {
            if (!folderStillOurs(studyFile))
                return false;
            if (const TFileResult removed = m_files.Remove(studyFile); !removed) {
                noteFault(studyFile, removed.Error);
                return false;
            }
            last.Cleared = true;
        }
    }
    for (Entry& e : m_entries) {
        if (!folderStillOurs(e.Target))
            return false;
        TFileResult done;
        if (e.Staged.empty()) {
            if (e.Existed)
                done = m_files.Remove(e.Target);
        } else {
            done = m_files.Rename(e.Staged, e.Target);
        }
        if (!done) {
            noteFault(e.Target, done.Error);
            return false;
        }
        e.Placed = true;
    }
    // The set stands in the folder of its name, or it is taken back.
    return folderStillOurs(studyFile.empty() && !m_entries.empty() ? m_entries.back().Target : studyFile);
}

bool TStudyFileSet::Commit(const std::string& studyFile)
{
    // The study file takes its name last: once it is there, every file it names is complete.
    std::stable_partition(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.Target != studyFile; });
    if (!folderStillOurs(studyFile)) {
        rollBack();
        return false;
    }
    std::size_t changes = 0;
    for (Entry& e : m_entries) {
        e.Existed = m_files.Exists(e.Target);
        if (e.Existed || !e.Staged.empty())
            ++changes;
        if (!e.Existed)
            continue;
        e.Alias = aliasName(e.Target);
        if (const TFileResult linked = m_files.Link(e.Target, e.Alias); !linked) {
            noteFault(e.Target, linked.Error);
            e.Alias.clear();
            rollBack();
            return false;
        }
    }
    if (!writeHeads()) {
        restoreHeads();
        rollBack();
        return false;
    }
    // One rename is atomic by itself; more changes need the list that says how to finish them.
    // The list is the moment the new set wins: it is written only into the folder the lock is in.
    const std::string list = changes > 1 ? CommitListName(studyFile) : std::string();
    if (!folderStillOurs(studyFile)) {
        restoreHeads();
        rollBack();
        return false;
    }
    if (!list.empty()) {
        const std::string text = commitList(studyFile.substr(0, nameStart(studyFile)));
        const TFileResult written
            = m_files.WriteFile(list, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        if (!written) {
            noteFault(studyFile, written.Error);
            restoreHeads();
            rollBack();
            return false;
        }
    }
    if (!placeAll(list.empty() ? std::string() : studyFile)) {
        restorePlaced();
        // Through the folder's descriptor: a folder moved away meanwhile keeps no list that the
        // next opening there would act on.
        if (list.empty() || removeInFolder(list)) {
            restoreHeads();
            rollBack();
        } else {
            // The list stays: the next opening finishes the commit from the staged files, and the
            // heads already written belong to that new set.
            m_entries.clear();
            m_heads.clear();
            m_afterCommit.clear();
        }
        return false;
    }
    m_committed = true;
    m_heads.clear();
    // Undo names go before the list: without the list an undo name would count as the old set.
    bool undoRemoved = true;
    if (!m_keepBackups)
        for (const Entry& e : m_entries)
            if (!e.Alias.empty())
                undoRemoved = m_files.Remove(e.Alias) && undoRemoved;
    if (!list.empty() && undoRemoved)
        removeInFolder(list);
    m_entries.clear();
    auto actions = std::move(m_afterCommit);
    m_afterCommit.clear();
    // Moved while it tidied up: the set is whole in its folder, but that folder is no longer the
    // one of its name, and no success is reported for it.
    if (!folderStillOurs(studyFile))
        return false;
    for (const auto& action : actions)
        action();
    return true;
}

void TStudyFileSet::restorePlaced()
{
    // Newest first. A placed file goes back to its staged name before the old one returns, so a
    // kill in between is finished forward from the list.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        Entry& e = *it;
        if (!e.Placed && !e.Cleared)
            continue;
        if (e.Placed && !e.Staged.empty())
            m_files.Rename(e.Target, e.Staged);
        if (e.Existed && !e.Alias.empty())
            m_files.Link(e.Alias, e.Target);
        e.Placed = e.Cleared = false;
    }
}

void TStudyFileSet::rollBack()
{
    for (const Entry& e : m_entries) {
        if (!e.Staged.empty())
            removeInFolder(e.Staged);
        if (!m_keepBackups && !e.Alias.empty() && m_files.SameFile(e.Alias, e.Target))
            removeInFolder(e.Alias);
    }
    m_entries.clear();
    m_heads.clear();
    m_afterCommit.clear();
}

// ---- Recovery ------------------------------------------------------------------------------------

namespace {

// The hidden staged and undo names of the study's files among `names` of `folder`:
// ".<stem>.<ext>.new" and ".undo", the stem byte for byte and the extension one of the study's.
std::vector<std::string> leftOverNames(
    const std::vector<std::string>& names, const std::string& folder, const std::string& stem, const char* suffix)
{
    std::vector<std::string> found;
    const std::string head = "." + stem + ".";
    const std::string tail = suffix;
    for (const std::string& name : names) {
        if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0
            || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        const std::string extension = name.substr(head.size(), name.size() - head.size() - tail.size());
        if (IsStudyFileExtension("." + extension))
            found.push_back(folder + name);
    }
    return found;
}

// The target a hidden staged or undo name stands for.
std::string targetOf(const std::string& hidden, std::size_t suffixSize)
{
    const std::size_t start = nameStart(hidden);
    return hidden.substr(0, start) + hidden.substr(start + 1, hidden.size() - start - 1 - suffixSize);
}

} // namespace

void RecoverStudyFiles(const std::string& studyFile, TStudyFileOps& files)
{
    if (studyFile.empty())
        return;
    const std::size_t start = nameStart(studyFile);
    const std::string folder = studyFile.substr(0, start);
    const std::string name = studyFile.substr(start);
    const std::size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string list = TStudyFileSet::CommitListName(studyFile);

    // Everything is done in the folder opened here, and only when it holds the locks this program
    // holds under its name: a folder put there by another (a copy of the study) keeps its own list
    // for its own holder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct Reached
    {
        TStudyFileOps& Files;
        int Folder;
        ~Reached()
        {
            Files.LetGo(Folder);
            ::close(Folder);
        }
    } reached { files, fd };
    files.ReachThrough(folder, fd);
    if (!TStudyLock::FolderHoldsLocks(folder, fd))
        return;
    if (files.Exists(list)) {
        std::vector<ListedChange> changes;
        if (!readCommitList(fd, list, stem, regularFilesIn(fd), changes)) {
            // Neither finished nor undone: the files stay as they are for someone to look at.
            std::fprintf(stderr, "holter: a list of study file changes that names other files was ignored\n");
            return;
        }
        bool finished = true;
        for (const ListedChange& change : changes) {
            const std::string staged = TStudyFileSet::StagingName(change.Target);
            if (change.Kind == kPlace && files.Exists(staged))
                finished = files.Rename(staged, change.Target) && finished;
            else if (change.Kind == kDrop)
                finished = files.Remove(change.Target) && finished;
        }
        for (const ListedChange& change : changes)
            finished = files.Remove(undoName(change.Target)) && finished;
        // Only a finished commit loses its list; otherwise the next opening goes on with it.
        if (!finished || !files.Remove(list))
            return;
    }
    const std::vector<std::string> names = regularFilesIn(fd);
    for (const std::string& staged : leftOverNames(names, folder, stem, kNewSuffix))
        files.Remove(staged);
    for (const std::string& undo : leftOverNames(names, folder, stem, kUndoSuffix)) {
        const std::string target = targetOf(undo, std::strlen(kUndoSuffix));
        if (!files.Exists(target))
            files.Rename(undo, target);
        else
            files.Remove(undo);
    }
}
