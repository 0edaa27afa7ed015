#pragma once

#include <cstdint>

// What a recorder is, decided from the one-byte hardware code it answers to the identify command
// and from its two 64-bit option sets A and B. Pure functions without state, safe on any thread.
namespace DVX {

// The model name of a device type code, CP1251 and zero-terminated, at most 20 bytes: the English
// name when the English setting is on, else the Russian one; "Unknown" ("Неизвестный") for a code
// of no model. The text is static.
const char* DeviceModelName(std::uint8_t type);
// The same by an explicit language (the setting aside).
const char* DeviceModelName(std::uint8_t type, bool english);

// The device type code of a hardware code (0 for an unknown code). Hardware 160 is one of three
// models told apart by option set B.
std::uint8_t DeviceTypeOfHwCode(std::uint8_t hw, std::uint64_t optionSetB);

// Hardware-code sets.
bool HwInList36(std::uint8_t hw); // first generation
bool HwDualModule(std::uint8_t hw); // separate blood-pressure module with its own firmware
bool HwHasEcg(std::uint8_t hw);
bool HwHasBp(std::uint8_t hw);
bool HwEcgOnly(std::uint8_t hw);
bool HwBpOnly(std::uint8_t hw);
bool HwHasAusMethod(std::uint8_t hw);
bool HwFirstEcg(std::uint8_t hw);
bool HwInList21(std::uint8_t hw);
bool HwInList10A(std::uint8_t hw);
bool HwLateGeneration(std::uint8_t hw);
bool HwFastCommands(std::uint8_t hw);
bool HwInList9(std::uint8_t hw);
bool HwIs208(std::uint8_t hw);
bool HwInList12(std::uint8_t hw); // reached over Bluetooth
bool HwIsC0Series(std::uint8_t hw); // 0xC0-0xCF
bool HwIsC0To3(std::uint8_t hw); // 0xC0-0xC3
bool HwIs200Or208(std::uint8_t hw);
bool HwDualModuleOld(std::uint8_t hw);

// 1..4, 0 for an unknown code.
int HwGeneration(std::uint8_t hw);

// Supply voltage below which the recorder's power is low, in hundredths of a volt.
int LowPowerThreshold(std::uint8_t hw, std::uint64_t optionSetB);

// The recorder needs the special clock-date encoding of its driver.
bool HwDateWorkaround(std::uint8_t hw, std::uint8_t firmwareSubVersion, std::uint64_t optionSetB);

// ADC resolution in bits: 15 with option A bit 15, else 14 with bit 5 of the flags byte, else 12.
int AdcBitsOfOptions(std::uint8_t deviceFlags, std::uint64_t optionSetA);

// The recorder has the two extra blood-pressure settings of the set-up (bytes 415 and 416).
bool HwHasExtBpSettings(std::uint8_t hw, std::uint8_t firmwareSubVersion, std::uint64_t optionSetA);

// The voice-note format: 0 = 16000 Hz, 1 = 8000 Hz, both mono 16-bit.
int AudioFormatIndex(std::uint8_t type, std::uint64_t optionSetB);

// ECG channels of a patient-cable mode; 0 means no cable.
int ChannelCountOfMode(int cableMode, std::uint64_t optionSetA);

// Bit `bit` (0..63) of an option set.
constexpr bool OptionBit(std::uint64_t options, int bit)
{
    return bit >= 0 && bit < 64 && ((options >> bit) & 1u) != 0;
}

} // namespace DVX
