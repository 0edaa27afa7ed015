#include "dvxlink/links/usb/usblinux.h"

#include <gtest/gtest.h>

#include "dvxlink/kit/config.h"
#include "dvxlink/links/usb/usbport.h"

using namespace DVX;

// The machine's own USB stack: whatever is plugged in, identities that name no device open
// nothing, and asking never fails in another way.
TEST(SystemUsbBackend, IdentitiesOfNoDeviceOpenNothing)
{
    TUsbBackend& backend = SystemUsbBackend();
    EXPECT_EQ(&UsbBackend(), &backend); // the default while no other backend is installed
    for (const std::uint32_t location : backend.FtdiLocations())
        EXPECT_NE(location, 0xFFFFFFFFu);
    EXPECT_EQ(backend.OpenFtdi(0xFFFFFFFFu), nullptr);
    EXPECT_TRUE(backend.MakerDevices("VID_0000&PID_0000").empty());
    EXPECT_EQ(backend.OpenMakerDevice(""), nullptr);
    EXPECT_EQ(backend.OpenMakerDevice("/dev/bus/usb/999/999#VID_0483&PID_5740"), nullptr);
    EXPECT_EQ(backend.OpenMakerDevice("not a path"), nullptr);
    // No bridge is known until its numbers are set.
    EXPECT_EQ(UsbBridgeVendorId(), 0);
    for (int n = -1; n < 8; ++n)
        EXPECT_EQ(backend.OpenBridge(n), nullptr);
}
