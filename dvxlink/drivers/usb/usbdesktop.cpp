// The set-up exchange of TUsbDriver: reading and writing the study set-up, and clearing the memory.
#include <cstring>

#include "dvxlink/kit/converters.h"
#include "dvxlink/kit/fileutils.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/drivers/usb/usbdriver.h"
#include "dvxlink/kit/setupblock.h"
#include "core/recordfields.h"

namespace DVX {
using namespace RecorderCmd;

// The count goes out low byte first, then a zero and the area: 0x00012345 is sent as 45 23 01 00
// 00 area. GetDesktop, LoadEcg and LoadBpMemory pass the count found in bytes 16-19 of the memory
// header, with area 0xFF.
bool TUsbDriver::startRead(std::uint32_t count, std::uint8_t area)
{
    const std::uint8_t params[6] = { static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
        static_cast<std::uint8_t>(count >> 16), static_cast<std::uint8_t>(count >> 24), 0, area };
    return command(CmdStartRead, params, 6, nullptr, 0);
}

// The first set-up block decides the result: once it is read LastError is DvxOk, and the memory
// header and second block that follow only add fields. When one of those two is not read, its
// decoding is skipped and the rest of the set-up is still delivered.
void TUsbDriver::GetDesktop(TdvxDesktopInfo* setup)
{
    if (!desktopAsked(setup))
        return;
    TdvxDesktopInfo& d = *setup;
    const std::uint8_t hw = m_hardwareCode;
    TSetupBlock block {};
    if (!command(CmdReadSetup, nullptr, 0, block.data(), static_cast<int>(block.size())))
        return;
    LastError = DvxOk;

    // The active programme of the recorders that keep several: its first part replaces bytes 2-19.
    int profile = -1;
    // A first byte of 0xFF keeps the profile at -1. That value also goes to ReadSecondBlock
    // further down, so both blocks are read for the same programme.
    if (bpOnlyLate(hw) && OptionBit(m_capabilities, 2) && block[0] != 0xFF)
        profile = QueryActiveProfile(m_port);
    if (profile >= 0)
        ReadProfileFirstPart(m_port, profile, block);

    SYSTEMTIME today {};
    core::DateTimeToSystemTime(computerTime(), today);
    DecodeSetupBlock(block, hw, m_capabilities, today.wYear, d);

    // The blood-pressure recorders that keep voice notes and motion tell about them in the memory
    // header.
    if (bpOnlyLate(hw) && m_deviceFlags > 63) {
        // Flags above 63 mean that bit 6 or bit 7 is set: 0x40 gets here, 0x3F does not.
        std::uint8_t header[20] = {};
        if (command(CmdMemoryHeader, nullptr, 0, header, 20) && core::GetU16(header, 0) == MemoryHeaderMarker) {
            d.VoiceNote = core::GetU16(header, 2) != 0xFFFF;
            // Both all zeros and all ones stand for no motion data.
            const std::uint32_t motion = core::GetU32(header, 6);
            d.MotionChannel = motion != 0 && motion != 0xFFFFFFFFu;
            startRead(core::GetU32(header, 16), 0xFF);
        }
        // Without motion in the memory header, bit 4 of the set-up's second byte decides, provided
        // the flags byte has bit 7 and the block holds no study. A byte of 0x10 gives 1.
        if ((m_deviceFlags & 0x80) && !d.MotionChannel && !SetupHoldsStudy(block))
            d.MotionChannel = (block[1] >> 4) & 1;
    }

    if (m_firmware1 < 64)
        pause(50);
    TSecondSetupBlock second {};
    if (ReadSecondBlock(m_port, profile, second))
        DecodeSecondSetupBlock(second, d);
    // The defaults come after both blocks are decoded, since they work on the decoded fields.
    DesktopBpDefaults(d, hw, m_firmware2, m_capabilities);
    if (d.DurationMinutes != 0)
        repairStart(d);
}

// The year is repaired first, because the 1 January test and the elapsed-time sum below both work
// on the repaired date.
void TUsbDriver::repairStart(TdvxDesktopInfo& d)
{
    const TDateTime now = computerTime();
    SYSTEMTIME today {};
    core::DateTimeToSystemTime(now, today);
    SYSTEMTIME start = RepairStartYear(d.StudyStart, now);

    // The oldest ECG recorders restart their clock at 1 January when it stops during a study: the
    // start is then put back from the time the clock has run since.
    const std::uint8_t hw = m_hardwareCode;
    if (HwHasEcg(hw) && !HwFastCommands(hw) && m_firmware1 <= 0x33 && start.wDay == 1 && start.wMonth == 1) {
        TDateTime recorded = 0;
        const bool checkable = core::TrySystemTimeToDateTime(start, recorded);
        // The difference is in days. A 1 January start at most one day old is believed, as the
        // study may really have begun then; an older one, or one that does not convert, is taken
        // for a restarted clock.
        if (!checkable || now - recorded > 1.0) {
            std::uint8_t block[9];
            MakeClockBlock(today, block);
            std::uint8_t answer[9] = {};
            // One day before now is the fallback when the command fails or one of the two times
            // does not convert.
            TDateTime corrected = now - 1.0;
            // The command sets the recorder to the computer's time and also returns a clock
            // reading, from byte 2 of the answer on, which gives the elapsed time.
            if (command(CmdSetClock, block, 9, answer, 9)) {
                const SYSTEMTIME clock = DecodeRecorderTime(&answer[2], start.wYear);
                TDateTime clockTime = 0;
                // With a recorded start of 1 January 00:00 and a clock at 2 January 12:00, the
                // clock has run 1.5 days; if it is now 10 May 18:00, the start becomes 9 May
                // 06:00.
                if (checkable && core::TrySystemTimeToDateTime(clock, clockTime))
                    corrected = now - (clockTime - recorded);
            }
            core::DateTimeToSystemTime(corrected, start);
            pause(2000);
        }
    }
    d.StudyStart = start;
    d.StartTimeUnknown = core::IsValidSystemTime(start) ? 0 : 1;
}

// LastError is set to DvxNoAnswer first, so each early return after that reports a failure. No
// line here sets DvxOk; the outcome of a full run is left to SetTime at the end.
void TUsbDriver::PutDesktop(TdvxDesktopInfo* setup)
{
    if (!setup)
        return;
    const TdvxDesktopInfo& d = *setup;
    const std::uint8_t hw = m_hardwareCode;
    LastError = DvxNoAnswer;
    TSetupBlock block = EncodeSetupBlock(d);
    TSecondSetupBlock second = EncodeSecondSetupBlock(d);
    TSetupBlock answer {};
    if (!command(CmdWriteSetup, block.data(), static_cast<int>(block.size()), answer.data(),
            static_cast<int>(answer.size())))
        return;
    pause(100);
    // Every write is checked: the second block carries the stamp that names the study's files.
    if (!command(CmdWriteSetup2, second.data(), static_cast<int>(second.size()), answer.data(), 40))
        return;
    pause(100);
    if (HwDualModule(hw) && !HwFastCommands(hw)) {
        // The blood-pressure module takes the set-up over from the recorder.
        bool ok = bpMode(true);
        // The two writes carry no data here. The first failure skips what follows in the chain,
        // but bpMode(false) runs regardless, so the module is not left switched on.
        ok = ok && command(CmdWriteSetup, nullptr, 0, answer.data(), 96);
        ok = ok && command(CmdWriteSetup2, nullptr, 0, answer.data(), 40);
        bpMode(false);
        if (!ok)
            return;
    }
    if (HwEcgOnly(hw) && HwFastCommands(hw)) {
        const std::uint8_t before = 2;
        const std::uint8_t after = 1;
        const bool ok = command(CmdMode, &before, 1, nullptr, 0);
        pause(50);
        // The second mode is sent even when the first failed; the results are tested only after
        // both, so the recorder is still told to go back to mode 1.
        const bool ok2 = command(CmdMode, &after, 1, nullptr, 0);
        pause(50);
        if (!ok || !ok2)
            return;
    }
    // The recorder's clock is set to the study's name stamp, not to a fresh reading of the
    // computer's clock. The copy is needed because SetTime takes a pointer to a non-const value.
    SYSTEMTIME stamp = d.NameStamp;
    SetTime(&stamp);
}

// First-generation recorders send one byte when the clear is done, the others a row of progress
// bytes. Neither decides the result: that comes from the MemoryFull query at the end.
void TUsbDriver::ClearMemory()
{
    const std::uint8_t hw = m_hardwareCode;
    const auto report = [this](int percent) {
        if (ClearCallback)
            ClearCallback(percent);
    };
    const auto waitBytes = [this](int expected, int firstMs, int nextMs, const std::function<void(int)>& onByte) {
        return WaitProgressBytes(m_port, expected, firstMs, nextMs, onByte);
    };

    LastError = DvxNoAnswer;
    bool sent = false;
    if (HwGeneration(hw) == 1) {
        if (HwHasBp(hw)) {
            bpMode(true);
            sent = command(CmdClear, nullptr, 0, nullptr, 0, 1);
            if (sent)
                waitBytes(1, HwBpOnly(hw) && HwFastCommands(hw) ? 29000 : 12000, 0, nullptr);
            bpMode(false);
        } else {
            sent = command(CmdClear, nullptr, 0, nullptr, 0, 1);
            if (sent)
                waitBytes(1, 12000, 0, nullptr);
        }
    } else {
        // The set-up is read before the clear because its second byte tells how many progress
        // bytes to expect. If it cannot be read, the clear is not sent.
        TSetupBlock block {};
        const bool read = command(CmdReadSetup, nullptr, 0, block.data(), static_cast<int>(block.size()));
        pause(50);
        sent = read && command(CmdClear, nullptr, 0, nullptr, 0, 1);
        if (sent && (SetupHoldsStudy(block) || HwBpOnly(hw))) {
            const std::uint8_t s = block[1];
            // There are 16 bytes, 16 more with bit 7 and one of bits 0-1, and 16 more with bit 3
            // or 4. For 0x89 this makes 48, so a count of 12 is reported as 25 percent.
            int expected = 16;
            if ((s & 0x80) && (s & 0x03))
                expected += 16;
            if (s & 0x18)
                expected += 16;
            const int got
                = waitBytes(expected, hw == 25 ? 500 : 12000, 3000, [&](int i) { report(i * 100 / expected); });
            if (got > 0 && ClearCallback) {
                pause(HwBpOnly(hw) ? 1000 : 300);
                report(100);
            }
        }
        m_link.SetLinkActive(false);
        pause(1000);
    }
    // The memory is clear only when the recorder says so: a set-up that cannot be read afterwards
    // is no success.
    const bool full = MemoryFull();
    // Any other error that MemoryFull leaves is turned into DvxNoAnswer, as is a memory that is
    // still full.
    LastError = (LastError == DvxOk && !full) ? DvxOk : DvxNoAnswer;
}

} // namespace DVX
