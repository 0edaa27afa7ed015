/*
 * Turns an item's two parameter codes into the texts of a correlation table. The page chooses the
 * name list, the codes index it, ComputeCorrelation supplies the statistics, and each number is
 * joined with its parameter's suffix. MakeCorrItemPrint drives the other functions and ends in one
 * of three states: not printed, printed with placeholders, or filled in.
 */
#include "reports/forms/stqt/corrreportmodel.h"

#include <cmath>

#include "study/recognize/recognize.h"

// The lists have static storage, so the span stays valid for the whole run. A page other than St
// gets the QT list.
std::span<const TCorrParamName> CorrParamNames(TCorrPage page)
{
    if (page == TCorrPage::St)
        return StCorrParamNames;
    return QtCorrParamNames;
}

std::string CorrAxisCaption(TCorrPage page, int code, bool axisX)
{
    const std::span<const TCorrParamName> names = CorrParamNames(page);
    if (code < 0 || static_cast<std::size_t>(code) >= names.size())
        return {};
    // The suffix starts with its blank.
    return std::string(axisX ? "Ось X -" : "Ось Y -") + names[static_cast<std::size_t>(code)].Suffix;
}

int CorrSlopePrecision(TCorrPage page, double slope)
{
    // The test is on the magnitude, so falling slopes get the same treatment. With two decimals a
    // slope of 0.004 would round to 0.00.
    return page == TCorrPage::St && std::fabs(slope) < 0.01 ? 4 : 2;
}

TCorrItemPrint MakeCorrItemPrint(const TRecognize& results, TCorrPage page, const TQtDiagram& item, double adcPerMv)
{
    TCorrItemPrint print;
    const std::span<const TCorrParamName> names = CorrParamNames(page);
    const std::int32_t quanta = page == TCorrPage::St ? results.StQuants.Count() : results.QtQuants.Count();
    const auto inList = [&names](std::int32_t code) { return code >= 0 && static_cast<std::size_t>(code) < names.size(); };
    // Both codes must be in range before they index the list below. On this return Printed stays
    // false and the texts stay empty.
    if (quanta == 0 || !inList(item.AxisX) || !inList(item.AxisY))
        return print;
    print.Printed = true;
    const TCorrParamName& x = names[static_cast<std::size_t>(item.AxisX)];
    const TCorrParamName& y = names[static_cast<std::size_t>(item.AxisY)];
    print.AxisXName = x.Name;
    print.AxisYName = y.Name;
    print.RightTitle = CorrAxisCaption(page, item.AxisX, true) + "    " + CorrAxisCaption(page, item.AxisY, false);
    print.Result = ComputeCorrelation(results, page, item.AxisX, item.AxisY, adcPerMv);

    const TCorrStats& s = print.Result.Stats;
    // Besides a zero denominator, a result that is not a number (sums beyond the doubles) leaves
    // the item without statistics rather than printing "nan".
    const bool finite = std::isfinite(s.SlopeYX) && std::isfinite(s.InterceptYX) && std::isfinite(s.SlopeXY)
        && std::isfinite(s.InterceptXY) && std::isfinite(s.R) && std::isfinite(s.SdX) && std::isfinite(s.SdY);
    if (!s.Valid || !finite) {
        // Cleared so that Result agrees with the placeholders; the item still prints, with its
        // names and title.
        print.Result.Stats.Valid = false;
        print.Values.fill(CorrNotAvailable);
        return print;
    }
    std::array<std::string, CorrValueCount>& v = print.Values;
    v[CorrValueR] = CorrSignedText(s.R, 2);
    // Each equation takes its decimals from its own slope: on the ST page 0.004 one way takes four
    // while 1.5 the other way takes two.
    v[CorrValueFormX] = CorrEquationText("Y", "X", s.SlopeYX, s.InterceptYX, CorrSlopePrecision(page, s.SlopeYX));
    v[CorrValueFormY] = CorrEquationText("X", "Y", s.SlopeXY, s.InterceptXY, CorrSlopePrecision(page, s.SlopeXY));
    v[CorrValueAveX] = CorrSignedText(s.MeanX, 2) + x.Suffix;
    v[CorrValueAveY] = CorrSignedText(s.MeanY, 2) + y.Suffix;
    v[CorrValueMinX] = CorrSignedText(s.MinX, 2) + x.Suffix;
    v[CorrValueMinY] = CorrSignedText(s.MinY, 2) + y.Suffix;
    v[CorrValueMaxX] = CorrSignedText(s.MaxX, 2) + x.Suffix;
    v[CorrValueMaxY] = CorrSignedText(s.MaxY, 2) + y.Suffix;
    v[CorrValueDispX] = CorrSignedText(s.SdX, 2) + x.Suffix;
    v[CorrValueDispY] = CorrSignedText(s.SdY, 2) + y.Suffix;
    return print;
}
