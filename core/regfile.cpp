/*
 * Keeps a registry-like tree of keys and values and converts it to and from registry editor text.
 * FormatRegText walks the tree through appendKey and appendValue; ParseRegText reads lines,
 * remembers the key of the last key line and puts the values that follow into it, skipping and
 * counting bad lines instead of giving up. ApplyRegChange makes single edits on the same tree.
 * Lookups go by the lower-cased name, while the first spelling is kept for output. Writer and
 * reader must change together, since each value form written here has its branch in
 * parseValueLine.
 */
#include "core/regfile.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/bytes.h"
#include "core/codepage.h"

namespace core {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRootName = "HKEY_CURRENT_USER";
// Measured without the closing backslash. A continuation line holds two spaces and at most 25
// bytes of three characters each, 2 + 75 = 77.
constexpr std::size_t kHexLineWidth = 77;

bool hasControlChar(std::string_view s)
{
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            return true;
        }
    }
    return false;
}

// ---- UTF-16 forms of strings --------------------------------------------------------------------
// Strings that the quoted form cannot carry are stored as UTF-16LE like the registry editor
// writes them. A byte that is not part of well-formed UTF-8 is carried as the lone surrogate
// U+DC80 + byte, so every byte string reads back exactly as written.

void appendUnit(std::vector<uint8_t>& out, uint32_t unit)
{
    out.push_back(static_cast<uint8_t>(unit & 0xFF));
    out.push_back(static_cast<uint8_t>(unit >> 8));
}

std::vector<uint8_t> toUtf16Le(std::string_view text)
{
    std::vector<uint8_t> out;
    out.reserve(text.size() * 2 + 2);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t cp = DecodeUtf8Char(text, pos);
        // A real U+FFFD takes three bytes in UTF-8, so a replacement that used up a single byte
        // marks a malformed one. Byte 0xFF becomes the unit DCFF, which fromUtf16Le turns back
        // into 0xFF.
        if (cp == kReplacementChar && pos - start == 1) {
            appendUnit(out, 0xDC00 + static_cast<unsigned char>(text[start]));
        } else if (cp >= 0x10000) {
            // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves v = 0xF600, giving D83D
            // and DE00.
            const uint32_t v = cp - 0x10000;
            appendUnit(out, 0xD800 + (v >> 10));
            appendUnit(out, 0xDC00 + (v & 0x3FF));
        } else {
            appendUnit(out, cp);
        }
    }
    appendUnit(out, 0); // the terminator the registry editor writes
    return out;
}

// nullopt when the byte count is odd.
std::optional<std::string> fromUtf16Le(std::span<const uint8_t> bytes)
{
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<uint32_t> units;
    units.reserve(bytes.size() / 2);
    ByteReader in(bytes);
    while (in.remaining() >= 2) {
        units.push_back(in.u16("UTF-16 unit"));
    }
    std::size_t count = units.size();
    if (count > 0 && units[count - 1] == 0) {
        --count; // one terminator; zeros before it are part of the text
    }
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t u = units[i];
        // The pair test has to come first, because the second half of a pair may itself lie in
        // DC80 to DCFF: U+10080 is D800 DC80, and its second unit taken alone would read as the
        // raw byte 0x80.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out.push_back(static_cast<char>(u - 0xDC00));
        } else {
            AppendUtf8(out, u); // a lone surrogate becomes U+FFFD
        }
    }
    return out;
}

// ---- Writing the file ---------------------------------------------------------------------------

constexpr char kHexDigits[] = "0123456789abcdef";

// Escapes backslash and quote, the two characters parseQuoted unescapes, so C:\a is written as
// "C:\\a". Control characters pass through unchanged, so the caller has to rule out a newline,
// which would split the entry over two lines.
void appendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
}

// "name"=hex(N):01,02,... wrapped like the registry editor wraps it: a line ends after a comma
// with a backslash and the next one starts with two spaces.
void appendHexLine(std::string& out, std::string line, std::span<const uint8_t> bytes)
{
    bool lineHasBytes = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t pieceSize = i + 1 < bytes.size() ? 3 : 2;
        // The flag keeps a long value name from causing a break before its first byte; that byte
        // stays on the name's line whatever its length. The last byte has no comma and so needs
        // two characters, not three.
        if (lineHasBytes && line.size() + pieceSize > kHexLineWidth) {
            out += line;
            out += "\\\n";
            line = "  ";
        }
        line += kHexDigits[bytes[i] >> 4];
        line += kHexDigits[bytes[i] & 0xF];
        if (i + 1 < bytes.size()) {
            line += ',';
        }
        lineHasBytes = true;
    }
    out += line;
    out += '\n';
}

