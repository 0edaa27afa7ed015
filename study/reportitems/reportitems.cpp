/*
 * Joins the ten report item lists into one section, closed by 20 reserved bytes. Nothing written
 * here marks which list a block belongs to, so both save methods and LoadItems must name the lists
 * in the same order.
 */
#include "study/reportitems/reportitems.h"

namespace {

constexpr std::size_t kReservedSize = 5 * 4;

} // namespace

bool TReportItems::SaveItems(core::ByteWriter& out) const
{
    // The chain stops at the first list that fails, and the reserved bytes are then left out.
    const bool ok = Ecg.SaveItems(out) && Trend.SaveItems(out) && Quant.SaveItems(out) && QtQuant.SaveItems(out)
        && QtCorr.SaveItems(out) && Sum.SaveItems(out) && VrsRRs.SaveItems(out) && Spectr.SaveItems(out)
        && StCorr.SaveItems(out) && Rhythm.SaveItems(out);
    if (ok)
        out.zeros(kReservedSize);
    return ok;
}

bool TReportItems::SaveItemsInRange(
    core::ByteWriter& out, std::int32_t first, std::int32_t last, const TComplexSlotFinder& slot) const
{
    // Only VrsRRs, Spectr and Rhythm take the slot finder, since their items hold complex indexes.
    const bool ok = Ecg.SaveItemsInRange(out, first, last) && Trend.SaveItemsInRange(out, first, last)
        && Quant.SaveItemsInRange(out, first, last) && QtQuant.SaveItemsInRange(out, first, last)
        && QtCorr.SaveItemsInRange(out, first, last) && Sum.SaveItemsInRange(out, first, last)
        && VrsRRs.SaveItemsInRange(out, first, last, slot) && Spectr.SaveItemsInRange(out, first, last, slot)
        && StCorr.SaveItemsInRange(out, first, last) && Rhythm.SaveItemsInRange(out, first, last, slot);
    if (ok)
        out.zeros(kReservedSize);
    return ok;
}

bool TReportItems::LoadItems(core::ByteReader& in)
{
    // After a failure the lists further on are not touched and keep their earlier contents, while
    // those already loaded keep the new ones.
    return Ecg.LoadItems(in) && Trend.LoadItems(in) && Quant.LoadItems(in) && QtQuant.LoadItems(in)
        && QtCorr.LoadItems(in) && Sum.LoadItems(in) && VrsRRs.LoadItems(in) && Spectr.LoadItems(in)
        && StCorr.LoadItems(in) && Rhythm.LoadItems(in) && in.skip(kReservedSize, "report items reserved");
}

void TReportItems::ClearItems()
{
    Ecg.ClearItems();
    Trend.ClearItems();
    Quant.ClearItems();
    QtQuant.ClearItems();
    QtCorr.ClearItems();
    Sum.ClearItems();
    VrsRRs.ClearItems();
    Spectr.ClearItems();
    StCorr.ClearItems();
    Rhythm.ClearItems();
}
