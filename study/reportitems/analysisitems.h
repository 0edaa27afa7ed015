#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/bytes.h"

// The item lists of the analysis report forms: the elements the physician picked on the HRV, ST
// and QT pages, owned by the study and stored in its report-items section. Each list's block is a
// u32 count, then per item its fixed fields (little-endian) and its note (u32 byte count, CP1251
// bytes without terminator); notes are UTF-8 in memory.

// Complex index of the slot that holds a sample (the study's FindComplexSlot), -1 past the last
// complex's end. Ranges given in samples become complex indexes through it.
using TComplexSlotFinder = std::function<std::int32_t(std::int32_t sample)>;

struct TRhythmSite
{
    std::int32_t First = 0; // first complex index; the sort key
    std::int32_t Last = 0; // last complex index
    std::string Note;
    bool operator==(const TRhythmSite&) const = default;
};

struct TSpectrPair
{
    std::int32_t First = 0; // first complex index; the sort key
    std::int32_t Last = 0;
    std::int32_t Scale = 0;
    std::int32_t Flags = 0; // view flags
    std::string Note;
    bool operator==(const TSpectrPair&) const = default;
};

struct TVrsDiagram
{
    // Period 0 whole study, 1 night, 2 morning, 3 selection, 4 extra interval; + 16 differential
    // distribution, + 32 NN intervals only.
    std::int32_t Kind = 0;
    double Begin = 0; // date-time; for periods 1, 2 and 4 only the time of day counts
    double End = 0;
    std::int32_t First = -1; // complex indexes, -1 except for selections
    std::int32_t Last = -1;
    std::int32_t BinCount = 10;
    std::string Note;
    bool IsSelection() const { return (Kind & 15) == 3; }
    bool operator==(const TVrsDiagram&) const = default;
};

struct TQuantPair
{
    std::int32_t EtalonPos = -1; // sample of the ST etalon when picked, -1 none; 0 on QT items
    std::int32_t EtalonMode = 0; // 0 zero etalon, 1 automatic, 2 fixed; 0 on QT items
    std::int32_t QuantPos = 0; // sample of the picked quantum; the sort key
    std::string Note;
    bool operator==(const TQuantPair&) const = default;
};

struct TQtDiagram
{
    std::int32_t AxisX = -1; // parameter indexes, -1 none
    std::int32_t AxisY = -1;
    std::string Note; // two reserved words follow the axes in the file, always 0
    bool operator==(const TQtDiagram&) const = default;
};

// One form's list. Item supplies the stored form and the order; Rule the range rule.
template <class Item, class Traits>
class TReportItemList
{
public:
    const std::vector<Item>& Items() const { return m_items; }

    // Adds a copy after the items that sort equal (at the end for forms kept in insertion order)
    // and returns its index.
    int AddItem(const Item& item)
    {
        const auto at = std::upper_bound(m_items.begin(), m_items.end(), item, Traits::Less);
        const auto index = at - m_items.begin();
        m_items.insert(at, Traits::Copy(item));
        return static_cast<int>(index);
    }
    // An index outside the list changes nothing.
    void DeleteItem(int index)
    {
        if (index >= 0 && static_cast<std::size_t>(index) < m_items.size())
            m_items.erase(m_items.begin() + index);
    }
    void ClearItems() { m_items.clear(); }
    // The note is no sort key, so the item keeps its place. False outside the list.
    bool SetNote(int index, const std::string& note)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= m_items.size())
            return false;
        m_items[static_cast<std::size_t>(index)].Note = note;
        return true;
    }

    bool SaveItems(core::ByteWriter& out) const
    {
        out.u32(static_cast<std::uint32_t>(m_items.size()));
        for (const Item& item : m_items)
            Traits::Write(out, item);
        return true;
    }

    // False when the count cannot be read (list unchanged). Otherwise the list is replaced; an
    // item cut short ends the loading with false, keeping the items read before it. The count is
    // never trusted: items are read one by one while bytes remain.
    bool LoadItems(core::ByteReader& in)
    {
        const std::uint32_t count = in.u32("report item count");
        if (!in.ok())
            return false;
        ClearItems();
        for (std::uint32_t i = 0; i < count; ++i) {
            Item item = Traits::Read(in);
            if (!in.ok())
                return false;
            AddItem(item);
        }
        return true;
    }