void appendValue(std::string& out, const RegKey::Value& v)
{
    std::string line;
    if (v.name.empty()) {
        line = "@";
    } else {
        appendQuoted(line, v.name);
    }
    line += '=';
    const std::vector<uint8_t>& data = v.value.data;
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    switch (v.value.type) {
    case REG_SZ:
        // The quoted form must survive as one UTF-8 line, as ParseRegText refuses value lines that
        // are not UTF-8. Text with a malformed byte or a control character such as a newline
        // therefore goes out as hex(1).
        if (IsValidUtf8(text) && !hasControlChar(text)) {
            appendQuoted(line, text);
            out += line;
            out += '\n';
        } else {
            appendHexLine(out, line + "hex(1):", toUtf16Le(text));
        }
        return;
    case REG_EXPAND_SZ:
        // Quoted text carries no type of its own, so this type needs the hex form even for plain
        // text.
        appendHexLine(out, line + "hex(2):", toUtf16Le(text));
        return;
    case REG_BINARY:
        appendHexLine(out, line + "hex:", data);
        return;
    case REG_DWORD:
        if (data.size() == 4) {
            char digits[16];
            const uint32_t n = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
            std::snprintf(digits, sizeof digits, "%08x", n);
            out += line + "dword:" + digits + '\n';
            return;
        }
        break;
    default:
        break;
    }
    char prefix[24];
    // Other types, and a dword that is not four bytes long, keep their raw bytes with the type
    // number in hexadecimal, so nothing is lost when the data does not match its type.
    std::snprintf(prefix, sizeof prefix, "hex(%x):", v.value.type);
    appendHexLine(out, line + prefix, data);
}

void appendKey(std::string& out, const RegKey& key, const std::string& path, bool isRoot)
{
    // Every key gets its section, so keys without values survive; the root only when it has values.
    if (!isRoot || !key.values.empty()) {
        out += '[';
        out += kRootName;
        out += path;
        out += "]\n";
        for (const RegKey::Value& v : key.values) {
            appendValue(out, v);
        }
        out += '\n';
    }
    for (const auto& [folded, sub] : key.subkeys) {
        appendKey(out, *sub, path + '\\' + sub->name, false);
    }
}

// ---- Reading the file ---------------------------------------------------------------------------

std::string_view trimLeft(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    return s;
}

std::string_view trimRight(std::string_view s)
{
    // Dropping the carriage return here lets files with CRLF line ends parse, and leaves a
    // continuation backslash as the last character, where ParseRegText looks for it.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// minDigits to maxDigits hex digits, the whole of s.
std::optional<uint32_t> parseHexNumber(std::string_view s, std::size_t minDigits, std::size_t maxDigits)
{
    if (s.size() < minDigits || s.size() > maxDigits) {
        return std::nullopt;
    }
    uint32_t n = 0;
    for (const char c : s) {
        const int d = hexDigit(c);
        if (d < 0) {
            return std::nullopt;
        }
        n = (n << 4) | static_cast<uint32_t>(d);
    }
    return n;
}

// "01,02,ff"; an empty list is no bytes.
std::optional<std::vector<uint8_t>> parseHexList(std::string_view s)
{
    std::vector<uint8_t> bytes;
    s = trimRight(trimLeft(s));
    if (s.empty()) {
        return bytes;
    }
    bytes.reserve(s.size() / 3 + 1);
    while (true) {
        const std::size_t comma = s.find(',');
        // Exactly two digits per item, so an empty item fails: "01,,02" and a trailing comma are
        // refused. Without a comma, substr with npos takes the whole rest as the last item.
        const auto n = parseHexNumber(trimRight(trimLeft(s.substr(0, comma))), 2, 2);
        if (!n) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<uint8_t>(*n));
        if (comma == std::string_view::npos) {
            return bytes;
        }
        s.remove_prefix(comma + 1);
    }
}

