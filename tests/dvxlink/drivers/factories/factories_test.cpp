#include "dvxlink/drivers/factories/factories.h"

#include <gtest/gtest.h>

#include "dvxlink/kit/config.h"
#include "dvxlink/links/usbemulator.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

// Counts the abort checks, which the pass makes once before each factory call; aborts after
// `abortAfter` of them when that is not negative.
class TCountingContext final : public TSearchContext
{
public:
    mutable int Checks = 0;
    int AbortAfter = -1;

    bool Aborted() const override
    {
        ++Checks;
        return AbortAfter >= 0 && Checks > AbortAfter;
    }
    void* NotificationWindow() const override { return nullptr; }
    void AttachDeviceChangeTarget(TDeviceChangeTarget*) override { }
    void DetachDeviceChangeTarget() override { }
};

} // namespace

// Each port but the Bluetooth ones is offered to two factories, and to a third, the other firm's
// recorder, only with AlienSupport on: the extra checks count the ports offered.
TEST(ComBSearchPass, EveryPortButBluetoothOnesIsOfferedAndAnAbortStopsThePass)
{
    TEmulatorSerialBackend serial;
    TBackendScope scope(serial);
    serial.Listed = { { "ttyS0", "", 0, "" }, { "rfcomm0", "Bluetooth", 3, "" },
        { "ttyUSB0", "", 1, "VID_0403&PID_6001" }, { "ttyS1", "", 0, "" } };
    const bool alien = Config().AlienSupport();

    Config().SetAlienSupport(false);
    TCountingContext plain;
    EXPECT_EQ(ComBSearchPass(plain), nullptr);
    Config().SetAlienSupport(true);
    TCountingContext withAlien;
    EXPECT_EQ(ComBSearchPass(withAlien), nullptr);
    EXPECT_EQ(withAlien.Checks - plain.Checks, 3);

    TCountingContext aborting;
    aborting.AbortAfter = 1;
    EXPECT_EQ(ComBSearchPass(aborting), nullptr);
    EXPECT_EQ(aborting.Checks, 2);
    Config().SetAlienSupport(alien);
    // No port was ever opened: the serial families' drivers are not part of the library yet.
    EXPECT_TRUE(serial.Opened.empty());
}
