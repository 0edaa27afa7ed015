#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TComplexList;
class TRecognize;
struct QTQuant;

// The correlation of two per-quantum parameters of a study, as the ST and QT pages show it and the
// correlation reports print it: the values of the parameter catalogues, the distinct points of the
// scatter, the least-squares lines of Y on X and of X on Y clipped to the points, Pearson's r and
// the sample deviations. No Qt: every caller keeps its own captions, precisions and layout.
//
// Parameter codes are fixed (they are stored in report items and settings). ST page: 0 heart rate,
// 1 mean RR, 2-4 ST displacement of leads 1-3, 5-7 ST slope of leads 1-3. QT page: 0 heart rate,
// 1 RR, 2 QT, 3 RT, 4 JT, 5 QTm, 6 RTm, 7 QTc, 8 RTc, 9 JTc, 10 QTmc, 11 RTmc. -1 means none.

enum class TCorrPage
{
    St, // TRecognize::StQuants, values in beats/min, ms and mV (doubles)
    Qt, // TRecognize::QtQuants, values in beats/min and ms (integers)
};

inline constexpr int StCorrCodeCount = 8;
inline constexpr int QtCorrCodeCount = 12;

// True for the ST displacement and slope codes, whose values are millivolts.
bool IsMillivoltCode(TCorrPage page, int code);

// The mean RR of ST quantum `quantIndex` in ms: over its averaged beats (bits of `complexMask`,
// beat 8 x quantIndex + bit), the RR of each beat that directly follows another averaged beat; when
// none does, the RR of every averaged beat; integer mean x 4, 0 without averaged beats. Beats past
// the end of the list are left out.
std::int32_t QuantMeanRR(const TComplexList& beats, std::int32_t quantIndex, std::uint32_t complexMask);

// The value of ST quantum `quantIndex` for a code (0 outside the catalogue or the list);
// `unitsPerMv` converts the ADC levels to millivolts.
double StCorrValue(const TRecognize& results, std::int32_t quantIndex, int code, double unitsPerMv);
// The value of a QT quantum for a code, integer ms (beats/min for code 0); 0 outside the catalogue.
std::int32_t QtCorrValue(const TRecognize& results, const QTQuant& quant, int code);

struct TCorrStats
{
    std::int32_t Count = 0; // non-empty quanta
    bool Valid = false; // Count > 0 and both lines computable
    double MeanX = 0, MeanY = 0;
    double SlopeYX = 0, InterceptYX = 0; // Y = SlopeYX * X + InterceptYX
    double SlopeXY = 0, InterceptXY = 0; // X = SlopeXY * Y + InterceptXY
    double R = 0;
    double SdX = 0, SdY = 0; // divisor n - 1; 0 below two quanta
    double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0; // of the plotted points; 0 without points
};

struct TCorrPoint
{
    double X = 0;
    double Y = 0;
    bool operator==(const TCorrPoint&) const = default;
};

struct TCorrResult
{
    TCorrStats Stats;
    // Each distinct pair once, in the order of the quanta that first gave it.
    std::vector<TCorrPoint> Points;
    // The end points of the two lines, only meaningful when Stats.Valid.
    std::array<TCorrPoint, 2> LineYX {};
    std::array<TCorrPoint, 2> LineXY {};
};

// The correlation of codes `codeX` and `codeY` over the page's quanta (the empty ones, whose second
// word is 0, give nothing). Codes below 0 or outside the catalogue read as 0. A line whose
// denominator n·Sxx − Sx² (n·Syy − Sy²) is zero makes both lines unavailable (coefficients NaN,
// Valid false); with a millivolt parameter on that axis a denominator of at most 1e-9 × n·Sxx
// (n·Syy) counts as zero, since rounding in the sums of a constant parameter leaves crumbs. The
// points are kept whatever the lines. Reads the study only; linear in the quanta, one ordered
// insertion per quantum.
TCorrResult ComputeCorrelation(
    const TRecognize& results, TCorrPage page, int codeX, int codeY, double unitsPerMv = 100.0);

// The values of every non-empty quantum in list order, with the position of its first beat: what
// the view finds the quantum under the mouse among.
struct TCorrQuantValue
{
    std::int32_t Position = 0;
    double X = 0;
    double Y = 0;
};
std::vector<TCorrQuantValue> CorrQuantValues(
    const TRecognize& results, TCorrPage page, int codeX, int codeY, double unitsPerMv = 100.0);

// ---- texts ----
// A value with its sign as the en dash (never the hyphen-minus) and the decimal comma:
// CorrSignedText(-0.5, 2) is "–0,50".
std::string CorrSignedText(double value, int precision);
// "Y = –0,50 * X + 3,00": `left` = `slope` formatted at `slopePrecision` * `right`, then "+" or "–"
// by the sign of `intercept` (0 gives "+") and its magnitude at two decimals.
std::string CorrEquationText(
    const char* left, const char* right, double slope, double intercept, int slopePrecision);
// The text of a statistic that is not available.
inline constexpr const char* CorrNotAvailable = "—";
