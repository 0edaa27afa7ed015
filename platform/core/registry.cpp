/*
 * Keeps a tree of keys and values in memory and mirrors it to one text file. The constructor loads
 * the file; lookups answer from the tree, and a change marks it dirty and rewrites the whole file
 * at once, unless a Batch is open, in which case the last one to close saves. If loading failed or
 * met bad lines, the old content is set aside before the first save replaces it. One mutex guards
 * the tree, the flags and the batch depth, and the methods ending in Locked expect it to be held.
 */
#include "platform/core/registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/codepage.h"
#include "platform/core/regfile.h"

namespace core {

namespace {

// A settings file is a few kilobytes; anything this large is not ours.
constexpr off_t kMaxFileSize = 64 * 1024 * 1024;
// Bounds the names .bad, .bad.1 up to .bad.99; when all are taken, saving fails rather than
// overwrite one.
constexpr int kMaxSetAsideNames = 100;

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
    // "/a/b.reg" gives "/a", "/b.reg" gives "/" and a bare name gives the current folder, so the
    // result is never empty.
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
    // Makes each parent before its child: /a/b/c goes through /a, /a/b and /a/b/c. The search
    // starts at 1 so that the leading slash yields no empty name; a folder that appears meanwhile
    // counts as made.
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
    // Syncing the folder puts the new directory entry on disk, not just the file's data. A failure
    // here is not reported: the file is already in place.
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
    // Taken before close and unlink, which may change errno; setAsideLocked tells EEXIST from
    // other failures.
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
    // Next to the target, because rename cannot cross file systems. mkostemp fills in the X's in
    // place and creates the file for its owner only.
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Synced before the rename; otherwise a crash could leave the final name on a file whose data
    // never reached the disk.
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int err = errno;
    // A late write error can surface at close; it counts only if nothing failed earlier, so the
    // first error is kept.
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

} // namespace

// ---- RegValue -----------------------------------------------------------------------------------

RegValue RegValue::Dword(uint32_t v)
{
    // Low byte first on every machine: 0x12345678 is stored as 78 56 34 12.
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
    // A last try for changes an earlier save failed to write; an exception leaving a destructor
    // would end the program.
    try {
        if (m_dirty) {
            saveLocked();
        }
    } catch (...) {
    }
}

void RegistryHive::load()
{
    // Used when no content was taken: the tree stays empty and no bytes are kept, so
    // setAsideLocked will move the file itself.
    auto refuse = [this](std::string reason) {
        m_report.unreadable = true;
        m_report.reason = std::move(reason);
        m_setAsidePending = true;
    };
    // Non-blocking, so a FIFO at the path cannot hang the start-up; it is refused below.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is an ordinary first start: an empty tree, with nothing to report or set
        // aside.
        if (errno != ENOENT) {
            m_report.fileFound = true;
            refuse(std::strerror(errno));
        }
        return;
    }
    m_report.fileFound = true;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        ::close(fd);
        refuse(S_ISREG(st.st_mode) ? "file too large" : "not a regular file");
        return;
    }
    std::string text;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 || text.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxFileSize)) {
            const std::string why = n < 0 ? std::strerror(errno) : "file too large";
            ::close(fd);
            refuse(why);
            return;
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);

    const RegParseResult parsed = ParseRegText(text, *m_root);
    if (!parsed.isRegFile) {
        m_root = std::make_unique<RegKey>(); // nothing of a foreign file is taken
        m_report.unreadable = true;
    }
    m_report.badLines = parsed.badLines;
    m_report.firstBadLine = parsed.firstBadLine;
    m_report.reason = parsed.reason;
    // With a few bad lines the good ones stay in use, but the next save writes only the tree, so
    // the original bytes are kept for setAsideLocked.
    if (!parsed.isRegFile || parsed.badLines > 0) {
        m_setAsidePending = true;
        m_badBytes = std::move(text);
        m_badBytesKept = true;
    }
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

bool RegistryHive::createKey(std::string_view path)
{
    std::lock_guard lock(m_mutex);
    const auto parts = SplitRegPath(path);
    if (!parts) {
        return false;
    }
    RegKey* key = m_root.get();
    bool created = false;
    for (const std::string_view part : *parts) {
        // Tested before child() is called, since that adds a missing key.
        created = created || !key->subkeys.contains(ToLowerUtf8(part));
        key = &key->child(part);
    }
    if (created) {
        changedLocked();
    }
    // True means the key is in the tree; whether it reached the disk is told by dirty and
    // lastSaveError.
    return true;
}

