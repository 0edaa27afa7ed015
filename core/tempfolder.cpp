#include "core/tempfolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

bool isPlainNamePart(const std::string& text)
{
    return text.find('/') == std::string::npos && text.find('\0') == std::string::npos;
}

} // namespace

TempFolder::TempFolder(std::string baseFolder)
    : m_base(std::move(baseFolder))
{
}

TempFolder::~TempFolder()
{
    std::lock_guard lock(m_lock);
    if (m_path.empty() || m_owner != ::getpid())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

bool TempFolder::ensureCreated()
{
    if (!m_path.empty())
        return true;
    if (m_base.empty() || m_base.front() != '/') {
        m_lastError = EINVAL;
        return false;
    }
    std::string pattern = m_base;
    if (pattern.back() != '/')
        pattern += '/';
    pattern += "holter-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp creates the folder with mode 0700 under a name nobody else can have taken.
    if (::mkdtemp(buffer.data()) == nullptr) {
        m_lastError = errno;
        return false;
    }
    m_path = buffer.data();
    m_owner = ::getpid();
    return true;
}

std::string TempFolder::Path()
{
    std::lock_guard lock(m_lock);
    return ensureCreated() ? m_path : std::string();
}

std::string TempFolder::CreateFile(const std::string& prefix, const std::string& extension)
{
    std::lock_guard lock(m_lock);
    if (!isPlainNamePart(prefix) || !isPlainNamePart(extension)) {
        m_lastError = EINVAL;
        return {};
    }
    if (!ensureCreated())
        return {};
    // The counter alone makes names unique within this process; O_EXCL still guards against a
    // file that someone placed in the folder under the same name.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string path = m_path + "/" + prefix + std::to_string(++m_counter) + extension;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST && errno != EINTR) {
            m_lastError = errno;
            return {};
        }
    }
    m_lastError = EEXIST;
    return {};
}

int TempFolder::LastError() const
{
    std::lock_guard lock(m_lock);
    return m_lastError;
}

std::string DefaultTempBase()
{
    const char* value = std::getenv("TMPDIR");
    if (value != nullptr && value[0] == '/') {
        struct stat st
        {
        };
        if (::stat(value, &st) == 0 && S_ISDIR(st.st_mode))
            return value;
    }
    return "/tmp";
}

TempFolder& ProcessTempFolder()
{
    static TempFolder folder(DefaultTempBase());
    return folder;
}

} // namespace core
