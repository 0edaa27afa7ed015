/*
 * Checks the summary report of trends, first its model alone and then whole printed pages. A
 * scripted variability library answers the whole-study run and the runs per column differently, so
 * a value shows which run it was read from. The page tests share a fixture that puts this library
 * into the form's environment; a test fills the results, ticks trend kinds and prepares the form,
 * and after that compares the model's lines, the page texts and the library calls. A ticked kind
 * is expected in print only if the study has data for it.
 */
#include "reports/forms/trends/sumreport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "foundation/appsettings.h"
#include "render/trend/trendpicture.h"
#include "tests/reports/rhythmformkit.h"
#include "study/reportitems/reportitems.h"
#include "tests/pages/trends/trendstudy.h"

namespace {

using rhythmform::FormRun;
using trendtest::FakeVrsLibrary;

// The whole-study run (the one handed every one of the study's `beats`) and one per column: the
// call's number in SDNN and NN50, so that a column shows which run it was read from.
void scriptVariability(FakeVrsLibrary& vrs, std::int32_t beats)
{
    // The whole-study run is recognised by its beat count alone, so a column handed that many
    // beats would be taken for it. Sdnn, Rmssd and Svvr are in samples of 4 ms: 30, 10 and 25
    // print as 120, 40 and 100 ms.
    vrs.Script = [beats](std::size_t call, const _vrs_init_struct& params) {
        _vrs_responce_struct r {};
        if (params.ComplexCount == beats) {
            r.NnCountWord = 999; // NN intervals enough to stand for the study
            r.Sdnn = 30;
            r.Nn50 = 5;
            // Zero percent beside an Nn50 of 5 is what the caption shows as <1%.
            r.Pnn50 = 0;
            r.Rmssd = 10;
            r.Svvr = 25;
        } else {
            r.Sdnn = static_cast<std::int32_t>(call);
            r.Nn50 = static_cast<std::int32_t>(100 + call);
            r.Pnn50 = 3;
            r.Rmssd = 7;
            r.Svvr = 20;
        }
        return r;
    };
}

// A form run whose form calls the given variability library.
struct SumRun : FormRun<TSumReport>
{
    // The default of 21600000 samples is 24 hours at 4 ms a sample.
    explicit SumRun(std::int64_t samples = 21600000)
        : FormRun<TSumReport>(samples)
    {
        // The beat count is taken here once; a test that changes the beats afterwards no longer
        // meets the whole-study branch.
        scriptVariability(vrs, results().Complexes.Count());
        environment.Vrs = &vrs;
        // The base class is constructed before the library is put into the environment, so the
        // form is made anew from the environment that has it.
        form = std::make_unique<TSumReport>(environment);
    }

    void tick(std::initializer_list<int> kinds)
    {
        for (const int kind : kinds)
            research().Report->Sum.SelectTrend(kind, true);
    }
    // ST quanta every ten minutes, shift `shift` in every lead, reliable.
    void addStQuanta(int shift)
    {
        // 150000 samples of 4 ms are the ten minutes. Starting at 60000 and staying below 21000000
        // gives 140 quanta.
        for (std::int32_t at = 60000; at < 21000000; at += 150000)
            results().StQuants.Append(std::make_unique<TStQuant>(
                trendtest::StQuant(at, 8, 8, { shift, shift, shift }, { 10, 10, 10 })));
        results().StQuantsDirty = 0;
    }

