/*
 * Checks the correlation of per-quantum ST and QT values, from the mean RR of a quantum through
 * single catalogue values to points, statistics, regression lines and the equation text. QcStudy
 * builds a TRecognize by hand: beats first, then quanta of eight beats each, which the functions
 * under test read straight from its lists. Expected numbers can be worked out on paper, mostly
 * from samples that count 4 ms each or ADC units divided by the units per millivolt.
 */
#include "render/graph/quantcorrelation.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "formats/qtquant.h"
#include "formats/stquant.h"
#include "study/recognize/recognize.h"

namespace {

// Beats every 200 samples and quanta written in place, as the ST and QT analyses leave them.
class QcStudy
{
public:
    QcStudy() { InitBuiltInProfile(m_defaults); }

    TRecognize& R() { return *m_results; }

    void AddBeats(int count, std::int16_t rr = 200)
    {
        for (int i = 0; i < count; ++i) {
            auto beat = std::make_unique<TComplex>();
            // Positions go on from the beats already there, so repeated calls extend the row
            // without a gap.
            beat->Position = 1000 + R().Complexes.Count() * 200;
            beat->Class = 'N';
            beat->Rr = rr;
            R().Complexes.Append(std::move(beat));
        }
    }

    // An ST quantum whose displacement of lead 1 is `displacement` ADC units and slope of lead 1
    // `slope`; `mask` 0 makes it empty.
    void AddSt(std::int32_t displacement, std::int32_t slope, std::uint32_t mask = 0xFF)
    {
        auto quant = std::make_unique<TStQuant>();
        // 1600 samples are eight beats of 200, so quantum n starts at beat 8n and bit b of its
        // mask means beat 8n + b.
        quant->Position = 1000 + R().StQuants.Count() * 1600;
        quant->ComplexMask = mask;
        // Any mask other than 0 gives a count of 8, however many bits it has; the tests here use
        // either 0 or all eight.
        quant->ComplexCount = static_cast<std::uint16_t>(mask == 0 ? 0 : 8);
        quant->LongestRun = quant->ComplexCount;
        // Displacement is Level1 - Level2 and slope Level2 - Level3. With Level2 fixed at 500 the
        // two can be chosen independently: -12 and 30 give 488, 500 and 470.
        quant->Level1[0] = 500 + displacement;
        quant->Level2[0] = 500;
        quant->Level3[0] = 500 - slope;
        R().StQuants.Append(std::move(quant));
    }

    // A QT quantum with QT and JT in samples (the values are 4 times as many ms).
    void AddQt(std::int32_t qt, std::int32_t jt, bool empty = false)
    {
        auto quant = std::make_unique<QTQuant>();
        quant->Position = 1000 + R().QtQuants.Count() * 1600;
        // The count alone marks the quantum as empty. Its Qt and Jt are still filled in, so a
        // calculation that failed to skip it would show wrong results.
        quant->ComplexCount = empty ? 0 : 8;
        quant->Qt = qt;
        quant->Jt = jt;
        R().QtQuants.Append(std::move(quant));
    }

private:
    TDefaults m_defaults;
    TAppSettings m_settings;
    // Declared last because it is built from the two members above, and therefore also destroyed
    // before them.
    std::unique_ptr<TRecognize> m_results = std::make_unique<TRecognize>(nullptr, m_defaults, m_settings, nullptr);
};

// Codes of the quantities as the ST and QT catalogues number them. The two catalogues count
// separately, so 2 means Qt on one page and the displacement of lead 1 on the other.
constexpr int kQt = 2;
constexpr int kJt = 4;
constexpr int kStShift1 = 2;
constexpr int kStSlope1 = 5;

} // namespace

TEST(QuantCorrelation, MeanRrTakesOnlyBeatsThatFollowAnAveragedBeat)
{
    QcStudy s;
    s.AddBeats(16);
    TComplexList& beats = s.R().Complexes;
    // A different Rr for each beat makes the mean reveal which beats were taken: beat 3 has 159,
    // beat 9 has 177.
    for (int i = 0; i < 16; ++i)
        beats[i]->Rr = static_cast<std::int16_t>(150 + 3 * i);
    struct Case
    {
        std::int32_t Quant;
        std::uint32_t Mask;
        std::int32_t Ms;
    };
    // In the first case beat 3 alone has its predecessor in the mask, giving 159 * 4 = 636 ms. In
    // the second no beat has, so the mean falls back to all three: 156 * 4 = 624 ms.
    const Case cases[] = {
        { 0, 0b101101, 159 * 4 }, // beats 0, 2, 3, 5: only beat 3 follows an averaged beat
        { 0, 0b10101, (150 + 156 + 162) / 3 * 4 }, // no two in a row: all of them
        { 1, 0b11, (177) * 4 }, // beats 8 and 9 of the second quantum
        { 0, 0, 0 }, // nothing averaged
        { 2, 0xFF, 0 }, // the third quantum's beats are past the list
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuantMeanRR(beats, c.Quant, c.Mask), c.Ms) << "mask " << c.Mask;
}

