#include "pages/qt/qttrends.h"

#include <algorithm>
#include <cstdint>

#include "foundation/colortable.h"
#include "foundation/datapaths.h"
#include "pages/quanttrends.h"
#include "render/graph/graphpicture.h"
#include "render/trend/trendpicture.h"
#include "study/research/research.h"
#include "widgets/pagepieces/quantpages.h"

namespace {

// The trends page's kinds of the QT page's series: heart rate, QT, QTc, RT, RTc, JT, JTc, QTm,
// QTmc, RTm, RTmc.
constexpr int kQtFillKinds[TQtTrends::Count] = { 0, 34, 39, 35, 40, 36, 41, 37, 42, 38, 43 };
constexpr int kQtTrendMax = 800; // ms

} // namespace

int TQtTrends::quantCount() const
{
    return m_study.Results->QtQuants.Count();
}

TQtTrends::TCounts TQtTrends::ComputeTrends(const TSeries& series, TTrendAveraging averaging) const
{
    const int columns = fill(series, kQtFillKinds, averaging, kQtTrendMax);

    TCounts counts {};
    if (m_study.Results->Complexes.Count() > 0)
        counts.fill(columns);
    return counts;
}

bool TQtTrends::QuantTrendValue(const TResearch& study, const TColorTable& colors, int index, int kind, TAtomItem& item)
{
    const TRecognize& results = *study.Results;
    const QTQuant* quant = results.QtQuants.At(index);
    if (quant == nullptr)
        return false;
    item.Sample = quant->Position;
    if (kind == 0) {
        item.Value = QuantMeanHeartRate(results.Complexes, index);
        item.Color = colors.Color(color::ClassNormal);
        return true;
    }
    const QTQuant& q = *quant;
    // Samples (x 4 ms) for the plain measures, tenths of a sample (x 4 / 10) for the corrected.
    const std::int64_t rt = std::int64_t { q.Qt } + q.RtM - q.QtM;
    const std::int64_t rtc = std::int64_t { q.Qtc } + q.RtMc - q.QtMc;
    std::int64_t value = 0;
    switch (kind) {
    case 1: value = 4 * std::int64_t { q.Qt }; break;
    case 2: value = 4 * std::int64_t { q.Qtc } / 10; break;
    case 3: value = 4 * rt; break;
    case 4: value = 4 * rtc / 10; break;
    case 5: value = 4 * std::int64_t { q.Jt }; break;
    case 6: value = 4 * std::int64_t { q.Jtc } / 10; break;
    case 7: value = 4 * std::int64_t { q.QtM }; break;
    case 8: value = 4 * std::int64_t { q.QtMc } / 10; break;
    case 9: value = 4 * std::int64_t { q.RtM }; break;
    case 10: value = 4 * std::int64_t { q.RtMc } / 10; break;
    default: return true;
    }
    item.Value = static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    item.Color = QuantumColor(q.Status(), colors);
    return true;
}
