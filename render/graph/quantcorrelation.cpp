/*
 * Correlates two parameters of a study's ST or QT quanta and delivers the regression lines in both
 * directions, the correlation coefficient, means, deviations and the points to plot. An axis
 * object per coordinate turns a quantum into a value for the sums and an integer key for the point
 * set, and later turns the key back into a plotted coordinate. The values are collected in one
 * pass and their products summed in a second, because the centred sums need the means. The
 * functions for single quanta and for lists share the same conversions, so their numbers agree
 * with the plot.
 */
#include "render/graph/quantcorrelation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/format.h"
#include "formats/qtquant.h"
#include "formats/stquant.h"
#include "render/pointlist.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/recognize.h"

namespace {

// ST millivolt parameters are keyed by their ADC difference shifted by this, so that the key of a
// value is an integer and equal values meet in the point set.
constexpr std::int32_t kMvKeyBias = 10000;

// The heart rate of the slice holding a position; neighbouring quanta share a slice, so the last
// one is kept.
class QcSliceRates
{
public:
    // The beat list is held by reference, so the results must outlive this object. The settings
    // are copied once.
    explicit QcSliceRates(const TRecognize& results)
        : m_beats(results.Complexes)
        , m_settings(results.HeartRateSettings())
    {
    }

    std::int32_t At(std::int32_t position)
    {
        const std::int32_t length = m_settings.AverageInterval > 0 ? m_settings.AverageInterval : 15000;
        // Rounds down for negative positions too: with length 15000, positions -15000 .. -1 are
        // slice -1 and -15001 is slice -2. Plain division would put -1 into slice 0 and return the
        // wrong cached rate.
        const std::int32_t slice = position >= 0 ? position / length : -1 - (-1 - position) / length;
        // m_known is needed because the initial m_slice of 0 is also a real slice.
        if (!m_known || slice != m_slice) {
            m_rate = SliceHeartRate(m_beats, position, m_settings);
            m_slice = slice;
            m_known = true;
        }
        return m_rate;
    }

private:
    const TComplexList& m_beats;
    THeartRateSettings m_settings;
    bool m_known = false;
    std::int32_t m_slice = 0;
    std::int32_t m_rate = 0;
};

// The ADC difference of an ST millivolt code (displacement Level1 - Level2, slope Level2 - Level3),
// held within the keys' range so that levels of any size cannot wrap onto other points.
std::int32_t qcStLevelDifference(const TStQuant& quant, int code)
{
    // Codes 2 to 4 and 5 to 7 each select lead 0 to 2; any other code leaves the difference at 0.
    std::int64_t difference = 0;
    if (code >= 2 && code <= 4) {
        const int lead = code - 2;
        difference = std::int64_t { quant.Level1[lead] } - quant.Level2[lead];
    } else if (code >= 5 && code <= 7) {
        const int lead = code - 5;
        difference = std::int64_t { quant.Level2[lead] } - quant.Level3[lead];
    }
    // The upper limit is lowered by the bias, so that adding it to form the key cannot overflow.
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max() - kMvKeyBias;
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::clamp(difference, lowest, highest));
}

// Samples are turned into milliseconds by * 4. The corrected values of codes 7 to 11 are also
// divided by 10, after the multiplication, to lose less: 1053 * 4 / 10 gives 421. An unknown code
// gives 0.
std::int32_t qcQtValue(const QTQuant& q, int code, QcSliceRates& rates)
{
    switch (code) {
    case 0:
        return rates.At(q.Position);
    case 1:
        return q.Rr * 4;
    case 2:
        return q.Qt * 4;
    case 3:
        return (q.Qt + q.RtM - q.QtM) * 4;
    case 4:
        return q.Jt * 4;
    case 5:
        return q.QtM * 4;
    case 6:
        return q.RtM * 4;
    case 7:
        return q.Qtc * 4 / 10;
    case 8:
        return (q.Qtc + q.RtMc - q.QtMc) * 4 / 10;
    case 9:
        return q.Jtc * 4 / 10;
    case 10:
        return q.QtMc * 4 / 10;
    case 11:
        return q.RtMc * 4 / 10;
    default:
        return 0;
    }
}

// One axis of one quantum: the value that enters the sums and the key of the point set.
struct QcAxisValue
{
    double Value = 0;
    std::int32_t Key = 0;
};

