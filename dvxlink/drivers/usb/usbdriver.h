#pragma once

#include <cstdint>

#include "dvxlink/api/basedriver.h"
#include "dvxlink/links/usbsupport.h"

// The driver of the maker's first-generation recorders attached over a USB adapter. It identifies
// the recorder when it opens an adapter and serves the device exports over the USB link.
//
// The operations not overridden here keep the base answer (-6) for now.
namespace DVX {

class TUsbDriver : public TBaseDriver
{
public:
    TUsbDriver() = default;
    ~TUsbDriver() override;

    // Opens the link on the adapter and identifies the recorder behind it: only first-generation
    // hardware is taken. On failure the link is closed again.
    bool OpenAdapter(const TAdapterInfo& adapter);

    bool Open() override; // the first listed adapter whose recorder identifies
    void Close() override;
    void Freeze() override;
    bool SendCommand(std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer, std::uint32_t answerSize) override;
    void GetDeviceInfo(TdvxDeviceInfo* info) override;
    void GetRamParams(int* a, int* b) override;
    void SetTime(SYSTEMTIME* time) override;
    int GetPower() override;
    bool PowerLow() override;
    void GetDacParams(double* bp, double* ecg, double* third) override;
    void LockAusMethod(bool lock) override;
    bool AusMethodLocked() override;
    // The sensor code (0; 2 = sensor present, plus 4 with its second bit) as the border's flag.
    bool ConnectedAusSensor() override;
    int AusSensorCode(); // the code itself
    void GetCustomProfile(int index, TdvxCustomProfile* profile) override;
    void PutCustomProfile(int index, TdvxCustomProfile* profile) override;
    int ResearchCode() override;

    std::uint8_t HardwareCode() const { return m_hardwareCode; }
    std::uint8_t Firmware1() const { return m_firmware1; }
    std::uint8_t Firmware2() const { return m_firmware2; }
    std::uint8_t DeviceFlags() const { return m_deviceFlags; }
    std::uint64_t Capabilities() const { return m_capabilities; }
    TUsbSupport& Link() { return m_link; }

    // The recorder's 9-byte clock block of a time: BCD fields, the year modulo 4 beside the day.
    static void MakeClockBlock(const SYSTEMTIME& time, std::uint8_t (&block)[9]);

protected:
    // A command on the link with flags 0.
    bool command(std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags = 0);
    // The blood-pressure module of dual-module hardware on or off, with its settling pause.
    bool bpMode(bool on);
    void pause(int ms);

    TUsbSupport m_link;
    std::uint8_t m_hardwareCode = 0;
    std::uint8_t m_firmware1 = 0;
    std::uint8_t m_firmware2 = 0;
    std::uint8_t m_deviceFlags = 0;
    std::uint64_t m_capabilities = 0;
};

} // namespace DVX
