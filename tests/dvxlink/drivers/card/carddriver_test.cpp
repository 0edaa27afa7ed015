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

using namespace DVX;
using namespace DVXTEST;
namespace fs = std::filesystem;

namespace {

class TNoAbort final : public TSearchContext
{
public:
    bool Aborted() const override { return false; }
    void* NotificationWindow() const override { return nullptr; }
    void AttachDeviceChangeTarget(TDeviceChangeTarget*) override { }
    void DetachDeviceChangeTarget() override { }
};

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
    TNoAbort context;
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
        EXPECT_EQ(table[i].Kind, 1 + i % 2);
        EXPECT_EQ(table[i].Value, 1000 + i);
    }
    EXPECT_EQ(table[TdvxEventTableSize].Kind, 0xAB); // nothing past the caller's 64 entries

    ASSERT_TRUE(driver.Open());
    driver.GetEventTable(table);
    EXPECT_EQ(table[0].Kind, 0);
    EXPECT_EQ(table[0].Value, 0u);
}
