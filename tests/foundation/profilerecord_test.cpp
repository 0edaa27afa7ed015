/*
 * Fixes the byte layout of the large profile record and the upgrade of two older, smaller layouts
 * to it. The expected bytes are built by hand from literal offsets or from a table of copied
 * ranges, then compared with what the encoder gives, so a mistake shared by encoder and decoder
 * still shows. Blocks of 540-byte scales make up most of the record, and much of the offset
 * arithmetic below is in units of that size. Profiles are created on the heap because one record
 * takes more than 118,000 bytes.
 */
#include "foundation/profilerecord.h"

#include <array>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "support/scratchfolder.h"

namespace {

// Stored TColor values: RGB with red in the low byte; the window-text system colour.
constexpr uint32_t kRed = 0x0000FF;
// Blue sits in the high byte of the three, the reverse of the usual RRGGBB notation.
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kTeal = 0x808000;
// The top bit marks a system colour index instead of an RGB value.
constexpr uint32_t kWT = 0x80000008u;

std::string cp1251(const char* utf8)
{
    return core::Utf8ToCp1251(utf8);
}

// Writes one scale of 540 bytes: three float thresholds (12), four texts of 128 bytes each (512)
// and four colours (16). Unused thresholds, texts and colours are passed as 0 or an empty text.
void pokeScale(ByteImage& img, std::size_t at, std::array<float, 3> t, std::array<const char*, 4> texts,
    std::array<uint32_t, 4> colors)
{
    for (std::size_t i = 0; i < 3; ++i)
        img.f32(at + 4 * i, t[i]);
    // The texts start at 12, 140, 268 and 396 within the scale, and the colours follow at 524.
    for (std::size_t i = 0; i < 4; ++i)
        img.bytes(at + 12 + 128 * i, cp1251(texts[i]));
    // The cast keeps the bit pattern, so a system colour with its top bit set is stored unchanged.
    for (std::size_t i = 0; i < 4; ++i)
        img.i32(at + 524 + 4 * i, static_cast<int32_t>(colors[i]));
}

// The built-in profile as its stored layout describes it, poked at the documented offsets.
std::vector<uint8_t> expectedBuiltInBytes()
{
    ByteImage img(kProfileSize);
    img.bytes(0, cp1251("Стандартный"));
    // These 24 integers fill bytes 32 to 127 and end exactly where the first double starts.
    // TachyHr, at 36, is the second value, 120; BpThresholds starts at 96 with 140.
    const int32_t values[] = { 15000, 120, 50, 350, 2500, 201, 15, 15, 70, 260, 20, 150, 10, 150, 20, 180, 140, 120, 90,
        70, 101, 86, 61, 48 };
    for (std::size_t i = 0; i < std::size(values); ++i)
        img.i32(32 + 4 * i, values[i]);
    // Times of day are stored as fractions of a day, so 4:00 is 4/24. The comparison is by bytes,
    // so the division has to give the very same double.
    img.f64(128, 4.0 / 24.0);
    img.f64(136, 10.0 / 24.0);

    const std::array<const char*, 4> pressure
        = { "Пониженное", "Нормальное", "Предположительно повышенное", "Несомненно повышенное" };
    const std::array<const char*, 4> dipping = { "Повышение ночного АД (Night-Peaker)", "Недостаточная (Non-Dipper)",
        "Нормальная (Dipper)", "Повышенная (Over-Dipper)" };
    const std::array<const char*, 4> feminine = { "Нормальная", "Повышенная", "", "" };
    const std::array<const char*, 4> masculine = { "Нормальный", "Повышенный", "", "" };
    // Values for one 44-scale block; the texts and colours are the same for both blocks and are
    // supplied in the loop.
    struct Block
    {
        std::size_t at;
        float means[3][3];
        float variability[3];
        float morning[2];
        float indexes[3];
    };
    const Block blocks[] = {
        { 144, { { 101, 140, 150 }, { 86, 120, 130 }, { 97, 130, 140 } }, { 15.5f, 14.8f, 15.2f }, { 56.6f, 10 },
            { 20, 10, 25 } },
        { 34704, { { 61, 90, 95 }, { 48, 70, 80 }, { 57, 80, 90 } }, { 13.3f, 11.3f, 12.3f }, { 36, 6 },
            { 15, 10, 25 } },
    };
    for (const Block& b : blocks) {
        // Scales 0 to 2 of the block, with all three thresholds in use.
        for (std::size_t i = 0; i < 3; ++i)
            pokeScale(img, b.at + 540 * i, { b.means[i][0], b.means[i][1], b.means[i][2] }, pressure,
                { kTeal, kWT, kBlue, kRed });
        // Scales 3 to 5 have one threshold and so only two texts and two colours.
        for (std::size_t i = 0; i < 3; ++i)
            pokeScale(img, b.at + 540 * (3 + i), { b.variability[i], 0, 0 }, feminine, { kWT, kRed, 0, 0 });
        pokeScale(img, b.at + 540 * 6, { 0, 10, 22 }, dipping, { kTeal, kBlue, kWT, kRed });
        for (std::size_t i = 0; i < 2; ++i)
            pokeScale(img, b.at + 540 * (7 + i), { b.morning[i], 0, 0 }, feminine, { kWT, kRed, 0, 0 });
        // Scales 23 to 25, starting 12,420 bytes into the block. Scales 9 to 22 and those from 26
        // on are not written and must be zero.
        for (std::size_t i = 0; i < 3; ++i)
            pokeScale(img, b.at + 540 * (23 + i), { b.indexes[i], 0, 0 }, masculine, { kWT, kRed, 0, 0 });
    }
    // 90864 is the start of the vegetative index block. Two thresholds divide the range in three,
    // so the fourth text and colour stay empty.
    for (std::size_t i = 0; i < 3; ++i)
        pokeScale(img, 90864 + 540 * i, { -10, 10, 0 },
            { "Парасимпатикотония", "Вегетативное равновесие", "Симпатикотония", "" }, { kBlue, kWT, kRed, 0 });

    // Twelve integers, bytes 112464 to 112511. StDepth is the third, 16, and the QT levels are the
    // eighth and ninth, 300 and 440.
    const int32_t st[] = { 10, -10, 16, 7, 85, 2, 80, 300, 440, 33, 9, 75000 };
    for (std::size_t i = 0; i < std::size(st); ++i)
        img.i32(112464 + 4 * i, st[i]);
    // The first of nine age bounds, which take 36 bytes; the ten SvvrNorms scales begin right
    // after them at 112548.
    img.i32(112512, 40);
    const std::array<const char*, 4> svvr
        = { "СВВР значительно снижена", "СВВР незначительно снижена", "СВВР не снижена", "" };
    pokeScale(img, 112548, { 225, 275, 0 }, svvr, { kRed, kBlue, kWT, 0 });
    pokeScale(img, 112548 + 540, { 187, 225, 0 }, svvr, { kRed, kBlue, kWT, 0 });
    // The range count goes with the two tables below: 8 ranges need 7 bounds between them and 8
    // weights.
    img.i32(117948, 8);
    const int32_t bounds[] = { 143, 162, 181, 200, 218, 237, 256 };
    for (std::size_t i = 0; i < std::size(bounds); ++i)
        img.i32(117952 + 4 * i, bounds[i]);
    // The weights start at 118012 because the bounds table has room for 15 integers, 60 bytes from
    // 117952, whatever the number in use.
    const int32_t weights[] = { 304, 275, 233, 188, 156, 134, 115, 100 };
    for (std::size_t i = 0; i < std::size(weights); ++i)
        img.i32(118012 + 4 * i, weights[i]);
    img.i32(118076, 2500);
    img.i32(118080, 2500);
    img.i32(118088, 16);
    img.i32(118100, 80);
    img.i32(118108, 26);
    img.i32(118112, 2147483647);
    // BuiltInMarker, a single byte.
    img.u8(118492, 1);
    return img.data();
}

std::vector<uint8_t> encode(const TProfileV27& p)
{
    std::vector<uint8_t> bytes;
    EncodeProfile(p, bytes);
    return bytes;
}

} // namespace

