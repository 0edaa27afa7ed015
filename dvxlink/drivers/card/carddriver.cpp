#include "dvxlink/drivers/card/carddriver.h"

#include "dvxlink/kit/geometry.h"
#include "dvxlink/kit/modeltable.h"

namespace DVX {

bool TCardDriver::Open()
{
    return opened(m_card.FindCard(false));
}

bool TCardDriver::OpenImage(const std::string& path, std::uint32_t firstSector)
{
    return opened(m_card.OpenImage(path, firstSector));
}

bool TCardDriver::opened(bool ok)
{
    m_events.Clear();
    LastError = ok ? DvxOk : DvxNoDevice;
    LinkKind = ok ? LinkCard : LinkNone;
    return ok;
}

void TCardDriver::Close()
{
    m_card.Close();
    opened(false);
}

void TCardDriver::GetRamParams(int* kind, int* size)
{
    if (kind)
        *kind = 255;
    if (size)
        *size = 0;
    LastError = DvxOk;
}

void TCardDriver::GetDacParams(double* bp, double* ecg, double* third)
{
    if (!m_card.IsOpen()) {
        LastError = DvxNoAnswer;
        return;
    }
    const TRecorderDesktop& d = m_card.Desktop();
    if (bp)
        *bp = 0.0;
    if (ecg)
        *ecg = HwHasEcg(d.HardwareCode()) ? 10240.0 / static_cast<double>(1 << RecorderAdcBits(d)) : 0.0;
    if (third)
        *third = 0.0025;
    LastError = DvxOk;
}

int TCardDriver::ResearchCode()
{
    if (!m_card.IsOpen()) {
        LastError = DvxNoAnswer;
        return 0;
    }
    LastError = DvxOk;
    const TRecorderDesktop& d = m_card.Desktop();
    const int segments = RecorderSegmentCount(d);
    if (segments == 0 || !(d.Byte(17) & 0x80))
        return 0;
    // Byte 7 of the segment's 16-byte entry; bit 7 belongs to another flag.
    return d.Byte(256 + 16 * (segments - 1) + 7) & 0x7F;
}

void TCardDriver::GetEventTable(TdvxEvent* events)
{
    if (!events)
        return;
    m_events.CopyTo(events);
    LastError = DvxOk;
}

} // namespace DVX
