#pragma once

#include <memory>
#include <optional>
#include <string>

#include "dvxlink/links/bluetooth/bthport.h"

// The Bluetooth backend of a Linux machine: BlueZ over the system D-Bus (libdbus-1) for the
// devices, the discovery and the pairing agent; the kernel's RFCOMM sockets for connections, with
// the serial-port service's channel found by SDP (libbluetooth).
//
// - Devices: the org.bluez.Device1 objects of BlueZ's object tree with Address, Class, Name, Alias
//   and Paired.
// - Discovery: StartDiscovery on the first adapter; a device is in range when BlueZ reports a new
//   signal strength (RSSI) for it. A thread of its own connection watches the signals.
// - Agent: a pairing agent on a connection of its own, with its own thread; it answers
//   RequestPinCode and RequestPasskey for the device the link connects and rejects everything
//   else. It is the default agent while it exists (a socket's pairing asks the default agent);
//   when it goes, BlueZ returns to the desktop's own agent.
// - Bound ttys: the kernel's RFCOMM device list. The library never binds one (that needs
//   privileges).
// Without a system bus or without bluetoothd nothing is listed and no agent or discovery starts.
namespace DVX {

TBthBackend& SystemBthBackend();

// A connected stream socket (owned) as a Bluetooth port: sends without SIGPIPE, receives without
// waiting, FIONREAD for the waiting bytes; the port's end shuts it down both ways and closes it.
std::unique_ptr<TBthPort> MakeSocketPort(int fd);

// The address in a BlueZ device object path ".../dev_AA_BB_CC_DD_EE_FF".
std::optional<std::uint64_t> AddressFromDevicePath(const std::string& path);

} // namespace DVX
