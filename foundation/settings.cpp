/*
 * Stores typed settings as values of one open registry key at a time. openSection starts a batch
 * on the hive and remembers the key's path; readers and writers go through read and write, which
 * do nothing while that path is unset; closeSection ends the batch and flushes the hive. Readers
 * check type and size before they assign, so a caller's default survives a bad value. The free
 * functions at the end forward to one process-wide store and so share its single open section.
 */
#include "foundation/settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/bytes.h"

using core::RegValue;

namespace {

// Gives the stored number as signed, or nothing unless the value is a REG_DWORD of exactly 4
// bytes. The size is tested first so that the read below has its 4 bytes.
std::optional<int32_t> dwordOf(const std::optional<RegValue>& v)
{
    if (!v || v->type != core::REG_DWORD || v->data.size() != 4) {
        return std::nullopt;
    }
    return core::ByteReader(v->data).i32("value");
}

} // namespace

TSettingsStore::TSettingsStore(core::RegistryHive& hive)
    : m_hive(hive)
{
}

TSettingsStore::~TSettingsStore()
{
    closeSection();
}

std::string TSettingsStore::SectionPath(std::string_view section)
{
    std::string path(kSettingsRoot);
    path += '\\';
    path += section;
    return path;
}

bool TSettingsStore::openSection(std::string_view section, bool create)
{
    closeSection();
    const std::string path = SectionPath(section);
    // The batch starts before createKey, so that making the key is deferred together with the
    // writes that follow.
    m_batch.emplace(m_hive);
    if (create ? m_hive.createKey(path) : m_hive.keyExists(path)) {
        m_section = path;
        return true;
    }
    // The key is missing or could not be made. With no section open, no batch may stay open
    // either.
    m_batch.reset();
    return false;
}

bool TSettingsStore::closeSection()
{
    m_section.reset();
    m_batch.reset(); // the one rewrite of everything written while the section was open
    return m_hive.flush();
}

bool TSettingsStore::storeInSection(std::string_view section, const std::function<bool()>& writes)
{
    // This closes a section the caller had open, and it is not opened again afterwards.
    if (!openSection(section, true))
        return false;
    const bool written = writes();
    // closeSection stands first so that it runs even when a write failed.
    return closeSection() && written;
}

bool TSettingsStore::readBinaryInSection(std::string_view section, std::string_view name, void* data, std::size_t size)
{
    if (!openSection(section, false))
        return false;
    const bool read = readBinary(name, data, size);
    closeSection();
    return read;
}

void TSettingsStore::deleteSection(std::string_view section)
{
    m_section.reset();
    // The batch of an open section is reused, so its pending writes and the deletion reach the
    // file in one rewrite. With no section open, a batch is made for the deletion alone.
    if (!m_batch) {
        m_batch.emplace(m_hive);
    }
    m_hive.deleteKey(SectionPath(section));
    m_batch.reset();
}

std::optional<RegValue> TSettingsStore::read(std::string_view name) const
{
    if (!m_section) {
        return std::nullopt;
    }
    return m_hive.readValue(*m_section, name);
}

bool TSettingsStore::write(std::string_view name, const RegValue& value)
{
    // Without an open section this is false and the hive is not touched.
    return m_section && m_hive.writeValue(*m_section, name, value);
}

void TSettingsStore::deleteValue(std::string_view name)
{
    if (m_section) {
        m_hive.deleteValue(*m_section, name);
    }
}

bool TSettingsStore::valueExists(std::string_view name) const
{
    return m_section && m_hive.valueExists(*m_section, name);
}

bool TSettingsStore::readInt(std::string_view name, int& value, int min, int max) const
{
    const auto v = dwordOf(read(name));
    // With limits 0 and 100 a stored 150 is refused and the variable keeps its value; with equal
    // limits, such as 0 and 0, the 150 is taken.
    if (!v || (min != max && (*v < min || *v > max))) {
        return false;
    }
    value = *v;
    return true;
}

bool TSettingsStore::readBool(std::string_view name, bool& value) const
{
    const auto v = dwordOf(read(name));
    if (!v) {
        return false;
    }
    value = *v != 0;
    return true;
}

bool TSettingsStore::readString(std::string_view name, std::string& value) const
{
    const auto v = read(name);
    if (!v || (v->type != core::REG_SZ && v->type != core::REG_EXPAND_SZ)) {
        return false;
    }
    const auto end = std::find(v->data.begin(), v->data.end(), uint8_t { 0 });
    value.assign(v->data.begin(), end);
    return true;
}

bool TSettingsStore::readTime(std::string_view name, TDateTime& value) const
{
    const auto v = read(name);
    if (!v || v->type != core::REG_BINARY || v->data.size() != sizeof(TDateTime)) {
        return false;
    }
    // Copied into a local first, so a number that fails the finite test does not reach the
    // caller's variable.
    TDateTime t;
    std::memcpy(&t, v->data.data(), sizeof t);
    // An infinite or NaN date would poison every conversion that follows.
    if (!std::isfinite(t)) {
        return false;
    }
    value = t;
    return true;
}

