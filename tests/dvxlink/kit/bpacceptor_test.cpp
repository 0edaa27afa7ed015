#include "dvxlink/kit/bpacceptor.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/kit/config.h"
#include "dvxlink/scratch.h"
#include "core/bytes.h"

using namespace DVX;

namespace {

// A later-generation recorder with blood pressure, BP signal at 63 Hz (no rate in its options).
TRecorderDesktop setUp()
{
    TRecorderDesktop d;
    d.Bytes[0] = 176; // hardware code
    d.Bytes[1] = 9; // firmware sub-version
    d.Bytes[5] = 0x21; // flags
    d.Bytes[10] = 0x34;
    d.Bytes[11] = 0x12;
    d.Bytes[12] = 0x78;
    d.Bytes[13] = 0x56;
    d.Bytes[154] = 0x01; // option set A
    d.Bytes[162 + 7] = 0x80; // option set B bit 63
    d.Bytes[112] = 0xAA; // study block: a study start follows
    d.Bytes[112 + 4] = 6; // day
    d.Bytes[112 + 5] = 3; // month
    d.Bytes[112 + 6] = 0xE8; // 2024
    d.Bytes[112 + 7] = 0x07;
    d.Bytes[256 + 8] = 42; // segment number
    return d;
}

formats::TStudyFilePrefix prefix()
{
    formats::TStudyFilePrefix p;
    p.SetMagic();
    return p;
}

std::array<std::uint8_t, BpResultSize> result(std::uint16_t word22, bool microphone = false)
{
    std::array<std::uint8_t, BpResultSize> r {};
    r[0] = 0x99; // replaced by the end offset
    r[4] = 0x77; // replaced by the kind when there is one
    r[12] = microphone ? 0x40 : 0;
    r[22] = static_cast<std::uint8_t>(word22);
    r[23] = static_cast<std::uint8_t>(word22 >> 8);
    r[835] = 0x5C;
    return r;
}

// The file as a reader walks it: result blocks up to the first unwritten one, each with the
// header offset just past its samples.
struct ReadBack
{
    std::vector<std::uint8_t> bytes;
    std::uint16_t count = 0;
    std::uint32_t firstSample = 0;
    std::vector<std::uint32_t> ends;

    explicit ReadBack(const std::filesystem::path& path)
        : bytes(ReadBytes(path))
    {
        core::ByteReader r(bytes);
        r.seek(1024 + 2, "signature");
        EXPECT_EQ(r.u16("signature"), 0x55AA);
        r.seek(1024 + 34, "count");
        count = r.u16("count");
        r.seek(1024 + 512, "first sample");
        firstSample = r.u32("first sample");
        for (std::size_t at = 2048;; at += 1024) {
            r.seek(at, "result");
            const auto end = r.i32("result");
            if (!r.ok() || end == 0 || end == -1)
                break;
            ends.push_back(static_cast<std::uint32_t>(end));
        }
    }

    // Sample record k of the samples starting at header offset `from`: its four words.
    std::array<std::uint16_t, 4> sample(std::uint32_t from, std::size_t k) const
    {
        core::ByteReader r(bytes);
        r.seek(1024 + from + 8 * k, "sample");
        return { r.u16("w0"), r.u16("w1"), r.u16("w2"), r.u16("w3") };
    }
};

class BpAcceptorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config().Reset();
        dir = ScratchFolder();
    }
    void TearDown() override { Config().Reset(); }

    std::filesystem::path dir;
};

} // namespace

