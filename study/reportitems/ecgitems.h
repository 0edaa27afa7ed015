#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/bytes.h"

// One ECG fragment the physician picked for the report "Фрагменты ЭКГ". Its five words are also
// its stored form, followed by the note (a u32 byte count and the CP1251 bytes).
struct TEcgFragment
{
    std::int32_t Position = 0; // centre sample; the sort key
    std::int32_t Amplitudes = 0; // low half: standard view mm/mV; high half: expanded view mm/mV
    std::int32_t Speeds = 0; // low half: standard view 0.1 mm/s; high half: expanded view 0.1 mm/s
    std::int32_t Format = 0; // 0 expanded and standard view, 1 expanded only, 2 standard only
    std::int32_t Flags = 0; // low half: expanded view channel 0-3; bits 16-19: standard view leads 1-3, pacemaker
    std::string Note; // UTF-8

    bool operator==(const TEcgFragment&) const = default;
};

// The fragments of the ECG fragments report, owned by the study and kept sorted by Position.
class TEcgReportItems
{
public:
    const std::vector<TEcgFragment>& Items() const { return m_items; }

    // Adds a copy, keeps the list sorted (a new fragment goes after those at the same position)
    // and returns its index.
    int AddItem(const TEcgFragment& fragment);
    // Removes the fragment at `index`; an index outside the list changes nothing.
    void DeleteItem(int index);
    // Takes every field of `fragment` but its Position into the fragment at `index`, so the list
    // stays sorted; an index outside the list changes nothing.
    void ChangeItem(int index, const TEcgFragment& fragment);
    void ClearItems();

    // The form's block: a u32 count, then every fragment in list order.
    bool SaveItems(core::ByteWriter& out) const;
    // The fragments whose Position lies in first..last, with Position - first.
    bool SaveItemsInRange(core::ByteWriter& out, std::int32_t first, std::int32_t last) const;
    // Replaces the list by the block at the reader's position. False when the count cannot be read
    // (list unchanged) or a fragment is cut short, which fails the study's opening; the count is
    // never trusted beyond the bytes that remain.
    bool LoadItems(core::ByteReader& in);

private:
    std::vector<TEcgFragment> m_items;
};
