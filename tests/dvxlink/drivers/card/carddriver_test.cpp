#include "dvxlink/drivers/card/carddriver.h"

#include <cstring>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "dvxlink/api/searchpasses.h"
#include "dvxlink/links/cardimage.h"
#include "dvxlink/links/fakesysfs.h"
#include "dvxlink/links/usbemulator.h"
#include "dvxlink/scratch.h"
#include "dvxlink/searchcontext.h"

using namespace DVX;
using namespace DVXTEST;
namespace fs = std::filesystem;

namespace {

// A machine with one card reader on USB whose card's volume begins at sector 2048.
struct CardDriverFixture : ::testing::Test
{
    fs::path folder = ScratchFolder();
    TFakeSysfs sys { folder / "sys" };
    TBlockDevices devices { folder / "sys", folder / "dev", folder / "udev" };
    TBackendScope scope { devices };

    CardDriverFixture()
    {
        fs::create_directories(folder / "dev");
        sys.UsbDevice("pci0000:00/usb1/1-1", "0bda", "0129");
        const auto scsi = sys.Device("pci0000:00/usb1/1-1/1-1:1.0/host1/target1:0:0/1:0:0:0", "scsi");
        sys.Attr(scsi, "type", "0");
        sys.Partition(sys.Disk("sdb", scsi, 40000, true), "sdb1", 2048, 30000);
    }

    // A first-kind recorder's set-up with ECG on and a study started.
    static TCardImage ecgCard()
    {
        TCardImage card(30000);
        card.Setup.Bytes[0] = 0x20;
        card.Setup.Bytes[17] = 0x80;
        card.Setup.Bytes[107] = 0x05;
        return card;
    }
    void insert(const TCardImage& card) const { card.Write(folder / "dev" / "sdb1", 2048); }
};

} // namespace

// The search's card step opens the maker's card and nothing else: a card whose set-up sector
// carries another maker's text is let go.
TEST_F(CardDriverFixture, TheSearchOpensOnlyTheMakersCard)
{
    TNeverAborted context;
    TCardImage foreign = ecgCard();
    foreign.Setup.Bytes[400] ^= 1;
    insert(foreign);
    EXPECT_EQ(DefaultSearchPasses().Card(context), nullptr);
    TCardDriver refused;
    EXPECT_FALSE(refused.Open());
    EXPECT_EQ(refused.LastError, DvxNoDevice);
    EXPECT_EQ(refused.LinkKind, LinkNone);

    insert(ecgCard());
    std::unique_ptr<TBaseDriver> driver(DefaultSearchPasses().Card(context));
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->LastError, DvxOk);
    EXPECT_EQ(driver->LinkKind, LinkCard);
    EXPECT_EQ(static_cast<TCardDriver&>(*driver).Card().DriveName(), "sdb1");
    int kind = -1;
    int size = -1;
    driver->GetRamParams(&kind, &size);
    EXPECT_EQ(kind, 255);
    EXPECT_EQ(size, 0);

    driver->Close();
    EXPECT_EQ(driver->LastError, DvxNoDevice);
    EXPECT_EQ(driver->LinkKind, LinkNone);
    EXPECT_FALSE(static_cast<TCardDriver&>(*driver).Card().IsOpen());
}

// The unpacker reports events through the options the driver filled: only the first 64 of this
// driver's download are kept, events reported for another driver are not, and the table lists them
// in order with the rest zero. Opening or closing the card forgets them.
TEST_F(CardDriverFixture, TheEventTableKeepsTheFirst64EventsOfTheDriversDownload)
{
    insert(ecgCard());
    TCardDriver driver;
    ASSERT_TRUE(driver.Open());
    TUnpackOptions options;
    driver.Events().Attach(options, &driver);
    ASSERT_EQ(options.Driver, &driver);
    TCardDriver other;
    for (std::uint32_t i = 0; i < 70; ++i) {
        const TdvxEvent event { static_cast<std::uint8_t>(1 + i % 2), 1000 + i };
        options.EventCallback(options.EventContext, &event, &driver);
        options.EventCallback(options.EventContext, &event, &other);
    }

    TdvxEvent table[TdvxEventTableSize + 1];
    std::memset(table, 0xAB, sizeof table);
    driver.LastError = DvxNoAnswer;
    driver.GetEventTable(table);
    EXPECT_EQ(driver.LastError, DvxOk);
    for (std::uint32_t i = 0; i < TdvxEventTableSize; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(+table[i].Kind, 1 + i % 2);
        EXPECT_EQ(+table[i].Value, 1000 + i);
    }
    EXPECT_EQ(+table[TdvxEventTableSize].Kind, 0xAB); // nothing past the caller's 64 entries

    ASSERT_TRUE(driver.Open());
    driver.GetEventTable(table);
    EXPECT_EQ(+table[0].Kind, 0);
    EXPECT_EQ(+table[0].Value, 0u);
}

