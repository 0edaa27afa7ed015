#pragma once

// The description of a connected ECG recorder, for the tests of the recorder windows.

#include <cstdint>
#include <cstring>

#include "formats/tdvxdeviceinfo.h"

namespace testsupport {

// An ECG recorder of `type` on USB, "Recorder" number 4711, with a pacemaker detector, a rheogram
// and a respiration channel and a choice of ADC rates, so that every control of the initialise
// window has its texts.
inline TdvxDeviceInfo EcgRecorderInfo(std::uint8_t type)
{
    TdvxDeviceInfo device {};
    device.LinkKind = 1;
    device.DeviceType = type;
    device.EcgFlags = 0x01;
    std::strcpy(device.ModelName, "Recorder");
    std::strcpy(device.SerialNumber, "4711");
    device.PacemakerDetector = 1;
    device.RheogramChannel = 1;
    device.RespirationChannel = 1;
    device.AdcRateChoice = 1;
    device.AdcRates = 0x3F;
    return device;
}

} // namespace testsupport
