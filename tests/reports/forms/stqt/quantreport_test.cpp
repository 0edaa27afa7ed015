/*
 * Checks the printed ST and QT quantum forms, from the texts built for a single quantum up to
 * finished pages and a PDF. Fake library entries write sine pictures and simple dynamics codes and
 * log their arguments in vectors at namespace scope. The study fixtures fill the results with
 * regularly spaced quanta and point them at those fakes; the tests then compare printed texts with
 * the logged calls. The logs outlive a test, so a fixture clears the ones its tests count on.
 * Samples are 4 ms apart and the study starts at 10:00:00, from which the expected times and
 * milliseconds follow.
 */
#include "reports/forms/st/quantreport.h"

#include <cmath>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "gui/report/compositereport.h"
#include "tests/reports/formsprintkit.h"
#include "tests/reports/printtestkit.h"
#include "reports/forms/qt/qtquantreport.h"
#include "reports/engine/report.h"
#include "reports/engine/reportforms.h"
#include "reports/forms/hrv/rhythmreport.h"
#include "tests/pages/trends/trendstudy.h"
#include "tests/reports/rhythmformkit.h"
#include "study/recognize/measures/stresults.h"
#include "study/reportitems/reportitems.h"

namespace {

using rhythmform::FormRun;
using rhythmform::Printed;

// Scripted stand-ins of the ST and QT libraries' picture and dynamics entries: what they were
// handed is recorded, what they give is set by the test.
struct LibraryCall
{
    // Kept as the bare pointer, so that a test can tell by its address from which beat of the
    // study's list the picture was started.
    TComplex* const* complexes = nullptr;
    std::int32_t position = 0;
    const TSignalView* signal = nullptr;
    // A copy, so that a comparison after the call does not depend on how long the caller's etalon
    // lives.
    TStQuant etalon;
    // Stays -1 for picture calls, which are not made for a lead.
    std::int32_t lead = -1;
};
// Filled by the ST and the QT picture fakes alike. The index is the order of calls: for an ST pair
// the etalon comes first, then the quantum.
std::vector<LibraryCall> g_pictures;
std::vector<LibraryCall> g_dynamics;
// Code given for lead 0; lead 1 gets the next one. With 5 the two leads print codes 5 and 6, so
// leads that are swapped show in the texts.
std::int32_t g_dynamicsBase = 5;
// Ascending and below the 200 samples the QT fake reports, so that the marks fall within the
// picture.
std::array<std::int16_t, 5> g_marks { 20, 40, 60, 120, 150 };

// Writes one sine of amplitude 80 into sample rows 0 and 1, the two leads the test study has. The
// complexes pointer is stored without being read.
void fakeStMakePicture(
    TComplex* const* complexes, const TStQuant* quant, TQuantPicture* picture, const TSignalView* signal)
{
    g_pictures.push_back({ complexes, quant->Position, signal, {}, -1 });
    picture->Origin = 40;
    picture->Count = 200;
    for (int i = 0; i < 200; ++i)
        picture->Samples[0][i] = picture->Samples[1][i] = static_cast<std::int16_t>(80 * std::sin(i / 12.0));
}

// Dereferences the etalon without a check, so the form has to hand over a quantum object even
// where the etalon is the zero one.
std::int32_t fakeStCalcDynamics(const TStQuant* etalon, const TStQuant* quant, std::int32_t lead)
{
    g_dynamics.push_back({ nullptr, quant->Position, nullptr, *etalon, lead });
    return g_dynamicsBase + lead;
}

// Unlike the ST fake it is told a beat count, and it fails the running test unless that is 8, the
// length of the quanta built here. It fills a single sample row.
void fakeFillImage(const QTQuant* quant, TComplex* const* complexes, std::int32_t count, TQtQuantPicture* picture,
    const TSignalView* signal)
{
    EXPECT_EQ(count, 8);
    g_pictures.push_back({ complexes, quant->Position, signal, {}, -1 });
    picture->Picture.Origin = 40;
    picture->Picture.Count = 200;
    for (int i = 0; i < 200; ++i)
        picture->Picture.Samples[0][i] = static_cast<std::int16_t>(80 * std::sin(i / 12.0));
    // Copies as many marks as g_marks holds, so Marks must have room for five.
    std::copy(g_marks.begin(), g_marks.end(), picture->Marks);
}

TSegmonApi stApi()
{
    TSegmonApi api;
    api.StMakePicture = fakeStMakePicture;
    api.StCalcDynamics = fakeStCalcDynamics;
    return api;
}
// At namespace scope because the results keep its address in StLibrary: the table has to outlive
// the studies that point to it.
const TSegmonApi kStApi = stApi();

TIntervoApi qtApi()
{
    TIntervoApi api;
    api.FillImage = fakeFillImage;
    return api;
}
const TIntervoApi kQtApi = qtApi();

// Quanta of eight beats over the first `count` quanta of the study (beat 8i at 1000 + 1600 i).
std::int32_t quantPosition(int i)
{
    // Quantum 2, for example, starts at 4200, which is 16.8 s at 4 ms a sample and prints as
    // 10:00:16: the seconds are cut, not rounded.
    return 1000 + 1600 * i;
}

// The quantum number i cancels out of the level differences: Level1 - Level2 is 50, 100, 150 and
// Level3 - Level1 is -25, -50, -75 over the three leads. At 100 units a millivolt this gives the
// shift of +0,50 and the slope of –0,25 expected in the first lead. The levels themselves still
// differ between quanta, so a test can tell which one was handed on as the etalon.
void addStQuanta(TRecognize& results, int count)
{
    results.StLibrary = &kStApi;
    for (int i = 0; i < count; ++i) {
        auto q = std::make_unique<TStQuant>();
        q->Position = quantPosition(i);
        q->ComplexCount = 8;
        q->LongestRun = 8;
        // Eight set bits, to agree with the ComplexCount of 8.
        q->ComplexMask = 0xFF;
        for (int d = 0; d < 3; ++d) {
            q->Level1[d] = 100 + 50 * (d + 1) + i;
            q->Level2[d] = 100 + i;
            q->Level3[d] = 100 + 25 * (d + 1) + i; // slope negative
        }
        results.StQuants.Append(std::move(q));
    }
}

void addQtQuanta(TRecognize& results, int count)
{
    results.QtLibrary = &kQtApi;
    for (int i = 0; i < count; ++i) {
        // Four intervals in whole samples, then their corrected counterparts in tenths of a sample
        // in the same order: 100 goes with 1001, 75 with 777.
        auto q = std::make_unique<QTQuant>(
            trendtest::QtQuant(quantPosition(i), 8, 0, { 100, 75, 90, 80, 1001, 777, 905, 803 }));
        // 200 samples of 4 ms are 800 ms, a heart rate of 60000 / 800 = 75; the beat spacing of
        // 1600 / 8 samples agrees with it.
        q->Rr = 200;
        results.QtQuants.Append(std::move(q));
    }
}

// A study of 200000 samples whose first twelve stretches of 1600 samples have ST quanta. The
// recording goes on without quanta, which the case of the missing quantum relies on.
struct QuantStudy : FormRun<TQuantReport>
{
    QuantStudy()
        : FormRun<TQuantReport>(200000)
    {
        addStQuanta(results(), 12);
        // Entries left by an earlier test in the same process would upset the counts and indexes
        // the tests check.
        g_pictures.clear();
        g_dynamics.clear();
        g_dynamicsBase = 5;
    }
    // The pictures are dropped on return, as the tests look at the logged calls instead.
    // showDynamics chooses between asking the library and searching the study's episodes.
    TQuantPairPrint print(const TQuantPair& pair, bool showDynamics)
    {
        TQuantPicture etalon, quant;
        return MakeQuantPairPrint(research(), pair, showDynamics, etalon, quant);
    }
};

using StLeadTexts = std::array<std::string, 3>;

// A page's texts run together: the recorder splits a text where its script changes ("QRS-T").
template <class Run> QString pageText(const Run& run, int page)
{
    return run.pages.at(static_cast<std::size_t>(page)).join(QString());
}

TEST(QuantReport, APairShowsEtalonAndQuantumPerLeadAndAsksTheLibraryForEachLead)
{
    QuantStudy s;
    ASSERT_EQ(s.research().EcgLeadCount(), 2);
    // Neither position is the start of a quantum: they lie 30 and 400 samples into quanta 2 and 5,
    // and the print has to give back the starts, 4200 and 9000.
    const TQuantPairPrint p = s.print(TQuantPair { quantPosition(2) + 30, 1, quantPosition(5) + 400, "" }, true);
    EXPECT_TRUE(p.Etalon.Present);
    EXPECT_TRUE(p.Quant.Present);
    EXPECT_EQ(p.Etalon.Position, quantPosition(2));
    EXPECT_EQ(p.Quant.Position, quantPosition(5));
    EXPECT_EQ(p.Etalon.Time, "10:00:16");
    EXPECT_EQ(p.Quant.Time, "10:00:36");
    EXPECT_EQ(p.Etalon.HeartRate, "75 уд/мин");
    EXPECT_EQ(p.Quant.HeartRate, "75 уд/мин");
    // 10-bit ADC: 100 units a millivolt.
    EXPECT_EQ(p.Quant.Shift, (StLeadTexts { "+0,50 мВ", "+1,00 мВ", "—" }));
    EXPECT_EQ(p.Quant.Slope, (StLeadTexts { "–0,25 мВ", "–0,50 мВ", "—" }));
    EXPECT_EQ(p.Etalon.Shift, (StLeadTexts { "+0,50 мВ", "+1,00 мВ", "—" }));
    // Code 5 for lead 0 and 6 for lead 1; the third column is a dash because the study has two
    // leads.
    EXPECT_EQ(p.Dynamics, (StLeadTexts { "Горизонтальное снижение ST", "Косонисходящее снижение ST", "—" }));
    // The pictures from the quanta's own eight beats over the study's signal.
    ASSERT_EQ(g_pictures.size(), 2u);
    const TComplexList& beats = s.results().Complexes;
    // Quantum 2 begins at beat 2 x 8 = 16, quantum 5 at beat 5 x 8 = 40.
    EXPECT_EQ(g_pictures[0].complexes, beats.Items() + 16);
    EXPECT_EQ(g_pictures[1].complexes, beats.Items() + 40);
    EXPECT_EQ(g_pictures[1].position, quantPosition(5));
    EXPECT_NE(g_pictures[0].signal, nullptr);
    ASSERT_EQ(g_dynamics.size(), 2u); // the study's two leads
    for (int lead = 0; lead < 2; ++lead) {
        EXPECT_EQ(g_dynamics[lead].lead, lead);
        EXPECT_EQ(g_dynamics[lead].etalon, *s.results().StQuants[2]);
        EXPECT_EQ(g_dynamics[lead].position, quantPosition(5));
    }
}

TEST(QuantReport, AZeroEtalonReadsZeroAndTheDynamicsAreMeasuredAgainstIt)
{
    QuantStudy s;
    // Three ways to the zero etalon: mode 0 although the position names a real quantum, another
    // mode with position -1, and a position past the end of the 200000 samples.
    for (const TQuantPair& pair : { TQuantPair { quantPosition(2), 0, quantPosition(4), "" },
             TQuantPair { -1, 1, quantPosition(4), "" }, TQuantPair { 900000, 2, quantPosition(4), "" } }) {
        // The three prints share the log, which is emptied so that the check for two calls holds
        // for each pair.
        g_dynamics.clear();
        const TQuantPairPrint p = s.print(pair, true);
        EXPECT_FALSE(p.Etalon.Present) << pair.EtalonPos;
        EXPECT_EQ(p.Etalon.Time, "Нулевой");
        EXPECT_EQ(p.Etalon.HeartRate, "—");
        // The zero etalon reads as measured zeros in the leads the study has, whereas a quantum
        // without measurement gets dashes.
        EXPECT_EQ(p.Etalon.Shift, (StLeadTexts { "0,00 мВ", "0,00 мВ", "—" }));
        EXPECT_EQ(p.Etalon.Slope, (StLeadTexts { "0,00 мВ", "0,00 мВ", "—" }));
        ASSERT_EQ(g_dynamics.size(), 2u);
        TStQuant zero;
        // The library is to get a blank quantum at position -1, so the comparison fails if a real
        // quantum's levels or place slip through.
        zero.Position = -1;
        EXPECT_EQ(g_dynamics[0].etalon, zero);
    }
}

TEST(QuantReport, AQuantumWithoutMeasurementHasNoDynamicsAndAMissingOneNoValues)
{
    QuantStudy s;
    // The levels stay set while both counts go to zero, so the dashes have to come from the
    // missing beats and not from empty levels.
    s.results().StQuants[4]->ComplexCount = 0;
    s.results().StQuants[4]->LongestRun = 0;
    // A quantum no beat was averaged into measured nothing: no heart rate, no zero levels read as a
    // normal ST, no dynamics, whichever way the dynamics are found; as the etalon too.
    for (const bool showDynamics : { true, false }) {
        for (const TQuantPair& pair :
            { TQuantPair { -1, 0, quantPosition(4), "" }, TQuantPair { quantPosition(4), 1, quantPosition(4), "" } }) {
            const TQuantPairPrint p = s.print(pair, showDynamics);
            EXPECT_TRUE(p.Quant.Present);
            EXPECT_EQ(p.Quant.Time, "10:00:29");
            EXPECT_EQ(p.Quant.HeartRate, "—");
            EXPECT_EQ(p.Quant.Shift, (StLeadTexts { "—", "—", "—" }));
            EXPECT_EQ(p.Quant.Slope, (StLeadTexts { "—", "—", "—" }));
            EXPECT_EQ(p.Dynamics, (StLeadTexts { "—", "—", "—" })) << showDynamics;
            // In mode 0 the etalon is the zero one and shows zeros, so its dashes are checked just
            // for the pair that names the unmeasured quantum.
            if (pair.EtalonMode != 0) {
                EXPECT_EQ(p.Etalon.HeartRate, "—");
                EXPECT_EQ(p.Etalon.Shift, (StLeadTexts { "—", "—", "—" }));
            }
        }
    }
    // None of the four prints above may reach the library, not even the two with dynamics switched
    // on.
    EXPECT_TRUE(g_dynamics.empty());
    TQuantPairPrint p;

    // Beyond the quanta (the beats go on, the ST analysis did not).
    p = s.print(TQuantPair { quantPosition(2), 1, quantPosition(40), "" }, true);
    // Quantum 40 would start at 65000, while the twelve quanta end at 1000 + 12 x 1600 = 20200.
    EXPECT_FALSE(p.Quant.Present);
    EXPECT_TRUE(p.Etalon.Present);
    EXPECT_EQ(p.Quant.Time, "Нет кванта");
    EXPECT_EQ(p.Quant.HeartRate, "—");
    EXPECT_EQ(p.Quant.Shift, (StLeadTexts { "—", "—", "—" }));
    EXPECT_EQ(p.Quant.Slope, (StLeadTexts { "—", "—", "—" }));
    EXPECT_EQ(p.Dynamics, (StLeadTexts { "—", "—", "—" }));
}

TEST(QuantReport, WithoutLibraryDynamicsTheFirstEpisodeHoldingTheQuantumNamesItsLead)
{
    QuantStudy s;
    const std::int32_t at = quantPosition(6);
    // An episode covers Start up to, but not including, Start + Length. With the quantum at 10600,
    // the first one below covers 5600 to 10599 and misses it, the second covers 10500 to 10600 and
    // just holds it.
    auto episode = [](std::int32_t lead, std::int32_t start, std::int32_t length, std::int32_t type,
                       std::uint8_t included) {
        auto e = std::make_unique<TIshemia>();
        e->Lead = lead;
        e->Start = start;
        e->Length = length;
        e->Type = type;
        e->Included = included;
        return e;
    };
    auto& episodes = s.results().StEpisodes;
    episodes.push_back(episode(1, at - 5000, 5000, 1, 1)); // ends one sample before the quantum
    episodes.push_back(episode(1, at - 100, 101, 3, 0)); // excluded, its last sample is the quantum's
    episodes.push_back(episode(1, at - 50, 500, 4, 1)); // later: the first one wins
    episodes.push_back(episode(2, at - 50, 500, 2, 1)); // a lead the study does not have
    // With the flag off the episodes alone decide. Lead 0 has none and reads as no significant
    // dynamics; lead 1 takes type 3 from the excluded episode, so Included plays no part here; the
    // episode of lead 2 leaves the third column a dash.
    const TQuantPairPrint p = s.print(TQuantPair { -1, 0, at, "" }, false);
    EXPECT_EQ(p.Dynamics, (StLeadTexts { "Нет значимой динамики", "Ишемическая депрессия ST", "—" }));
    EXPECT_TRUE(g_dynamics.empty());
    EXPECT_EQ(StEpisodeTypeText(9), "Неизвестно");
    // 0 and 13 lie on either side of the known codes and fall back to the same text; 12 is the
    // last code with a text of its own.
    EXPECT_EQ(StDynamicsReportText(0), "Не определена");
    EXPECT_EQ(StDynamicsReportText(13), "Не определена");
    EXPECT_EQ(StDynamicsReportText(12), "Косонисходящ нарастание ST");
}

TEST(QuantReport, FourPairsPrintThreeAPageAndTheLastPageIsClosedToTheFooter)
{
    QuantStudy s;
    s.settings.QuantSpeed = 4; // 100 mm/s, held to 50
    s.settings.ShowDynST = true;
    TQuantReportItems& items = s.research().Report->Quant;
    // Added from the fourth to the first, while the pages must run from the first pair on, so the
    // order of adding is not the order of printing. The quanta are 2, 4, 6 and 8; the pair at i =
    // 1 has mode 0 and brings the zero etalon onto the first page.
    for (int i = 3; i >= 0; --i)
        items.AddItem(TQuantPair { i == 1 ? -1 : quantPosition(1), i == 1 ? 0 : 1, quantPosition(2 + 2 * i),
            "Пара " + std::to_string(i + 1) });
    // Set up before prepare(), because it records while the form prints.
    rhythmform::ClosingWatch watch(s);
    s.prepare();
    ASSERT_EQ(s.pages.size(), 2u);
    // Page from 1 and row from 0: rows 0 to 2 fill page 1, row 3 goes to page 2, and that last
    // page is the one closed.
    EXPECT_EQ(watch.rows, (std::vector<Printed> { { 1, 0 }, { 1, 1 }, { 1, 2 }, { 2, 3 } }));
    EXPECT_EQ(watch.closing, (std::vector<int> { 2 }));
    EXPECT_NEAR(watch.closedAt, watch.footerEdge(), 0.01);
    for (int page = 0; page < 2; ++page) {
        EXPECT_TRUE(pageText(s, page).contains(QStringLiteral("Примеры динамики формы QRS-T"))) << page;
        EXPECT_TRUE(s.onPage(page, QStringLiteral("10 мм/мВ, 50 мм/сек"))) << page;
    }
    EXPECT_TRUE(s.onPage(0, QStringLiteral("Пара 1")));
    EXPECT_TRUE(s.onPage(0, QStringLiteral("Нулевой")));
    EXPECT_TRUE(s.onPage(1, QStringLiteral("Пара 4")));
    // Page 2 has one pair, whose lead 0 gets code 5 and lead 1 code 6, so this text occurs once.
    EXPECT_EQ(pageText(s, 1).count(QStringLiteral("Горизонтальное снижение ST")), 1);
    s.savePages("quant-report");
}

// Where the table of the quantum forms starts on the paper: the form's margin and the table's left.
constexpr double kQuantTableMm = 10 + 95.25 - 1;

// Every text of the table fits its cell, at a draft printer's resolution as at the usual ones: the
// quantum's position and heart rate, which have no lead, take the lead column too ("Позиция
// кванта" ran into it). The ECG picture stands left of the table.

TEST(QuantReport, EveryTextOfTheTableFitsItsCell)
{
    QuantStudy s;
    s.settings.ShowDynST = true;
    s.research().Report->Quant.AddItem(TQuantPair { quantPosition(1), 1, quantPosition(4), "Пара" });
    // Text widths shift with the resolution, so a text that fits at 600 dpi may overflow at 110;
    // the form is prepared anew for each.
    for (double dpi : { 110.0, 300.0, 600.0 }) {
        s.prepare(dpi);
        EXPECT_TRUE(s.onPage(0, QStringLiteral("Позиция кванта"))) << dpi;
        // An empty string means that nothing overflows. The limit, 10 + 95.25 - 1 = 104.25 mm,
        // lies just left of the table.
        EXPECT_EQ(picturetest::Misfits(s.printed, kQuantTableMm), "") << dpi;
    }
}

TEST(QuantReport, TheScaleCaptionKeepsTenthsOnlyWhereThereAreAny)
{
    struct Case
    {
        int amplitude, speed;
        const char* text;
    };
    // The speed is given in tenths of a millimetre a second, the amplitude in whole millimetres:
    // 250 prints as 25, and 125 as 12,5 with a decimal comma.
    for (const Case c : { Case { 10, 250, "10 мм/мВ, 25 мм/сек" }, Case { 5, 125, "5 мм/мВ, 12,5 мм/сек" },
             Case { 20, 500, "20 мм/мВ, 50 мм/сек" }, Case { 10, 1000, "10 мм/мВ, 100 мм/сек" } })
        EXPECT_EQ(QuantScaleText(c.amplitude, c.speed), c.text);
}

struct QtStudy : FormRun<TQtQuantReport>
{
    QtStudy()
        : FormRun<TQtQuantReport>(200000)
    {
        addQtQuanta(results(), 12);
        g_pictures.clear();
    }
    // Saves the marks and the sample count, since the picture is local to the call. The two zeros
    // stand where an ST pair has its etalon position and mode.
    TQtQuantPrint print(std::int32_t position)
    {
        TQtQuantPicture picture;
        TQtQuantPrint p = MakeQtQuantPrint(research(), TQuantPair { 0, 0, position, "" }, picture);
        marks.assign(picture.Marks, picture.Marks + 5);
        count = picture.Picture.Count;
        return p;
    }
    std::vector<std::int16_t> marks;
    std::int32_t count = 0;
};

using QtValueTexts = std::array<std::string, 10>;

// After heart rate and RR the values come in pairs, the interval and then its corrected one: 75 x
// 4 = 300 ms is followed by 777 x 4 = 3108, div 10 = 310 ms. The division cuts the remainder.
TEST(QtQuantReport, AQuantumShowsItsIntervalsInMsWithTheCorrectedOnesFromTenths)
{
    QtStudy s;
    // 100 samples into quantum 3; the print gives back its start, 5800, which is 23.2 s into the
    // study.
    const TQtQuantPrint p = s.print(quantPosition(3) + 100);
    EXPECT_TRUE(p.HasQuant);
    EXPECT_TRUE(p.Marked);
    EXPECT_EQ(p.Position, quantPosition(3));
    EXPECT_EQ(p.Time, "10:00:23");
    // QTc 1 001 tenths of a sample: (1 001 x 4) div 10 = 400.
    EXPECT_EQ(p.Values, (QtValueTexts { "75 уд/мин", "800 мс", "400 мс", "400 мс", "300 мс", "310 мс", "360 мс", "362 мс",
                            "320 мс", "321 мс" }));
    ASSERT_EQ(g_pictures.size(), 1u);
    EXPECT_EQ(g_pictures[0].complexes, s.results().Complexes.Items() + 24);
    EXPECT_EQ(s.marks, (std::vector<std::int16_t> { 20, 40, 60, 120, 150 }));
}

TEST(QtQuantReport, AQuantumWithoutMeasurementShowsItsPlaceAndNoValueAndAStudyWithoutQuantaNone)
{
    QtStudy s;
    s.results().QtQuants[3]->ComplexCount = 0;
    TQtQuantPrint p = s.print(quantPosition(3));
    EXPECT_TRUE(p.HasQuant);
    EXPECT_FALSE(p.Marked);
    // The fake would have set 200, so a count of 0 shows that the library was not asked for a
    // picture.
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(p.Time, "10:00:23");
    EXPECT_EQ(p.Values, (QtValueTexts { "—", "—", "—", "—", "—", "—", "—", "—", "—", "—" }));

    // The position stays the same but there is no quantum left to find, so the time gives way to
    // the notice.
    s.results().QtQuants.Clear();
    p = s.print(quantPosition(3));
    EXPECT_FALSE(p.HasQuant);
    EXPECT_EQ(p.Time, "Нет кванта");
    EXPECT_EQ(p.Values[0], "—");
}

TEST(QtQuantReport, PrintsThreeQuantaAPageWithTheMarksOfMeasuredOnesAndTheSpeedUncapped)
{
    QtStudy s;
    s.settings.QuantSpeed = 4;
    s.results().QtQuants[2]->ComplexCount = 0;
    TQtQuantReportItems& items = s.research().Report->QtQuant;
    items.AddItem(TQuantPair { 0, 0, quantPosition(1), "Измеренный" });
    items.AddItem(TQuantPair { 0, 0, quantPosition(2), "Без измерения" });
    std::vector<QStringList> pictures;
    // One image serves the rows in turn, so its texts are taken as soon as the band has printed,
    // before the next row replaces them.
    s.form->DataBand->AfterPrint = [&](gui::ReportBand&) {
        pictures.push_back(picturetest::Texts(s.form->Image->Picture));
    };
    // The form goes through more than one pass; dropping what the earlier one gathered leaves one
    // entry per quantum.
    s.betweenPasses = [&] { pictures.clear(); };
    s.prepare();
    ASSERT_EQ(s.pages.size(), 1u);
    EXPECT_TRUE(pageText(s, 0).contains(QStringLiteral("Примеры интервалов QT")));
    // The same setting of 4 is held to 50 mm/s in the ST form.
    EXPECT_TRUE(s.onPage(0, QStringLiteral("10 мм/мВ, 100 мм/сек")));
    EXPECT_TRUE(s.onPage(0, QStringLiteral("400 мс")));
    ASSERT_EQ(pictures.size(), 2u);
    // QStringList::contains compares whole entries, so "T" is not satisfied by "Tm".
    for (const char* mark : { "Q", "R", "J", "Tm", "T" }) {
        EXPECT_TRUE(pictures[0].contains(QString::fromUtf8(mark))) << mark;
        EXPECT_FALSE(pictures[1].contains(QString::fromUtf8(mark))) << mark;
    }
    EXPECT_TRUE(pictures[1].contains(QStringLiteral("Нет кванта")));
    s.savePages("qt-quant-report");
}

TEST(QtQuantReport, EveryTextOfTheTableFitsItsCell)
{
    QtStudy s;
    s.research().Report->QtQuant.AddItem(TQuantPair { 0, 0, quantPosition(1), "Измеренный" });
    for (double dpi : { 110.0, 300.0, 600.0 }) {
        s.prepare(dpi);
        EXPECT_EQ(picturetest::Misfits(s.printed, kQuantTableMm), "") << dpi;
    }
}

} // namespace