// The converter step follows the card's ADC bits (12, 14 with flags bit 5, 15 with option set A
// bit 15); hardware without ECG has none.
TEST_F(CardDriverFixture, TheConverterStepFollowsTheCardsAdcBits)
{
    struct TCase
    {
        std::uint8_t Hardware;
        std::uint8_t Flags;
        std::uint8_t OptionsAByte1; // bits 8-15 of option set A
        double Ecg;
    };
    static constexpr TCase cases[] = {
        { 2, 0x00, 0x00, 2.5 },
        { 2, 0x20, 0x00, 0.625 },
        { 2, 0x00, 0x80, 0.3125 },
        { 0x20, 0x20, 0x00, 0.0 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Hardware) * 1000 + c.Flags + c.OptionsAByte1);
        TCardImage image = ecgCard();
        image.Setup.Bytes[0] = c.Hardware;
        image.Setup.Bytes[5] = c.Flags;
        image.Setup.Bytes[155] = c.OptionsAByte1;
        insert(image);
        TCardDriver driver;
        ASSERT_TRUE(driver.Open());
        double bp = -1;
        double ecg = -1;
        double third = -1;
        driver.GetDacParams(&bp, &ecg, &third);
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_EQ(bp, 0.0);
        EXPECT_DOUBLE_EQ(ecg, c.Ecg);
        EXPECT_DOUBLE_EQ(third, 0.0025);
    }
    TCardDriver closed;
    double ecg = -1;
    closed.GetDacParams(nullptr, &ecg, nullptr);
    EXPECT_EQ(closed.LastError, DvxNoAnswer);
    EXPECT_EQ(ecg, -1);
}

// The research code lives in bits 0-6 of byte 7 of the last segment's entry, and only an ECG study
// has one.
TEST_F(CardDriverFixture, TheResearchCodeIsTheLastSegmentsOfAnEcgStudy)
{
    struct TCase
    {
        int Segments;
        std::uint8_t Mode; // byte 17
        int Code;
    };
    static constexpr TCase cases[] = { { 2, 0x80, 0x2A }, { 1, 0x80, 0x15 }, { 2, 0x01, 0 }, { 0, 0x80, 0 } };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Segments * 1000 + c.Mode);
        TCardImage image = ecgCard();
        image.Setup.Bytes[17] = c.Mode;
        for (int i = 0; i < c.Segments; ++i) {
            image.SetSegment(i, 7, 240 * (i + 1));
            image.AddBlocks(8452 + 240 * i, 240, 7);
        }
        image.Setup.Bytes[256 + 7] = 0x80 | 0x15;
        image.Setup.Bytes[256 + 16 + 7] = 0x80 | 0x2A;
        insert(image);
        TCardDriver driver;
        ASSERT_TRUE(driver.Open());
        driver.LastError = DvxNoAnswer;
        EXPECT_EQ(driver.ResearchCode(), c.Code);
        EXPECT_EQ(driver.LastError, DvxOk);
    }
    TCardDriver closed;
    EXPECT_EQ(closed.ResearchCode(), 0);
    EXPECT_EQ(closed.LastError, DvxNoAnswer);
}

// The screening comes from sector 8450 when it carries the study's segment number, else from the
// last flagged data block of the study's last 32 minutes (120 blocks a minute here); without the
// set-up's screening bits there is none.
TEST_F(CardDriverFixture, TheScreeningComesFromItsSectorOrTheLastFlaggedBlockOfTheLast32Minutes)
{
    struct TCase
    {
        bool Screening;
        std::uint16_t SectorSegment; // int16 at 96 of sector 8450
        bool InWindow; // flagged blocks inside the last 32 minutes
        std::int32_t Singles;
        std::int32_t Error;
    };
    static constexpr TCase cases[] = {
        { true, 7, true, 11, DvxOk },
        { true, 8, true, 22, DvxOk },
        { true, 8, false, 0, DvxOk },
        { false, 7, true, -1, DvxNotSupported },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.SectorSegment + (c.Screening ? 100 : 0) + (c.InWindow ? 1000 : 0));
        TCardImage image = ecgCard();
        if (c.Screening) {
            image.Setup.Bytes[170] |= 0x40; // option set C bit 6
            image.Setup.Bytes[156] |= 0x01; // option set A bit 16
        }
        image.SetSegment(0, 7, 5000);
        image.AddBlocks(8452, 5000, 7);
        auto& sector = image.Sector(8450);
        sector[0] = 11;
        sector[96] = static_cast<std::uint8_t>(c.SectorSegment);
        // The window begins at block 5000 - 3840: block 100 lies before it.
        for (const auto& [block, value] : { std::pair { 100, 99 }, { 4000, 21 }, { 4900, 22 } }) {
            if (block != 100 && !c.InWindow)
                continue;
            auto& b = image.Sector(8452 + block);
            b[504] |= 0x08;
            b[408] = static_cast<std::uint8_t>(value);
        }
        insert(image);
        TCardDriver driver;
        ASSERT_TRUE(driver.Open());
        TdvxScreening screening;
        std::memset(&screening, 0xFF, sizeof screening);
        driver.GetScreening(&screening);
        EXPECT_EQ(driver.LastError, c.Error);
        EXPECT_EQ(+screening.VentricularSingles, c.Singles);
    }
    TCardDriver closed;
    TdvxScreening screening {};
    closed.GetScreening(&screening);
    EXPECT_EQ(closed.LastError, DvxNoAnswer);
}
