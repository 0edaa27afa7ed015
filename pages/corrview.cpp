/*
 * Turns a pair of parameter codes into the texts, statistics and points of the correlation tab,
 * and answers mouse queries against them. Rebuild comes first: it stores the codes, clears and
 * refills the texts, computes the statistics and fetches the quanta's points. Nearest and
 * ValueHint then read the points and codes that the last Rebuild left, so a change of the study or
 * of UnitsPerMv reaches them only through another Rebuild.
 */
#include "pages/corrview.h"

#include <cmath>
#include <limits>

#include "core/format.h"
#include "widgets/pagepieces/qtvocab.h"
#include "widgets/pagepieces/stvocab.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"
#include "widgets/pagepieces/quantpages.h"

namespace {

// The code indexes the page's catalogue directly, so its range is checked first. A code of -1 or
// one past the end gives null, which the callers turn into an empty text.
const char* cvHint(TCorrPage page, int code)
{
    if (page == TCorrPage::St)
        return code >= 0 && code < StCorrParamCount ? StCorrParams()[static_cast<std::size_t>(code)].Hint : nullptr;
    return code >= 0 && code < QtCorrParamCount ? QtCorrParams()[static_cast<std::size_t>(code)].Hint : nullptr;
}

// Rows of the grid by their number (1 to 18).
constexpr int kRowR = 3;
constexpr int kRowYX = 5;
constexpr int kRowXY = 6;
// The rows that hold numbers or equations. Rows 1 and 2 hold the names; the rows missing here stay
// empty.
constexpr int kValueRows[] = { 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18 };

} // namespace

TCorrView::TCorrView(const TResearch& study, TCorrPage page)
    : m_study(study)
    , m_page(page)
{
}

// Takes what follows the first bar of the hint. A hint without a bar serves whole as both the long
// and the combo text.
std::string TCorrView::ParamName(TCorrPage page, int code)
{
    const char* hint = cvHint(page, code);
    if (hint == nullptr)
        return {};
    const std::string text = hint;
    const std::size_t bar = text.find('|');
    return bar == std::string::npos ? text : text.substr(bar + 1);
}

std::string TCorrView::ParamComboText(TCorrPage page, int code)
{
    const char* hint = cvHint(page, code);
    if (hint == nullptr)
        return {};
    const std::string text = hint;
    return text.substr(0, text.find('|'));
}

// The leading space belongs to the unit, so it can follow a number or the dash of AxisTitle
// directly: "Ось X" with code 0 becomes "Ось X - уд/мин".
std::string TCorrView::UnitText(TCorrPage page, int code)
{
    if (code < 0)
        return {};
    if (code == 0)
        return " уд/мин";
    return IsMillivoltCode(page, code) ? " мВ" : " мс";
}

std::string TCorrView::AxisTitle(TCorrPage page, const char* axis, int code)
{
    const std::string unit = UnitText(page, code);
    return unit.empty() ? std::string(axis) : std::string(axis) + " -" + unit;
}

std::string TCorrView::slopeText(const char* left, const char* right, double slope, double intercept) const
{
    // The ST page shows small slopes of millivolt parameters with four decimals.
    const int precision = m_page == TCorrPage::St && std::fabs(slope) < 0.01 ? 4 : 2;
    return CorrEquationText(left, right, slope, intercept, precision);
}