TEST(QuantCorrelation, ValuesFollowTheCatalogues)
{
    QcStudy s;
    s.AddBeats(16);
    s.AddSt(-12, 30);
    EXPECT_DOUBLE_EQ(StCorrValue(s.R(), 0, kStShift1, 100.0), -0.12);
    EXPECT_DOUBLE_EQ(StCorrValue(s.R(), 0, kStSlope1, 400.0), 0.075);
    EXPECT_DOUBLE_EQ(StCorrValue(s.R(), 0, 1, 100.0), 800.0);
    EXPECT_DOUBLE_EQ(StCorrValue(s.R(), 0, 0, 100.0), 75.0); // 15000 / 200
    // Neither code 8 nor quantum 5, where the list holds a single one, is an error: both answer 0.
    EXPECT_DOUBLE_EQ(StCorrValue(s.R(), 0, 8, 100.0), 0.0);
    EXPECT_DOUBLE_EQ(StCorrValue(s.R(), 5, 1, 100.0), 0.0);

    QTQuant q;
    q.Qt = 100, q.Jt = 70, q.QtM = 60, q.RtM = 40, q.Rr = 200;
    q.Qtc = 1005, q.Jtc = 705, q.QtMc = 603, q.RtMc = 401;
    // Indexed by code; the entry for code 0 is a filler the loop skips. Plain values are samples
    // times 4, as Qt 100 gives 400. Qtc and its kin are taken times 0.4 without the fraction: 1005
    // gives 402, and 603 gives 241, not 241.2. A new code needs a new entry, or the loop reads
    // past the table.
    const std::int32_t expected[] = { 0, 800, 400, 320, 280, 240, 160, 402, 321, 282, 241, 160 };
    for (int code = 1; code < QtCorrCodeCount; ++code)
        EXPECT_EQ(QtCorrValue(s.R(), q, code), expected[code]) << "code " << code;
    // One past the last entry and one before the first: both give 0.
    EXPECT_EQ(QtCorrValue(s.R(), q, 12), 0);
    EXPECT_EQ(QtCorrValue(s.R(), q, -1), 0);
}

// The cases where the lines cannot be drawn: the points stay, the statistics are unavailable.
TEST(QuantCorrelation, DegenerateCloudsGivePointsWithoutLines)
{
    struct Case
    {
        const char* Name;
        TCorrPage Page;
        std::vector<std::pair<int, int>> Values; // (x, y) in samples or ADC units
        int CodeX;
        int CodeY;
        int Points;
    };
    const Case cases[] = {
        { "no non-empty quantum", TCorrPage::Qt, {}, kQt, kJt, 0 },
        { "one quantum, integers", TCorrPage::Qt, { { 100, 70 } }, kQt, kJt, 1 },
        { "one quantum, millivolts", TCorrPage::St, { { 7, 3 } }, kStShift1, kStSlope1, 1 },
        { "constant X, integers", TCorrPage::Qt, { { 100, 70 }, { 100, 72 }, { 100, 75 } }, kQt, kJt, 3 },
        { "constant Y, integers", TCorrPage::Qt, { { 100, 70 }, { 101, 70 }, { 104, 70 } }, kQt, kJt, 3 },
        // 0.07 mV summed in doubles leaves crumbs in n·Sxx − Sx², which count as zero.
        { "constant X, millivolts", TCorrPage::St,
            { { 7, 1 }, { 7, 2 }, { 7, 5 }, { 7, 9 }, { 7, 11 }, { 7, 13 }, { 7, 17 } }, kStShift1, kStSlope1, 7 },
        { "constant Y, millivolts", TCorrPage::St, { { 1, 13 }, { 2, 13 }, { 5, 13 }, { 9, 13 }, { 11, 13 } },
            kStShift1, kStSlope1, 5 },
    };
    for (const Case& c : cases) {
        QcStudy s;
        // One quantum more than the values, since an empty one comes first. It must add neither a
        // point nor to the count.
        s.AddBeats(8 * static_cast<int>(c.Values.size() + 1));
        if (c.Page == TCorrPage::Qt)
            s.AddQt(90, 60, true);
        else
            s.AddSt(50, 50, 0);
        for (const auto& [x, y] : c.Values)
            c.Page == TCorrPage::Qt ? s.AddQt(x, y) : s.AddSt(x, y);
        const TCorrResult r = ComputeCorrelation(s.R(), c.Page, c.CodeX, c.CodeY, 100.0);
        EXPECT_EQ(static_cast<int>(r.Points.size()), c.Points) << c.Name;
        EXPECT_EQ(r.Stats.Count, static_cast<int>(c.Values.size())) << c.Name;
        EXPECT_FALSE(r.Stats.Valid) << c.Name;
        // All four are NaN even where one line could be computed: with constant Y the slope of Y
        // over X would simply be 0, but the result is given as a whole or not at all.
        EXPECT_TRUE(std::isnan(r.Stats.SlopeYX) && std::isnan(r.Stats.InterceptYX)) << c.Name;
        EXPECT_TRUE(std::isnan(r.Stats.SlopeXY) && std::isnan(r.Stats.InterceptXY)) << c.Name;
    }
}

