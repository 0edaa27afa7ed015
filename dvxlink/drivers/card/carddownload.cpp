#include "dvxlink/drivers/card/carddriver.h"

namespace DVX {

void TCardDriver::LoadData(const char*, TdvxProgressCallback)
{
    LastError = DvxNotSupported;
}

void TCardDriver::LoadAudioNote(const char*, TdvxProgressCallback)
{
    LastError = DvxNotSupported;
}

} // namespace DVX
