/*
 * Checks the correlation and regression pages of the ST and QT forms. Helpers put quanta into a
 * study, and an item names two parameters by their index; from these come the points, the
 * statistics, both regression lines and the texts of the table. The model tests build one item and
 * compare its numbers and texts, while the form tests add items to the report's list, call
 * prepare() and look at the printed rows, pages and chart. Watchers and options have to be in
 * place before prepare() runs.
 */
#include "reports/forms/stqt/corrreport.h"

#include <cmath>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "formats/qtquant.h"
#include "formats/stquant.h"
#include "gui/chartcanvas.h"
#include "gui/chartpainter.h"
#include "tests/reports/environmentkit.h"
#include "tests/reports/mainstudykit.h"
#include "reports/engine/reportoptions.h"
#include "tests/reports/rhythmformkit.h"
#include "study/reportitems/reportitems.h"
#include "widgets/pagepieces/corrchart.h"

namespace {

using rhythmform::FormRun;
using rhythmform::Printed;

// One ST quantum: its ST shift (level 1 - level 2) and slope (level 2 - level 3) of lead 1 in
// ADC units; `measured` false leaves its status word 0.
struct StQ
{
    // At 10 bits 100 units make a millivolt, so a shift of 10 prints as 0,10 мВ.
    std::int32_t shift = 0;
    std::int32_t slope = 0;
    bool measured = true;
};

void addSt(TRecognize& results, const std::vector<StQ>& quanta)
{
    for (std::size_t i = 0; i < quanta.size(); ++i) {
        auto q = std::make_unique<TStQuant>();
        // Quanta stand 1,600 samples apart, which is eight beats of 200 samples; quantum i
        // therefore covers beats 8 i to 8 i + 7.
        q->Position = 1000 + 1600 * static_cast<std::int32_t>(i);
        // A quantum with a count of 0 stays in the list but gives no point.
        q->ComplexCount = quanta[i].measured ? 8 : 0;
        // All eight beats of the quantum are marked as used, so each neighbouring pair counts for
        // its mean RR.
        q->ComplexMask = 0xFF;
        for (int d = 0; d < 3; ++d) {
            q->Level2[d] = 500;
            q->Level1[d] = 500 + quanta[i].shift;
            q->Level3[d] = 500 - quanta[i].slope;
        }
        results.StQuants.Append(std::move(q));
    }
}

// QT quanta of the given QT and RR (samples); every one measured.
void addQt(TRecognize& results, const std::vector<std::pair<std::int32_t, std::int32_t>>& qtRr)
{
    for (std::size_t i = 0; i < qtRr.size(); ++i) {
        auto q = std::make_unique<QTQuant>();
        q->Position = 1000 + 1600 * static_cast<std::int32_t>(i);
        q->ComplexCount = 8;
        q->Qt = qtRr[i].first;
        q->Rr = qtRr[i].second;
        results.QtQuants.Append(std::move(q));
    }
}

// Indexes into the parameter list of the ST form. Index 1, used below without a name, is RR.
constexpr int kHeartRate = 0, kShift1 = 2, kSlope1 = 5;
// The QT form has its own list, so the same number means another parameter: 2 is QT here and the
// ST shift of lead 1 above.
constexpr int kQtRr = 1, kQtQt = 2;

TCorrItemPrint stItem(const mainstudy::Study& s, int x, int y, double adcPerMv = 100)
{
    // The name is left empty because these tests look at the numbers and axis texts.
    return MakeCorrItemPrint(*s.research.Results, TCorrPage::St, TQtDiagram { x, y, "" }, adcPerMv);
}

// The em dash stands for a missing value and differs from the en dash written as a minus sign. If
// CorrValueCount grew, the new entries here would be empty strings and the comparison would fail.
const std::array<std::string, CorrValueCount> kNoStatistics { "—", "—", "—", "—", "—", "—", "—", "—", "—", "—",
    "—" };

TEST(CorrReportModel, ItemsWithoutComputableLinesShowTheirPointsAndDashesOnly)
{
    struct Case
    {
        const char* name;
        std::vector<StQ> quanta;
        int x, y;
        double adcPerMv;
        int points;
    };
    const std::vector<Case> cases {
        { "one measured quantum", { { 10, 0 }, { 20, 0, false } }, kShift1, kSlope1, 100, 1 },
        // An unchanging heart rate: the points stand on one vertical line.
        { "constant heart rate", { { 10, 1 }, { 20, 2 }, { 30, 3 } }, kHeartRate, kShift1, 100, 3 },
        // 7 / 400 mV ten times: its sums do not cancel exactly, the rule of the unit still holds.
        { "constant millivolt X", std::vector<StQ>(10, StQ { 7, 0 }), kShift1, 1, 400, 10 },
    };
    for (const Case& c : cases) {
        mainstudy::Study s(200);
        // One side is made a std::string so that the texts are compared and not two pointers.
        if (c.name == std::string("constant millivolt X"))
            for (int i = 0; i < 80; ++i)
                s.beat(i).Rr = static_cast<std::int16_t>(190 + i / 8); // Y varies, X does not
        addSt(*s.research.Results, c.quanta);
        const TCorrItemPrint p = stItem(s, c.x, c.y, c.adcPerMv);
        // An item without statistics still prints: its points are drawn and the table shows
        // dashes.
        EXPECT_TRUE(p.Printed) << c.name;
        EXPECT_FALSE(p.Result.Stats.Valid) << c.name;
        EXPECT_EQ(p.Values, kNoStatistics) << c.name;
        EXPECT_EQ(static_cast<int>(p.Result.Points.size()), c.points) << c.name;
    }
}

TEST(CorrReportModel, TablesWriteSignsAsEnDashesAndSlopesAtTheirPrecision)
{
    mainstudy::Study s(200);
    // Shift and slope add up to 50 units in each quantum, so one against the other falls along Y =
    // –X + 0,50 мВ. The mean shift is 25 units, or 0,25 мВ.
    addSt(*s.research.Results, { { 10, 40 }, { 20, 30 }, { 30, 20 }, { 40, 10 } });
    // The same parameter on both axes.
    const TCorrItemPrint same = stItem(s, kShift1, kShift1);
    EXPECT_EQ(same.Values[CorrValueR], "1,00");
    EXPECT_EQ(same.Values[CorrValueFormX], "Y = 1,00 * X + 0,00");
    EXPECT_EQ(same.Values[CorrValueFormY], "X = 1,00 * Y + 0,00");
    EXPECT_EQ(same.Values[CorrValueAveX], "0,25 мВ");
    EXPECT_EQ(same.Values[CorrValueMinX], "0,10 мВ");
    EXPECT_EQ(same.Values[CorrValueMaxY], "0,40 мВ");
    EXPECT_EQ(same.RightTitle, "Ось X - мВ    Ось Y - мВ");
    EXPECT_EQ(same.AxisXName, "Смещение ST, отведение 1");

    // Shift against slope falls: the en dash before r and both slopes.
    const TCorrItemPrint falling = stItem(s, kShift1, kSlope1);
    EXPECT_EQ(falling.Values[CorrValueR], "–1,00");
    EXPECT_EQ(falling.Values[CorrValueFormX], "Y = –1,00 * X + 0,50");
    EXPECT_EQ(falling.Values[CorrValueFormY], "X = –1,00 * Y + 0,50");

    // Slopes below 0,01: four decimals in the ST form, two in the QT form.
    EXPECT_EQ(CorrSlopePrecision(TCorrPage::St, 0.0083), 4);
    // The limit is on the size without the sign, and 0.01 itself is not below it, so -0.01 keeps
    // two decimals.
    EXPECT_EQ(CorrSlopePrecision(TCorrPage::St, -0.01), 2);
    EXPECT_EQ(CorrSlopePrecision(TCorrPage::Qt, 0.004), 2);
    mainstudy::Study q(400);
    // QT grows by 1 sample per 250 samples of RR: a slope of 0,004 in ms per ms.
    addQt(*q.research.Results, { { 100, 150 }, { 101, 400 }, { 102, 650 }, { 103, 900 } });
    // QT runs from 400 to 412 ms with a mean of 406, RR from 600 to 3,600 ms with a mean of 2,100.
    // The intercepts follow: 406 - 0.004 x 2,100 = 397.6, and 2,100 - 250 x 406 = -99,400.
    const TCorrItemPrint qt = MakeCorrItemPrint(*q.research.Results, TCorrPage::Qt, TQtDiagram { kQtRr, kQtQt, "" }, 100);
    EXPECT_EQ(qt.Values[CorrValueFormX], "Y = 0,00 * X + 397,60");
    EXPECT_EQ(qt.Values[CorrValueFormY], "X = 250,00 * Y – 99400,00");
    EXPECT_EQ(qt.Values[CorrValueAveY], "406,00 мс");
    EXPECT_EQ(qt.RightTitle, "Ось X - мс    Ось Y - мс");
    // The same in the ST form takes four decimals: RR in ms against the shift in mV.
    mainstudy::Study st(200);
    addSt(*st.research.Results, { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } });
    // The eight beats of a quantum get the same RR, so its mean is exact: 800, 900, 1,000 and
    // 1,100 ms. The shift grows by 0.01 mV per 100 ms, a slope of 0.0001, and 0.015 - 0.0001 x 950
    // = -0.08.
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 8; ++b)
            st.beat(8 * i + b).Rr = static_cast<std::int16_t>(200 + 25 * i);
    const TCorrItemPrint stSlope = stItem(st, 1, kShift1);
    EXPECT_EQ(stSlope.Values[CorrValueFormX], "Y = 0,0001 * X – 0,08");
}