TEST(QuantCorrelation, StatisticsOfACloud)
{
    QcStudy s;
    s.AddBeats(48);
    // x = 4, 8, 12, 16 ms and y = 8, 4, 16, 12 ms, and the first pair once more.
    for (const auto& [x, y] : { std::pair { 1, 2 }, std::pair { 2, 1 }, std::pair { 3, 4 }, std::pair { 4, 3 } })
        s.AddQt(x, y);
    // Deviations from the means of 10 are -6, -2, 2, 6 and -2, -6, 6, 2. Their products sum to 48
    // and the squares to 80 on each axis, so R and both slopes are 48 / 80 = 0.6 and the intercept
    // is 10 - 6 = 4.
    TCorrResult r = ComputeCorrelation(s.R(), TCorrPage::Qt, kQt, kJt);
    EXPECT_TRUE(r.Stats.Valid);
    EXPECT_EQ(r.Stats.Count, 4);
    EXPECT_DOUBLE_EQ(r.Stats.MeanX, 10);
    EXPECT_DOUBLE_EQ(r.Stats.R, 0.6);
    EXPECT_DOUBLE_EQ(r.Stats.SlopeYX, 0.6);
    EXPECT_DOUBLE_EQ(r.Stats.InterceptYX, 4);
    EXPECT_DOUBLE_EQ(r.Stats.SlopeXY, 0.6);
    // The standard deviation divides by n - 1, here 3.
    EXPECT_DOUBLE_EQ(r.Stats.SdX, std::sqrt(80.0 / 3));
    EXPECT_EQ(r.Stats.MinX, 4);
    EXPECT_EQ(r.Stats.MaxY, 16);
    EXPECT_EQ(r.Points, (std::vector<TCorrPoint> { { 4, 8 }, { 8, 4 }, { 12, 16 }, { 16, 12 } }));

    // A repeated pair is plotted once and counted twice.
    s.AddQt(1, 2);
    r = ComputeCorrelation(s.R(), TCorrPage::Qt, kQt, kJt);
    EXPECT_EQ(r.Points.size(), 4u);
    EXPECT_EQ(r.Stats.Count, 5);
    // The repeated pair weighs in again: (40 + 4) / 5 and (40 + 8) / 5.
    EXPECT_DOUBLE_EQ(r.Stats.MeanX, 44.0 / 5);
    EXPECT_DOUBLE_EQ(r.Stats.MeanY, 48.0 / 5);
}

