#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct stat;

// Reading regular files that come from outside, and replacing files without ever leaving a
// half-written one under the target's name. Nothing here throws.
namespace core {

// A regular file open for reading. A missing file, a folder, a device or a FIFO leaves it closed
// (the open never waits on a FIFO). Size() is the size when opened; reads report how many bytes
// they really got, so a file that shrank or fails part-way is never trusted.
class RegularFile
{
public:
    RegularFile() = default;
    explicit RegularFile(const std::string& path) { Open(path); }
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool Open(const std::string& path);
    // The file `name` of the folder open as `folder` (AT_FDCWD: a path as Open takes it); with
    // `followLinks` false a link at the name is refused.
    bool OpenAt(int folder, const std::string& name, bool followLinks = true);
    void Close() noexcept;
    bool IsOpen() const noexcept { return m_fd >= 0; }
    uint64_t Size() const noexcept { return m_size; }

    // Sequential read from the current position until `dest` is full or the file ends.
    std::size_t Read(std::span<uint8_t> dest);
    // Read at `offset`, independent of the current position.
    std::size_t ReadAt(uint64_t offset, std::span<uint8_t> dest) const;
    // Record `index` of dest.size() bytes; true only when the whole record was read.
    bool ReadRecord(uint64_t index, std::span<uint8_t> dest) const;

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};

// Opens the file `name` of the folder open as `folder` (AT_FDCWD: a path) for reading as every
// read of a file that others may put in place: the open never waits (a FIFO without a writer
// would hold it with no end), and what is not a regular file is refused on the descriptor opened.
// The descriptor (blocking again, its status in `st`), or -1 with errno set; `notRegular` tells a
// file of another kind from an open that failed. With `followLinks` false a link is refused.
int OpenRegularForReading(
    int folder, const std::string& name, struct ::stat& st, bool& notRegular, bool followLinks = true);

// The first bytes of a regular file into `dest`; the number read (0 when it cannot be opened).
std::size_t ReadFileHead(const std::string& path, std::span<uint8_t> dest);

// The whole file; false when it cannot be opened, is larger than maxBytes or reads short.
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& out);
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::vector<uint8_t>& out);
// The same for a file already open.
bool ReadWholeFile(const RegularFile& file, std::size_t maxBytes, std::string& out);

// Writes all bytes to a descriptor, retrying short writes; false on any failure, with errno set
// (ENOSPC when the file takes no more bytes).
bool WriteAll(int fd, std::span<const uint8_t> bytes);
// Reads or writes exactly the bytes at `offset` of a descriptor (the file position stays),
// retrying short transfers; false on any failure or at the end of the file.
bool ReadAllAt(int fd, std::span<uint8_t> bytes, std::int64_t offset);
bool WriteAllAt(int fd, std::span<const uint8_t> bytes, std::int64_t offset);

// A file written under a temporary name beside its target ("<target>.<pid>-<n>.part", created
// exclusively) and renamed over the target when complete. The target's folder is opened once, by
// Create(), and every later step is done in it through that descriptor: the part file is made,
// placed and removed there, also when the folder was moved meanwhile and another put at its name
// (which is never written). A replaced target's permission bits
// are kept; a new file gets 0666 less the umask. Commit() optionally flushes to disk first; on any
// failure, and in the destructor when neither committed nor discarded, the part file is removed
// and the target is untouched. Commit() places the part file only while its
// name still holds the file created: anything put there meanwhile (a link, another file) is
// neither renamed over the target nor removed, and the commit fails with EEXIST. After a failure
// errno tells why.
class PartFile
{
public:
    explicit PartFile(std::string target);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    int Create(); // the descriptor (open for reading and writing), or -1 with errno kept
    bool Commit(bool flush);
    void Discard();

    int Descriptor() const noexcept { return m_fd; }
    const std::string& PartName() const noexcept { return m_part; }
    const std::string& Target() const noexcept { return m_target; }

private:
    bool stillCreated() const;

    std::string m_target;
    std::string m_part;
    int m_fd = -1;
    int m_folder = -1; // the folder the part file was created in
};

// Replaces the file with these bytes through a PartFile, flushed to disk before the rename.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

} // namespace core