// Each axis has its own rate cache, so two axes never disturb one another's last slice.
class QcAxis
{
public:
    // unitsPerMv is a divisor for the millivolt codes and must not be 0 there; other codes ignore
    // it.
    QcAxis(const TRecognize& results, TCorrPage page, int code, double unitsPerMv)
        : m_results(results)
        , m_code(code)
        , m_unitsPerMv(unitsPerMv)
        , m_millivolt(IsMillivoltCode(page, code))
        , m_rates(results)
    {
    }

    bool Millivolt() const { return m_millivolt; }

    QcAxisValue St(std::int32_t index, const TStQuant& quant)
    {
        if (m_millivolt) {
            const std::int32_t difference = qcStLevelDifference(quant, m_code);
            // Levels 120 and 80 with 200 units per mV give the value 0.2 and the key 10040;
            // Plotted turns 10040 back into 0.2.
            return { difference / m_unitsPerMv, difference + kMvKeyBias };
        }
        std::int32_t value = 0;
        if (m_code == 0)
            value = m_rates.At(quant.Position);
        else if (m_code == 1)
            value = QuantMeanRR(m_results.Complexes, index, quant.ComplexMask);
        return { static_cast<double>(value), value };
    }

    QcAxisValue Qt(const QTQuant& quant)
    {
        const std::int32_t value = qcQtValue(quant, m_code, m_rates);
        return { static_cast<double>(value), value };
    }

    double Plotted(std::int32_t key) const
    {
        return m_millivolt ? (key - kMvKeyBias) / m_unitsPerMv : static_cast<double>(key);
    }

private:
    const TRecognize& m_results;
    int m_code;
    double m_unitsPerMv;
    bool m_millivolt;
    QcSliceRates m_rates;
};

// A line's denominator that counts as zero: exactly, or for millivolt values within the rounding of
// the sums.
bool qcZeroDenominator(double denominator, double n, double squares, bool millivolt)
{
    // Fractional values can leave a tiny remainder, even a negative one, where the exact result is
    // 0. The limit is relative to n * squares, so it fits values of any size.
    if (millivolt)
        return denominator <= 1e-9 * n * squares;
    return denominator == 0;
}

// One end of a line clipped to the range of its dependent variable; a flat line never leaves the
// range except by rounding, and then only its dependent end is pulled in.
TCorrPoint qcClipEnd(double independent, double slope, double intercept, double low, double high)
{
    // With slope 2, intercept 0 and a range of 0 .. 10, an end at 8 would reach 16; it is pulled
    // back to 10 and its independent value to 5.
    double dependent = slope * independent + intercept;
    if (dependent < low || dependent > high) {
        dependent = dependent < low ? low : high;
        if (slope != 0)
            independent = (dependent - intercept) / slope;
    }
    return { independent, dependent };
}

} // namespace

bool IsMillivoltCode(TCorrPage page, int code)
{
    return page == TCorrPage::St && code >= 2 && code <= 7;
}

// Averages Rr over the listed beats that directly follow another listed beat; only if there are
// none, over all listed beats. Mask bits 0, 1 and 3 therefore use the second beat alone. An empty
// list gives 0.
std::int32_t QuantMeanRR(const TComplexList& beats, std::int32_t quantIndex, std::uint32_t complexMask)
{
    // Room for 8 beats, so QuantComplexes must not exceed 8.
    std::int32_t listed[8];
    int count = 0;
    const std::int64_t first = static_cast<std::int64_t>(quantIndex) * formats::QuantComplexes;
    for (int bit = 0; bit < formats::QuantComplexes; ++bit) {
        const std::int64_t beat = first + bit;
        if ((complexMask & (1u << bit)) != 0 && beat >= 0 && beat < beats.Count())
            listed[count++] = static_cast<std::int32_t>(beat);
    }
    std::int64_t sum = 0;
    std::int64_t used = 0;
    for (int k = 1; k < count; ++k)
        if (listed[k] == listed[k - 1] + 1) {
            sum += beats[listed[k]]->Rr;
            ++used;
        }
    if (used == 0) {
        for (int k = 0; k < count; ++k)
            sum += beats[listed[k]]->Rr;
        used = count;
    }
    // The mean is cut to whole samples before it becomes milliseconds: 200 and 201 give 200 * 4 =
    // 800, not 802.
    return used == 0 ? 0 : static_cast<std::int32_t>(sum / used * 4);
}

