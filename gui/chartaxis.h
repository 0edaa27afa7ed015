#pragma once

#include <string>
#include <vector>

#include <QString>

#include "gui/chartstyle.h"

// One axis of a chart: its settings (public fields, set by the pages) and what the last layout
// computed for it (range, labels, the mapping between values and chart pixels).
namespace gui {

enum class TAxisId
{
    Left,
    Bottom,
    Right,
    Top,
};

enum class TAxisRange
{
    Automatic, // spans the values of the series attached to the axis
    Manual, // ManualMinimum to ManualMaximum
    ManualMinimum, // from ManualMinimum to the automatic maximum
};

struct TAxisLabel
{
    double Value = 0;
    QString Text; // after the chart's label hook
    int Pixel = 0; // along the axis, in chart pixels
};

class TChartAxis
{
public:
    explicit TChartAxis(TAxisId id);

    TAxisId Id() const { return m_id; }
    bool IsHorizontal() const { return m_id == TAxisId::Bottom || m_id == TAxisId::Top; }

    bool Visible = true;
    TAxisRange Range = TAxisRange::Automatic;
    double ManualMinimum = 0;
    double ManualMaximum = 0;
    // The smallest label step allowed (0: none); the step is a 1, 2 or 5 x 10^k at least this.
    double Increment = 0;
    // An automatic maximum is raised to the first label at or above it, so that the axis's
    // labels reach over every value (a bar chart's tallest bar stays under a label).
    bool MaximumOnLabel = false;

    bool LabelsVisible = true;
    int LabelsAngle = 0; // 0 or 90 (turned to read upwards)
    TChartFont LabelsFont;
    std::string LabelsFormat = "###0.###"; // core::FormatFloat pattern

    bool GridVisible = true;
    TChartPen Grid { RgbColor(192, 192, 192), 1, Qt::DotLine, true };
    bool TicksVisible = true;
    TColor TicksColor = RgbColor(0, 0, 0);
    bool MinorTicksVisible = true;
    TColor MinorTicksColor = RgbColor(0, 0, 0);
    TChartPen Line;

    QString Title;
    int TitleAngle = 0; // 0 or 90
    TChartFont TitleFont;

    // The manual range (Range becomes Manual) and the manual minimum with an automatic maximum.
    void SetMinMax(double minimum, double maximum);
    void SetManualMinimum(double minimum);
    void SetAutomatic() { Range = TAxisRange::Automatic; }

    // Of the last layout: the range in use, the label step, the labels in increasing value.
    double Minimum() const { return m_min; }
    double Maximum() const { return m_max; }
    double Step() const { return m_step; }
    const std::vector<TAxisLabel>& Labels() const { return m_labels; }
    // The widest extent of the labels across the axis (0 when they are hidden or none).
    int LabelsAcross() const { return m_labelsAcross; }

    // The chart pixel of a value (x for a horizontal axis, y for a vertical one), rounded; and
    // the value at a chart pixel (fractional pixels allowed). The minimum maps to the plot's
    // left (bottom) pixel and the maximum to its right (top) pixel; a range of no width maps
    // every value to the minimum's pixel and every pixel to the minimum.
    int ValueToPixel(double value) const;
    double ValueToPixelF(double value) const;
    double PixelToValue(double pixel) const;
    // First and last pixel of the axis (left and right, or bottom and top).
    int StartPixel() const { return m_start; }
    int EndPixel() const { return m_end; }

private:
    friend class TChart;

    TAxisId m_id;
    double m_min = 0;
    double m_max = 1;
    double m_step = 0;
    int m_start = 0;
    int m_end = 0;
    int m_labelsAcross = 0;
    std::vector<TAxisLabel> m_labels;
};

// The smallest step of the form 1, 2 or 5 x 10^k that is at least `atLeast` (> 0).
double NiceStep(double atLeast);
// The multiples of `step` from `minimum` to `maximum`, both included (to a millionth of a step);
// values within a billionth of a step of zero are exactly 0.
std::vector<double> LabelValues(double minimum, double maximum, double step);

} // namespace gui
