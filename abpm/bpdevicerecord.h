#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace core {
class ByteReader;
class ByteWriter;
}

// One blood-pressure measurement as a recorder or a BP monitor stores it: the 828-byte raw record
// that opens each measurement slot of a ".ad" BP file and fills the record slots of the protocol
// image. The struct holds the decoded fields; Decode and Encode are the only ways to and from
// bytes.
//
// Layout (little-endian):
//   0 u32 end of the measurement's samples, bytes from byte 1024 of the BP signal file
//   4 i32 position in the ECG recording (0 or less: none)
//   8 i32 minutes from midnight of the first day (1,440 and above: later days; negative: unknown)
//  12 u16 flags: bit 0 oscillometric performed, bit 1 or 6 auscultatory performed, bits 2..5 start code
//  14 5 x u16 oscillometric SBP, MAP, DBP, pulse rate, result code; 24 the same for the auscultatory method
//  34 66 x 3 x u16 oscillometric steps (amplitude, cuff pressure, second value); 430 the auscultatory ones
// 826 u16 recorder value in hundredths

struct TBpMethodValues
{
    uint16_t Sbp = 0;
    uint16_t Map = 0;
    uint16_t Dbp = 0;
    uint16_t Pulse = 0;
    uint16_t Code = 0; // 0 success; 100 the method gave no result

    bool operator==(const TBpMethodValues&) const = default;
};

// The five little-endian u16 fields in the order above; the measurement block stores them the same
// way as the device record.
void readBpMethodValues(core::ByteReader& r, TBpMethodValues& v);
void writeBpMethodValues(core::ByteWriter& w, const TBpMethodValues& v);

struct TBpDeviceStep
{
    uint16_t Amplitude = 0;
    uint16_t Pressure = 0; // cuff pressure of the step
    uint16_t Second = 0;

    bool operator==(const TBpDeviceStep&) const = default;
};

struct TBpDeviceRecord
{
    static constexpr size_t Size = 828;
    static constexpr int StepCount = 66;

    static constexpr uint16_t FlagOscillometric = 0x0001;
    static constexpr uint16_t FlagsAuscultatory = 0x0042; // either bit marks the method as performed

    // Byte offsets of the fields that other layouts address directly.
    static constexpr size_t OscCodeOffset = 22;
    static constexpr size_t AuscCodeOffset = 32;

    uint32_t SignalEnd = 0;
    int32_t EcgPosition = 0;
    int32_t Minutes = 0;
    uint16_t Flags = 0;
    TBpMethodValues Osc;
    TBpMethodValues Ausc;
    std::array<TBpDeviceStep, StepCount> OscSteps {};
    std::array<TBpDeviceStep, StepCount> AuscSteps {};
    uint16_t Value = 0; // recorder value in hundredths

    bool operator==(const TBpDeviceRecord&) const = default;

    // False (and `out` all zero) when fewer than Size bytes are given; extra bytes are ignored.
    static bool Decode(std::span<const uint8_t> bytes, TBpDeviceRecord& out);
    // Appends exactly Size bytes.
    void Encode(std::vector<uint8_t>& out) const;

    bool HasOscillometric() const { return (Flags & FlagOscillometric) != 0; }
    bool HasAuscultatory() const { return (Flags & FlagsAuscultatory) != 0; }
    int StartCode() const { return (Flags >> 2) & 0x0F; }

    // Pulse-wave steps present: a step counts while its cuff pressure in either method is not
    // zero; counting stops at the first step where both are zero. 0..StepCount.
    int PresentSteps() const;
};
