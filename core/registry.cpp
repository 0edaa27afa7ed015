#include "core/registry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/codepage.h"
#include "core/regfile.h"

namespace core {

namespace {

// A settings file is a few kilobytes; anything this large is not ours.
constexpr off_t kMaxFileSize = 64 * 1024 * 1024;
constexpr int kMaxSetAsideNames = 100;
constexpr int kMaxLinkHops = 40; // as the kernel allows
constexpr int kMaxLockAttempts = 1000;

// ---- File system --------------------------------------------------------------------------------

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool makeFolders(const std::string& folder)
{
    struct stat st = {};
    if (::stat(folder.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
    }
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes a new file that must not exist yet; EEXIST in errno when it does.
bool writeNewFile(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(path.c_str());
        errno = err;
    }
    return ok;
}

// Replaces the file by a complete new one: a reader or a crash sees the old or the new file.
bool replaceFile(const std::string& path, std::string_view bytes)
{
    const std::string folder = folderOf(path);
    if (!makeFolders(folder)) {
        return false;
    }
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        errno = err;
        return false;
    }
    syncFolder(folder);
    return true;
}

// The file a path names once its symbolic links are followed (a link whose target does not exist
// yet names that target), so that a rewrite replaces the target and keeps the link.
std::string followLinks(std::string path)
{
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st = {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            break;
        }
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
            break;
        }
        target.resize(static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : folderOf(path) + '/' + target;
    }
    return path;
}

struct FileText
{
    bool readable = false;
    std::string text;
    std::string reason; // why it is not
};

// The whole of an open file that can be a settings file.
FileText readFileText(int fd)
{
    FileText result;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        result.reason = S_ISREG(st.st_mode) ? "file too large" : "not a regular file";
        return result;
    }
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 || result.text.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxFileSize)) {
            result.reason = n < 0 ? std::strerror(errno) : "file too large";
            std::string().swap(result.text);
            return result;
        }
        if (n == 0) {
            result.readable = true;
            return result;
        }
        result.text.append(buffer, static_cast<std::size_t>(n));
    }
}

// An exclusive lock on the settings file for one rewrite; a missing file is created empty to
// carry it. Writers replace the file by renaming a new one over it, so a writer that waited
// may find its file replaced: it then locks the one that stands at the path now.
class FileLock
{
public:
    explicit FileLock(const std::string& path)
    {
        for (int attempt = 0; attempt < kMaxLockAttempts; ++attempt) {
            // Non-blocking, so a FIFO at the path cannot hang the rewrite; it is refused below.
            const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
            if (fd < 0) {
                return;
            }
            struct stat locked = {};
            struct stat current = {};
            int rc = ::fstat(fd, &locked);
            if (rc == 0 && !S_ISREG(locked.st_mode)) {
                errno = EINVAL; // never replace what is not a plain file
                rc = -1;
            }
            if (rc == 0) {
                do {
                    rc = ::flock(fd, LOCK_EX);
                } while (rc != 0 && errno == EINTR);
            }
            if (rc != 0) {
                const int err = errno;
                ::close(fd);
                errno = err;
                return;
            }
            if (::stat(path.c_str(), &current) == 0 && current.st_dev == locked.st_dev
                && current.st_ino == locked.st_ino) {
                m_fd = fd;
                return;
            }
            ::close(fd);
        }
        errno = EAGAIN;
    }
    ~FileLock()
    {
        if (m_fd >= 0) {
            ::close(m_fd); // releases the lock
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace

// ---- RegValue -----------------------------------------------------------------------------------

RegValue RegValue::Dword(uint32_t v)
{
    return RegValue { REG_DWORD,
        { static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24) } };
}

RegValue RegValue::String(std::string_view text, RegType type)
{
    return RegValue { type, std::vector<uint8_t>(text.begin(), text.end()) };
}

RegValue RegValue::Binary(std::span<const uint8_t> bytes, RegType type)
{
    return RegValue { type, std::vector<uint8_t>(bytes.begin(), bytes.end()) };
}

// ---- RegistryHive -------------------------------------------------------------------------------

RegistryHive::RegistryHive(std::string filePath)
    : m_path(std::move(filePath))
    , m_root(std::make_unique<RegKey>())
{
    load();
}

RegistryHive::~RegistryHive()
{
    std::lock_guard lock(m_mutex);
    try {
        if (m_dirty) {
            saveLocked();
        }
    } catch (...) {
    }
}

void RegistryHive::load()
{
    auto refuse = [this](std::string reason) {
        m_report.unreadable = true;
        m_report.reason = std::move(reason);
        m_setAsidePending = true;
    };
    // Non-blocking, so a FIFO at the path cannot hang the start-up; it is refused below.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) {
            m_report.fileFound = true;
            refuse(std::strerror(errno));
        }
        return;
    }
    m_report.fileFound = true;
    FileText file = readFileText(fd);
    ::close(fd);
    if (!file.readable) {
        refuse(std::move(file.reason));
        return;
    }
    const RegParseResult parsed = takeTextLocked(std::move(file.text));
    m_report.unreadable = !parsed.isRegFile;
    m_report.badLines = parsed.badLines;
    m_report.firstBadLine = parsed.firstBadLine;
    m_report.reason = parsed.reason;
}

