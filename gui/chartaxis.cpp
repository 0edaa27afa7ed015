/*
 * Converts between axis values and pixels, and picks the round steps and values at which labels
 * stand. The conversions read the range and pixel ends stored in the axis, so those must be set
 * first; NiceStep and LabelValues depend on their arguments alone.
 */
#include "gui/chartaxis.h"

#include <algorithm>
#include <cmath>

namespace gui {

TChartAxis::TChartAxis(TAxisId id)
    : m_id(id)
{
}

void TChartAxis::SetMinMax(double minimum, double maximum)
{
    Range = TAxisRange::Manual;
    ManualMinimum = minimum;
    ManualMaximum = maximum;
}

void TChartAxis::SetManualMinimum(double minimum)
{
    Range = TAxisRange::ManualMinimum;
    ManualMinimum = minimum;
}

double TChartAxis::ValueToPixelF(double value) const
{
    const double span = m_max - m_min;
    // An empty, reversed or NaN span puts every value at the start and avoids a division by zero.
    if (!(span > 0))
        return m_start;
    return m_start + (value - m_min) * (m_end - m_start) / span;
}

int TChartAxis::ValueToPixel(double value) const
{
    const double pixel = ValueToPixelF(value);
    // Far outside the plot a value still gives a pixel that drawing can take.
    return static_cast<int>(std::lround(std::clamp(pixel, -1.0e7, 1.0e7)));
}

double TChartAxis::PixelToValue(double pixel) const
{
    if (m_end == m_start)
        return m_min;
    return m_min + (pixel - m_start) * (m_max - m_min) / (m_end - m_start);
}

// Gives the least 1, 2 or 5 times a power of ten that is enough: 3 gives 5, and 7 gives 10 from
// the next decade.
double NiceStep(double atLeast)
{
    if (!(atLeast > 0) || !std::isfinite(atLeast))
        return 1;
    double decade = std::pow(10.0, std::floor(std::log10(atLeast)));
    for (;;) {
        for (const double m : { 1.0, 2.0, 5.0 }) {
            // A hair of tolerance so that 0.3 / 3 asks for 0.1, not 0.2.
            if (m * decade >= atLeast * (1 - 1e-9))
                return m * decade;
        }
        decade *= 10;
    }
}

std::vector<double> LabelValues(double minimum, double maximum, double step)
{
    std::vector<double> values;
    if (!(step > 0) || !(maximum >= minimum))
        return values;
    // The allowance keeps end labels: 0.3 / 0.1 comes out just under 3, and a bare floor would
    // drop 0.3.
    const double first = std::ceil(minimum / step - 1e-6);
    const double last = std::floor(maximum / step + 1e-6);
    if (last - first > 1e6)
        return values;
    for (double k = first; k <= last; ++k) {
        const double v = k * step;
        values.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    }
    return values;
}

} // namespace gui
