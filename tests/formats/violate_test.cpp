#include "formats/violate.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(Violate, FieldsSitAtTheirOffsetsLittleEndian)
{
    std::array<std::uint8_t, 10> bytes {};
    ASSERT_TRUE(formats::WriteViolate(TViolate { 21600000, -2, formats::ViolateMixedRun }, bytes));
    const std::array<std::uint8_t, 10> expected { 0x00, 0x97, 0x49, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x12, 0x01 };
    EXPECT_EQ(bytes, expected);
}

TEST(Violate, RoundTripKeepsEveryByte)
{
    // Any 10 bytes (a base-rhythm kind, a negative type another program wrote) come back unchanged.
    for (const std::array<std::uint8_t, 10>& original :
        { std::array<std::uint8_t, 10> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 },
            std::array<std::uint8_t, 10> { 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0x80, 0xFF, 0xFF },
            std::array<std::uint8_t, 10> { 0, 0, 0, 0, 0, 0, 0, 0, 14, 0 } }) {
        TViolate v;
        ASSERT_TRUE(formats::ReadViolate(original, v));
        std::array<std::uint8_t, 10> again {};
        ASSERT_TRUE(formats::WriteViolate(v, again));
        EXPECT_EQ(original, again);
    }
    TViolate v;
    const std::array<std::uint8_t, 10> base { 0x10, 0, 0, 0, 0x20, 0, 0, 0, 14, 0 };
    ASSERT_TRUE(formats::ReadViolate(base, v));
    EXPECT_EQ(v, (TViolate { 16, 32, formats::RhythmRemoved }));
}

TEST(Violate, ShortInputIsRefusedAndLeavesTheRecord)
{
    const std::array<std::uint8_t, 9> shortBytes {};
    TViolate v { 7, 8, 9 };
    EXPECT_FALSE(formats::ReadViolate(shortBytes, v));
    EXPECT_EQ(v, (TViolate { 7, 8, 9 }));

    std::array<std::uint8_t, 9> shortOut {};
    shortOut.fill(0xAA);
    EXPECT_FALSE(formats::WriteViolate(TViolate { 1, 2, 3 }, shortOut));
    for (std::uint8_t b : shortOut)
        EXPECT_EQ(b, 0xAA);
}

TEST(Violate, ReaderOfAListStopsAtATruncatedRecord)
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter w(bytes);
    formats::WriteViolate(w, TViolate { 100, 200, formats::ViolatePause });
    formats::WriteViolate(w, TViolate { 300, 400, formats::ViolateEscape });
    bytes.resize(bytes.size() - 3);

    core::ByteReader r(bytes);
    EXPECT_EQ(formats::ReadViolate(r), (TViolate { 100, 200, formats::ViolatePause }));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(formats::ReadViolate(r), TViolate {});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.fault().code, core::ByteError::Truncated);
    EXPECT_EQ(r.fault().field, "end");
}

// Which beats are supraventricular premature ones: every normal-shaped beat that any event of the
// supraventricular, mixed or ectopic types covers (both ends included), whichever event starts
// last before it, in whatever order the events come; never a beat of another shape, never a beat
// only a group event or a ventricular one covers. Both beat lists (records and pointers) agree.
TEST(Violate, SupraventricularBeatsAreTheNormalBeatsAnySupraventricularEventCovers)
{
    using namespace formats;
    const std::vector<std::pair<std::int32_t, char>> list = { { 100, 'N' }, { 160, 'V' }, { 300, 'N' }, { 380, 'N' },
        { 500, 'N' }, { 560, 'N' }, { 620, 'N' }, { 700, 'P' }, { 800, 'N' }, { 900, 'N' }, { 1000, 'N' } };
    std::vector<TComplex> beats;
    for (const auto& [position, cls] : list) {
        TComplex c;
        c.Position = position;
        c.Class = cls;
        beats.push_back(c);
    }
    std::vector<TComplex*> pointers;
    for (TComplex& c : beats)
        pointers.push_back(&c);

    const std::vector<TViolate> events = {
        { 900, 900, ViolateSupraventricularExtrasystole }, // out of order
        { 100, 160, ViolateMixedCouplet }, // a supraventricular beat, then a ventricular one
        { 290, 400, ViolateSupraventricularRun }, // covers 380 although a later event starts before it
        { 350, 350, ViolateVentricularExtrasystole },
        { 480, 640, ViolateSupraventricularBigeminy }, // a group event alone marks nothing
        { 560, 560, ViolateSupraventricularExtrasystole },
        { 690, 810, ViolateEctopicRhythm }, // only its normal-shaped beats
        { 1000, 1000, ViolatePause },
    };
    const std::vector<bool> expected
        = { true, false, true, true, false, true, false, false, true, true, false };
    EXPECT_EQ(SupraventricularBeats(std::span<const TComplex>(beats), events), expected);
    EXPECT_EQ(SupraventricularBeats(std::span<TComplex* const>(pointers), events), expected);
    EXPECT_EQ(SupraventricularBeats(std::span<const TComplex>(beats), {}), std::vector<bool>(beats.size(), false));
    EXPECT_TRUE(SupraventricularBeats(std::span<const TComplex>(), events).empty());
}

} // namespace
