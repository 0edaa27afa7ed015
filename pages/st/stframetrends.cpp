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
#include "widgets/pagepieces/viotrendgrid.h"
#include "render/graph/graphview.h"
#include "render/trend/trendview.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "widgets/controls/numericedit.h"
#include "widgets/kit/controlutils.h"

void TStFrame::buildTrendTab()
{
    const TQuantTrendGrid::TControls controls { TrendGrid, ScrollBar, MeanCombo, MeanEdit, ScaleSlider, FixHrtCheck,
        MeansLabel, ViewPanel };
    TQuantTrendGrid::TPage page;
    page.KindCount = TrendCount;
    page.St = true;
    page.Frame = this;
    page.Title = [](int kind) { return QString::fromUtf8(StTrendTitles()[static_cast<std::size_t>(kind)]); };
    page.Painters = &m_painters;
    page.UnitsPerMv = [this] { return m_state.UnitsPerMv; };
    page.QuantToShowAt = [this](std::int32_t position) { return m_state.QuantToShowAt(position); };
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

int TStFrame::TrendColumnCount() const
{
    return TStTrends(m_study, m_profile, m_context.Vrs).TrendColumnCount(m_trendTab->Averaging());
}

int TStFrame::SamplesPerColumn() const
{
    return TStTrends(m_study, m_profile, m_context.Vrs).SamplesPerColumn(m_trendTab->Averaging());
}

void TStFrame::ComputeTrends()
{
    if (!m_painters.TrendView || !m_painters.AtomView)
        return;
    m_painters.TimeBase = m_study.TimeBase();
    const TTrendAveraging averaging = m_trendTab->Averaging();
    const TStTrends trends(m_study, m_profile, m_context.Vrs);
    TrendCounts = trends.ComputeTrends(m_painters.SeriesArray<TrendCount>(), averaging);
    m_trendTab->ShowComputed(trends.SamplesPerColumn(averaging), QuantTrendRows(TrendCounts));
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
