/*
 * Routes backend lookups through one replaceable slot and formats the vendor and product numbers
 * as the four-digit upper-case hex text that EnumerateDevices passes to MakerDevices.
 */
#include "dvxlink/links/usb/usbport.h"

#include <cstdio>

#include "dvxlink/kit/backendseam.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/links/usb/usblinux.h"

namespace DVX {

using TUsbSeam = TBackendSeam<TUsbBackend, SystemUsbBackend>;

TUsbBackend& UsbBackend()
{
    return TUsbSeam::Current();
}

void SetUsbBackend(TUsbBackend* backend)
{
    TUsbSeam::Install(backend);
}

std::string UsbIdText()
{
    char text[32];
    std::snprintf(text, sizeof text, "VID_%04X&PID_%04X", UsbVendorId(), UsbProductId());
    return text;
}

} // namespace DVX
