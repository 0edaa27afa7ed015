/*
 * Runs TLgcDriver against TLgcRecorder, an emulated recorder on a bulk USB bench or a serial one,
 * and checks the driver's results, the commands and bytes the recorder noted, and the ECG file
 * that LoadData writes. A test first sets what the recorder will answer: Identity for the opening,
 * RecordedBytes for the memory header, Blocks for the pages. Variant1Memory and Variant2Memory
 * encode known samples in the page format of their variant and keep the plain samples for
 * comparison with the file. Waits and silences are counted in the bench's PausedMs.
 */
#include "dvxlink/drivers/lgc/lgcdriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "dvxlink/drivers/factories/factories.h"
#include "dvxlink/kit/checksums.h"
#include "dvxlink/links/lgcemulator.h"
#include "dvxlink/links/usbemulator.h"
#include "dvxlink/support/benches.h"
#include "dvxlink/kit/setupsample.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

// The members are destroyed in reverse order and the bases last, so the driver goes before the
// recorder and the bench that it talks to.
struct LgcFixture : ::testing::Test, TBulkBench
{
    TLgcRecorder recorder;
    TLgcDriver driver;

    LgcFixture() { usb.BulkPeers[BulkLocation] = &recorder; }
    bool open(std::uint8_t serial, std::uint8_t variant)
    {
        // Serial number and variant are bytes 1 and 2 of the eight identification bytes. They must
        // be set before OpenFtdi, which decides by them whether to take the recorder.
        recorder.Identity = { 0, serial, variant, 0, 0, 0, 0, 0 };
        return driver.OpenFtdi(FtdiAdapter(BulkLocation));
    }
};

// The same recorder on a serial port, where it can stream on its own.
struct LgcComFixture : ::testing::Test, TSerialBench
{
    TLgcRecorder recorder;
    TLgcDriver driver;

    LgcComFixture()
    {
        serial.Peers["/dev/ttyS0"] = &recorder;
        recorder.Identity = { 0, 7, 1, 0, 0, 0, 0, 0 };
    }
    // Returns void because the ASSERT macros leave the function with a plain return. Probing must
    // be running before a test injects frames.
    void start()
    {
        ASSERT_TRUE(driver.OpenCom({ "ttyS0", "/dev/ttyS0", "", 0, "" }));
        driver.StartProbe();
        ASSERT_EQ(driver.LastError, DvxOk);
    }
    // Seven bytes: the mark FE FF, two 16-bit values low byte first, and a closing 0. frame(100,
    // 3) is FE FF 64 00 03 00 00.
    static std::vector<std::uint8_t> frame(std::uint16_t a, std::uint16_t b)
    {
        return { 0xFE, 0xFF, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8),
            static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b >> 8), 0 };
    }
};

// A buffer as the recorder sends it: the bytes and their CRC-32 word.
std::vector<std::uint8_t> checked(std::vector<std::uint8_t> bytes)
{
    // The CRC covers the data alone and is appended low byte first, so a 1024-byte header page
    // becomes 1028 bytes.
    const std::uint32_t crc = Crc32(bytes);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return bytes;
}

// Variant 2's header page with a start: minute, hour, day, month, year - 2000 at 7..11.
std::vector<std::uint8_t> headerPage(std::uint8_t month)
{
    std::vector<std::uint8_t> page(1024, 0);
    page[7] = 6;
    page[8] = 5;
    page[9] = 4;
    page[10] = month;
    page[11] = 26;
    return checked(page);
}

} // namespace

TEST_F(LgcFixture, OnlyVariantsOneAndTwoWithASerialNumberAreTaken)
{
    struct Case
    {
        std::uint8_t serial, variant;
        bool taken;
    };
    // A serial number of 0 is refused even with a valid variant, and variants 0 and 3 lie just
    // outside the accepted range.
    const Case cases[] = { { 7, 1, true }, { 7, 2, true }, { 7, 3, false }, { 7, 0, false }, { 0, 1, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.serial) << "/" << int(c.variant));
        EXPECT_EQ(open(c.serial, c.variant), c.taken);
        EXPECT_EQ(driver.LinkKind, c.taken ? LinkUsb : LinkNone);
        EXPECT_EQ(driver.LastError, c.taken ? DvxOk : DvxNoDevice);
        // A refused recorder must leave the link closed, with mode 0, and not just report an
        // error.
        EXPECT_EQ(driver.Link().Mode(), c.taken ? 1 : 0);
        driver.Close();
    }
    // Fewer than eight identification bytes.
    recorder.Identity = { 0, 7, 1 };
    EXPECT_FALSE(driver.OpenFtdi(FtdiAdapter(BulkLocation)));
}

