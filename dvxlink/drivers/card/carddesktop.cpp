#include "dvxlink/drivers/card/carddriver.h"

namespace DVX {

void TCardDriver::GetDeviceInfo(TdvxDeviceInfo*)
{
    LastError = DvxNotSupported;
}

bool TCardDriver::MemoryFull()
{
    LastError = DvxNotSupported;
    return false;
}

void TCardDriver::ClearMemory()
{
    LastError = DvxNotSupported;
}

void TCardDriver::GetDesktop(TdvxDesktopInfo*)
{
    LastError = DvxNotSupported;
}

void TCardDriver::PutDesktop(TdvxDesktopInfo*)
{
    LastError = DvxNotSupported;
}

} // namespace DVX
