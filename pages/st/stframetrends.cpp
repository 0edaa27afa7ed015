// The ST page's trend tab: the series of the heart rate and the ST shift and slope per lead, the
// grid of their graphs with its averaging, scale, fixed heart-rate row and scroll bar, and the
// averaging and fixed-row items of TrendPopup.
#include "pages/st/stframe.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

#include "pages/quanttrendgrid.h"
#include "pages/quanttrends.h"
#include "pages/st/sttrends.h"
#include "pages/st/stvocab.h"
#include "pages/violations/viotrendgrid.h"
#include "render/graph/graphview.h"
#include "render/trend/trendview.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "widgets/controls/numericedit.h"
#include "widgets/kit/controlutils.h"

void TStFrame::buildTrendTab()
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
    page.St = true;
    page.Series = [this](int kind) { return m_trends[static_cast<std::size_t>(kind)].get(); };
    page.Title = [](int kind) { return QString::fromUtf8(StTrendTitles()[static_cast<std::size_t>(kind)]); };
    page.TrendView = [this] { return m_trendView.get(); };
    page.AtomView = [this] { return m_atomView.get(); };
    page.TimeBase = [this]() -> const TTimeBase& { return m_timeBase; };
    page.UnitsPerMv = [this] { return m_state.UnitsPerMv; };
    page.StudyLength = [this] { return GetStudyLength(&m_timeBase); };
    page.Position = [this] { return Position(); };
    page.SetPosition = [this](std::int32_t sample) { SetPosition(sample); };
    page.Rebuild = [this] { Rebuild(); };
    page.FollowPosition = [this] { followTrendPosition(); };
    page.LayoutHeader = [this] { LayoutHeader(); };
    page.Colors = &m_context.Colors;
    m_trendTab = std::make_unique<TQuantTrendGrid>(controls, std::move(page));

    TrendPopup->addSeparator();
    PopupMeans = TrendPopup->addMenu(QStringLiteral("Усреднение трендов"));
    int index = 0;
    for (const char* text : { "По квантам", "1 минута", "2 минуты", "Автоматическое" }) {
        QAction* action = PopupMeans->addAction(QString::fromUtf8(text));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, index] { PopupMeansClick(index); });
        ++index;
    }
    TrendPopup->addSeparator();
    PopupFixHrt = TrendPopup->addAction(QStringLiteral("Зафиксировать тренд ЧСС"));
    PopupFixHrt->setCheckable(true);
    connect(PopupFixHrt, &QAction::triggered, this, [this] { FixHrtCheck->click(); });
    TrendGrid->OnContextMenu = [this](const QPoint& at) {
        TrendPopupPopup();
        TrendPopup->exec(at);
    };
}

TTrendAveraging TStFrame::trendAveraging() const
{
    return QuantTrendAveraging(MeanCombo->currentIndex(), MeanEdit->GetValue(), m_trendTab->PlotWidth(), 0);
}

int TStFrame::TrendColumnCount() const
{
    return TStTrends(m_study, m_profile).TrendColumnCount(trendAveraging());
}

int TStFrame::SamplesPerColumn() const
{
    return TStTrends(m_study, m_profile).SamplesPerColumn(trendAveraging());
}

void TStFrame::ComputeTrends()
{
    if (!m_trendView || !m_atomView)
        return;
    m_timeBase = m_study.TimeBase();
    TStTrends::TSeries series {};
    for (int kind = 0; kind < TrendCount; ++kind)
        series[static_cast<std::size_t>(kind)] = m_trends[static_cast<std::size_t>(kind)].get();
    const TTrendAveraging averaging = trendAveraging();
    const TStTrends trends(m_study, m_profile);
    TrendCounts = trends.ComputeTrends(series, averaging);
    const int columns = m_trends[0]->Count();
    if (m_atomView->Count != columns) {
        m_atomView->Count = columns;
        m_atomView->Dirty = true;
    }
    m_trendView->Series = m_trends[0].get();
    m_trendView->Dirty = true;
    m_trendTab->AfterCompute(columns, trends.SamplesPerColumn(averaging), QuantTrendRows(TrendCounts));
}

void TStFrame::followTrendPosition()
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

void TStFrame::MeanControlsChange()
{
    m_trendTab->MeanControlsChange();
}

void TStFrame::ScaleSliderChange()
{
    m_trendTab->ScaleSliderChange();
}

void TStFrame::FixHrtCheckClick()
{
    m_trendTab->FixHrtCheckClick();
}

void TStFrame::ScrollBarChange()
{
    m_trendTab->ScrollBarChange();
}

void TStFrame::TrendPopupPopup()
{
    const TRecognize& results = *m_study.Results;
    const bool quanta = results.StQuants.Count() > 0;
    PopupGotoEtalon->setEnabled(quanta && results.StEtalonMode != 0);
    PopupMeans->setEnabled(MeanCombo->isEnabled());
    const QList<QAction*> means = PopupMeans->actions();
    for (int i = 0; i < means.size(); ++i)
        means[i]->setChecked(MeanCombo->currentIndex() == i);
    PopupFixHrt->setEnabled(quanta);
    PopupFixHrt->setChecked(FixHrtCheck->isChecked());
}

void TStFrame::PopupMeansClick(int index)
{
    SetControlValueSilently(MeanCombo, index);
    MeanControlsChange();
}