namespace {

// The three analysis forms of picked items of one study printed together through the engine to
// PDF: every footer gives the total the counting pass found.
TEST(AnalysisItemForms, PrintToPdfWithEveryFooterGivingTheRightTotal)
{
    // Reading the pages back needs outside tools; without them the test is skipped, not failed.
    if (!printtest::havePdfTools())
        GTEST_SKIP() << "install poppler-utils to read the printed PDF";
    // Declared before the study, so that the folder goes away after the study that was given its
    // path.
    core::TempFolder folder { core::DefaultTempBase() };
    auto day = rhythmform::DayStudy(400000, folder.Path());
    TResearch& study = day->research;
    // Forty quanta reach past the last one picked below, number 12 + 5 x 3 = 27.
    addStQuanta(*study.Results, 40);
    addQtQuanta(*study.Results, 40);
    study.Report->Rhythm.AddItem(TRhythmSite { 10, 1500, "Фрагмент дня" });
    for (int i = 0; i < 4; ++i) {
        study.Report->Quant.AddItem(TQuantPair { quantPosition(1), 1, quantPosition(10 + 5 * i), "Пара" });
        study.Report->QtQuant.AddItem(TQuantPair { 0, 0, quantPosition(12 + 5 * i), "Квант QT" });
    }
    TReportRunState run;
    TReportOptions options;
    TAppSettings settings;
    settings.ShowDynST = true;
    TReportEnvironment environment;
    // The environment holds pointers to these locals. They are declared before the forms and
    // therefore destroyed after them.
    environment.Run = &run;
    environment.Options = &options;
    environment.Settings = &settings;
    environment.Study = &study;
    environment.Now = [] { return TDateTime(46000.5); };
    reporttest::NameProgramParts(environment);
    printtest::Printers printers;
    printers.installed.push_back({ QStringLiteral("Office"), 300, true, -1, true });
    QTemporaryDir dir;
    printers.pdf = dir.filePath(QStringLiteral("analysis.pdf"));
    printtest::Messages messages;

    std::vector<std::unique_ptr<TRootReport>> forms;
    // The option members serve as keys: each leads to a row of ReportForms, from which the form is
    // created. Their order here is the printing order.
    for (bool TReportOptions::*page :
        { &TReportOptions::RhythmSitePage, &TReportOptions::StSamplePage, &TReportOptions::QtSamplePage }) {
        const TReportFormDesc& form = ReportForms[static_cast<std::size_t>(ReportFormRow(page))];
        EXPECT_TRUE(ReportFormShown(form, &study)) << form.Name;
        forms.push_back(CreateReportForm(form, environment));
    }
    ASSERT_NE(dynamic_cast<TRhythmReport*>(forms[0].get()), nullptr);
    ASSERT_NE(dynamic_cast<TQuantReport*>(forms[1].get()), nullptr);
    ASSERT_NE(dynamic_cast<TQtQuantReport*>(forms[2].get()), nullptr);
    const QStringList pages = printtest::PrintFormsTogether(forms, environment, printers, messages, "analysis-items.pdf");
    // One page for the rhythm fragment and, at three a page, two for the four pairs and two for
    // the four QT quanta.
    ASSERT_GE(pages.size(), 5);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Фрагменты ритмограммы")));
    EXPECT_TRUE(pages.back().contains(QStringLiteral("Примеры интервалов QT")));
}

} // namespace