// A quoted text starting at s[pos] == '"'; only \\ and \" are escapes.
std::optional<std::string> parseQuoted(std::string_view s, std::size_t& pos)
{
    std::string out;
    for (std::size_t i = pos + 1; i < s.size(); ++i) {
        if (s[i] == '"') {
            pos = i + 1;
            return out;
        }
        if (s[i] == '\\') {
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
                return std::nullopt;
            }
            ++i;
        }
        out += s[i];
    }
    return std::nullopt;
}

struct ParsedValue
{
    std::string name;
    RegValue value;
};

std::optional<ParsedValue> parseValueLine(std::string_view line, std::string& reason)
{
    ParsedValue result;
    std::size_t pos = 0;
    if (line[0] == '@') {
        pos = 1;
    } else {
        auto name = parseQuoted(line, pos);
        if (!name || name->empty() || !IsValidRegName(*name)) {
            reason = "bad value name";
            return std::nullopt;
        }
        result.name = std::move(*name);
    }
    std::string_view rest = trimLeft(line.substr(pos));
    if (rest.empty() || rest[0] != '=') {
        reason = "no '=' after the value name";
        return std::nullopt;
    }
    rest = trimLeft(rest.substr(1));
    if (!rest.empty() && rest[0] == '"') {
        std::size_t end = 0;
        auto text = parseQuoted(rest, end);
        if (!text || !trimLeft(rest.substr(end)).empty()) {
            reason = "bad quoted string";
            return std::nullopt;
        }
        result.value = RegValue::String(*text);
        return result;
    }
    if (rest.starts_with("dword:")) {
        const auto n = parseHexNumber(rest.substr(6), 8, 8);
        if (!n) {
            reason = "bad dword";
            return std::nullopt;
        }
        result.value = RegValue::Dword(*n);
        return result;
    }
    RegType type = REG_BINARY;
    if (rest.starts_with("hex:")) {
        rest.remove_prefix(4);
    } else if (rest.starts_with("hex(")) {
        const std::size_t close = rest.find("):");
        const auto n = close == std::string_view::npos ? std::nullopt : parseHexNumber(rest.substr(4, close - 4), 1, 8);
        if (!n) {
            reason = "bad hex type";
            return std::nullopt;
        }
        type = *n;
        rest.remove_prefix(close + 2);
    } else {
        reason = "unknown value form";
        return std::nullopt;
    }
    auto bytes = parseHexList(rest);
    if (!bytes) {
        reason = "bad hex bytes";
        return std::nullopt;
    }
    // Both string types were written as UTF-16 and are turned back into text; other types keep the
    // list as it is, even when the type is REG_DWORD.
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        auto text = fromUtf16Le(*bytes);
        if (!text) {
            reason = "odd byte count in a UTF-16 string";
            return std::nullopt;
        }
        result.value = RegValue::String(*text, type);
    } else {
        result.value = RegValue::Binary(*bytes, type);
    }
    return result;
}

// A quoted name or '@' followed somewhere by '=': what is wrong in such a line is its value.
bool isValueLine(std::string_view line)
{
    return (line[0] == '"' || line[0] == '@') && line.find('=') != std::string_view::npos;
}

// "[HKEY_CURRENT_USER\a\b]": the key, created; nullptr when the line names no key of ours.
RegKey* parseKeyLine(RegKey& root, std::string_view line)
{
    if (line.size() < 2 || line.back() != ']') {
        return nullptr;
    }
    const std::string_view inner = line.substr(1, line.size() - 2);
    if (inner.size() < kRootName.size() || !EqualsNoCase(inner.substr(0, kRootName.size()), kRootName)) {
        return nullptr;
    }
    const std::string_view rest = inner.substr(kRootName.size());
    if (!rest.empty() && (rest[0] != '\\' || rest.size() == 1)) {
        return nullptr;
    }
    // SplitRegPath forgives one trailing backslash, a key line does not. The whole path is checked
    // before the first child() call, so a refused line leaves no new keys behind.
    const auto parts = SplitRegPath(rest);
    if (!parts || (!rest.empty() && rest.back() == '\\')) {
        return nullptr;
    }
    RegKey* key = &root;
    for (const std::string_view part : *parts) {
        key = &key->child(part);
    }
    return key;
}

} // namespace