protected:
    std::vector<Item> m_items;
};

namespace reportitems {

// The stored form of an item: its fields in the order of the item's field table (defined with the
// tables, for the five items below), then its note.
template <class Item> struct StoredItem
{
    static Item Copy(const Item& item) { return item; }
    static void Write(core::ByteWriter& out, const Item& item);
    static Item Read(core::ByteReader& in);
};

struct RhythmTraits : StoredItem<TRhythmSite>
{
    static bool Less(const TRhythmSite& a, const TRhythmSite& b) { return a.First < b.First; }
};

struct SpectrTraits : StoredItem<TSpectrPair>
{
    static bool Less(const TSpectrPair& a, const TSpectrPair& b) { return a.First < b.First; }
};

struct VrsTraits : StoredItem<TVrsDiagram>
{
    static bool Less(const TVrsDiagram& a, const TVrsDiagram& b)
    {
        return a.Kind != b.Kind ? a.Kind < b.Kind : a.Begin < b.Begin;
    }
};

struct QuantTraits : StoredItem<TQuantPair>
{
    static bool Less(const TQuantPair& a, const TQuantPair& b) { return a.QuantPos < b.QuantPos; }
};

struct DiagramTraits : StoredItem<TQtDiagram>
{
    static bool Less(const TQtDiagram&, const TQtDiagram&) { return false; } // insertion order
};

} // namespace reportitems

// Range rule of the complex-index forms: the samples first and last become complex indexes c and
// d; an item is kept when it reaches into c..d, cut to it and re-based so that 0 is c.
template <class Item, class Traits> class TComplexRangeItems : public TReportItemList<Item, Traits>
{
public:
    bool SaveItemsInRange(
        core::ByteWriter& out, std::int32_t first, std::int32_t last, const TComplexSlotFinder& slot) const;
};

using TRhythmReportItems = TComplexRangeItems<TRhythmSite, reportitems::RhythmTraits>;
using TSpectrReportItems = TComplexRangeItems<TSpectrPair, reportitems::SpectrTraits>;

// Only selections (kinds 3, 19, 35, 51) follow the range rule; every other diagram is written
// unchanged.
class TVrsRRsReportItems : public TReportItemList<TVrsDiagram, reportitems::VrsTraits>
{
public:
    bool SaveItemsInRange(
        core::ByteWriter& out, std::int32_t first, std::int32_t last, const TComplexSlotFinder& slot) const;
};

// ST quantum pairs: kept when both EtalonPos and QuantPos lie in first..last (a pair without an
// etalon is left out), both re-based to first.
class TQuantReportItems : public TReportItemList<TQuantPair, reportitems::QuantTraits>
{
public:
    bool SaveItemsInRange(core::ByteWriter& out, std::int32_t first, std::int32_t last) const;
};

// QT quantum pairs: kept when QuantPos lies in first..last, QuantPos re-based to first; EtalonPos
// (0 on QT items) is not looked at and written unchanged.
class TQtQuantReportItems : public TReportItemList<TQuantPair, reportitems::QuantTraits>
{
public:
    bool SaveItemsInRange(core::ByteWriter& out, std::int32_t first, std::int32_t last) const;
};

// Correlation diagrams hold no positions: every range writes them all. Kept in insertion order.
class TCorrReportItems : public TReportItemList<TQtDiagram, reportitems::DiagramTraits>
{
public:
    bool SaveItemsInRange(core::ByteWriter& out, std::int32_t, std::int32_t) const { return SaveItems(out); }
};

using TStCorrReportItems = TCorrReportItems;
using TQtCorrReportItems = TCorrReportItems;
