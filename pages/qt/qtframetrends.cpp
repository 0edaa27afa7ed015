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
#include "pages/qt/qtvocab.h"
#include "pages/quanttrendgrid.h"
#include "pages/quanttrends.h"
#include "pages/violations/viotrendgrid.h"
#include "render/graph/graphview.h"
#include "render/trend/trendview.h"
#include "study/research/research.h"
#include "widgets/controls/numericedit.h"
#include "widgets/kit/controlutils.h"

namespace {

const TProfileV27& qtTrendProfile(const TQtPageOptions& options)
{
    return options.Profile != nullptr ? *options.Profile : Defaults().CurrentProfile;
}

} // namespace

void TQtFrame::buildTrendTab()
{
    TQuantTrendGrid::TControls controls;
    controls.Grid = TrendGrid;
    controls.ScrollBar = ScrollBar;
    controls.MeanCombo = MeanCombo;
    controls.MeanEdit = MeanEdit;
    controls.ScaleSlider = ScaleSlider;
    controls.FixHrtCheck = FixHrtCheck;
    controls.MeansLabel = MeansLabel;
    controls.ViewPanel = ViewPanel;
    TQuantTrendGrid::TPage page;
    page.KindCount = TrendCount;
    page.St = false;
    page.Series = [this](int kind) { return m_trends[static_cast<std::size_t>(kind)].get(); };
    page.Title = [](int kind) { return QString::fromUtf8(QtTrendTitles()[static_cast<std::size_t>(kind)]); };
    page.TrendView = [this] { return m_trendView.get(); };
    page.AtomView = [this] { return m_atomView.get(); };
    page.TimeBase = [this]() -> const TTimeBase& { return m_timeBase; };
    page.UnitsPerMv = [] { return 100.0; };
    page.StudyLength = [this] { return GetStudyLength(&m_timeBase); };
    page.Position = [this] { return Position(); };
    page.SetPosition = [this](std::int32_t sample) { SetPosition(sample); };
    page.Rebuild = [this] { Rebuild(); };
    page.FollowPosition = [this] { followTrendPosition(); };
    page.LayoutHeader = [this] { LayoutHeader(); };
    page.Colors = &m_context.Colors;
    m_trendTab = std::make_unique<TQuantTrendGrid>(controls, std::move(page));
    connect(VisualCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { VisualComboChange(); });
}

TTrendAveraging TQtFrame::trendAveraging() const
{
    return QuantTrendAveraging(MeanCombo->currentIndex(), MeanEdit->GetValue(), m_trendTab->PlotWidth(), 0);
}

int TQtFrame::TrendColumnCount() const
{
    return TQtTrends(m_study, qtTrendProfile(m_options)).TrendColumnCount(trendAveraging());
}

int TQtFrame::SamplesPerColumn() const
{
    return TQtTrends(m_study, qtTrendProfile(m_options)).SamplesPerColumn(trendAveraging());
}

void TQtFrame::ComputeTrends()
{
    if (!m_trendView || !m_atomView)
        return;
    m_timeBase = m_study.TimeBase();
    TQtTrends::TSeries series {};
    for (int kind = 0; kind < TrendCount; ++kind)
        series[static_cast<std::size_t>(kind)] = m_trends[static_cast<std::size_t>(kind)].get();
    const TTrendAveraging averaging = trendAveraging();
    const TQtTrends trends(m_study, qtTrendProfile(m_options));
    TrendCounts = trends.ComputeTrends(series, averaging);
    const int columns = m_trends[0]->Count();
    if (m_atomView->Count != columns) {
        m_atomView->Count = columns;
        m_atomView->Dirty = true;
    }
    m_trendView->Series = m_trends[0].get();
    m_trendView->Dirty = true;
    m_trendTab->AfterCompute(
        columns, trends.SamplesPerColumn(averaging), QuantTrendRows(TrendCounts, VisualCombo->currentIndex()));
}

void TQtFrame::QuantTrendValue(int index, int kind, TAtomItem& item) const
{
    TQtTrends::QuantTrendValue(m_study, m_context.Colors, index, kind, item);
}

void TQtFrame::followTrendPosition()
{
    if (MeanCombo->currentIndex() != qmByQuanta) {
        if (!m_trendView)
            return;
        if (m_trendView->Series == nullptr)
            m_trendView->Series = m_trends[0].get();
        m_trendView->Position = Position();
        m_trendView->Dirty = true;
        if (m_trendView->PositionToX() < 0 && ScrollBar->isEnabled()) {
            m_trendView->CenterOnPosition();
            SetControlValueSilently(ScrollBar, m_trendView->Scroll);
        }
    } else if (m_atomView) {
        // The QT quanta are found in their own list: it holds one quantum less than the ST list
        // when the beat count is a multiple of 8, and each list is rebuilt by its own analysis.
        const std::int32_t index = m_state.QuantToShowAt(Position());
        if (index >= 0 && index != m_atomView->CurrentIndex) {
            m_atomView->CurrentIndex = index;
            m_atomView->Dirty = true;
        }
        if (m_atomView->PositionToX() < 0 && ScrollBar->isEnabled()) {
            m_atomView->CenterOnPosition();
            SetControlValueSilently(ScrollBar, m_atomView->Scroll);
        }
    }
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