TEST(CorrReportModel, LinesAreCutAtThePointsRangeAndTwelveBitsDivideBy400)
{
    mainstudy::Study s(200);
    s.research.Signal->AdcBits = 12;
    // Shift and slope in ADC units; divided by 400 the shifts run from 0 to 1 mV and the slopes
    // from 0 to 1.25 mV.
    addSt(*s.research.Results, { { 0, 100 }, { 100, 0 }, { 200, 0 }, { 200, 0 }, { 300, 0 }, { 400, 500 } });
    TReportRunState run;
    TReportOptions options;
    TStCorrReport form(reporttest::EnvironmentOver(run, options, &s.research));
    bool print = true;
    // Called directly to ready the form from the study without printing; the values read below
    // come after it.
    form.QuickRepBeforePrint(print);
    ASSERT_TRUE(print);
    EXPECT_DOUBLE_EQ(form.AdcPerMv, 400);
    // Quanta count from 0, so number 2 is the first with a shift of 200, and 200 / 400 = 0.5.
    EXPECT_DOUBLE_EQ(form.ParamValue(2, kShift1), 0.5);
    EXPECT_DOUBLE_EQ(form.ParamValue(5, kSlope1), 1.25);
    // Index 8 is past the end of the ST parameters and gives 0.
    EXPECT_DOUBLE_EQ(form.ParamValue(2, 8), 0.0);
    const TCorrItemPrint p = stItem(s, kShift1, kSlope1, form.AdcPerMv);
    // Two identical quanta: one point, both counted.
    EXPECT_EQ(p.Result.Points.size(), 5u);
    EXPECT_EQ(p.Result.Stats.Count, 6);
    EXPECT_EQ(p.Values[CorrValueMinX], "0,00 мВ");
    EXPECT_EQ(p.Values[CorrValueMaxX], "1,00 мВ");
    EXPECT_EQ(p.Values[CorrValueMaxY], "1,25 мВ");
    const TCorrStats& st = p.Result.Stats;
    // Both ends of both lines must lie in the box spanned by the points; the small tolerance
    // allows for rounding in the division.
    for (const TCorrPoint& end : { p.Result.LineYX[0], p.Result.LineYX[1], p.Result.LineXY[0], p.Result.LineXY[1] }) {
        EXPECT_GE(end.X, st.MinX - 1e-12);
        EXPECT_LE(end.X, st.MaxX + 1e-12);
        EXPECT_GE(end.Y, st.MinY - 1e-12);
        EXPECT_LE(end.Y, st.MaxY + 1e-12);
    }
    // Y = 0,8 X - 0,15 passes below the lowest Y at the lowest X: cut at min Y, X moved in.
    EXPECT_EQ(p.Values[CorrValueFormX], "Y = 0,80 * X – 0,15");
    EXPECT_DOUBLE_EQ(p.Result.LineYX[0].Y, 0.0);
    // The line reaches Y = 0 at X = 0.15 / 0.8 = 0.1875.
    EXPECT_NEAR(p.Result.LineYX[0].X, 0.1875, 1e-12);
}

