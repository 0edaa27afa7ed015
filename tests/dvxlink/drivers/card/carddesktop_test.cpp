/*
 * Tests how the card driver reads and rewrites the set-up sector of a recorder's memory card, with
 * an image file in place of the card. A case builds a card in memory, changes bytes of its set-up,
 * writes the file and opens it, then compares the driver's answers with what those bytes mean. The
 * writing tests also read the file back, because an open driver goes on answering from the sector
 * as it was when opened. Cases share one path and one driver, so the card is closed before the
 * next image is written.
 */
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/drivers/card/carddriver.h"
#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/optionword.h"
#include "dvxlink/kit/setupsample.h"
#include "dvxlink/links/cardimage.h"
#include "dvxlink/links/usbemulator.h"
#include "dvxlink/scratch.h"
#include "dvxlink/unpack/cardbuilder.h"
#include "core/codepage.h"
#include "core/recordfields.h"

using namespace DVX;
using namespace DVXTEST;
namespace fs = std::filesystem;

namespace {

// Long enough that the blood-pressure and motion areas at the card's end lie past the data.
constexpr std::uint64_t CardSectors = 80000;
// The whole-image comparison leaves out this one sector, so it has to be the sector the driver
// writes the set-up to.
constexpr std::uint64_t SetupSector = 8449;
// The voice-note cases compare this number with the words at bytes 178 and 180, and use Segment +
// 1 for the study that comes next.
constexpr std::uint16_t Segment = 7;
// 3 coded ECG channels at 250 Hz: 83 samples a block outside the C0 series, so 362 blocks are
// just over 2 minutes.
constexpr std::uint32_t TwoMinutes = 362;

// The card of a study, and the driver that reads it as an image, with the computer's clock at
// noon on 13 December 2026.
struct CardDesktopFixture : ::testing::Test
{
    // Members are built in this order and destroyed in reverse: the folder has to exist before the
    // device paths and the image path are derived from it, and the driver goes first at the end,
    // while the backend scope is still in place.
    fs::path folder = ScratchFolder();
    TBlockDevices devices { folder / "sys", folder / "dev", folder / "udev" };
    TBackendScope scope { devices };
    fs::path path = folder / "card.img";
    TCardDriver driver;

    CardDesktopFixture()
    {
        // A fixed clock keeps the start-date repair repeatable: whether a day counts as past or
        // still ahead is decided against this moment, not against the day the tests run.
        driver.SetComputerClock([] { return when(2026, 12, 13, 12, 0); });
    }

    // A recorder's study of 3 ECG channels at 250 Hz, started 09.03.2026 08:30, segment 7 of
    // `blocks` data blocks.
    static TCardImage studyCard(std::uint8_t hw = 80, std::uint32_t blocks = TwoMinutes)
    {
        // Passing 0 blocks leaves the card with its set-up but with neither a segment entry nor
        // data. Otherwise entry 0 names the segment and its block count, and the data blocks
        // follow from sector 8452, behind the set-up sector.
        TCardImage card(CardSectors);
        TCardSetup setup;
        setup.Hardware = hw;
        ConfigureCard(card, setup);
        if (blocks != 0) {
            card.SetSegment(0, Segment, blocks);
            card.AddBlocks(8452, blocks, Segment);
        }
        return card;
    }

    bool open(const TCardImage& card)
    {
        // The driver sees the card only through the file, so every change to the card object has
        // to be made before this call. A later change would reach the driver only after another
        // write and open.
        card.Write(path);
        return driver.OpenImage(path.string(), 0);
    }

    TdvxDesktopInfo desktop()
    {
        TdvxDesktopInfo d {};
        driver.GetDesktop(&d);
        return d;
    }

