#pragma once

#include "dvxlink/links/usb/usbport.h"

// The USB backend of a Linux machine: FTDI adapters through libftdi1, the maker's USB devices and
// the USB-to-SPI bridges through libusb-1.0, the maker's devices listed from the udev database.
//
// Adapter identities, which the listing hands out and the opening takes back:
// - FTDI: the location identifier is the USB bus number x 256 + the device address.
// - The maker's device: "/dev/bus/usb/<bus>/<address>#VID_xxxx&PID_yyyy".
// - Bridge n: the n-th present device with the bridge's vendor and product numbers (settings
//   "UsbBridgeVendorId", "UsbBridgeProductId"), in the order of bus number and address.
// These hold while the device stays plugged in; a device plugged in again gets a new address
// and must be listed again, as on any system.
//
// Without a USB stack (no access to the bus, libusb cannot start) nothing is listed and nothing
// opens. Transfers are synchronous, bounded by the time-outs the transports give.
namespace DVX {

TUsbBackend& SystemUsbBackend();

} // namespace DVX