TEST_F(LgcFixture, TheFactoryKeepsOnlyAnIdentifiedRecorder)
{
    recorder.Identity = { 0, 9, 2, 0, 0, 0, 0, 0 };
    // The caller owns the returned driver, hence the delete below. An unknown variant gives a null
    // pointer instead.
    TBaseDriver* found = NewLgcDriverUsb(FtdiAdapter(BulkLocation));
    ASSERT_NE(found, nullptr);
    TdvxDeviceInfo info {};
    found->GetDeviceInfo(&info);
    // The unary + hands EXPECT_EQ a promoted copy of the field, so the macro binds no reference to
    // the member itself and small integers print as numbers.
    EXPECT_EQ(+info.DeviceType, 2);
    EXPECT_STREQ(info.SerialNumber, "9");
    EXPECT_STREQ(info.Firmware, "2.0");
    EXPECT_EQ(+info.EcgFlags, 2);
    EXPECT_EQ(+info.AdcBits, 10);
    EXPECT_EQ(+info.LinkKind, LinkUsb);
    delete found;
    recorder.Identity = { 0, 9, 4, 0, 0, 0, 0, 0 };
    EXPECT_EQ(NewLgcDriverUsb(FtdiAdapter(BulkLocation)), nullptr);
}

TEST_F(LgcFixture, TheClockGoesInBinaryWithTheYearModulo100)
{
    ASSERT_TRUE(open(7, 1));
    SYSTEMTIME time = at(2026, 12, 13, 18, 49, 5);
    driver.SetTime(&time);
    EXPECT_EQ(driver.LastError, DvxOk);
    // The order is second, minute, hour, day, month, year, in plain binary: 49 minutes goes out as
    // the byte 49, not as BCD 0x49, and 2026 as 26.
    EXPECT_EQ(recorder.Clock, (std::vector<std::uint8_t> { 5, 49, 18, 13, 12, 26 }));
}

TEST_F(LgcFixture, PuttingTheDesktopSetsTheClockFromItsFileNameStamp)
{
    ASSERT_TRUE(open(7, 2));
    TdvxDesktopInfo setup {};
    // The six fields differ from one another, so two of them swapped on the way to the recorder
    // would show in the comparison.
    setup.NameStamp.wYear = 2025;
    setup.NameStamp.wMonth = 7;
    setup.NameStamp.wDay = 30;
    setup.NameStamp.wHour = 23;
    setup.NameStamp.wMinute = 59;
    setup.NameStamp.wSecond = 58;
    driver.PutDesktop(&setup);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(recorder.Clock, (std::vector<std::uint8_t> { 58, 59, 23, 30, 7, 25 }));
}

// The erase waits on the link's clock while the recorder erases, longer for variant 1.
TEST_F(LgcFixture, TheEraseWaitsForItsVariant)
{
    for (const auto& [variant, waitMs] : { std::pair { 1, 45000 }, std::pair { 2, 12000 } }) {
        ASSERT_TRUE(open(7, static_cast<std::uint8_t>(variant)));
        // Read after opening, so that pauses made while opening do not count towards the erase.
        const int before = usb.PausedMs;
        driver.ClearMemory();
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_EQ(recorder.Commands.back(), 'E');
        // 200 ms are paused on top of the variant's own wait: 45200 in all for variant 1 and 12200
        // for variant 2.
        EXPECT_EQ(usb.PausedMs - before, 200 + waitMs);
        driver.Close();
    }
}

