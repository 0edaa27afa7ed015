#pragma once

#include <array>
#include <cstdint>

#include "dvxlink/kit/basedriver.h"
#include "dvxlink/links/dmasupport.h"

// The driver of the first-generation recorders reached over the bulk link (an FTDI adapter or a
// serial port, with or without bulk reads). It identifies the recorder by the byte 0x5A and
// serves its device description, clock, supply, converter figures, research code and the event
// table of the last download.
namespace DVX {

class TDmaDriver : public TBaseDriver
{
public:
    TDmaDriver() = default;
    ~TDmaDriver() override;

    // Only an FTDI adapter; true when a first-generation recorder answered (link kind LinkUsb).
    bool OpenFtdi(const TAdapterInfo& adapter);
    // The port with or without bulk reads; without bulk the recorder's leading 0 byte is dropped.
    // Link kind LinkSerialBulk or LinkSerial.
    bool OpenCom(const TComInfo& port, bool bulk);

    bool Open() override; // every adapter, then every port with bulk, then without
    void Close() override;
    void GetDeviceInfo(TdvxDeviceInfo* info) override;
    void SetTime(SYSTEMTIME* time) override;
    int GetPower() override; // hundredths of a volt, mean of four readings
    bool PowerLow() override; // 379 or less
    void GetDacParams(double* a, double* b, double* c) override;
    // The set-up block names a month and a recorded duration above 0.
    bool MemoryFull() override;
    // Erases (through the blood-pressure module on recorders that have one); -2 when the memory
    // still holds a recording afterwards.
    void ClearMemory() override;
    int ResearchCode() override;
    // The event marks of the last ECG download; -6 and an empty table before one.
    void GetEventTable(TdvxEvent* events) override;

    std::uint8_t HardwareCode() const { return m_hwCode; }
    std::uint8_t SubVersion() const { return m_subVersion; }
    TDmaSupport& Link() { return m_link; }

private:
    bool identify(TLinkKind kind, bool dropLeadingZero);
    bool command(std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags = 0);
    // One byte of a byte-wise dialogue and the recorder's answer to it.
    bool exchange(std::uint8_t byte, std::uint8_t* answer = nullptr);
    // Dual-module recorders switch to their blood-pressure module and back; others do nothing.
    void bpModule(bool enter);
    // The erase command, then its answer bytes until 0xFF or 12000 ms on the link's clock.
    void erase();

    TDmaSupport m_link;
    std::uint8_t m_hwCode = 0;
    std::uint8_t m_subVersion = 0;
    bool m_downloaded = false;
    std::array<std::int32_t, 64> m_events {};
};

} // namespace DVX