// The file's text becomes the hive's base: the tree is what of it parses, with this hive's unsaved
// changes on top; a damaged text is kept to be set aside before the file is replaced.
RegParseResult RegistryHive::takeTextLocked(std::string text)
{
    auto root = std::make_unique<RegKey>();
    const RegParseResult parsed = ParseRegText(text, *root);
    if (!parsed.isRegFile) {
        root = std::make_unique<RegKey>(); // nothing of a foreign file is taken
    }
    for (const RegChange& change : m_unsaved) {
        ApplyRegChange(*root, change);
    }
    m_root = std::move(root);
    m_setAsidePending = !parsed.isRegFile || parsed.badLines > 0;
    m_badBytesKept = m_setAsidePending;
    m_badBytes = m_setAsidePending ? text : std::string();
    m_diskText = std::move(text);
    return parsed;
}

RegistryLoadReport RegistryHive::loadReport() const
{
    std::lock_guard lock(m_mutex);
    return m_report;
}

bool RegistryHive::keyExists(std::string_view path) const
{
    std::lock_guard lock(m_mutex);
    return FindRegKey(*m_root, path) != nullptr;
}

RegApplied RegistryHive::apply(RegChange change)
{
    std::lock_guard lock(m_mutex);
    const RegApplied applied = ApplyRegChange(*m_root, change);
    if (applied == RegApplied::Changed) {
        m_unsaved.push_back(std::move(change));
        changedLocked();
    }
    return applied;
}

bool RegistryHive::createKey(std::string_view path)
{
    return apply(RegChange { RegChange::Kind::CreateKey, std::string(path), {}, {} }) != RegApplied::Refused;
}

bool RegistryHive::deleteKey(std::string_view path)
{
    return apply(RegChange { RegChange::Kind::DeleteKey, std::string(path), {}, {} }) == RegApplied::Changed;
}

std::vector<std::string> RegistryHive::subkeyNames(std::string_view path) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    if (const RegKey* key = FindRegKey(*m_root, path)) {
        for (const auto& [folded, sub] : key->subkeys) {
            names.push_back(sub->name);
        }
    }
    return names;
}

std::vector<std::string> RegistryHive::valueNames(std::string_view path) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    if (const RegKey* key = FindRegKey(*m_root, path)) {
        for (const RegKey::Value& v : key->values) {
            names.push_back(v.name);
        }
    }
    return names;
}

bool RegistryHive::valueExists(std::string_view path, std::string_view name) const
{
    return readValue(path, name).has_value();
}

std::optional<RegValue> RegistryHive::readValue(std::string_view path, std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    RegKey* key = FindRegKey(*m_root, path);
    if (!key || !IsValidRegName(name)) {
        return std::nullopt;
    }
    if (const RegKey::Value* v = key->findValue(ToLowerUtf8(name))) {
        return v->value;
    }
    return std::nullopt;
}

bool RegistryHive::writeValue(std::string_view path, std::string_view name, const RegValue& value)
{
    return apply(RegChange { RegChange::Kind::WriteValue, std::string(path), std::string(name), value })
        != RegApplied::Refused;
}

bool RegistryHive::deleteValue(std::string_view path, std::string_view name)
{
    return apply(RegChange { RegChange::Kind::DeleteValue, std::string(path), std::string(name), {} })
        == RegApplied::Changed;
}

