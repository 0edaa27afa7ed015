#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// What the recorder library tells about the connected recorder: a 151-byte record that crosses the
// library's C border. The caller owns it and passes a pointer; the library fills it. Packed and
// little-endian, because the program and the library are built apart and both read these bytes.
// Texts are CP1251 with a terminating zero inside their field. Flags are bytes, non-zero meaning
// set. The bytes named ReservedNNN are not used by any reader or writer yet.
//
// Zero a record with `TdvxDeviceInfo info{};` before handing it over.

#pragma pack(push, 1)

struct TdvxDeviceInfo
{
    std::uint8_t LinkKind; // 0: link kind of the driver (1 USB, 11 Bluetooth, 16 card reader)
    std::uint8_t DeviceType; // 1: recorder type code, the key of the model name
    char ModelName[21]; // 2: model name of the type code
    char Firmware[21]; // 23: "%X.%X" (or "%X.%X / %X.%X" with a BP module); empty for 0
    char SerialNumber[21]; // 44: serial number, decimal text
    std::uint16_t DateYear; // 65: the recorder's own date (identification block)
    std::uint16_t DateMonth; // 67
    std::uint8_t Reserved69[2]; // 69
    std::uint16_t DateDay; // 71
    std::uint8_t Reserved73[8]; // 73
    std::uint8_t PacemakerDetector; // 81: the recorder detects pacemaker spikes
    std::uint8_t ExtraChannels; // 82: number of extra-signal channels
    std::uint8_t MotionChannel; // 83: motion channel available
    std::uint8_t RheogramChannel; // 84: rheogram channel available
    std::uint8_t Flag85; // 85: the recorder's flags byte, bit 5
    std::uint8_t PieceRecording; // 86: piece recording with battery change available
    std::uint8_t AdcRateChoice; // 87: the ADC rate can be chosen
    std::uint8_t AutoLeadSelection; // 88: type 19 records with automatic lead selection
    std::uint8_t Flag89; // 89: the recorder's flags byte, bit 2
    std::uint8_t CardRecorder; // 90: the recorder keeps its studies on a memory card
    std::uint8_t OptionA0; // 91: option set A, bit 0
    std::uint8_t OptionA1; // 92: option set A, bit 1
    std::uint8_t OrthogonalLeads; // 93: orthogonal leads offered
    std::uint8_t Flag94; // 94: bit 0 set when the flags byte has bit 7
    std::uint8_t UnboundCard; // 95: with link kind 16, the card is not bound to a recorder yet
    std::uint8_t Flag96; // 96: C0 series or option set A bit 4
    std::uint8_t OptionA3; // 97: option set A bit 3: the live-probe records carry a status byte
    std::uint8_t OptionA10; // 98: option set A, bit 10
    std::uint16_t Features99; // 99: 5 with option A bit 12, 2 (screening) with option A bit 16
    std::uint8_t HardwareCode; // 101
    std::uint8_t FlagsByte; // 102: the recorder's own flags byte
    std::uint64_t OptionsA; // 103: option set A
    std::uint64_t OptionsB; // 111: option set B, the extended capability set
    std::uint8_t Reserved119[4]; // 119
    std::uint8_t NoInitialisation; // 123: the recorder needs no initialisation from the computer
    std::uint8_t NoClock; // 124: no real-time clock; its clock cannot be set
    std::uint8_t PaceChannelChoice; // 125: selectable pacemaker channels
    std::uint8_t No12Leads; // 126: no 12-lead choice
    std::uint16_t AdcRates; // 127: mask of the ADC rates offered
    std::uint8_t GainChoice; // 129: bit 0 gain, bit 1 accelerometer range can be chosen
    std::uint8_t ExtraWithPieces; // 130: extra signals combine with piece recording and 1000 Hz
    std::uint16_t BpFlags; // 131: blood-pressure capability bits
    std::uint16_t EcgFlags; // 133: low 6 bits non-zero: the recorder records ECG
    std::uint8_t OptionA20; // 135: option set A bit 20: measurements run inside the ECG stream
    std::uint8_t OptionA21; // 136: option set A bit 21: an empty set-up is taken with defaults
    std::uint8_t Reserved137[2]; // 137
    std::uint8_t ExpressOnDisplay; // 139: express results can be shown on the recorder's display
    std::uint8_t EasiLeads; // 140: EASI leads offered
    std::uint8_t OptionA23; // 141: option set A bit 23 for blood-pressure recorders
    std::uint8_t AdcBits; // 142: ADC resolution in bits
    std::uint8_t ExtBpSettings; // 143: the recorder has the two extra blood-pressure settings
    std::uint8_t C0Series; // 144
    std::uint8_t RespirationChannel; // 145: respiration channel available
    std::uint8_t Spo2Channel; // 146: SpO2 channel available
    std::uint8_t SmartCable; // 147: smart patient cable
    std::uint8_t Model200Or208; // 148
    std::uint8_t DurationLimitChoice; // 149: the recording duration can be limited
    std::uint8_t BpProgrammes; // 150: a blood-pressure recorder that runs stored programmes (option A bit 2)
};

