#pragma once

#include <string>

// A file written under a temporary name beside its target and renamed into place when complete,
// so that no reader ever sees it half-written under the target's name.
//
// Contract: Create() makes "<target>.<pid>-<n>.part" exclusively (mode 0666 less the umask) and
// returns its descriptor, or -1 (errno kept) when it cannot. Commit() closes the descriptor,
// optionally flushes the data to disk first, and renames the part file to the target, replacing
// it; on any failure the part file is removed and false is returned. Discard() closes and removes
// it. The destructor discards a part file that was neither committed nor discarded.
class PartFile
{
public:
    explicit PartFile(std::string target);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    int Create();
    bool Commit(bool flush);
    void Discard();

    int Descriptor() const noexcept { return m_fd; }
    const std::string& PartName() const noexcept { return m_part; }

private:
    std::string m_target;
    std::string m_part;
    int m_fd = -1;
};