TEST(ProfileRecord, BuiltInProfileIsByteExact)
{
    const std::vector<uint8_t> actual = encode(BuiltInProfile());
    // The size is asserted first, so that the byte comparison covers two images of equal length.
    ASSERT_EQ(actual.size(), kProfileSize);
    EXPECT_EQ(FirstDifference(actual, expectedBuiltInBytes()), -1);

    auto decoded = std::make_unique<TProfileV27>();
    ASSERT_TRUE(DecodeProfile(actual, *decoded));
    // Encoding what was decoded must give the same bytes, so nothing in the built-in record is
    // lost on the way in.
    EXPECT_EQ(encode(*decoded), actual);
    EXPECT_EQ(decoded->NameText(), "Стандартный");
    EXPECT_EQ(decoded->MorningBegin, core::EncodeTime(4, 0, 0, 0));

    auto rebuilt = std::make_unique<TProfileV27>();
    rebuilt->TachyHr = 999; // BuildDefaultProfile clears what was there
    BuildDefaultProfile(*rebuilt);
    EXPECT_EQ(encode(*rebuilt), actual);
}

TEST(ProfileRecord, AnyRecordRoundTripsByteForByte)
{
    // Every byte differs, so padding, reserved bytes, bytes after a name's terminator and float
    // patterns that are not numbers all have to survive.
    for (uint32_t seed : { 1u, 2u, 3u }) {
        const std::vector<uint8_t> bytes = PatternBytes(kProfileSize, seed);
        auto p = std::make_unique<TProfileV27>();
        // Decoding must move floats as bits, since a pattern that is not a number never compares
        // equal to itself and could not be checked by value.
        ASSERT_TRUE(DecodeProfile(bytes, *p));
        EXPECT_EQ(FirstDifference(encode(*p), bytes), -1) << "seed " << seed;
    }
}

