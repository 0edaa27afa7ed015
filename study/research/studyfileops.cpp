#include "study/research/studyfileops.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/progress.h"
#include "platform/core/fileio.h"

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

} // namespace

// ---- TStudyFileOps --------------------------------------------------------------------------------

bool TStudyFileOps::Exists(const std::string& path)
{
    struct stat st
    {
    };
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

bool TStudyFileOps::Copy(const std::string& source, const std::string& target, IProgress* progress,
    std::int32_t operation, bool* cancelled, std::span<const std::uint8_t> head, std::int64_t limit)
{
    bool ok = false;
    if (head.empty() && limit < 0) {
        ok = CopyFileWithProgress(source, target, progress, operation, cancelled, CopyAccess());
    } else {
        HeadedAccess access(CopyAccess(), head, limit);
        ok = CopyFileWithProgress(source, target, progress, operation, cancelled, access);
    }
    if (!ok)
        return false;
    // As the system's copy does, the copy keeps the source's times (only access and modification
    // times: Linux has no settable creation time).
    std::int64_t accessed = 0, modified = 0;
    if (statTimes(source, accessed, modified))
        setTimes(target, accessed, modified);
    return true;
}

bool TStudyFileOps::WriteFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    return core::WriteFileAtomically(path, bytes);
}

bool TStudyFileOps::WriteHead(const std::string& path, std::span<const std::uint8_t> bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && core::WriteAll(fd, bytes);
    ok = ::close(fd) == 0 && ok;
    return ok;
}

bool TStudyFileOps::Link(const std::string& existing, const std::string& alias)
{
    if (!Exists(existing))
        return false;
    // The new name is made beside the alias and renamed over it, so an older alias is replaced
    // at once and never leaves a moment without one.
    const std::string temp = hiddenSibling(alias, ".link");
    ::unlink(temp.c_str());
    if (::link(existing.c_str(), temp.c_str()) == 0) {
        if (::rename(temp.c_str(), alias.c_str()) == 0)
            return true;
        ::unlink(temp.c_str());
        return false;
    }
    return CopyFileWithProgress(existing, alias, nullptr, FileOperationSave, nullptr, CopyAccess());
}

bool TStudyFileOps::Rename(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool TStudyFileOps::Remove(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

void TStudyFileOps::ClearReadOnly(const std::string& path)
{
    ::ClearReadOnly(path);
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

TStudyFileSet::TStudyFileSet(TStudyFileOps& files, bool keepBackups)
    : m_files(files)
    , m_keepBackups(keepBackups)
{
}

TStudyFileSet::~TStudyFileSet()
{
    if (!m_committed)
        Discard();
}

std::string TStudyFileSet::StagingName(const std::string& target)
{
    return hiddenSibling(target, ".new");
}

std::string TStudyFileSet::aliasName(const std::string& target) const
{
    return m_keepBackups ? BackupFileName(target) : hiddenSibling(target, ".undo");
}

bool TStudyFileSet::StageCopy(const std::string& source, const std::string& target, IProgress* progress,
    std::int32_t operation, bool* cancelled, std::span<const std::uint8_t> head, std::int64_t limit)
{
    Unstage(target);
    const std::string staged = StagingName(target);
    if (!m_files.Copy(source, staged, progress, operation, cancelled, head, limit))
        return false;
    m_entries.push_back(Entry { target, staged, {}, false, false });
    return true;
}

bool TStudyFileSet::StageBytes(const std::string& target, std::span<const std::uint8_t> bytes)
{
    Unstage(target);
    const std::string staged = StagingName(target);
    if (!m_files.WriteFile(staged, bytes))
        return false;
    m_entries.push_back(Entry { target, staged, {}, false, false });
    return true;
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
    m_files.Remove(it->Staged);
    m_entries.erase(it);
}

void TStudyFileSet::Discard()
{
    for (const Entry& e : m_entries)
        if (!e.Placed)
            m_files.Remove(e.Staged);
    m_entries.clear();
    m_afterCommit.clear();
}

bool TStudyFileSet::Commit(const std::string& studyFile)
{
    // The study file takes its name last: once it is there, every file it names is complete.
    std::stable_partition(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.Target != studyFile; });
    for (Entry& e : m_entries) {
        e.Existed = m_files.Exists(e.Target);
        if (!e.Existed)
            continue;
        e.Alias = aliasName(e.Target);
        if (!m_files.Link(e.Target, e.Alias)) {
            e.Alias.clear();
            rollBack();
            return false;
        }
    }
    const bool replacesStudyFile
        = !m_entries.empty() && m_entries.back().Target == studyFile && m_entries.back().Existed;
    if (replacesStudyFile && m_entries.size() > 1 && !m_files.Remove(studyFile)) {
        rollBack();
        return false;
    }
    for (Entry& e : m_entries) {
        if (!m_files.Rename(e.Staged, e.Target)) {
            rollBack();
            return false;
        }
        e.Placed = true;
    }
    m_committed = true;
    if (!m_keepBackups)
        for (const Entry& e : m_entries)
            if (!e.Alias.empty())
                m_files.Remove(e.Alias);
    m_entries.clear();
    auto actions = std::move(m_afterCommit);
    m_afterCommit.clear();
    for (const auto& action : actions)
        action();
    return true;
}

void TStudyFileSet::rollBack()
{
    // Newest first, the study file's old name coming back last of all.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        Entry& e = *it;
        if (e.Existed && !e.Alias.empty() && !m_files.SameFile(e.Alias, e.Target))
            m_files.Link(e.Alias, e.Target);
        else if (!e.Existed && e.Placed)
            m_files.Remove(e.Target);
        if (!e.Placed)
            m_files.Remove(e.Staged);
        e.Placed = false;
    }
    for (const Entry& e : m_entries)
        if (!m_keepBackups && !e.Alias.empty() && m_files.SameFile(e.Alias, e.Target))
            m_files.Remove(e.Alias);
    m_entries.clear();
    m_afterCommit.clear();
}
