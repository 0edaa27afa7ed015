#include "core/fileio.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// Repeats a read or write, which may stop short or be interrupted by a signal, until `size` bytes
// are done or a step fails or meets the end of the file; `step` is given the count done so far.
// The count done.
template <typename Step> std::size_t repeatUntilDone(std::size_t size, Step step)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = step(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

off_t offsetAfter(std::int64_t offset, std::size_t done)
{
    return static_cast<off_t>(offset + static_cast<std::int64_t>(done));
}

} // namespace

RegularFile::~RegularFile()
{
    Close();
}

bool RegularFile::Open(const std::string& path)
{
    return OpenAt(AT_FDCWD, path);
}

int OpenRegularForReading(int folder, const std::string& name, struct ::stat& st, bool& notRegular, bool followLinks)
{
    notRegular = false;
    // O_NONBLOCK keeps the open itself from waiting on a FIFO; such files are refused below.
    const int fd = ::openat(
        folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return -1;
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode) || st.st_size < 0) {
        const int why = errno;
        notRegular = known;
        ::close(fd);
        errno = notRegular ? EINVAL : why;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool RegularFile::OpenAt(int folder, const std::string& name, bool followLinks)
{
    Close();
    struct stat st = {};
    bool notRegular = false;
    const int fd = OpenRegularForReading(folder, name, st, notRegular, followLinks);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_size = static_cast<uint64_t>(st.st_size);
    return true;
}

void RegularFile::Close() noexcept
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
}

std::size_t RegularFile::Read(std::span<uint8_t> dest)
{
    if (m_fd < 0)
        return 0;
    return repeatUntilDone(
        dest.size(), [&](std::size_t done) { return ::read(m_fd, dest.data() + done, dest.size() - done); });
}

std::size_t RegularFile::ReadAt(uint64_t offset, std::span<uint8_t> dest) const
{
    constexpr uint64_t maxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
    if (m_fd < 0)
        return 0;
    return repeatUntilDone(dest.size(), [&](std::size_t done) -> ssize_t {
        if (offset > maxOffset - done)
            return 0;
        return ::pread(m_fd, dest.data() + done, dest.size() - done, static_cast<off_t>(offset + done));
    });
}

bool RegularFile::ReadRecord(uint64_t index, std::span<uint8_t> dest) const
{
    if (dest.empty() || index > std::numeric_limits<uint64_t>::max() / dest.size())
        return false;
    return ReadAt(index * dest.size(), dest) == dest.size();
}

std::size_t ReadFileHead(const std::string& path, std::span<uint8_t> dest)
{
    RegularFile file(path);
    return file.Read(dest);
}

namespace {

template <typename Buffer> bool readWhole(const RegularFile& file, std::size_t maxBytes, Buffer& out)
{
    out.clear();
    if (!file.IsOpen() || file.Size() > maxBytes)
        return false;
    out.resize(static_cast<std::size_t>(file.Size()));
    const std::size_t got = file.ReadAt(0, { reinterpret_cast<uint8_t*>(out.data()), out.size() });
    if (got != out.size()) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace

bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& out)
{
    return readWhole(RegularFile(path), maxBytes, out);
}

bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::vector<uint8_t>& out)
{
    return readWhole(RegularFile(path), maxBytes, out);
}

bool ReadWholeFile(const RegularFile& file, std::size_t maxBytes, std::string& out)
{
    return readWhole(file, maxBytes, out);
}

bool WriteAll(int fd, std::span<const uint8_t> bytes)
{
    const bool all = repeatUntilDone(bytes.size(), [&](std::size_t done) {
        // Cleared each time, so that an interrupted earlier write does not name the last one's error.
        errno = 0;
        return ::write(fd, bytes.data() + done, bytes.size() - done);
    }) == bytes.size();
    // A write that takes no byte and names no error means the file has no room left.
    if (!all && errno == 0)
        errno = ENOSPC;
    return all;
}

bool ReadAllAt(int fd, std::span<uint8_t> bytes, std::int64_t offset)
{
    return repeatUntilDone(bytes.size(), [&](std::size_t done) {
        return ::pread(fd, bytes.data() + done, bytes.size() - done, offsetAfter(offset, done));
    }) == bytes.size();
}

bool WriteAllAt(int fd, std::span<const uint8_t> bytes, std::int64_t offset)
{
    return repeatUntilDone(bytes.size(), [&](std::size_t done) {
        return ::pwrite(fd, bytes.data() + done, bytes.size() - done, offsetAfter(offset, done));
    }) == bytes.size();
}

PartFile::PartFile(std::string target)
    : m_target(std::move(target))
{
}

PartFile::~PartFile()
{
    Discard();
}

namespace {

// Where the last part of `path` begins.
std::size_t nameStart(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

} // namespace

int PartFile::Create()
{
    Discard();
    // The folder first: the part file is made in it, and everything after is done there, wherever
    // it is moved meanwhile.
    const std::size_t start = nameStart(m_target);
    const std::string folder = start == 0 ? std::string(".") : m_target.substr(0, start);
    // O_PATH: a folder that lets files be made in it but not be listed serves as well.
    m_folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        return -1;
    const std::string name = m_target.substr(start);
    static std::atomic<unsigned> counter { 0 };
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%d-%u.part", static_cast<int>(::getpid()), counter++);
        m_part = m_target + suffix;
        m_fd = ::openat(m_folder, (name + suffix).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            // A replaced file keeps who may read it.
            struct stat old = {};
            if (::fstatat(m_folder, name.c_str(), &old, 0) == 0 && S_ISREG(old.st_mode))
                ::fchmod(m_fd, old.st_mode & 07777);
            return m_fd;
        }
        if (errno != EEXIST)
            break;
    }
    const int why = errno;
    m_part.clear();
    ::close(m_folder);
    m_folder = -1;
    errno = why;
    return -1;
}

bool PartFile::Commit(bool flush)
{
    if (m_part.empty())
        return false;
    bool ok = m_fd >= 0 && (!flush || ::fdatasync(m_fd) == 0);
    if (ok && !stillCreated()) {
        // Something else stands at the part file's name now: it is neither placed nor removed.
        ::close(m_fd);
        m_fd = -1;
        m_part.clear();
        Discard();
        errno = EEXIST;
        return false;
    }
    if (m_fd >= 0 && ::close(m_fd) != 0)
        ok = false;
    m_fd = -1;
    // Placed in the folder it was made in, never in another put at that folder's name since.
    if (ok
        && ::renameat(m_folder, m_part.c_str() + nameStart(m_part), m_folder, m_target.c_str() + nameStart(m_target))
            == 0) {
        m_part.clear();
        return true;
    }
    const int why = errno;
    Discard();
    errno = why;
    return false;
}

bool PartFile::stillCreated() const
{
    struct stat created = {};
    struct stat named = {};
    return ::fstat(m_fd, &created) == 0
        && ::fstatat(m_folder, m_part.c_str() + nameStart(m_part), &named, AT_SYMLINK_NOFOLLOW) == 0
        && created.st_dev == named.st_dev && created.st_ino == named.st_ino;
}

void PartFile::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_part.empty() && m_folder >= 0)
        ::unlinkat(m_folder, m_part.c_str() + nameStart(m_part), 0);
    m_part.clear();
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes)
{
    PartFile file(path);
    const int fd = file.Create();
    if (fd < 0)
        return false;
    if (!WriteAll(fd, bytes)) {
        const int why = errno;
        file.Discard();
        errno = why;
        return false;
    }
    return file.Commit(true);
}

} // namespace core
