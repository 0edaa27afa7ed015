/*
 * Reads byte ranges and fixed-size records from a file, and replaces whole files in one step. The
 * constructor keeps the descriptor only for a regular file; ReadAt gives a byte count, which
 * ReadRecord turns into a whole-record check. Reads pass their own offset and do not move a shared
 * file position, so their order does not matter.
 */
#include "foundation/recordfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RecordFile::RecordFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_size = static_cast<uint64_t>(st.st_size);
}

RecordFile::~RecordFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::size_t RecordFile::ReadAt(uint64_t offset, std::span<uint8_t> out) const
{
    if (m_fd < 0 || offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        return 0;
    std::size_t done = 0;
    while (done < out.size()) {
        const uint64_t at = offset + done;
        if (at > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
            break;
        const ssize_t n = ::pread(m_fd, out.data() + done, out.size() - done, static_cast<off_t>(at));
        // A signal interrupted the read before any byte arrived; the same range is asked for
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool RecordFile::ReadRecord(uint64_t index, std::span<uint8_t> out) const
{
    // The division tests for overflow before the product is formed. Record 3 of 128 bytes starts
    // at 384.
    if (out.empty() || index > std::numeric_limits<uint64_t>::max() / out.size())
        return false;
    return ReadAt(index * out.size(), out) == out.size();
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes)
{
    std::vector<char> temp(path.begin(), path.end());
    const char suffix[] = ".tmp-XXXXXX";
    temp.insert(temp.end(), suffix, suffix + sizeof suffix); // with its zero
    // mkstemp writes the unique name over the six X characters, so the buffer must be writable and
    // end in a zero.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // A replaced file keeps its permissions; a new one is readable by others like any data file.
    struct stat old = {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that it runs even after an earlier failure.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.data(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.data());
    return ok;
}