bool RegistryHive::deleteKey(std::string_view path)
{
    std::lock_guard lock(m_mutex);
    const auto parts = SplitRegPath(path);
    if (!parts || parts->empty()) {
        return false;
    }
    RegKey* parent = m_root.get();
    for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
        const auto it = parent->subkeys.find(ToLowerUtf8((*parts)[i]));
        if (it == parent->subkeys.end()) {
            return false;
        }
        parent = it->second.get();
    }
    if (parent->subkeys.erase(ToLowerUtf8(parts->back())) == 0) {
        return false;
    }
    changedLocked();
    return true;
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
    std::lock_guard lock(m_mutex);
    RegKey* key = FindRegKey(*m_root, path);
    if (!key || !IsValidRegName(name)) {
        return false;
    }
    std::string folded = ToLowerUtf8(name);
    if (const RegKey::Value* existing = key->findValue(folded); existing && existing->value == value) {
        return true; // unchanged: no rewrite
    }
    key->setValue(name, std::move(folded), value);
    changedLocked();
    return true;
}

bool RegistryHive::deleteValue(std::string_view path, std::string_view name)
{
    std::lock_guard lock(m_mutex);
    RegKey* key = FindRegKey(*m_root, path);
    if (!key || !IsValidRegName(name)) {
        return false;
    }
    const std::string folded = ToLowerUtf8(name);
    const auto it = std::find_if(
        key->values.begin(), key->values.end(), [&](const RegKey::Value& v) { return v.folded == folded; });
    if (it == key->values.end()) {
        return false;
    }
    key->values.erase(it);
    changedLocked();
    return true;
}

bool RegistryHive::flush()
{
    std::lock_guard lock(m_mutex);
    // Saves even inside an open Batch, and retries a change whose own save failed.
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
        // A failed save leaves m_dirty set, so the next change, the end of a batch or flush tries
        // again.
        saveLocked();
    }
}

bool RegistryHive::saveLocked()
{
    // Must come before replaceFile, which overwrites what could not be loaded. If it fails, the
    // file is left as it is and the tree stays dirty.
    if (m_setAsidePending && !setAsideLocked()) {
        m_lastSaveError = errno != 0 ? errno : EIO;
        return false;
    }
    if (!replaceFile(m_path, FormatRegText(*m_root))) {
        m_lastSaveError = errno != 0 ? errno : EIO;
        return false;
    }
    m_dirty = false;
    m_lastSaveError = 0;
    return true;
}

// Keeps what could not be loaded before the file is replaced: the bytes that were read, or the
// file itself when it could not be read. Never overwrites an earlier set-aside file.
bool RegistryHive::setAsideLocked()
{
    for (int n = 0; n < kMaxSetAsideNames; ++n) {
        const std::string badPath = m_path + ".bad" + (n == 0 ? std::string() : "." + std::to_string(n));
        // Kept bytes are written out as a copy and the original stays until the save replaces it;
        // without them the file itself is renamed.
        if (m_badBytesKept) {
            if (!writeNewFile(badPath, m_badBytes)) {
                if (errno == EEXIST) {
                    continue;
                }
                return false;
            }
        } else {
            struct stat st = {};
            // lstat looks at a symbolic link itself, so a link fails the plain-file test below
            // instead of being moved.
            if (::lstat(m_path.c_str(), &st) != 0) {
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
            // rename would silently replace an existing target, so a taken name is passed over
            // first.
            if (::access(badPath.c_str(), F_OK) == 0) {
                continue;
            }
            if (::rename(m_path.c_str(), badPath.c_str()) != 0) {
                return false;
            }
        }
        syncFolder(folderOf(m_path));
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
    // Held only for the count, not for the life of the batch, so other threads can still make
    // changes; their saves wait too.
    std::lock_guard lock(m_hive.m_mutex);
    ++m_hive.m_batchDepth;
}

RegistryHive::Batch::~Batch()
{
    std::lock_guard lock(m_hive.m_mutex);
    // Nested batches share the counter: going from 2 to 1 writes nothing, from 1 to 0 writes once,
    // and only if something is unsaved.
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
    // A relative value is passed over, as the XDG rules ask.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            // Without a usable HOME the user database supplies the folder; if that fails too,
            // .config under the current folder is used.
            const passwd* pw = ::getpwuid(::getuid());
            home = pw && pw->pw_dir ? pw->pw_dir : nullptr;
        }
        config = home ? std::string(home) + "/.config" : std::string(".config");
    }
    return config + "/qorvantis/registry.reg";
}

RegistryHive& ProcessRegistry()
{
    // Never deleted, so code running during exit can still use it. The destructor's save therefore
    // never runs, and the atexit call flushes instead. The handler runs after the initialisation,
    // so its call to ProcessRegistry finds the finished hive.
    static RegistryHive* const hive = [] {
        auto* created = new RegistryHive(DefaultRegistryPath());
        std::atexit([] { ProcessRegistry().flush(); });
        return created;
    }();
    return *hive;
}

} // namespace core
