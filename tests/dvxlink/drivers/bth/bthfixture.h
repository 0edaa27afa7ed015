/*
 * Lets driver tests talk to an emulated recorder over a simulated Bluetooth link. The driver opens
 * the device through the installed backend, the recorder model answers, and the emulator keeps the
 * frames it saw for the tests to count. Time is the emulator backend's paused clock, so a test
 * decides when data falls due.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/drivers/bth/bthdriver.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/links/bthemulator.h"
#include "dvxlink/links/bthrecorder.h"
#include "dvxlink/links/h12emulator.h"
#include "core/datetime.h"

namespace DVXTEST {

// A later-generation recorder (hardware 240 unless a test says otherwise) paired over the
// emulator's Bluetooth backend, reached through sockets, and a driver with a fixed computer clock.
struct BthDriverFixture : ::testing::Test
{
    static constexpr std::uint64_t Address = 0x0012345678A1;

    // Declaration order is construction order: the objects below are built from those above, and
    // the driver is destroyed before the backend scope.
    TRecorderEmulator emulator;
    TEmulatorBthBackend bluez { emulator };
    TBthScheduledBackend backend { bluez, emulator };
    TBthBackendScope scope { backend };
    TH12Recorder recorder { emulator };
    TBthH12Recorder bth { emulator, recorder };
    DVX::TBthDriver driver;
    TDateTime computer = core::EncodeDateTime(2024, 6, 15, 12, 0, 0, 0);
    DVX::TBthDevice device { Address, 0x0918, "QOR-Holter 12", 0 };

    void SetUp() override
    {
        DVX::Config().SetUseBthSockets(true);
        driver.SetComputerClock([this] { return computer; });
    }
    void TearDown() override
    {
        driver.Close();
        DVX::Config().SetUseBthSockets(false);
    }

    bool tryOpen() { return driver.OpenDevice(&device); }
    void open() { ASSERT_TRUE(tryOpen()); }
    int now() const { return bluez.PausedMs; }

    std::vector<std::uint16_t> commandsSince(std::size_t first) const
    {
        // Passing an earlier Frames.size() gives just the commands sent since; an index at or past
        // the end gives none.
        std::vector<std::uint16_t> cmds;
        for (std::size_t i = first; i < emulator.Frames.size(); ++i)
            cmds.push_back(emulator.Frames[i].Cmd);
        return cmds;
    }
    int countOf(std::uint16_t cmd) const
    {
        int n = 0;
        for (const auto& f : emulator.Frames)
            n += f.Cmd == cmd;
        return n;
    }
};

} // namespace DVXTEST