// The count is acknowledged as it came, then cut to 24 hours; pages are 8192 bytes of one stream
// (variant 1) or 4096 bytes of each of two (variant 2), after the header page.
TEST_F(LgcFixture, TheMemoryHeaderIsAcknowledgedAndCutTo24Hours)
{
    struct Case
    {
        std::uint8_t variant;
        std::uint32_t count;
        std::uint32_t recorded, pages;
        std::uint64_t total;
        bool cut;
    };
    // 43200000 is 86400 seconds at 500 bytes a second. Variant 1 rounds up: 8193 bytes need 2
    // pages. Variant 2 rounds up by 4096 and adds the header page: 8192 gives 2 + 1 = 3 and 8193
    // gives 3 + 1 = 4. Its total counts both streams, so the count enters twice.
    const Case cases[] = {
        { 1, 8193, 8193, 2, 8193 + 1024, false },
        { 1, 50000000, 43200000, 5274, 43200000 + 1024, true },
        { 2, 8192, 8192, 3, 2 * 8192 + 1024, false },
        { 2, 8193, 8193, 4, 2 * 8193 + 1024, false },
        { 2, 43200001, 43200000, 10548, 2ull * 43200000 + 1024, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.variant) << "/" << c.count);
        ASSERT_TRUE(open(7, c.variant));
        recorder.RecordedBytes = c.count;
        ASSERT_TRUE(driver.ReadMemoryHeader());
        EXPECT_EQ(driver.LastError, DvxOk);
        // The acknowledgement is the uncut count, low byte first: 8193 is 0x2001 and goes back as
        // 01 20 00 00. For 50000000 it therefore differs from RecordedBytes().
        EXPECT_EQ(recorder.Ack,
            (std::vector<std::uint8_t> { static_cast<std::uint8_t>(c.count), static_cast<std::uint8_t>(c.count >> 8),
                static_cast<std::uint8_t>(c.count >> 16), static_cast<std::uint8_t>(c.count >> 24) }));
        EXPECT_EQ(driver.RecordedBytes(), c.recorded);
        EXPECT_EQ(driver.Cut(), c.cut);
        EXPECT_EQ(driver.Pages(), c.pages);
        EXPECT_EQ(driver.TotalBytes(), c.total);
        // Reading the header leaves the port's latency at 8, whereas GetDesktop below leaves it at
        // 16.
        EXPECT_EQ(usb.LastBulkPort->Latency, 8);
        driver.Close();
    }
}

TEST_F(LgcComFixture, ProbeFramesGiveTwoChannelsAndSilenceRepeatsTheLastBlockUntil2000Ms)
{
    start();
    EXPECT_EQ(recorder.Commands.back(), 'P');
    EXPECT_TRUE(driver.ProbeRunning());
    // Stray bytes before a frame are skipped; a frame split over two reads waits for its end.
    auto bytes = frame(100, 3);
    // The stray FE stands right before the real mark, giving FE FE FF. A search that drops both FE
    // bytes after the failed match would lose the frame.
    bytes.insert(bytes.begin(), { 0x12, 0xFE });
    serial.LastPort->Inject(bytes);
    TdvxFuncProbe block {};
    driver.GetProbe(&block);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(+block.Repeated, 0);
    // A channel is 2047 minus four times the raw value, so 100 gives 1647 and 3 gives 2035.
    EXPECT_EQ(+block.Channels[0], 2047 - 400);
    EXPECT_EQ(+block.Channels[1], 2047 - 12);
    EXPECT_EQ(+block.Rate, 250);

    const auto next = frame(1, 2);
    // Only FE FF 01 has arrived, which is no whole frame, so the old block comes back marked as
    // repeated. The three bytes must be kept for the next read.
    serial.LastPort->Inject({ next.begin(), next.begin() + 3 });
    driver.GetProbe(&block);
    EXPECT_EQ(+block.Repeated, 1);
    EXPECT_EQ(+block.Channels[0], 2047 - 400);
    serial.LastPort->Inject({ next.begin() + 3, next.end() });
    driver.GetProbe(&block);
    EXPECT_EQ(+block.Repeated, 0);
    EXPECT_EQ(+block.Channels[0], 2047 - 4);

    // Silence: repeats with status 1, an error only after 2000 ms.
    serial.PausedMs += 1900;
    driver.GetProbe(&block);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(+block.Repeated, 1);
    serial.PausedMs += 200;
    driver.GetProbe(&block);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_EQ(+block.Repeated, 1);
    // Even with the error the block holds the last real values: channel 2 of frame(1, 2) is 2047 -
    // 4 * 2.
    EXPECT_EQ(+block.Channels[1], 2047 - 8);
}