TEST(QuantCorrelation, LinesAreClippedToThePointsAndSwapWithTheAxes)
{
    QcStudy s;
    s.AddBeats(40);
    for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { 1, 0 }, std::pair { 2, 3 }, std::pair { 3, 3 } })
        s.AddQt(x, y);
    const TCorrResult r = ComputeCorrelation(s.R(), TCorrPage::Qt, kQt, kJt);
    ASSERT_TRUE(r.Stats.Valid);
    // In ms x is 0, 4, 8, 12 and y is 0, 0, 12, 12. The products sum to 96 and the squares to 80
    // and 144, which gives slopes of 96 / 80 = 1.2 and 96 / 144 = 2/3.
    EXPECT_DOUBLE_EQ(r.Stats.SlopeYX, 1.2);
    // y = 1.2x − 1.2 leaves 0..12 at both ends and is pulled back onto its edges.
    EXPECT_NEAR(r.LineYX[0].X, 1, 1e-9);
    EXPECT_NEAR(r.LineYX[0].Y, 0, 1e-9);
    EXPECT_NEAR(r.LineYX[1].X, 11, 1e-9);
    EXPECT_NEAR(r.LineYX[1].Y, 12, 1e-9);
    // x = 2/3 y + 2 stays inside.
    EXPECT_NEAR(r.LineXY[0].X, 2, 1e-9);
    EXPECT_NEAR(r.LineXY[0].Y, 0, 1e-9);
    EXPECT_NEAR(r.LineXY[1].X, 10, 1e-9);
    EXPECT_NEAR(r.LineXY[1].Y, 12, 1e-9);

    // Exchanging the codes must exchange the two regressions and leave R alone, as it treats both
    // axes alike.
    const TCorrResult swapped = ComputeCorrelation(s.R(), TCorrPage::Qt, kJt, kQt);
    EXPECT_DOUBLE_EQ(swapped.Stats.SlopeYX, r.Stats.SlopeXY);
    EXPECT_DOUBLE_EQ(swapped.Stats.InterceptYX, r.Stats.InterceptXY);
    EXPECT_DOUBLE_EQ(swapped.Stats.SlopeXY, r.Stats.SlopeYX);
    EXPECT_DOUBLE_EQ(swapped.Stats.R, r.Stats.R);
}

TEST(QuantCorrelation, MillivoltPointsMergeByTheirAdcDifference)
{
    QcStudy s;
    s.AddBeats(40);
    for (const auto& [shift, slope] : { std::pair { -12, 3 }, std::pair { -12, 3 }, std::pair { 20, -5 }, std::pair { 4, 1 } })
        s.AddSt(shift, slope);
    // At 200 units per millivolt the pair -12, 3 becomes -0.06 and 0.015.
    const TCorrResult r = ComputeCorrelation(s.R(), TCorrPage::St, kStShift1, kStSlope1, 200.0);
    // The equal first two pairs share one point but count twice in the statistics.
    ASSERT_EQ(r.Points.size(), 3u);
    EXPECT_EQ(r.Stats.Count, 4);
    EXPECT_DOUBLE_EQ(r.Points[0].X, -0.06);
    EXPECT_DOUBLE_EQ(r.Points[0].Y, 0.015);
    EXPECT_DOUBLE_EQ(r.Stats.MinX, -0.06);
    EXPECT_DOUBLE_EQ(r.Stats.MaxX, 0.1);
    EXPECT_TRUE(r.Stats.Valid);
    // Worked out, R is about -0.97; the loose bound only asks for a strong falling trend.
    EXPECT_LT(r.Stats.R, -0.9);
}

TEST(QuantCorrelation, TextsUseTheEnDashAndTheDecimalComma)
{
    struct Case
    {
        double Slope;
        double Intercept;
        int Precision;
        const char* Text;
    };
    // The precision applies to the slope alone; the intercept has two decimals even where the
    // slope has four. A negative intercept turns the plus into a spaced dash followed by its
    // magnitude, while a negative slope has the dash directly before the number.
    const Case cases[] = {
        { -0.5, 3, 2, "Y = –0,50 * X + 3,00" },
        { -0.0042, 1.25, 4, "Y = –0,0042 * X + 1,25" },
        { 0.54, -12.3, 2, "Y = 0,54 * X – 12,30" },
        { 2, 0, 2, "Y = 2,00 * X + 0,00" }, // an intercept of 0 takes "+"
    };
    for (const Case& c : cases)
        EXPECT_EQ(CorrEquationText("Y", "X", c.Slope, c.Intercept, c.Precision), c.Text);
    EXPECT_EQ(CorrEquationText("X", "Y", 1.5, -0.25, 2), "X = 1,50 * Y – 0,25");
    EXPECT_EQ(CorrSignedText(-0.12, 2), "–0,12");
    EXPECT_EQ(CorrSignedText(0.12, 2), "0,12");
}
