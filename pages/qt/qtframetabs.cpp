// The QT page's tabs and control panels, its header and resizing, the "show" command, and the hooks
// the other tabs fill.
#include "pages/qt/qtframe.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

#include "pages/violations/viotrendgrid.h"
#include "render/graph/graphpicture.h"
#include "study/recognize/beats/selector.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/controltimer.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/paintbox.h"
#include "widgets/controls/slider.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/kit/controlutils.h"

// ---- tabs, panels and header ---------------------------------------------------------------------

void TQtFrame::TabSetChange()
{
    const int tab = std::clamp(TabSet->TabIndex(), 0, 3);
    SubPageIndex = tab;
    StopButtonClick();
    const bool quanta = m_state.HasQuanta();
    ViewPanel->setUpdatesEnabled(false);
    TrendGrid->setVisible(tab == 0);
    ScrollPanel->setVisible(tab == 0);
    EpisodeGrid->setVisible(tab == 1);
    QuantPanel->setVisible(tab == 2);
    CorrPanel->setVisible(tab == 3);
    HeaderPanel->setVisible(tab != 1);
    for (QLabel* label : { TrendsLabel, MeansLabel, MeansTitle })
        label->setVisible(tab == 0);
    QuantsLabel->setVisible(tab == 2);
    CorrLabel->setVisible(tab == 3);
    CorrGrid->setEnabled(tab == 3 && quanta);
    ViewPanel->setUpdatesEnabled(true);
    switch (tab) {
    case 1:
        FocusControl = EpisodeGrid;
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

void TQtFrame::ArrangeControlPanels(int tab)
{
    const std::optional<TQtPanels> panels = TQtPageState::PanelsOf(tab);
    if (!panels)
        return;
    const bool quanta = m_state.HasQuanta();
    ControlBox->setUpdatesEnabled(false);
    TrendsPanel->setVisible(panels->Trends);
    DetailsPanel->setVisible(panels->Details);
    ReportPanel->setVisible(panels->Report);
    RegressPanel->setVisible(panels->Regress);
    for (QWidget* control : { static_cast<QWidget*>(QtMaxLabel), static_cast<QWidget*>(QtMaxEdit),
             static_cast<QWidget*>(QtMinLabel), static_cast<QWidget*>(QtMinEdit) })
        control->setVisible(!panels->AxisControls);
    QtMaxEdit->setEnabled(!panels->AxisControls && quanta);
    QtMinEdit->setEnabled(!panels->AxisControls && quanta);
    for (QWidget* control : { static_cast<QWidget*>(AxisXLabel), static_cast<QWidget*>(AxisXCombo),
             static_cast<QWidget*>(AxisYLabel), static_cast<QWidget*>(AxisYCombo) })
        control->setVisible(panels->AxisControls);
    AxisXCombo->setEnabled(panels->AxisControls && quanta);
    AxisYCombo->setEnabled(panels->AxisControls && quanta);
    ControlBox->setUpdatesEnabled(true);
}

void TQtFrame::LayoutHeader()
{
    const int height = HeaderPanel->height();
    for (QLabel* label : { TrendsLabel, QuantsLabel, CorrLabel, MeansTitle, MeansLabel })
        label->adjustSize();
    for (QLabel* label : { TrendsLabel, QuantsLabel, CorrLabel })
        label->move(6, (height - label->height()) / 2);
    MeansLabel->move(HeaderPanel->width() - 6 - MeansLabel->width(), (height - MeansLabel->height()) / 2);
    MeansTitle->move(MeansLabel->x() - MeansTitle->width(), (height - MeansTitle->height()) / 2);
}

void TQtFrame::ShowCurrentQuantClick()
{
    const TRecognize& results = *m_study.Results;
    const QTQuant* quant = results.QtQuantAt(Position());
    if (quant == nullptr)
        return;
    const std::optional<TQuantSpan> span = QuantShowSpan(results.Complexes, quant->Position);
    if (!span)
        return;
    SetPosition(span->Centre);
    m_study.Selection->Clear();
    m_study.Selection->SelectInterval(span->Start, span->End);
    if (Closures.OnSelectionChanged)
        Closures.OnSelectionChanged(this);
}

void TQtFrame::focusControl()
{
    if (FocusControl != nullptr && FocusControl->isVisible() && FocusControl->isEnabled()
        && FocusControl->focusPolicy() != Qt::NoFocus)
        FocusControl->setFocus();
}

// ---- resizing ------------------------------------------------------------------------------------

void TQtFrame::QtPanelResize()
{
    const int width = QtPanel->width();
    LeadsCheck->resize(std::max(width - 16, 0), LeadsCheck->height());
    AxisXCombo->resize(std::max(width - 51, 0), AxisXCombo->height());
    AxisYCombo->resize(std::max(width - 51, 0), AxisYCombo->height());
    QtMaxLabel->setText(QString::fromStdString(TQtPageState::LongLabel(width)));
    QtMinLabel->setText(QString::fromStdString(TQtPageState::ShortLabel(width)));
    QtMaxLabel->adjustSize();
    QtMinLabel->adjustSize();
    QtMaxEdit->move(width - 58, QtMaxEdit->y());
    QtMinEdit->move(width - 58, QtMinEdit->y());
}

void TQtFrame::TrendsPanelResize()
{
    const int width = TrendsPanel->width();
    VisualCombo->resize(std::max(width - 16, 0), VisualCombo->height());
    MeanCombo->resize(std::max(width - 74, 0), MeanCombo->height());
    SecsLabel->move(width - 58, SecsLabel->y());
    MeanEdit->move(width - 58, MeanEdit->y());
    ScaleSlider->resize(std::max(width - 58, 0), ScaleSlider->height());
}

void TQtFrame::RegressPanelResize()
{
    const int width = RegressPanel->width();
    RegressList->resize(std::max(width - 45, 0), RegressList->height());
    AddRegressButton->move(width - 31, AddRegressButton->y());
    DelRegressButton->move(width - 31, DelRegressButton->y());
}

void TQtFrame::ReportPanelResize()
{
    const int width = ReportPanel->width();
    ReportList->resize(std::max(width - 45, 0), ReportList->height());
    AddQuantButton->move(width - 31, AddQuantButton->y());
    DelQuantButton->move(width - 31, DelQuantButton->y());
}

void TQtFrame::DetailsPanelResize()
{
    DetailsGrid->resize(std::max(DetailsPanel->width() - 16, 0), DetailsGrid->height());
    StretchGridColumn(DetailsGrid, 0);
}

void TQtFrame::ScrollPanelResize()
{
    ScrollBar->setGeometry(0, 0, std::max(ScrollPanel->width() - ScrollBar->height(), 0), ScrollPanel->height());
}

void TQtFrame::ViewPanelResize()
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
    ScaleGridColumns(EpisodeGrid, screen != nullptr ? screen->geometry().width() / 2 : 0);
    LayoutHeader();
}

bool TQtFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == QtPanel)
            QtPanelResize();
        else if (watched == TrendsPanel)
            TrendsPanelResize();
        else if (watched == RegressPanel)
            RegressPanelResize();
        else if (watched == ReportPanel)
            ReportPanelResize();
        else if (watched == DetailsPanel)
            DetailsPanelResize();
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
// The trends, the episodes with their statistics, the quantum view and the correlation are filled
// by their own tabs' code; until then the page shows their frames with empty rows.

void TQtFrame::FillEpisodeGrid() { fillEpisodeGrid(); }

void TQtFrame::UpdateQuantum()
{
    showQuantum();
}