    FakeVrsLibrary vrs;
};

TEST(SumReportModel, NamesCaptionsAndLabelStepsOfTheKinds)
{
    trendtest::TrendStudy t;
    t.SelectAll();
    TResearch& study = *t.Built.Study;
    FakeVrsLibrary vrs;
    scriptVariability(vrs, study.Results->Complexes.Count());
    TSumReportModel model;
    model.Build(study, t.Profile, study.Report->Sum, false, vrs);

    std::vector<int> every(TrendKindCount);
    std::iota(every.begin(), every.end(), 0);
    EXPECT_EQ(model.Lines().Lines(), every); // three leads: every kind has data

    struct Case
    {
        int kind;
        const char* name;
        const char* caption; // exact, or the start of it when `start` is set
        bool start;
        int labelStep;
    };
    const Case cases[] = {
        { 0, "Частота сердечных сокращений", "Средняя ЧСС: ", true, 0 },
        { 1, "Интервал RR", "", false, 100 },
        { 2, "Желудочковые экстрасистолы", "Всего: 3", false, 0 },
        { 7, "Желудочковая квадригеминия", "Всего: 1", false, 0 },
        { 13, "Наджелудочковая квадригеминия", "Всего: 2", false, 0 },
        { 17, "Парасистолия", "Всего: 1", false, 0 },
        { 20, "Интервал NN", "", false, 100 },
        { 21, "Разность интервалов NN", "", false, 1 },
        { 22, "SDNN", "Среднее SDNN: 120 мс", false, 0 },
        { 23, "NN50", "Суммарное NN50: 5", false, 0 },
        { 24, "pNN50", "Среднее pNN50: <1%", false, 0 },
        { 25, "RMSSD", "Среднее RMSSD: 40 мс", false, 0 },
        { 26, "СВВР", "Среднее СВВР: 100 мс", false, 0 },
        { 27, "Смещение сегмента ST", "Отведение № 1", false, 0 },
        { 29, "Смещение сегмента ST", "Отведение № 3", false, 0 },
        { 31, "Наклон сегмента ST", "Отведение № 2", false, 0 },
        { 33, "Длительность QRS", "", false, 100 },
        { 39, "Корригированный интервал QTc", "", false, 100 },
        { 43, "Корригированный интервал RTmc", "", false, 100 },
        { 44, "Дисперсия D(QT)", "", false, 0 },
        { 45, "Дисперсия D(QTc)", "", false, 0 },
        { 46, "Амплитуда зубца T", "Отведение № 1", false, 0 },
        { 48, "Амплитуда зубца T", "Отведение № 3", false, 0 },
        { 49, "Систолическое АД", "Среднее значение: ", true, 0 },
        { 50, "Среднее АД", "Среднее значение: ", true, 0 },
        { 53, "Частота пульса", "Среднее значение: ", true, 0 },
        { 54, "Двойное произведение", "Среднее значение: ", true, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SumReportKindName(c.kind), c.name) << c.kind;
        const std::string caption = model.Caption(c.kind);
        // rfind from position 0 can match nowhere but at the start, which makes it a prefix test
        // for captions whose number is not compared.
        if (c.start)
            EXPECT_EQ(caption.rfind(c.caption, 0), 0u) << c.kind << " " << caption;
        else
            EXPECT_EQ(caption, c.caption) << c.kind;
        EXPECT_EQ(SumReportLabelStep(c.kind), c.labelStep) << c.kind;
    }
    EXPECT_NE(model.Caption(49).find(" мм рт.ст"), std::string::npos);
    EXPECT_NE(model.Caption(53).find(" уд/мин"), std::string::npos);
    EXPECT_NE(model.Caption(54).find(" усл.ед"), std::string::npos);
    // 55 and -1 lie just outside the kinds 0 to 54 and give an empty name.
    EXPECT_EQ(SumReportKindName(55), "");
    EXPECT_EQ(SumReportKindName(-1), "");

    // The five variability kinds read one whole-study run and one run per column.
    const int columns = model.Averaging().PointCount;
    // The loop below indexes the series by this count, so a wrong one ends the test here.
    ASSERT_EQ(columns, 4);
    ASSERT_EQ(vrs.Calls.size(), 1u + columns);
    for (int i = 0; i < columns; ++i) {
        // Column i carries the call number i + 1, times 4 ms: 4 in the first column, 16 in the
        // last. NN50 is a plain count and stays unscaled, 101 to 104, while the СВВР of 20 samples
        // becomes 80 ms.
        EXPECT_EQ(model.Series(22).Values[static_cast<std::size_t>(i)], 4 * (i + 1)) << i;
        EXPECT_EQ(model.Series(23).Values[static_cast<std::size_t>(i)], 100 + i + 1) << i;
        EXPECT_EQ(model.Series(26).Values[static_cast<std::size_t>(i)], 80) << i;
    }
    EXPECT_EQ(model.Series(26).FixedMax, 200); // twice the study's СВВР in ms
}

TEST(SumReportModel, EventsOfAKindAndTheLabelDivisorOfTheSignal)
{
    trendtest::TrendStudy t;
    TResearch& study = *t.Built.Study;
    for (int kind = 2; kind <= 19; ++kind) {
        EXPECT_TRUE(HasKindEvents(study, kind)) << kind;
        EXPECT_TRUE(EventMatchesKind(KindToEventType(kind), kind)) << kind;
        // The kind compared with is 2, or 3 while 2 itself is tested, so it is never the kind's
        // own.
        EXPECT_FALSE(EventMatchesKind(KindToEventType(kind), kind == 2 ? 3 : 2)) << kind;
        EXPECT_FALSE(EventMatchesKind(formats::ViolateUserEvent, kind)) << kind;
    }
    EXPECT_FALSE(HasKindEvents(study, 0));
    EXPECT_FALSE(HasKindEvents(study, 20));
    // Kind 7 loses its events together with the group violations while kind 2 keeps its own, so
    // the two are looked up in different lists.
    study.Results->Violates.Group.clear();
    EXPECT_FALSE(HasKindEvents(study, 7));
    EXPECT_TRUE(HasKindEvents(study, 2));

    FakeVrsLibrary vrs;
    // The divisor is 100 units a millivolt at 10 bits and doubles with each further bit: 12 bits
    // give 100 x 4 = 400, 9 bits give 100 / 2 = 50. AdcShift is the matching power of two, here 0,
    // 2 and -1.
    for (const auto& [bits, divisor] : { std::pair { 10, 100.0 }, std::pair { 12, 400.0 }, std::pair { 9, 50.0 } }) {
        study.Signal->AdcBits = bits;
        // A fresh model for each case, built after AdcBits is set, because the values checked
        // below come from Build.
        TSumReportModel model;
        model.Build(study, t.Profile, study.Report->Sum, false, vrs);
        EXPECT_EQ(model.AdcShift(), bits - 10);
        EXPECT_DOUBLE_EQ(model.LabelDivisor(), divisor) << bits;
    }
}

TEST(SumReport, TheTickedTrendsThatHaveDataPrintUnderTheirNames)
{
    SumRun r;
    r.results().Violates.Group.push_back({ 500000, 501000, 271 }); // a ventricular quadrigeminy
    r.addStQuanta(30);
    // The physician's ticks, as the study file stores and gives them back.
    TSumReportItems ticked;
    ticked.SelectTrend(7, true);
    ticked.SelectTrend(20, true);
    ticked.SelectTrend(27, true);
    ticked.SelectTrend(29, true); // lead 3 of a two-lead recording
    ticked.SelectTrend(34, true); // no QT quanta
    ticked.SelectTrend(49, true); // no measurement
    std::vector<std::uint8_t> block;
    core::ByteWriter out(block);
    ASSERT_TRUE(ticked.SaveItems(out));
    // Made after the save, when the block has its final size and contents.
    core::ByteReader in(block);
    ASSERT_TRUE(r.research().Report->Sum.LoadItems(in));
    // The tick for lead 3 survives loading although the recording has no such lead: missing data
    // keeps a trend out of the print, not out of the selection.
    EXPECT_TRUE(r.research().Report->Sum.IsTrendSelected(29));

    r.prepare();
    EXPECT_EQ(r.form->Model().Lines().Lines(), (std::vector<int> { 7, 20, 27 }));
    ASSERT_EQ(r.pages.size(), 1u);
    r.expectOnPage(
        0, { "Сравнительный анализ трендов", "Усреднение: 3 мин", "Желудочковая квадригеминия", "Всего: 1" });
    EXPECT_TRUE(r.inText(0, QStringLiteral("Интервал NN")));
    // The texts are joined before counting because one text may be recorded in pieces. A count of
    // 1 shows that lead 3 has not printed a second ST trend.
    EXPECT_EQ(r.pages[0].join(QString()).count(QStringLiteral("Смещение сегмента ST")), 1);
    EXPECT_TRUE(r.onPage(0, QStringLiteral("Отведение № 1")));
    EXPECT_FALSE(r.onPage(0, QStringLiteral("Отведение № 3")));
    EXPECT_FALSE(r.inText(0, QStringLiteral("Интервал QT")));
    EXPECT_FALSE(r.onPage(0, QStringLiteral("Систолическое АД")));
    EXPECT_TRUE(r.vrs.Calls.empty()); // no variability kind ticked: the library is not run
    r.savePages("sum-report-ticked");
}

TEST(SumReport, TheHeartRateHeadsEveryPageAndTheVariabilityRunsOncePerColumnAndPass)
{
    SumRun r;
    // Nine kinds, of which 22 to 26 need the variability library and share its runs.
    r.tick({ 0, 1, 20, 21, 22, 23, 24, 25, 26 });
    r.settings.RepHrtTrend = true;
    r.prepare();
    // Seven trends fill the first page. The second 0 is the heart rate repeated at the head of
    // page 2, before 25 and 26.
    EXPECT_EQ(r.form->Model().Lines().Lines(), (std::vector<int> { 0, 1, 20, 21, 22, 23, 24, 0, 25, 26 }));
    ASSERT_EQ(r.pages.size(), 2u);
    for (int page = 0; page < 2; ++page) {
        EXPECT_EQ(r.count(page, QStringLiteral("Частота сердечных сокращений")), 1) << page;
        EXPECT_EQ(r.count(page, QStringLiteral("Средняя ЧСС: 75 уд/мин")), 1) << page;
        EXPECT_TRUE(r.onPage(page, QStringLiteral("Сравнительный анализ трендов"))) << page;
    }
    EXPECT_TRUE(r.inText(0, QStringLiteral("Среднее pNN50: <1%")));
    EXPECT_TRUE(r.inText(0, QStringLiteral("Суммарное NN50: 5")));
    EXPECT_TRUE(r.inText(1, QStringLiteral("Среднее СВВР: 100 мс")));
    // Counting and printing pass: one whole-study run and one per column of 45,750 samples each.
    EXPECT_EQ(r.form->Model().Averaging().PointCount, 473);
    // 2 x 474 = 948 calls. Runs made separately for the five variability kinds would give five
    // times as many.
    EXPECT_EQ(r.vrs.Calls.size(), 2u * (1 + 473));
    r.savePages("sum-report-variability");
}

TEST(SumReport, ABloodPressureOnlyStudyPrintsItsTickedPressureTrends)
{
    // 25 hours: the means are of the whole study.
    SumRun r(22500000);
    // Without beats the kinds built on them have no data. Kinds 22 to 26 are ticked below all the
    // same, and the library must still not be called.
    r.results().Complexes.Clear();
    // 96 readings 15 minutes apart cover 24 hours from minute 600 on. The remainders by 20, 7 and
    // 11 keep the three values from rising and falling together.
    for (int step = 0; step < 96; ++step)
        trendtest::AddPressure(r.research(), 10 * 60 + 15 * step, static_cast<std::uint16_t>(120 + step % 20),
            static_cast<std::uint16_t>(80 + step % 7), static_cast<std::uint16_t>(60 + step % 11));
    for (int kind = 0; kind < TrendKindCount; ++kind)
        r.research().Report->Sum.SelectTrend(kind, true);
    r.prepare();
    EXPECT_EQ(r.form->Model().Lines().Lines(), (std::vector<int> { 49, 50, 51, 52, 53, 54 }));
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_TRUE(r.onPage(0, QStringLiteral("Двойное произведение")));
    EXPECT_FALSE(r.onPage(0, QStringLiteral("Частота сердечных сокращений")));
    bool wholeStudy = false;
    // The caption ends in a mean that is not compared, so the page's texts are searched for one
    // with this beginning.
    for (const QString& text : r.pages[0])
        wholeStudy = wholeStudy || text.startsWith(QStringLiteral("Среднее (за все исследование): "));
    EXPECT_TRUE(wholeStudy);
    EXPECT_TRUE(r.vrs.Calls.empty());
    r.savePages("sum-report-pressure");
}

TEST(SumReport, TwelveBitStLabelsAreMillivoltsOfFourHundredUnits)
{
    SumRun r;
    r.research().Signal->AdcBits = 12;
    r.results().StElevationThreshold = 100; // 1 mV at 10 bits
    r.results().StDepressionThreshold = -100;
    r.addStQuanta(400); // 1 mV at 12 bits
    r.tick({ 27 });
    r.prepare();
    ASSERT_EQ(r.pages.size(), 1u);
    // The value labels stay within the 1 mV of the quanta (4 mV if read as units of 10 bits).
    double largest = 0;
    for (const QString& text : r.pages[0]) {
        bool number = false;
        const double value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&number);
        // The comma tells the millivolt labels from whole numbers on the page, which would
        // otherwise raise the maximum.
        if (number && text.contains(QLatin1Char(',')))
            largest = std::max(largest, std::abs(value));
    }
    // Without a label found, largest would still be 0 and the upper limit below would hold for
    // nothing.
    EXPECT_GT(largest, 0.0);
    EXPECT_LE(largest, 1.0);
    r.savePages("sum-report-st-12bit");
}

} // namespace
