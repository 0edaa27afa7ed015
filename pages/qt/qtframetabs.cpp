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

#include "pages/quantframe.h"
#include "widgets/pagepieces/viotrendgrid.h"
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
    ShowQuantTab(*this, views(), tab, nullptr);
    CorrGrid->setEnabled(tab == 3 && m_state.HasQuanta());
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
    LayOutQuantHeader(*this, views(), false);
}

void TQtFrame::ShowCurrentQuantClick()
{
    const TRecognize& results = *m_study.Results;
    const QTQuant* quant = results.QtQuantAt(Position());
    if (quant != nullptr)
        ShowQuantSpan(*this, m_study, QuantShowSpan(results.Complexes, quant->Position));
}

void TQtFrame::focusControl()
{
    FocusQuantControl(*this);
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
    ResizeQuantTrendParams(MeanCombo, SecsLabel, MeanEdit, ScaleSlider, width);
}

void TQtFrame::RegressPanelResize()
{
    ResizeQuantReportList(RegressList, AddRegressButton, DelRegressButton, RegressPanel->width());
}

void TQtFrame::ReportPanelResize()
{
    ResizeQuantReportList(ReportList, AddQuantButton, DelQuantButton, ReportPanel->width());
}

void TQtFrame::DetailsPanelResize()
{
    DetailsGrid->resize(std::max(DetailsPanel->width() - 16, 0), DetailsGrid->height());
    StretchGridColumn(DetailsGrid, 0);
}

void TQtFrame::ScrollPanelResize()
{
    FitQuantScrollBar(ScrollPanel, ScrollBar);
}

void TQtFrame::ViewPanelResize()
{
    ResizeQuantViews(*this, views(), m_painters.TrendView && MeanCombo->currentIndex() == qmAutomatic);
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

