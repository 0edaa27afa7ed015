#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace core {

// A whole file mapped read-only into memory. Signals of a day-long study are read through it,
// so nothing is copied: Data() points into the page cache.
//
// Contract:
// - Open() returns 0 on success, otherwise an errno value (also kept in LastError()); the object
//   is then closed. Nothing here throws.
// - An empty regular file opens successfully with Size() 0 and an empty Data().
// - Only regular files are mapped: a folder fails with EISDIR, any other kind with ENODEV.
// - Data() stays valid until Close(), another Open(), a move from this object or its destruction.
//   The file must not be shortened by anyone while it is mapped (the kernel would then fault on
//   reading the missing pages); the study files we map are never written while a study is open.
// - Move-only; a moved-from object is closed.
class MappedFile
{
public:
    MappedFile() noexcept = default;
    ~MappedFile();

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    int Open(const std::string& path);
    void Close() noexcept;

    bool IsOpen() const noexcept { return m_open; }
    std::size_t Size() const noexcept { return m_size; }
    std::span<const std::uint8_t> Data() const noexcept { return { m_data, m_size }; }
    const std::string& Path() const noexcept { return m_path; }
    // The mapped file's device and inode, as it was opened: the name may lead elsewhere since.
    std::uint64_t Device() const noexcept { return m_device; }
    std::uint64_t Inode() const noexcept { return m_inode; }
    int LastError() const noexcept { return m_lastError; }

private:
    void swap(MappedFile& other) noexcept;

    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_open = false;
    int m_lastError = 0;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    std::string m_path;
};

} // namespace core