    // One sector of the image file as it is now.
    std::vector<std::uint8_t> sector(std::uint64_t s) const
    {
        // The buffer starts as zeros and the stream is not checked, so a failed read gives a
        // sector of zeros. The file is opened afresh on each call, which lets a test compare the
        // sector before and after a driver call.
        std::vector<std::uint8_t> bytes(512);
        std::ifstream in(path, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(s * 512));
        in.read(reinterpret_cast<char*>(bytes.data()), 512);
        return bytes;
    }
};

// The whole image file, read in one go (it is tens of megabytes).
std::vector<std::uint8_t> readImage(const fs::path& path)
{
    std::vector<std::uint8_t> bytes(fs::file_size(path));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Stores the value with its lowest byte first: Bit(12) is 0x1000, so it puts 0x10 into the byte at
// offset + 1. All eight bytes are replaced and the offset is not checked, so the caller has to
// leave room for them.
void putWord(TCardImage& card, std::size_t offset, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        card.Setup.Bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Adds bits to those the set-up already holds, where putWord alone would wipe them. Calls for the
// same word can therefore follow one another.
void addOptions(TCardImage& card, std::size_t offset, std::uint64_t bits)
{
    putWord(card, offset, card.Setup.Qword(offset) | bits);
}

// The three option sets are eight bytes each and lie end to end: A in bytes 154-161, B in 162-169
// and C in 170-177. The voice area's two numbers start right behind them at 178, so a word written
// at a wrong offset would spill into its neighbour.
constexpr std::size_t OptionsA = 154;
constexpr std::size_t OptionsB = 162;
constexpr std::size_t OptionsC = 170;

} // namespace

// The description comes from the identification block at the head of the set-up sector and the
// card's own capability rules: every card is a card recorder's, a code of 0 is a card not yet
// bound to a recorder, and the firmware byte is the ECG module's.
TEST_F(CardDesktopFixture, TheDeviceInformationIsTheSetupSectorsIdentification)
{
    struct TCase
    {
        std::uint8_t Hardware;
        std::uint8_t Firmware; // byte 1
        std::uint8_t Flags; // byte 5
        std::uint64_t A;
        const char* FirmwareText; // UTF-8
        int AdcBits;
        int BpFlags;
        int AdcRates;
        int Features;
    };
    // The firmware byte is shown as its two hexadecimal digits with a point between them: 0x23
    // gives 2.3 and 0x1A gives 1.A, not 1.10. The last row, with hardware and firmware both 0,
    // expects an empty text.
    const TCase cases[] = {
        { 176, 0x23, 0x20, Bit(12), "2.3 (модуль ЭКГ)", 14, 3, 15, 5 },
        { 80, 0x1A, 0x00, Bit(15) | Bit(16), "1.A", 15, 0, 15, 2 },
        { 192, 0x45, 0x00, 0, "4.5", 12, 15, 14, 0 },
        { 32, 0x11, 0x20, 0, "1.1", 0, 0, 0, 0 },
        { 0, 0x00, 0x00, 0, "", 0, 0, 0, 0 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Hardware));
        TCardImage card = studyCard(c.Hardware);
        auto& b = card.Setup.Bytes;
        b[1] = c.Firmware;
        b[5] = c.Flags;
        // The serial number has its lowest byte first: 0x45 + 0x23 * 256 + 0x01 * 65536 = 69 +
        // 8960 + 65536 = 74565, the decimal text expected below.
        b[2] = 0x45; // serial 0x012345
        b[3] = 0x23;
        b[4] = 0x01;
        // Each byte holds two decimal digits, and the year comes with its lower half first: 0x25
        // then 0x20 is 2025.
        b[6] = 0x17; // 17.11.2025, packed decimal
        b[7] = 0x11;
        b[8] = 0x25;
        b[9] = 0x20;
        putWord(card, OptionsA, c.A);
        putWord(card, OptionsB, Bit(3));
        ASSERT_TRUE(open(card));

        TdvxDeviceInfo info {};
        // Filling the record with 0xAB first makes a field the driver skips stand out. Without it
        // the check of the reserved byte would pass even if the driver never cleared the record.
        std::memset(&info, 0xAB, sizeof info);
        driver.GetDeviceInfo(&info);
        EXPECT_EQ(driver.LastError, DvxOk);
        // The unary plus hands gtest a promoted temporary instead of a reference to the record's
        // own field, and makes a byte print as a number. The two option sets are copied into
        // locals below to the same end.
        EXPECT_EQ(+info.LinkKind, LinkCard);
        // The device type depends on option set B as well as on the hardware code, so the same
        // Bit(3) written to the card has to be passed here.
        EXPECT_EQ(+info.DeviceType, DeviceTypeOfHwCode(c.Hardware, Bit(3)));
        EXPECT_STREQ(info.ModelName, DeviceModelName(info.DeviceType));
        // The driver returns the text in code page 1251 while the table is UTF-8, so the expected
        // text is converted before the bytes are compared.
        EXPECT_STREQ(info.Firmware, core::Utf8ToCp1251(c.FirmwareText).c_str());
        EXPECT_STREQ(info.SerialNumber, "74565");
        EXPECT_EQ(+info.DateYear, 2025);
        EXPECT_EQ(+info.DateMonth, 11);
        EXPECT_EQ(+info.DateDay, 17);
        EXPECT_EQ(+info.HardwareCode, c.Hardware);
        EXPECT_EQ(+info.FlagsByte, c.Flags);
        const std::uint64_t a = info.OptionsA;
        const std::uint64_t bset = info.OptionsB;
        EXPECT_EQ(a, c.A);
        EXPECT_EQ(bset, Bit(3));
        EXPECT_EQ(+info.AdcBits, c.AdcBits);
        EXPECT_EQ(+info.BpFlags, c.BpFlags);
        EXPECT_EQ(+info.AdcRates, c.AdcRates);
        EXPECT_EQ(+info.Features99, c.Features);
        EXPECT_EQ(+info.CardRecorder, 1);
        EXPECT_EQ(+info.UnboundCard, c.Hardware == 0 ? 1 : 0);
        EXPECT_EQ(+info.C0Series, HwIsC0Series(c.Hardware) ? 1 : 0);
        EXPECT_EQ(+info.PacemakerDetector, HwHasEcg(c.Hardware) ? 1 : 0);
        EXPECT_EQ(+info.Reserved119[0], 0); // the record is zeroed first
        driver.Close();
    }

    // With no card open the call reports DvxNoAnswer and leaves the caller's record alone, so the
    // fill pattern has to survive. A caller must therefore check LastError before using the
    // record.
    TdvxDeviceInfo untouched {};
    std::memset(&untouched, 0xAB, sizeof untouched);
    driver.GetDeviceInfo(&untouched);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_EQ(+untouched.LinkKind, 0xAB);
    EXPECT_EQ(+untouched.HardwareCode, 0xAB);
}

// The duration and the segment count are what the card holds: the recorded samples outside the C0
// series (at least a minute once a block was recorded), the recount's minutes in bytes 110/111
// on the C0 series (binary with option set B bit 15, else packed decimal). A card whose start
// month is 0 holds no study, whatever its segments say.
TEST_F(CardDesktopFixture, TheDurationAndTheSegmentsAreWhatTheCardRecorded)
{
    struct TCase
    {
        std::uint8_t Hardware;
        std::uint32_t Blocks;
        bool SecondEntry; // a second entry of the same segment up to Blocks
        bool Started;
        bool Binary; // option set B bit 15
        int Minutes;
        int Segments;
    };
    // 362 blocks of 83 samples are 30046 samples, or 120.2 s at 250 Hz: 2 minutes. 10 blocks are
    // only 3.3 s but still count as 1. On the C0 series 2196 * 82 = 180072 samples are 720.3 s.
    // The result, 12, is 0x12 in packed decimal and 0x0C in binary, so reading one form as the
    // other would give a wrong duration.
    const TCase cases[] = {
        { 80, TwoMinutes, false, true, false, 2, 1 },
        { 80, TwoMinutes, true, true, false, 2, 2 },
        { 80, 10, false, true, false, 1, 1 },
        { 80, TwoMinutes, true, false, false, 0, 0 },
        // 82 samples a block on the C0 series: 2196 blocks are 12 minutes.
        { 193, 2196, false, true, false, 12, 1 },
        { 193, 2196, false, true, true, 12, 1 },
        { 193, 2196, false, false, false, 0, 0 },
    };
    for (const TCase& c : cases) {
        // Hardware, blocks and Started share one number: 80, 362 and true give 8003621. Blocks
        // times ten stays below 100000 here, so the parts do not run into each other.
        SCOPED_TRACE(static_cast<int>(c.Hardware) * 100000 + static_cast<int>(c.Blocks) * 10 + c.Started);
        TCardImage card = studyCard(c.Hardware, c.Blocks);
        // An entry gives the block count reached so far, not its own length: 181 in the first and
        // 362 in the second still make 2 minutes. Adding the entries up would give 3, so only the
        // number of segments rises.
        if (c.SecondEntry) {
            card.SetSegment(0, Segment, c.Blocks / 2);
            card.SetSegment(1, Segment, c.Blocks);
        }
        // Only the start month is cleared; the segment entries and data blocks stay. The expected
        // zeros thus show that the month alone decides whether there is a study.
        if (!c.Started)
            card.Setup.Bytes[107] = 0;
        if (c.Binary)
            addOptions(card, OptionsB, Bit(15));
        ASSERT_TRUE(open(card));
        const TdvxDesktopInfo d = desktop();
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_EQ(+d.DurationMinutes, c.Minutes);
        EXPECT_EQ(+d.CardSegmentCount, c.Segments);
        EXPECT_EQ(driver.MemoryFull(), c.Minutes != 0);
        EXPECT_EQ(driver.LastError, DvxOk);
        driver.Close();
    }
    // A closed card and an open one without a study both give false. Only LastError tells them
    // apart: DvxNoAnswer here, DvxOk in the loop above.
    EXPECT_FALSE(driver.MemoryFull());
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
}

// Where the card's set-up reads differently from the recorder's own: each case changes the sector
// of a 2-minute study (hardware 80, 3 ECG channels) and looks at what that change decides.
TEST_F(CardDesktopFixture, TheCardsSetupReadsWhatTheRecorderRecorded)
{
    // Change edits the card in memory before it is written and opened, and Check looks at the
    // record read from it. Each case gets a fresh card, so its changes are the only difference
    // from the common study and do not add up over the table.
    struct TCase
    {
        const char* Name;
        std::function<void(TCardImage&)> Change;
        std::function<void(const TdvxDesktopInfo&)> Check;
    };
    const std::vector<TCase> cases = {
        { "recording switches as recorded, even beyond the hardware's",
            [](TCardImage& c) {
                // Only the two blood-pressure bits are added to byte 17; the ECG switch is the one
                // the study already carries. The switches outrank the hardware code, so all three
                // kinds are reported.
                c.Setup.Bytes[0] = 32; // neither ECG nor blood pressure by its code
                c.Setup.Bytes[17] |= 0x03;
            },
            [](const TdvxDesktopInfo& d) {
                EXPECT_EQ(+d.EcgRecorded, 1);
                EXPECT_EQ(+d.OscillometricBp, 1);
                EXPECT_EQ(+d.AuscultatoryBp, 1);
            } },
        { "no switch: the hardware's ECG and first blood-pressure method",
            [](TCardImage& c) {
                // With every switch off the hardware code decides. Hardware 176 knows both
                // blood-pressure methods (BpFlags 3 in the device information test), yet only the
                // first is reported.
                c.Setup.Bytes[0] = 176;
                c.Setup.Bytes[17] = 0;
            },
            [](const TdvxDesktopInfo& d) {
                EXPECT_EQ(+d.EcgRecorded, 1);
                EXPECT_EQ(+d.OscillometricBp, 1);
                EXPECT_EQ(+d.AuscultatoryBp, 0);
            } },
        { "12 leads and the pacemaker channels the recorder counts",
            [](TCardImage& c) {
                // Clearing bit 5 and setting bit 6 selects the 12 leads. The channel count
                // includes the pacemaker channels: 12 + 3 = 15.
                c.Setup.Bytes[17] = static_cast<std::uint8_t>((c.Setup.Bytes[17] & ~0x20) | 0x40);
                c.Setup.Bytes[18] |= 0x04;
                addOptions(c, OptionsA, Bit(0) | Bit(6));
            },
            [](const TdvxDesktopInfo& d) {
                EXPECT_EQ(+d.ChannelCount, 15);
                EXPECT_EQ(+d.PacemakerChannels, 3);
                EXPECT_EQ(+d.PacemakerChannel, 1);
                EXPECT_EQ(+d.LeadSystemA, 1);
                EXPECT_EQ(+d.OrthogonalLeads, 0);
            } },
        { "a 12-lead recorder set to 3 leads",
            [](TCardImage& c) {
                // Byte 17 is left alone, so the study keeps its 3 leads although byte 18 and
                // option set A bit 6 are set as in the 12-lead case. The recorded lead mode
                // decides, not what the recorder could do.
                c.Setup.Bytes[18] |= 0x04;
                addOptions(c, OptionsA, Bit(6));
            },
            [](const TdvxDesktopInfo& d) {
                EXPECT_EQ(+d.ChannelCount, 3);
                EXPECT_EQ(+d.OrthogonalLeads, 1);
                EXPECT_EQ(+d.EasiLeads, 0);
                EXPECT_EQ(+d.LeadSystemA, 0); // only the 12-lead mode names its lead system
            } },
        { "EASI leads",
            [](TCardImage& c) {
                c.Setup.Bytes[17] &= static_cast<std::uint8_t>(~0x20);
                addOptions(c, OptionsA, Bit(22));
            },
            [](const TdvxDesktopInfo& d) {
                EXPECT_EQ(+d.ChannelCount, 3);
                EXPECT_EQ(+d.EasiLeads, 1);
                EXPECT_EQ(+d.OrthogonalLeads, 0);
            } },
        { "2 leads at 500 Hz",
            [](TCardImage& c) {
                c.Setup.Bytes[17] &= static_cast<std::uint8_t>(~0x20);
                c.Setup.Bytes[18] = 0xC0;
            },
            [](const TdvxDesktopInfo& d) {
                EXPECT_EQ(+d.ChannelCount, 2);
                EXPECT_EQ(+d.EcgRate, 500);
            } },
        { "the rate of option set C", [](TCardImage& c) { addOptions(c, OptionsC, EcgRateToOptionBits(2000)); },
            [](const TdvxDesktopInfo& d) { EXPECT_EQ(+d.EcgRate, 2000); } },
        { "no study yet, leads left to a cable-detecting recorder",
            [](TCardImage& c) {
                // This case and the next differ only in option set C bit 0. With the bit set the
                // leads are still open, so no channels are reported before a study has started;
                // without it the 3 chosen leads are.
                c.Setup.Bytes[107] = 0;
                c.Setup.Bytes[5] |= 0x04;
                c.Setup.Bytes[18] |= 0x04;
                addOptions(c, OptionsC, Bit(0));
            },
            [](const TdvxDesktopInfo& d) {
                EXPECT_EQ(+d.ChannelCount, 0);
                EXPECT_EQ(+d.OrthogonalLeads, 0);
            } },
        { "no study yet, but the leads chosen",
            [](TCardImage& c) {
                c.Setup.Bytes[107] = 0;
                c.Setup.Bytes[5] |= 0x04;
                c.Setup.Bytes[18] |= 0x04;
            },
            [](const TdvxDesktopInfo& d) {
                EXPECT_EQ(+d.ChannelCount, 3);
                EXPECT_EQ(+d.OrthogonalLeads, 1);
            } },
        { "a voice note by the option bits",
            [](TCardImage& c) {
                // Both bits are needed for a voice note; the next case drops option set C bit 1
                // and expects none.
                addOptions(c, OptionsA, Bit(4));
                addOptions(c, OptionsC, Bit(1));
            },
            [](const TdvxDesktopInfo& d) { EXPECT_EQ(+d.VoiceNote, 1); } },
        { "no voice note without option set C bit 1", [](TCardImage& c) { addOptions(c, OptionsA, Bit(4)); },
            [](const TdvxDesktopInfo& d) { EXPECT_EQ(+d.VoiceNote, 0); } },
        { "a numbered voice area of this study",
            [](TCardImage& c) {
                // Option set B bit 16 makes the area numbered, and the bits alone no longer
                // suffice: the words at 178 and 180 must both name the study's segment, here 7.
                addOptions(c, OptionsA, Bit(4));
                addOptions(c, OptionsB, Bit(16));
                addOptions(c, OptionsC, Bit(1));
                core::PutU16(c.Setup.Bytes, 178, Segment);
                core::PutU16(c.Setup.Bytes, 180, Segment);
            },
            [](const TdvxDesktopInfo& d) { EXPECT_EQ(+d.VoiceNote, 1); } },
        { "a numbered voice area of another study",
            [](TCardImage& c) {
                // The area is numbered 8 while the card's study is segment 7, so the note belongs
                // to another study and is not reported.
                addOptions(c, OptionsA, Bit(4));
                addOptions(c, OptionsB, Bit(16));
                addOptions(c, OptionsC, Bit(1));
                core::PutU16(c.Setup.Bytes, 178, Segment + 1);
                core::PutU16(c.Setup.Bytes, 180, Segment + 1);
            },
            [](const TdvxDesktopInfo& d) { EXPECT_EQ(+d.VoiceNote, 0); } },
        { "the voice area of the study that follows an unstarted one",
            [](TCardImage& c) {
                // With the start month cleared, the study to come is the one after segment 7. The
                // same number 8 that was foreign in the case before is now the right one.
                c.Setup.Bytes[107] = 0;
                addOptions(c, OptionsA, Bit(4));
                addOptions(c, OptionsB, Bit(16));
                addOptions(c, OptionsC, Bit(1));
                core::PutU16(c.Setup.Bytes, 178, Segment + 1);
                core::PutU16(c.Setup.Bytes, 180, Segment + 1);
            },
            [](const TdvxDesktopInfo& d) { EXPECT_EQ(+d.VoiceNote, 1); } },
        { "a voice area whose numbers were cleared",
            [](TCardImage& c) {
                // One matching word is not enough: 178 still names segment 7, but 0xFFFF at 180
                // makes the area count as empty. PutDesktop and ClearMemory write 0xFFFF into both
                // words.
                addOptions(c, OptionsA, Bit(4));
                addOptions(c, OptionsB, Bit(16));
                addOptions(c, OptionsC, Bit(1));
                core::PutU16(c.Setup.Bytes, 178, Segment);
                core::PutU16(c.Setup.Bytes, 180, 0xFFFF);
            },
            [](const TdvxDesktopInfo& d) { EXPECT_EQ(+d.VoiceNote, 0); } },
        { "motion of a recording long enough", [](TCardImage& c) { c.Setup.Bytes[17] |= 0x10; },
            [](const TdvxDesktopInfo& d) {
                EXPECT_EQ(+d.MotionChannel, 1);
                EXPECT_EQ(+d.CardResultsPending, 1);
            } },
        { "no motion in a recording under 14.464 s",
            [](TCardImage& c) {
                // The limit is 14.464 * 250 = 3616 samples, and 10 blocks hold 830. The length
                // comes from the segment entry, since the 362 data blocks are still on the card.
                // It is also measured in samples: the duration, raised to 1 minute, would pass.
                c.Setup.Bytes[17] |= 0x10;
                c.SetSegment(0, Segment, 10); // 830 samples
            },
            [](const TdvxDesktopInfo& d) {
                EXPECT_EQ(+d.DurationMinutes, 1);
                EXPECT_EQ(+d.MotionChannel, 0);
                EXPECT_EQ(+d.CardResultsPending, 0);
            } },
        { "short recordings keep motion with option set A bit 7",
            [](TCardImage& c) {
                c.Setup.Bytes[17] |= 0x10;
                c.SetSegment(0, Segment, 10);
                addOptions(c, OptionsA, Bit(7));
            },
            [](const TdvxDesktopInfo& d) {
                EXPECT_EQ(+d.MotionChannel, 1);
                EXPECT_EQ(+d.CardResultsPending, 0); // nor does motion then ask for results
            } },
        { "results pending for a blood-pressure study", [](TCardImage& c) { c.Setup.Bytes[17] |= 0x01; },
            [](const TdvxDesktopInfo& d) { EXPECT_EQ(+d.CardResultsPending, 1); } },
        { "results already written (byte 263 bit 7)",
            [](TCardImage& c) {
                // The study has blood pressure, which would leave results pending as in the case
                // before; bit 7 of byte 263 alone turns that off.
                c.Setup.Bytes[17] |= 0x01;
                c.Setup.Bytes[263] |= 0x80;
            },
            [](const TdvxDesktopInfo& d) { EXPECT_EQ(+d.CardResultsPending, 0); } },
        { "no results pending with option set A bit 23",
            [](TCardImage& c) {
                c.Setup.Bytes[17] |= 0x01;
                addOptions(c, OptionsA, Bit(23));
            },
            [](const TdvxDesktopInfo& d) { EXPECT_EQ(+d.CardResultsPending, 0); } },
        { "nothing but ECG leaves no results pending", [](TCardImage&) {},
            [](const TdvxDesktopInfo& d) {
                EXPECT_EQ(+d.CardResultsPending, 0);
                EXPECT_EQ(+d.EcgNotReceivable, 0);
            } },
        { "a C0 recorder's ECG beside blood pressure and motion",
            [](TCardImage& c) {
                // 0x11 switches on blood pressure (0x01) and motion (0x10) beside the ECG. The
                // next case keeps both and leaves out option set C bit 12, and the ECG is then
                // receivable again.
                c.Setup.Bytes[0] = 192;
                c.Setup.Bytes[17] |= 0x11;
                addOptions(c, OptionsC, Bit(12));
            },
            [](const TdvxDesktopInfo& d) {
                EXPECT_EQ(+d.EcgNotReceivable, 1);
                EXPECT_EQ(+d.CardResultsPending, 0); // never on the C0 series
            } },
        { "a C0 recorder without option set C bit 12",
            [](TCardImage& c) {
                c.Setup.Bytes[0] = 192;
                c.Setup.Bytes[17] |= 0x11;
            },
            [](const TdvxDesktopInfo& d) { EXPECT_EQ(+d.EcgNotReceivable, 0); } },
        { "the extra event options of bytes 182-187",
            [](TCardImage& c) {
                // The values are read from fixed places: 182 and 183 the thresholds, 184 the
                // interval, 186 and 187 the two extra values. The 99 at byte 185 belongs to none
                // of the checked fields, so reading one byte too early would show it as
                // ExtraEventValue1.
                addOptions(c, OptionsA, Bit(12));
                addOptions(c, OptionsC, Bit(6));
                const std::uint8_t extra[6] = { 10, 0, 7, 99, 0, 3 };
                std::memcpy(c.Setup.Bytes.data() + 182, extra, sizeof extra);
            },
            [](const TdvxDesktopInfo& d) {
                EXPECT_EQ(+d.TachyThreshold, 10);
                EXPECT_EQ(+d.BradyThreshold, 0);
                EXPECT_EQ(+d.EventInterval, 7);
                EXPECT_EQ(+d.ExtraEventValue1, 0);
                EXPECT_EQ(+d.ExtraEventValue2, 3);
                EXPECT_EQ(+d.FeatureBits, 5);
            } },
        { "the screening flag beside the event options",
            [](TCardImage& c) {
                // Option set A bit 16 adds bit 1 to the feature bits, so 3 is bits 0 and 1. The
                // same bit turns the 5 written in the PutDesktop test into the 7 read back.
                addOptions(c, OptionsA, Bit(12) | Bit(16));
                addOptions(c, OptionsC, Bit(6));
                c.Setup.Bytes[183] = 40;
            },
            [](const TdvxDesktopInfo& d) {
                EXPECT_EQ(+d.BradyThreshold, 40);
                EXPECT_EQ(+d.FeatureBits, 3);
            } },
        { "no event options without option set C bit 6",
            [](TCardImage& c) {
                // Option set C bit 6 guards the whole group: without it the threshold of 10 is
                // ignored, and so are the feature bits that option set A would give.
                addOptions(c, OptionsA, Bit(12) | Bit(16));
                c.Setup.Bytes[182] = 10;
            },
            [](const TdvxDesktopInfo& d) {
                EXPECT_EQ(+d.TachyThreshold, 0);
                EXPECT_EQ(+d.FeatureBits, 0);
            } },
        { "respiration, the accelerometer's letter and the cable placements",
            [](TCardImage& c) {
                // Each field has its own condition: option set C bit 15 gives respiration, bit 36
                // the accelerometer's letter, and option set B bit 58 makes the word at 382 count.
                // The next case leaves that word in place without bit 58 and expects 0.
                addOptions(c, OptionsB, Bit(58));
                addOptions(c, OptionsC, Bit(15) | Bit(36));
                core::PutU16(c.Setup.Bytes, 382, 0x0102);
            },
            [](const TdvxDesktopInfo& d) {
                EXPECT_EQ(+d.RespirationChannel, 1);
                EXPECT_EQ(+d.AccelLeadM, 1);
                EXPECT_EQ(+d.CablePlacements, 0x0102);
            } },
        { "no cable placements without option set B bit 58",
            [](TCardImage& c) { core::PutU16(c.Setup.Bytes, 382, 0x0102); },
            [](const TdvxDesktopInfo& d) { EXPECT_EQ(+d.CablePlacements, 0); } },
        { "the eighth schedule value", [](TCardImage& c) { core::PutU16(c.Setup.Bytes, 152, 1300); },
            [](const TdvxDesktopInfo& d) { EXPECT_EQ(+d.Drugs[7].Time, 1300); } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCardImage card = studyCard();
        c.Change(card);
        ASSERT_TRUE(open(card));
        const TdvxDesktopInfo d = desktop();
        EXPECT_EQ(driver.LastError, DvxOk);
        c.Check(d);
        driver.Close();
    }
}

// The third name field holds a trailer only in a set-up with patient data (byte 0 set): in an empty
// one the same bytes are name text.
TEST_F(CardDesktopFixture, TheNameTrailerCountsOnlyInASetupWithPatientData)
{
    for (const std::uint8_t present : { 0xFF, 0x00 }) {
        SCOPED_TRACE(static_cast<int>(present));
        TCardImage card = studyCard();
        // The set-up starts at byte 16 of the sector, so its byte 0 is sector byte 16 and the name
        // field at 66 is sector byte 82. The trailer is written in both runs; only this byte
        // decides how it is read.
        card.Setup.Bytes[16] = present;
        BlockTrailerMake(std::span(card.Setup.Bytes.data() + 16 + 66, BlockTrailerSize), 1234, -5);
        ASSERT_TRUE(open(card));
        const TdvxDesktopInfo d = desktop();
        EXPECT_EQ(+d.Valid, present ? 1 : 0);
        EXPECT_EQ(+d.NameTrailer, present ? 1 : 0);
        std::int32_t first = 0;
        std::int32_t second = 0;
        GetNameTrailer(d, first, second);
        if (present) {
            EXPECT_EQ(first, 1234);
            EXPECT_EQ(second, -5);
        } else {
            // Without patient data the 20 raw bytes come through unchanged as text, with a zero
            // behind them to end the string.
            EXPECT_EQ(std::memcmp(d.Patronymic, card.Setup.Bytes.data() + 16 + 66, 20), 0);
            EXPECT_EQ(d.Patronymic[20], 0);
        }
        driver.Close();
    }
}

// A set-up written to the card goes into sector 8449 and nowhere else; the driver's copy of the
// sector stays as it was opened, and the card opened again reads back what was written.
TEST_F(CardDesktopFixture, PutDesktopWritesOnlyTheSetupSectorAndReadsBackWhenOpenedAgain)
{
    TCardImage card = studyCard();
    addOptions(card, OptionsA, Bit(12) | Bit(16));
    card.Setup.Bytes[2] = 0x39; // serial
    // Ten bytes are filled but only six carry options. The check after the write expects zeros in
    // 188-191, so the driver has to clear the rest and not just store its values over the old
    // ones.
    for (std::size_t i = 182; i < 192; ++i)
        card.Setup.Bytes[i] = 0x5A; // stale extra options
    // The neighbouring sectors get patterns of their own, so that a write one sector off or longer
    // than a sector would change bytes the comparison below looks at.
    card.Sector(8448).fill(0x11);
    card.Sector(8450).fill(0x22);
    ASSERT_TRUE(open(card));
    const std::vector<std::uint8_t> before = readImage(path);

    TdvxDesktopInfo in = cardRecorderSetup(); // hardware 80 records no blood pressure
    in.PacemakerChannel = 1;
    in.RespirationChannel = 1;
    in.FeatureBits = 5;
    in.ExtraEventValue1 = 3;
    in.ExtraEventValue2 = 4;
    driver.PutDesktop(&in);
    EXPECT_EQ(driver.LastError, DvxOk);

    const std::vector<std::uint8_t> after = readImage(path);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t s = 0; s < before.size() / 512; ++s) {
        if (s == SetupSector)
            continue;
        // ASSERT stops at the first sector that differs; EXPECT could report tens of thousands of
        // them for one misplaced write.
        ASSERT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(s * 512),
            before.begin() + static_cast<std::ptrdiff_t>((s + 1) * 512),
            after.begin() + static_cast<std::ptrdiff_t>(s * 512)))
            << "sector " << s;
    }
    const std::vector<std::uint8_t> written = sector(SetupSector);
    // The set-up covers only bytes 16-255. The identification before it and everything from 256
    // on, the segment entries among them, belong to the card and have to come through a write
    // unchanged.
    EXPECT_TRUE(std::equal(written.begin(), written.begin() + 16, card.Setup.Bytes.begin())); // identification
    EXPECT_TRUE(std::equal(written.begin() + 256, written.end(), card.Setup.Bytes.begin() + 256)); // segments, maker
    EXPECT_EQ(core::GetU16(written, 178), 0xFFFF);
    EXPECT_EQ(core::GetU16(written, 180), 0xFFFF);
    EXPECT_EQ(core::GetU16(written, 152), 1300);
    EXPECT_EQ((std::vector<std::uint8_t>(written.begin() + 182, written.begin() + 192)),
        (std::vector<std::uint8_t> { 120, 45, 10, 0, 3, 4, 0, 0, 0, 0 }));
    // The event options and the respiration channel are read back only if their option bits are
    // set, so the write has to raise bits 6 and 15 along with the values.
    const std::uint64_t c = core::GetU64(written, OptionsC);
    EXPECT_TRUE(OptionBit(c, 6));
    EXPECT_TRUE(OptionBit(c, 15));
    // The lead mode is written although hardware 80 is no card recorder of the USB driver's list:
    // 3 leads set byte 17 bit 5.
    EXPECT_EQ(written[17], 0x80 | 0x40 | 0x20);

    // The open driver still reports the old study after a successful write. A caller that wants
    // the new set-up has to close the card and open it again, as is done next.
    const TdvxDesktopInfo unchanged = desktop();
    EXPECT_EQ(+unchanged.Valid, 0);
    EXPECT_EQ(+unchanged.DurationMinutes, 2);

    driver.Close();
    ASSERT_TRUE(driver.OpenImage(path.string(), 0));
    const TdvxDesktopInfo out = desktop();
    EXPECT_EQ(driver.LastError, DvxOk);
    // What is read back equals what was written except for the fields the card derives: 3 leads
    // and a pacemaker channel make 4 channels, and the option words come from the sector.
    // StudyStart is copied from the result to keep it out of the byte comparison; its month is
    // checked on its own and must be 0.
    TdvxDesktopInfo expected = in;
    expected.ChannelCount = 4; // read as recorded: the leads and the pacemaker channel
    expected.PacemakerChannels = 1;
    expected.FeatureBits = 7; // and the screening of option set A bit 16
    expected.OptionWord[0] = static_cast<std::uint32_t>(c);
    expected.OptionWord[1] = static_cast<std::uint32_t>(c >> 32);
    expected.StudyStart = out.StudyStart;
    EXPECT_EQ(FirstDifferentByte(out, expected), -1);
    const SYSTEMTIME start = out.StudyStart;
    EXPECT_EQ(start.wMonth, 0);
}

