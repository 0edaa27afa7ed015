// The ST page's tabs and control panels, its header and resizing, the etalon and threshold
// handlers, the "show" commands, and the hooks the other tabs fill.
#include "pages/st/stframe.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

#include "pages/quantframe.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "render/graph/graphpicture.h"
#include "render/graph/graphview.h"
#include "study/recognize/beats/selector.h"
#include "study/research/research.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/controltimer.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/slider.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/textfit.h"

namespace {

constexpr int kStScrollTimerMs = 100;
constexpr int kStMessageError = 1;

} // namespace

// ---- tabs, panels and header ---------------------------------------------------------------------

void TStFrame::TabSetChange()
{
    const int tab = std::clamp(TabSet->TabIndex(), 0, 3);
    SubPageIndex = tab;
    StopButtonClick();
    ShowQuantTab(*this, views(), tab, [this] { FillEpisodeGrid(); });
    ActiveTab = tab;
    ArrangeControlPanels(tab);
    if (tab == 3 && CorrDirty)
        RebuildCorrelation();
    focusControl();
}

void TStFrame::ArrangeControlPanels(int tab)
{
    const TStPanels panels = TStPageState::PanelsOf(tab);
    const bool quanta = m_study.Results->StQuants.Count() > 0;
    ControlBox->setUpdatesEnabled(false);
    for (QWidget* control : { static_cast<QWidget*>(SelEtalLabel), static_cast<QWidget*>(EtalonCombo),
             static_cast<QWidget*>(ElevatEdit), static_cast<QWidget*>(ElevatLabel), static_cast<QWidget*>(DepressEdit),
             static_cast<QWidget*>(DepressLabel) })
        control->setVisible(!panels.AxisControls);
    for (QWidget* control : { static_cast<QWidget*>(AxisXCombo), static_cast<QWidget*>(AxisXLabel),
             static_cast<QWidget*>(AxisYCombo), static_cast<QWidget*>(AxisYLabel) })
        control->setVisible(panels.AxisControls);
    for (QWidget* control : { static_cast<QWidget*>(AxisXCombo), static_cast<QWidget*>(AxisYCombo),
             static_cast<QWidget*>(CorrGrid) })
        control->setEnabled(panels.AxisControls && quanta);
    TrendsPanel->setVisible(panels.Trends);
    ReportPanel->setVisible(panels.Report);
    RegressPanel->setVisible(panels.Regress);
    if (DeflexPanel->ExpandedHeight() != panels.TargetHeight) {
        ScrollTimerTag = panels.TargetHeight;
        ScrollTimer->Start(kStScrollTimerMs);
        DeflexPanel->AnimateHeight(panels.TargetHeight);
    }
    ControlBox->setUpdatesEnabled(true);
}

void TStFrame::ScrollTimerTimer()
{
    // The column scrolls again once "Динамика ST" has its new height.
    if (DeflexPanel->height() == ScrollTimerTag || !DeflexPanel->IsAnimating())
        ScrollTimer->Stop();
}

void TStFrame::LayoutHeader()
{
    LayOutQuantHeader(*this, views(), true);
}

void TStFrame::focusControl()
{
    FocusQuantControl(*this);
}

// ---- the etalon and thresholds -------------------------------------------------------------------

void TStFrame::SetCurrentAsEtalon(std::int32_t sample)
{
    if (!m_state.SetCurrentAsEtalon(sample)) {
        m_context.Dialogs.ShowMessage(QString::fromUtf8(TStPageState::RefusalText),
            QString::fromUtf8(TStPageState::RefusalCaption), kStMessageError);
        return;
    }
    {
        const QSignalBlocker quiet(EtalonCombo);
        EtalonCombo->clear();
        for (const TStPageState::TEtalonItem& entry : m_state.EtalonItems)
            EtalonCombo->addItem(QString::fromStdString(entry.Text), entry.Object);
        EtalonCombo->setCurrentIndex(m_state.EtalonIndex);
    }
    afterEtalonChange();
}

