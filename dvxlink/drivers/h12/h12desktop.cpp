// The set-up exchange of TH12Driver: the study set-up, the stored programmes, the screening
// record, and clearing the memory.
#include <cstring>

#include "dvxlink/drivers/h12/h12commands.h"
#include "dvxlink/drivers/h12/h12driver.h"
#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/kit/converters.h"
#include "dvxlink/kit/fileutils.h"
#include "dvxlink/kit/modeltable.h"

namespace DVX {
using namespace RecorderCmd;
using namespace H12Cmd;

bool TH12Driver::readSetupBlock(TSetupBlock& block)
{
    return command(CmdReadSetup, nullptr, 0, block.data(), static_cast<int>(block.size()));
}

// Returns -1 when no stored programme applies. The recorder is asked only if it is
// blood-pressure-only hardware of generation 4 or later, has option bit 2 and its set-up does not
// begin with 0xFF.
int TH12Driver::profileIndex(const TSetupBlock& block)
{
    if (HwBpOnly(m_id.HwCode) && HwGeneration(m_id.HwCode) >= 4 && OptionBit(m_id.OptionsA, 2) && block[0] != 0xFF)
        return QueryActiveProfile(m_link);
    return -1;
}

void TH12Driver::GetDesktop(TdvxDesktopInfo* setup)
{
    if (!desktopAsked(setup))
        return;
    TdvxDesktopInfo& d = *setup;
    TSetupBlock block {};
    if (!readSetupBlock(block))
        return;
    // The main block is enough for success. The options and the second block below are added only
    // if their reads succeed, and a failed one just leaves its part out.
    LastError = DvxOk;

    const std::uint8_t hw = m_id.HwCode;
    TH12OptionsC optionsC;
    optionsC.Size = OptionsCSize(m_id);
    if (HwInList9(hw)) {
        d.CardAbsent = H12SetupEmpty(block);
        // An empty set-up ends here with the model's defaults only if option bit 21 is set;
        // otherwise the block is decoded as usual, with CardAbsent already set.
        if (d.CardAbsent && OptionBit(m_id.OptionsA, 21)) {
            H12EmptySetupDefaults(m_id, d);
            return;
        }
        if (command(CmdReadOptionsC, nullptr, 0, optionsC.Bytes.data(), optionsC.Size))
            optionsC.SetFromBytes();
    }
    const int profile = profileIndex(block);
    // The programme's part must be in the block before the decode below, which reads its values
    // from there.
    if (profile >= 0)
        ReadProfileFirstPart(m_link, profile, block);

    SYSTEMTIME today {};
    core::DateTimeToSystemTime(computerTime(), today);
    DecodeH12SetupBlock(block, optionsC, m_id, today.wYear, d);
    TSecondSetupBlock second {};
    if (ReadSecondBlock(m_link, profile, second))
        DecodeSecondSetupBlock(second, d);
    DesktopBpDefaults(d, hw, m_id.Firmware2, m_id.OptionsA);
    if (d.DurationMinutes != 0)
        repairStart(d);
}

void TH12Driver::repairStart(TdvxDesktopInfo& d)
{
    const TDateTime now = computerTime();
    if (RepairH12Start(d, m_id, now)) {
        SYSTEMTIME today {};
        core::DateTimeToSystemTime(now, today);
        // wMonth counts from 1, so the recorder's clock is left alone in October. LastError is
        // then put back to DvxOk, so a failed clock setting does not spoil a set-up that was read.
        if (today.wMonth != 10)
            SetTime(&today);
        LastError = DvxOk;
    }
}

void TH12Driver::PutDesktop(TdvxDesktopInfo* setup)
{
    if (!setup)
        return;
    const TdvxDesktopInfo& d = *setup;
    // Stands for every early return below. After the last write nothing here sets DvxOk, so the
    // final result is left to SetTime.
    LastError = DvxNoAnswer;
    TH12SetupBlocks blocks = EncodeH12Setup(d, m_id, IsHostOwnProgram());
    if (!writeSetupBlocks(blocks))
        return;
    if (HwInList9(m_id.HwCode)) {
        TH12OptionsC& c = blocks.OptionsC;
        TSetupBlock answer {};
        if (!command(CmdWriteOptionsC, c.Bytes.data(), c.Size, answer.data(), c.Size))
            return;
        pause(500);
    }
    // SetTime takes a pointer it could write through, so it gets a copy and the caller's set-up
    // stays as it was.
    SYSTEMTIME stamp = d.NameStamp;
    SetTime(&stamp);
}

bool TH12Driver::writeSetupBlocks(const TH12SetupBlocks& blocks)
{
    // One buffer takes both answers, so the second block must not be longer than a TSetupBlock.
    TSetupBlock answer {};
    if (!command(CmdWriteSetup, blocks.Block.data(), static_cast<int>(blocks.Block.size()), answer.data(),
            static_cast<int>(answer.size())))
        return false;
    pause(50);
    // Every write is checked: the second block carries the set-up stamp that names the study's
    // preparation file.
    if (!command(CmdWriteSetup2, blocks.Second.data(), static_cast<int>(blocks.Second.size()), answer.data(),
            static_cast<int>(blocks.Second.size())))
        return false;
    pause(50);
    return true;
}

void TH12Driver::ClearMemory()
{
    LastError = DvxNoAnswer;
    TSetupBlock block {};
    // Read before the clear, because the block tells afterwards whether there was a study to erase
    // and how many steps to expect.
    const bool read = readSetupBlock(block);
    pause(50);
    if (!read || !command(CmdClear, nullptr, 0, nullptr, 0, 1))
        return;
    if (SetupHoldsStudy(block) && !HwInList9(m_id.HwCode)) {
        // With block[1] = 0x10 there are 32 steps and step 8 reports 25 percent; with both bits
        // clear there are 16 and step 8 reports 50.
        const int steps = (block[1] & 0x18) ? 32 : 16;
        const auto report = [this, steps](int step) {
            if (ClearCallback)
                ClearCallback(step * 100 / steps);
        };
        if (WaitProgressBytes(m_link, steps, 12000, 3000, report) > 0) {
            pause(300);
            if (ClearCallback)
                ClearCallback(100);
        }
    }
    m_link.SetLinkActive(false);
    pause(1000);
    // The memory is clear only when the recorder says so: a set-up that cannot be read afterwards
    // is no success either.
    const bool full = MemoryFull();
    LastError = (LastError == DvxOk && !full) ? DvxOk : DvxNoAnswer;
}

void TH12Driver::GetScreening(TdvxScreening* screening)
{
    if (!screening)
        return;
    TdvxDesktopInfo setup {};
    GetDesktop(&setup);
    if (LastError != DvxOk)
        return;
    // Bit 1 of the decoded set-up says whether the recorder has a screening record, which is why
    // the whole set-up is read first.
    if (!(setup.FeatureBits & 2)) {
        LastError = DvxNotSupported;
        return;
    }
    LastError = DvxNoAnswer;
    // The answer goes into a local record, so the caller's structure is untouched unless the
    // command succeeds.
    std::uint8_t record[DeviceScreeningSize] = {};
    if (!command(CmdScreening, nullptr, 0, record, sizeof record))
        return;
    ScreeningFromDevice(record, *screening);
    LastError = DvxOk;
}

void TH12Driver::GetCustomProfile(int index, TdvxCustomProfile* profile)
{
    LastError = ReadCustomProfile(m_link, index, profile);
}

void TH12Driver::PutCustomProfile(int index, TdvxCustomProfile* profile)
{
    LastError = WriteCustomProfile(m_link, index, profile, 18);
}

} // namespace DVX
