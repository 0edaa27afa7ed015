#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "render/graph/quantcorrelation.h"

class TResearch;

// The correlation tab of the ST and QT pages without widgets: for the two chosen parameter codes,
// the texts of the statistics grid, the axis units and titles, the chart's points and lines, and
// the quantum under the mouse with its hint and the position a click moves to.
class TCorrView
{
public:
    TCorrView(const TResearch& study, TCorrPage page);

    // ST: the ADC units of one millivolt (the page's UnitsPerMv).
    double UnitsPerMv = 100.0;

    // Of the last Rebuild.
    int X = -1;
    int Y = -1;
    bool Computed = false; // both codes chosen and the study has quanta
    TCorrResult Result;
    // Column 1 of the grid's rows 1 to 18 (index 0 is row 1).
    std::array<std::string, 18> Cells;
    std::string UnitX, UnitY; // " уд/мин", " мс", " мВ"; empty without a parameter
    std::string TitleX, TitleY; // "Ось X - мс"
    std::string RightTitle() const { return TitleX + "    " + TitleY; }

    // Recomputes for codes x and y (-1: none).
    void Rebuild(int x, int y);

    // The catalogue's texts of the page: the long text and the combo text of a code ("" outside).
    static std::string ParamName(TCorrPage page, int code);
    static std::string ParamComboText(TCorrPage page, int code);
    // The unit appended to values (" уд/мин", " мс", " мВ"; "" for -1) and the axis title.
    static std::string UnitText(TCorrPage page, int code);
    static std::string AxisTitle(TCorrPage page, const char* axis, int code);

    // ---- the mouse over the chart ----
    // Chart pixels of a pair of values.
    using TToPixel = std::function<void(double x, double y, double& px, double& py)>;
    struct TNearest
    {
        int Index = -1; // in Quanta, -1 none
        double Distance = 0; // squared, in pixels
    };
    // The non-empty quanta's values of the last Rebuild (on the QT page also with an axis
    // without a parameter, which counts as 0).
    std::vector<TCorrQuantValue> Quanta;
    // The quantum whose point lies nearest the mouse; an earlier quantum wins a tie.
    TNearest Nearest(const TToPixel& toPixel, double mouseX, double mouseY) const;
    // True when a nearest quantum is close enough to be named and clicked (squared distance below 8).
    static bool IsNear(const TNearest& nearest) { return nearest.Index >= 0 && nearest.Distance < 8; }
    // The ST page does nothing with the mouse unless both axes have a parameter.
    bool MouseActive() const;
    // "|Значение по оси X: 12,00 мс     Значение по оси Y: ..." for values under the mouse.
    std::string ValueHint(double x, double y) const;
    // The quantum's time of day, then the values' text of the quantum and its date and time.
    std::string QuantHint(const TCorrQuantValue& quant) const;
    // Where a click on the quantum moves: the middle of its eight beats; none when its eighth beat
    // is past the end of the beat list.
    std::optional<std::int32_t> ClickTarget(const TCorrQuantValue& quant) const;

private:
    std::string hintUnit(int code) const;
    std::string slopeText(const char* left, const char* right, double slope, double intercept) const;

    const TResearch& m_study;
    TCorrPage m_page;
};