// Clearing writes an empty set-up that records the hardware's own kinds, with the lead choice left
// to the recorder; the card then holds no study.
TEST_F(CardDesktopFixture, ClearMemoryWritesAnEmptySetupOfTheCardsOwnKinds)
{
    struct TCase
    {
        std::uint8_t Hardware;
        std::uint8_t Modes; // byte 17 written
    };
    // Byte 17 gets the switches of the hardware's own kinds: 0x80 for ECG alone, 0x81 with the
    // first blood-pressure method added, and 0 for hardware 32, which has neither.
    const TCase cases[] = { { 80, 0x80 }, { 176, 0x81 }, { 32, 0x00 } };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Hardware));
        TCardImage card = studyCard(c.Hardware);
        ASSERT_TRUE(open(card));
        ASSERT_TRUE(driver.MemoryFull());
        driver.ClearMemory();
        EXPECT_EQ(driver.LastError, DvxOk);

        const std::vector<std::uint8_t> written = sector(SetupSector);
        EXPECT_EQ(written[16], 0); // no patient data
        EXPECT_EQ(written[17], c.Modes);
        // The zero month alone makes the card count as holding no study. The minutes in bytes 110
        // and 111 are cleared too, so no duration of the old study is left behind.
        EXPECT_EQ(written[107], 0); // no start month
        EXPECT_EQ(written[110], 0);
        EXPECT_EQ(written[111], 0);
        EXPECT_TRUE(OptionBit(core::GetU64(written, OptionsC), 0));
        EXPECT_EQ(core::GetU16(written, 178), 0xFFFF);
        EXPECT_EQ(core::GetU16(written, 180), 0xFFFF);
        EXPECT_TRUE(std::equal(written.begin() + 385, written.begin() + 409, card.Setup.Bytes.begin() + 385));

        // The clearing went to the file, not into the driver's copy, so the empty memory shows
        // only after the card is opened again.
        driver.Close();
        ASSERT_TRUE(driver.OpenImage(path.string(), 0));
        EXPECT_FALSE(driver.MemoryFull());
        EXPECT_EQ(driver.LastError, DvxOk);
        driver.Close();
    }
    // With no card open all three calls report DvxNoAnswer. GetDesktop still zeroes the caller's
    // record, which is why the 7 disappears, whereas GetDeviceInfo leaves its record untouched in
    // the same situation.
    driver.ClearMemory();
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    TdvxDesktopInfo d {};
    driver.PutDesktop(&d);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    d.Valid = 7;
    driver.GetDesktop(&d);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_EQ(+d.Valid, 0);
}