TEST_F(LgcComFixture, ASeriesRepeatsTheLastBlockForTheTimeSinceTheLastCall)
{
    start();
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t i = 0; i < 3; ++i) {
        const auto f = frame(i, i);
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    serial.LastPort->Inject(bytes);
    TdvxFuncProbe blocks[8] {};
    int count = 0;
    bool more = true;
    // Room for two of the three waiting frames: the third stays queued, and more tells the caller
    // to come back for it.
    driver.GetProbeSerie(blocks, 2, &count, &more);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(more);
    driver.GetProbeSerie(blocks, 8, &count, &more);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(more);
    // The third frame has i = 2, hence 2047 - 8. It is also the block that the repeats below are
    // made from.
    EXPECT_EQ(+blocks[0].Channels[0], 2047 - 8);

    serial.PausedMs += 20; // five samples at 250 Hz
    driver.GetProbeSerie(blocks, 8, &count, &more);
    EXPECT_EQ(count, 5);
    EXPECT_FALSE(more);
    EXPECT_EQ(+blocks[4].Repeated, 1);
    EXPECT_EQ(+blocks[4].Channels[0], 2047 - 8);
    EXPECT_EQ(driver.LastError, DvxOk);

    // 2000 ms would be 500 samples, but the array holds 8, so count stops there and more stays
    // true. With the 20 ms before, the silence is past 2000 ms and the error is set too.
    serial.PausedMs += 2000;
    driver.GetProbeSerie(blocks, 8, &count, &more);
    EXPECT_EQ(count, 8);
    EXPECT_TRUE(more);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);

    driver.StopProbe();
    EXPECT_FALSE(driver.ProbeRunning());
    EXPECT_EQ(driver.LastError, DvxOk);
}

// Duration from the page count; a variant-2 recorder whose header announces a single page but
// names a valid start holds a full day.
TEST_F(LgcFixture, TheDesktopTakesItsDurationFromThePagesAndItsStartFromTheFirstPage)
{
    struct Case
    {
        std::uint8_t variant;
        std::uint32_t count;
        std::uint8_t month; // of the header page's start, 13 = invalid
        int minutes;
    };
    // Variant 2 has 0 / 4096 + 1 = 1 page for a count of 0, so the header's start alone decides
    // between a full day and nothing. 440 * 4096 bytes at 500 a second are 3604 seconds, thus 60
    // minutes; 4096 bytes are about 8 seconds and are raised to one minute.
    const Case cases[] = {
        { 1, 8192, 3, 0 }, // single page: nothing recorded, no page read
        { 2, 0, 3, 1440 }, { 2, 0, 13, 0 }, { 2, 440 * 4096, 3, 60 },
        { 2, 4096, 3, 1 }, // at least a minute for more than one page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.variant) << "/" << c.count << "/" << int(c.month));
        ASSERT_TRUE(open(7, c.variant));
        recorder.RecordedBytes = c.count;
        // The recorder outlives the loop's passes, so requests from the case before must be
        // dropped before the check for an empty list.
        recorder.BlockRequests.clear();
        recorder.Blocks = [&](std::uint8_t) { return headerPage(c.month); };
        TdvxDesktopInfo setup {};
        driver.GetDesktop(&setup);
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_EQ(+setup.EcgRecorded, 1);
        EXPECT_EQ(+setup.ChannelCount, 2);
        EXPECT_EQ(+setup.DurationMinutes, c.minutes);
        // In this table variant 1 has a single page and must not ask for it, while variant 2 reads
        // its header page even with a count of 0.
        EXPECT_EQ(recorder.BlockRequests.empty(), c.variant == 1);
        if (c.minutes > 0) {
            EXPECT_EQ(+setup.StudyStart.wYear, 2026);
            EXPECT_EQ(+setup.StudyStart.wMonth, 3);
            EXPECT_EQ(+setup.StudyStart.wDay, 4);
            EXPECT_EQ(+setup.StudyStart.wHour, 5);
            EXPECT_EQ(+setup.StudyStart.wMinute, 6);
        } else {
            // Without a duration the start stays at zero, even where the header page named one.
            EXPECT_EQ(+setup.StudyStart.wYear, 0);
        }
        EXPECT_EQ(usb.LastBulkPort->Latency, 16);
        driver.Close();
    }
}

