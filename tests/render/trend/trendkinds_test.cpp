#include "render/trend/trendkinds.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "gui/hinttext.h"
#include "core/bytes.h"
#include "render/trend/trendpicture.h"
#include "study/reportitems/sumitems.h"
#include "support/studybuilder.h"

namespace {

TEST(TrendKinds, TablesSplitByTheHintRule)
{
    ASSERT_EQ(TrendKindNames().size(), 55u);
    ASSERT_EQ(TrendColumnTitles().size(), 55u);
    // "|" alone: no folder; kinds 44 and 45 have no "|" and keep their whole text in both parts.
    EXPECT_TRUE(ShortHint(TrendGroupTexts()[0]).isEmpty());
    EXPECT_TRUE(LongHint(TrendGroupTexts()[1]).isEmpty());
    EXPECT_EQ(ShortHint(TrendGroupTexts()[4]), QStringLiteral("Сегмент ST"));
    EXPECT_EQ(LongHint(TrendGroupTexts()[4]), QStringLiteral("Смещение ST"));
    for (int kind : { 44, 45 }) {
        const QString text = TrendKindNames()[static_cast<std::size_t>(kind)];
        const QString full = kind == 44 ? QStringLiteral("Дисперсия D(QT)") : QStringLiteral("Дисперсия D(QTc)");
        EXPECT_EQ(ShortHint(text), full);
        EXPECT_EQ(LongHint(text), full);
    }
    EXPECT_EQ(ShortHint(TrendKindNames()[26]), QStringLiteral("Средневзвешенная вариация ритмограммы"));
    EXPECT_EQ(LongHint(TrendKindNames()[26]), QStringLiteral("СВВР"));
    EXPECT_EQ(ShortHint(TrendColumnTitles()[27]), QStringLiteral("Смещ ST"));
    EXPECT_EQ(LongHint(TrendColumnTitles()[27]), QStringLiteral("отв 1"));
    EXPECT_TRUE(LongHint(TrendColumnTitles()[0]).isEmpty());
}

TEST(TrendKinds, GroupsLeadsAndEventTypes)
{
    struct Case
    {
        int kind, group, lead, eventType;
    };
    const Case cases[] = { { 0, 0, -1, -1 }, { 1, 1, -1, -1 }, { 2, 2, -1, 256 }, { 7, 2, -1, 271 }, { 8, 2, -1, 261 },
        { 13, 2, -1, 272 }, { 14, 2, -1, 266 }, { 17, 2, -1, 270 }, { 18, 2, -1, 512 }, { 19, 2, -1, 513 },
        { 20, 3, -1, -1 }, { 26, 3, -1, -1 }, { 27, 4, 0, -1 }, { 29, 4, 2, -1 }, { 30, 5, 0, -1 }, { 32, 5, 2, -1 },
        { 33, 6, -1, -1 }, { 45, 6, -1, -1 }, { 46, 7, 0, -1 }, { 48, 7, 2, -1 }, { 49, 8, -1, -1 }, { 54, 8, -1, -1 },
        { 55, 0, -1, -1 }, { -1, 0, -1, -1 } };
    for (const Case& c : cases) {
        EXPECT_EQ(KindGroup(c.kind), c.group) << c.kind;
        EXPECT_EQ(KindLead(c.kind), c.lead) << c.kind;
        EXPECT_EQ(KindToEventType(c.kind), c.eventType) << c.kind;
    }
    for (int kind = 2; kind <= 19; ++kind)
        EXPECT_EQ(EventTypeToKind(KindToEventType(kind)), kind);
    for (int type : { 269, 273, 274, 275, 514, 515, 518, 0 })
        EXPECT_EQ(EventTypeToKind(type), -1) << type;
}

TEST(TrendKinds, SeriesStylesDivisorsAndColours)
{
    struct Case
    {
        int kind;
        std::uint8_t style;
        bool range;
        int divisor;
        int colour;
    };
    const Case cases[] = { { 0, 0, false, 1, 19 }, { 1, 0, true, 1, 19 }, { 20, 0, true, 1, 19 },
        { 21, 0, false, 10, 19 }, { 2, 1, false, 1, 20 }, { 7, 1, false, 1, 20 }, { 8, 1, false, 1, 21 },
        { 13, 1, false, 1, 21 }, { 14, 1, false, 1, 25 }, { 15, 1, false, 1, 19 }, { 22, 1, false, 1, 19 },
        { 33, 1, false, 1, 19 }, { 45, 1, false, 1, 19 }, { 27, 2, false, 1, 19 }, { 48, 2, false, 1, 19 },
        { 49, 0, false, 1, 47 }, { 54, 0, false, 1, 52 } };
    TColorTable colors;
    for (const Case& c : cases) {
        const TTrendKindStyle style = TrendKindStyle(c.kind);
        EXPECT_EQ(style.Kind, c.style) << c.kind;
        EXPECT_EQ(style.HasRange, c.range) << c.kind;
        TTrendDesc series(style.HasRange);
        ApplyTrendKindStyle(series, c.kind, colors);
        EXPECT_EQ(series.Divisor, c.divisor) << c.kind;
        EXPECT_EQ(series.Color, colors.Color(c.colour)) << c.kind;
        // The variability kinds leave what has no NN interval blank; the others bridge it.
        EXPECT_EQ(series.Gaps, c.kind >= 20 && c.kind <= 26) << c.kind;
    }
    EXPECT_DOUBLE_EQ(TrendValueScale(10), 100.0);
    EXPECT_DOUBLE_EQ(TrendValueScale(12), 400.0);
    EXPECT_DOUBLE_EQ(TrendValueScale(9), 50.0);
}

TEST(TrendKinds, SelectionGoesThroughTheReportsBitTable)
{
    TSumReportItems items;
    items.SelectTrend(7, true);
    EXPECT_EQ(items.Mask(), 1ull << 53);
    // A stored mask with bit 7 set ticks kind 8, not kind 7.
    std::vector<std::uint8_t> block { 2, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0 };
    core::ByteReader in(block);
    TSumReportItems read;
    ASSERT_TRUE(read.LoadItems(in));
    EXPECT_TRUE(read.IsTrendSelected(8));
    EXPECT_FALSE(read.IsTrendSelected(7));
}

TEST(TrendKinds, StudyFileWithBit53ReadsBackWithKind7Ticked)
{
    testsupport::BuiltStudy written;
    written.Study->Report->Sum.SelectTrend(7, true);
    ASSERT_EQ(written.Study->Report->Sum.Mask(), 1ull << 53);
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    ASSERT_TRUE(written.Study->WriteStudyFile(out, false));

    testsupport::BuiltStudy read;
    core::ByteReader in(bytes);
    ASSERT_EQ(read.Study->ReadStudyFile(in), 0);
    EXPECT_TRUE(read.Study->Report->Sum.IsTrendSelected(7));
    EXPECT_FALSE(read.Study->Report->Sum.IsTrendSelected(8));
}

class TrendAvailability : public ::testing::Test
{
protected:
    TTrendAvailability find(testsupport::BuiltStudy& built) { return FindAvailableKinds(*built.Study); }
    static std::vector<int> kinds(const TTrendAvailability& a)
    {
        std::vector<int> out;
        for (int kind = 0; kind < TrendKindCount; ++kind)
            if (a.Kinds[static_cast<std::size_t>(kind)])
                out.push_back(kind);
        return out;
    }
};

TEST_F(TrendAvailability, WithoutComplexesNoBeatKindsWhateverTheMask)
{
    testsupport::BuiltStudy built;
    built.Study->Results->Clear();
    for (int kind = 0; kind < TrendKindCount; ++kind)
        built.Study->Report->Sum.SelectTrend(kind, true);
    const TTrendAvailability a = find(built);
    EXPECT_TRUE(kinds(a).empty());
    EXPECT_FALSE(a.Groups[0] || a.Groups[1] || a.Groups[3]);
    EXPECT_FALSE(KindShown(a, built.Study->Report->Sum, 0));
}

TEST_F(TrendAvailability, OneBigeminyMakesOnlyItsKindAndTheFolder)
{
    testsupport::BuiltStudy built;
    TRecognize& results = *built.Study->Results;
    results.Violates.Single.clear();
    TTrendAvailability a = find(built);
    EXPECT_EQ(kinds(a), (std::vector<int> { 0, 1, 20, 21, 22, 23, 24, 25, 26 }));
    EXPECT_FALSE(a.Groups[2]);
    results.Violates.Group.push_back(TViolate { 1000, 2000, 259 });
    results.Violates.Single.push_back(TViolate { 3000, 3010, 269 }); // no kind of its own
    a = find(built);
    EXPECT_EQ(kinds(a), (std::vector<int> { 0, 1, 5, 20, 21, 22, 23, 24, 25, 26 }));
    EXPECT_TRUE(a.Groups[2]);
}

TEST_F(TrendAvailability, LeadCountLimitsTheStAndTAmplitudeKinds)
{
    testsupport::SyntheticOptions two;
    two.Leads = 2;
    testsupport::BuiltStudy built(two);
    TRecognize& results = *built.Study->Results;
    results.StQuants.Append(std::make_unique<TStQuant>());
    results.QtQuants.Append(std::make_unique<QTQuant>());
    const TTrendAvailability a = find(built);
    for (int kind : { 27, 28, 30, 31, 33, 45, 46, 47 })
        EXPECT_TRUE(a.Kinds[static_cast<std::size_t>(kind)]) << kind;
    for (int kind : { 29, 32, 48, 49 })
        EXPECT_FALSE(a.Kinds[static_cast<std::size_t>(kind)]) << kind;
    EXPECT_TRUE(a.Groups[4] && a.Groups[5] && a.Groups[6] && a.Groups[7]);
    EXPECT_FALSE(a.Groups[8]);
}

} // namespace