// The start is checked against the computer's clock as the recorder's driver does, but a card has
// no clock to put right: the card is not written.
TEST_F(CardDesktopFixture, TheStartIsRepairedWithoutWritingTheCard)
{
    struct TCase
    {
        const char* Name;
        std::uint8_t Hardware;
        std::uint8_t Day; // byte 106: the day with year mod 4 in bits 6-7
        std::uint8_t Month; // byte 107
        std::uint8_t Year; // byte 108, packed decimal
        SYSTEMTIME Start;
    };
    // The repaired start is the latest date that fits and is not ahead of 13 December 2026. A lost
    // year keeps day and month: 9 March is past and gives 2026, 20 December is ahead and gives
    // 2025. On hardware 160 only the day is kept: the 9th falls in December, the 15th would be
    // ahead and falls in November. Hardware 80 takes the same bytes literally, as 9 January 2099.
    const TCase cases[] = {
        { "a lost year", 80, 0x09, 0x03, 0x21, at(2026, 3, 9, 8, 30) },
        { "a lost year whose date is still ahead", 80, 0x20, 0x12, 0x21, at(2025, 12, 20, 8, 30) },
        { "the October stand-in", 160, 0x09, 0x01, 0x99, at(2026, 12, 9, 8, 30) },
        { "the October stand-in ahead of today", 160, 0x15, 0x01, 0x99, at(2026, 11, 15, 8, 30) },
        { "a recorder without the October fault", 80, 0x09, 0x01, 0x99, at(2099, 1, 9, 8, 30) },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCardImage card = studyCard(c.Hardware);
        card.Setup.Bytes[1] = 0x05; // firmware with the fault on hardware 160
        card.Setup.Bytes[106] = c.Day;
        card.Setup.Bytes[107] = c.Month;
        card.Setup.Bytes[108] = c.Year;
        ASSERT_TRUE(open(card));
        // Taken after opening, because open itself writes the whole image. The later comparison
        // therefore covers exactly what GetDesktop might have done to the sector.
        const std::vector<std::uint8_t> before = sector(SetupSector);
        const TdvxDesktopInfo d = desktop();
        EXPECT_EQ(driver.LastError, DvxOk);
        const SYSTEMTIME start = d.StudyStart;
        EXPECT_TRUE(sameTime(start, c.Start)) << start.wYear << "-" << start.wMonth << "-" << start.wDay;
        EXPECT_EQ(+d.StartTimeUnknown, 0);
        EXPECT_EQ(sector(SetupSector), before);
        driver.Close();
    }
}
