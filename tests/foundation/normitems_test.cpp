/*
 * Exercises graded norm scales, the named items that carry them, and the item's binary record. A
 * scale turns a value into a grade by its rising thresholds, and the grade selects a text and a
 * colour; age bounds select one of several scales by the same kind of rule. Items are looked up by
 * exact name in a list that owns them. Encoding appends a record to a byte vector, so several
 * calls build a file image, which the reader then splits into whole records.
 */
#include "foundation/normitems.h"

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "support/scratchfolder.h"

namespace {

NormScale scale(std::array<float, 3> t, std::array<const char*, 4> texts = { "g0", "g1", "g2", "g3" })
{
    NormScale s;
    s.Thresholds = t;
    for (int k = 0; k < 4; ++k)
        s.SetGradeText(k, texts[static_cast<std::size_t>(k)]);
    // Grade k gets colour 10 + k and, by default, text "gk", so either result alone shows which
    // grade was chosen.
    s.Colors = { 10, 11, 12, 13 };
    return s;
}

std::string grade(const NormScale& s, double value)
{
    std::string text;
    NormGradeText(s, value, &text);
    return text;
}

} // namespace

// The first threshold counts even when it is 0, so the smallest result is 2. Each later one counts
// only while it is greater than the one before: in 5, 10, 0 the 10 rises and the 0 does not, which
// leaves two thresholds and three grades.
TEST(NormItems, GradeCountFollowsRisingThresholds)
{
    struct Case
    {
        std::array<float, 3> t;
        int count;
    };
    const Case cases[] = {
        { { 5, 10, 0 }, 3 },
        { { 9, 0, 0 }, 2 },
        { { 1, 2, 3 }, 4 },
        { { 1, 1, 3 }, 2 }, // equal thresholds do not rise
        { { 3, 2, 1 }, 2 },
        { { -10, 10, 0 }, 3 },
        { { 0, 0, 0 }, 2 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormGradeCount(scale(c.t)), c.count) << c.t[0] << " " << c.t[1] << " " << c.t[2];
}

TEST(NormItems, GradeOfAValue)
{
    const NormScale four = scale({ 1, 2, 3 });
    struct Case
    {
        double value;
        const char* text;
        TColor color;
    };
    const Case cases[] = {
        { -100, "g0", 10 },
        { 0.999, "g0", 10 },
        { 1, "g1", 11 }, // a threshold belongs to the grade above it
        { 2.5, "g2", 12 },
        { 3, "g3", 13 },
        { 1e9, "g3", 13 },
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(NormGradeText(four, c.value, &text), c.color) << c.value;
        EXPECT_EQ(text, c.text) << c.value;
    }
    // With 3 grades the third threshold is not used, and no text pointer is needed.
    EXPECT_EQ(grade(scale({ 5, 10, 7 }), 12), "g2");
    // The expected 12 is the colour of grade 2, 10 + 2, not the value passed in: 12 is past both 5
    // and 10, and the unused 7 cannot lift it to grade 3.
    EXPECT_EQ(NormGradeText(scale({ 5, 10, 7 }), 12, nullptr), 12);
}

TEST(NormItems, HasTextLooksAtTheUsedGradesOnly)
{
    // Thresholds 5, 0, 0 give two grades, so a text in the third slot can never be shown and does
    // not count.
    EXPECT_FALSE(NormItemHasText(scale({ 5, 0, 0 }, { "", "", "only the third", "" })));
    EXPECT_TRUE(NormItemHasText(scale({ 5, 0, 0 }, { "", "second", "", "" })));
    EXPECT_TRUE(NormItemHasText(scale({ 5, 6, 7 }, { "", "", "", "fourth" })));
    EXPECT_FALSE(NormItemHasText(NormScale {}));
}

TEST(NormItems, BuiltInItems)
{
    TProfileEx items;
    // An item added beforehand must vanish: LoadDefaults replaces the list, so the count is 15 and
    // not 16.
    items.Add(NormItem {});
    items.LoadDefaults();
    ASSERT_EQ(items.Count(), 15);
    const char* names[] = { "PWV", "УО", "ASI", "ПСС", "ОПСС", "LV", "viscos", "Re", "Dar", "PPA", "Dao", "МСЛЖ", "МОК",
        "CAVI", "ABI" };
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(items.GetItem(i)->NameText(), names[i]);
        EXPECT_EQ(items.GetItem(i)->Owner, -1);
    }

    const NormScale& pwv = items.FindByName("PWV")->Scale;
    // The PWV thresholds are 5 and 10. A value equal to one already has the upper grade, so 5 is
    // within the norm and 10 is above it.
    EXPECT_EQ(grade(pwv, 4.9), "Ниже нормы");
    EXPECT_EQ(grade(pwv, 5), "В пределах нормы");
    EXPECT_EQ(grade(pwv, 10), "Выше нормы");
    EXPECT_EQ(NormGradeText(pwv, 10, nullptr), normcolor::Red);

    const NormScale& cavi = items.FindByName("CAVI")->Scale;
    EXPECT_EQ(NormGradeCount(cavi), 2);
    EXPECT_EQ(grade(cavi, 9), "Выше нормы, вероятность атеросклероза");
    EXPECT_EQ(grade(cavi, 8.9), "В пределах нормы");

    const NormScale& abi = items.FindByName("ABI")->Scale;
    EXPECT_EQ(NormGradeCount(abi), 4);
    EXPECT_EQ(grade(abi, 1.5), "Кальцификация медии артериальной стенки");
    EXPECT_EQ(NormGradeText(abi, 1.5, nullptr), normcolor::Purple);
    EXPECT_EQ(NormGradeText(abi, 0.7, nullptr), normcolor::Blue);

    const NormScale& pss = items.FindByName("ПСС")->Scale;
    EXPECT_EQ(pss.Thresholds[0], 0.3f); // the float nearest to the decimal
    EXPECT_EQ(NormGradeText(pss, 0.1, nullptr), normcolor::Red);
    EXPECT_EQ(NormGradeText(items.FindByName("Re")->Scale, 1000, nullptr), normcolor::Teal);
    EXPECT_EQ(NormGradeText(items.FindByName("ASI")->Scale, 10, nullptr), normcolor::WindowText);
}

