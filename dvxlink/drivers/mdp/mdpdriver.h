#pragma once

#include <array>
#include <cstdint>

#include "dvxlink/kit/basedriver.h"
#include "dvxlink/links/serial/comsupport.h"

// The driver of the maker's ambulatory blood-pressure monitors (model codes 1 and 16) on a serial
// port at 19200 baud. The monitor is driven as a memory: every operation reads or writes bytes at
// 16-bit addresses. A study's set-up is the 2052-byte block at 0x8000; a download saves the
// 30724-byte image from 0x8000 as ".bpm", which the program imports itself.
//
// Every wait runs on the port's clock (TComSupport::Pause/NowMs), without message pumping.
namespace DVX {

class TMdpDriver final : public TBaseDriver
{
public:
    static constexpr std::uint16_t SetupAddress = 0x8000;
    static constexpr int SetupSize = 2052;
    static constexpr int ImageSize = 30724;

    ~TMdpDriver() override;

    // Tries every listed serial port with OpenCom.
    bool Open() override;
    // Opens the monitor on this port: infrared and Bluetooth ports (kinds 2, 3) are never opened;
    // the wake byte must be echoed and the maker's mark (MonitorMakerMark) found within 2500 ms.
    bool OpenCom(const TComInfo& port);
    void Close() override;

    // Raw access: low byte 0x89 reads at the parameters' first word (0x8000 without parameters),
    // 0x88 writes the parameters after that word there; any other command is sent as the six
    // echoed bytes 0x55, low, 0, 0, high, 0.
    bool SendCommand(
        std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer, std::uint32_t answerSize) override;
    void GetDeviceInfo(TdvxDeviceInfo* info) override;
    void SetTime(SYSTEMTIME* time) override;
    // Writes a fresh set-up for no patient, started now.
    void ClearMemory() override;
    void GetDesktop(TdvxDesktopInfo* setup) override;
    void PutDesktop(TdvxDesktopInfo* setup) override;
    // Saves the memory image as ".bpm" under a temporary name, renamed when complete. A failed read
    // or a false progress answer stops the download without a file.
    void LoadData(const char* path, TdvxProgressCallback progress) override;

    // The memory protocol (tests reach it too): true with last error 0, else last error -2.
    bool ReadMemory(std::uint16_t address, int count, std::uint8_t* buffer);
    bool WriteMemory(std::uint16_t address, int count, const std::uint8_t* data);
    TComSupport& Link() { return m_com; }

private:
    struct TSetup; // what a written set-up takes from its caller
    bool sendEchoed(std::uint8_t byte);
    bool sendHeader(std::uint8_t command, std::uint16_t address, int count);
    void writeSetup(const TSetup& setup);

    TComSupport m_com;
};

} // namespace DVX