// Expects the name already lower-cased by ToLowerUtf8, as a plain comparison is made. The result
// points into values; do not hold it across an insertion or an erase.
RegKey::Value* RegKey::findValue(std::string_view folded)
{
    for (Value& v : values) {
        if (v.folded == folded) {
            return &v;
        }
    }
    return nullptr;
}

void RegKey::setValue(std::string_view valueName, std::string folded, RegValue value)
{
    if (Value* existing = findValue(folded)) {
        // The stored spelling and position stay: writing PATH after Path changes the data of Path.
        existing->value = std::move(value);
    } else {
        values.push_back(Value { std::string(valueName), std::move(folded), std::move(value) });
    }
}

// Finds or creates. The first spelling becomes the name, and later ones in other case reach the
// same key. Keys are held through unique_ptr, so a reference to one stays good while siblings are
// added.
RegKey& RegKey::child(std::string_view childName)
{
    std::unique_ptr<RegKey>& slot = subkeys[ToLowerUtf8(childName)];
    if (!slot) {
        slot = std::make_unique<RegKey>();
        slot->name = std::string(childName);
    }
    return *slot;
}

// Makes one edit and tells whether the tree differs afterwards: Changed, Unchanged for an edit
// with nothing to do, Refused for a bad path or name, a missing key for a value, or deletion of
// the root. A refused change leaves the tree as it was.
RegApplied ApplyRegChange(RegKey& root, const RegChange& change)
{
    const auto parts = SplitRegPath(change.path);
    if (!parts) {
        return RegApplied::Refused;
    }
    if (change.kind == RegChange::Kind::CreateKey) {
        RegKey* key = &root;
        bool created = false;
        for (const std::string_view part : *parts) {
            // Has to be asked before child(), which creates the missing key. One missing part is
            // enough for Changed.
            created = created || !key->subkeys.contains(ToLowerUtf8(part));
            key = &key->child(part);
        }
        return created ? RegApplied::Changed : RegApplied::Unchanged;
    }
    if (change.kind == RegChange::Kind::DeleteKey) {
        if (parts->empty()) {
            return RegApplied::Refused;
        }
        RegKey* parent = &root;
        for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
            const auto it = parent->subkeys.find(ToLowerUtf8((*parts)[i]));
            if (it == parent->subkeys.end()) {
                return RegApplied::Unchanged;
            }
            parent = it->second.get();
        }
        // Erasing the entry frees the key with its whole subtree, so pointers into it are dead
        // afterwards.
        return parent->subkeys.erase(ToLowerUtf8(parts->back())) != 0 ? RegApplied::Changed : RegApplied::Unchanged;
    }
    // Values need an existing key: unlike CreateKey this does not make one, and deleting a value
    // from a missing key is refused, whereas DeleteKey on a missing path counts as unchanged.
    RegKey* key = FindRegKey(root, change.path);
    if (!key || !IsValidRegName(change.name)) {
        return RegApplied::Refused;
    }
    std::string folded = ToLowerUtf8(change.name);
    if (change.kind == RegChange::Kind::WriteValue) {
        if (const RegKey::Value* existing = key->findValue(folded); existing && existing->value == change.value) {
            return RegApplied::Unchanged;
        }
        key->setValue(change.name, std::move(folded), change.value);
        return RegApplied::Changed;
    }
    const auto it = std::find_if(
        key->values.begin(), key->values.end(), [&](const RegKey::Value& v) { return v.folded == folded; });
    if (it == key->values.end()) {
        return RegApplied::Unchanged;
    }
    key->values.erase(it);
    return RegApplied::Changed;
}

// Emptiness is left to the callers, because an empty name stands for the default value in a change
// but is wrong as a part of a path. Control characters are barred since they would break the
// line-based text.
bool IsValidRegName(std::string_view name)
{
    return IsValidUtf8(name) && !hasControlChar(name);
}