// Returns 0 for a missing quantum or an unknown code, which cannot be told from a real 0. The
// quantum's status is not tested here, unlike in ComputeCorrelation.
double StCorrValue(const TRecognize& results, std::int32_t quantIndex, int code, double unitsPerMv)
{
    const TStQuant* quant = results.StQuants.At(quantIndex);
    if (quant == nullptr || code < 0 || code >= StCorrCodeCount)
        return 0;
    QcAxis axis(results, TCorrPage::St, code, unitsPerMv);
    return axis.St(quantIndex, *quant).Value;
}

// Starts with an empty rate cache on each call; for a whole series CorrQuantValues reuses the rate
// of a slice.
std::int32_t QtCorrValue(const TRecognize& results, const QTQuant& quant, int code)
{
    QcSliceRates rates(results);
    return qcQtValue(quant, code, rates);
}

TCorrResult ComputeCorrelation(const TRecognize& results, TCorrPage page, int codeX, int codeY, double unitsPerMv)
{
    TCorrResult result;
    TCorrStats& s = result.Stats;
    QcAxis axisX(results, page, codeX, unitsPerMv);
    QcAxis axisY(results, page, codeY, unitsPerMv);
    const std::int32_t quanta = page == TCorrPage::St ? results.StQuants.Count() : results.QtQuants.Count();

    // First pass: the values of every non-empty quantum, the point set and the plain sums.
    std::vector<double> xs;
    std::vector<double> ys;
    xs.reserve(static_cast<std::size_t>(quanta));
    ys.reserve(static_cast<std::size_t>(quanta));
    TPointCont points(quanta / 2);
    double sx = 0;
    double sy = 0;
    for (std::int32_t i = 0; i < quanta; ++i) {
        QcAxisValue x;
        QcAxisValue y;
        if (page == TCorrPage::St) {
            const TStQuant& quant = *results.StQuants[i];
            if (quant.Status() == 0)
                continue;
            // The index passed on is the quantum's own, not its place among the non-empty ones,
            // because the beats of a quantum are found from it.
            x = axisX.St(i, quant);
            y = axisY.St(i, quant);
        } else {
            const QTQuant& quant = *results.QtQuants[i];
            if (quant.Status() == 0)
                continue;
            x = axisX.Qt(quant);
            y = axisY.Qt(quant);
        }
        // Equal points share one entry in the set, yet each quantum still enters the sums and so
        // keeps its weight in the lines.
        points.Add(x.Key, y.Key);
        xs.push_back(x.Value);
        ys.push_back(y.Value);
        sx += x.Value;
        sy += y.Value;
    }
    const auto n = static_cast<std::int32_t>(xs.size());
    s.Count = n;
    const double dn = n;
    s.MeanX = n > 0 ? sx / dn : 0;
    s.MeanY = n > 0 ? sy / dn : 0;

    // Second pass: the raw and the centred sums of products.
    double sxy = 0, sxx = 0, syy = 0, cxy = 0, cxx = 0, cyy = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double x = xs[i];
        const double y = ys[i];
        if (page == TCorrPage::Qt) {
            // Integer values: their products are exact as integers whatever their size.
            const auto ix = static_cast<std::int64_t>(x);
            const auto iy = static_cast<std::int64_t>(y);
            sxy += static_cast<double>(ix * iy);
            sxx += static_cast<double>(ix * ix);
            syy += static_cast<double>(iy * iy);
        } else {
            sxy += x * y;
            sxx += x * x;
            syy += y * y;
        }
        cxy += (x - s.MeanX) * (y - s.MeanY);
        cxx += (x - s.MeanX) * (x - s.MeanX);
        cyy += (y - s.MeanY) * (y - s.MeanY);
    }

    // For x = 1, 2, 3 and y = 2, 4, 6 the numerator is 3 * 28 - 6 * 12 = 12 and the denominators
    // are 6 and 24, giving slopes of 2 for y over x and 0.5 for x over y.
    const double numerator = dn * sxy - sx * sy;
    const double denominatorYX = dn * sxx - sx * sx;
    const double denominatorXY = dn * syy - sy * sy;
    // Both parameters must vary. A single quantum, or one constant parameter, makes a denominator
    // 0, and then neither line exists and the coefficients become NaN.
    s.Valid = n > 0 && !qcZeroDenominator(denominatorYX, dn, sxx, axisX.Millivolt())
        && !qcZeroDenominator(denominatorXY, dn, syy, axisY.Millivolt());
    if (s.Valid) {
        s.SlopeYX = numerator / denominatorYX;
        s.InterceptYX = (sy - s.SlopeYX * sx) / dn;
        s.SlopeXY = numerator / denominatorXY;
        s.InterceptXY = (sx - s.SlopeXY * sy) / dn;
    } else {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        s.SlopeYX = s.InterceptYX = s.SlopeXY = s.InterceptXY = nan;
    }

    const double root = std::sqrt(cxx * cyy);
    // A parameter that does not vary makes the root 0; R is then set to 0 instead of dividing by
    // it.
    s.R = root <= std::numeric_limits<double>::denorm_min() ? 0 : cxy / root;
    // Dividing by n - 1 needs at least two quanta.
    s.SdX = n >= 2 ? std::sqrt(cxx / (dn - 1)) : 0;
    s.SdY = n >= 2 ? std::sqrt(cyy / (dn - 1)) : 0;

    result.Points.reserve(static_cast<std::size_t>(points.Count()));
    for (int i = 0; i < points.Count(); ++i) {
        std::int32_t kx = 0;
        std::int32_t ky = 0;
        points.GetPoint(i, kx, ky);
        const TCorrPoint point { axisX.Plotted(kx), axisY.Plotted(ky) };
        // The first point seeds the range; starting from 0 would stretch it to the origin. The
        // limits come from the plotted points, so the lines clipped to them end within the drawn
        // cloud.
        if (i == 0) {
            s.MinX = s.MaxX = point.X;
            s.MinY = s.MaxY = point.Y;
        } else {
            s.MinX = std::min(s.MinX, point.X);
            s.MaxX = std::max(s.MaxX, point.X);
            s.MinY = std::min(s.MinY, point.Y);
            s.MaxY = std::max(s.MaxY, point.Y);
        }
        result.Points.push_back(point);
    }

    if (s.Valid) {
        for (int end = 0; end < 2; ++end) {
            result.LineYX[static_cast<std::size_t>(end)]
                = qcClipEnd(end == 0 ? s.MinX : s.MaxX, s.SlopeYX, s.InterceptYX, s.MinY, s.MaxY);
            const TCorrPoint xy
                = qcClipEnd(end == 0 ? s.MinY : s.MaxY, s.SlopeXY, s.InterceptXY, s.MinX, s.MaxX);
            // Here y was the independent variable, so the clipped end holds y in X and x in Y;
            // they are swapped back into plot order.
            result.LineXY[static_cast<std::size_t>(end)] = { xy.Y, xy.X };
        }
    }
    return result;
}