TEST(ProfileRecord, DecodeTakesExactlyOneRecord)
{
    auto p = std::make_unique<TProfileV27>();
    // A marker value: the built-in record holds 120 here, so a decoder that wrote fields before
    // checking the size would replace the 77.
    p->TachyHr = 77;
    const std::vector<uint8_t> bytes = encode(BuiltInProfile());
    EXPECT_FALSE(DecodeProfile(std::span(bytes).first(kProfileSize - 1), *p));
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(DecodeProfile(longer, *p));
    EXPECT_EQ(p->TachyHr, 77);
}

TEST(ProfileRecord, NamedFieldsSitAtTheirOffsets)
{
    // One integer field, its offset in the record, and a setter, so that a single loop can test
    // them all.
    struct Field
    {
        const char* name;
        std::size_t offset;
        std::function<void(TProfileV27&, int32_t)> set;
    };
    // For array members the last or an inner element is often used, which fixes the element size
    // and the start together: BreakLimits[7] at 92 means the array starts at 64.
    const Field fields[] = {
        { "HrAverageInterval", 32, [](TProfileV27& p, int32_t v) { p.HrAverageInterval = v; } },
        { "MaxPause", 48, [](TProfileV27& p, int32_t v) { p.MaxPause = v; } },
        { "MaxFamilies", 60, [](TProfileV27& p, int32_t v) { p.MaxFamilies = v; } },
        { "BreakLimits[7]", 92, [](TProfileV27& p, int32_t v) { p.BreakLimits[7] = v; } },
        { "BpThresholds[2]", 104, [](TProfileV27& p, int32_t v) { p.BpThresholds[2] = v; } },
        { "StElevation", 112464, [](TProfileV27& p, int32_t v) { p.StElevation = v; } },
        { "StDepth", 112472, [](TProfileV27& p, int32_t v) { p.StDepth = v; } },
        { "QtLongLevel", 112496, [](TProfileV27& p, int32_t v) { p.QtLongLevel = v; } },
        { "VrsMinLength", 112504, [](TProfileV27& p, int32_t v) { p.VrsMinLength = v; } },
        { "VrsExtra", 112508, [](TProfileV27& p, int32_t v) { p.VrsExtra = v; } },
        { "AgeBounds[8]", 112544, [](TProfileV27& p, int32_t v) { p.AgeBounds[8] = v; } },
        { "SvvrNorms[9] colour 3", 117944,
            [](TProfileV27& p, int32_t v) { p.SvvrNorms[9].Colors[3] = static_cast<TColor>(v); } },
        { "NnRangeCount", 117948, [](TProfileV27& p, int32_t v) { p.NnRangeCount = v; } },
        { "NnBounds[14]", 118008, [](TProfileV27& p, int32_t v) { p.NnBounds[14] = v; } },
        { "NnWeights[15]", 118072, [](TProfileV27& p, int32_t v) { p.NnWeights[15] = v; } },
        { "BradyMinDuration", 118080, [](TProfileV27& p, int32_t v) { p.BradyMinDuration = v; } },
        { "QtDepth", 118088, [](TProfileV27& p, int32_t v) { p.QtDepth = v; } },
        { "RhythmRegularity", 118092, [](TProfileV27& p, int32_t v) { p.RhythmRegularity = v; } },
        { "QtFormula", 118096, [](TProfileV27& p, int32_t v) { p.QtFormula = v; } },
        { "SimilarityThreshold", 118100, [](TProfileV27& p, int32_t v) { p.SimilarityThreshold = v; } },
        { "PercentileTable", 118104, [](TProfileV27& p, int32_t v) { p.PercentileTable = v; } },
        { "RrInClustering", 118116, [](TProfileV27& p, int32_t v) { p.RrInClustering = v; } },
        { "RefractoryPeriod", 118120, [](TProfileV27& p, int32_t v) { p.RefractoryPeriod = v; } },
        { "RonTRr", 118124, [](TProfileV27& p, int32_t v) { p.RonTRr = v; } },
        { "VpbPrematurity", 118128, [](TProfileV27& p, int32_t v) { p.VpbPrematurity = v; } },
    };
    for (const Field& f : fields) {
        auto p = std::make_unique<TProfileV27>();
        // The four bytes all differ, so a swapped order or a shifted field is seen.
        f.set(*p, 0x11223344);
        // The rest is expected to be zero, which relies on make_unique value-initialising the
        // profile; a field that also changed other bytes would fail here.
        ByteImage expected(kProfileSize);
        expected.i32(f.offset, 0x11223344);
        EXPECT_EQ(FirstDifference(encode(*p), expected.data()), -1) << f.name;
    }

    auto p = std::make_unique<TProfileV27>();
    // The two flags take one byte each, so they are checked apart from the integer table.
    p->PersonalWeights = 1;
    p->BuiltInMarker = 1;
    const std::vector<uint8_t> bytes = encode(*p);
    EXPECT_EQ(bytes[118084], 1);
    EXPECT_EQ(bytes[118492], 1);
}

