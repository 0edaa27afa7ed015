#pragma once

// The emulated stacks a driver's test installs before it opens anything: each bench puts its
// backend in place for the bench's lifetime, so that a fixture deriving from it has the backend
// before its own members (the recorder, the driver) are made and keeps it until after they are gone.

#include "dvxlink/links/serialemulator.h"
#include "dvxlink/links/usbemulator.h"

namespace DVXTEST {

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
};

} // namespace DVXTEST
