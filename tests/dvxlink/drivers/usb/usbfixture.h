#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/api/dispatch.h"
#include "dvxlink/drivers/usb/usbdriver.h"
#include "dvxlink/links/usbemulator.h"

namespace DVXTEST {

// Fields of packed records are compared through a copy: a reference to them may be misaligned.
template <typename T> T copy(T value)
{
    return value;
}

// A first-generation recorder with ECG behind the emulator's adapters.
struct UsbDriverFixture : ::testing::Test
{
    TRecorderEmulator recorder;
    TEmulatorBackend backend { recorder };
    TBackendScope scope { backend };

    void SetUp() override
    {
        DVX::Dispatch().SetFtdiInitCode(0x83);
        identifyAs(48, 0x61);
        std::vector<std::uint8_t> params(16, 0);
        params[1] = 0x61;
        params[5] = 0x01; // the capability set is there
        recorder.Answer(0x153A, params);
        recorder.Answer(0x183A, { 1, 2, 3, 4, 5, 6, 7, 8 });
    }

    void identifyAs(std::uint8_t hw, std::uint8_t firmware) { recorder.Answer(0x005A, { hw, firmware }); }

    void attach(int kind)
    {
        backend.Ftdi.clear();
        backend.MakerUsb.clear();
        backend.Bridges.clear();
        if (kind == 1)
            backend.Ftdi = { 7 };
        else if (kind == 2)
            backend.MakerUsb = { { "/dev/bus/usb/002/009:VID_0483&PID_5740", "Recorder" } };
        else
            backend.Bridges = { 0 };
    }
};

} // namespace DVXTEST
