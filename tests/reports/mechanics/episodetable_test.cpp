/*
 * Checks the two episode tables of the reports, ST shifts and QT changes, both as models and as
 * printed pages. Episodes are put straight into the study's recognition results; a test then
 * either builds the model and compares its strings and sums, or prepares the form and looks at the
 * text of its pages. The print tests hang a StatWatch on the form before preparing it, to learn on
 * which page and after which row the statistics and the closing band came out. Page numbers in the
 * watched prints start at one, while the text checks count pages from zero.
 */
#include "reports/forms/st/ishemreport.h"
#include "reports/forms/qt/qtepisreport.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "gui/report/reportcomponents.h"
#include "tests/pages/st/ststudy.h"
#include "tests/reports/rhythmformkit.h"

namespace {

using rhythmform::FormRun;
using rhythmform::Printed;

// A minute of signal in samples, 60 s at 250 samples a second. Episode starts and lengths below
// are in samples from the start of the study, 10:00:00, so 600 * kMinute is 20:00:00.
constexpr std::int32_t kMinute = 15000;

// The results own the added episode; the returned reference lets a test change one field of it
// afterwards. An episode with `included` 0 stays in the results but gets no row and adds nothing
// to the sums.
TIshemia& AddSt(TRecognize& results, std::int32_t lead, std::int32_t start, std::int32_t length, std::int32_t type,
    std::uint8_t included = 1)
{
    auto e = sttest::StEpisode(lead, start, length, type);
    // Deviations are in hundredths of a millivolt: -150 prints as 1,50 мВ with a minus.
    e->MaxDeviation = -150;
    e->Included = included;
    results.StEpisodes.push_back(std::move(e));
    return *results.StEpisodes.back();
}

// Like AddSt, it leaves ownership with the results. Included is not set here: the default counts
// as included, and a test that wants the episode left out clears it through the reference.
TQtEpisode& AddQt(TRecognize& results, std::int32_t start, std::int32_t duration, std::uint8_t kind)
{
    auto e = std::make_unique<TQtEpisode>();
    e->Start = start;
    e->Duration = duration;
    e->Kind = kind;
    // The extremum is put in the middle, so a ten-minute episode from 20:00:00 has it at 20:05:00.
    e->ExtremumPos = start + duration / 2;
    e->QT = 420;
    e->QTc = 480;
    results.QtEpisodes.push_back(std::move(e));
    return *results.QtEpisodes.back();
}

// The page of each print of the statistics block, and of the heading with the table header.
struct StatWatch
{
    std::vector<Printed> stats;
    std::vector<Printed> downs;
    // Must be made before the form is prepared, and must stay in place while it is: the callback
    // holds `this`, so a copied or moved watch would leave it pointing at the old object.
    template <class Form> explicit StatWatch(FormRun<Form>& r)
    {
        rhythmform::Watch(*r.form->StatBand, *r.form, *r.form->DataBand, stats);
        rhythmform::Watch(*r.form->DownBand, *r.form, *r.form->DataBand, downs);
        // A form is laid out in more than one pass. Without clearing, prints of an earlier pass
        // would stay in the lists and the check for a single statistics block would fail.
        r.betweenPasses = [this] {
            stats.clear();
            downs.clear();
        };
    }
};

TEST(IshemReport, FortyTwoRowsFillAPageAndTheStatisticsFollowWhereTheyFit)
{
    // 42 rows are exactly a full page, 43 spill one row over, and 20 leave room for the statistics
    // below them.
    for (const int rows : { 42, 43, 20 }) {
        FormRun<TIshemReport> r;
        for (int i = 0; i < rows; ++i)
            AddSt(r.results(), i % 2, (i + 1) * 10 * kMinute, kMinute, 3);
        // It starts at 600 minutes, after the last row's 430 at most, and must not push a full
        // page over.
        AddSt(r.results(), 0, 600 * kMinute, kMinute, 4, 0); // excluded: no row
        StatWatch watch(r);
        r.prepare();
        const int lastPage = static_cast<int>(r.pages.size());
        ASSERT_EQ(watch.stats.size(), 1u) << rows;
        // The watched page counts from one, so the last page equals the number of pages. The line
        // counts from zero, so the last row is rows - 1.
        EXPECT_EQ(watch.stats[0].page, lastPage) << rows;
        EXPECT_EQ(watch.stats[0].line, rows - 1) << rows;
        EXPECT_EQ(r.countInText(0, QStringLiteral("Динамика ST")), 1) << rows;
        // The row number 42 is on the first page whenever there are that many rows, which shows
        // that the page really holds 42.
        EXPECT_EQ(r.onPage(0, QStringLiteral("42")), rows >= 42) << rows;
        if (rows == 43) {
            // Row 42 closes page 1; the 43rd row, its line and the block are on page 2.
            EXPECT_EQ(watch.downs, (std::vector<Printed> { { 1, 41 }, { 2, 42 } }));
            ASSERT_EQ(r.pages.size(), 2u);
            EXPECT_TRUE(r.onPage(1, QStringLiteral("43")));
            EXPECT_TRUE(r.inText(1, QStringLiteral("Динамика ST")));
            EXPECT_TRUE(r.inText(1, QStringLiteral("Эталон:")));
        }
        if (rows == 42) {
            // The block does not fit under 42 rows: a summary page without the table header.
            ASSERT_EQ(r.pages.size(), 2u);
            EXPECT_FALSE(r.inText(0, QStringLiteral("Эталон:")));
            EXPECT_TRUE(
                r.inText(1, QStringLiteral("Таблица эпизодов значимой динамики сегмента ST (Итоговые сведения)")));
            EXPECT_FALSE(r.inText(1, QStringLiteral("Динамика ST")));
            EXPECT_TRUE(r.inText(1, QStringLiteral("Эталон:")));
            r.savePages("st-episode-report");
            // The heading is back as designed for the next pass.
            EXPECT_EQ(r.form->WhatLabel->Text, QStringLiteral("Таблица эпизодов значимой динамики сегмента ST"));
            EXPECT_TRUE(r.form->TitleShape->Visible);
            // The same form is prepared again: a title or shape left as the summary page had set
            // it would spoil the first page of this run.
            r.prepare();
            EXPECT_EQ(r.pages.size(), 2u);
            EXPECT_TRUE(r.inText(0, QStringLiteral("Таблица эпизодов значимой динамики сегмента ST")));
        }
        if (rows == 20) {
            ASSERT_EQ(r.pages.size(), 1u);
            EXPECT_TRUE(r.inText(0, QStringLiteral("Эталон:")));
        }
    }
}

TEST(IshemReport, RowsAndStatisticsTexts)
{
    FormRun<TIshemReport> r;
    TRecognize& results = r.results();
    results.StEtalonMode = 0;
    // Thresholds are in hundredths of a millivolt too. The depression threshold is negative here
    // but prints without its sign: -20 becomes 0,20 мВ.
    results.StElevationThreshold = 10;
    results.StDepressionThreshold = -20;
    // Two depressions on two leads from 10:00:00 + 600 min overlap by five minutes.
    AddSt(results, 0, 600 * kMinute, 10 * kMinute, 3).Comment = "после нагрузки";
    // A zero deviation has no sign; two spaces stand in front of the number instead.
    AddSt(results, 1, 605 * kMinute, 10 * kMinute, 3).MaxDeviation = 0;
    // 250 * 75 samples are 75 seconds, printed as 0:01:15. Type 5 has no name of its own and so
    // shows what an unknown type prints.
    AddSt(results, 0, 700 * kMinute, 250 * 75, 5).MaxDeviation = 250;
    AddSt(results, 0, 800 * kMinute, 60 * kMinute, 1, 0);
    // The model is built directly from the study, without preparing the form, so this test covers
    // texts and sums but no layout.
    TIshemReportModel m;
    m.Build(r.research());
    ASSERT_EQ(m.Rows().size(), 3u);
    // Refers to the rows of this Build, so it is read before the model is built again below.
    const TIshemReportModel::TRow& first = m.Rows()[0];
    EXPECT_EQ(first.Type, "Ишемическая депрессия ST");
    // Leads are stored from zero and printed from one.
    EXPECT_EQ(first.Lead, "1");
    EXPECT_EQ(first.Start, "20:00:00");
    EXPECT_EQ(first.Length, "0:10:00");
    EXPECT_EQ(first.MaxPos, "20:05:00");
    EXPECT_EQ(first.MaxVal, "\u20131,50 мВ");
    EXPECT_EQ(first.Note, "после нагрузки");
    EXPECT_EQ(m.Rows()[1].MaxVal, "  0,00 мВ");
    EXPECT_EQ(m.Rows()[2].Type, "Неизвестно");
    EXPECT_EQ(m.Rows()[2].Length, "0:01:15");
    EXPECT_EQ(m.Rows()[2].MaxVal, "+2,50 мВ");
    EXPECT_EQ(m.Rows()[2].Episode, 2);

    EXPECT_EQ(m.EtalonText, "Нулевой");
    EXPECT_EQ(m.ElevText, "0,10 мВ");
    EXPECT_EQ(m.DeprText, "0,20 мВ");
    // The two depressions count their union; type 5 and the excluded elevation count nothing.
    EXPECT_EQ(m.Durations, (std::array<std::int64_t, 4> { 0, 0, 15 * kMinute, 0 }));
    // Only the type with time to show gets a row. Its episodes run 20:00 to 20:10 and 20:05 to
    // 20:15, together 15 minutes rather than the 20 of their plain sum.
    ASSERT_EQ(m.DurationRows.size(), 1u);
    EXPECT_EQ(m.DurationRows[0].Title, "Продолжительность эпизодов ишемической депрессии:");
    EXPECT_EQ(m.DurationRows[0].Value, "0:15:00");
    // Two leads: the shift and slope rows of leads 1 and 2, packed.
    ASSERT_EQ(m.LeadRows.size(), 4u);
    EXPECT_EQ(m.LeadRows[0].Title, "Смещение ST в отведении 1:");
    EXPECT_EQ(m.LeadRows[1].Title, "Смещение ST в отведении 2:");
    EXPECT_EQ(m.LeadRows[2].Title, "Наклон ST в отведении 1:");
    EXPECT_EQ(m.LeadRows[2].Value, "  0,00 мВ");

    // A one-lead study: only lead 1.
    r.research().Signal->Channels = 1;
    // Building the same model again starts afresh: two lead rows are expected, not two added to
    // the earlier four.
    m.Build(r.research());
    ASSERT_EQ(r.research().EcgLeadCount(), 1);
    ASSERT_EQ(m.LeadRows.size(), 2u);
    EXPECT_EQ(m.LeadRows[1].Title, "Наклон ST в отведении 1:");

    // The etalon's date and time by its mode.
    results.StEtalonMode = 1;
    results.StEtalon.Position = 12 * 60 * kMinute; // 22:00:00
    // The shift is Level1 less Level2: 530 - 500 = 30 hundredths, printed as +0,30 мВ.
    results.StEtalon.Level1[0] = 530;
    results.StEtalon.Level2[0] = 500;
    m.Build(r.research());
    // Compares only the beginning of the text, up to the minutes; mode 1 puts "Авто, " before the
    // date and mode 2 does not.
    EXPECT_EQ(m.EtalonText.rfind("Авто, 01.03.2026 22:00", 0), 0u) << m.EtalonText;
    EXPECT_EQ(m.LeadRows[0].Value, "+0,30 мВ");
    results.StEtalonMode = 2;
    m.Build(r.research());
    EXPECT_EQ(m.EtalonText.rfind("01.03.2026 22:00", 0), 0u) << m.EtalonText;
}

// The block's lines of the study's leads stand one a row under the etalon, the shifts before the
// slopes; the lines of the leads the study lacks are hidden.
TEST(IshemReport, TheLeadLinesOfTheStudysLeadsStandPackedUnderTheEtalon)
{
    const std::vector<std::vector<QString>> expected {
        { QStringLiteral("Смещение ST в отведении 1:"), QStringLiteral("Наклон ST в отведении 1:") },
        { QStringLiteral("Смещение ST в отведении 1:"), QStringLiteral("Смещение ST в отведении 2:"),
            QStringLiteral("Наклон ST в отведении 1:"), QStringLiteral("Наклон ST в отведении 2:") },
    };
    for (const int leads : { 1, 2 }) {
        FormRun<TIshemReport> r;
        r.research().Signal->Channels = leads;
        AddSt(r.results(), 0, 600 * kMinute, kMinute, 3);
        r.prepare();
        std::vector<std::pair<double, QString>> shown;
        // Looks at the labels after the form is prepared, since the study's lead count decides
        // which of them are enabled and where they stand.
        for (const auto& component : r.form->StatBand->Components()) {
            const auto* label = dynamic_cast<const gui::ReportLabel*>(component.get());
            if (label != nullptr && label->Enabled && label->Text.contains(QStringLiteral("в отведении")))
                shown.emplace_back(label->Top, label->Text);
        }
        // Sorted by height on the band, so the comparison follows the order on paper and not the
        // order in which the labels were added.
        std::sort(shown.begin(), shown.end());
        const std::vector<QString>& titles = expected[static_cast<std::size_t>(leads - 1)];
        ASSERT_EQ(shown.size(), titles.size()) << leads;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].second, titles[i]) << leads;
            // Rows are 50 units apart and the first lead line is at 50, so two leads give 50, 100,
            // 150 and 200; a gap left by a hidden line would show here.
            EXPECT_DOUBLE_EQ(shown[i].first, 50.0 * static_cast<double>(i + 1)) << leads << " " << i;
        }
    }
}