void TCorrView::Rebuild(int x, int y)
{
    // The codes must be stored before MouseActive is asked further down, because it tests them.
    X = x;
    Y = y;
    Cells.fill({});
    Cells[0] = ParamName(m_page, x);
    Cells[1] = ParamName(m_page, y);
    UnitX = UnitText(m_page, x);
    UnitY = UnitText(m_page, y);
    TitleX = AxisTitle(m_page, "Ось X", x);
    TitleY = AxisTitle(m_page, "Ось Y", y);
    const TRecognize& results = *m_study.Results;
    const bool quanta = m_page == TCorrPage::St ? results.StQuants.Count() > 0 : results.QtQuants.Count() > 0;
    Computed = x >= 0 && y >= 0 && quanta;
    Result = Computed ? ComputeCorrelation(results, m_page, x, y, UnitsPerMv) : TCorrResult {};
    // On the QT page the points are fetched even when an axis has no parameter, so Quanta can be
    // filled while Computed is false.
    Quanta = quanta && MouseActive() ? CorrQuantValues(results, m_page, x, y, UnitsPerMv)
                                     : std::vector<TCorrQuantValue> {};
    if (!Computed)
        return;
    const TCorrStats& s = Result.Stats;
    // Computed stays true here: the choice is complete, but the statistics have no valid result,
    // and the value rows say so.
    if (!s.Valid) {
        for (int row : kValueRows)
            Cells[static_cast<std::size_t>(row - 1)] = CorrNotAvailable;
        return;
    }
    const auto cell = [this](int row) -> std::string& { return Cells[static_cast<std::size_t>(row - 1)]; };
    cell(kRowR) = CorrSignedText(s.R, 2);
    cell(kRowYX) = slopeText("Y", "X", s.SlopeYX, s.InterceptYX);
    cell(kRowXY) = slopeText("X", "Y", s.SlopeXY, s.InterceptXY);
    const std::pair<double, double> pairs[] = { { s.MeanX, s.MeanY }, { s.MinX, s.MinY }, { s.MaxX, s.MaxY },
        { s.SdX, s.SdY } };
    int row = 8;
    // Each pair fills two rows and skips one: means in 8 and 9, minima in 11 and 12, maxima in 14
    // and 15, deviations in 17 and 18.
    for (const auto& [vx, vy] : pairs) {
        cell(row) = CorrSignedText(vx, 2) + UnitX;
        cell(row + 1) = CorrSignedText(vy, 2) + UnitY;
        row += 3;
    }
}

bool TCorrView::MouseActive() const
{
    return m_page == TCorrPage::Qt || (X >= 0 && Y >= 0);
}

// Compares in pixels, so the differing scales of the two axes do not matter. Without quanta Index
// stays -1 and IsNear is false.
TCorrView::TNearest TCorrView::Nearest(const TToPixel& toPixel, double mouseX, double mouseY) const
{
    TNearest nearest;
    nearest.Distance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < Quanta.size(); ++i) {
        double px = 0;
        double py = 0;
        toPixel(Quanta[i].X, Quanta[i].Y, px, py);
        // Left squared to match IsNear: offsets of 2 and 1 pixels give 5, which is near, while 2
        // and 2 give 8, which is not.
        const double distance = (px - mouseX) * (px - mouseX) + (py - mouseY) * (py - mouseY);
        if (distance < nearest.Distance) {
            nearest.Distance = distance;
            nearest.Index = static_cast<int>(i);
        }
    }
    return nearest;
}

// Has no leading space, unlike UnitText, because ValueHint puts its own between number and unit.
std::string TCorrView::hintUnit(int code) const
{
    if (m_page == TCorrPage::Qt)
        return code == 0 ? "уд/мин" : "мс";
    if (code == 0)
        return "уд/мин";
    return code == 1 ? "мс" : "мВ";
}

std::string TCorrView::ValueHint(double x, double y) const
{
    return "|Значение по оси X: " + core::FloatToStrFixed(x, 2) + " " + hintUnit(X) + "     Значение по оси Y: "
        + core::FloatToStrFixed(y, 2) + " " + hintUnit(Y);
}

std::string TCorrView::QuantHint(const TCorrQuantValue& quant) const
{
    const TDateTime at = SampleToDateTime(m_study.TimeBase(), quant.Position);
    const std::string when
        = m_page == TCorrPage::St ? core::DateTimeToStr(at) : core::FormatDateTime("ddddd tt", at);
    return core::TimeToStr(at) + ValueHint(quant.X, quant.Y) + "     Позиция кванта: " + when;
}

std::optional<std::int32_t> TCorrView::ClickTarget(const TCorrQuantValue& quant) const
{
    const std::optional<TQuantSpan> span = QuantShowSpan(m_study.Results->Complexes, quant.Position);
    if (!span)
        return std::nullopt;
    return span->Centre;
}
