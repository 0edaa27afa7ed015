#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/registry.h"

// The tree of the settings hive and its text form, the ".reg" export syntax of the Windows
// registry editor. Only RegistryHive uses it, under its lock; nothing here locks.
//
// Text form:
//   Windows Registry Editor Version 5.00           first non-blank line (a UTF-8 BOM may precede)
//   [HKEY_CURRENT_USER\a\b]                        a key; every value line below belongs to it
//   "name"=dword:0000000a                          REG_DWORD of 4 bytes
//   "name"="text"                                  REG_SZ; \\ and \" are the only escapes
//   @="text"                                       the key's default value (empty name)
//   "name"=hex:01,02                               REG_BINARY
//   "name"=hex(2):25,00,...,00,00                  REG_EXPAND_SZ as UTF-16LE with its terminator
//   "name"=hex(1):...                              REG_SZ that the quoted form cannot carry
//   "name"=hex(N):...                              any other type N (hex), raw bytes
//   ; comment
// A line ending in a backslash continues on the next one. Text is UTF-8; lines end in LF or CRLF.
namespace core {

struct RegKey
{
    struct Value
    {
        std::string name; // as first written
        std::string folded; // lower case, for look-ups
        RegValue value;
    };

    std::string name;
    std::map<std::string, std::unique_ptr<RegKey>> subkeys; // by folded name
    std::vector<Value> values; // in creation order

    Value* findValue(std::string_view folded);
    // Replaces a value of the same folded name (keeping its spelling) or appends a new one.
    void setValue(std::string_view valueName, std::string folded, RegValue value);
    // The subkey of that name, created when missing.
    RegKey& child(std::string_view childName);
};

// One change made through the hive. The hive keeps its unsaved changes so that it can apply
// them again on top of a file that another process rewrote in the meantime.
struct RegChange
{
    enum class Kind
    {
        CreateKey, // with its missing parents
        DeleteKey, // with its values and subkeys; never the root
        WriteValue,
        DeleteValue,
    };
    Kind kind = Kind::CreateKey;
    std::string path;
    std::string name; // of the value
    RegValue value; // written by WriteValue
};

enum class RegApplied
{
    Refused, // an invalid path or name, the root to delete, a value for a missing key
    Unchanged, // valid, but the tree already was as asked (nothing to create, write or delete)
    Changed,
};

RegApplied ApplyRegChange(RegKey& root, const RegChange& change);

// A key or value name the text form carries unchanged: well-formed UTF-8, no control character.
bool IsValidRegName(std::string_view name);

// The components of a hive path (see RegistryHive): empty for the root, nullopt when invalid.
std::optional<std::vector<std::string_view>> SplitRegPath(std::string_view path);
RegKey* FindRegKey(RegKey& root, std::string_view path);

struct RegParseResult
{
    bool isRegFile = false; // false: neither a header nor any entry; nothing was added
    int badLines = 0;
    int firstBadLine = 0; // 1-based, 0 when none
    std::string reason; // why the first bad line (or the whole text) was refused
};

// Adds every key and value of the text that parses to the tree; a line that does not parse is
// counted and skipped. Only the forms the writer produces are taken: a dword of exactly 8 hex
// digits, bytes of exactly 2, and a last line that ends in its newline (a file cut short is
// damaged, not shorter). A damaged header line loses only itself. After a line that is neither
// a key nor a value (a damaged key line) no value is taken until the next valid key line, so
// nothing lands in the key before it. Never reads past the text, whatever it holds.
RegParseResult ParseRegText(std::string_view text, RegKey& root);

// The text form of the tree: every key but a root without values gets its section, subkeys in
// folded-name order, values in creation order, long hex lists wrapped under 80 columns.
std::string FormatRegText(const RegKey& root);

} // namespace core
