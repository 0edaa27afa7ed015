#include "dvxlink/drivers/h12/h12driver.h"

namespace DVX {

void TH12Driver::LoadAcc(const std::string&, const formats::TStudyFilePrefix&, int, TdvxProgressCallback)
{
    LastError = DvxNotSupported;
}

void TH12Driver::LoadAudioNote(const char*, TdvxProgressCallback)
{
    LastError = DvxNotSupported;
}

} // namespace DVX
