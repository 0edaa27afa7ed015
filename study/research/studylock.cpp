#include "study/research/studylock.h"

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TStudyLock::~TStudyLock()
{
    Release();
}

TStudyLock::TStudyLock(TStudyLock&& other) noexcept
    : m_fd(other.m_fd)
    , m_studyFile(std::move(other.m_studyFile))
    , m_lockFile(std::move(other.m_lockFile))
    , m_refusal(other.m_refusal)
{
    other.m_fd = -1;
    other.m_studyFile.clear();
    other.m_lockFile.clear();
}

TStudyLock& TStudyLock::operator=(TStudyLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = other.m_fd;
        m_studyFile = std::move(other.m_studyFile);
        m_lockFile = std::move(other.m_lockFile);
        m_refusal = other.m_refusal;
        other.m_fd = -1;
        other.m_studyFile.clear();
        other.m_lockFile.clear();
    }
    return *this;
}

std::string TStudyLock::LockFileName(const std::string& studyFile)
{
    const std::size_t slash = studyFile.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return studyFile.substr(0, start) + "." + studyFile.substr(start) + ".lock";
}

namespace {

// The folder of the lock file can take new files: a lock that cannot be had there is no sign that
// nothing can be saved.
std::string folderOf(const std::string& file)
{
    const std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash + 1);
}

bool folderWritable(const std::string& lockFile)
{
    return ::access(folderOf(lockFile).c_str(), W_OK | X_OK) == 0;
}

// The folder is there but this user may not add, replace or remove files in it (another user's
// folder, one nobody may write, a read-only mount): a study there cannot be saved.
bool folderReadOnly(const std::string& lockFile)
{
    struct stat st
    {
    };
    const std::string folder = folderOf(lockFile);
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !folderWritable(lockFile);
}

// The locks this program holds, by the folder their lock files were taken in: what a writer of
// study files checks the folder it writes in against.
struct HeldLock
{
    std::string Folder; // absolute, lexically normal, with its trailing '/'
    std::string Name; // the lock file's name in it
    dev_t Device = 0;
    ino_t Inode = 0;
};

std::mutex& heldLocksMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<HeldLock>& heldLocks()
{
    static std::vector<HeldLock> locks;
    return locks;
}

std::string normalFolder(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path path(folder.empty() ? std::string(".") : folder);
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    std::string normal = (error ? path : absolute).lexically_normal().string();
    if (normal.empty() || normal.back() != '/')
        normal += '/';
    return normal;
}

void noteHeld(const std::string& lockFile, const struct stat& st)
{
    const std::size_t slash = lockFile.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::lock_guard guard(heldLocksMutex());
    heldLocks().push_back({ normalFolder(lockFile.substr(0, start)), lockFile.substr(start), st.st_dev, st.st_ino });
}

void forgetHeld(int fd)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return;
    const std::lock_guard guard(heldLocksMutex());
    auto& locks = heldLocks();
    for (auto it = locks.begin(); it != locks.end(); ++it)
        if (it->Device == st.st_dev && it->Inode == st.st_ino) {
            locks.erase(it);
            return;
        }
}

} // namespace

bool TStudyLock::FolderHoldsLocks(const std::string& folder, int folderFd)
{
    const std::string normal = normalFolder(folder);
    const std::lock_guard guard(heldLocksMutex());
    for (const HeldLock& lock : heldLocks()) {
        if (lock.Folder != normal)
            continue;
        struct stat there
        {
        };
        if (::fstatat(folderFd, lock.Name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || there.st_dev != lock.Device
            || there.st_ino != lock.Inode)
            return false;
    }
    return true;
}

TStudyLock::State TStudyLock::Take(const std::string& studyFile)
{
    if (m_fd >= 0 && studyFile == m_studyFile && Intact())
        return State::Held;
    Release();
    m_refusal = Refusal::None;
    const std::string lockFile = LockFileName(studyFile);
    const auto refuse = [this](Refusal why) {
        m_refusal = why;
        return State::Refused;
    };
    // A lock file left readable there would be taken, and the study then edited with no save
    // possible.
    if (folderReadOnly(lockFile))
        return refuse(Refusal::ReadOnlyFolder);
    // Nothing to lock: a folder nobody can write here holds no lock and takes no save either.
    const auto noLock = [&] {
        if (folderWritable(lockFile))
            return refuse(Refusal::NoAccess);
        return folderReadOnly(lockFile) ? refuse(Refusal::ReadOnlyFolder) : State::Unlocked;
    };
    // A holder removes the file on release while it still holds the lock: a lock taken on a file
    // that has since left its name is no lock, and the name is tried again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // A name that is not a plain file is never opened: a link may lead into another study's
        // lock or anywhere else, and opening a device or a pipe may itself do something.
        struct stat named {};
        if (::lstat(lockFile.c_str(), &named) == 0) {
            if (S_ISLNK(named.st_mode))
                return refuse(Refusal::Link);
            if (!S_ISREG(named.st_mode))
                return refuse(Refusal::NotRegular);
        }
        constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
        int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
        if (fd < 0 && errno != ELOOP) {
            // Another user's lock file in a shared folder: flock works on a descriptor for reading.
            fd = ::open(lockFile.c_str(), O_RDONLY | kFlags);
        }
        if (fd < 0)
            return errno == ELOOP ? refuse(Refusal::Link) : noLock();
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return refuse(Refusal::NotRegular);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            return error == EWOULDBLOCK ? State::HeldElsewhere : noLock();
        }
        if (::lstat(lockFile.c_str(), &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            m_fd = fd;
            m_studyFile = studyFile;
            m_lockFile = lockFile;
            noteHeld(lockFile, opened);
            return State::Held;
        }
        ::close(fd);
    }
    return noLock();
}

std::string TStudyLock::RefusalText(Refusal refusal, const std::string& studyFile)
{
    std::string name = LockFileName(studyFile);
    name.erase(0, name.find_last_of('/') + 1);
    switch (refusal) {
    case Refusal::Link:
        return "файл блокировки " + name + " является символической ссылкой";
    case Refusal::NotRegular:
        return "файл блокировки " + name + " не является обычным файлом";
    case Refusal::NoAccess:
        return "нет доступа к файлу блокировки " + name;
    case Refusal::ReadOnlyFolder: {
        std::string folder = folderOf(studyFile);
        if (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return "нет прав на запись в папку " + folder;
    }
    case Refusal::None:
        break;
    }
    return {};
}

bool TStudyLock::Intact() const
{
    if (m_fd < 0)
        return false;
    struct stat held
    {
    };
    struct stat named
    {
    };
    return ::fstat(m_fd, &held) == 0 && ::lstat(m_lockFile.c_str(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

void TStudyLock::Release()
{
    if (m_fd < 0)
        return;
    // A name that leads elsewhere now (the folder moved, a copy put back) may be another
    // program's lock: removed, it would let a third program in beside that one.
    if (Intact())
        ::unlink(m_lockFile.c_str());
    forgetHeld(m_fd);
    ::close(m_fd);
    m_fd = -1;
    m_studyFile.clear();
    m_lockFile.clear();
}
