/*
 * Stores the analysis items through one field table per item type and cuts the lists down to a
 * part of the recording. StoredItem's Write and Read walk the same table, so their field orders
 * cannot drift apart. For a range, each list hands writeClamped a rule that returns an adjusted
 * copy or nothing; the list in memory stays as it is. Forms placed by complex index first turn the
 * sample range into complex indexes, while the quantum pairs compare samples directly.
 */
#include "study/reportitems/analysisitems.h"

#include <limits>
#include <optional>
#include <span>

#include "study/patient/sectiontext.h"

namespace {

// Passes the largest size_t as the limit, so no cap on the note's length is set here.
std::string readNote(core::ByteReader& in)
{
    return study::ReadSectionText(in, "report item note", std::numeric_limits<std::size_t>::max());
}

// The complex indexes of first..last; none when the range starts past the last complex. A range
// that ends past the last complex reaches to it, so items at the recording's end are kept.
struct ComplexRange
{
    // First complex kept; it becomes index 0 in the written items.
    std::int32_t c;
    // Last complex kept, inclusive; the largest 32-bit integer when the range is open at its end.
    std::int32_t d;
};

std::optional<ComplexRange> complexRange(std::int32_t first, std::int32_t last, const TComplexSlotFinder& slot)
{
    // An empty std::function throws when called, so the finder is tested first. No range makes
    // clampItem drop every item it is given.
    if (!slot || first > last)
        return std::nullopt;
    const std::int32_t c = slot(first);
    if (c < 0)
        return std::nullopt;
    const std::int32_t d = slot(last);
    return ComplexRange { c, d < 0 ? std::numeric_limits<std::int32_t>::max() : d };
}

// Writes the count of the items `keep` returns a copy for, then those copies.
template <class Item, class Traits, class Keep>
bool writeClamped(core::ByteWriter& out, const std::vector<Item>& items, Keep keep)
{
    // The count stands before the items in the block but is known only once `keep` has seen them
    // all, so the copies are gathered first.
    std::vector<Item> kept;
    for (const Item& item : items)
        if (auto cut = keep(item))
            kept.push_back(std::move(*cut));
    out.u32(static_cast<std::uint32_t>(kept.size()));
    for (const Item& item : kept)
        Traits::Write(out, item);
    return true;
}

template <class Item>
std::optional<Item> clampItem(const Item& item, const std::optional<ComplexRange>& range)
{
    // Both ends are inclusive, so an item that only touches the range is kept. With complexes 100
    // to 200, an item 90 to 150 is written as 0 to 50, one 150 to 250 as 50 to 100, and one
    // starting at 201 is dropped.
    if (!range || item.Last < range->c || item.First > range->d)
        return std::nullopt;
    Item cut = item;
    cut.First = std::max(item.First, range->c) - range->c;
    cut.Last = std::min(item.Last, range->d) - range->c;
    return cut;
}

// One stored field of an item, in file order: a 32-bit integer member, a double member, or
// reserved bytes written as zeros and passed over when read. The note follows the last field.
template <class Item> struct TItemField
{
    // At most one of Int and Real is set in a table row; when both are null the row stands for
    // reserved bytes.
    std::int32_t Item::*Int = nullptr;
    double Item::*Real = nullptr;
    // Handed to the reader with each read as the field's label; writing does not use it.
    const char* Name = "";
    std::size_t ReservedBytes = 0;
};

// The row order of these tables is the file layout: moving, adding or removing a row changes the
// format for writing and reading alike.
const TItemField<TRhythmSite> kRhythmFields[] = {
    { .Int = &TRhythmSite::First, .Name = "rhythm site first" },
    { .Int = &TRhythmSite::Last, .Name = "rhythm site last" },
};

const TItemField<TSpectrPair> kSpectrFields[] = {
    { .Int = &TSpectrPair::First, .Name = "spectrum first" },
    { .Int = &TSpectrPair::Last, .Name = "spectrum last" },
    { .Int = &TSpectrPair::Scale, .Name = "spectrum scale" },
    { .Int = &TSpectrPair::Flags, .Name = "spectrum flags" },
};

// Four 32-bit integers and two doubles, 32 bytes before the note. Fields are written one by one,
// so padding between the struct's members never reaches the file.
const TItemField<TVrsDiagram> kVrsFields[] = {
    { .Int = &TVrsDiagram::Kind, .Name = "distribution kind" },
    { .Real = &TVrsDiagram::Begin, .Name = "distribution begin" },
    { .Real = &TVrsDiagram::End, .Name = "distribution end" },
    { .Int = &TVrsDiagram::First, .Name = "distribution first" },
    { .Int = &TVrsDiagram::Last, .Name = "distribution last" },
    { .Int = &TVrsDiagram::BinCount, .Name = "distribution bins" },
};

const TItemField<TQuantPair> kQuantFields[] = {
    { .Int = &TQuantPair::EtalonPos, .Name = "quantum pair etalon" },
    { .Int = &TQuantPair::EtalonMode, .Name = "quantum pair mode" },
    { .Int = &TQuantPair::QuantPos, .Name = "quantum pair position" },
};

// The two reserved words after the axes are always 0.
const TItemField<TQtDiagram> kDiagramFields[] = {
    { .Int = &TQtDiagram::AxisX, .Name = "diagram x" },
    { .Int = &TQtDiagram::AxisY, .Name = "diagram y" },
    { .Name = "diagram reserved", .ReservedBytes = 8 },
};

// Each item's field table.
template <class Item> constexpr std::span<const TItemField<Item>> kFieldsOf {};
// The general template is an empty span, so an item type without its own line here would compile
// and store nothing but its note.
template <> constexpr std::span<const TItemField<TRhythmSite>> kFieldsOf<TRhythmSite> { kRhythmFields };
template <> constexpr std::span<const TItemField<TSpectrPair>> kFieldsOf<TSpectrPair> { kSpectrFields };
template <> constexpr std::span<const TItemField<TVrsDiagram>> kFieldsOf<TVrsDiagram> { kVrsFields };
template <> constexpr std::span<const TItemField<TQuantPair>> kFieldsOf<TQuantPair> { kQuantFields };
template <> constexpr std::span<const TItemField<TQtDiagram>> kFieldsOf<TQtDiagram> { kDiagramFields };

} // namespace

