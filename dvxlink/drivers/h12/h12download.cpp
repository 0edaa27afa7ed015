#include "dvxlink/drivers/h12/h12driver.h"

namespace DVX {

void TH12Driver::LoadData(const char*, TdvxProgressCallback)
{
    LastError = DvxNotSupported;
}

void TH12Driver::GetEventTable(TdvxEvent*)
{
    LastError = DvxNotSupported;
}

} // namespace DVX