TEST(ProfileRecord, BpNormBlocksStartWhereStored)
{
    // Divided by 540, the gaps give the sizes: 23904 - 144 is 44 scales and 34704 - 23904 is 20.
    // The first and third blocks have 44, the others 20.
    const std::size_t starts[] = { 144, 23904, 34704, 58464, 69264, 80064, 90864, 101664 };
    auto p = std::make_unique<TProfileV27>();
    for (int b = 0; b < kBpNormBlockCount; ++b) {
        const auto block = p->BpNormsOf(static_cast<BpNormBlock>(b));
        EXPECT_EQ(static_cast<int>(block.size()), kBpNormBlockSizes[static_cast<std::size_t>(b)]);
        // The first float and the last colour of a block are its outermost fields, so marking both
        // with the block number shows any gap or overlap between neighbours.
        block.front().Thresholds[0] = static_cast<float>(b + 1);
        block.back().Colors[3] = static_cast<TColor>(b + 1);
    }
    const std::vector<uint8_t> bytes = encode(*p);
    for (int b = 0; b < kBpNormBlockCount; ++b) {
        const std::size_t start = starts[b];
        // The last block has no successor and ends where the ST values start.
        const std::size_t end = b + 1 < kBpNormBlockCount ? starts[b + 1] : 112464;
        float first = 0;
        std::memcpy(&first, bytes.data() + start, 4);
        EXPECT_EQ(first, static_cast<float>(b + 1)) << "block " << b;
        // The last colour takes the block's final four bytes, low byte first, so the number sits
        // at end - 4: byte 23900 for block 0.
        EXPECT_EQ(bytes[end - 4], b + 1) << "block " << b;
    }
}

TEST(ProfileRecord, SetNameKeepsRoomForTheTerminator)
{
    auto p = std::make_unique<TProfileV27>();
    // Of the 40 characters 29 are kept, because the last of the field's 30 bytes must stay zero.
    p->SetName(std::string(40, 'x'));
    EXPECT_EQ(p->NameText(), std::string(29, 'x'));
    EXPECT_EQ(p->Name[29], '\0');
    // A shorter name after a longer one must not show the rest of the old name.
    p->SetName("Детский профиль");
    EXPECT_EQ(p->NameText(), "Детский профиль");
    // The profile keeps its name in CP1251, so the letter is one byte, not the two of UTF-8.
    EXPECT_EQ(encode(*p)[0], static_cast<uint8_t>(cp1251("Д")[0]));
}

// ---- Upgrade of older records -------------------------------------------------------------------