#pragma pack(pop)

static_assert(std::is_standard_layout_v<TdvxDeviceInfo> && std::is_trivially_copyable_v<TdvxDeviceInfo>);
static_assert(sizeof(TdvxDeviceInfo) == 151, "TdvxDeviceInfo crosses the library border as 151 bytes");
static_assert(offsetof(TdvxDeviceInfo, DeviceType) == 1);
static_assert(offsetof(TdvxDeviceInfo, SerialNumber) == 44);
static_assert(offsetof(TdvxDeviceInfo, DateYear) == 65);
static_assert(offsetof(TdvxDeviceInfo, DateDay) == 71);
static_assert(offsetof(TdvxDeviceInfo, PacemakerDetector) == 81);
static_assert(offsetof(TdvxDeviceInfo, CardRecorder) == 90);
static_assert(offsetof(TdvxDeviceInfo, Features99) == 99);
static_assert(offsetof(TdvxDeviceInfo, HardwareCode) == 101);
static_assert(offsetof(TdvxDeviceInfo, OptionsA) == 103);
static_assert(offsetof(TdvxDeviceInfo, OptionsB) == 111);
static_assert(offsetof(TdvxDeviceInfo, NoClock) == 124);
static_assert(offsetof(TdvxDeviceInfo, AdcRates) == 127);
static_assert(offsetof(TdvxDeviceInfo, BpFlags) == 131);
static_assert(offsetof(TdvxDeviceInfo, EcgFlags) == 133);
static_assert(offsetof(TdvxDeviceInfo, OptionA3) == 97);
static_assert(offsetof(TdvxDeviceInfo, OptionA20) == 135);
static_assert(offsetof(TdvxDeviceInfo, OptionA21) == 136);
static_assert(offsetof(TdvxDeviceInfo, ExpressOnDisplay) == 139);
static_assert(offsetof(TdvxDeviceInfo, AdcBits) == 142);
static_assert(offsetof(TdvxDeviceInfo, DurationLimitChoice) == 149);
static_assert(offsetof(TdvxDeviceInfo, Firmware) == 23);
static_assert(offsetof(TdvxDeviceInfo, DateMonth) == 67);
static_assert(offsetof(TdvxDeviceInfo, OptionA10) == 98);
static_assert(offsetof(TdvxDeviceInfo, FlagsByte) == 102);
static_assert(offsetof(TdvxDeviceInfo, PaceChannelChoice) == 125);
static_assert(offsetof(TdvxDeviceInfo, GainChoice) == 129);
static_assert(offsetof(TdvxDeviceInfo, ExtBpSettings) == 143);
static_assert(offsetof(TdvxDeviceInfo, C0Series) == 144);
static_assert(offsetof(TdvxDeviceInfo, RespirationChannel) == 145);
static_assert(offsetof(TdvxDeviceInfo, SmartCable) == 147);
static_assert(offsetof(TdvxDeviceInfo, Model200Or208) == 148);
