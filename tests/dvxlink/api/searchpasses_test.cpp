#include "dvxlink/api/searchpasses.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/kit/config.h"
#include "dvxlink/links/bthemulator.h"
#include "dvxlink/links/bthsupport.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

// Notes what the pass does with the search: the device-change target it attaches and when.
class TRecordingContext final : public TSearchContext
{
public:
    std::vector<std::string> Steps;
    TDeviceChangeTarget* Target = nullptr;
    int Window = 0;

    bool Aborted() const override { return false; }
    void* NotificationWindow() const override { return const_cast<int*>(&Window); }
    void AttachDeviceChangeTarget(TDeviceChangeTarget* target) override
    {
        Target = target;
        Steps.push_back(target ? "attach" : "attach null");
    }
    void DetachDeviceChangeTarget() override
    {
        Target = nullptr;
        Steps.push_back("detach");
    }
};

TBthDeviceEntry recorder(std::uint64_t address, const char* name)
{
    TBthDeviceEntry entry;
    entry.Address = address;
    entry.Class = 0x0918;
    entry.Name = name;
    entry.Paired = true;
    return entry;
}

} // namespace

// The pass lists through its own link object, which receives the host's device-change messages
// for exactly as long as it lists: during the discovery a message naming one recorder keeps it.
TEST(BluetoothSearchPass, TheListingObjectTakesDeviceChangesOnlyWhileThePassRuns)
{
    TRecorderEmulator emulated;
    TEmulatorBthBackend backend(emulated);
    TBthBackendScope scope(backend);
    Config().SetInquiryTimeslot(1);
    backend.Known = { recorder(0x0012345678A1, "A"), recorder(0x0012345678B2, "B") };
    TRecordingContext context;
    bool seenDuringDiscovery = false;
    backend.OnPause = [&](int) { seenDuringDiscovery = seenDuringDiscovery || context.Target != nullptr; };
    EXPECT_EQ(DefaultSearchPasses().Bluetooth(context), nullptr);
    EXPECT_TRUE(seenDuringDiscovery);
    EXPECT_EQ(backend.Discoveries, 1);
    EXPECT_EQ(context.Steps, (std::vector<std::string> { "attach", "detach" }));
    EXPECT_EQ(context.Target, nullptr);
    Config().SetInquiryTimeslot(4);
}

// No BlueZ on the machine (as in CI): the pass finds nothing and leaves the dispatch export as it was.
TEST(BluetoothSearchPass, WithoutBlueZTheSearchFindsNothing)
{
    TRecordingContext context;
    EXPECT_EQ(BluetoothSearchPass(context), nullptr);
    EXPECT_EQ(context.Steps, (std::vector<std::string> { "attach", "detach" }));
}