TEST(CorrReportModel, ItemsOutsideTheListsOrWithoutQuantaPrintNothing)
{
    mainstudy::Study s(200);
    EXPECT_FALSE(stItem(s, kShift1, kSlope1).Printed); // no quanta
    addSt(*s.research.Results, { { 10, 0 }, { 20, 5 } });
    // ST parameters run from 0 to 7, so -1 and 8 are tried on either axis.
    for (const auto& [x, y] : std::vector<std::pair<int, int>> { { -1, 2 }, { 2, -1 }, { 8, 2 }, { 2, 8 } })
        EXPECT_FALSE(stItem(s, x, y).Printed) << x << ", " << y;
    addQt(*s.research.Results, { { 100, 200 } });
    EXPECT_FALSE(MakeCorrItemPrint(*s.research.Results, TCorrPage::Qt, TQtDiagram { 12, 1, "" }, 100).Printed);
    // Index 11 is the last QT parameter. One quantum is enough for the item to print.
    EXPECT_TRUE(MakeCorrItemPrint(*s.research.Results, TCorrPage::Qt, TQtDiagram { 11, 0, "" }, 100).Printed);
}

TEST(CorrReportModel, TheStMeanRrTakesTheLaterBeatOfEachNeighbouringPair)
{
    mainstudy::Study s(16);
    // Beats 8 to 15 belong to quantum 1 and get RR values of 108 to 115, all different, so the
    // result tells which beat was taken.
    for (int i = 8; i < 16; ++i)
        s.beat(i).Rr = static_cast<std::int16_t>(100 + i);
    addSt(*s.research.Results, { { 0, 0 }, { 0, 0 } });
    s.research.Results->StQuants[1]->ComplexMask = 0b101101; // beats 0, 2, 3 and 5 of the quantum
    TReportRunState run;
    TReportOptions options;
    TStCorrReport form(reporttest::EnvironmentOver(run, options, &s.research));
    // Of the marked beats only 2 and 3 are neighbours. The later one is beat 8 + 3 = 11 with an RR
    // of 111 samples, and 4 ms a sample makes 444 ms.
    EXPECT_EQ(form.QuantRR(1), (100 + 11) * 4);
    // There are two quanta, so index 2 is past the end and gives 0.
    EXPECT_EQ(form.QuantRR(2), 0);
}

