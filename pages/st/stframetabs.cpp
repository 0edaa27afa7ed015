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
#include <QTableWidget>
#include <QToolButton>

#include "pages/violations/viotrendgrid.h"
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
    ViewPanel->setUpdatesEnabled(false);
    TrendGrid->setVisible(tab == 0);
    ScrollPanel->setVisible(tab == 0);
    DeflexGrid->setVisible(tab == 1);
    QuantPanel->setVisible(tab == 2);
    CorrPanel->setVisible(tab == 3);
    HeaderPanel->setVisible(tab != 1);
    for (QLabel* label : { TrendLabel, MeansLabel, MeansTitle })
        label->setVisible(tab == 0);
    QuantsLabel->setVisible(tab == 2);
    CorrLabel->setVisible(tab == 3);
    ViewPanel->setUpdatesEnabled(true);
    switch (tab) {
    case 1:
        FillEpisodeGrid();
        FocusControl = DeflexGrid;
        break;
    case 2:
        FocusControl = QuantGrid;
        break;
    case 3:
        FocusControl = CorrGrid;
        break;
    default:
        FocusControl = TrendGrid;
        break;
    }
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
    const int height = HeaderPanel->height();
    for (QLabel* label : { TrendLabel, QuantsLabel, CorrLabel, MeansTitle, MeansLabel })
        label->adjustSize();
    for (QLabel* label : { TrendLabel, QuantsLabel, CorrLabel })
        label->move(6, (height - label->height()) / 2);
    MeansLabel->move(HeaderPanel->width() - 6 - MeansLabel->width(), (height - MeansLabel->height()) / 2);
    MeansTitle->move(MeansLabel->x() - MeansTitle->width(), (height - MeansTitle->height()) / 2);
    TrendLabel->resize(std::max(MeansTitle->x() - TrendLabel->x() - 16, 0), TrendLabel->height());
}

void TStFrame::focusControl()
{
    if (FocusControl != nullptr && FocusControl->isVisible() && FocusControl->isEnabled()
        && FocusControl->focusPolicy() != Qt::NoFocus)
        FocusControl->setFocus();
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
    if (!span)
        return;
    SetPosition(span->Centre);
    m_study.Selection->Clear();
    m_study.Selection->SelectInterval(span->Start, span->End);
    if (Closures.OnSelectionChanged)
        Closures.OnSelectionChanged(this);
}

// ---- resizing ------------------------------------------------------------------------------------

void TStFrame::DeflexPanelResize()
{
    const int width = DeflexPanel->width();
    DeflexList->resize(std::max(width - 16, 0), DeflexList->height());
    StretchGridColumn(DeflexList, 1);
    EtalonCombo->resize(std::max(width - 58, 0), EtalonCombo->height());
    AxisXCombo->resize(std::max(width - 51, 0), AxisXCombo->height());
    AxisYCombo->resize(std::max(width - 51, 0), AxisYCombo->height());
    ElevatEdit->resize(std::max(width - 132, 0), ElevatEdit->height());
    DepressEdit->resize(std::max(width - 132, 0), DepressEdit->height());
}

void TStFrame::TrendsPanelResize()
{
    const int width = TrendsPanel->width();
    MeanCombo->resize(std::max(width - 74, 0), MeanCombo->height());
    SecsLabel->move(width - 58, SecsLabel->y());
    MeanEdit->move(width - 58, MeanEdit->y());
    ScaleSlider->resize(std::max(width - 58, 0), ScaleSlider->height());
}

void TStFrame::ReportPanelResize()
{
    const int width = ReportPanel->width();
    ReportList->resize(std::max(width - 45, 0), ReportList->height());
    AddPairButton->move(width - 31, AddPairButton->y());
    DelPairButton->move(width - 31, DelPairButton->y());
}

void TStFrame::RegressPanelResize()
{
    const int width = RegressPanel->width();
    RegressList->resize(std::max(width - 45, 0), RegressList->height());
    AddRegressButton->move(width - 31, AddRegressButton->y());
    DelRegressButton->move(width - 31, DelRegressButton->y());
}

void TStFrame::ScrollPanelResize()
{
    ScrollBar->setGeometry(0, 0, std::max(ScrollPanel->width() - ScrollBar->height(), 0), ScrollPanel->height());
}

void TStFrame::ViewPanelResize()
{
    const int scrollWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    TrendGrid->SetColumnWidth(std::max(TrendGrid->width() - scrollWidth - 1, 1));
    if (m_trendView && MeanCombo->currentIndex() == qmAutomatic) {
        if (Active())
            Rebuild();
        else
            MarkForRebuild();
    } else {
        TrendGrid->viewport()->update();
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    ScaleGridColumns(DeflexGrid, screen != nullptr ? screen->geometry().width() / 2 : 0);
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

