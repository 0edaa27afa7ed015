#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Reading and replacing the program data files that are plain sequences of fixed-size records
// (".pfa", ".pfx", ".pfm", ".pct"). These files come from other installations and older program
// versions, so nothing of them is trusted: every read says how many bytes it really got.
//
// RecordFile opens a regular file read-only; a missing file, a folder or any other failure leaves
// it closed (IsOpen() false, Size() 0, reads give 0 bytes). Nothing throws.
class RecordFile
{
public:
    explicit RecordFile(const std::string& path);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    uint64_t Size() const { return m_size; } // the size when opened

    // Reads up to out.size() bytes at `offset` and returns how many were read: fewer at the end
    // of the file (0 at or past it) or on an error.
    std::size_t ReadAt(uint64_t offset, std::span<uint8_t> out) const;

    // Reads record `index` of `out.size()` bytes; true only when the whole record was read.
    bool ReadRecord(uint64_t index, std::span<uint8_t> out) const;

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};

// Replaces the file with these bytes: written to a temporary file in the same folder, flushed to
// disk and renamed over the old one, so a failure or a crash leaves the old file or the new one,
// never a part. A replaced file keeps its permissions, a new one gets 0644. False when
// anything failed; the temporary file is then removed and the old file is untouched.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);
