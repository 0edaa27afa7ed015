#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "render/graph/quantcorrelation.h"
#include "study/reportitems/analysisitems.h"

class TRecognize;

// What the ST and QT correlation reports print of one item, worked out from the study without
// any form: the parameter lists with their names and units, the correlation of the item's two
// parameters (ComputeCorrelation, the unit the ST and QT pages use too) and the table's texts.

// One parameter of a report's list: its name and the suffix of its numbers.
struct TCorrParamName
{
    const char* Name;
    const char* Suffix;
};

// The ST list, indexed by an ST item's AxisX and AxisY (the correlation unit's ST codes).
inline constexpr std::array<TCorrParamName, StCorrCodeCount> StCorrParamNames { {
    { "Частота серд. сокращений", " уд/мин" },
    { "Интервал RR", " мс" },
    { "Смещение ST, отведение 1", " мВ" },
    { "Смещение ST, отведение 2", " мВ" },
    { "Смещение ST, отведение 3", " мВ" },
    { "Наклон ST, отведение 1", " мВ" },
    { "Наклон ST, отведение 2", " мВ" },
    { "Наклон ST, отведение 3", " мВ" },
} };

// The QT list (the correlation unit's QT codes).
inline constexpr std::array<TCorrParamName, QtCorrCodeCount> QtCorrParamNames { {
    { "Частота серд. сокращений", " уд/мин" },
    { "Интервал RR", " мс" },
    { "Интервал QT", " мс" },
    { "Интервал RT", " мс" },
    { "Интервал JT", " мс" },
    { "Интервал QTm", " мс" },
    { "Интервал RTm", " мс" },
    { "Корригир. интервал QTc", " мс" },
    { "Корригир. интервал RTc", " мс" },
    { "Корригир. интервал JTc", " мс" },
    { "Корригир. интервал QTmc", " мс" },
    { "Корригир. интервал RTmc", " мс" },
} };

std::span<const TCorrParamName> CorrParamNames(TCorrPage page);

// The axis caption of a parameter: "Ось X - " or "Ось Y - " and its unit without the blank.
std::string CorrAxisCaption(TCorrPage page, int code, bool axisX);

// The eleven value labels of the table, in this order.
enum TCorrValue
{
    CorrValueR,
    CorrValueFormX, // Y = b1 * X + a1
    CorrValueFormY, // X = b2 * Y + a2
    CorrValueAveX,
    CorrValueAveY,
    CorrValueMinX,
    CorrValueMinY,
    CorrValueMaxX,
    CorrValueMaxY,
    CorrValueDispX,
    CorrValueDispY,
    CorrValueCount,
};

struct TCorrItemPrint
{
    // The item prints: the study has quanta and both parameters lie in the list.
    bool Printed = false;
    TCorrResult Result;
    std::string AxisXName;
    std::string AxisYName;
    std::string RightTitle; // the X caption, four blanks, the Y caption
    std::array<std::string, CorrValueCount> Values; // "—" each without statistics
};

// The slope's decimals: ST slopes below 0.01 in magnitude take four, every other slope two.
int CorrSlopePrecision(TCorrPage page, double slope);

// The item over the page's quanta of `results`; `adcPerMv` converts ST levels to millivolts.
TCorrItemPrint MakeCorrItemPrint(const TRecognize& results, TCorrPage page, const TQtDiagram& item, double adcPerMv);