namespace {

// A range of bytes copied from an old record to the new one; offsets count from the start of each
// record.
struct Copy
{
    std::size_t to, from, size;
};

// The 20-scale rule on blocks at the given offsets.
void add20(std::vector<Copy>& copies, std::size_t to, std::size_t from)
{
    // The old block has 13 scales. The first ten keep their places and old scales 10 to 12 become
    // 13 to 15, so new scales 10 to 12 and 16 to 19 stay zero.
    copies.push_back({ to, from, 10 * 540 });
    copies.push_back({ to + 13 * 540, from + 10 * 540, 3 * 540 });
}

void add44(std::vector<Copy>& copies, std::size_t to, std::size_t from)
{
    // The first 13 of the old block's 37 scales follow the 20-scale rule; the remaining 24 are
    // handled below.
    add20(copies, to, from);
    // Pairs of old and new offsets within the block, each for three scales (1,620 bytes). All move
    // up by 3,780 bytes, or seven scales: old scale 13 becomes scale 20.
    const std::size_t groups[][2] = { { 7020, 10800 }, { 8640, 12420 }, { 10260, 14040 }, { 11880, 15660 },
        { 13500, 17280 }, { 15120, 18900 }, { 16740, 20520 }, { 18360, 22140 } };
    for (const auto& g : groups)
        copies.push_back({ to + g[1], from + g[0], 1620 });
}

std::vector<Copy> mapOf(bool from81000)
{
    // Bytes 32 to 143 have the same place in all the layouts. The name is left out because it is
    // copied only up to its zero.
    std::vector<Copy> m = { { 32, 32, 64 }, { 96, 96, 32 }, { 128, 128, 16 } };
    add44(m, 144, 144);
    add20(m, 23904, 20124);
    add44(m, 34704, 27144);
    add20(m, 58464, 47124);
    add20(m, 69264, 54144);
    add20(m, 80064, 61164);
    // The larger old layout has a vegetative index block at 68184, so the values after the blocks
    // start 7,020 bytes later than in the smaller one. The new block at 101664 has no source in
    // either.
    if (from81000) {
        add20(m, 90864, 68184);
        m.insert(m.end(),
            { { 112464, 75204, 48 }, { 112512, 75252, 5436 }, { 117948, 80688, 4 }, { 117952, 80692, 124 },
                { 118076, 80816, 8 }, { 118084, 80824, 1 }, { 118088, 80828, 4 } });
    } else {
        // The smaller layout has 7 and 3 integers where the new one has 12. The gap at 112492 to
        // 112499 is the two QT levels, which stay zero, and QtDepth has no source at all.
        m.insert(m.end(),
            { { 112464, 68184, 28 }, { 112500, 68212, 12 }, { 112512, 68224, 5436 }, { 117948, 73660, 4 },
                { 117952, 73664, 124 }, { 118076, 73788, 8 }, { 118084, 73796, 1 } });
    }
    return m;
}

// The upgraded bytes the mapping gives: the name copied up to its zero (at most 29 bytes), the
// listed ranges copied, everything else 0.
std::vector<uint8_t> expectedUpgrade(const std::vector<uint8_t>& old, bool from81000)
{
    std::vector<uint8_t> bytes(kProfileSize, 0);
    // Stopping at 29 leaves the last name byte zero even when the old name has no terminator.
    for (std::size_t i = 0; i < 29 && old[i] != 0; ++i)
        bytes[i] = old[i];
    // Ranges that are not listed keep the zeros set above, so bytes wrongly carried over by the
    // conversion show as a difference.
    for (const Copy& c : mapOf(from81000))
        std::copy_n(old.begin() + static_cast<long>(c.from), c.size, bytes.begin() + static_cast<long>(c.to));
    return bytes;
}

} // namespace

TEST(ProfileRecord, OlderRecordsAreUpgradedAsMapped)
{
    // Pairs each old size with its conversion function and with the map that applies to it.
    struct Case
    {
        const char* what;
        std::size_t size;
        bool from81000;
        std::function<bool(TProfileV27&, std::span<const uint8_t>)> convert;
    };
    const Case cases[] = {
        { "74,000 bytes", kProfileSize74000, false, ConvertProfile74000 },
        { "81,000 bytes", kProfileSize81000, true, ConvertProfile81000 },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> old = PatternBytes(c.size, 7);
        old[5] = 0; // a name of 5 bytes; what follows its zero is not copied
        auto p = std::make_unique<TProfileV27>();
        // Set beforehand to show that the conversion clears the target and does not just write
        // over parts of it.
        p->BuiltInMarker = 1;
        ASSERT_TRUE(c.convert(*p, old)) << c.what;
        const std::vector<uint8_t> bytes = encode(*p);
        EXPECT_EQ(FirstDifference(bytes, expectedUpgrade(old, c.from81000)), -1) << c.what;
        EXPECT_EQ(p->BuiltInMarker, 0) << c.what;
        EXPECT_EQ(p->Name[5], '\0') << c.what;
    }
}