std::optional<std::vector<std::string_view>> SplitRegPath(std::string_view path)
{
    if (!path.empty() && path.front() == '\\') {
        path.remove_prefix(1);
    }
    if (!path.empty() && path.back() == '\\') {
        path.remove_suffix(1);
    }
    std::vector<std::string_view> parts;
    if (path.empty()) {
        return parts;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        const std::string_view part = path.substr(start, end == std::string_view::npos ? path.npos : end - start);
        if (part.empty() || !IsValidRegName(part)) {
            return std::nullopt;
        }
        parts.push_back(part);
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

RegKey* FindRegKey(RegKey& root, std::string_view path)
{
    const auto parts = SplitRegPath(path);
    if (!parts) {
        return nullptr;
    }
    RegKey* key = &root;
    for (const std::string_view part : *parts) {
        const auto it = key->subkeys.find(ToLowerUtf8(part));
        if (it == key->subkeys.end()) {
            return nullptr;
        }
        key = it->second.get();
    }
    return key;
}

std::string FormatRegText(const RegKey& root)
{
    std::string out(kHeader);
    out += "\n\n";
    // The text ends in a newline with or without keys, which ParseRegText needs to tell a complete
    // file from a cut one.
    appendKey(out, root, std::string(), true);
    return out;
}

// Merges into root, which is not emptied first: values present in both take the text's data.
// Damage costs the line it hits, or a key's values when its key line is lost, and the rest is
// still read.
RegParseResult ParseRegText(std::string_view text, RegKey& root)
{
    RegParseResult result;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::size_t pos = 0;
    int lineNo = 0;
    bool ended = true; // the last physical line read ended in its newline
    auto nextPhysical = [&]() {
        const std::size_t end = text.find('\n', pos);
        const std::string_view line = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
        ended = end != std::string_view::npos;
        pos = ended ? end + 1 : text.size();
        ++lineNo;
        return trimRight(line);
    };
    auto bad = [&](int line, std::string why) {
        if (result.badLines++ == 0) {
            result.firstBadLine = line;
            result.reason = std::move(why);
        }
    };

    bool headerPassed = false; // the header line, or the line in its place, is behind us
    bool headerFound = false;
    bool taken = false; // some key or value of the text is in the tree
    RegKey* current = nullptr;
    while (pos < text.size()) {
        const int startLine = lineNo + 1;
        std::string_view physical = nextPhysical();
        std::string joined;
        if (!physical.empty() && physical.back() == '\\') {
            joined = physical;
            // Joining "hex:01,\" and "  02" gives "hex:01,02". At the end of the text the
            // backslash stays, so such a hex list fails to parse.
            while (!joined.empty() && joined.back() == '\\' && pos < text.size()) {
                joined.pop_back();
                joined += trimLeft(nextPhysical());
            }
            physical = joined;
        }
        const std::string_view line = trimLeft(physical);
        if (line.empty() || line[0] == ';') {
            continue;
        }
        // A cut entry can look whole: hex:01,02,03 cut after 02 still parses as two bytes. So the
        // unterminated line is dropped even when it is complete.
        if (!ended) {
            bad(startLine, "the last line has no newline: the file was cut short");
            continue;
        }
        if (!headerPassed) {
            headerPassed = true;
            if (line == kHeader) {
                headerFound = true;
                continue;
            }
            // A crash leaves zeros or a damaged byte here; the entries below are still good.
            bad(startLine, "damaged header line");
            // With the header missing altogether, the first line may be a key already; it counts
            // as bad but is still read as a key.
            if (line[0] != '[') {
                continue;
            }
        }
        if (line[0] == '[') {
            // A failed key line sets current to null, so the values below it are refused rather
            // than put into the previous key.
            current = parseKeyLine(root, line);
            if (!current) {
                bad(startLine, "bad key line");
            }
            taken = taken || current != nullptr;
            continue;
        }
        if (!isValueLine(line)) {
            // Perhaps a key line damaged beyond recognition: its values belong to no key we know.
            bad(startLine, "unknown line");
            current = nullptr;
            continue;
        }
        if (!current) {
            bad(startLine, "value outside a key");
            continue;
        }
        if (!IsValidUtf8(line)) {
            bad(startLine, "not UTF-8");
            continue;
        }
        std::string why;
        auto parsed = parseValueLine(line, why);
        if (!parsed) {
            bad(startLine, why);
            continue;
        }
        // A value that appears twice keeps the data of its last good line.
        current->setValue(parsed->name, ToLowerUtf8(parsed->name), std::move(parsed->value));
    }
    // Blank lines only are an empty hive; text with neither a header nor an entry is not ours.
    result.isRegFile = headerFound || taken || result.badLines == 0;
    // Here no key line was accepted, so root is unchanged. The general reason replaces that of the
    // first bad line, while its number and the count remain.
    if (!result.isRegFile) {
        result.reason = "not a registry file";
    }
    return result;
}

} // namespace core
