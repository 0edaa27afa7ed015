#pragma once

#include <vector>

// The cosinor of a day's rhythm: hourly means y at hours h (0..23) fitted by least squares with
//   y = M + b1 cos(h w) + b2 sin(h w) + b3 cos(2 h w) + b4 sin(2 h w),   w = pi / 12,
// solved through the singular value decomposition of the row matrix; singular values below 1e-6
// of the largest are dropped (d = the number kept).

struct TCosinorRow
{
    int Hour = 0; // 0..23
    double Mean = 0;
};

struct TCosinorFit
{
    double Mesor = 0;
    double A24 = 0; // amplitude of the 24-hour component
    double Phi24 = 0; // its acrophase in hours, 0 <= phi < 24
    double A12 = 0;
    double Phi12 = 0; // hours, 0 <= phi < 24
    // Standard errors (not used by the statistics, kept with the fit).
    double MesorError = 0;
    double A24Error = 0;
    double Phi24Error = 0;
    double A12Error = 0;
    double Phi12Error = 0;
};

// False when the fit has no degrees of freedom (rows equal to d, so at least d + 1 hourly means
// are needed), when the mesor lies outside [minimum, maximum] of the data, or on any arithmetic
// fault (a non-finite result).
bool FitCosinor(const std::vector<TCosinorRow>& rows, double minimum, double maximum, TCosinorFit& fit);
