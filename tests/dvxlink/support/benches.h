#pragma once

// The emulated stacks a driver's test installs before it opens anything: each bench puts its
// backend in place for the bench's lifetime, so that a fixture deriving from it has the backend
// before its own members (the recorder, the driver) are made and keeps it until after they are gone.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "dvxlink/links/serialemulator.h"
#include "dvxlink/links/usbemulator.h"

namespace DVXTEST {

// The FTDI location the tests put their bulk-link recorder at.
inline constexpr std::uint32_t BulkLocation = 0x0107;

// The USB stack whose FTDI locations lead to the bulk-link recorders in `usb.BulkPeers`; every
// other listed adapter answers with the framed recorder.
struct TBulkBench
{
    TRecorderEmulator framed;
    TEmulatorBackend usb { framed };
    TBackendScope scope { usb };
};

// The serial ports, each leading to the recorder in `serial.Peers` under its path.
struct TSerialBench
{
    TEmulatorSerialBackend serial;
    TBackendScope scope { serial };

    // `driver` refuses `port` as an infrared (kind 2) and as a Bluetooth (kind 3) port without
    // opening anything.
    template <class Driver> void ExpectInfraredAndBluetoothRefused(Driver& driver, TComInfo port)
    {
        for (const std::uint8_t kind : { 2, 3 }) {
            port.Kind = kind;
            EXPECT_FALSE(driver.OpenCom(port));
        }
        EXPECT_TRUE(serial.Opened.empty());
    }
};

// Both stacks at once, for a driver's Open, which tries the FTDI adapters before the serial ports:
// one recorder behind the bench's FTDI location, another on the port `portPath`.
template <class Peer> struct TOpenSearchBench
{
    TRecorderEmulator framed;
    TEmulatorBackend usb { framed };
    TEmulatorSerialBackend serial;
    TBackendScope usbScope { usb };
    TBackendScope serialScope { serial };
    Peer onFtdi;
    Peer onPort;

    explicit TOpenSearchBench(const std::string& portPath)
    {
        usb.BulkPeers[BulkLocation] = &onFtdi;
        serial.Peers[portPath] = &onPort;
    }
};

} // namespace DVXTEST