// A header page whose check fails is asked again with the request byte 0, up to 15 times.
TEST_F(LgcFixture, AHeaderPageFailingItsCheckIsRetriedFifteenTimes)
{
    ASSERT_TRUE(open(7, 2));
    recorder.Blocks = [](std::uint8_t) {
        auto page = headerPage(3);
        // This damages the CRC word and leaves the data whole, so the page is refused for its
        // check alone.
        page.back() ^= 1;
        return page;
    };
    TdvxDesktopInfo setup {};
    driver.GetDesktop(&setup);
    // The 15 include the first request: one 'N' for the next page, then 14 times the 0 that asks
    // for the same page again.
    ASSERT_EQ(recorder.BlockRequests.size(), 15u);
    EXPECT_EQ(recorder.BlockRequests.front(), 'N');
    EXPECT_EQ(recorder.BlockRequests.back(), 0);
    EXPECT_EQ(+setup.DurationMinutes, 0);
}

namespace {

// Variant 1's memory of a recording of `frames` frames: the header page start, first samples,
// restart values every 8 pages and one-byte differences, cut into pages with their CRC words.
struct Variant1Memory
{
    // Every page carries its CRC word at the end, as sent to the driver, so it is 4 bytes longer
    // than its share of the memory.
    std::vector<std::vector<std::uint8_t>> Pages;
    std::vector<std::int16_t> Samples; // channel 1, channel 2, ...
    std::uint32_t Count = 0;

    static std::int16_t sample(int channel, int k)
    {
        // The steps must fit in a signed byte. Channel 1 is a triangle between 0 and 100 with
        // steps of 1; channel 2 falls by 3 and jumps from -87 back to 0, a step of +87.
        return static_cast<std::int16_t>(channel == 0 ? std::abs(k % 200 - 100) : -((k * 3) % 90));
    }

    explicit Variant1Memory(std::uint32_t count)
        : Count(count)
    {
        const std::uint64_t total = std::uint64_t { count } + 1024;
        const std::uint32_t pages = (count + 8191) / 8192;
        int k = 0;
        std::uint64_t done = 0;
        const auto put = [&](std::vector<std::uint8_t>& page, std::int16_t v) {
            page.push_back(static_cast<std::uint8_t>(v));
            page.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
        };
        for (std::uint32_t p = 0; p < pages; ++p) {
            // The last page may be shorter than 8192. For a count of 77824 there are 10 pages;
            // nine full ones take 73728 of the 78848 bytes in total, so the tenth has 5120.
            const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(8192, total - done));
            std::vector<std::uint8_t> page;
            if (p == 0) {
                page.assign(1024, 0);
                page[7] = 6;
                page[8] = 5;
                page[9] = 4;
                page[10] = 3;
                // The first frame stands in full after the 1024 header bytes and is the start that
                // the differences add to.
                put(page, sample(0, 0));
                put(page, sample(1, 0));
                Samples.push_back(sample(0, 0));
                Samples.push_back(sample(1, 0));
            } else if (p % 8 == 0) {
                // A restart page repeats the last frame already given, after four zero bytes. It
                // is not added to Samples, so a decoder that wrote it out would yield one frame
                // too many.
                page.assign(4, 0);
                put(page, sample(0, k));
                put(page, sample(1, k));
            }
            // Goes on while both bytes of a frame still fit.
            while (page.size() + 1 < size) {
                ++k;
                for (int c = 0; c < 2; ++c) {
                    // The cast keeps the low byte of the signed step: frame 1 holds 99 - 100 = -1
                    // as FF and -3 - 0 = -3 as FD.
                    page.push_back(static_cast<std::uint8_t>(sample(c, k) - sample(c, k - 1)));
                    Samples.push_back(sample(c, k));
                }
            }
            done += size;
            Pages.push_back(checked(page));
        }
    }
};