TEST(NormItems, ListLookups)
{
    TProfileEx items;
    items.LoadDefaults();
    EXPECT_EQ(items.GetItem(-1), nullptr);
    EXPECT_EQ(items.GetItem(15), nullptr);
    EXPECT_EQ(items.FindByName("pwv"), nullptr); // exact comparison
    EXPECT_EQ(items.FindByName("PWV "), nullptr);
    EXPECT_EQ(items.FindByName("МОК")->NameText(), "МОК");

    // Pointers stay valid while the list grows, and copies are deep.
    NormItem* first = items.GetItem(0);
    // A hundred additions to the 15 built-in items would move elements held directly in a growing
    // vector; the address taken before must still be the item's address afterwards.
    for (int i = 0; i < 100; ++i)
        items.Add(NormItem {});
    EXPECT_EQ(items.GetItem(0), first);
    TProfileEx copy = items;
    // The copy owns its own items: changing its owner leaves the source at -1, and clearing the
    // source later leaves the copy's names readable.
    copy.GetItem(0)->Owner = 7;
    EXPECT_EQ(items.GetItem(0)->Owner, -1);
    EXPECT_EQ(copy.Count(), 115);
    items.Clear();
    EXPECT_EQ(items.Count(), 0);
    EXPECT_EQ(copy.GetItem(0)->NameText(), "PWV");
}

TEST(NormItems, InitNormItemNames)
{
    NormItem item;
    // A leftover threshold shows that InitNormItem resets the scale as well as setting owner and
    // name.
    item.Scale.Thresholds[0] = 5;
    InitNormItem(item, 3, "Скорость пульсовой волны (PWV), м/с");
    EXPECT_EQ(item.Owner, 3);
    EXPECT_EQ(item.Scale.Thresholds[0], 0.0f);
    // 30 characters fill the field without a terminator; the padding after it ends the name.
    EXPECT_EQ(item.NameText(), "Скорость пульсовой волны (PWV)");
    std::vector<uint8_t> bytes;
    EncodeNormItem(item, bytes);
    // The name field starts at byte 540, so its 30th character is byte 569. Byte 570 is the first
    // of two padding bytes before the owner at 572.
    EXPECT_EQ(bytes[569], static_cast<uint8_t>(')'));
    EXPECT_EQ(bytes[570], 0);

    InitNormItem(item, -1, "");
    EXPECT_EQ(item.NameText(), "");
}

