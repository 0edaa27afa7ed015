/*
 * Checks the tables and rules that turn a hardware code, together with option bits, into a model
 * name, a device type, membership of hardware sets, limits and formats. It also covers the packed
 * option word whose fields hold sampling rates, range, leads and gain. Most checks come in pairs
 * on either side of a boundary or with and without an option bit, so a shifted limit or a wrong
 * bit shows up.
 */
#include "dvxlink/kit/modeltable.h"

#include <string>

#include <gtest/gtest.h>

#include "dvxlink/kit/optionword.h"
#include "core/codepage.h"

using namespace DVX;

namespace {

// The table holds its names in code page 1251, while the literals here are UTF-8. The length check
// further down uses the unconverted name, because a Cyrillic letter takes one byte there and two
// after conversion.
std::string name(std::uint8_t type, bool english)
{
    return core::Cp1251ToUtf8(DeviceModelName(type, english));
}

constexpr std::uint64_t modelBit(int n)
{
    return std::uint64_t { 1 } << n;
}

} // namespace

TEST(ModelTable, NamesInBothLanguages)
{
    EXPECT_EQ(name(1, false), "ПРВ-11");
    EXPECT_EQ(name(16, true), name(3, true));
    EXPECT_EQ(name(16, false), "ПРВ-12");
    EXPECT_EQ(name(18, true), "PRV-12v «Zarnitsa»");
    EXPECT_EQ(name(20, false), "КРВ-12в «Рубеж»");
    EXPECT_EQ(name(242, false), "Schiller AT-104");
    EXPECT_EQ(name(0, true), "Unknown");
    EXPECT_EQ(name(0, false), "Неизвестный");
    // A type without an entry gets the same name as type 0.
    EXPECT_EQ(name(255, false), "Неизвестный");
    // Every name fits the 21-byte field of the device record.
    for (int t = 0; t < 256; ++t)
        for (const bool english : { false, true })
            EXPECT_LE(std::string(DeviceModelName(static_cast<std::uint8_t>(t), english)).size(), 20u) << t;
}

