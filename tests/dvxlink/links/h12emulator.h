#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dvxlink/links/usbemulator.h"

// The later-generation personality of the recorder emulator: the command set of the maker's
// later-generation recorders, served by a TRecorderEmulator on every adapter kind. It keeps what a
// real recorder keeps (identification, option words, the 96- and 40-byte set-up blocks, options
// C, eight stored programmes, a recording that a clear removes) and streams probe data on the
// backend's counted clock.
namespace DVXTEST {

class TH12Recorder
{
public:
    using Bytes = std::vector<std::uint8_t>;

    explicit TH12Recorder(TRecorderEmulator& emulator);

    // ---- Identification ----
    std::uint8_t Hw = 240;
    std::uint8_t Firmware = 0x21; // 0x005A and 0x153A byte 1
    std::uint8_t MainFirmware = 0x34; // 0x0021, dual-module hardware
    std::uint8_t SecondFirmware = 0x12; // 0x005A while the second module is on
    std::uint8_t DeviceFlags = 0x01; // 0x153A byte 5; bit 0: the option words are there
    std::uint32_t Serial = 0x01E240; // 123456
    std::uint64_t OptionsA = 0;
    std::uint64_t OptionsB = 0;

    // ---- Stored state ----
    Bytes Setup = Bytes(96, 0);
    Bytes Second = Bytes(40, 0);
    Bytes OptionsC = Bytes(16, 0);
    std::array<Bytes, 8> ProfileX; // 96 bytes each (bytes 2-19 are answered)
    std::array<Bytes, 8> ProfileY; // 40 bytes each
    std::vector<Bytes> ClockWrites; // the 9-byte parameters of 0x123A
    int ActiveProfile = -1; // the answer to the programme query (-1: 0xFF)

    // ---- Readings ----
    std::uint16_t Supply = 1000; // 0x0B3A
    std::array<std::uint16_t, 4> Calibration { 66, 980, 90, 32 }; // 0x273A
    std::uint8_t CableAnswer = 2; // 0x6141
    std::uint8_t ChipMaker = 0xD3; // 0x1AAA
    std::uint8_t ChipDevice = 0x51;

    // ---- Clear ----
    int ClearSteps = 16; // progress bytes sent after 0x0F3A, 200 ms apart (0: none)
    bool ClearKeepsRecording = false; // the recording survives the clear

    // ---- Faults (each stays until reset) ----
    bool FailSecondWrite = false; // 0x1B3A set-up writes are not answered
    bool FailOptionsCWrite = false;

    // ---- Live probe ----
    // Bytes the recorder streams after a probe command: `chunk` bytes every `everyMs` until
    // `count` chunks went out.
    struct Stream
    {
        Bytes Chunk;
        int EveryMs = 4;
        int Count = 0;
    };
    Stream EcgStream; // after 0x5241
    Stream BpStream; // after 0x013A and 0x083A
    Bytes MeasureResult = Bytes(20, 0); // 0x5641
    std::vector<Bytes> EcgProbeParams; // the parameters of each 0x5241

    // The set-up block's start fields (bytes 87-95) of a recording: start in packed decimal with
    // the year plus 2000, duration in packed decimal.
    void SetRecording(int year, int month, int day, int hour, int minute, int durationMinutes);

    // A probe record as the recorder sends it: the start byte, each field's value in its width of
    // bytes (little-endian, in wire order: the layout's ECG samples of 3 bytes, with the lead-off
    // bits 21-22, and pace values of 2, then respiration, status), and the sum.
    struct Field
    {
        int Value;
        int Width;
    };
    static Bytes Record(std::uint8_t start, const std::vector<Field>& fields);
    // A full record of ECG samples only.
    static Bytes EcgRecord(const std::vector<int>& samples);
    // A blood-pressure frame with its sum.
    static Bytes BpFrame(std::int16_t pressure, std::int16_t status, std::uint16_t value, std::int16_t fourth);

private:
    void schedule(const Stream& stream);
    TRecorderEmulator& m_emulator;
    bool m_secondModule = false;
};

} // namespace DVXTEST
