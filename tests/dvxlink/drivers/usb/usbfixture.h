#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/dispatch.h"
#include "dvxlink/drivers/usb/usbdriver.h"
#include "dvxlink/links/usb/usbsupport.h"
#include "dvxlink/links/recordermemory.h"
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

    // Once the motion memory is asked for (after the ECG), every memory read answers `motion`:
    // 1024-byte sub-blocks whose last 4 bytes are stamped here with the Crc32 of the 1020 before.
    void serveMotionMemory(std::vector<std::uint8_t> motion)
    {
        for (std::size_t sub = 0; sub + 1024 <= motion.size(); sub += 1024)
            PutU32(motion, sub + 1020, DVX::Crc32(std::span(&motion[sub], 1020)));
        m_motionRead = std::make_shared<bool>(false);
        recorder.On(0x6553, [read = m_motionRead, size = motion.size()](const std::vector<std::uint8_t>&) {
            *read = true;
            return std::optional(MemoryHeaderAnswer(0x65AC, 0, 0, 0, static_cast<std::uint32_t>(size)));
        });
        recorder.Memory = [read = m_motionRead, motion, ecg = recorder.Memory](std::uint16_t word, int index) {
            return *read ? motion : ecg(word, index);
        };
    }

    std::shared_ptr<bool> m_motionRead;

    // Attaches an adapter of the kind, lists the adapters and opens the first in the driver.
    void attachAndOpen(DVX::TUsbDriver& driver, int kind)
    {
        attach(kind);
        ASSERT_TRUE(OpenFirstAdapter([&](const DVX::TAdapterInfo& adapter) { return driver.OpenAdapter(adapter); }));
    }

    void attach(int kind) { backend.AttachOnly(kind); }
};

} // namespace DVXTEST
