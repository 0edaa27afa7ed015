/*
 * Holds two constant text tables for the QT parameters, each built on the first call and then
 * returned by reference, so callers may keep the references.
 */
#include "widgets/pagepieces/qtvocab.h"

const std::array<TCorrParam, QtCorrParamCount>& QtCorrParams()
{
    // An entry's position is its id, so inserting or moving one renumbers those after it.
    static const std::array<TCorrParam, QtCorrParamCount> params = { {
        { "Частота серд. сокращ.|Частота сердечных сокращений", "ЧСС", 0 },
        { "Интервал RR|Интервал RR", "RR", 0 },
        { "Интервал QT|Интервал QT", "QT", 0 },
        { "Интервал RT|Интервал RT", "RT", 0 },
        { "Интервал JT|Интервал JT", "JT", 0 },
        { "Интервал QTm|Интервал QTm", "QTm", 0 },
        { "Интервал RTm|Интервал RTm", "RTm", 0 },
        { "Корриг. интервал QTc|Корригированный интервал QTc", "QTc", 0 },
        { "Корриг. интервал RTc|Корригированный интервал RTc", "RTc", 0 },
        { "Корриг. интервал JTc|Корригированный интервал JTc", "JTc", 0 },
        { "Корриг. интервал QTmc|Корригированный интервал QTmc", "QTmc", 0 },
        { "Корриг. интервал RTmc|Корригированный интервал RTmc", "RTmc", 0 },
    } };
    return params;
}

const std::array<const char*, 11>& QtTrendTitles()
{
    // The order differs from QtCorrParams: QTc is index 2 here but id 7 there, so an index must
    // not be carried from one table to the other.
    static const std::array<const char*, 11> titles = { "Частота сердечных сокращений|", "Интервал QT|",
        "Корригированный интервал QTc|", "Интервал RT|", "Корригированный интервал RTc|", "Интервал JT|",
        "Корригированный интервал JTc|", "Интервал QTm|", "Корригированный интервал QTmc|", "Интервал RTm|",
        "Корригированный интервал RTmc|" };
    return titles;
}
