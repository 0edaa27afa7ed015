#include "reports/forms/rhythm/brstatreport.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "formats/violate.h"
#include "tests/reports/rhythmformkit.h"

namespace {

using rhythmform::FormRun;
using rhythmform::Printed;

constexpr std::int32_t kBrStatHour = 900000;

void segment(TRecognize& results, std::int32_t start, std::int32_t end, int kind)
{
    results.Violates.BaseRhythms.push_back({ start, end, static_cast<std::int16_t>(kind) });
}

TEST(BRStatReport, TextsOfDurationsSharesAndKinds)
{
    EXPECT_EQ(brstat::DurationText(0), " 0:00:00");
    EXPECT_EQ(brstat::DurationText(kBrStatHour * 25 + 250 * 61), "25:01:01");
    struct Share
    {
        double share;
        const char* text;
    };
    for (const Share s : { Share { 0.4, "<1%" }, Share { 0.999, "<1%" }, Share { 1.0, "1%" }, Share { 2.5, "3%" },
             Share { 2.49, "2%" }, Share { 100.0, "100%" } })
        EXPECT_EQ(brstat::PercentText(s.share), s.text) << s.share;
    EXPECT_EQ(brstat::KindSlot(13), 13);
    EXPECT_EQ(brstat::KindSlot(14), 13);
    EXPECT_EQ(brstat::KindSlot(-3), 13);
    EXPECT_EQ(brstat::KindName(0), "Нормальный синусовый ритм");
    EXPECT_EQ(brstat::KindName(-1), "Неопределенный ритм");
    for (int kind : { 0, 1, 2, 3 })
        EXPECT_EQ(brstat::HourColumn(kind), 0);
    EXPECT_EQ(brstat::HourColumn(4), 1);
    EXPECT_EQ(brstat::HourColumn(12), 9);
    EXPECT_EQ(brstat::HourColumn(13), 10);
    EXPECT_EQ(brstat::HourColumn(20), 10);
}

TEST(BRStatReport, TheFirstTableSumsKindsAndKeepsTheFirstOfEquallyLongSegments)
{
    FormRun<TBRStatReport> r(24 * kBrStatHour);
    TRecognize& results = r.results();
    segment(results, 0, 9999, 0); // 10,000 samples
    segment(results, 10000, 19999, 0); // as long: the first stays the longest
    segment(results, 20000, 20999, 1);
    segment(results, 21000, 23999, 20); // outside 0-13: counted as kind 13
    TBRStatModel model;
    model.Build(r.research());
    ASSERT_EQ(model.Rows().size(), 4u); // kinds 0, 1, 13 and the rest
    const TRhythmStatRow& sinus = model.Rows()[0];
    EXPECT_EQ(sinus.Kind, 0);
    EXPECT_EQ(sinus.Total, 20000);
    EXPECT_EQ(sinus.Count, 2);
    EXPECT_EQ(sinus.LongestStart, 0);
    EXPECT_EQ(sinus.LongestLength, 10000);
    EXPECT_EQ(sinus.MeanHrate, 75);
    EXPECT_DOUBLE_EQ(sinus.Share, 20000 * 100.0 / (24 * kBrStatHour));
    EXPECT_EQ(model.Rows()[2].Kind, 13);
    EXPECT_EQ(model.Rows()[3].Kind, -1);
    EXPECT_EQ(model.Rows()[3].Total, 24 * kBrStatHour - 24000);
    const TRhythmStatTexts rest = model.RowTexts(r.research(), 3);
    EXPECT_EQ(rest.Kind, "Неопределенный ритм");
    EXPECT_EQ(rest.Percent, "100%");
    EXPECT_EQ(rest.Hrate, "—");
    EXPECT_EQ(rest.Start, "—");
    EXPECT_EQ(rest.Length, "—");
    const TRhythmStatTexts first = model.RowTexts(r.research(), 0);
    EXPECT_EQ(first.Kind, "Нормальный синусовый ритм");
    EXPECT_EQ(first.Duration, " 0:01:20");
    EXPECT_EQ(first.Percent, "<1%");
    EXPECT_EQ(first.Start, "10:00:00");
    EXPECT_EQ(first.Length, " 0:00:40");
    EXPECT_EQ(model.FirstPageHours(), 30);
}

TEST(BRStatReport, TheRestRowNeedsMoreThanAHundredthOfAPercent)
{
    const std::int32_t length = 24 * kBrStatHour;
    for (const auto& [uncovered, rest] : { std::pair { length / 20000, false }, std::pair { length / 5000, true } }) {
        FormRun<TBRStatReport> r(length);
        segment(r.results(), 0, length - uncovered - 1, 0);
        TBRStatModel model;
        model.Build(r.research());
        EXPECT_EQ(model.Rows().size(), rest ? 2u : 1u) << uncovered;
    }
    // Without complexes no row at all, not even the rest's.
    FormRun<TBRStatReport> empty(length);
    empty.results().Complexes.Clear();
    TBRStatModel model;
    model.Build(empty.research());
    EXPECT_TRUE(model.Rows().empty());
    EXPECT_EQ(model.HourCount(), 24);
}

TEST(BRStatReport, HourRowsClipTheSegmentsAndGroupTheKinds)
{
    FormRun<TBRStatReport> r(24 * kBrStatHour + 1);
    TRecognize& results = r.results();
    for (int kind = 0; kind < 4; ++kind) // a quarter of hour 0 each: the sinus column adds them up
        segment(results, kind * kBrStatHour / 4, (kind + 1) * kBrStatHour / 4 - 1, kind);
    segment(results, kBrStatHour + kBrStatHour / 2, 3 * kBrStatHour - 1, 7); // half of hour 1, all of hour 2
    segment(results, 3 * kBrStatHour, 3 * kBrStatHour + kBrStatHour / 10 - 1, 17); // a tenth of hour 3 of another kind
    TBRStatModel model;
    model.Build(r.research());
    EXPECT_EQ(model.HourCount(), 25);
    const TRhythmHourTexts h0 = model.HourTexts(r.research(), 0);
    EXPECT_EQ(h0.Time, "10:00 - 10:59"); // the hour's last sample
    EXPECT_EQ(h0.AveHrt, "75");
    EXPECT_EQ(h0.Shares[0], "100%");
    EXPECT_EQ(h0.Shares[4], "—");
    EXPECT_EQ(model.HourTexts(r.research(), 1).Shares[4], "50%");
    EXPECT_EQ(model.HourTexts(r.research(), 2).Shares[4], "100%"); // a whole hour, capped at 100
    EXPECT_EQ(model.HourTexts(r.research(), 3).Shares[10], "10%");
    const TRhythmHourTexts last = model.HourTexts(r.research(), 24);
    EXPECT_EQ(last.Time, "10:00 - 10:00"); // the final sample alone
    EXPECT_EQ(last.Shares[0], "—");
}

TEST(BRStatReport, ThreeFirstRowsLeaveThirtyOneHoursOnPageOneAndThirtyEightOnPageTwo)
{
    FormRun<TBRStatReport> r(24 * kBrStatHour + 1);
    TRecognize& results = r.results();
    segment(results, 0, 12 * kBrStatHour - 1, 0);
    segment(results, 12 * kBrStatHour, 20 * kBrStatHour - 1, 7);
    segment(results, 20 * kBrStatHour, 24 * kBrStatHour, 12); // to the final sample: no rest row
    std::vector<Printed> hours, closes, tables;
    rhythmform::Watch(*r.form->HoursBand, *r.form, *r.form->HoursBand, hours);
    rhythmform::Watch(*r.form->DownBand, *r.form, *r.form->HoursBand, closes);
    rhythmform::Watch(*r.form->TableBand, *r.form, *r.form->HoursBand, tables);
    r.betweenPasses = [&] { hours.clear(), closes.clear(), tables.clear(); };
    r.prepare();

    EXPECT_EQ(r.form->FirstPageHours, 31);
    ASSERT_EQ(hours.size(), 25u);
    EXPECT_EQ(std::count_if(hours.begin(), hours.end(), [](const Printed& p) { return p.page == 1; }), 25);
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_EQ(closes, (std::vector<Printed> { { 1, 24 } }));
    EXPECT_TRUE(tables.empty()); // the hour table's header of page 1 is the closing band's
    r.expectOnPage(0,
        { "Статистика базового ритма", "Таблица почасового распределения базового ритма", "Мерцание предсердий",
            "Стимулированный ритм" });
    EXPECT_FALSE(r.onPage(0, QStringLiteral("Неопределенный ритм")));
    r.savePages("base-rhythm-report");

    // Three days: 31 hours on page one, 38 on page two, the last three on page three, a line
    // closing every page.
    FormRun<TBRStatReport> longer(72 * kBrStatHour);
    segment(longer.results(), 0, 24 * kBrStatHour - 1, 0);
    segment(longer.results(), 24 * kBrStatHour, 48 * kBrStatHour - 1, 7);
    segment(longer.results(), 48 * kBrStatHour, 72 * kBrStatHour - 1, 12);
    std::vector<Printed> longCloses, longTables, longHours;
    rhythmform::Watch(*longer.form->HoursBand, *longer.form, *longer.form->HoursBand, longHours);
    rhythmform::Watch(*longer.form->DownBand, *longer.form, *longer.form->HoursBand, longCloses);
    rhythmform::Watch(*longer.form->TableBand, *longer.form, *longer.form->HoursBand, longTables);
    longer.betweenPasses = [&] { longHours.clear(), longCloses.clear(), longTables.clear(); };
    longer.prepare();
    ASSERT_EQ(longer.pages.size(), 3u);
    EXPECT_EQ(std::count_if(longHours.begin(), longHours.end(), [](const Printed& p) { return p.page == 1; }), 31);
    EXPECT_EQ(std::count_if(longHours.begin(), longHours.end(), [](const Printed& p) { return p.page == 2; }), 38);
    EXPECT_EQ(std::count_if(longHours.begin(), longHours.end(), [](const Printed& p) { return p.page == 3; }), 3);
    EXPECT_EQ(longCloses, (std::vector<Printed> { { 1, 30 }, { 2, 68 }, { 3, 71 } }));
    // The hour table's own header heads the later pages.
    EXPECT_EQ(longTables, (std::vector<Printed> { { 2, 31 }, { 3, 69 } }));
    EXPECT_FALSE(longer.onPage(1, QStringLiteral("Статистика базового ритма")));
    EXPECT_TRUE(longer.onPage(1, QStringLiteral("Таблица почасового распределения базового ритма")));
}

// The hour table's turned titles name the kinds as the first table does: a word broken over the
// title's two lines is broken at a syllable with its hyphen shown, never cut short
// ("Идиовентрикул ритм").
TEST(BRStatReport, HourColumnTitlesReadAsTheKindsNames)
{
    for (int column = 1; column + 3 <= 12; ++column) {
        QString title = QString::fromUtf8(brstat::ColumnTitles[static_cast<std::size_t>(column)]);
        title.replace(QStringLiteral("-|"), QString()).replace(QLatin1Char('|'), QLatin1Char(' '));
        EXPECT_EQ(title.toStdString(), formats::RhythmNames[static_cast<std::size_t>(column + 3)]) << column;
    }
}

// Every text of both tables, the turned titles among them, fits its cell on paper, at a draft
// printer's resolution as at the usual ones.
TEST(BRStatReport, EveryTextFitsItsCell)
{
    FormRun<TBRStatReport> r(24 * kBrStatHour + 1);
    for (int kind = 0; kind <= 13; ++kind)
        segment(r.results(), kind * kBrStatHour, (kind + 1) * kBrStatHour - 1, kind);
    for (double dpi : { 110.0, 300.0, 600.0 }) {
        r.prepare(dpi);
        EXPECT_EQ(picturetest::Misfits(r.printed), "") << dpi;
        EXPECT_EQ(picturetest::Misfits(r.previewed), "") << "preview " << dpi;
    }
    // A half-hour of sinus rhythm: its one row stands right over the rule that closes each table.
    FormRun<TBRStatReport> one(kBrStatHour / 2);
    segment(one.results(), 0, kBrStatHour / 2 - 1, 0);
    for (double dpi : { 110.0, 300.0, 600.0 }) {
        one.prepare(dpi);
        EXPECT_TRUE(one.onPage(0, QStringLiteral("Нормальный синусовый ритм"))) << dpi;
        EXPECT_EQ(picturetest::Misfits(one.printed), "") << dpi;
        EXPECT_EQ(picturetest::Misfits(one.previewed), "") << "preview " << dpi;
    }
}

TEST(BRStatReport, AStudyWithoutComplexesPrintsNoFirstTableRow)
{
    FormRun<TBRStatReport> r(3 * kBrStatHour);
    r.results().Complexes.Clear();
    segment(r.results(), 0, kBrStatHour, 0);
    r.prepare();
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_TRUE(r.onPage(0, QStringLiteral("Статистика базового ритма")));
    EXPECT_FALSE(r.onPage(0, QStringLiteral("Нормальный синусовый ритм")));
    EXPECT_FALSE(r.onPage(0, QStringLiteral("Неопределенный ритм")));
    EXPECT_TRUE(r.onPage(0, QStringLiteral("12:00 - 12:59")));
}

} // namespace