bool RegistryHive::flush()
{
    std::lock_guard lock(m_mutex);
    return !m_dirty || saveLocked();
}

bool RegistryHive::dirty() const
{
    std::lock_guard lock(m_mutex);
    return m_dirty;
}

int RegistryHive::lastSaveError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastSaveError;
}

void RegistryHive::changedLocked()
{
    m_dirty = true;
    if (m_batchDepth == 0) {
        saveLocked();
    }
}

bool RegistryHive::saveLocked()
{
    errno = 0;
    if (!writeLocked(followLinks(m_path))) {
        m_lastSaveError = errno != 0 ? errno : EIO;
        return false;
    }
    m_dirty = false;
    m_lastSaveError = 0;
    return true;
}

bool RegistryHive::writeLocked(const std::string& target)
{
    if (!makeFolders(folderOf(target))) {
        return false;
    }
    const FileLock lock(target);
    if (!lock.held()) {
        return false;
    }
    FileText file = readFileText(lock.fd());
    if (!file.readable) {
        // What stands there now cannot be read: it is moved aside whole, as at loading.
        m_setAsidePending = true;
        m_badBytesKept = false;
        std::string().swap(m_badBytes);
    } else if (file.text != m_diskText) {
        takeTextLocked(std::move(file.text)); // another writer's file, with our changes on top
    }
    if (m_setAsidePending && !setAsideLocked(target)) {
        return false;
    }
    std::string text = FormatRegText(*m_root);
    if (!replaceFile(target, text)) {
        return false;
    }
    m_diskText = std::move(text);
    m_unsaved.clear();
    return true;
}

// Keeps what could not be loaded before the file is replaced: the bytes that were read, or the
// file itself when it could not be read. Never overwrites an earlier set-aside file.
bool RegistryHive::setAsideLocked(const std::string& target)
{
    for (int n = 0; n < kMaxSetAsideNames; ++n) {
        const std::string badPath = target + ".bad" + (n == 0 ? std::string() : "." + std::to_string(n));
        if (m_badBytesKept) {
            if (!writeNewFile(badPath, m_badBytes)) {
                if (errno == EEXIST) {
                    continue;
                }
                return false;
            }
        } else {
            struct stat st = {};
            if (::lstat(target.c_str(), &st) != 0) {
                if (errno != ENOENT) {
                    return false;
                }
                m_setAsidePending = false; // gone: nothing left to keep
                return true;
            }
            if (!S_ISREG(st.st_mode)) {
                errno = EISDIR; // never move what is not a plain file
                return false;
            }
            if (::access(badPath.c_str(), F_OK) == 0) {
                continue;
            }
            if (::rename(target.c_str(), badPath.c_str()) != 0) {
                return false;
            }
        }
        syncFolder(folderOf(target));
        m_report.setAsidePath = badPath;
        m_setAsidePending = false;
        m_badBytesKept = false;
        std::string().swap(m_badBytes);
        return true;
    }
    errno = EEXIST;
    return false;
}

RegistryHive::Batch::Batch(RegistryHive& hive)
    : m_hive(hive)
{
    std::lock_guard lock(m_hive.m_mutex);
    ++m_hive.m_batchDepth;
}

RegistryHive::Batch::~Batch()
{
    std::lock_guard lock(m_hive.m_mutex);
    if (--m_hive.m_batchDepth == 0 && m_hive.m_dirty) {
        try {
            m_hive.saveLocked();
        } catch (...) {
        }
    }
}

std::string DefaultRegistryPath()
{
    if (const char* explicitPath = std::getenv("HOLTER_REGISTRY"); explicitPath && *explicitPath) {
        return explicitPath;
    }
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw && pw->pw_dir ? pw->pw_dir : nullptr;
        }
        config = home ? std::string(home) + "/.config" : std::string(".config");
    }
    return config + "/qorvantis/registry.reg";
}

RegistryHive& ProcessRegistry()
{
    static RegistryHive* const hive = [] {
        auto* created = new RegistryHive(DefaultRegistryPath());
        std::atexit([] { ProcessRegistry().flush(); });
        return created;
    }();
    return *hive;
}

} // namespace core