TEST(ProfileRecord, UpgradeFieldsLandInTheirNewPlaces)
{
    // Spot checks by field, on top of the byte map: the tachycardia threshold, the first QT
    // value, the age bound, the range count, the personal weights flag, and the QT depth that
    // only the 81,000-byte layout holds.
    ByteImage old74(kProfileSize74000);
    old74.bytes(0, cp1251("Старый"));
    old74.i32(36, 130);
    // Offset 16 within the group is kept, so the value lands at 112480.
    old74.i32(68184 + 16, 90); // fifth of the 7 values: QtCorrelation
    old74.i32(68212, 40); // first of the 3 variability values: VrsLength
    old74.i32(68224, 18);
    old74.i32(73660, 3);
    old74.u8(73796, 1);
    auto p = std::make_unique<TProfileV27>();
    ASSERT_TRUE(ConvertProfile74000(*p, old74.data()));
    EXPECT_EQ(p->NameText(), "Старый");
    EXPECT_EQ(p->TachyHr, 130);
    EXPECT_EQ(p->QtCorrelation, 90);
    // Checks the gap between the two copied groups: the smaller layout has no source for these
    // levels.
    EXPECT_EQ(p->QtShortLevel, 0);
    EXPECT_EQ(p->QtLongLevel, 0);
    EXPECT_EQ(p->VrsLength, 40);
    EXPECT_EQ(p->AgeBounds[0], 18);
    EXPECT_EQ(p->NnRangeCount, 3);
    EXPECT_EQ(p->PersonalWeights, 1);
    EXPECT_EQ(p->QtDepth, 0);

    ByteImage old81(kProfileSize81000);
    old81.i32(75204 + 28, 320); // QtShortLevel
    old81.i32(75204 + 44, 75000); // VrsExtra
    // The same offset held the ST and QT values in the smaller layout, so this also tells the two
    // maps apart.
    old81.f32(68184, 2.5f); // first scale of the vegetative index block
    old81.i32(80828, 12);
    // The profile from the first conversion is used again, so anything left over from it would
    // show in the checks below.
    ASSERT_TRUE(ConvertProfile81000(*p, old81.data()));
    EXPECT_EQ(p->QtShortLevel, 320);
    EXPECT_EQ(p->VrsExtra, 75000);
    EXPECT_EQ(p->BpNormsOf(BpNormBlock::VegetativeIndex)[0].Thresholds[0], 2.5f);
    EXPECT_EQ(p->QtDepth, 12);
    // The second image has no name, so the earlier one must be gone.
    EXPECT_EQ(p->NameText(), "");
}

TEST(ProfileRecord, UpgradeOfAnUnterminatedNameKeepsItsTerminator)
{
    std::vector<uint8_t> old(kProfileSize74000, 0);
    // Fills all 30 bytes of the name field, leaving no zero in it.
    std::fill_n(old.begin(), 30, static_cast<uint8_t>('n'));
    auto p = std::make_unique<TProfileV27>();
    ASSERT_TRUE(ConvertProfile74000(*p, old));
    EXPECT_EQ(p->NameText(), std::string(29, 'n'));
}

TEST(ProfileRecord, UpgradeRefusesOtherSizes)
{
    auto p = std::make_unique<TProfileV27>();
    p->TachyHr = 5;
    const std::vector<uint8_t> old(kProfileSize81000, 1);
    EXPECT_FALSE(ConvertProfile74000(*p, old));
    // Unlike DecodeProfile, which leaves its target alone when it refuses, the conversion has
    // already cleared the profile; a caller must not count on the old contents after a failure.
    EXPECT_EQ(p->TachyHr, 0);
    // One byte short of the full size is refused as well.
    EXPECT_FALSE(ConvertProfile81000(*p, std::span(old).first(80999)));
}
