#include "study/research/studylock.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TStudyLock::~TStudyLock()
{
    Release();
}

TStudyLock::TStudyLock(TStudyLock&& other) noexcept
    : m_fd(other.m_fd)
    , m_studyFile(std::move(other.m_studyFile))
    , m_lockFile(std::move(other.m_lockFile))
{
    other.m_fd = -1;
    other.m_studyFile.clear();
    other.m_lockFile.clear();
}

TStudyLock& TStudyLock::operator=(TStudyLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = other.m_fd;
        m_studyFile = std::move(other.m_studyFile);
        m_lockFile = std::move(other.m_lockFile);
        other.m_fd = -1;
        other.m_studyFile.clear();
        other.m_lockFile.clear();
    }
    return *this;
}

std::string TStudyLock::LockFileName(const std::string& studyFile)
{
    const std::size_t slash = studyFile.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return studyFile.substr(0, start) + "." + studyFile.substr(start) + ".lock";
}

TStudyLock::State TStudyLock::Take(const std::string& studyFile)
{
    if (m_fd >= 0 && studyFile == m_studyFile)
        return State::Held;
    Release();
    const std::string lockFile = LockFileName(studyFile);
    // A holder removes the file on release while it still holds the lock: a lock taken on a file
    // that has since left its name is no lock, and the name is tried again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return State::Unlocked;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            return error == EWOULDBLOCK ? State::HeldElsewhere : State::Unlocked;
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && ::stat(lockFile.c_str(), &named) == 0 && opened.st_dev == named.st_dev
            && opened.st_ino == named.st_ino) {
            m_fd = fd;
            m_studyFile = studyFile;
            m_lockFile = lockFile;
            return State::Held;
        }
        ::close(fd);
    }
    return State::Unlocked;
}

void TStudyLock::Release()
{
    if (m_fd < 0)
        return;
    ::unlink(m_lockFile.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_studyFile.clear();
    m_lockFile.clear();
}
