#pragma once

#include <cstddef>

namespace core {

// The sum of w[i] x x[i] for i below n, in four independent partial sums that keep the floating-
// point pipeline full; the order of the additions is fixed, so a result never depends on the caller.
inline double DotProduct(const double* w, const double* x, std::ptrdiff_t n)
{
    double a = 0, b = 0, c = 0, d = 0;
    std::ptrdiff_t i = 0;
    for (; i + 4 <= n; i += 4) {
        a += w[i] * x[i];
        b += w[i + 1] * x[i + 1];
        c += w[i + 2] * x[i + 2];
        d += w[i + 3] * x[i + 3];
    }
    for (; i < n; ++i)
        a += w[i] * x[i];
    return (a + b) + (c + d);
}

} // namespace core
