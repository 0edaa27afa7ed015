#pragma once

#include <filesystem>

#include "dvxlink/links/serial/serialport.h"

// The serial backend of a Linux machine: the tty devices of the kernel's device tree, opened
// through termios.
//
// Listing: every tty under <root>/class/tty that has hardware behind it (a "device" link), named
// "/dev/<name>"; a legacy UART entry whose port type reads 0 has none and is left out, and so are
// the virtual consoles and pseudo-terminals. Bluetooth RFCOMM ttys are listed though they are
// virtual. The kind comes from the buses the device hangs on: USB 1, infrared 2, Bluetooth 3, any
// other 0.
//
// Opening: exclusive (TIOCEXCL), raw 8N1 at the given rate, no hardware or software flow control,
// DTR and RTS on, both queues flushed. The settings found at opening are put back when the port
// object goes, DTR is then dropped, and the exclusive hold released. Waits use poll; the queue
// sizes come from the queue ioctls.
namespace DVX {

class TLinuxSerialBackend final : public TSerialBackend
{
public:
    explicit TLinuxSerialBackend(std::filesystem::path sysRoot = "/sys")
        : m_sysRoot(std::move(sysRoot))
    {
    }

    std::vector<TSerialPortEntry> Ports() override;
    std::unique_ptr<TSerialPort> Open(const std::string& path, int baud, int* error) override;

private:
    std::filesystem::path m_sysRoot;
};

TSerialBackend& SystemSerialBackend();

} // namespace DVX