// The X-on-Y line is dashed by 3 and 4: a first dash of 3 steps, then gaps of 5 and dashes of 4.
TEST(CorrReport, TheDashedLineStepsThreeThenGapsOfFiveAndDashesOfFour)
{
    // A dash of n steps inks n + 1 pixels: 0 to 3, then five steps on to 8, which inks 8 to 12,
    // and again 17 to 21. A gap of five steps thus shows as four blank pixels.
    EXPECT_EQ(picturetest::DashedRow(32, 30, 3, 4), "####....#####....#####..........");
}

template <class Form> struct CorrRun : FormRun<Form>
{
    // Gives the run a study of 200,000 samples with 60 quanta of both sorts, so that the ST and
    // the QT form can use the same fixture.
    CorrRun()
        : FormRun<Form>(200000)
    {
        std::vector<StQ> quanta;
        std::vector<std::pair<std::int32_t, std::int32_t>> qt;
        // The remainders scatter the values without chance, the same in each run: shifts stay
        // within 20 to 69, slopes within 25 to 60. Both axes vary, which the regression lines
        // need.
        for (int i = 0; i < 60; ++i) {
            quanta.push_back({ 20 + (i * 7) % 50, 60 - (i * 5) % 40 });
            qt.push_back({ 95 + (i * 3) % 20, 180 + (i * 11) % 60 });
        }
        // The base class depends on the template parameter, so its members are found only through
        // `this->`.
        addSt(this->results(), quanta);
        addQt(this->results(), qt);
    }
};

