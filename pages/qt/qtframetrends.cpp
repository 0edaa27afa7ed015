// The QT page's trend tab: the series of the heart rate and the ten QT measures, the grid of their
// graphs with its averaging, scale, fixed heart-rate row, scroll bar and the choice of measures
// shown (VisualCombo), and the per-quantum values of the atom painter.
#include "pages/qt/qtframe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>

#include "foundation/profile.h"
#include "pages/qt/qtmodel.h"
#include "pages/qt/qttrends.h"
#include "widgets/pagepieces/qtvocab.h"
#include "pages/quanttrendgrid.h"
#include "pages/quanttrends.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "render/graph/graphview.h"
#include "render/trend/trendview.h"
#include "study/research/research.h"
#include "widgets/controls/numericedit.h"
#include "widgets/kit/controlutils.h"

void TQtFrame::buildTrendTab()
{
    const TQuantTrendGrid::TControls controls { TrendGrid, ScrollBar, MeanCombo, MeanEdit, ScaleSlider, FixHrtCheck,
        MeansLabel, ViewPanel };
    TQuantTrendGrid::TPage page;
    page.KindCount = TrendCount;
    page.St = false;
    page.Frame = this;
    page.Title = [](int kind) { return QString::fromUtf8(QtTrendTitles()[static_cast<std::size_t>(kind)]); };
    page.Painters = &m_painters;
    page.UnitsPerMv = [] { return 100.0; };
    // The QT quanta are found in their own list: it holds one quantum less than the ST list when the
    // beat count is a multiple of 8, and each list is rebuilt by its own analysis.
    page.QuantToShowAt = [this](std::int32_t position) { return m_state.QuantToShowAt(position); };
    page.LayoutHeader = [this] { LayoutHeader(); };
    page.Colors = &m_context.Colors;
    m_trendTab = std::make_unique<TQuantTrendGrid>(controls, std::move(page));
    connect(VisualCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { VisualComboChange(); });
}

int TQtFrame::TrendColumnCount() const
{
    return TQtTrends(m_study, m_context.Defaults.CurrentProfile, m_context.Vrs)
        .TrendColumnCount(m_trendTab->Averaging());
}

int TQtFrame::SamplesPerColumn() const
{
    return TQtTrends(m_study, m_context.Defaults.CurrentProfile, m_context.Vrs)
        .SamplesPerColumn(m_trendTab->Averaging());
}

void TQtFrame::ComputeTrends()
{
    if (!m_painters.TrendView || !m_painters.AtomView)
        return;
    m_painters.TimeBase = m_study.TimeBase();
    const TTrendAveraging averaging = m_trendTab->Averaging();
    const TQtTrends trends(m_study, m_context.Defaults.CurrentProfile, m_context.Vrs);
    TrendCounts = trends.ComputeTrends(m_painters.SeriesArray<TrendCount>(), averaging);
    m_trendTab->ShowComputed(trends.SamplesPerColumn(averaging), QuantTrendRows(TrendCounts, VisualCombo->currentIndex()));
}

void TQtFrame::QuantTrendValue(int index, int kind, TAtomItem& item) const
{
    TQtTrends::QuantTrendValue(m_study, m_context.Colors, index, kind, item);
}

void TQtFrame::MeanControlsChange()
{
    m_trendTab->MeanControlsChange();
}

void TQtFrame::ScaleSliderChange()
{
    m_trendTab->ScaleSliderChange();
}

void TQtFrame::FixHrtCheckClick()
{
    m_trendTab->FixHrtCheckClick();
}

void TQtFrame::ScrollBarChange()
{
    m_trendTab->ScrollBarChange();
}

void TQtFrame::VisualComboChange()
{
    ComputeTrends();
}
