// The set-up exchange of TBthDriver: the set-up as over USB with the fields that differ on the
// Bluetooth recorders, its writes with a reconnect, and clearing the memory.
#include <cstring>

#include "dvxlink/drivers/bth/bthcommands.h"
#include "dvxlink/drivers/bth/bthdriver.h"
#include "dvxlink/drivers/h12/h12commands.h"
#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/kit/fileutils.h"
#include "dvxlink/kit/modeltable.h"
#include "core/bytes.h"
#include "core/recordfields.h"

namespace DVX {
using namespace RecorderCmd;
using namespace H12Cmd;
using namespace BthCmd;

namespace {

// The smart cable's placement count takes the recorder longer than other answers.
constexpr int CablePlacementsReadMs = 1200;

bool optionsCBit(const TdvxDesktopInfo& d, int n)
{
    const std::uint64_t word = d.OptionWord[0] | static_cast<std::uint64_t>(d.OptionWord[1]) << 32;
    return OptionBit(word, n);
}

} // namespace

void TBthDriver::GetDesktop(TdvxDesktopInfo* setup)
{
    TH12Driver::GetDesktop(setup);
    if (!setup || LastError != DvxOk)
        return;
    TdvxDesktopInfo& d = *setup;
    const std::uint8_t hw = m_id.HwCode;
    // An empty card set-up answered with defaults has nothing more to read.
    if (HwInList9(hw) && d.CardAbsent && OptionBit(m_id.OptionsA, 21))
        return;

    if (bpOnlyLate(hw)) {
        // These recorders tell of their voice notes and motion channel by their memory header.
        const bool motionBit = d.MotionChannel != 0; // set-up block byte 1 bit 4
        const bool recorded = d.StudyStart.wMonth != 0; // block byte 91 holds a month
        d.VoiceNote = d.MotionChannel = d.ShowExpress = 0;
        const std::uint8_t flags = m_id.DeviceFlags;
        std::uint8_t header[20] = {};
        if ((flags & 0xC0) && command(CmdMemoryHeader, nullptr, 0, header, sizeof header)
            && core::GetU16(header, 0) == MemoryHeaderMarker) {
            d.VoiceNote = core::GetU16(header, 2) != 0xFFFF;
            d.MotionChannel = !IsBlankDword(static_cast<std::int32_t>(core::GetU32(header, 6)));
            if ((flags & 0x80) && !d.MotionChannel && !recorded)
                d.MotionChannel = motionBit;
        }
    } else {
        d.AccelLeadM = optionsCBit(d, 36);
    }
    if (HwHasEcg(hw) && OptionBit(m_id.OptionsB, 58)) {
        std::uint8_t placements[2] = {};
        if (commandWithTimeout(CmdCablePlacements, nullptr, 0, placements, 2, CablePlacementsReadMs))
            d.CablePlacements = core::GetU16(placements, 0);
    }
    d.EcgNotReceivable = HwIsC0Series(hw) && optionsCBit(d, 12) && d.EcgRecorded
        && (d.OscillometricBp || d.AuscultatoryBp) && d.MotionChannel;
    LastError = DvxOk;
}

bool TBthDriver::writeAfterReconnect(std::uint16_t cmd, const std::uint8_t* data, int size)
{
    std::uint8_t answer[96] = {};
    return Reconnect() && command(cmd, data, size, answer, size);
}

bool TBthDriver::writeSetupBlocks(const TH12SetupBlocks& blocks)
{
    const int first = static_cast<int>(blocks.Block.size());
    std::uint8_t answer[96] = {};
    if (!command(CmdWriteSetup, blocks.Block.data(), first, answer, first)
        && !writeAfterReconnect(CmdWriteSetup, blocks.Block.data(), first))
        return false;
    pause(50);
    const int second = static_cast<int>(blocks.Second.size());
    const bool written = command(CmdWriteSetup2, blocks.Second.data(), second, answer, second);
    pause(50);
    if (written)
        return true;
    // The repeat is checked too: the second block carries the set-up stamp that names the study's
    // preparation file.
    const bool rewritten = writeAfterReconnect(CmdWriteSetup2, blocks.Second.data(), second);
    pause(50);
    return rewritten;
}

void TBthDriver::ClearMemory()
{
    LastError = DvxNoAnswer;
    const std::uint8_t hw = m_id.HwCode;
    TSetupBlock block {};
    if (!readSetupBlock(block))
        return;
    const bool recorded = SetupHoldsStudy(block) || HwBpOnly(hw);
    pause(50);
    if (!command(CmdClear, nullptr, 0, nullptr, 0))
        return;
    if (recorded && !HwInList9(hw)) {
        const int steps = (block[1] & 0x18) ? 32 : 16;
        const auto report = [this, steps](int step) {
            if (ClearCallback)
                ClearCallback((step - 1) * 100 / steps);
        };
        if (WaitProgressBytes(m_link, steps, hw == 25 ? 1000 : 29000, 3000, report) > 0 && ClearCallback) {
            pause(1000);
            ClearCallback(100);
        }
    }
    if (HwInList9(hw))
        pause(3000);
    m_bth.DiscardInput();
    const bool full = MemoryFull();
    LastError = (LastError == DvxOk && !full) ? DvxOk : DvxNoAnswer;
}

} // namespace DVX
