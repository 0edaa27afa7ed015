/*
 * Drives libpackora.so through function pointers looked up at run time and checks its result codes
 * and the files it writes. Archives come from two sources: the library's own create call, for
 * round trips, and a byte-by-byte ZIP writer whose headers can disagree with their data, for
 * archives an ordinary packer would not make. The fixture opens the library for each test, works
 * in a scratch folder and resets one global progress log, which the callback fills and also
 * consults to decide when to cancel. Failed packing and extraction are judged by folder listings
 * as well as by the result code, so leftovers make a test fail.
 */
#include "outside/packora/packora.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "core/dynlib.h"
#include "support/scratchfolder.h"

namespace fs = std::filesystem;

namespace {

// The library as the program loads it: from the program's library folder, by absolute path.
struct Packora
{
    // The pointers below lead into this library, so they can be called only while it stays loaded;
    // keeping both in one object ties their lifetimes together.
    core::DynLib lib;
    TCreateZip create = nullptr;
    TEnumerateZipItems enumerate = nullptr;
    TExtractZip extract = nullptr;
    TExtractZipItems extractItems = nullptr;
    TZipItemHead itemHead = nullptr;

    Packora()
    {
        // On failure every pointer stays null, and SetUp turns that into a readable test failure
        // instead of a call through null.
        if (!lib.Open(core::ProgramLibraryFolder() + "/libpackora.so"))
            return;
        create = lib.Function<TCreateZip>("_CreateZip");
        enumerate = lib.Function<TEnumerateZipItems>("_EnumerateZipItems");
        extract = lib.Function<TExtractZip>("_ExtractZip");
        extractItems = lib.Function<TExtractZipItems>("_ExtractZipItems");
        itemHead = lib.Function<TZipItemHead>("_ZipItemHead");
    }
};

// Starts from an all-zero structure, so fields not named here are zero. The tests pass 6 when
// packing and 7 when extracting, and expect the same number back as the progress routine's
// context.
TPackoraParameters Parameters(
    std::uint32_t operation, std::uint32_t compression = 0, TPackoraProgress progress = nullptr)
{
    TPackoraParameters p {};
    // The library checks this field: a copy with Size 8 is answered with PackoraBadArguments
    // further down.
    p.Size = PackoraParametersSize;
    p.Progress = progress;
    p.Operation = operation;
    p.Compression = compression;
    return p;
}

// Quotes an item only if it holds a space, a quote or a semicolon, since a bare semicolon would
// end the item. Quotes inside are doubled: q"x;y becomes "q""x;y", while plain.ecg stays as it is.
std::string Quoted(const std::string& item)
{
    if (item.find_first_of(" \";") == std::string::npos)
        return item;
    std::string out = "\"";
    for (char c : item) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

// Builds the semicolon-separated list the library parses. The separator is left out while the text
// is still empty, so the first item must not be an empty string.
std::string ListText(const std::vector<std::string>& files)
{
    std::string text;
    for (const auto& f : files)
        text += (text.empty() ? "" : ";") + Quoted(f);
    return text;
}

// The same size and seed give the same bytes on every run, so a test can call this again to get
// the expected content instead of keeping a copy. Different seeds make mixed-up files show.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> v(size);
    // Unsigned arithmetic wraps modulo 2^32 by definition, here and in the loop, so the sequence
    // does not depend on the platform.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after very few
        // steps; the lowest one merely alternates.
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return v;
}

// The CRC-32 that ZIP headers carry, computed bit by bit without a table. Empty data gives 0, as
// the final inversion undoes the initial all-ones value.
std::uint32_t Crc32(const std::vector<std::uint8_t>& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (auto b : data) {
        crc ^= b;
        // The subtraction makes a mask: all ones if the lowest bit is set, zero otherwise. The
        // polynomial is thus applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// One item of a hand-made stored (uncompressed) archive; every field can lie.
struct RawItem
{
    std::string name;
    std::vector<std::uint8_t> data;
    std::uint32_t mode = S_IFREG | 0644; // Unix type and permissions
    // Any negative value selects the real size, so 0 is a genuine claim of zero bytes. The type is
    // 64-bit so that claims near 2^32 stay positive.
    std::int64_t declaredSize = -1; // -1: the data's size
    bool badCrc = false;
};

// Writes each local header with its data straight to the output and gathers the central directory
// in a second buffer, because the directory must follow all items and needs their offsets. Sizes
// and CRC go into both headers alike, so a false value is consistent and a reader cannot detect it
// by comparing the two.
std::vector<std::uint8_t> RawZip(const std::vector<RawItem>& items)
{
    std::vector<std::uint8_t> out;
    core::ByteWriter w(out);
    std::vector<std::uint8_t> central;
    core::ByteWriter c(central);
    for (const auto& item : items) {
        // Must be taken before the local header is written. With a.ecg empty and first, its offset
        // is 0 and the next item's is 35: a 30-byte header plus five name bytes.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t size = item.declaredSize < 0 ? static_cast<std::uint32_t>(item.data.size())
                                                         : static_cast<std::uint32_t>(item.declaredSize);
        // Computed over the real data even when the declared size is false, so a wrong size and a
        // wrong CRC can be tested separately. Flipping one bit is enough to make the CRC wrong.
        const std::uint32_t crc = Crc32(item.data) ^ (item.badCrc ? 1u : 0u);
        w.u32(0x04034b50);
        w.u16(20);
        // Flag bit 11 marks the name as UTF-8, which the Cyrillic names in these tests need.
        w.u16(0x0800);
        // Method 0 means stored, which is why the same size is written below as both packed and
        // unpacked size.
        w.u16(0);
        w.u16(0);
        // The DOS date 1 January 1980, the earliest the format can express; a zero here would mean
        // month 0 and day 0.
        w.u16(0x21);
        w.u32(crc);
        w.u32(size);
        w.u32(size);
        w.u16(static_cast<std::uint16_t>(item.name.size()));
        w.u16(0);
        w.bytes({ reinterpret_cast<const std::uint8_t*>(item.name.data()), item.name.size() });
        // All the data is written whatever size was declared: an item declaring 10 bytes of 1000
        // is followed by 990 bytes its header does not account for.
        w.bytes(item.data);
        c.u32(0x02014b50);
        // The high byte 3 names Unix as the creating system. Only then do the upper 16 bits of the
        // external attributes, filled from mode below, mean a Unix file type such as a symbolic
        // link.
        c.u16((3 << 8) | 20);
        c.u16(20);
        c.u16(0x0800);
        c.u16(0);
        c.u16(0);
        c.u16(0x21);
        c.u32(crc);
        c.u32(size);
        c.u32(size);
        c.u16(static_cast<std::uint16_t>(item.name.size()));
        c.u16(0);
        c.u16(0);
        c.u16(0);
        c.u16(0);
        c.u32(item.mode << 16);
        c.u32(offset);
        c.bytes({ reinterpret_cast<const std::uint8_t*>(item.name.data()), item.name.size() });
    }
    // Taken before the directory is appended, so it is the position where the directory starts.
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    w.bytes(central);
    w.u32(0x06054b50);
    w.u16(0);
    w.u16(0);
    // The count appears twice, for this disk and for the whole archive. The field has 16 bits, so
    // a hand-made archive must stay below 65535 items.
    w.u16(static_cast<std::uint16_t>(items.size()));
    w.u16(static_cast<std::uint16_t>(items.size()));
    w.u32(static_cast<std::uint32_t>(central.size()));
    w.u32(centralOffset);
    w.u16(0);
    return out;
}

// Sorted because directory iteration has no defined order. The comparison goes by bytes, so
// Cyrillic names in UTF-8 come after Latin ones. Subfolders are listed by name but not entered.
std::vector<std::string> Listing(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Progress routines of the tests: they record what they see and cancel after a number of calls.
struct ProgressLog
{
    int calls = 0;
    int cancelAt = -1; // the call (0-based) that answers cancel
    std::intptr_t lastContext = -1;
    std::int64_t lastTotal = -1;
};
// Global because the progress routine is a plain function and cannot capture a test's variables.
// Its call count keeps growing until the log is reset, so a test that cancels more than once
// resets it before each run.
ProgressLog g_log;

std::uint32_t Recording(std::int64_t total, std::int64_t, std::int64_t, std::int64_t, std::uint32_t, std::uint32_t,
    const void*, const void*, void* context)
{
    g_log.lastContext = reinterpret_cast<std::intptr_t>(context);
    g_log.lastTotal = total;
    // The count is compared before it is increased, so cancelAt 0 cancels on the very first call,
    // and the default -1 matches no call. Nonzero asks the library to stop.
    return g_log.calls++ == g_log.cancelAt ? 1 : 0;
}

class PackoraTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test calls a null
        // pointer. The other two functions are checked in the tests that use them.
        ASSERT_NE(zip.create, nullptr) << "libpackora.so missing from " << core::ProgramLibraryFolder();
        ASSERT_NE(zip.enumerate, nullptr);
        ASSERT_NE(zip.extract, nullptr);
        g_log = ProgressLog {};
    }

    std::string makeDir(const std::string& name)
    {
        fs::create_directories(path(name));
        return path(name);
    }

    // Asks for index 0, 1, 2 and so on until the library answers false, and returns the names in
    // archive order. An item whose name does not fit the buffer still counts, as an empty string.
    std::vector<std::string> names(const std::string& archive)
    {
        std::vector<std::string> out;
        std::array<char, PackoraNameBufferSize> buffer {};
        for (std::int32_t i = 0; zip.enumerate(archive.c_str(), i, buffer.data()); ++i)
            out.emplace_back(buffer.data());
        return out;
    }

    Packora zip;
};

TEST_F(PackoraTest, PacksEachFileUnderItsBaseNameAndExtractsTheSameBytes)
{
    makeDir("a b");
    makeDir("q\"x;y");
    makeDir("plain");
    // Covers a file large enough to be worth compressing, an empty one and a tiny one. Their sizes
    // add up to the 300007 expected as the progress total.
    const std::vector<std::vector<std::uint8_t>> contents { Pattern(300000, 1), {}, Pattern(7, 3) };
    const std::vector<std::string> files { writeFile("a b/study one.rsh", contents[0]),
        writeFile("q\"x;y/Пациент.ecg", contents[1]), writeFile("plain/x.reo", contents[2]) };
    // Level 42 lies outside the usual 0 to 9 and must still produce a good archive. The archive
    // path is the same each time, so the later rounds also replace an existing file.
    for (std::uint32_t level : { 0u, 6u, 42u }) {
        SCOPED_TRACE(level);
        const std::string archive = path("out.zip");
        const auto p = Parameters(6, level, Recording);
        ASSERT_EQ(zip.create(archive.c_str(), ListText(files).c_str(), &p), PackoraOk);
        EXPECT_EQ(g_log.lastContext, 6);
        EXPECT_EQ(g_log.lastTotal, 300007);
        EXPECT_EQ(names(archive), (std::vector<std::string> { "study one.rsh", "Пациент.ecg", "x.reo" }));

        const std::string target = makeDir("unpacked" + std::to_string(level));
        const auto u = Parameters(7);
        ASSERT_EQ(zip.extract(archive.c_str(), target.c_str(), &u), PackoraOk);
        EXPECT_EQ(Listing(target), (std::vector<std::string> { "study one.rsh", "x.reo", "Пациент.ecg" }));
        EXPECT_EQ(readFile(target + "/study one.rsh"), contents[0]);
        EXPECT_EQ(readFile(target + "/Пациент.ecg"), contents[1]);
        EXPECT_EQ(readFile(target + "/x.reo"), contents[2]);
    }
}

TEST_F(PackoraTest, RefusedListsLeaveAnExistingArchiveUntouched)
{
    makeDir("one");
    makeDir("two");
    const std::string a = writeFile("one/s.ecg", Pattern(10, 1));
    const std::string b = writeFile("two/s.ecg", Pattern(10, 2));
    // Not a real archive, just recognisable bytes: any write to the file would show in the
    // comparison after each refused call.
    const std::string archive = writeFile("keep.zip", Pattern(50, 9));
    const struct
    {
        std::string list;
        std::int32_t result;
    } cases[] {
        { a + ";" + b, PackoraBadSource }, // two files, one name in the archive
        { a + ";" + path("missing.ecg"), PackoraBadSource },
        { a + ";" + path("one"), PackoraBadSource }, // a folder
        { "\"" + a, PackoraBadArguments }, // unclosed quote
        { "\"" + a + "\"x", PackoraBadArguments },
        { ";;", PackoraBadArguments },
    };
    const auto p = Parameters(6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(zip.create(archive.c_str(), c.list.c_str(), &p), c.result);
        EXPECT_EQ(readFile(archive), Pattern(50, 9));
    }
    auto small = p;
    small.Size = 8;
    EXPECT_EQ(zip.create(archive.c_str(), a.c_str(), &small), PackoraBadArguments);
    EXPECT_EQ(zip.create(archive.c_str(), a.c_str(), nullptr), PackoraBadArguments);
    // Also proves that no temporary file stays beside the archive after a refusal.
    EXPECT_EQ(Listing(m_dir), (std::vector<std::string> { "keep.zip", "one", "two" }));
}

TEST_F(PackoraTest, CancelWritesNoArchiveAndLeavesNothingBehind)
{
    // Four MiB, so that packing reports progress at least twice; otherwise cancelling on the
    // second call would never happen.
    const std::string file = writeFile("big.ecg", Pattern(4 << 20, 4));
    for (int cancelAt : { 0, 1 }) {
        SCOPED_TRACE(cancelAt);
        g_log = ProgressLog {};
        g_log.cancelAt = cancelAt;
        const auto p = Parameters(6, 1, Recording);
        EXPECT_EQ(zip.create(path("out.zip").c_str(), file.c_str(), &p), PackoraCancelled);
        EXPECT_EQ(Listing(m_dir), (std::vector<std::string> { "big.ecg" }));
    }

    const auto p = Parameters(6);
    ASSERT_EQ(zip.create(path("out.zip").c_str(), file.c_str(), &p), PackoraOk);
    const std::string target = makeDir("target");
    for (int cancelAt : { 0, 2 }) {
        SCOPED_TRACE(cancelAt);
        g_log = ProgressLog {};
        g_log.cancelAt = cancelAt;
        const auto u = Parameters(7, 0, Recording);
        EXPECT_EQ(zip.extract(path("out.zip").c_str(), target.c_str(), &u), PackoraCancelled);
        EXPECT_EQ(g_log.lastContext, 7);
        EXPECT_TRUE(Listing(target).empty());
    }
}

TEST_F(PackoraTest, HostileItemsAreRefusedBeforeAnythingIsWritten)
{
    const auto data = Pattern(100, 5);
    // Placed ahead of each bad item: an extractor that wrote items as it checked them would leave
    // good.rsh behind, and the empty target rules that out.
    const RawItem good { "good.rsh", data };
    const std::vector<RawItem> hostile {
        { "../escape.ecg", data }, { "/tmp/packora-absolute.ecg", data }, { "sub/inner.ecg", data }, { "..", data },
        { ".", data }, { "sub/", {}, S_IFDIR | 0755 }, { "C:escape.ecg", data }, { "dir\\escape.ecg", data },
        { "line\nbreak.ecg", data }, { "", data }, { "link.ecg", { '/', 'e', 't', 'c' }, S_IFLNK | 0777 },
        { "good.rsh", data }, // the same name twice
    };
    // The target sits one level down so that "../escape.ecg" would land in box, where the listing
    // below would reveal it.
    const std::string target = makeDir("box/target");
    const auto u = Parameters(7);
    for (const auto& item : hostile) {
        SCOPED_TRACE(item.name);
        const std::string archive = writeFile("hostile.zip", RawZip({ good, item }));
        EXPECT_NE(zip.extract(archive.c_str(), target.c_str(), &u), PackoraOk);
        EXPECT_TRUE(Listing(target).empty());
        EXPECT_EQ(Listing(path("box")), (std::vector<std::string> { "target" }));
        // An absolute name would end up outside the scratch folder, where no listing looks, so
        // that path is checked by itself.
        EXPECT_FALSE(fs::exists("/tmp/packora-absolute.ecg"));
    }
}

// Only the listed items are checked and written; one that is missing, or declares more than the
// limit, writes nothing at all.
TEST_F(PackoraTest, ListedItemsAloneAreExtractedWithinTheLimit)
{
    ASSERT_NE(zip.extractItems, nullptr);
    const RawItem rsh { "Петров И.rsh", Pattern(100, 1) };
    const RawItem ecg { "Петров И.ecg", Pattern(1000, 2) };
    const RawItem sound { "other.wav", Pattern(10, 3) };
    // Extracting the whole archive would be refused because of this item. Since it is not listed,
    // the call below must succeed regardless.
    const RawItem hostile { "../escape.ecg", Pattern(10, 4) };
    const std::string archive = writeFile("items.zip", RawZip({ rsh, ecg, sound, hostile }));
    const std::string target = makeDir("target");
    const auto u = Parameters(7);
    const std::string both = ListText({ rsh.name, ecg.name });
    // The limit is inclusive and applies to each item by itself: the larger item declares exactly
    // 1000 bytes, and the two together 1100, yet the call succeeds. With 999 it fails.
    EXPECT_EQ(zip.extractItems(archive.c_str(), target.c_str(), both.c_str(), 1000, &u), PackoraOk);
    EXPECT_EQ(Listing(target), (std::vector<std::string> { ecg.name, rsh.name }));
    EXPECT_EQ(readFile(target + "/" + ecg.name), ecg.data);

    struct Case
    {
        std::string List;
        std::int64_t Limit;
        std::int32_t Result;
    };
    const Case cases[] = {
        { both, 999, PackoraTooLarge }, // the signal declares 1000 bytes
        { ListText({ rsh.name, "missing.ecg" }), 1000, PackoraBadSource },
        { ListText({ rsh.name, rsh.name }), 1000, PackoraBadArguments },
        { "", 1000, PackoraBadArguments },
        { both, -1, PackoraBadArguments },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.List + " / " + std::to_string(c.Limit));
        // The same folder serves every case; it already exists from the second one on, and each
        // case must leave it empty for the next.
        const std::string fresh = makeDir("fresh");
        EXPECT_EQ(zip.extractItems(archive.c_str(), fresh.c_str(), c.List.c_str(), c.Limit, &u), c.Result);
        EXPECT_TRUE(Listing(fresh).empty());
    }
}

// An item's head and the sizes it declares are had without extracting it: a large deflated item
// costs its first bytes only, and nothing is written.
TEST_F(PackoraTest, AnItemsHeadAndDeclaredSizesComeWithoutExtractingIt)
{
    ASSERT_NE(zip.itemHead, nullptr);
    makeDir("src");
    const std::vector<std::uint8_t> signal = Pattern(5000, 7);
    std::vector<std::uint8_t> zeros(8 << 20, 0);
    // Sixteen recognisable bytes in front let the test verify the head, while the remaining zeros
    // keep the item extremely compressible.
    std::copy(signal.begin(), signal.begin() + 16, zeros.begin());
    const std::string archive = path("heads.zip");
    const auto p = Parameters(6, 9);
    const std::string list = ListText({ writeFile("src/Петров.ecg", signal), writeFile("src/zeros.wav", zeros) });
    ASSERT_EQ(zip.create(archive.c_str(), list.c_str(), &p), PackoraOk);
    // With the sources gone, the bytes returned below can come only from the archive, and the
    // listing taken next holds nothing but lasting files.
    fs::remove_all(path("src"));
    const auto before = Listing(path(""));

    std::vector<std::uint8_t> head(1024);
    std::int32_t got = -1;
    std::int64_t size = -1, packed = -1;
    ASSERT_EQ(zip.itemHead(archive.c_str(), "Петров.ecg", head.data(), 1024, &got, &size, &packed), PackoraOk);
    EXPECT_EQ(got, 1024);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), signal.begin()));
    EXPECT_EQ(size, 5000);
    EXPECT_GT(packed, 0);

    ASSERT_EQ(zip.itemHead(archive.c_str(), "zeros.wav", head.data(), 16, &got, &size, &packed), PackoraOk);
    EXPECT_EQ(got, 16);
    EXPECT_TRUE(std::equal(head.begin(), head.begin() + 16, signal.begin()));
    EXPECT_EQ(size, 8 << 20);
    // For 8388608 bytes the bound is 83886, which shows that the packed size is reported and not
    // the unpacked one again.
    EXPECT_LT(packed, size / 100);

    EXPECT_EQ(zip.itemHead(archive.c_str(), "missing.ecg", head.data(), 16, &got, &size, &packed), PackoraBadSource);
    EXPECT_EQ(
        zip.itemHead(path("none.zip").c_str(), "zeros.wav", head.data(), 16, &got, &size, &packed), PackoraBadSource);
    EXPECT_EQ(zip.itemHead(archive.c_str(), "zeros.wav", head.data(), -1, &got, &size, &packed), PackoraBadArguments);
    EXPECT_EQ(zip.itemHead(archive.c_str(), "zeros.wav", nullptr, 16, &got, &size, &packed), PackoraBadArguments);
    EXPECT_EQ(Listing(path("")), before);
}

