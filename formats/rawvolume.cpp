#include "formats/rawvolume.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/bytes.h"
#include "core/fileio.h"
#include "core/mappedfile.h"
#include "core/tempfolder.h"

namespace formats {

TRawVolume::~TRawVolume()
{
    Close();
}

void TRawVolume::Close() noexcept
{
    m_sections.clear();
    m_first.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_lastError = 0;
}

bool TRawVolume::Open(const std::string& path)
{
    Close();
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        m_lastError = errno;
        return false;
    }
    return scan();
}

bool TRawVolume::readAt(std::uint64_t offset, void* buffer, std::size_t count)
{
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = ::pread(m_fd, p, count, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_lastError = errno;
            return false;
        }
        if (n == 0) {
            m_lastError = EIO; // the file became shorter than its listed sections
            return false;
        }
        p += n;
        offset += static_cast<std::uint64_t>(n);
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the file in large pieces and looks for headers in memory; a header that straddles two
// pieces is found because each piece starts where the previous search stopped.
bool TRawVolume::scan()
{
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0) {
        m_lastError = errno;
        return false;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    constexpr std::size_t kChunk = 1 << 16;
    std::vector<std::uint8_t> chunk;
    std::uint64_t chunkStart = 0;
    std::uint64_t pos = 0;
    while (pos + RawSectionHeaderSize <= size) {
        if (chunk.empty() || pos < chunkStart || pos + RawSectionHeaderSize > chunkStart + chunk.size()) {
            chunkStart = pos;
            chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - pos)));
            if (!readAt(chunkStart, chunk.data(), chunk.size())) {
                m_sections.clear();
                m_first.clear();
                return false;
            }
        }
        const auto* header = chunk.data() + (pos - chunkStart);
        if (std::memcmp(header, RawVolumeMagic.data(), RawVolumeMagic.size()) != 0) {
            ++pos;
            continue;
        }
        core::ByteReader r({ header + 8, 8 });
        TRawSection section;
        std::memcpy(section.Marker, header, sizeof section.Marker);
        section.Number = r.u32("number");
        section.Length = r.u32("length");
        section.DataOffset = pos + RawSectionHeaderSize;
        if (section.Length > size - section.DataOffset)
            break; // the data would run past the end of the file
        list(section);
        pos = section.DataOffset + section.Length;
    }
    m_lastError = 0;
    return true;
}

void TRawVolume::GetKeys(std::vector<std::uint32_t>& numbers) const
{
    numbers.clear();
    numbers.reserve(m_sections.size());
    for (const auto& s : m_sections)
        numbers.push_back(s.Number);
}

void TRawVolume::list(const TRawSection& section)
{
    m_first.emplace(section.Number, m_sections.size());
    m_sections.push_back(section);
}

const TRawSection* TRawVolume::find(std::uint32_t number) const
{
    const auto it = m_first.find(number);
    return it == m_first.end() ? nullptr : &m_sections[it->second];
}

bool TRawVolume::ReadSection(std::uint32_t number, void* buffer, std::uint32_t& length)
{
    const auto* section = find(number);
    if (!section) {
        m_lastError = ENOKEY;
        return false;
    }
    if (!buffer) {
        m_lastError = 0;
        length = section->Length;
        return true;
    }
    length = std::min(length, section->Length);
    m_lastError = 0;
    return readAt(section->DataOffset, buffer, length);
}

bool TRawVolume::ExtractToFile(std::uint32_t number, const std::string& path)
{
    const auto* section = find(number);
    if (!section) {
        m_lastError = ENOKEY;
        return false;
    }
    std::vector<std::uint8_t> data(section->Length);
    if (!readAt(section->DataOffset, data.data(), data.size()))
        return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        m_lastError = errno;
        return false;
    }
    bool ok = core::WriteAll(fd, data);
    m_lastError = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        m_lastError = errno;
    }
    return ok;
}

std::string TRawVolume::ExtractToTempFile(std::uint32_t number)
{
    if (!find(number)) {
        m_lastError = ENOKEY;
        return {};
    }
    auto& temp = core::ProcessTempFolder();
    const auto path = temp.CreateFile("tmp", ".wav");
    if (path.empty()) {
        m_lastError = temp.LastError();
        return {};
    }
    if (!ExtractToFile(number, path)) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

bool TRawVolume::Create(const std::string& path)
{
    Close();
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    m_lastError = m_fd < 0 ? errno : 0;
    return m_fd >= 0;
}

bool TRawVolume::AddSection(std::uint32_t firstNumber, const void* data, std::uint32_t length)
{
    if (m_fd < 0) {
        m_lastError = EBADF;
        return false;
    }
    if (length > 0 && !data) {
        m_lastError = EINVAL;
        return false;
    }
    std::uint32_t number = firstNumber;
    while (find(number)) {
        if (number == std::numeric_limits<std::uint32_t>::max()) {
            m_lastError = ENOSPC;
            return false;
        }
        ++number;
    }
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    if (end < 0) {
        m_lastError = errno;
        return false;
    }
    std::vector<std::uint8_t> header;
    core::ByteWriter w(header);
    w.bytes({ reinterpret_cast<const std::uint8_t*>(RawVolumeMagic.data()), RawVolumeMagic.size() });
    w.u32(number);
    w.u32(length);
    if (!core::WriteAll(m_fd, header) || !core::WriteAll(m_fd, { static_cast<const std::uint8_t*>(data), length })) {
        m_lastError = errno;
        return false;
    }
    TRawSection section;
    std::memcpy(section.Marker, RawVolumeMagic.data(), sizeof section.Marker);
    section.Number = number;
    section.Length = length;
    section.DataOffset = static_cast<std::uint64_t>(end) + RawSectionHeaderSize;
    list(section);
    m_lastError = 0;
    return true;
}

bool TRawVolume::AddFileSection(std::uint32_t firstNumber, const std::string& path)
{
    core::MappedFile file;
    if (const int error = file.Open(path); error != 0) {
        m_lastError = error;
        return false;
    }
    if (file.Size() > std::numeric_limits<std::uint32_t>::max()) {
        m_lastError = EFBIG;
        return false;
    }
    return AddSection(firstNumber, file.Data().data(), static_cast<std::uint32_t>(file.Size()));
}

} // namespace formats
