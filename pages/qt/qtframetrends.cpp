// The QT page's trend tab: the series of the heart rate and the ten QT measures, the choice of
// measures shown (VisualCombo), and the per-quantum values of the atom painter.
#include "pages/qt/qtframe.h"

#include <QComboBox>

#include "foundation/profile.h"
#include "pages/qt/qtmodel.h"
#include "pages/qt/qttrends.h"
#include "pages/quanttrends.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "render/graph/graphview.h"
#include "render/trend/trendview.h"
#include "study/research/research.h"
#include "widgets/pagepieces/qtvocab.h"

double TQtFrame::trendUnitsPerMv() const
{
    return 100.0;
}

std::int32_t TQtFrame::quantToShowAt(std::int32_t position) const
{
    // The QT quanta are found in their own list: it holds one quantum less than the ST list when the
    // beat count is a multiple of 8, and each list is rebuilt by its own analysis.
    return m_state.QuantToShowAt(position);
}

int TQtFrame::computeTrendSeries(TTrendAveraging averaging)
{
    return computeTrendSeriesWith(TQtTrends(m_study, m_context.Defaults.CurrentProfile, m_context.Vrs), averaging);
}

int TQtFrame::trendVisual() const
{
    return VisualCombo->currentIndex();
}

void TQtFrame::QuantTrendValue(int index, int kind, TAtomItem& item) const
{
    TQtTrends::QuantTrendValue(m_study, m_context.Colors, index, kind, item);
}

void TQtFrame::VisualComboChange()
{
    ComputeTrends();
}