TEST(IshemReport, TheLoadHasThreeDecimalsBelowTen)
{
    EXPECT_EQ(TIshemReportModel::LoadText(9.9996), "10,000 мВ*мин"); // three decimals, though it rounds to 10
    // Ten itself already belongs to the two-decimal side.
    EXPECT_EQ(TIshemReportModel::LoadText(10.0), "10,00 мВ*мин");
    EXPECT_EQ(TIshemReportModel::LoadText(0), "0,000 мВ*мин");
}

// The only episode is excluded, so there are no rows. The page is still printed with its heading
// and column titles, but neither the statistics nor the closing band appears.
TEST(IshemReport, NoIncludedEpisodePrintsTheHeadingAlone)
{
    FormRun<TIshemReport> r;
    AddSt(r.results(), 0, 600 * kMinute, kMinute, 3, 0);
    StatWatch watch(r);
    r.prepare();
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_TRUE(r.inText(0, QStringLiteral("Комментарий")));
    EXPECT_FALSE(r.inText(0, QStringLiteral("Эталон:")));
    EXPECT_TRUE(watch.stats.empty());
    EXPECT_TRUE(watch.downs.empty());
}

TEST(QtEpisReport, SumsSharesAndThresholds)
{
    struct Case
    {
        std::int64_t samples;
        std::int32_t length;
        const char* text;
    };
    // The share is of the study's length in samples; 21600000 is 24 hours. So 40 of 1440 minutes
    // are 2.78%, printed 2,8%, and 30 seconds are 0.03%, too little for one decimal. One hour of a
    // two-hour study is 50%, although the text still says a day.
    const Case cases[] = {
        { 40 * kMinute, 21600000, "0:40:00 (2,8% в сутки)" },
        { 30 * 250, 21600000, "0:00:30 (менее 0,1% в сутки)" },
        { 40 * kMinute, 100, "0:40:00 (2,8% в сутки)" }, // shorter than a second: a day
        { 60 * kMinute, 2 * 60 * kMinute, "1:00:00 (50,0% в сутки)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TQtEpisReportModel::SumText(c.samples, c.length), c.text) << c.text;
    EXPECT_EQ(TQtEpisReportModel::ThresholdText(0), "—");
    // A negative threshold counts as not set, just like zero.
    EXPECT_EQ(TQtEpisReportModel::ThresholdText(-3), "—");
    EXPECT_EQ(TQtEpisReportModel::ThresholdText(450), "450 мс");

    FormRun<TQtEpisReport> r;
    TRecognize& results = r.results();
    results.QtLongThreshold = 0;
    results.QtShortThreshold = 0;
    // Two overlapping prolongations of ten minutes add twenty; kind 2 is a prolongation too.
    AddQt(results, 600 * kMinute, 10 * kMinute, 1);
    AddQt(results, 605 * kMinute, 10 * kMinute, 2);
    AddQt(results, 700 * kMinute, 30 * 250, 0);
    AddQt(results, 800 * kMinute, 60 * kMinute, 1).Included = 0;
    TQtEpisReportModel m;
    m.Build(r.research());
    ASSERT_EQ(m.Rows().size(), 3u);
    // Durations are simply added here, unlike in the ST table, where the same overlap counts once
    // and gives 15 minutes.
    EXPECT_EQ(m.LongSum, 20 * kMinute);
    EXPECT_EQ(m.ShortSum, 30 * 250);
    EXPECT_EQ(m.Rows()[1].Type, "Удлинение интервала QTc");
    EXPECT_EQ(m.Rows()[2].Type, "Укорочение интервала QTc");
    EXPECT_EQ(m.Rows()[0].Start, "20:00:00");
    EXPECT_EQ(m.Rows()[0].Length, "0:10:00");
    EXPECT_EQ(m.Rows()[0].ExtPos, "20:05:00");
    EXPECT_EQ(m.Rows()[0].Hrt, "75");
    EXPECT_EQ(m.Rows()[0].QT, "420");
    EXPECT_EQ(m.Rows()[0].QTc, "480");
    EXPECT_EQ(m.LongText, "—");
    EXPECT_EQ(m.ShortText, "—");
    ASSERT_EQ(m.SumRows.size(), 2u);
    // 20 of 1440 minutes are 1.39%, rounded to 1,4%.
    EXPECT_EQ(m.SumRows[0].Value, "0:20:00 (1,4% в сутки)");
    EXPECT_EQ(m.SumRows[1].Title, "Суммарная продолжительность эпизодов короткого QT:");

    r.prepare();
    ASSERT_EQ(r.pages.size(), 1u);
    r.expectInText(
        0, { "Таблица эпизодов значимой динамики интервала QT", "0:00:30 (менее 0,1% в сутки)", "Порог длинного QT:" });
}

// A full page of 42 rows leaves no room for the statistics, so they go to a page of their own
// without the column titles. The 42 one-minute episodes add up to 42 minutes, 2.92% of a day.
TEST(QtEpisReport, FortyTwoRowsPutTheStatisticsOnASummaryPage)
{
    FormRun<TQtEpisReport> r;
    for (int i = 0; i < 42; ++i)
        AddQt(r.results(), (i + 1) * 10 * kMinute, kMinute, 1);
    StatWatch watch(r);
    r.prepare();
    ASSERT_EQ(r.pages.size(), 2u);
    ASSERT_EQ(watch.stats.size(), 1u);
    EXPECT_EQ(watch.stats[0].page, 2);
    EXPECT_TRUE(r.inText(1, QStringLiteral("Таблица эпизодов значимой динамики интервала QT (Итоговые сведения)")));
    EXPECT_FALSE(r.inText(1, QStringLiteral("Динамика QT")));
    EXPECT_TRUE(r.inText(1, QStringLiteral("0:42:00 (2,9% в сутки)")));
    r.savePages("qt-episode-report");
}

} // namespace

namespace {

// The episode tables' column titles break only after their own hyphen ("Продолжи-" over
// "тельность", never "Продолжи-те" over "льность"), and every text of the table and of the
// statistics under it fits its cell on paper, at a draft printer's resolution as at the usual ones.
template <class Form> void ExpectTitlesBrokenAtTheirHyphensAndTextsFitting(FormRun<Form>& r)
{
    // Line breaks and text widths are worked out for the resolution, so the form is prepared anew
    // for each one.
    for (double dpi : { 110.0, 300.0, 600.0 }) {
        r.prepare(dpi);
        // Leaves this helper at once when there are no pages, before the first of them is read
        // below.
        ASSERT_FALSE(r.pages.empty());
        EXPECT_TRUE(r.onPage(0, QStringLiteral("Продолжи-"))) << dpi << r.pages[0].join(u'|').toStdString();
        EXPECT_TRUE(r.onPage(0, QStringLiteral("тельность"))) << dpi;
        // An empty string means that no text is too large for its cell; the preview is checked
        // separately from the printed pages.
        EXPECT_EQ(picturetest::Misfits(r.printed), "") << dpi;
        EXPECT_EQ(picturetest::Misfits(r.previewed), "") << "preview " << dpi;
    }
}

TEST(IshemReport, HeaderTitlesBreakAtTheirHyphensAndEveryTextFits)
{
    FormRun<TIshemReport> r;
    AddSt(r.results(), 0, 600 * kMinute, 10 * kMinute, 4).Comment = "после нагрузки";
    AddSt(r.results(), 2, 700 * kMinute, 75 * kMinute, 3);
    ExpectTitlesBrokenAtTheirHyphensAndTextsFitting(r);
}

TEST(QtEpisReport, HeaderTitlesBreakAtTheirHyphensAndEveryTextFits)
{
    FormRun<TQtEpisReport> r;
    AddQt(r.results(), 600 * kMinute, 10 * kMinute, 1);
    // Half a minute brings the long wording "менее 0,1% в сутки" into the statistics, which has to
    // fit as well.
    AddQt(r.results(), 700 * kMinute, 30 * 250, 0);
    ExpectTitlesBrokenAtTheirHyphensAndTextsFitting(r);
    // The rate's title is about as wide as its column: on one line it would touch the column's
    // rules on both sides, so it breaks after its comma.
    for (double dpi : { 110.0, 300.0, 600.0 }) {
        r.prepare(dpi);
        // The two halves are looked for as separate texts, so a title printed on one line would
        // not pass.
        EXPECT_TRUE(r.onPage(0, QStringLiteral("ЧСС,"))) << dpi << r.pages[0].join(u'|').toStdString();
        EXPECT_TRUE(r.onPage(0, QStringLiteral("уд/мин"))) << dpi;
    }
}

} // namespace