namespace reportitems {

template <class Item> void StoredItem<Item>::Write(core::ByteWriter& out, const Item& item)
{
    for (const TItemField<Item>& field : kFieldsOf<Item>) {
        if (field.Int != nullptr)
            out.i32(item.*field.Int);
        else if (field.Real != nullptr)
            out.f64(item.*field.Real);
        else
            out.zeros(field.ReservedBytes);
    }
    study::WriteSectionText(out, item.Note);
}

// Does not check for errors itself. The list's LoadItems tests the reader after each item and
// discards one that was cut short.
template <class Item> Item StoredItem<Item>::Read(core::ByteReader& in)
{
    Item item;
    for (const TItemField<Item>& field : kFieldsOf<Item>) {
        if (field.Int != nullptr)
            item.*field.Int = in.i32(field.Name);
        else if (field.Real != nullptr)
            item.*field.Real = in.f64(field.Name);
        else
            in.skip(field.ReservedBytes, field.Name);
    }
    item.Note = readNote(in);
    return item;
}

// The header only declares Write and Read, so each item type needs its instantiation here for
// other sources to link against.
template struct StoredItem<TRhythmSite>;
template struct StoredItem<TSpectrPair>;
template struct StoredItem<TVrsDiagram>;
template struct StoredItem<TQuantPair>;
template struct StoredItem<TQtDiagram>;

} // namespace reportitems

template <class Item, class Traits>
bool TComplexRangeItems<Item, Traits>::SaveItemsInRange(
    core::ByteWriter& out, std::int32_t first, std::int32_t last, const TComplexSlotFinder& slot) const
{
    const auto range = complexRange(first, last, slot);
    // The base class depends on the template parameters, so m_items is found only through
    // `this->`. Without a valid range the block is a count of 0.
    return writeClamped<Item, Traits>(out, this->m_items, [&](const Item& item) { return clampItem(item, range); });
}

template class TComplexRangeItems<TRhythmSite, reportitems::RhythmTraits>;
template class TComplexRangeItems<TSpectrPair, reportitems::SpectrTraits>;

bool TVrsRRsReportItems::SaveItemsInRange(
    core::ByteWriter& out, std::int32_t first, std::int32_t last, const TComplexSlotFinder& slot) const
{
    const auto range = complexRange(first, last, slot);
    return writeClamped<TVrsDiagram, reportitems::VrsTraits>(out, m_items,
        [&](const TVrsDiagram& d) -> std::optional<TVrsDiagram> {
            // Other diagrams have First and Last at -1, which clampItem would take as lying before
            // the range and drop. They are therefore copied whole, even when there is no valid
            // range.
            return d.IsSelection() ? clampItem(d, range) : std::optional<TVrsDiagram>(d);
        });
}

bool TQuantReportItems::SaveItemsInRange(core::ByteWriter& out, std::int32_t first, std::int32_t last) const
{
    return writeClamped<TQuantPair, reportitems::QuantTraits>(
        out, m_items, [&](const TQuantPair& p) -> std::optional<TQuantPair> {
            const auto inside = [&](std::int32_t n) { return n >= first && n <= last; };
            // Both samples must be inside because both are shifted. For 1000 to 5000, an etalon at
            // 1200 and a quantum at 3000 become 200 and 2000; an etalon at 900 drops the pair.
            if (!inside(p.EtalonPos) || !inside(p.QuantPos))
                return std::nullopt;
            TQuantPair moved = p;
            moved.EtalonPos -= first;
            moved.QuantPos -= first;
            return moved;
        });
}

bool TQtQuantReportItems::SaveItemsInRange(core::ByteWriter& out, std::int32_t first, std::int32_t last) const
{
    return writeClamped<TQuantPair, reportitems::QuantTraits>(
        out, m_items, [&](const TQuantPair& p) -> std::optional<TQuantPair> {
            // EtalonPos is left out of the test on purpose: its 0 on QT items would fail any range
            // that starts later, and shifting it would make it negative.
            if (p.QuantPos < first || p.QuantPos > last)
                return std::nullopt;
            TQuantPair moved = p;
            moved.QuantPos -= first;
            return moved;
        });
}