bool TSettingsStore::readBinary(std::string_view name, void* buffer, std::size_t size) const
{
    const auto v = read(name);
    // A null buffer is accepted only for size 0, where nothing is copied.
    if (!v || v->type == core::REG_SZ || v->type == core::REG_EXPAND_SZ || v->type == core::REG_DWORD
        || v->data.size() != size || (size > 0 && buffer == nullptr)) {
        return false;
    }
    if (size > 0) {
        std::memcpy(buffer, v->data.data(), size);
    }
    return true;
}

bool TSettingsStore::readGridColWidths(std::string_view name, SettingsGrid& grid) const
{
    const int count = grid.columnCount();
    if (count < 0) {
        return false;
    }
    // Three columns need a block of 12 bytes. The whole block is read and checked before the first
    // width is set, so a refusal changes no column.
    std::vector<uint8_t> block(static_cast<std::size_t>(count) * 4);
    if (!readBinary(name, block.data(), block.size())) {
        return false;
    }
    core::ByteReader widths(block);
    for (int i = 0; i < count; ++i) {
        grid.setColumnWidth(i, widths.i32("column width"));
    }
    return true;
}

bool TSettingsStore::writeInt(std::string_view name, int value)
{
    // The cast keeps the bit pattern, so -25 comes back as -25 through the signed read in dwordOf.
    return write(name, RegValue::Dword(static_cast<uint32_t>(value)));
}

bool TSettingsStore::writeBool(std::string_view name, bool value)
{
    return write(name, RegValue::Dword(value ? 1 : 0));
}

bool TSettingsStore::writeString(std::string_view name, std::string_view value)
{
    // Without a zero byte find gives npos, and substr then keeps the whole text.
    return write(name, RegValue::String(value.substr(0, value.find('\0'))));
}

bool TSettingsStore::writeTime(std::string_view name, TDateTime value)
{
    uint8_t bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    return write(name, RegValue::Binary(bytes));
}

bool TSettingsStore::writeBinary(std::string_view name, const void* buffer, std::size_t size)
{
    if (size > 0 && buffer == nullptr) {
        return false;
    }
    return write(name, RegValue::Binary({ static_cast<const uint8_t*>(buffer), size }));
}

bool TSettingsStore::writeGridColWidths(std::string_view name, const SettingsGrid& grid)
{
    const int count = grid.columnCount();
    if (count < 0) {
        return false;
    }
    // Widths go in by column order, 4 bytes each, which is the order in which readGridColWidths
    // takes them back.
    std::vector<uint8_t> block;
    core::ByteWriter widths(block);
    for (int i = 0; i < count; ++i) {
        widths.i32(grid.columnWidth(i));
    }
    return writeBinary(name, block.data(), block.size());
}

// ---- The process-wide store ---------------------------------------------------------------------

TSettingsStore& ProcessSettingsStore()
{
    // Created after the process hive, so destroyed (and its open section flushed) before the
    // hive's own flush at exit.
    static TSettingsStore store(core::ProcessRegistry());
    return store;
}

// The result of openSection is dropped. If the key is missing and create is false, later reads
// return false and the caller's defaults stay.
void OpenSettingsSection(std::string_view section, bool create)
{
    ProcessSettingsStore().openSection(section, create);
}
void CloseSettingsSection()
{
    ProcessSettingsStore().closeSection();
}
// No section is open afterwards, so OpenSettingsSection must come before any further read or
// write.
void DeleteSettingsSection(std::string_view section)
{
    ProcessSettingsStore().deleteSection(section);
}
void DeleteSettingsValue(std::string_view name)
{
    ProcessSettingsStore().deleteValue(name);
}
bool SettingsValueExists(std::string_view name)
{
    return ProcessSettingsStore().valueExists(name);
}

bool ReadSettingsInt(std::string_view name, int& value, int min, int max)
{
    return ProcessSettingsStore().readInt(name, value, min, max);
}

bool ReadSettingsBool(std::string_view name, bool& value)
{
    return ProcessSettingsStore().readBool(name, value);
}

bool ReadSettingsString(std::string_view name, std::string& value)
{
    return ProcessSettingsStore().readString(name, value);
}

bool ReadSettingsTime(std::string_view name, TDateTime& value)
{
    return ProcessSettingsStore().readTime(name, value);
}

bool ReadSettingsBinary(std::string_view name, void* buffer, std::size_t size)
{
    return ProcessSettingsStore().readBinary(name, buffer, size);
}

bool ReadGridColWidths(std::string_view name, SettingsGrid& grid)
{
    return ProcessSettingsStore().readGridColWidths(name, grid);
}

// This and the other writers below drop the store's answer; a caller that must know whether the
// value was taken uses ProcessSettingsStore directly.
void WriteSettingsInt(std::string_view name, int value)
{
    ProcessSettingsStore().writeInt(name, value);
}
void WriteSettingsBool(std::string_view name, bool value)
{
    ProcessSettingsStore().writeBool(name, value);
}

void WriteSettingsString(std::string_view name, std::string_view value)
{
    ProcessSettingsStore().writeString(name, value);
}

void WriteSettingsTime(std::string_view name, TDateTime value)
{
    ProcessSettingsStore().writeTime(name, value);
}

void WriteSettingsBinary(std::string_view name, const void* buffer, std::size_t size)
{
    ProcessSettingsStore().writeBinary(name, buffer, size);
}

void WriteGridColWidths(std::string_view name, const SettingsGrid& grid)
{
    ProcessSettingsStore().writeGridColWidths(name, grid);
}