TEST_F(PackoraTest, DamagedOrLyingItemsLeaveNothingBehind)
{
    const auto data = Pattern(1000, 6);
    const RawItem good { "good.rsh", Pattern(10, 1) };
    RawItem badCrc { "s.ecg", data };
    badCrc.badCrc = true;
    RawItem shorter { "s.ecg", data }; // declares fewer bytes than its data
    shorter.declaredSize = 10;
    RawItem huge { "s.ecg", data }; // declares far more than there is
    // This is 4294967280, positive in 64 bits, so RawZip takes it as a claim. It stays below
    // 0xFFFFFFFF, the value that would announce ZIP64 fields.
    huge.declaredSize = 0xFFFFFFF0;
    const std::string target = makeDir("target");
    const auto u = Parameters(7);
    for (const auto& item : { badCrc, shorter, huge }) {
        SCOPED_TRACE(item.declaredSize);
        const std::string archive = writeFile("damaged.zip", RawZip({ good, item }));
        EXPECT_NE(zip.extract(archive.c_str(), target.c_str(), &u), PackoraOk);
        EXPECT_TRUE(Listing(target).empty());
    }
    // A truncated archive and bytes that are no archive at all.
    auto whole = RawZip({ good, RawItem { "s.ecg", data } });
    // The archive has 1210 bytes. Cutting 30 removes the 22-byte end record and the last 8 bytes
    // of the directory; half, 605, ends inside the second item's data; 0 leaves an empty file.
    for (std::size_t cut : { whole.size() - 30, whole.size() / 2, std::size_t { 0 } }) {
        const std::string archive = writeFile("cut.zip", { whole.data(), cut });
        EXPECT_NE(zip.extract(archive.c_str(), target.c_str(), &u), PackoraOk);
        std::array<char, PackoraNameBufferSize> buffer {};
        EXPECT_FALSE(zip.enumerate(archive.c_str(), 0, buffer.data()));
        EXPECT_TRUE(Listing(target).empty());
    }
}

