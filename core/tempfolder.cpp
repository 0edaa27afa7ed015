#include "core/tempfolder.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

bool isPlainNamePart(const std::string& text)
{
    return text.find('/') == std::string::npos && text.find('\0') == std::string::npos;
}

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Deeper than any folder of ours; a deeper tree is left rather than risk the stack.
constexpr int kMaxRemoveDepth = 64;

// Removes what the open folder `folderFd` holds, through descriptors only: a name that is swapped
// for a link meanwhile is removed as the link, never followed.
void removeContents(int folderFd, int depth)
{
    const int listFd = ::dup(folderFd);
    if (listFd < 0)
        return;
    DIR* listing = ::fdopendir(listFd);
    if (listing == nullptr) {
        ::close(listFd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : names) {
        struct stat st
        {
        };
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(st.st_mode)) {
            ::unlinkat(folderFd, name.c_str(), 0);
            continue;
        }
        if (depth >= kMaxRemoveDepth)
            continue;
        const int inner = ::openat(folderFd, name.c_str(), kOpenFolder);
        if (inner < 0)
            continue;
        removeContents(inner, depth + 1);
        ::close(inner);
        ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
    }
}

// Removes the folder `name` of the open folder `parentFd` with everything in it.
void removeFolder(int parentFd, const std::string& name)
{
    const int folderFd = ::openat(parentFd, name.c_str(), kOpenFolder);
    if (folderFd < 0)
        return;
    removeContents(folderFd, 0);
    ::close(folderFd);
    ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The user's root under `base`, "<base>/holter.<uid>" (a dot, which no nested folder's random name
// holds): made when missing and `create`; empty unless it is a real folder (no link) of this user
// that nobody else may enter.
std::string userRoot(const std::string& base, bool create)
{
    if (base.empty() || base.front() != '/')
        return {};
    const std::string root = withoutTrailingSlashes(base) + "/holter." + std::to_string(::getuid());
    if (create && ::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st
    {
    };
    if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return {};
    return root;
}

// The pid that a process's folder name "p<pid>-XXXXXX" gives; 0 for any other name.
pid_t folderOwner(const std::string& name)
{
    if (name.size() < 3 || name[0] != 'p')
        return 0;
    const std::size_t dash = name.find('-');
    if (dash == std::string::npos || dash < 2 || dash > 11 || name.size() - dash - 1 != 6)
        return 0;
    long long pid = 0;
    for (std::size_t i = 1; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(pid) : 0;
}

bool processRuns(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

TempFolder::TempFolder(std::string baseFolder, TempFolderKind kind)
    : m_base(std::move(baseFolder))
    , m_kind(kind)
{
}

TempFolder::~TempFolder()
{
    std::lock_guard lock(m_lock);
    if (m_path.empty() || m_owner != ::getpid())
        return;
    const std::size_t slash = m_path.find_last_of('/');
    const std::string parent = slash == 0 ? "/" : m_path.substr(0, slash);
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd >= 0) {
        removeFolder(parentFd, m_path.substr(slash + 1));
        ::close(parentFd);
    }
    // Let go only once the folder is gone: a start meanwhile sees it in use.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool TempFolder::ensureCreated()
{
    if (!m_path.empty())
        return true;
    if (m_base.empty() || m_base.front() != '/') {
        m_lastError = EINVAL;
        return false;
    }
    const std::string root = m_kind == TempFolderKind::Process ? userRoot(m_base, true) : std::string();
    std::string pattern = root.empty() ? m_base : root;
    if (pattern.back() != '/')
        pattern += '/';
    pattern += root.empty() ? std::string("holter-XXXXXX") : "p" + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp creates the folder with mode 0700 under a name nobody else can have taken.
    if (::mkdtemp(buffer.data()) == nullptr) {
        m_lastError = errno;
        return false;
    }
    m_path = buffer.data();
    m_owner = ::getpid();
    if (!root.empty()) {
        // The lock is what a later start asks; the pid in the name covers the moment before it.
        m_lockFd = ::open(m_path.c_str(), kOpenFolder);
        if (m_lockFd >= 0 && ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_lockFd);
            m_lockFd = -1;
        }
    }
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
    static TempFolder folder(DefaultTempBase(), TempFolderKind::Process);
    return folder;
}

int RemoveAbandonedTempFolders(const std::string& base)
{
    const std::string root = userRoot(base, false);
    if (root.empty())
        return 0;
    const int rootFd = ::open(root.c_str(), kOpenFolder);
    if (rootFd < 0)
        return 0;
    struct stat st
    {
    };
    // The folder opened is the one checked: not swapped for another between the two.
    if (::fstat(rootFd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        ::close(rootFd);
        return 0;
    }
    std::vector<std::string> candidates;
    if (const int listFd = ::dup(rootFd); listFd >= 0) {
        if (DIR* listing = ::fdopendir(listFd)) {
            while (const dirent* entry = ::readdir(listing))
                candidates.emplace_back(entry->d_name);
            ::closedir(listing);
        } else {
            ::close(listFd);
        }
    }
    int removed = 0;
    for (const std::string& name : candidates) {
        const pid_t owner = folderOwner(name);
        if (owner == 0 || owner == ::getpid() || processRuns(owner))
            continue;
        const int folderFd = ::openat(rootFd, name.c_str(), kOpenFolder);
        if (folderFd < 0)
            continue;
        struct stat folder
        {
        };
        // Held, the folder is a running program's (its pid was reused since, or it was forked).
        if (::fstat(folderFd, &folder) != 0 || folder.st_uid != ::getuid()
            || ::flock(folderFd, LOCK_EX | LOCK_NB) != 0) {
            ::close(folderFd);
            continue;
        }
        removeContents(folderFd, 0);
        if (::unlinkat(rootFd, name.c_str(), AT_REMOVEDIR) == 0)
            ++removed;
        ::close(folderFd);
    }
    ::close(rootFd);
    return removed;
}

} // namespace core
