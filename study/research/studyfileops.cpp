#include "study/research/studyfileops.h"

#include <algorithm>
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

bool statTimes(const std::string& path, std::int64_t& accessed, std::int64_t& modified)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return false;
    accessed = static_cast<std::int64_t>(st.st_atim.tv_sec) * 1000000000 + st.st_atim.tv_nsec;
    modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool setTimes(const std::string& path, std::int64_t accessed, std::int64_t modified)
{
    timespec times[2] {};
    times[0].tv_sec = static_cast<time_t>(accessed / 1000000000);
    times[0].tv_nsec = static_cast<long>(accessed % 1000000000);
    times[1].tv_sec = static_cast<time_t>(modified / 1000000000);
    times[1].tv_nsec = static_cast<long>(modified % 1000000000);
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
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

class HeadedAccess final : public CopyFileAccess
{
public:
    HeadedAccess(CopyFileAccess& inner, std::span<const std::uint8_t> head, std::int64_t limit)
        : m_inner(inner)
        , m_head(head)
        , m_limit(limit)
    {
    }
    std::unique_ptr<CopySource> openSource(const std::string& path) override
    {
        auto source = m_inner.openSource(path);
        if (!source)
            return nullptr;
        return std::make_unique<HeadedSource>(std::move(source), m_head, m_limit);
    }
    std::unique_ptr<CopyTarget> createTarget(const std::string& path) override { return m_inner.createTarget(path); }
    uint64_t tickMs() override { return m_inner.tickMs(); }

private:
    CopyFileAccess& m_inner;
    std::span<const std::uint8_t> m_head;
    std::int64_t m_limit;
};

TFileIdentity identityOf(const struct stat& st)
{
    return TFileIdentity { static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino) };
}

// The copy's access with its source the descriptor given (taken over), behind a head and limit.
class DescriptorAccess final : public CopyFileAccess
{
public:
    DescriptorAccess(CopyFileAccess& inner, int fd, std::span<const std::uint8_t> head, std::int64_t limit)
        : m_inner(inner)
        , m_fd(fd)
        , m_head(head)
        , m_limit(limit)
    {
    }
    ~DescriptorAccess() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DescriptorAccess(const DescriptorAccess&) = delete;
    DescriptorAccess& operator=(const DescriptorAccess&) = delete;

    std::unique_ptr<CopySource> openSource(const std::string&) override
    {
        if (m_fd < 0)
            return nullptr;
        auto source = DescriptorCopySource(std::exchange(m_fd, -1));
        if (m_head.empty() && m_limit < 0)
            return source;
        return std::make_unique<HeadedSource>(std::move(source), m_head, m_limit);
    }
    std::unique_ptr<CopyTarget> createTarget(const std::string& path) override { return m_inner.createTarget(path); }
    uint64_t tickMs() override { return m_inner.tickMs(); }

private:
    CopyFileAccess& m_inner;
    int m_fd;
    std::span<const std::uint8_t> m_head;
    std::int64_t m_limit;
};

} // namespace

// ---- TStudyFileOps --------------------------------------------------------------------------------

TFileResult FileFailure(int error)
{
    return TFileResult { error != 0 ? error : FileErrorUnknown };
}

