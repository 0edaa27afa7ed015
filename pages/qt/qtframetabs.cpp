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

// ---- the leading console -------------------------------------------------------------------------

void TQtFrame::arrangeLeadingConsole(int, bool axisControls)
{
    const bool quanta = m_state.HasQuanta();
    for (QWidget* control : { static_cast<QWidget*>(QtMaxLabel), static_cast<QWidget*>(QtMaxEdit),
             static_cast<QWidget*>(QtMinLabel), static_cast<QWidget*>(QtMinEdit) })
        control->setVisible(!axisControls);
    QtMaxEdit->setEnabled(!axisControls && quanta);
    QtMinEdit->setEnabled(!axisControls && quanta);
    CorrelationTab().ShowAxisControls(axisControls, quanta);
}

// ---- resizing ------------------------------------------------------------------------------------

bool TQtFrame::resizeOwnConsole(QObject* watched)
{
    if (watched == DetailsPanel) {
        EpisodesTab().DetailsGrid->resize(std::max(DetailsPanel->width() - 16, 0), EpisodesTab().DetailsGrid->height());
        StretchGridColumn(EpisodesTab().DetailsGrid, 0);
        return true;
    }
    if (watched != QtPanel)
        return false;
    const int width = QtPanel->width();
    LeadsCheck->resize(std::max(width - 16, 0), LeadsCheck->height());
    CorrelationTab().FitAxisCombos(width);
    QtMaxLabel->setText(QString::fromStdString(TQtPageState::LongLabel(width)));
    QtMinLabel->setText(QString::fromStdString(TQtPageState::ShortLabel(width)));
    QtMaxLabel->adjustSize();
    QtMinLabel->adjustSize();
    QtMaxEdit->move(width - 58, QtMaxEdit->y());
    QtMinEdit->move(width - 58, QtMinEdit->y());
    return true;
}

void TQtFrame::TrendsPanelResize()
{
    VisualCombo->resize(std::max(TrendsTab().TrendsPanel->width() - 16, 0), VisualCombo->height());
    TQuantFrame::TrendsPanelResize();
}
