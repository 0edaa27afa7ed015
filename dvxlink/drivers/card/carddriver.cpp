#include "dvxlink/drivers/card/carddriver.h"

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

void TCardDriver::GetEventTable(TdvxEvent* events)
{
    if (!events)
        return;
    m_events.CopyTo(events);
    LastError = DvxOk;
}

} // namespace DVX
