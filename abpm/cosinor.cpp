/*
 * Fits a daily curve with a 24-hour and a 12-hour wave to hourly means. FitCosinor fills five
 * basis columns, jacobiSvd turns them in place into mutually orthogonal ones, and the coefficients
 * follow from the singular values that are kept. The residual gives the variances, and phase turns
 * each cosine and sine pair into an hour. The caller's fit is assigned only at the very end, so a
 * false result leaves it as it was.
 */
#include "abpm/cosinor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int kColumns = 5;
constexpr double kW = std::numbers::pi / 12;

using Column = std::vector<double>;

// One-sided Jacobi SVD of an m x 5 matrix given by columns: on return the columns of `a` are
// U x sigma (orthogonal to each other) and `v` holds the right singular vectors as columns.
void jacobiSvd(std::array<Column, kColumns>& a, std::array<std::array<double, kColumns>, kColumns>& v)
{
    for (int i = 0; i < kColumns; ++i)
        for (int j = 0; j < kColumns; ++j)
            v[static_cast<size_t>(i)][static_cast<size_t>(j)] = i == j ? 1.0 : 0.0;
    const size_t m = a[0].size();
    for (int sweep = 0; sweep < 60; ++sweep) {
        bool rotated = false;
        for (size_t p = 0; p + 1 < kColumns; ++p) {
            for (size_t q = p + 1; q < kColumns; ++q) {
                double alpha = 0, beta = 0, gamma = 0;
                for (size_t i = 0; i < m; ++i) {
                    alpha += a[p][i] * a[p][i];
                    beta += a[q][i] * a[q][i];
                    gamma += a[p][i] * a[q][i];
                }
                // Pairs already orthogonal to rounding precision are skipped. The test for exact
                // zero also protects the division by gamma below.
                if (gamma == 0 || std::fabs(gamma) <= 1e-15 * std::sqrt(alpha * beta))
                    continue;
                rotated = true;
                const double zeta = (beta - alpha) / (2 * gamma);
                // The smaller root of t * t + 2 * zeta * t - 1 = 0: the tangent of the rotation
                // that makes the two columns orthogonal, at most 45 degrees. Columns of equal
                // length give zeta = 0 and a full 45 degree turn.
                const double t = std::copysign(1.0, zeta) / (std::fabs(zeta) + std::sqrt(1 + zeta * zeta));
                const double c = 1 / std::sqrt(1 + t * t);
                const double s = c * t;
                for (size_t i = 0; i < m; ++i) {
                    const double ap = a[p][i];
                    const double aq = a[q][i];
                    a[p][i] = c * ap - s * aq;
                    a[q][i] = s * ap + c * aq;
                }
                // The same rotation goes into v, which keeps a equal to the original matrix times
                // v; the solution below relies on that.
                for (size_t i = 0; i < kColumns; ++i) {
                    const double vp = v[i][p];
                    const double vq = v[i][q];
                    v[i][p] = c * vp - s * vq;
                    v[i][q] = s * vp + c * vq;
                }
            }
        }
        if (!rotated)
            break;
    }
}

// An acrophase atan(b / a) / step in hours, moved by half a period when a < 0, into [0, 24).
double phase(double a, double b, double step, double halfPeriod)
{
    // atan covers only half a turn, so a negative a needs the half-period shift: a = -1, b = 1 on
    // the 24-hour wave gives -3 h, then 9 h. With a and b both zero the result is NaN, which
    // FitCosinor rejects.
    double phi = std::atan(b / a) / step;
    if (a < 0)
        phi += b > 0 ? halfPeriod : -halfPeriod;
    const double x = (phi + 24) / 24;
    return (x - std::floor(x)) * 24;
}

} // namespace

