// The ST page's leading console for each tab, its resizing, the etalon and threshold handlers and
// the "show etalon" command.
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

// Arranges the ST page's leading console for each tab and width, and handles the etalon and
// threshold controls. The handlers pass the user's input to m_state, which decides what is
// accepted; for the etalon its answer is copied back into the combo box. Accepted changes end in
// afterStChange, which the marking and border handlers of the quantum tab share.
constexpr int kStScrollTimerMs = 100;
constexpr int kStMessageError = 1;

} // namespace

// ---- the leading console -------------------------------------------------------------------------

void TStFrame::arrangeLeadingConsole(int tab, bool axisControls)
{
    const bool quanta = m_study.Results->StQuants.Count() > 0;
    // The casts give the list a single element type, as the controls are of different widget
    // classes.
    for (QWidget* control : { static_cast<QWidget*>(SelEtalLabel), static_cast<QWidget*>(EtalonCombo),
             static_cast<QWidget*>(ElevatEdit), static_cast<QWidget*>(ElevatLabel), static_cast<QWidget*>(DepressEdit),
             static_cast<QWidget*>(DepressLabel) })
        control->setVisible(!axisControls);
    CorrelationTab().ShowAxisControls(axisControls, quanta);
    const int height = TStPageState::PanelsOf(tab).TargetHeight;
    // Tabs with the same target height switch without animation or timer.
    if (DeflexPanel->ExpandedHeight() != height) {
        // The tag is set before the timer starts, so a tick finds the new height.
        ScrollTimerTag = height;
        ScrollTimer->Start(kStScrollTimerMs);
        DeflexPanel->AnimateHeight(height);
    }
}

// ---- the etalon and thresholds -------------------------------------------------------------------

void TStFrame::SetCurrentAsEtalon(std::int32_t sample)
{
    // On refusal only the message appears; the combo box and the page stay as they were.
    if (!m_state.SetCurrentAsEtalon(sample)) {
        m_context.Dialogs.ShowMessage(QString::fromUtf8(TStPageState::RefusalText),
            QString::fromUtf8(TStPageState::RefusalCaption), kStMessageError);
        return;
    }
    {
        // Clearing and filling move the combo's index several times, and each move would otherwise
        // be announced.
        const QSignalBlocker quiet(EtalonCombo);
        EtalonCombo->clear();
        for (const TStPageState::TEtalonItem& entry : m_state.EtalonItems)
            EtalonCombo->addItem(QString::fromStdString(entry.Text), entry.Object);
        EtalonCombo->setCurrentIndex(m_state.EtalonIndex);
    }
    afterStChange();
}

void TStFrame::EtalonComboChange()
{
    m_state.EtalonComboChange(EtalonCombo->currentIndex());
    // m_state may settle on another index than the one chosen. The box follows it silently, so the
    // correction does not start a second change.
    SetControlValueSilently(EtalonCombo, m_state.EtalonIndex);
    afterStChange();
}

void TStFrame::LevelsEditChange()
{
    // Values that m_state reports as no change cause no rebuild and no modified mark.
    if (m_state.LevelsEditChange(ElevatEdit->GetValue(), DepressEdit->GetValue()))
        afterStChange();
}

void TStFrame::afterStChange()
{
    // Rebuilt first, so that SyncEpisodeRow looks up the position among the new episodes; the
    // owner hears of the change when the page is consistent again.
    Rebuild();
    SyncEpisodeRow();
    if (Closures.OnModified)
        Closures.OnModified(this);
}

void TStFrame::ShowEtalonClick()
{
    showSpan(m_state.EtalonSpan());
}

// ---- resizing ------------------------------------------------------------------------------------

bool TStFrame::resizeOwnConsole(QObject* watched)
{
    // False tells the caller that the resize belongs to another widget.
    if (watched != DeflexPanel)
        return false;
    const int width = DeflexPanel->width();
    // Each width is the panel's less a fixed share and stops at 0: a panel of 200 gives a list of
    // 184, an etalon box of 142 and edits of 68. The list's columns are fitted after its resize,
    // as they depend on the new width.
    EpisodesTab().DeflexList->resize(std::max(width - 16, 0), EpisodesTab().DeflexList->height());
    EpisodesTab().FitListColumns();
    EtalonCombo->resize(std::max(width - 58, 0), EtalonCombo->height());
    CorrelationTab().FitAxisCombos(width);
    ElevatEdit->resize(std::max(width - 132, 0), ElevatEdit->height());
    DepressEdit->resize(std::max(width - 132, 0), DepressEdit->height());
    return true;
}
