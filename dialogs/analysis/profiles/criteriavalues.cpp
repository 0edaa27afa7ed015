#include "dialogs/analysis/profiles/criteriavalues.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/format.h"

bool CellNumber(std::string_view text, double& value)
{
    return core::TryStrToFloat(text, value);
}

double CellValue(std::string_view text)
{
    double value = 0;
    return CellNumber(text, value) ? value : 0;
}

std::string DecimalText(double value, int decimals)
{
    return core::Format("%1.*f", decimals, value);
}

int32_t TruncatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

int32_t SaturatedProduct(int32_t a, int32_t b)
{
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(a) * b, INT32_MIN, INT32_MAX));
}

int32_t TruncatedHundredths(double value)
{
    if (!std::isfinite(value))
        return 0;
    // The value's decimal digits, rounded far below a hundredth, are what is truncated, so a binary
    // double just under the shown value still gives the hundredths that show.
    const std::string text = core::CFormat("%.9f", std::min(std::fabs(value), 3e7));
    const auto point = text.find('.');
    int64_t hundredths = std::atoll(text.substr(0, point).c_str()) * 100;
    if (point != std::string::npos)
        hundredths += std::atoi(text.substr(point + 1, 2).c_str());
    hundredths = std::min<int64_t>(hundredths, INT32_MAX);
    return static_cast<int32_t>(value < 0 ? -hundredths : hundredths);
}