// Skips the file's 1024-byte header and returns the 16-bit little-endian values with the two
// channels in turn. A file that cannot be opened gives an empty vector, and an odd byte at the end
// is ignored.
std::vector<std::int16_t> ecgFrames(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> out;
    for (std::size_t i = 1024; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<std::int16_t>(
            static_cast<std::uint8_t>(bytes[i]) | static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    return out;
}

} // namespace

// The recorder hands out its pages in turn ('N' the next, 0 the same again); `failing` pages answer
// with a broken check word.
struct LgcDownloadFixture : LgcFixture
{
    // The process id keeps test processes that run at the same time out of each other's directory,
    // which the destructor deletes whole.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("lgc_" + std::to_string(::getpid()));
    std::set<std::uint32_t> failing;

    LgcDownloadFixture() { std::filesystem::create_directories(dir); }
    ~LgcDownloadFixture() override { std::filesystem::remove_all(dir); }

    // The callback holds memory by reference, so memory must live until the download is over. Its
    // position lives in the lambda's own captures, which is why the lambda is mutable.
    void serve(const Variant1Memory& memory)
    {
        recorder.RecordedBytes = memory.Count;
        recorder.Blocks = [this, &memory, next = std::size_t { 0 }, current = std::size_t { 0 }, headers = -1](
                              std::uint8_t request) mutable {
            // A new memory header request starts the pages from the first again; -1 makes the
            // first call do so too.
            if (headers != recorder.HeaderRequests) {
                headers = recorder.HeaderRequests;
                next = 0;
            }
            if (request == 'N')
                current = next++;
            // Past the last page the answer is empty. The test of a cut recording relies on this
            // for the page that does not come.
            if (current >= memory.Pages.size())
                return std::vector<std::uint8_t> {};
            auto page = memory.Pages[current];
            // The damage is done to a copy at each request, so a listed page fails on its repeats
            // as well.
            if (failing.count(static_cast<std::uint32_t>(current)))
                page.back() ^= 0x5A;
            return page;
        };
    }
};

TEST_F(LgcDownloadFixture, Variant1PagesBecomeTheEcgFrames)
{
    ASSERT_TRUE(open(7, 1));
    const Variant1Memory memory(9 * 8192 + 4096); // a restart page and a short last page
    serve(memory);
    const std::string path = (dir / "study.ecg").string();
    driver.LoadData(path.c_str(), nullptr);
    EXPECT_EQ(driver.LastError, DvxOk);
    // Page 8 is the restart page and page 9 the short one. The whole-vector comparison would catch
    // a doubled restart frame or a lost tail.
    EXPECT_EQ(ecgFrames(path), memory.Samples);
}

// A page failing all its tries in the middle of the recording ends the download with -2; the
// frames before it stay in the file.
TEST_F(LgcDownloadFixture, APageFailingInTheMiddleKeepsTheFramesSoFar)
{
    ASSERT_TRUE(open(7, 1));
    const Variant1Memory memory(3 * 8192);
    serve(memory);
    failing = { 1 };
    const std::string path = (dir / "study.ecg").string();
    driver.LoadData(path.c_str(), nullptr);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    const auto frames = ecgFrames(path);
    // Page 0 has 1024 header bytes and a 4-byte first frame, then (8192 - 1028) / 2 = 3582
    // difference pairs: 3583 frames, or 7166 values.
    const std::size_t firstPage = 2 * (1 + (8192 - 1028) / 2);
    ASSERT_EQ(frames.size(), firstPage);
    EXPECT_TRUE(std::equal(frames.begin(), frames.end(), memory.Samples.begin()));
}

// A cut recording ends quietly at a page that does not come.
TEST_F(LgcDownloadFixture, APageFailingAtTheEndOfACutRecordingEndsWithoutError)
{
    ASSERT_TRUE(open(7, 1));
    Variant1Memory memory(3 * 8192);
    // Changed after the pages were built: the driver expects 5274 pages from the cut count, but
    // the memory has three, so the fourth request gets nothing.
    memory.Count = 50000000; // above 24 hours: cut
    serve(memory);
    const std::string path = (dir / "study.ecg").string();
    driver.LoadData(path.c_str(), nullptr);
    EXPECT_TRUE(driver.Cut());
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(ecgFrames(path).size(), memory.Samples.size());
}

namespace {

// Variant 2's memory: the header page, then each channel as its own bit stream of 32-sample groups
// (3-bit width code, 8 low and 2 high bits of the start, 31 differences), in 8192-byte buffers.
struct Variant2Memory
{
    std::vector<std::uint8_t> Header;
    std::vector<std::vector<std::uint8_t>> Buffers[2];
    std::vector<std::int16_t> Samples;
    std::uint32_t Count = 0;

    // Both signals fit the 10-bit start value. Channel 1 runs from 500 to 536 and falls by 36 at
    // the wrap; channel 2 moves between 300 and 332 in steps of 1.
    static int sample(int channel, int k) { return channel == 0 ? 500 + (k % 37) : 300 + std::abs(k % 64 - 32); }

    explicit Variant2Memory(std::uint32_t count)
        : Header(headerPage(3))
        , Count(count)
    {
        const std::uint32_t pages = count / 4096 + 1 + (count % 4096 ? 1 : 0);
        const std::uint64_t total = 2 * std::uint64_t { count } + 1024;
        std::uint64_t frames = 0;
        std::uint64_t done = 1024;
        for (std::uint32_t p = 1; p < pages; ++p) {
            const std::uint64_t size = std::min<std::uint64_t>(8192, total - done);
            // A page takes 8192 bytes of the total and gives a quarter as many frames. A count of
            // 0x12345 leaves 149130 bytes after the header: 18 pages of 2048 frames and one of
            // 418, thus 37282 frames.
            frames += size / 4;
            done += size;
        }
        for (int c = 0; c < 2; ++c) {
            std::vector<std::uint8_t> bits;
            const auto put = [&bits](int value, int n) {
                // Highest bit first. The packing into bytes below fills each one from bit 7 down
                // and must keep the same order.
                for (int i = n - 1; i >= 0; --i)
                    bits.push_back(static_cast<std::uint8_t>(value >> i & 1));
            };
            // Whole groups past the end keep the stream aligned.
            for (std::uint64_t k = 0; k < frames + 32; k += 32) {
                const int width = 7; // differences up to ±63
                // The code is the width less one, so 7 is written as the bits 110.
                put(width - 1, 3);
                const int start = sample(c, static_cast<int>(k));
                // The start is split with its low byte first: 500 is 0x1F4, written as F4 and then
                // 01.
                put(start & 0xFF, 8);
                put(start >> 8, 2);
                for (int j = 1; j < 32; ++j)
                    put((sample(c, static_cast<int>(k) + j) - sample(c, static_cast<int>(k) + j - 1)) & 0x7F, width);
            }
            std::vector<std::uint8_t> bytes((bits.size() + 7) / 8, 0);
            for (std::size_t i = 0; i < bits.size(); ++i)
                bytes[i / 8] |= static_cast<std::uint8_t>(bits[i] << (7 - i % 8));
            // Zeros fill the last buffer up to 8192 bytes, because each buffer is cut to that size
            // before its CRC word is added.
            bytes.resize((bytes.size() + 8191) / 8192 * 8192, 0);
            for (std::size_t at = 0; at < bytes.size(); at += 8192)
                Buffers[c].push_back(
                    checked({ bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 8192 }));
        }
        // Only the announced frames are expected; the groups written past the end for alignment
        // must not reach the file.
        for (std::uint64_t k = 0; k < frames; ++k)
            for (int c = 0; c < 2; ++c)
                Samples.push_back(static_cast<std::int16_t>(sample(c, static_cast<int>(k))));
    }
};

} // namespace

struct LgcStreamFixture : LgcDownloadFixture
{
    std::set<std::pair<int, std::size_t>> failingBuffers; // stream, buffer index

    void serve2(const Variant2Memory& memory)
    {
        recorder.RecordedBytes = memory.Count;
        recorder.Blocks = [this, &memory, headers = -1, next = std::array<std::size_t, 2> {}, headerDone = false,
                              last = std::vector<std::uint8_t> {}](std::uint8_t request) mutable {
            if (headers != recorder.HeaderRequests) {
                headers = recorder.HeaderRequests;
                next = {};
                headerDone = false;
            }
            // The first 'N' after a memory header request gets the header page. From then on 'N'
            // moves stream 0 forward and 'J' stream 1, each with its own index.
            if (request == 'N' && !headerDone) {
                headerDone = true;
                last = memory.Header;
            } else if (request == 'N' || request == 'J') {
                const int c = request == 'N' ? 0 : 1;
                const std::size_t i = next[c]++;
                last = i < memory.Buffers[c].size() ? memory.Buffers[c][i] : std::vector<std::uint8_t> {};
                // back() must not be called on an empty buffer, which is what a stream past its
                // end returns. The damaged copy stays in last, so asking again brings the same bad
                // buffer.
                if (failingBuffers.count({ c, i }) && !last.empty())
                    last.back() ^= 0x5A;
            }
            return last;
        };
    }
};

// 0x12345 bytes: 36 pages of 2048 frames; a group is 230 bits, so groups straddle the 8192-byte
// buffers and the decoder's state runs on from page to page and buffer to buffer.
TEST_F(LgcStreamFixture, Variant2StreamsDecodeAcrossPagesAndBuffers)
{
    ASSERT_TRUE(open(7, 2));
    const Variant2Memory memory(0x12345);
    serve2(memory);
    const std::string path = (dir / "study.ecg").string();
    driver.LoadData(path.c_str(), nullptr);
    EXPECT_EQ(driver.LastError, DvxOk);
    // Makes sure the data does cross a buffer border; otherwise the test could pass without trying
    // it.
    EXPECT_GE(memory.Buffers[0].size(), 2u);
    {
        const auto got = ecgFrames(path);
        // The sizes must match first, since std::mismatch with three iterators reads as far into
        // Samples as got is long.
        ASSERT_EQ(got.size(), memory.Samples.size());
        const auto diff = std::mismatch(got.begin(), got.end(), memory.Samples.begin());
        EXPECT_TRUE(diff.first == got.end()) << "first difference at value " << (diff.first - got.begin());
    }
}

// A failed buffer: '3' to the recorder, its page as frames of 511, nothing after it, and -2.
TEST_F(LgcStreamFixture, AFailedBufferLeavesTheFramesSoFarAndAnError)
{
    ASSERT_TRUE(open(7, 2));
    const Variant2Memory memory(0x12345);
    serve2(memory);
    // Stream 1, buffer 1. A buffer holds 65536 bits, or 284 groups of 230 and part of one more, so
    // this one is first needed after about 9100 frames, in the fifth page.
    failingBuffers = { { 1, 1 } };
    const std::string path = (dir / "study.ecg").string();
    driver.LoadData(path.c_str(), nullptr);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    const auto frames = ecgFrames(path);
    ASSERT_FALSE(frames.empty());
    ASSERT_EQ(frames.size() % 4096, 0u); // whole pages of 2048 frames
    // A page is 2048 frames of two values, 4096 in all. The last page written is the filler, so it
    // is left out of the comparison with the real samples.
    const std::size_t goodPages = frames.size() / 4096 - 1;
    EXPECT_TRUE(
        std::equal(frames.begin(), frames.begin() + static_cast<long>(goodPages * 4096), memory.Samples.begin()));
    EXPECT_TRUE(std::all_of(frames.end() - 4096, frames.end(), [](std::int16_t v) { return v == 511; }));
}

// Open tries the listed FTDI adapters, then every listed serial port.
TEST(LgcOpen, AdaptersComeFirstThenPorts)
{
    TOpenSearchBench<TLgcRecorder> bench("/dev/ttyS1");
    // The bench was given the path of the second listed port, so the search has to go on past
    // ttyS0 to reach the recorder there.
    bench.serial.Listed = { { "ttyS0", "", 0, "" }, { "ttyS1", "", 0, "" } };
    bench.onFtdi.Identity = { 0, 5, 1, 0, 0, 0, 0, 0 };
    bench.onPort.Identity = { 0, 6, 2, 0, 0, 0, 0, 0 };

    TLgcDriver driver;
    bench.usb.Ftdi = { BulkLocation };
    ASSERT_TRUE(driver.Open());
    EXPECT_EQ(driver.LinkKind, LinkUsb);
    TdvxDeviceInfo info {};
    driver.GetDeviceInfo(&info);
    EXPECT_STREQ(info.SerialNumber, "5");
    driver.Close();

    // The same driver object is opened again after Close. With no adapter listed, the serial
    // number changes from 5 to 6, which shows which recorder answered.
    bench.usb.Ftdi.clear();
    ASSERT_TRUE(driver.Open());
    EXPECT_NE(driver.LinkKind, LinkUsb);
    driver.GetDeviceInfo(&info);
    EXPECT_STREQ(info.SerialNumber, "6");
    driver.Close();

    // With neither adapters nor ports left to try, Open must fail with DvxNoDevice.
    bench.serial.Listed.clear();
    EXPECT_FALSE(driver.Open());
    EXPECT_EQ(driver.LastError, DvxNoDevice);
}