void TStFrame::EtalonComboChange()
{
    m_state.EtalonComboChange(EtalonCombo->currentIndex());
    SetControlValueSilently(EtalonCombo, m_state.EtalonIndex);
    afterEtalonChange();
}

void TStFrame::LevelsEditChange()
{
    if (m_state.LevelsEditChange(ElevatEdit->GetValue(), DepressEdit->GetValue()))
        afterEtalonChange();
}

void TStFrame::afterEtalonChange()
{
    Rebuild();
    SyncEpisodeRow();
    if (Closures.OnModified)
        Closures.OnModified(this);
}

void TStFrame::ShowEtalonClick()
{
    showSpan(m_state.EtalonSpan());
}

void TStFrame::ShowCurrentQuantClick()
{
    showSpan(m_state.CurrentQuantSpan(Position()));
}

void TStFrame::showSpan(const std::optional<TQuantSpan>& span)
{
    ShowQuantSpan(*this, m_study, span);
}

// ---- resizing ------------------------------------------------------------------------------------

void TStFrame::DeflexPanelResize()
{
    const int width = DeflexPanel->width();
    DeflexList->resize(std::max(width - 16, 0), DeflexList->height());
    fitDeflexColumns();
    EtalonCombo->resize(std::max(width - 58, 0), EtalonCombo->height());
    AxisXCombo->resize(std::max(width - 51, 0), AxisXCombo->height());
    AxisYCombo->resize(std::max(width - 51, 0), AxisYCombo->height());
    ElevatEdit->resize(std::max(width - 132, 0), ElevatEdit->height());
    DepressEdit->resize(std::max(width - 132, 0), DepressEdit->height());
}

void TStFrame::fitDeflexColumns()
{
    // The times as wide as they need at the list's font; the kinds take what the times leave
    // beside the scroll bar, whether it shows yet or not: a list that fills up later must not push
    // them under it.
    DeflexList->setColumnWidth(0, CellWidthNeeded(DeflexList, QStringLiteral("00:00:00")));
    const int bar = DeflexList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DeflexList);
    DeflexList->setColumnWidth(
        1, std::max(DeflexList->maximumViewportSize().width() - bar - DeflexList->columnWidth(0), 0));
}

void TStFrame::TrendsPanelResize()
{
    ResizeQuantTrendParams(MeanCombo, SecsLabel, MeanEdit, ScaleSlider, TrendsPanel->width());
}

void TStFrame::ReportPanelResize()
{
    ResizeQuantReportList(ReportList, AddPairButton, DelPairButton, ReportPanel->width());
}

void TStFrame::RegressPanelResize()
{
    ResizeQuantReportList(RegressList, AddRegressButton, DelRegressButton, RegressPanel->width());
}

void TStFrame::ScrollPanelResize()
{
    FitQuantScrollBar(ScrollPanel, ScrollBar);
}

void TStFrame::ViewPanelResize()
{
    ResizeQuantViews(*this, views(), m_painters.TrendView && MeanCombo->currentIndex() == qmAutomatic);
    LayoutHeader();
}

bool TStFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == DeflexPanel)
            DeflexPanelResize();
        else if (watched == TrendsPanel)
            TrendsPanelResize();
        else if (watched == ReportPanel)
            ReportPanelResize();
        else if (watched == RegressPanel)
            RegressPanelResize();
        else if (watched == ScrollPanel)
            ScrollPanelResize();
        else if (watched == ViewPanel)
            ViewPanelResize();
        else if (watched == HeaderPanel)
            LayoutHeader();
        else if (watched == PlayPanel)
            PlayPanelResize();
    }
    return TRootFrame::eventFilter(watched, event);
}

// ---- what the other tabs fill --------------------------------------------------------------------
// The trends, the episode lists, the quantum view and the correlation are filled by their own
// tabs' code; until then the page shows their frames with empty rows.

void TStFrame::SyncEpisodeRow() { syncEpisodeRows(); }

void TStFrame::FillEpisodeGrid() { fillEpisodeGrid(); }

void TStFrame::RefillDeflexList() { refillDeflexList(); }

void TStFrame::UpdateQuantum()
{
    showQuantum();
}

