#pragma once

#include <cstdint>
#include <string>

#include "formats/tdvxdeviceinfo.h"

// What the other firms' recorders (Altonika, Valenta) have in common in their device records.
namespace DVX {

// Fills `info` afresh: the link kind, the model code with its model name, the firm's text (UTF-8)
// in the firmware field, the serial text, the ECG flags and 12 ADC bits; such a recorder detects
// pacemaker spikes, keeps its recording on its own storage, needs no initialisation from the
// computer and has no clock to set.
void DescribeOtherFirmRecorder(TdvxDeviceInfo& info, int linkKind, std::uint8_t model, const char* firmText,
    const std::string& serial, std::uint16_t ecgFlags);

} // namespace DVX
