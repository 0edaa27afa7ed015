#include "dvxlink/api/searchpasses.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/kit/config.h"
#include "dvxlink/kit/debuglog.h"
#include "dvxlink/kit/dispatch.h"
#include "dvxlink/links/bthemulator.h"
#include "dvxlink/links/bluetooth/bthsupport.h"
#include "dvxlink/scratch.h"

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

// The program's device-change messages reach the pass's object through the dispatch export: the
// message that names recorder B during the discovery is taken as B in range.
TEST(BluetoothSearchPass, TheDispatchExportReachesTheListingObject)
{
    TRecorderEmulator emulated;
    TEmulatorBthBackend backend(emulated);
    TBthBackendScope scope(backend);
    backend.Known = { recorder(0x0012345678A1, "A"), recorder(0x0012345678B2, "B") };
    const auto record = InRangeRecord(0x0012345678B2, 0x08, "B");
    TDriverDispatch dispatch;
    TSearchPasses passes;
    passes.Bluetooth = BluetoothSearchPass;
    dispatch.SetSearchPasses(passes);
    int window = 0;
    dispatch.SetNotification(&window);
    backend.OnPause = [&](int nowMs) {
        if (nowMs == 100)
            dispatch.DispatchMessage(0x0219, 0x8006, reinterpret_cast<long>(record.data()));
    };
    const auto folder = ScratchFolder();
    Config().SetDebugMode(true);
    Config().SetLogPath(folder.string() + "/");
    EXPECT_FALSE(dispatch.OpenDevice());
    CloseDebugLog();
    Config().SetDebugMode(false);
    Config().SetLogPath("");
    std::string log;
    for (const auto& file : std::filesystem::directory_iterator(folder))
        for (const std::uint8_t c : ReadBytes(file.path()))
            log += static_cast<char>(c);
    EXPECT_NE(log.find("BthSupport: in range B 0012345678B2"), std::string::npos) << log;
    EXPECT_EQ(log.find("No bluetooth devices in range"), std::string::npos);
}

// No BlueZ on the machine (as in CI): the pass finds nothing and leaves the dispatch export as it was.
TEST(BluetoothSearchPass, WithoutBlueZTheSearchFindsNothing)
{
    TRecordingContext context;
    EXPECT_EQ(BluetoothSearchPass(context), nullptr);
    EXPECT_EQ(context.Steps, (std::vector<std::string> { "attach", "detach" }));
}
