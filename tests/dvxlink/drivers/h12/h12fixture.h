#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/drivers/h12/h12driver.h"
#include "dvxlink/drivers/usb/usbfixture.h"
#include "dvxlink/kit/dispatch.h"
#include "dvxlink/links/h12emulator.h"
#include "dvxlink/links/usbemulator.h"
#include "core/datetime.h"

namespace DVXTEST {

// A later-generation recorder (hardware 240 unless a test says otherwise) behind the emulator's
// adapters, and a driver with a fixed computer clock.
struct H12DriverFixture : ::testing::Test
{
    TRecorderEmulator emulator;
    TEmulatorBackend backend { emulator };
    TBackendScope scope { backend };
    TH12Recorder recorder { emulator };
    DVX::TH12Driver driver;
    TDateTime computer = core::EncodeDateTime(2024, 6, 15, 12, 0, 0, 0);

    void SetUp() override
    {
        DVX::Dispatch().SetFtdiInitCode(0x83);
        driver.SetComputerClock([this] { return computer; });
    }

    // Attaches an adapter of the kind (1 FTDI, 2 the maker's USB device, 3 the SPI bridge), lists
    // the adapters and opens the first in the driver.
    bool tryOpen(int kind = 1)
    {
        backend.AttachOnly(kind);
        return OpenFirstAdapter([this](const DVX::TAdapterInfo& adapter) { return driver.OpenAdapter(adapter); });
    }
    void open(int kind = 1) { ASSERT_TRUE(tryOpen(kind)); }

    void advance(int ms) { backend.PausedMs += ms; }

    std::vector<std::uint16_t> commandsSince(std::size_t first) const
    {
        std::vector<std::uint16_t> cmds;
        for (std::size_t i = first; i < emulator.Frames.size(); ++i)
            cmds.push_back(emulator.Frames[i].Cmd);
        return cmds;
    }
};

} // namespace DVXTEST
