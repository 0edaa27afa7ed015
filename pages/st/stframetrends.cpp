// The ST page's trend tab: the series of the heart rate and the ST shift and slope per lead, and
// what TrendPopup shows of them.
#include "pages/st/stframe.h"

#include <QAction>
#include <QMenu>

#include "pages/quanttrends.h"
#include "pages/st/sttrends.h"
#include "widgets/pagepieces/stvocab.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "render/graph/graphview.h"
#include "render/trend/trendview.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "widgets/pagepieces/stvocab.h"

double TStFrame::trendUnitsPerMv() const
{
    return m_state.UnitsPerMv;
}

std::int32_t TStFrame::quantToShowAt(std::int32_t position) const
{
    return m_state.QuantToShowAt(position);
}

int TStFrame::computeTrendSeries(TTrendAveraging averaging)
{
    return computeTrendSeriesWith(TStTrends(m_study, m_profile, m_context.Vrs), averaging);
}

void TStFrame::TrendPopupPopup()
{
    const TRecognize& results = *m_study.Results;
    const bool quanta = results.StQuants.Count() > 0;
    PopupGotoEtalon->setEnabled(quanta && results.StEtalonMode != 0);
    TrendsTab().SyncPopupMeans();
    TrendsTab().PopupFixHrt->setEnabled(quanta);
}