TEST_F(BpAcceptorTest, EmptyFilesInBothForms)
{
    TBpAcceptor a;
    a.Begin(prefix(), setUp(), nullptr);
    ASSERT_TRUE(a.SaveToFile((dir / "s.ad").string(), true));
    ASSERT_TRUE(a.SaveToFile((dir / "s.bpx").string(), false));

    const ReadBack legacy(dir / "s.ad"), newer(dir / "s.bpx");
    ASSERT_EQ(legacy.bytes.size(), 1024u + 1024u + 1024u + 4098u);
    ASSERT_EQ(newer.bytes.size(), 1024u + 1024u + 4098u);
    EXPECT_EQ(legacy.firstSample, 2048u);
    EXPECT_EQ(newer.firstSample, 1024u);
    EXPECT_EQ(legacy.count, 0);
    EXPECT_TRUE(legacy.ends.empty());
    EXPECT_EQ(std::memcmp(legacy.bytes.data(), "QOR Prefix V 3.0", 17), 0);
    EXPECT_TRUE(std::all_of(
        legacy.bytes.begin() + 2048, legacy.bytes.begin() + 3072, [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(std::all_of(legacy.bytes.end() - 4098, legacy.bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(BpAcceptorTest, HeaderCarriesTheSetUp)
{
    TBpAcceptor a;
    a.Begin(prefix(), setUp(), nullptr);
    const auto h = a.BuildHeader(3, false);
    core::ByteReader r(h);
    EXPECT_EQ(r.u16("segment"), 42);
    EXPECT_EQ(r.u16("signature"), 0x55AA);
    EXPECT_EQ(r.u8("hardware"), 176);
    EXPECT_EQ(r.u8("flags"), 0x21);
    EXPECT_EQ(r.u64("options A"), 1u);
    EXPECT_EQ(r.u64("options B"), std::uint64_t { 1 } << 63);
    r.seek(27, "sub-version");
    EXPECT_EQ(r.u8("sub-version"), 9);
    EXPECT_EQ(r.u16("word 10"), 0x1234);
    EXPECT_EQ(r.u16("word 12"), 0x5678);
    r.seek(34, "count");
    EXPECT_EQ(r.u16("count"), 3);
    EXPECT_EQ(r.u16("rate"), 63);
    EXPECT_EQ(r.u8("study present"), 1);
    EXPECT_EQ(r.u16("year"), 2024);
    EXPECT_EQ(r.u16("month"), 3);
    r.seek(512, "first sample");
    EXPECT_EQ(r.u32("first sample"), 4u * 1024u);
}

TEST_F(BpAcceptorTest, MeasurementsAreWrittenAndReadBack)
{
    Config().SetMicDivider(100);
    TBpAcceptor a;
    a.Begin(prefix(), setUp(), nullptr);
    // Measurement 1: 200 records at 63 Hz; the rest level is taken from records 94 to 157.
    for (int i = 0; i < 200; ++i) {
        std::int32_t pressure = i >= 158 ? 50000 + 2134 * 10 : 50000;
        std::int32_t second = 300, sound = 1000;
        std::uint8_t tag = 0;
        if (i == 10) {
            pressure += 2134 * 5 + 7;
            tag = 0xFF;
        }
        if (i == 11)
            pressure -= 5000;
        if (i == 12)
            second -= 1;
        if (i == 13)
            sound += 1'000'000;
        if (i == 14)
            sound -= 1'000'000;
        if (i == 15)
            sound += 250;
        a.AddMeasureData(3, pressure, second, sound, tag);
    }
    a.EndMeasurement(result(0, true));
    // Measurement 2 failed: its samples are not kept, and with them goes its kind.
    for (int i = 0; i < 30; ++i)
        a.AddMeasureData(4, 1, 2, 3, 0);
    a.EndMeasurement(result(150));
    // Measurement 3: a result without data; then data whose measurement is dropped.
    a.EndMeasurement(result(0));
    a.AddMeasureData(5, 1, 1, 1, 0);
    a.EndMeasurement({});
    EXPECT_FALSE(a.HasOpenMeasurement());
    // Measurement 4: fewer records than 1.5 x 63: the rest level is 0; sound by the other divider.
    for (int i = 0; i < 50; ++i)
        a.AddMeasureData(6, 2134 * 3, 0, 700, 0);
    a.EndMeasurement(result(0));
    ASSERT_EQ(a.Measurements().size(), 4u);

    ASSERT_TRUE(a.SaveToFile((dir / "s.ad").string()));
    const ReadBack f(dir / "s.ad");
    ASSERT_EQ(f.count, 4);
    EXPECT_EQ(f.firstSample, 6u * 1024u);
    const std::uint32_t end1 = 6 * 1024 + 8 * 200, end4 = end1 + 8 * 50;
    EXPECT_EQ(f.ends, (std::vector<std::uint32_t> { end1, end1, end1, end4 })); // the 0xFF block ends the list
    EXPECT_EQ(f.bytes.size(), 1024u + end4 + 4098u);

    // Result blocks: the kind over bytes 4-7 when there is one, the rest as received.
    const auto* block1 = f.bytes.data() + 2048;
    EXPECT_EQ(block1[4], 3);
    EXPECT_EQ(block1[5], 0);
    EXPECT_EQ(block1[835], 0x5C);
    EXPECT_EQ(block1[836], 0); // padded
    EXPECT_EQ(f.bytes[2048 + 1024 + 4], 0x77); // the failed one kept its own bytes

    const auto s = [&](std::size_t k) { return f.sample(f.firstSample, k); };
    EXPECT_EQ(s(0), (std::array<std::uint16_t, 4> { 0xE000, 0, 0, 2048 }));
    EXPECT_EQ(s(10), (std::array<std::uint16_t, 4> { 0xE000, 5 | 3 << 13, 0 | 7 << 13, 2048 | 7 << 13 }));
    EXPECT_EQ(s(11)[1], 0); // below the rest level: 0
    EXPECT_EQ(s(12)[2], 0x1FFF); // -1 in 13 bits
    EXPECT_EQ(s(13)[3], 4095);
    EXPECT_EQ(s(14)[3], 0);
    EXPECT_EQ(s(15)[3], 2050); // 250 / 100
    EXPECT_EQ(s(158)[1], 10);

    const auto s4 = [&](std::size_t k) { return f.sample(end1, k); };
    EXPECT_EQ(s4(0), (std::array<std::uint16_t, 4> { 0xE000, 3, 0, 2049 })); // 700 / 680
}

TEST_F(BpAcceptorTest, TheRestLevelWindowEndsBeforeTwoAndAHalfRatesNotBeforeItsWholePart)
{
    // At 63 Hz the window holds records 94 (1.5 x 63 = 94.5, truncated) to 157 (below 157.5): 64
    // records. Only record 157 moves off zero, by 64: the rest level is 1. Records 93 and 158 lie
    // outside and must not count.
    TBpAcceptor a;
    a.Begin(prefix(), setUp(), nullptr);
    for (int i = 0; i < 200; ++i)
        a.AddMeasureData(3, 0, i == 157 ? 64 : (i == 93 || i == 158) ? 6400 : 0, 0, 0);
    a.EndMeasurement(result(0));
    ASSERT_TRUE(a.SaveToFile((dir / "s.ad").string(), true));
    const ReadBack f(dir / "s.ad");
    EXPECT_EQ(f.sample(f.firstSample, 0)[2], 0x1FFF); // 0 - 1 in 13 bits
    EXPECT_EQ(f.sample(f.firstSample, 157)[2], 63);
}

TEST_F(BpAcceptorTest, ProgressBackupAndFailures)
{
    static std::vector<std::pair<int, int>> reports;
    reports.clear();
    TBpAcceptor a;
    a.Begin(prefix(), setUp(), [](int kind, int percent) {
        reports.emplace_back(kind, percent);
        return true;
    });
    a.AddMeasureData(1, 0, 0, 0, 0);
    a.EndMeasurement(result(0));
    const auto path = dir / "s.ad";
    WriteBytes(path, { 1, 2, 3 });
    Config().SetBackupCopy(true);
    ASSERT_TRUE(a.SaveToFile(path.string(), true));
    EXPECT_EQ(ReadBytes(dir / "s.~ad"), (std::vector<std::uint8_t> { 1, 2, 3 }));
    EXPECT_EQ(reports.front(), std::make_pair(1, 0));
    EXPECT_EQ(reports.back(), std::make_pair(1, 100));
    // Nothing but the file itself is left in the folder.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 2);

    EXPECT_FALSE(a.SaveToFile((dir / "absent" / "s.ad").string(), true));
    EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
}
