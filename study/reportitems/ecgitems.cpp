/*
 * Keeps the ECG fragments sorted by Position and converts them to and from the form's block. Both
 * save methods write through writeFragment and differ only in which fragments they pass and with
 * what position. LoadItems adds each fragment through AddItem, so the list is sorted even if the
 * file is not.
 */
#include "study/reportitems/ecgitems.h"

#include <algorithm>
#include <limits>

#include "study/patient/sectiontext.h"

namespace {

constexpr std::size_t kFixedSize = 5 * 4;
constexpr std::size_t kStoredMinimum = kFixedSize + 4; // an empty note still has its count

// The position comes separately from the fragment so that a range save can shift it without
// copying or changing the stored item.
void writeFragment(core::ByteWriter& out, const TEcgFragment& f, std::int32_t position)
{
    out.i32(position);
    out.i32(f.Amplitudes);
    out.i32(f.Speeds);
    out.i32(f.Format);
    out.i32(f.Flags);
    study::WriteSectionText(out, f.Note);
}

} // namespace

int TEcgReportItems::AddItem(const TEcgFragment& fragment)
{
    // upper_bound finds the first greater position: with 10, 20, 20, 30 in the list, a new 20 goes
    // in at index 3.
    const auto at = std::upper_bound(m_items.begin(), m_items.end(), fragment.Position,
        [](std::int32_t position, const TEcgFragment& f) { return position < f.Position; });
    const auto index = at - m_items.begin();
    m_items.insert(at, fragment);
    return static_cast<int>(index);
}

void TEcgReportItems::ChangeItem(int index, const TEcgFragment& fragment)
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    TEcgFragment& item = m_items[static_cast<std::size_t>(index)];
    const std::int32_t position = item.Position;
    // The assignment overwrites Position too, so the old value is put back afterwards; a changed
    // key could break the order AddItem's search relies on.
    item = fragment;
    item.Position = position;
}

void TEcgReportItems::DeleteItem(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_items.size())
        m_items.erase(m_items.begin() + index);
}

void TEcgReportItems::ClearItems()
{
    m_items.clear();
}

bool TEcgReportItems::SaveItems(core::ByteWriter& out) const
{
    out.u32(static_cast<std::uint32_t>(m_items.size()));
    for (const TEcgFragment& f : m_items)
        writeFragment(out, f, f.Position);
    return true;
}

bool TEcgReportItems::SaveItemsInRange(core::ByteWriter& out, std::int32_t first, std::int32_t last) const
{
    const auto inRange = [&](const TEcgFragment& f) { return f.Position >= first && f.Position <= last; };
    // Counting and writing share one test, so the count always matches the fragments that follow.
    out.u32(static_cast<std::uint32_t>(std::count_if(m_items.begin(), m_items.end(), inRange)));
    for (const TEcgFragment& f : m_items)
        if (inRange(f))
            writeFragment(out, f, f.Position - first);
    return true;
}

bool TEcgReportItems::LoadItems(core::ByteReader& in)
{
    const std::uint32_t count = in.u32("ecg fragment count");
    if (!in.ok())
        return false;
    ClearItems();
    // Each fragment takes at least 24 bytes, so 100 remaining bytes allow 4 and a count of 5 is
    // refused. Dividing avoids the overflow a multiplication could bring. The list is already
    // empty by then.
    if (count > in.remaining() / kStoredMinimum) {
        in.fail(core::ByteError::Truncated, "ecg fragment count");
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        TEcgFragment f;
        f.Position = in.i32("ecg fragment position");
        f.Amplitudes = in.i32("ecg fragment amplitudes");
        f.Speeds = in.i32("ecg fragment speeds");
        f.Format = in.i32("ecg fragment format");
        f.Flags = in.i32("ecg fragment flags");
        f.Note = study::ReadSectionText(in, "ecg fragment note", std::numeric_limits<std::size_t>::max());
        if (!in.ok())
            return false;
        AddItem(f);
    }
    return true;
}
