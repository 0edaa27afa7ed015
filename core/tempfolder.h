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
// - The folder is created on first use, never by the constructor, with mode 0700 under the base
//   folder given to the constructor (for the process-wide instance $TMPDIR when it names an
//   existing folder by an absolute path, else "/tmp"):
//   - a nested folder (TempFolderKind::Nested) is "holter-XXXXXX" right under the base;
//   - a process's folder (TempFolderKind::Process) is "p<pid>-XXXXXX" inside the user's own root
//     "<base>/holter.<uid>" (mode 0700, the user's, never a link), locked (flock on the folder)
//     for as long as the process runs, so that a later start tells a folder left by a killed run
//     (RemoveAbandonedTempFolders) from one in use. Where that root cannot be had safely, the
//     folder is made as a nested one.
// - The destructor removes the folder with everything in it, links as links, never what they
//   point to, but only in the process that created it (a child made by fork() must not remove its
//   parent's files). The process-wide instance is destroyed, and so its folder removed, at normal
//   exit.
// - CreateFile() creates a new empty file "<prefix><number><extension>" exclusively (O_EXCL) and
//   returns its full path; names never repeat within the folder. The prefix and extension must
//   not contain '/' or NUL.
// - Failures return an empty path and leave an errno value in LastError(); nothing throws.
// - All members may be called from any thread.
enum class TempFolderKind
{
    Nested,
    Process,
};

class TempFolder
{
public:
    explicit TempFolder(std::string baseFolder, TempFolderKind kind = TempFolderKind::Nested);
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
    TempFolderKind m_kind;
    std::string m_path;
    int m_lockFd = -1; // the process's folder, locked while the process runs
    pid_t m_owner = 0;
    std::uint64_t m_counter = 0;
    int m_lastError = 0;
};

// The folder shared by the whole process, the program and the recorder library alike.
TempFolder& ProcessTempFolder();

// $TMPDIR when it names an existing folder by an absolute path, else "/tmp".
std::string DefaultTempBase();

// At a start: removes the folders that earlier runs of this user left in the user's root under
// `base` (see TempFolder), the patients' data of a run that was killed or crashed. A folder is
// removed only when no running process owns it: its lock can be taken and the process its name
// gives is gone. Nothing outside the root is touched, links are removed as links and never
// followed, and a root that is not the user's own private folder is left alone. Returns the
// number of folders removed.
int RemoveAbandonedTempFolders(const std::string& base);

} // namespace core
