#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/datetime.h"
#include "core/registry.h"

// The program's settings store: one section (a key below the program's root key) open at a time,
// typed readers that touch their variable only when a valid value is stored, and writers that
// tell whether the value reached the hive. Callers give each variable its default first and then let the reader
// overwrite it.
//
// Stored forms and what a reader accepts:
//   integer    REG_DWORD, 4 bytes                   REG_DWORD only; range rule below
//   boolean    REG_DWORD 1 or 0                     REG_DWORD only; non-zero is true
//   string     REG_SZ (UTF-8)                       REG_SZ or REG_EXPAND_SZ (not expanded), up to
//                                                   its first zero byte; empty is a valid value
//   date-time  REG_BINARY, 8 bytes (IEEE double)    REG_BINARY of exactly 8 bytes, a finite number
//   binary     REG_BINARY                           any type but REG_SZ, REG_EXPAND_SZ and
//                                                   REG_DWORD, exactly the expected size
//   grid       binary: one int32 width per column   as binary, size 4 x the grid's column count

// The program's root key below HKEY_CURRENT_USER.
inline constexpr std::string_view kSettingsRoot = "Software\\Qorvantis\\HolterQor\\2.0";

// A grid whose column widths are stored as settings; the user interface implements it.
class SettingsGrid
{
public:
    virtual ~SettingsGrid() = default;
    virtual int columnCount() const = 0;
    virtual int columnWidth(int column) const = 0;
    virtual void setColumnWidth(int column, int width) = 0;
};

// The store over a hive. Not thread-safe by itself: the program uses it from the user-interface
// thread only (the hive below it is locked for the recorder library's threads).
//
// While a section is open the hive defers its rewrites: the file is rewritten once when the
// section is closed, another one is opened, a section is deleted, or the store is destroyed.
class TSettingsStore
{
public:
    explicit TSettingsStore(core::RegistryHive& hive);
    ~TSettingsStore(); // closes the open section
    TSettingsStore(const TSettingsStore&) = delete;
    TSettingsStore& operator=(const TSettingsStore&) = delete;

    // "<root>\<section>"; an empty section names the root key itself.
    static std::string SectionPath(std::string_view section);

    // Closes the open section, then opens this one; with `create` a missing key is created with
    // its parents, without it a missing key leaves the store closed. True when open afterwards.
    bool openSection(std::string_view section, bool create);
    // True when every change made to the hive is saved in its file afterwards (the section's
    // writes reach the file here); a change that could not be saved stays in the hive's memory.
    bool closeSection();
    // Opens `section` with create, runs `writes` (which answers whether its writes took) and
    // closes it: true when the section could be made, every write took and the file is saved.
    bool storeInSection(std::string_view section, const std::function<bool()>& writes);
    // Opens `section` without create, reads the binary value `name` of exactly `size` bytes
    // (readBinary) and closes it: true when the value was taken.
    bool readBinaryInSection(std::string_view section, std::string_view name, void* data, std::size_t size);
    // Closes the open section and deletes the section's key with its values and subkeys (a
    // missing key is no error); the store stays closed.
    void deleteSection(std::string_view section);
    bool isOpen() const { return m_section.has_value(); }

    void deleteValue(std::string_view name);
    bool valueExists(std::string_view name) const;

    // Readers: true when the value was taken; false leaves the variable untouched.
    // min == max means no range check; otherwise min <= value <= max, both inclusive.
    bool readInt(std::string_view name, int& value, int min, int max) const;
    bool readBool(std::string_view name, bool& value) const;
    bool readString(std::string_view name, std::string& value) const;
    bool readTime(std::string_view name, TDateTime& value) const;
    bool readBinary(std::string_view name, void* buffer, std::size_t size) const;
    // Sets every column's width from a block of 4 x columnCount() bytes; false (no width changed)
    // when the stored block has another size, e.g. after the grid gained or lost columns.
    bool readGridColWidths(std::string_view name, SettingsGrid& grid) const;

    // Writers: replace a value of the same name whatever its type; nothing happens when no
    // section is open or the value cannot be stored, and the result is then false. True means
    // the hive holds the value; it reaches the file when the section is closed (closeSection).
    bool writeInt(std::string_view name, int value);
    bool writeBool(std::string_view name, bool value);
    bool writeString(std::string_view name, std::string_view value); // up to its first zero byte
    bool writeTime(std::string_view name, TDateTime value);
    bool writeBinary(std::string_view name, const void* buffer, std::size_t size);
    bool writeGridColWidths(std::string_view name, const SettingsGrid& grid);

private:
    std::optional<core::RegValue> read(std::string_view name) const;
    bool write(std::string_view name, const core::RegValue& value);

    core::RegistryHive& m_hive;
    std::optional<std::string> m_section; // path of the open section's key
    std::optional<core::RegistryHive::Batch> m_batch;
};

// The process-wide store over core::ProcessRegistry(); the functions below use it.
TSettingsStore& ProcessSettingsStore();

void OpenSettingsSection(std::string_view section, bool create);
void CloseSettingsSection();
void DeleteSettingsSection(std::string_view section);
void DeleteSettingsValue(std::string_view name);
bool SettingsValueExists(std::string_view name);

bool ReadSettingsInt(std::string_view name, int& value, int min, int max);
bool ReadSettingsBool(std::string_view name, bool& value);
bool ReadSettingsString(std::string_view name, std::string& value);
bool ReadSettingsTime(std::string_view name, TDateTime& value);
bool ReadSettingsBinary(std::string_view name, void* buffer, std::size_t size);
bool ReadGridColWidths(std::string_view name, SettingsGrid& grid);

void WriteSettingsInt(std::string_view name, int value);
void WriteSettingsBool(std::string_view name, bool value);
void WriteSettingsString(std::string_view name, std::string_view value);
void WriteSettingsTime(std::string_view name, TDateTime value);
void WriteSettingsBinary(std::string_view name, const void* buffer, std::size_t size);
void WriteGridColWidths(std::string_view name, const SettingsGrid& grid);
