#include "outside/hevra/estimators.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace hevra {
namespace {

// In-place radix-2 transform; the size is a power of two.
void transform(std::vector<std::complex<double>>& x)
{
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2 * std::numbers::pi / static_cast<double>(length);
        const std::complex<double> unit(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += length) {
            std::complex<double> w(1, 0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> u = x[i + k], v = x[i + k + length / 2] * w;
                x[i + k] = u + v;
                x[i + k + length / 2] = u - v;
                w *= unit;
            }
        }
    }
}

} // namespace

void Detrend(std::vector<double>& values)
{
    const std::size_t n = values.size();
    if (n == 0)
        return;
    const double tMean = (static_cast<double>(n) - 1) / 2;
    double yMean = 0;
    for (double y : values)
        yMean += y;
    yMean /= static_cast<double>(n);
    double sty = 0, stt = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) - tMean;
        sty += t * (values[i] - yMean);
        stt += t * t;
    }
    const double slope = stt > 0 ? sty / stt : 0;
    for (std::size_t i = 0; i < n; ++i)
        values[i] -= yMean + slope * (static_cast<double>(i) - tMean);
}

ArModel BurgModel(std::span<const double> values, int order, double rate)
{
    ArModel model;
    model.Rate = rate;
    const std::size_t n = values.size();
    std::vector<double>& a = model.Coefficients;
    double energy = 0;
    for (double x : values)
        energy += x * x;
    energy = n > 0 ? energy / static_cast<double>(n) : 0;
    model.SeriesVariance = energy;
    std::vector<double> f(values.begin(), values.end()), b(values.begin(), values.end());
    for (int m = 1; m <= order && static_cast<std::size_t>(m) < n && energy > 0; ++m) {
        double num = 0, den = 0;
        for (std::size_t i = static_cast<std::size_t>(m); i < n; ++i) {
            num += f[i] * b[i - 1];
            den += f[i] * f[i] + b[i - 1] * b[i - 1];
        }
        if (den <= 0)
            break;
        const double k = -2 * num / den;
        std::vector<double> next(a.size() + 1, 0.0);
        for (std::size_t i = 0; i < a.size(); ++i)
            next[i] += a[i];
        for (std::size_t i = 0; i < a.size(); ++i)
            next[a.size() - i] += k * a[i];
        a.swap(next);
        // The stage's errors, from the top down so that b[i - 1] is still the previous stage's.
        for (std::size_t i = n - 1; i >= static_cast<std::size_t>(m); --i) {
            const double fi = f[i];
            f[i] = fi + k * b[i - 1];
            b[i] = b[i - 1] + k * fi;
        }
        energy *= 1 - k * k;
    }
    model.Variance = energy;
    return model;
}

double ArModel::density(double frequency) const
{
    const double omega = 2 * std::numbers::pi * frequency / Rate;
    const std::complex<double> unit(std::cos(omega), -std::sin(omega));
    std::complex<double> z(1, 0), sum(0, 0);
    for (double c : Coefficients) {
        sum += c * z;
        z *= unit;
    }
    const double magnitude = std::norm(sum);
    const bool edge = frequency <= 0 || frequency >= Rate / 2;
    return magnitude > 0 ? (edge ? 1 : 2) * Variance / Rate / magnitude : 0;
}

namespace {

template <typename F>
double adaptiveSimpson(
    const F& f, double a, double b, double fa, double fm, double fb, double whole, double eps, int depth)
{
    const double m = (a + b) / 2, lm = (a + m) / 2, rm = (m + b) / 2;
    const double flm = f(lm), frm = f(rm);
    const double left = (m - a) / 6 * (fa + 4 * flm + fm), right = (b - m) / 6 * (fm + 4 * frm + fb);
    const double sum = left + right;
    if (depth <= 0 || std::fabs(sum - whole) <= 15 * eps)
        return sum + (sum - whole) / 15;
    return adaptiveSimpson(f, a, m, fa, flm, fm, left, eps / 2, depth - 1)
        + adaptiveSimpson(f, m, b, fm, frm, fb, right, eps / 2, depth - 1);
}

} // namespace

double ArModel::power(double lower, double upper) const
{
    if (!(upper > lower) || Variance <= 0 || SeriesVariance <= 0)
        return 0;
    // Pieces of about a thousandth of a hertz, each refined where the density bends.
    const int pieces = std::max(1, static_cast<int>(std::ceil((upper - lower) * 1024)));
    const double width = (upper - lower) / pieces;
    const double eps = 1e-5 * SeriesVariance / pieces;
    auto f = [this](double x) { return density(x); };
    double total = 0;
    for (int i = 0; i < pieces; ++i) {
        const double a = lower + i * width, b = a + width, m = (a + b) / 2;
        const double fa = f(a), fm = f(m), fb = f(b);
        total += adaptiveSimpson(f, a, b, fa, fm, fb, (b - a) / 6 * (fa + 4 * fm + fb), eps, 40);
    }
    return total;
}

std::vector<double> ArDensity(const ArModel& model, int window)
{
    const std::size_t points = static_cast<std::size_t>(window) / 2 + 1;
    std::vector<double> density(points, 0.0);
    for (std::size_t j = 0; j < points; ++j)
        density[j] = model.density(model.Rate * static_cast<double>(j) / window);
    return density;
}

std::vector<double> WelchDensity(std::span<const double> values, double rate, int window)
{
    const auto size = static_cast<std::size_t>(window);
    const std::size_t points = size / 2 + 1;
    std::vector<double> density(points, 0.0);
    const std::size_t n = values.size();
    if (n < 2)
        return density;
    const std::size_t length = std::min(n, size);
    std::vector<double> hann(length);
    double weight = 0;
    for (std::size_t i = 0; i < length; ++i) {
        hann[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(length - 1));
        weight += hann[i] * hann[i];
    }
    std::vector<std::complex<double>> buffer(size);
    int segments = 0;
    for (std::size_t start = 0; start + length <= n; start += size / 2) {
        std::fill(buffer.begin(), buffer.end(), std::complex<double>(0, 0));
        for (std::size_t i = 0; i < length; ++i)
            buffer[i] = values[start + i] * hann[i];
        transform(buffer);
        for (std::size_t j = 0; j < points; ++j) {
            const double side = j == 0 || j + 1 == points ? 1 : 2;
            density[j] += side * std::norm(buffer[j]) / (rate * weight);
        }
        ++segments;
        if (length < size)
            break;
    }
    for (double& d : density)
        d /= segments;
    return density;
}

} // namespace hevra