TEST_F(PackoraTest, ExtractionReplacesALinkInsteadOfWritingThroughIt)
{
    const std::string outside = writeFile("outside.ecg", Pattern(20, 7));
    const std::string target = makeDir("target");
    // The link bears the name of the item to extract, and its target differs from that item in
    // length and content, so a write through the link would change outside.ecg.
    fs::create_symlink(outside, target + "/s.ecg");
    const std::string archive = writeFile("a.zip", RawZip({ { "s.ecg", Pattern(30, 8) } }));
    const auto u = Parameters(7);
    ASSERT_EQ(zip.extract(archive.c_str(), target.c_str(), &u), PackoraOk);
    EXPECT_FALSE(fs::is_symlink(target + "/s.ecg"));
    EXPECT_EQ(readFile(target + "/s.ecg"), Pattern(30, 8));
    EXPECT_EQ(readFile(outside), Pattern(20, 7));
}

TEST_F(PackoraTest, EnumerationReportsNamesAsStoredAndStopsAtTheEnd)
{
    // As long as the whole buffer, so there is no room for the terminating zero. The library must
    // then report an empty name but still answer true, otherwise names() would return two entries.
    const std::string longName(PackoraNameBufferSize, 'n');
    const std::string archive = writeFile("e.zip", RawZip({ { "a.ad", {} }, { "../b.rsh", {} }, { longName, {} } }));
    std::array<char, PackoraNameBufferSize> buffer {};
    EXPECT_EQ(names(archive), (std::vector<std::string> { "a.ad", "../b.rsh", "" }));
    EXPECT_FALSE(zip.enumerate(archive.c_str(), -1, buffer.data()));
    // Index 3 is the first one past the three items.
    EXPECT_FALSE(zip.enumerate(archive.c_str(), 3, buffer.data()));
    EXPECT_FALSE(zip.enumerate(path("missing.zip").c_str(), 0, buffer.data()));
    EXPECT_FALSE(zip.enumerate(archive.c_str(), 0, nullptr));
}

