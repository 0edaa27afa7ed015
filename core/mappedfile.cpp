#include "core/mappedfile.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

MappedFile::~MappedFile()
{
    Close();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
{
    swap(other);
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        Close();
        swap(other);
    }
    return *this;
}

void MappedFile::swap(MappedFile& other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_open, other.m_open);
    std::swap(m_lastError, other.m_lastError);
    std::swap(m_device, other.m_device);
    std::swap(m_inode, other.m_inode);
    m_path.swap(other.m_path);
}

int MappedFile::Open(const std::string& path)
{
    Close();
    m_lastError = 0;

    // Non-blocking, so that a FIFO or a device named by mistake is refused below instead of
    // blocking the open; a regular file ignores the flag.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_lastError = errno;
        return m_lastError;
    }

    struct stat st
    {
    };
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        error = ENODEV;
    } else if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > SIZE_MAX) {
        error = EFBIG;
    }

    void* mapped = nullptr;
    const auto size = error == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    // mmap refuses a length of 0, so an empty file is open without a mapping.
    if (error == 0 && size > 0) {
        mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED) {
            error = errno;
            mapped = nullptr;
        }
    }
    ::close(fd); // the mapping keeps its own reference to the file

    if (error != 0) {
        m_lastError = error;
        return error;
    }
    m_data = static_cast<const std::uint8_t*>(mapped);
    m_size = size;
    m_open = true;
    m_path = path;
    m_device = static_cast<std::uint64_t>(st.st_dev);
    m_inode = static_cast<std::uint64_t>(st.st_ino);
    return 0;
}

void MappedFile::Close() noexcept
{
    if (m_data != nullptr)
        ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
    m_open = false;
    m_device = 0;
    m_inode = 0;
    m_path.clear();
}

} // namespace core