TEST(ModelTable, TypeCodesOfHardwareCodes)
{
    struct Case
    {
        // An int, so that a failing case prints the code as a number; a std::uint8_t would be
        // printed as a character.
        int hw;
        std::uint64_t optionsB;
        int type;
    };
    // The option bits matter for code 160 here: bit 8 gives 22 even when bit 4 is set too, bit 4
    // alone gives 20, and neither gives 19. Codes without a model, such as 1 or 101, give type 0.
    const Case cases[] = {
        { 2, 0, 5 },
        { 7, 0, 5 },
        { 17, 0, 9 },
        { 21, 0, 3 },
        { 25, 0, 18 },
        { 39, 0, 7 },
        { 51, 0, 4 },
        { 80, 0, 4 },
        { 100, 0, 6 },
        { 112, 0, 17 },
        { 160, modelBit(8) | modelBit(4), 22 },
        { 160, modelBit(4), 20 },
        { 160, 0, 19 },
        { 241, 0, 19 },
        { 176, 0, 21 },
        { 195, 0, 21 },
        { 200, 0, 23 },
        { 208, 0, 24 },
        { 1, 0, 0 },
        { 101, 0, 0 },
        { 255, 0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceTypeOfHwCode(static_cast<std::uint8_t>(c.hw), c.optionsB), c.type) << c.hw;
}

TEST(ModelTable, HardwareSetsAndGenerations)
{
    EXPECT_TRUE(HwIsC0Series(0xC8));
    // 0xC4 belongs to the C0 series but lies just past the narrower range, which ends at 0xC3.
    EXPECT_FALSE(HwIsC0To3(0xC4));
    EXPECT_TRUE(HwIsC0To3(0xC3));
    EXPECT_TRUE(HwEcgOnly(2));
    EXPECT_FALSE(HwEcgOnly(34)); // both ECG and blood pressure
    EXPECT_TRUE(HwBpOnly(17));
    EXPECT_TRUE(HwBpOnly(224));
    EXPECT_TRUE(HwDualModuleOld(176));
    EXPECT_FALSE(HwDualModuleOld(192));
    EXPECT_TRUE(HwInList36(100));
    EXPECT_FALSE(HwInList36(160));
    EXPECT_TRUE(HwLateGeneration(194));
    EXPECT_TRUE(HwInList9(224));
    EXPECT_FALSE(HwInList12(208));
    EXPECT_TRUE(HwFastCommands(224));
    EXPECT_FALSE(HwHasEcg(194));
    EXPECT_EQ(HwGeneration(18), 1);
    EXPECT_EQ(HwGeneration(100), 2);
    EXPECT_EQ(HwGeneration(241), 3);
    EXPECT_EQ(HwGeneration(208), 4);
    // Code 224 is in several of the sets above and yet has no generation, which is reported as 0.
    EXPECT_EQ(HwGeneration(224), 0);
}

TEST(ModelTable, ThresholdsResolutionAndFormats)
{
    EXPECT_EQ(LowPowerThreshold(200, modelBit(8)), 320);
    // The option bit lowers the limit of code 160 from 220 to 100, while code 200 with the same
    // bit has 320.
    EXPECT_EQ(LowPowerThreshold(160, modelBit(8)), 100);
    EXPECT_EQ(LowPowerThreshold(160, 0), 220);
    EXPECT_EQ(LowPowerThreshold(6, 0), 190);
    EXPECT_EQ(LowPowerThreshold(2, 0), 380);

    // For code 160 the second argument decides, with the limit between 5 and 6. Code 176 is exempt
    // once option bit 1 is set, and 192 does not need the workaround even at 1.
    EXPECT_TRUE(HwDateWorkaround(160, 5, 0));
    EXPECT_FALSE(HwDateWorkaround(160, 6, 0));
    EXPECT_FALSE(HwDateWorkaround(176, 1, modelBit(1)));
    EXPECT_FALSE(HwDateWorkaround(192, 1, 0));

    // The option bit wins over flag 0x20, which would give 14. In 0x1F that flag is clear although
    // all the bits below it are set, so the result is 12.
    EXPECT_EQ(AdcBitsOfOptions(0x20, modelBit(15)), 15);
    EXPECT_EQ(AdcBitsOfOptions(0x20, 0), 14);
    EXPECT_EQ(AdcBitsOfOptions(0x1F, 0), 12);

    // The top bit of the second argument is masked off: 0x94 becomes 0x14, which is 20. The next
    // line has 19, one too low for code 24. The smallest accepted value depends on the code: 17 is
    // enough for 21, and 16 for 96.
    EXPECT_TRUE(HwHasExtBpSettings(24, 0x94, 0)); // low 7 bits 20
    EXPECT_FALSE(HwHasExtBpSettings(24, 0x13, 0));
    EXPECT_TRUE(HwHasExtBpSettings(21, 17, 0));
    EXPECT_FALSE(HwHasExtBpSettings(21, 16, 0));
    EXPECT_TRUE(HwHasExtBpSettings(96, 16, 0));
    EXPECT_TRUE(HwHasExtBpSettings(194, 0, 0)); // C0 series with blood pressure
    EXPECT_TRUE(HwHasExtBpSettings(176, 0, modelBit(24)));
    EXPECT_FALSE(HwHasExtBpSettings(176, 0, 0));
    EXPECT_FALSE(HwHasExtBpSettings(208, 0, modelBit(23))); // no blood pressure

    EXPECT_EQ(AudioFormatIndex(24, 0), 1);
    EXPECT_EQ(AudioFormatIndex(25, 0), 1);
    // Codes 24 and 25 have format 1 without any option, whereas code 19 needs bit 12 for it.
    EXPECT_EQ(AudioFormatIndex(19, modelBit(12)), 1);
    EXPECT_EQ(AudioFormatIndex(19, 0), 0);

    EXPECT_EQ(ChannelCountOfMode(1, 0), 2);
    // Option bit 22 adds a third channel to mode 1, the same bit that gives a two-channel recorder
    // three channels in the geometry rules.
    EXPECT_EQ(ChannelCountOfMode(1, modelBit(22)), 3);
    EXPECT_EQ(ChannelCountOfMode(4, 0), 3);
    EXPECT_EQ(ChannelCountOfMode(3, 0), 12);
    EXPECT_EQ(ChannelCountOfMode(0, 0), 0);
}

TEST(OptionWord, FieldsEncodeAndDecode)
{
    EXPECT_EQ(LeadsOfOptionBits(0), 6); // an empty field is 6, not 0
    EXPECT_EQ(BpRateOfOptionBits(0), 63);
    EXPECT_EQ(BpRateOfOptionBits(std::uint64_t { 6 } << 28), 0);
    // The rate 1000 has no code of its own. It is stored as an empty field, which reads back as 0,
    // so the round trips below leave it out.
    EXPECT_EQ(EcgRateToOptionBits(1000), 0u);
    EXPECT_EQ(EcgRateOfOptionBits(0), 0);
    // An empty field means 8000 here and a range of 2 on the next line. Both are therefore missing
    // from the round-trip lists, which hold the explicitly coded values.
    EXPECT_EQ(PaceRateOfOptionBits(0), 8000);
    EXPECT_EQ(AccRangeOfOptionBits(0), 2);

    // Every known value survives a round trip, each field in its own bits of one word.
    for (const int v : { 16000, 32000 })
        EXPECT_EQ(PaceRateOfOptionBits(PaceRateToOptionBits(v)), v);
    for (const int v : { 4, 8 })
        EXPECT_EQ(AccRangeOfOptionBits(AccRangeToOptionBits(v)), v);
    for (const int v : { 1, 2, 3, 4, 8, 12 })
        EXPECT_EQ(LeadsOfOptionBits(LeadsToOptionBits(v)), v);
    for (const int v : { 2000, 4000 })
        EXPECT_EQ(EcgRateOfOptionBits(EcgRateToOptionBits(v)), v);
    for (const int v : { 500, 1000, 2000, 4000, 8000 })
        EXPECT_EQ(BpRateOfOptionBits(BpRateToOptionBits(v)), v);
    for (int v = 0; v < 16; ++v)
        EXPECT_EQ(GainCodeOfOptionBits(GainCodeToOptionBits(v)), v);

    // All fields are set at once, with bit 63 outside them. If two fields shared a bit, or one
    // reached beyond its own, a value decoded below would come back changed. The gain 0x1B is too
    // wide on purpose and reads back as 0xB.
    const std::uint64_t word = PaceRateToOptionBits(32000) | AccRangeToOptionBits(8) | LeadsToOptionBits(12)
        | EcgRateToOptionBits(4000) | BpRateToOptionBits(8000) | GainCodeToOptionBits(0x1B)
        | (std::uint64_t { 1 } << 63);
    EXPECT_EQ(word, (std::uint64_t { 1 } << 63) | 0xB'5362'4000u); // the gain keeps its low 4 bits
    EXPECT_EQ(PaceRateOfOptionBits(word), 32000);
    EXPECT_EQ(AccRangeOfOptionBits(word), 8);
    EXPECT_EQ(LeadsOfOptionBits(word), 12);
    EXPECT_EQ(EcgRateOfOptionBits(word), 4000);
    EXPECT_EQ(BpRateOfOptionBits(word), 8000);
    EXPECT_EQ(GainCodeOfOptionBits(word), 0xB);
}