// Listing from index 0 reads the archive as it is now, also one rewritten in place under its name
// with the same size at once; the later indexes take what index 0 read, so that a large archive is
// read once, not once for each item (thousands of items took minutes).
TEST_F(PackoraTest, ListingFromTheFirstItemReadsTheArchiveAsItIsNow)
{
    const std::string archive = writeFile("r.zip", RawZip({ { "a.ecg", {} }, { "a.rsh", {} } }));
    EXPECT_EQ(names(archive), (std::vector<std::string> { "a.ecg", "a.rsh" }));
    // Both versions have 194 bytes, as only one letter of each name differs, and they are written
    // in quick succession. Neither the size nor a coarse file time would tell them apart.
    writeFile("r.zip", RawZip({ { "b.ecg", {} }, { "b.rsh", {} } }));
    EXPECT_EQ(names(archive), (std::vector<std::string> { "b.ecg", "b.rsh" }));

    std::vector<RawItem> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back({ std::to_string(i) + ".txt", {} });
    const std::vector<std::string> listed = names(writeFile("many.zip", RawZip(many)));
    // The full count and the last name together show that the later indexes continue the same
    // listing in order, up to its end.
    ASSERT_EQ(listed.size(), 3000u);
    EXPECT_EQ(listed.back(), "2999.txt");
}

} // namespace