bool TStudyFileOps::Exists(const std::string& path)
{
    struct stat st
    {
    };
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool TStudyFileOps::IsLink(const std::string& path)
{
    struct stat st
    {
    };
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool TStudyFileOps::HasOtherNames(const std::string& path)
{
    struct stat st
    {
    };
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

bool TStudyFileOps::SameFile(const std::string& a, const std::string& b)
{
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::size_t TStudyFileOps::ReadHead(const std::string& path, std::span<std::uint8_t> dest)
{
    return core::ReadFileHead(path, dest);
}

CopyFileAccess& TStudyFileOps::CopyAccess()
{
    return SystemCopyFileAccess();
}

TFileIdentity TStudyFileOps::IdentityOf(const std::string& path)
{
    struct stat st
    {
    };
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return {};
    return identityOf(st);
}

TFileResult TStudyFileOps::Copy(const std::string& source, const std::string& target, IProgress* progress,
    std::int32_t operation, std::span<const std::uint8_t> head, std::int64_t limit, TFileIdentity expected)
{
    int error = 0;
    bool ok = false;
    if (expected.Known()) {
        // The source is opened once and checked on that descriptor, which the copy then reads: a
        // file renamed over its name after the check cannot slip in.
        const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return FileFailure(errno);
        struct stat st
        {
        };
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            const int why = errno;
            ::close(fd);
            return FileFailure(why != 0 ? why : FileErrorNotRegular);
        }
        const TFileIdentity opened = identityOf(st);
        if (opened.Device != expected.Device || opened.Inode != expected.Inode) {
            ::close(fd);
            return FileFailure(FileErrorReplaced);
        }
        DescriptorAccess access(CopyAccess(), fd, head, limit);
        ok = CopyFileWithProgress(source, target, progress, operation, access, &error);
    } else if (head.empty() && limit < 0) {
        ok = CopyFileWithProgress(source, target, progress, operation, CopyAccess(), &error);
    } else {
        HeadedAccess access(CopyAccess(), head, limit);
        ok = CopyFileWithProgress(source, target, progress, operation, access, &error);
    }
    if (!ok)
        return FileFailure(error);
    // As the system's copy does, the copy keeps the source's times (only access and modification
    // times: Linux has no settable creation time).
    std::int64_t accessed = 0, modified = 0;
    if (statTimes(source, accessed, modified))
        setTimes(target, accessed, modified);
    return {};
}

TFileResult TStudyFileOps::WriteFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    errno = 0;
    if (!core::WriteFileAtomically(path, bytes))
        return FileFailure(errno);
    return {};
}

TFileResult TStudyFileOps::WriteHead(const std::string& path, std::span<const std::uint8_t> bytes,
    TFileIdentity expected, std::vector<std::uint8_t>* old)
{
    if (old != nullptr)
        old->clear();
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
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
    else if (expected.Known() && (identityOf(st).Device != expected.Device || identityOf(st).Inode != expected.Inode))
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
    // The new name is made beside the alias and renamed over it, so an older alias is replaced
    // at once and never leaves a moment without one.
    const std::string temp = hiddenSibling(alias, ".link");
    ::unlink(temp.c_str());
    if (::link(existing.c_str(), temp.c_str()) == 0) {
        if (::rename(temp.c_str(), alias.c_str()) == 0)
            return {};
        const int why = errno;
        ::unlink(temp.c_str());
        return FileFailure(why);
    }
    int error = 0;
    if (!CopyFileWithProgress(existing, alias, nullptr, FileOperationSave, CopyAccess(), &error))
        return FileFailure(error);
    return {};
}

TFileResult TStudyFileOps::Rename(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return FileFailure(errno);
    return {};
}

TFileResult TStudyFileOps::Remove(const std::string& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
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
    ::ClearReadOnly(path);
}

bool TStudyFileOps::MayReplace(const std::string& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    // The owner's write bit is the read-only attribute; it counts also for a user (root) whom
    // the permissions would not stop.
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) != 0 && ::access(path.c_str(), W_OK) == 0;
}

bool TStudyFileOps::GetTimes(const std::string& path, std::int64_t& accessed, std::int64_t& modified)
{
    return statTimes(path, accessed, modified);
}

bool TStudyFileOps::SetTimes(const std::string& path, std::int64_t accessed, std::int64_t modified)
{
    return setTimes(path, accessed, modified);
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

// The changes of the list of the study whose base name is `stem`; false when the list cannot be
// read or is not one we wrote for that study. A list may come from elsewhere (an archive, a copied
// folder), and acting on it renames over and removes files: every name must be a file of this
// study in the list's own folder (its base name byte for byte, one of the study's extensions) that
// no other study's file reads as its own, or the whole list is void.
bool readCommitList(const std::string& list, const std::string& stem, std::vector<ListedChange>& changes)
{
    changes.clear();
    std::string text;
    if (!core::ReadWholeFile(list, std::size_t { 1 } << 20, text))
        return false;
    const std::string folder = list.substr(0, nameStart(list));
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
            || ClaimedByAnotherStudy(folder + name))
            return false;
        changes.push_back({ line[0], folder + name });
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
    for (const auto& [folder, fd] : m_folders)
        if (fd >= 0)
            ::close(fd);
}

int TStudyFileSet::folderOf(const std::string& target)
{
    const std::string folder = target.substr(0, nameStart(target));
    for (const auto& [path, fd] : m_folders)
        if (path == folder)
            return fd;
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_folders.emplace_back(folder, fd);
    return fd;
}

std::string TStudyFileSet::inFolder(const std::string& path)
{
    const int folder = folderOf(path);
    if (folder < 0)
        return path;
    return "/proc/self/fd/" + std::to_string(folder) + "/" + path.substr(nameStart(path));
}

bool TStudyFileSet::removeInFolder(const std::string& path)
{
    const int folder = folderOf(path);
    if (folder >= 0)
        return static_cast<bool>(m_files.RemoveIn(folder, path.substr(nameStart(path))));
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
    const std::string staged = StagingName(target);
    folderOf(staged);
    if (const TFileResult copied = m_files.Copy(source, staged, progress, operation, head, limit, expected); !copied) {
        // A source renamed over is the source's fault, not the target's.
        noteFault(copied.Error == FileErrorReplaced ? source : target, copied.Error);
        return false;
    }
    m_entries.push_back(Entry { target, staged, {}, false, false });
    return true;
}

bool TStudyFileSet::StageBytes(const std::string& target, std::span<const std::uint8_t> bytes)
{
    Unstage(target);
    const std::string staged = StagingName(target);
    folderOf(staged);
    if (const TFileResult written = m_files.WriteFile(staged, bytes); !written) {
        noteFault(target, written.Error);
        return false;
    }
    m_entries.push_back(Entry { target, staged, {}, false, false });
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
    m_entries.push_back(Entry { target, {}, {}, false, false });
}

std::string TStudyFileSet::Staged(const std::string& target) const
{
    for (const Entry& e : m_entries)
        if (e.Target == target)
            return e.Staged;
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
    folderOf(path);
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
        // Into the folder the head was written in, wherever it is now.
        if (!h.Old.empty() && !m_files.WriteHead(inFolder(h.Path), h.Old, h.Expected) && m_fault.LeftChanged.empty())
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
            if (const TFileResult removed = m_files.Remove(studyFile); !removed) {
                noteFault(studyFile, removed.Error);
                return false;
            }
            last.Cleared = true;
        }
    }
    for (Entry& e : m_entries) {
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
    return true;
}