bool FitCosinor(const std::vector<TCosinorRow>& rows, double minimum, double maximum, TCosinorFit& fit)
{
    const size_t m = rows.size();
    if (m == 0)
        return false;
    std::array<Column, kColumns> a;
    for (Column& c : a)
        c.resize(m);
    for (size_t i = 0; i < m; ++i) {
        const double h = rows[i].Hour * kW;
        a[0][i] = 1;
        a[1][i] = std::cos(h);
        a[2][i] = std::sin(h);
        a[3][i] = std::cos(2 * h);
        a[4][i] = std::sin(2 * h);
    }
    std::array<std::array<double, kColumns>, kColumns> v {};
    jacobiSvd(a, v);

    std::array<double, kColumns> sigma {};
    double largest = 0;
    for (size_t k = 0; k < kColumns; ++k) {
        double s = 0;
        for (size_t i = 0; i < m; ++i)
            s += a[k][i] * a[k][i];
        // The columns of U have unit length, so the length of a rotated column is its singular
        // value.
        sigma[k] = std::sqrt(s);
        largest = std::max(largest, sigma[k]);
    }
    std::array<bool, kColumns> kept {};
    size_t d = 0;
    for (size_t k = 0; k < kColumns; ++k) {
        kept[k] = sigma[k] > 0 && sigma[k] >= 1e-6 * largest;
        d += kept[k] ? 1 : 0;
    }
    // m - d is the unsigned divisor of the residual variance, so it must be at least 1: with all
    // five columns kept, five rows are refused and six accepted.
    if (d == 0 || m <= d)
        return false;

    // x = V sigma^-1 U^T y, with U's column k = a[k] / sigma[k].
    std::array<double, kColumns> x {};
    for (size_t k = 0; k < kColumns; ++k) {
        if (!kept[k])
            continue;
        double uy = 0;
        for (size_t i = 0; i < m; ++i)
            uy += a[k][i] * rows[i].Mean;
        // a[k] still carries one factor sigma, hence the square: one sigma turns it into U's
        // column, the other is the inverse singular value.
        const double coef = uy / (sigma[k] * sigma[k]);
        for (size_t j = 0; j < kColumns; ++j)
            x[j] += v[j][k] * coef;
    }

    double ssr = 0;
    for (size_t i = 0; i < m; ++i) {
        const double h = rows[i].Hour * kW;
        const double model
            = x[0] + x[1] * std::cos(h) + x[2] * std::sin(h) + x[3] * std::cos(2 * h) + x[4] * std::sin(2 * h);
        const double r = rows[i].Mean - model;
        ssr += r * r;
    }
    const double s2 = ssr / static_cast<double>(m - d);
    std::array<double, kColumns> var {};
    for (size_t j = 0; j < kColumns; ++j) {
        double sum = 0;
        for (size_t k = 0; k < kColumns; ++k)
            if (kept[k])
                sum += v[j][k] * v[j][k] / (sigma[k] * sigma[k]);
        // The diagonal of s2 * V sigma^-2 V^T, the variance of each coefficient; covariances are
        // not computed.
        var[j] = s2 * sum;
    }

    const double mesor = x[0];
    // Finiteness is tested first because a NaN would pass both range comparisons.
    if (!std::isfinite(mesor) || mesor < minimum || mesor > maximum)
        return false;
    TCosinorFit f;
    f.Mesor = mesor;
    f.A24 = std::sqrt(x[1] * x[1] + x[2] * x[2]);
    f.Phi24 = phase(x[1], x[2], kW, 12);
    f.A12 = std::sqrt(x[3] * x[3] + x[4] * x[4]);
    f.Phi12 = phase(x[3], x[4], 2 * kW, 6);
    const double n24 = x[1] * x[1] + x[2] * x[2];
    const double n12 = x[3] * x[3] + x[4] * x[4];
    f.MesorError = std::sqrt(var[0]);
    f.A24Error = std::sqrt((x[1] * x[1] * var[1] + x[2] * x[2] * var[2]) / n24);
    f.A12Error = std::sqrt((x[3] * x[3] * var[3] + x[4] * x[4] * var[4]) / n12);
    auto wrap = [](double phi) {
        const double y = (phi + 24) / 24;
        return (y - std::floor(y)) * 24;
    };
    f.Phi24Error = wrap(std::sqrt(x[2] * x[2] * var[1] + x[1] * x[1] * var[2]) / std::fabs(n24) / kW);
    f.Phi12Error = wrap(std::sqrt(x[4] * x[4] * var[3] + x[3] * x[3] * var[4]) / std::fabs(n12) / (2 * kW));
    if (!std::isfinite(f.A24) || !std::isfinite(f.Phi24) || !std::isfinite(f.A12) || !std::isfinite(f.Phi12))
        return false;
    fit = f;
    return true;
}