// Bounds are counted like thresholds: the first always counts, and nine rising bounds give ten
// categories. In 18, 10, 60 the 10 ends the count, so the 60 is not considered although it exceeds
// 18.
TEST(NormItems, AgeCategories)
{
    struct Case
    {
        std::array<int32_t, 9> bounds;
        int count;
    };
    const Case cases[] = {
        { { 40 }, 2 },
        { { 0 }, 2 },
        { { 18, 60 }, 3 },
        { { 18, 60, 75 }, 4 },
        { { 18, 10, 60 }, 2 }, // counting stops at the first bound that does not rise
        { { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, 10 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgeCategoryCount(c.bounds), c.count) << c.bounds[0] << " " << c.bounds[1];

    std::array<NormScale, 10> scales {};
    // The value 50 used below lies under the threshold 100, so it gets grade 0 in any of these
    // scales. The text of grade 0 therefore tells which age category was picked; an age equal to a
    // bound, such as 18, belongs to the category above it.
    for (std::size_t i = 0; i < scales.size(); ++i)
        scales[i] = scale({ 100, 0, 0 }, { "low", "", "", "" });
    scales[0].SetGradeText(0, "below 18");
    scales[1].SetGradeText(0, "18 to 60");
    scales[2].SetGradeText(0, "60 and over");
    const std::array<int32_t, 9> bounds = { 18, 60 };
    std::string text;
    for (auto [age, expected] : { std::pair { 0, "below 18" }, { 17, "below 18" }, { 18, "18 to 60" },
             { 59, "18 to 60" }, { 60, "60 and over" }, { 120, "60 and over" } }) {
        AgeNormGradeText(bounds, scales, age, 50, &text);
        EXPECT_EQ(text, expected) << age;
    }
}

TEST(NormItems, RecordRoundTripsByteForByte)
{
    const std::vector<uint8_t> bytes = PatternBytes(kNormItemSize, 11);
    NormItem item;
    ASSERT_TRUE(DecodeNormItem(bytes, item));
    std::vector<uint8_t> again;
    EncodeNormItem(item, again);
    // The whole record must survive, including padding and whatever follows a terminator in a text
    // field.
    EXPECT_EQ(again, bytes);
    // One byte less than the 576 of a record is refused.
    EXPECT_FALSE(DecodeNormItem(std::span(bytes).first(575), item));
}

TEST(NormItems, RecordLayout)
{
    NormItem item;
    InitNormItem(item, 0x01020304, "ASI");
    item.Scale.Thresholds = { 80, 209, 309 };
    item.Scale.SetGradeText(3, "Очень высокий");
    item.Scale.Colors[3] = normcolor::Red;
    ByteImage expected(kNormItemSize);
    expected.f32(0, 80);
    expected.f32(4, 209);
    expected.f32(8, 309);
    // Three thresholds take bytes 0 to 11, then four texts of 128 bytes follow. The last text
    // starts at 12 + 384 = 396, the colours at 12 + 512 = 524, and the name at 524 + 16 = 540.
    expected.bytes(12 + 3 * 128, core::Utf8ToCp1251("Очень высокий"));
    expected.i32(524 + 12, static_cast<int32_t>(normcolor::Red));
    expected.bytes(540, "ASI");
    expected.i32(572, 0x01020304);
    std::vector<uint8_t> bytes;
    EncodeNormItem(item, bytes);
    EXPECT_EQ(FirstDifference(bytes, expected.data()), -1);
}

TEST(NormItems, GradeTextsAreCutToTheirField)
{
    NormScale s;
    s.SetGradeText(1, std::string(200, 'a'));
    // A field of 128 bytes holds 127 characters and the terminator. An index outside 0 to 3 writes
    // nothing and reads as an empty text.
    EXPECT_EQ(s.GradeText(1), std::string(127, 'a'));
    EXPECT_EQ(s.Texts[1][127], '\0');
    s.SetGradeText(4, "ignored");
    EXPECT_EQ(s.GradeText(4), "");
    EXPECT_EQ(s.GradeText(-1), "");
}

class NormItemFiles : public ScratchFolderTest
{
};

TEST_F(NormItemFiles, ShortTailIsDropped)
{
    std::vector<uint8_t> bytes;
    for (int owner : { 0, 1 }) {
        NormItem item;
        InitNormItem(item, owner, owner == 0 ? "PWV" : "УО");
        EncodeNormItem(item, bytes);
    }
    // The 300 extra bytes are less than a record of 576, so the two whole records before them are
    // kept and the tail yields no third item.
    bytes.resize(bytes.size() + 300, 0x55); // half a record
    const auto items = ReadNormItemsFile(writeFile("norms.pfx", bytes));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].NameText(), "УО");
    EXPECT_EQ(items[1].Owner, 1);
    EXPECT_TRUE(ReadNormItemsFile(path("missing.pfx")).empty());
    EXPECT_TRUE(ReadNormItemsFile(writeFile("short.pfx", std::vector<uint8_t>(575, 1))).empty());
}
