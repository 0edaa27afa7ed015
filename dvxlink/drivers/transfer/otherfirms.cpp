/*
 * Fills a device record from the caller's arguments and fixed flags alone, without any exchange
 * with the recorder.
 */
#include "dvxlink/drivers/transfer/otherfirms.h"

#include <cstdio>

#include "dvxlink/kit/modeltable.h"
#include "core/codepage.h"

namespace DVX {

void DescribeOtherFirmRecorder(TdvxDeviceInfo& info, int linkKind, std::uint8_t model, const char* firmText,
    const std::string& serial, std::uint16_t ecgFlags)
{
    info = TdvxDeviceInfo {};
    info.LinkKind = static_cast<std::uint8_t>(linkKind);
    info.DeviceType = model;
    std::snprintf(info.ModelName, sizeof info.ModelName, "%s", DeviceModelName(model));
    // Converted before snprintf cuts it to the field: code page 1251 has one byte a character, so
    // a cut cannot split one as it could in UTF-8.
    std::snprintf(info.Firmware, sizeof info.Firmware, "%s", core::Utf8ToCp1251(firmText).c_str());
    std::snprintf(info.SerialNumber, sizeof info.SerialNumber, "%s", serial.c_str());
    info.PacemakerDetector = 1;
    info.CardRecorder = 1;
    info.OptionA1 = 1;
    info.NoInitialisation = 1;
    info.NoClock = 1;
    info.EcgFlags = ecgFlags;
    info.AdcBits = 12;
}

} // namespace DVX
