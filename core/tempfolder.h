#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace core {

// A private folder for the temporary files of one process (unpacked imports, converted signals,
// report pages handed to outside programs).
//
// Contract:
// - The folder is created on first use, never by the constructor: a uniquely named folder
//   "holter-XXXXXX" with mode 0700 under the base folder. The base folder is the one given to the
//   constructor, or for the process-wide instance $TMPDIR when it names an existing folder by an
//   absolute path, else "/tmp".
// - The destructor removes the folder with everything in it, but only in the process that created
//   it (a child made by fork() must not remove its parent's files). The process-wide instance is
//   destroyed, and so its folder removed, at normal exit.
// - CreateFile() creates a new empty file "<prefix><number><extension>" exclusively (O_EXCL) and
//   returns its full path; names never repeat within the folder. The prefix and extension must
//   not contain '/' or NUL.
// - Failures return an empty path and leave an errno value in LastError(); nothing throws.
// - All members may be called from any thread.
class TempFolder
{
public:
    explicit TempFolder(std::string baseFolder);
    ~TempFolder();

    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's absolute path, creating the folder when it does not exist yet.
    std::string Path();
    std::string CreateFile(const std::string& prefix, const std::string& extension);
    int LastError() const;

private:
    bool ensureCreated(); // m_lock held

    mutable std::mutex m_lock;
    std::string m_base;
    std::string m_path;
    pid_t m_owner = 0;
    std::uint64_t m_counter = 0;
    int m_lastError = 0;
};

// The folder shared by the whole process, the program and the recorder library alike.
TempFolder& ProcessTempFolder();

// $TMPDIR when it names an existing folder by an absolute path, else "/tmp".
std::string DefaultTempBase();

} // namespace core
