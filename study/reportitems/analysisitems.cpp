#include "study/reportitems/analysisitems.h"

#include <limits>
#include <optional>

#include "study/patient/sectiontext.h"

namespace {

std::string readNote(core::ByteReader& in)
{
    return study::ReadSectionText(in, "report item note", std::numeric_limits<std::size_t>::max());
}

// The complex indexes of first..last; none when the range starts past the last complex. A range
// that ends past the last complex reaches to it, so items at the recording's end are kept.
struct ComplexRange
{
    std::int32_t c;
    std::int32_t d;
};

std::optional<ComplexRange> complexRange(std::int32_t first, std::int32_t last, const TComplexSlotFinder& slot)
{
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
    if (!range || item.Last < range->c || item.First > range->d)
        return std::nullopt;
    Item cut = item;
    cut.First = std::max(item.First, range->c) - range->c;
    cut.Last = std::min(item.Last, range->d) - range->c;
    return cut;
}

} // namespace

namespace reportitems {

void RhythmTraits::Write(core::ByteWriter& out, const TRhythmSite& s)
{
    out.i32(s.First);
    out.i32(s.Last);
    study::WriteSectionText(out, s.Note);
}

TRhythmSite RhythmTraits::Read(core::ByteReader& in)
{
    TRhythmSite s;
    s.First = in.i32("rhythm site first");
    s.Last = in.i32("rhythm site last");
    s.Note = readNote(in);
    return s;
}

void SpectrTraits::Write(core::ByteWriter& out, const TSpectrPair& p)
{
    out.i32(p.First);
    out.i32(p.Last);
    out.i32(p.Scale);
    out.i32(p.Flags);
    study::WriteSectionText(out, p.Note);
}

TSpectrPair SpectrTraits::Read(core::ByteReader& in)
{
    TSpectrPair p;
    p.First = in.i32("spectrum first");
    p.Last = in.i32("spectrum last");
    p.Scale = in.i32("spectrum scale");
    p.Flags = in.i32("spectrum flags");
    p.Note = readNote(in);
    return p;
}

void VrsTraits::Write(core::ByteWriter& out, const TVrsDiagram& d)
{
    out.i32(d.Kind);
    out.f64(d.Begin);
    out.f64(d.End);
    out.i32(d.First);
    out.i32(d.Last);
    out.i32(d.BinCount);
    study::WriteSectionText(out, d.Note);
}

TVrsDiagram VrsTraits::Read(core::ByteReader& in)
{
    TVrsDiagram d;
    d.Kind = in.i32("distribution kind");
    d.Begin = in.f64("distribution begin");
    d.End = in.f64("distribution end");
    d.First = in.i32("distribution first");
    d.Last = in.i32("distribution last");
    d.BinCount = in.i32("distribution bins");
    d.Note = readNote(in);
    return d;
}

void QuantTraits::Write(core::ByteWriter& out, const TQuantPair& p)
{
    out.i32(p.EtalonPos);
    out.i32(p.EtalonMode);
    out.i32(p.QuantPos);
    study::WriteSectionText(out, p.Note);
}

TQuantPair QuantTraits::Read(core::ByteReader& in)
{
    TQuantPair p;
    p.EtalonPos = in.i32("quantum pair etalon");
    p.EtalonMode = in.i32("quantum pair mode");
    p.QuantPos = in.i32("quantum pair position");
    p.Note = readNote(in);
    return p;
}

void DiagramTraits::Write(core::ByteWriter& out, const TQtDiagram& d)
{
    out.i32(d.AxisX);
    out.i32(d.AxisY);
    out.i32(0);
    out.i32(0);
    study::WriteSectionText(out, d.Note);
}

TQtDiagram DiagramTraits::Read(core::ByteReader& in)
{
    TQtDiagram d;
    d.AxisX = in.i32("diagram x");
    d.AxisY = in.i32("diagram y");
    in.skip(8, "diagram reserved");
    d.Note = readNote(in);
    return d;
}

} // namespace reportitems

bool TRhythmReportItems::SaveItemsInRange(
    core::ByteWriter& out, std::int32_t first, std::int32_t last, const TComplexSlotFinder& slot) const
{
    const auto range = complexRange(first, last, slot);
    return writeClamped<TRhythmSite, reportitems::RhythmTraits>(
        out, m_items, [&](const TRhythmSite& s) { return clampItem(s, range); });
}

bool TSpectrReportItems::SaveItemsInRange(
    core::ByteWriter& out, std::int32_t first, std::int32_t last, const TComplexSlotFinder& slot) const
{
    const auto range = complexRange(first, last, slot);
    return writeClamped<TSpectrPair, reportitems::SpectrTraits>(
        out, m_items, [&](const TSpectrPair& p) { return clampItem(p, range); });
}

bool TVrsRRsReportItems::SaveItemsInRange(
    core::ByteWriter& out, std::int32_t first, std::int32_t last, const TComplexSlotFinder& slot) const
{
    const auto range = complexRange(first, last, slot);
    return writeClamped<TVrsDiagram, reportitems::VrsTraits>(out, m_items,
        [&](const TVrsDiagram& d) -> std::optional<TVrsDiagram> {
            return d.IsSelection() ? clampItem(d, range) : std::optional<TVrsDiagram>(d);
        });
}

bool TQuantReportItems::SaveItemsInRange(core::ByteWriter& out, std::int32_t first, std::int32_t last) const
{
    return writeClamped<TQuantPair, reportitems::QuantTraits>(
        out, m_items, [&](const TQuantPair& p) -> std::optional<TQuantPair> {
            const auto inside = [&](std::int32_t n) { return n >= first && n <= last; };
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
            if (p.QuantPos < first || p.QuantPos > last)
                return std::nullopt;
            TQuantPair moved = p;
            moved.QuantPos -= first;
            return moved;
        });
}