// Gives the non-empty quanta in index order, each with its position. Repeated points are kept,
// unlike in the point set of ComputeCorrelation.
std::vector<TCorrQuantValue> CorrQuantValues(
    const TRecognize& results, TCorrPage page, int codeX, int codeY, double unitsPerMv)
{
    QcAxis axisX(results, page, codeX, unitsPerMv);
    QcAxis axisY(results, page, codeY, unitsPerMv);
    std::vector<TCorrQuantValue> values;
    if (page == TCorrPage::St) {
        values.reserve(static_cast<std::size_t>(results.StQuants.Count()));
        for (std::int32_t i = 0; i < results.StQuants.Count(); ++i) {
            const TStQuant& quant = *results.StQuants[i];
            if (quant.Status() != 0)
                values.push_back({ quant.Position, axisX.St(i, quant).Value, axisY.St(i, quant).Value });
        }
    } else {
        values.reserve(static_cast<std::size_t>(results.QtQuants.Count()));
        for (std::int32_t i = 0; i < results.QtQuants.Count(); ++i) {
            const QTQuant& quant = *results.QtQuants[i];
            if (quant.Status() != 0)
                values.push_back({ quant.Position, axisX.Qt(quant).Value, axisY.Qt(quant).Value });
        }
    }
    return values;
}

std::string CorrSignedText(double value, int precision)
{
    return (value < 0 ? std::string("–") : std::string()) + core::Format("%1.*f", precision, std::fabs(value));
}

// The intercept's sign becomes the operator, so only its magnitude is printed: "y", "x", -0.5, 2
// and precision 2 give "y = –0.50 * x + 2.00". Coefficients of a result that is not Valid are NaN,
// so test that first.
std::string CorrEquationText(const char* left, const char* right, double slope, double intercept, int slopePrecision)
{
    return std::string(left) + " = " + CorrSignedText(slope, slopePrecision) + " * " + right + " "
        + (intercept < 0 ? "–" : "+") + core::Format(" %1.2f", std::fabs(intercept));
}
