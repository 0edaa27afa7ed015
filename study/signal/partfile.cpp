/*
 * Creates a uniquely named part file and then either renames it over the target or unlinks it;
 * after a successful Create, a non-empty m_part means there is still a file to remove.
 */
#include "study/signal/partfile.h"

#include <atomic>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/format.h"

PartFile::PartFile(std::string target)
    : m_target(std::move(target))
{
}

PartFile::~PartFile()
{
    Discard();
}

int PartFile::Create()
{
    Discard();
    static std::atomic<unsigned> counter { 0 };
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The counter is shared by all objects of the process, so two part files for one target
        // get different names.
        m_part = core::CFormat("%s.%d-%u.part", m_target.c_str(), static_cast<int>(::getpid()), counter++);
        m_fd = ::open(m_part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            return m_fd;
        if (errno != EEXIST)
            break;
    }
    m_part.clear();
    return -1;
}

bool PartFile::Commit(bool flush)
{
    if (m_part.empty())
        return false;
    bool ok = m_fd >= 0 && (!flush || ::fdatasync(m_fd) == 0);
    if (m_fd >= 0 && ::close(m_fd) != 0)
        ok = false;
    // Reset whatever close returned, so that Discard does not close the same number again.
    m_fd = -1;
    if (ok && ::rename(m_part.c_str(), m_target.c_str()) == 0) {
        m_part.clear();
        return true;
    }
    Discard();
    return false;
}

void PartFile::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_part.empty())
        ::unlink(m_part.c_str());
    m_part.clear();
}
