#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "foundation/settings.h"

// The working list of a set-up dialog that keeps registered records in menu order (utilities,
// plug-ins): the records, the selected line, and the edits that remove and move it.
template <typename T> class TRecordListModel
{
public:
    std::vector<T> Items;
    int Selected = -1;

    // Removes the selected record; nothing stays selected.
    void Remove()
    {
        if (Selected >= 0 && Selected < static_cast<int>(Items.size()))
            Items.erase(Items.begin() + Selected);
        Selected = -1;
    }

    // Swaps the selected record with the one above (-1) or below (+1); the selection stays on the
    // line. False where there is no neighbour.
    bool Swap(int direction)
    {
        const int other = Selected + direction;
        if (Selected < 0 || other < 0 || other >= static_cast<int>(Items.size()))
            return false;
        std::swap(Items[Selected], Items[other]);
        return true;
    }
};

// The text fields of such a record as its settings section stores them: "<Name><n>" for the
// record numbered n in menu order, the first field naming every record.
template <typename T> using TNumberedFields = std::initializer_list<std::pair<const char*, std::string T::*>>;

// Reads the records n = 0, 1, ... of the section, stopping at the first n without a value of the
// first field; a missing value of another field reads as empty.
template <typename T>
std::vector<T> ReadNumberedRecords(TSettingsStore& store, const char* section, TNumberedFields<T> fields)
{
    std::vector<T> records;
    if (!store.openSection(section, false))
        return records;
    const char* first = fields.begin()->first;
    for (std::size_t n = 0; store.valueExists(first + std::to_string(n)); ++n) {
        T record {};
        for (const auto& [name, member] : fields)
            store.readString(name + std::to_string(n), record.*member);
        records.push_back(std::move(record));
    }
    store.closeSection();
    return records;
}

// Deletes the section and writes it again, numbered 0 .. count - 1 in list order; true when it
// reached the settings file.
template <typename T>
bool WriteNumberedRecords(
    TSettingsStore& store, const char* section, const std::vector<T>& records, TNumberedFields<T> fields)
{
    store.deleteSection(section);
    return store.storeInSection(section, [&] {
        bool written = true;
        for (std::size_t n = 0; n < records.size(); ++n)
            for (const auto& [name, member] : fields)
                written = store.writeString(name + std::to_string(n), records[n].*member) && written;
        return written;
    });
}