TEST(CorrReport, ThreeItemsPrintTwoBlocksAPageWithTheHeadingOnEachAndTheLastPageClosed)
{
    CorrRun<TStCorrReport> s;
    TCorrReportItems& items = s.research().Report->StCorr;
    items.AddItem(TQtDiagram { kShift1, kSlope1, "Первая пара" });
    items.AddItem(TQtDiagram { 0, 1, "Вторая пара" });
    items.AddItem(TQtDiagram { kShift1, kSlope1, "Та же пара" }); // the same pair prints again
    // Made before prepare() so that it sees the bands print.
    rhythmform::ClosingWatch watch(s);
    s.prepare();
    ASSERT_EQ(s.pages.size(), 2u);
    // Two blocks fill a page, so the third item goes to page 2. The closing is recorded on that
    // last page alone, and it ends at the footer's edge.
    EXPECT_EQ(watch.rows, (std::vector<Printed> { { 1, 0 }, { 1, 1 }, { 2, 2 } }));
    EXPECT_EQ(watch.closing, (std::vector<int> { 2 }));
    EXPECT_NEAR(watch.closedAt, watch.footerEdge(), 0.01);
    for (int page = 0; page < 2; ++page)
        EXPECT_TRUE(s.inText(page, QStringLiteral("Корреляция и регрессия параметров динамики сегмента ST"))) << page;
    EXPECT_TRUE(s.inText(0, QStringLiteral("Первая пара")));
    EXPECT_TRUE(s.inText(0, QStringLiteral("Вторая пара")));
    EXPECT_TRUE(s.inText(1, QStringLiteral("Та же пара")));
    EXPECT_TRUE(s.inText(1, QStringLiteral("Среднеквадратичное отклонение")));
    EXPECT_TRUE(s.inText(0, QStringLiteral("Частота серд. сокращений")));
    s.savePages("st-corr-report");
    // The second run is made for its picture in black and white; the checks above belong to the
    // colour run.
    s.options.ColorReport = false;
    s.prepare();
    s.savePages("st-corr-report-bw");
}

TEST(CorrReport, TheQtFormPrintsItsItemsAndSkipsOnesOutsideItsList)
{
    CorrRun<TQtCorrReport> s;
    TCorrReportItems& items = s.research().Report->QtCorr;
    items.AddItem(TQtDiagram { kQtRr, kQtQt, "RR и QT" });
    items.AddItem(TQtDiagram { -1, kQtQt, "Не печатается" });
    items.AddItem(TQtDiagram { 7, 0, "QTc и ЧСС" });
    rhythmform::RowWatch watch(s);
    s.prepare();
    // The printed rows keep their index in the item list: item 1 is passed over and takes no
    // space, so item 2 still fits on page 1.
    EXPECT_EQ(watch.rows, (std::vector<Printed> { { 1, 0 }, { 1, 2 } }));
    EXPECT_TRUE(s.inText(0, QStringLiteral("Корреляция и регрессия характеристик интервалов QT")));
    EXPECT_TRUE(s.inText(0, QStringLiteral("RR и QT")));
    EXPECT_FALSE(s.inText(0, QStringLiteral("Не печатается")));
    EXPECT_TRUE(s.inText(0, QStringLiteral("Корригир. интервал QTc")));
    s.savePages("qt-corr-report");
}

// The chart draws its points in entry 65, the line of Y on X in 66 and dashes the line of X on Y
// in 67 in colour printing, and everything black without colour.
TEST(CorrReport, TheChartDrawsItsLinesInTheirColoursOrBlack)
{
    for (const bool colored : { true, false }) {
        CorrRun<TStCorrReport> s;
        s.options.ColorReport = colored;
        s.research().Report->StCorr.AddItem(TQtDiagram { kShift1, kSlope1, "" });
        s.prepare();
        // Without valid statistics no regression lines are drawn, and the colour counts below
        // would say nothing about them.
        ASSERT_TRUE(s.form->Item().Result.Stats.Valid);
        QImage image(600, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read and the image is saved.
            QPainter painter(&image);
            gui::PaintChart(painter, image.rect(), 96, s.form->CorrChart);
        }
        int red = 0, blue = 0, navy = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                // A comparison adds 1 when it holds. The limits are wide enough for blended edge
                // pixels, and blue (above 200) and navy (100 to 160) cannot count the same pixel.
                red += qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
                blue += qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
                navy += qBlue(c) > 100 && qBlue(c) < 160 && qRed(c) < 40 && qGreen(c) < 40;
            }
        // Tests both ways: each colour must appear in the colour run, and no such pixel may be
        // left in the black one.
        EXPECT_EQ(red > 0, colored);
        EXPECT_EQ(blue > 0, colored);
        EXPECT_EQ(navy > 0, colored);
        image.save(QString::fromStdString(picturetest::PicturePath(colored ? "corr-chart.png" : "corr-chart-bw.png")));
    }
}

} // namespace
