#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The tree and its text form (core/regfile.h).
struct RegKey;
struct RegChange;
struct RegParseResult;
enum class RegApplied;

// The settings hive of the current user: a tree of keys below HKEY_CURRENT_USER holding typed
// values, kept in one text file in the ".reg" export syntax of the Windows registry editor.
//
// Paths are relative to HKEY_CURRENT_USER and backslash-separated ("Software\Qorvantis"); one
// leading and one trailing backslash are ignored, so "" and "\" name HKEY_CURRENT_USER itself.
// A path with an empty component ("a\\b"), invalid UTF-8 or a control character is refused.
// Key and value names compare case-insensitively (letter case as ToLowerUtf8 of the codec maps
// it: ASCII and Cyrillic) and keep the spelling of their creation. The empty value name is the
// key's default value.
//
// Every operation takes the hive's lock, so one hive may be used from several threads. Several
// processes may share one file: each rewrite holds an exclusive lock on the file, reads it again
// when another writer replaced it since this hive last read or wrote it, and applies this hive's
// own unsaved changes on top, so changes to different values all survive (of two writes of one
// value the later rewrite wins; a value written into a key that the other writer deleted goes
// with the key). Reads answer from the file as this hive last read or wrote it.
// A file that is a symbolic link is read and rewritten through the link; the link stays.

using RegType = uint32_t;
inline constexpr RegType REG_NONE = 0;
inline constexpr RegType REG_SZ = 1;
inline constexpr RegType REG_EXPAND_SZ = 2;
inline constexpr RegType REG_BINARY = 3;
inline constexpr RegType REG_DWORD = 4; // 4 bytes, little-endian

// A stored value. REG_SZ and REG_EXPAND_SZ hold UTF-8 text without a terminating zero (stored
// as written: the text may contain zero bytes or bytes that are not UTF-8, and reads back the
// same); every other type holds its raw bytes.
struct RegValue
{
    RegType type = REG_NONE;
    std::vector<uint8_t> data;

    static RegValue Dword(uint32_t v);
    static RegValue String(std::string_view text, RegType type = REG_SZ);
    static RegValue Binary(std::span<const uint8_t> bytes, RegType type = REG_BINARY);

    bool operator==(const RegValue&) const = default;
};

// What loading the file found. A damaged or unreadable file is set aside as "<file>.bad"
// (".bad.1", ".bad.2", ... when that name is taken; beside the target of a link) before the hive
// first rewrites it.
struct RegistryLoadReport
{
    bool fileFound = false; // the file existed
    bool unreadable = false; // could not be read at all or is not a ".reg" file: nothing loaded
    int badLines = 0; // lines that did not parse; every other entry was loaded
    int firstBadLine = 0; // 1-based line number of the first of them, 0 when none
    std::string reason; // why the file or its first bad line was refused (for the log)
    std::string setAsidePath; // where the damaged file was put, once it has been set aside
};

class RegistryHive
{
public:
    // Loads the file (a missing file is an empty hive). Nothing is written until the first change.
    explicit RegistryHive(std::string filePath);
    // Saves pending changes; never throws.
    ~RegistryHive();
    RegistryHive(const RegistryHive&) = delete;
    RegistryHive& operator=(const RegistryHive&) = delete;

    const std::string& filePath() const { return m_path; }
    RegistryLoadReport loadReport() const;

    bool keyExists(std::string_view path) const;
    // Creates the key and any missing parents; true when the key exists afterwards.
    bool createKey(std::string_view path);
    // Deletes the key with its values and subkeys; false when it did not exist. The root
    // (HKEY_CURRENT_USER) cannot be deleted.
    bool deleteKey(std::string_view path);
    // Names as spelled at creation; subkeys in case-insensitive order, values in creation order.
    // Empty when the key does not exist.
    std::vector<std::string> subkeyNames(std::string_view path) const;
    std::vector<std::string> valueNames(std::string_view path) const;

    bool valueExists(std::string_view path, std::string_view name) const;
    std::optional<RegValue> readValue(std::string_view path, std::string_view name) const;
    // Writes into an existing key, replacing a value of the same name whatever its type (the
    // stored name keeps its first spelling). False when the key does not exist or the name is
    // invalid (bad UTF-8, control characters).
    bool writeValue(std::string_view path, std::string_view name, const RegValue& value);
    // False when there was no such value.
    bool deleteValue(std::string_view path, std::string_view name);

    // Persistence. Every change rewrites the file at once (temp file in the same folder, fsync,
    // rename) unless a Batch is alive, in which case the rewrite happens when the last Batch
    // ends. The results of the operations above say whether the hive changed; a change that
    // could not be saved stays in memory, dirty() and lastSaveError() tell, and the next
    // rewrite (the next change, flush(), the end of a batch, exit) saves it. A process killed
    // during a rewrite leaves the old file or the new one, never a mix.
    bool flush(); // saves when there are unsaved changes; true when nothing is left unsaved
    bool dirty() const; // there are unsaved changes
    int lastSaveError() const; // errno of the last failed save, 0 after a successful one

    // Defers the rewrites of every change made while it lives (by any thread) to its end.
    class Batch
    {
    public:
        explicit Batch(RegistryHive& hive);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        RegistryHive& m_hive;
    };

private:
    RegApplied apply(RegChange change);
    void changedLocked();
    bool saveLocked();
    bool writeLocked(const std::string& target);
    RegParseResult takeTextLocked(std::string text);
    bool setAsideLocked(const std::string& target);
    void load();

    std::string m_path;
    mutable std::mutex m_mutex;
    std::unique_ptr<RegKey> m_root;
    std::vector<RegChange> m_unsaved; // this hive's changes since its last rewrite, in order
    std::string m_diskText; // the file as this hive last read or wrote it
    RegistryLoadReport m_report;
    std::string m_badBytes; // the damaged file's bytes, kept until they are set aside
    bool m_badBytesKept = false;
    bool m_setAsidePending = false;
    bool m_dirty = false;
    int m_batchDepth = 0;
    int m_lastSaveError = 0;
};

// The file the process-wide hive uses: $HOLTER_REGISTRY when set and not empty, else
// $XDG_CONFIG_HOME/qorvantis/registry.reg ($XDG_CONFIG_HOME defaulting to ~/.config).
std::string DefaultRegistryPath();

// The process-wide hive over DefaultRegistryPath(), created on first use and saved at exit.
// It lives in this shared library, so the program and the recorder library share it. It is
// never destroyed, so a thread still reading at exit finds it alive.
RegistryHive& ProcessRegistry();

} // namespace core