bool TStudyFileSet::Commit(const std::string& studyFile)
{
    // The study file takes its name last: once it is there, every file it names is complete.
    std::stable_partition(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.Target != studyFile; });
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
    const std::string list = changes > 1 ? CommitListName(studyFile) : std::string();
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
        if (!m_keepBackups && !e.Alias.empty() && m_files.SameFile(inFolder(e.Alias), inFolder(e.Target)))
            removeInFolder(e.Alias);
    }
    m_entries.clear();
    m_heads.clear();
    m_afterCommit.clear();
}

// ---- Recovery ------------------------------------------------------------------------------------

namespace {

// The hidden staged and undo names of the study's files: ".<stem>.<ext>.new" and ".undo", the
// stem byte for byte and the extension one of the study's.
std::vector<std::string> leftOverNames(const std::string& folder, const std::string& stem, const char* suffix)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return names;
    const std::string head = "." + stem + ".";
    const std::string tail = suffix;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0
            || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        const std::string extension = name.substr(head.size(), name.size() - head.size() - tail.size());
        if (IsStudyFileExtension("." + extension))
            names.push_back(folder + name);
    }
    ::closedir(dir);
    return names;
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

    if (files.Exists(list)) {
        std::vector<ListedChange> changes;
        if (!readCommitList(list, stem, changes)) {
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
    for (const std::string& staged : leftOverNames(folder, stem, kNewSuffix))
        files.Remove(staged);
    for (const std::string& undo : leftOverNames(folder, stem, kUndoSuffix)) {
        const std::string target = targetOf(undo, std::strlen(kUndoSuffix));
        if (!files.Exists(target))
            files.Rename(undo, target);
        else
            files.Remove(undo);
    }
}
